// Snapshots: the displayed picture or the last decoded frame, labelled, and
// their upload as a JPEG to the view's own server.
#include "canvas.h"

#include "logger.h"
#include "new_display_thread.h"
#include "pagetext.h"
#include "wzscaler.h"

#include <QFontMetrics>
#include <QPainter>

#include <memory>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

// Makes a labelled snapshot, passes it to the uploads and returns it. get_snapshot repeats the
// on-screen drawing at the widget's size, while get_snapshot_full converts the display thread's
// last frame at the frame's own size, without the view's zoom, dewarp or error dimming. Both build
// their label from overlay_text and the current time text. The full variant returns a null image
// and uploads nothing when it finds no display thread or usable frame, or when the conversion
// fails.
QImage Canvas::get_snapshot(QString session_id, QString upload_uri)
{
    logLine(QStringLiteral("[INFO] Plugin :: get snapshot"));
    const int W = width(), H = height();
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    draw_image(&painter);
    bool timestamp_only = false;
    const QString label = SnapshotUpload::label(cfg.overlay_text, status_texts.get_timestamp(), &timestamp_only);
    if (timestamp_only)
        logLine(QStringLiteral("[WARN] Plugin :: get snapshot :: overlay base is timestamp only"));
    // The label goes in through the status texts because draw_snapshot_label is given no text of
    // its own.
    status_texts.set_timestamp(label);
    status_texts.draw_snapshot_label(&painter, W);
    painter.end();
    if (cfg.aspect_ratio) {
        // Cuts equal margins from opposite sides: in a 640x480 widget with the picture at (0, 60),
        // rows 60 to 419 remain, which is 640x360. The intersection keeps the cut inside the image
        // when the placement is negative.
        const int px = shown_picture.picture_placement().x(), py = shown_picture.picture_placement().y();
        const QRect cut = QRect(QPoint(px, py), QPoint(W - 1 - px, H - 1 - py)) & image.rect();
        if (!cut.isEmpty())
            image = image.copy(cut);
    }
    uploads.send(image, session_id, upload_uri, false);
    return image;
}

QImage Canvas::get_snapshot_full(QString session_id, QString upload_uri)
{
    logLine(QStringLiteral("[INFO] Plugin :: get snapshot full :: ") + PageText::for_log(cfg.overlay_text));
    new_display_thread *display = live->get_display_thread();
    if (!display) {
        logLine(QStringLiteral("[WARN] Plugin :: get snapshot full :: display thread is null"));
        return QImage();
    }
    AVFrame *frame = av_frame_alloc();
    if (!frame) {
        logLine(QStringLiteral("[ERROR] Plugin :: get snapshot full :: av_frame_alloc failed"));
        return QImage();
    }
    // The frame is allocated here, so each return from now on has to release it; av_frame_free
    // also drops the references it holds.
    auto release = [&frame]() { av_frame_free(&frame); };
    if (display->ref_last_frame(frame) < 0) {
        logLine(QStringLiteral("[WARN] Plugin :: get snapshot full :: no frame currently displayed"));
        release();
        return QImage();
    }
    if (frame->width <= 0 || frame->height <= 0 || !frame->data[0]) {
        logLine(QStringLiteral("[WARN] Plugin :: get snapshot full :: invalid yuv frame"));
        release();
        return QImage();
    }
    auto scaler = std::make_unique<WZScaler>(nullptr);
    scaler->set_name(cfg.plugin_id);
    scaler->set_video_quality(16);
    // Input and output sizes are equal, so only the pixel format changes.
    scaler->setup_scaler(frame->width, frame->height, frame->width, frame->height, false,
                         AVPixelFormat(frame->format), AV_PIX_FMT_BGRA);
    AVFrame *out = scaler->scale(frame);
    if (!out || !out->data[0]) {
        logLine(QStringLiteral("[ERROR] Plugin :: get snapshot full :: scale_frame failed"));
        release();
        return QImage();
    }
    // This QImage merely wraps the scaler's output, so copy() is needed for pixels that outlive
    // it. The line size is passed because rows may be padded.
    QImage image = QImage(out->data[0], frame->width, frame->height, out->linesize[0], QImage::Format_RGB32)
                       .copy()
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    release();
    if (image.isNull()) {
        logLine(QStringLiteral("[ERROR] Plugin :: get snapshot full :: QImage construction failed"));
        return QImage();
    }
    bool timestamp_only = false;
    const QString label = SnapshotUpload::label(cfg.overlay_text, status_texts.get_timestamp(), &timestamp_only);
    if (timestamp_only)
        logLine(QStringLiteral("[WARN] Plugin :: get snapshot full :: overlay base is timestamp only"));
    logLine(QStringLiteral("[INFO] Plugin :: get snapshot full :: define overlay :: ") + PageText::for_log(label)
            + QStringLiteral(" :: size=") + QString::number(image.width()) + QLatin1Char('x')
            + QString::number(image.height()));
    {
        // The enclosing block ends the painter before the image is uploaded and returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        QFont font = painter.font();
        font.setPointSize(20);
        painter.setFont(font);
        const int fh = QFontMetrics(font).height();
        painter.fillRect(QRect(0, 0, image.width(), fh + 6), QColor(0, 0, 0, 110));
        painter.setPen(Qt::white);
        painter.drawText(QRect(2, 0, image.width() - 4, fh + 6), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    uploads.send(image, session_id, upload_uri, true);
    return image;
}
