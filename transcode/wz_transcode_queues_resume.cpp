// Work taken up again from the transmission journal, and images made JPEG.
#include "wz_transcode_queues.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wz_transcode_log.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display ") + text);
}

bool is_image_name(const QString &text)
{
    for (const char *kind : {".jpg", ".jpeg", ".tiff", ".tif", ".png"})
        if (text.contains(QLatin1String(kind), Qt::CaseInsensitive))
            return true;
    return false;
}
}

void WZ_Transcode_queues::check_app_log()
{
    log_display(QStringLiteral("::check_app_log"));
    const QStringList origins = WZ_Transcode_log::json_get_video_files();
    for (const QString &origin : origins) {
        log_display(QStringLiteral("::check_app_log :: file ") + origin);
        bool transcoding = WZ_Transcode_log::json_is_video_transcoding(origin);
        const QStringList waiting = WZ_Transcode_log::json_get_waiting_list(origin);
        // Only a video file is transcoded again; a recording or an image whose
        // entry was cut short before its flag went down is sent as it is.
        if (transcoding && classify(QFileInfo(origin), false) != CardKind::Video) {
            saved(WZ_Transcode_log::json_set_video_transcoding(origin, 0));
            transcoding = false;
        }
        if (transcoding) {
            const QStringList sent = WZ_Transcode_log::json_get_sent_files(origin);
            for (const QString &file : waiting) {
                if (sent.contains(file))
                    saved(WZ_Transcode_log::json_mark_file_sent(origin, file));
                // Made again by the transcode; only files the program made go.
                for (const QString &made : {file, RecordingLayout::seek_path(file)})
                    if (!made.isEmpty() && WZ_Transcode_log::is_generated_file(made))
                        QFile::remove(made);
                saved(WZ_Transcode_log::json_remove_video_file(origin, file));
            }
            const QHash<QString, QString> p = WZ_Transcode_log::json_get_transmission_parameters(origin);
            log_display(QStringLiteral("::check_app_log :: transcode file ") + origin);
            transcode_file(origin,
                           Destination{p.value(QStringLiteral("server")), p.value(QStringLiteral("port")),
                                       p.value(QStringLiteral("transmission_key"))},
                           p.value(QStringLiteral("datetime")), p.value(QStringLiteral("quality")));
            start_transcode_head();
            continue;
        }
        if (waiting.isEmpty())
            continue;
        for (const QString &file : waiting) {
            // An upload that ended just before the program stopped: the destination
            // took it and its files are gone, only the journal had not heard yet.
            const QString made = is_image_name(origin) ? origin : file;
            if (made.startsWith(WZ_Transcode_log::transmission_dir()) && !QFileInfo::exists(made)
                && (!WZ_Transcode_log::json_get_accepted_minute(origin, made).isEmpty()
                    || !WZ_Transcode_log::json_get_in_flight(origin, made).isEmpty())) {
                log_display(QStringLiteral("::check_app_log :: already sent : ") + made);
                saved(WZ_Transcode_log::json_remove_video_file(origin, file));
                continue;
            }
            const QHash<QString, QString> p = WZ_Transcode_log::json_get_transmission_parameters(origin);
            const QString server = p.value(QStringLiteral("server"));
            const QString port = p.value(QStringLiteral("port"));
            const QString code = p.value(QStringLiteral("transmission_key"));
            if (is_image_name(origin)) {
                log_display(QStringLiteral("::check_app_log :: set image : ") + origin);
                transmit_jpeg_data(origin, file, server, port, code, p.value(QStringLiteral("datetime")));
            } else {
                // The journal holds the file as it lies on disk, its suffix in any case.
                const QString base = file.endsWith(QLatin1String(".wzvideo"), Qt::CaseInsensitive)
                                         ? RecordingLayout::with_suffix(file, QString())
                                         : file;
                transmit_data(origin, base, server, port, code, p.value(QStringLiteral("datetime")));
            }
        }
        start_transmit_head();
    }
}

QString WZ_Transcode_queues::converted_jpeg_path(const QString &source, const QSize &size)
{
    const QFileInfo info(source);
    QString stem = info.fileName();
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        stem.truncate(dot);
    // Two "photo.png" of two folders do not meet in the transmission folder.
    const QByteArray digest = QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(8);
    return WZ_Transcode_log::transmission_dir() + stem + QLatin1Char('_') + QString::fromLatin1(digest)
         + QLatin1Char('_') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height())
         + QStringLiteral(".jpeg");
}

void WZ_Transcode_queues::convert_jpeg(const QString &origin, const QString &path, const QString &datetime,
                                       const QString &convert, const Destination &destination)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: origin   :: ") + origin);
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: path     :: ") + path);
    int width = -1;
    int height = -1;
    if (convert.contains(QLatin1Char('(')) && convert.contains(QLatin1Char(')'))) {
        const QString size = QString(convert).remove(QLatin1Char(')')).split(QLatin1Char('(')).value(1);
        if (size.contains(QLatin1Char('x'))) {
            const QStringList pieces = size.split(QLatin1Char('x'));
            if (!pieces.value(0).isEmpty())
                width = pieces.value(0).toInt();
            if (!pieces.value(1).isEmpty())
                height = pieces.value(1).toInt();
        }
    }
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: dest size     :: %1x%2").arg(width).arg(height));
    qDebug() << "image formats" << QImageReader::supportedImageFormats();

    const QImage image(path);
    if (width == -1)
        width = image.width();
    if (height == -1)
        height = image.height();
    const QImage scaled = image.isNull() || width <= 0 || height <= 0
        ? QImage()
        : image.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);

    const QString dir = WZ_Transcode_log::transmission_dir();
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        logLine(QStringLiteral("[ERROR] WZTranscode display :: convert_jpeg :: failed to create dir ") + dir);
    const QString output = converted_jpeg_path(path, scaled.size());
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: output_filepath     :: ") + output);
    if (scaled.isNull() || !scaled.save(output, "JPEG")) {
        logLine(QStringLiteral("[ERROR] WZTranscode display :: convert_jpeg :: failed to register temporary file ")
                + output);
        return;
    }
    if (destination.complete())
        route_upload(output, output, destination, datetime);
    else
        transmit_data(output, output, datetime);
}

QByteArray WZ_Transcode_queues::convert_HEIC_to_JPEG(const QString &filename_fullpath)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_HEIC_to_JPEG :: values   :: image reader open ")
            + filename_fullpath);
    QImageReader reader(filename_fullpath);
    QImage image;
    if (reader.canRead() && reader.read(&image)) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "JPEG"))
            return bytes;
    }
    logLine(QStringLiteral("[ERROR] WZTranscode display :: convert_HEIC_to_JPEG :: could not read ")
            + filename_fullpath);
    return QByteArray();
}
