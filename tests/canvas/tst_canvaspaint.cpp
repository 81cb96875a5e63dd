/*
 * Paints a Canvas into images and compares single pixels, status texts and buffer reference counts
 * with expected values. The usual path is that reconfigure sets the view's options, start_fed
 * starts it at a given size, feed, displayFrame or take_source hands it a picture, and a grab or
 * render makes it paint. Tests with a _data partner run once per row of that table, and no canvas
 * or picture is shared between tests. The quadrant helpers tell where a picture landed, and the
 * counted buffers and frame references tell who still holds its memory.
 */
#include "canvasfixtures.h"
#include "new_display_thread.h"
#include "wzscaler.h"

#include <QtTest>

extern "C" {
#include <libswscale/swscale.h>
}

using namespace fixtures;

class TestCanvasPaint : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs a slot with the one of the same name plus _data, runs the _data slot first and
    // then the test once per row. Renaming one of the two without the other breaks the pair.
    void placement_data();
    void placement();
    void hand_over_data();
    void hand_over();
    void decoded_picture_data();
    void decoded_picture();
    void inside_a_widget_shows_it_around();
    void status_texts_data();
    void status_texts();
    void header_texts_data();
    void header_texts();
    void header_band_follows_the_picture();
    void ptz_status_line();
    void error_overlay();
    void overlay_commands_data();
    void overlay_commands();
    void overlay_text_is_edited_in_place();
    void overlay_under_digital_zoom();
};

namespace {

// The colour at p, and the four quadrant colours at the quarter points of r.
bool quadrants_at(const QImage &image, const QRect &r, QString *why)
{
    // Four probes sit in the middle of the quadrants and two lie one pixel inside opposite
    // corners, so a shifted or wrongly scaled picture is noticed too. For r from (0, 60) to (639,
    // 419), 640 x 360, they are (160, 150), (480, 150), (160, 330), (480, 330), (1, 61) and (638,
    // 418).
    const struct {
        QPoint p;
        QRgb c;
    } probes[] = {{{r.left() + r.width() / 4, r.top() + r.height() / 4}, kRed},
                  {{r.left() + 3 * r.width() / 4, r.top() + r.height() / 4}, kGreen},
                  {{r.left() + r.width() / 4, r.top() + 3 * r.height() / 4}, kBlue},
                  {{r.left() + 3 * r.width() / 4, r.top() + 3 * r.height() / 4}, kWhite},
                  {{r.left() + 1, r.top() + 1}, kRed},
                  {{r.right() - 1, r.bottom() - 1}, kWhite}};
    for (const auto &probe : probes) {
        // The alpha byte is forced to opaque on the read side, so the comparison is about colour
        // alone; the expected constants have to be opaque as well.
        const QRgb got = image.pixel(probe.p) | 0xff000000;
        if (got != probe.c) {
            *why = QStringLiteral("at %1,%2: %3, expected %4")
                       .arg(probe.p.x())
                       .arg(probe.p.y())
                       .arg(got, 8, 16)
                       .arg(probe.c, 8, 16);
            return false;
        }
    }
    return true;
}

// Checks the surroundings of r two pixels beyond the middle of each side. Together with
// quadrants_at it pins the picture's edges from both directions.
bool black_outside(const QImage &image, const QRect &r, QString *why)
{
    // For r from (160, 120) to (479, 359) the centre is (319, 239), and the probes are (158, 239),
    // (481, 239), (319, 118) and (319, 361).
    const QPoint outside[] = {{r.left() - 2, r.center().y()}, {r.right() + 2, r.center().y()},
                              {r.center().x(), r.top() - 2}, {r.center().x(), r.bottom() + 2}};
    for (const QPoint &p : outside) {
        // Where r reaches the image border there is nothing beyond it to read, so that probe is
        // skipped. A picture filling the whole image passes without a single read.
        if (!image.rect().contains(p))
            continue;
        if ((image.pixel(p) | 0xff000000) != kBlack) {
            *why = QStringLiteral("at %1,%2 not black").arg(p.x()).arg(p.y());
            return false;
        }
    }
    return true;
}

QImage grab_image(Canvas *canvas)
{
    // The conversion gives one known pixel format, whatever format the platform's pixmaps have.
    return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The quadrants as a decoder hands them out: YUV 4:2:0, limited range.
AVFrame *decoded_quadrants(int width, int height)
{
    // Starts from the same quadrants as the BGRA tests and lets swscale convert them, so a decoded
    // picture has known colours. The caller owns the returned frame and frees it with
    // av_frame_free.
    const QByteArray bgra = quadrants(width, height, width * 4);
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->color_range = AVCOL_RANGE_MPEG;
    // av_frame_get_buffer sizes the planes from format, width and height, so those three must be
    // set before it. It also fills in data and linesize, which sws_scale writes through below.
    av_frame_get_buffer(frame, 32);
    // Source and target have the same size. Point sampling takes single chroma samples without
    // blending neighbours, which keeps the quadrant edges sharp.
    SwsContext *to_yuv = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                        SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t *planes[1] = {reinterpret_cast<const uint8_t *>(bgra.constData())};
    const int strides[1] = {width * 4};
    sws_scale(to_yuv, planes, strides, 0, height, frame->data, frame->linesize);
    sws_freeContext(to_yuv);
    return frame;
}

// Hands a decoded picture to the canvas without converting it first. The id also becomes the last
// digit of the seconds, 1 giving 10:00:01.000, so it has to stay a single digit for the time to
// keep its form.
void show_decoded(Canvas *canvas, const AVFrame *picture, int id)
{
    // This reference belongs to the helper. The canvas must take one of its own in take_source, as
    // the unref below gives this one up at once.
    AVBufferRef *held = new_display_thread::hold_source_picture(picture);
    canvas->live_stream()->take_source(held, QStringLiteral("2026-12-26 10:00:0%1.000").arg(id), QString(), id, 25.0,
                                       true, SWS_BICUBIC);
    av_buffer_unref(&held);  // as the release that follows it
}

} // namespace

// With aspect on, a picture too large for the view is shrunk to fit and a smaller one is centred
// without being enlarged; with aspect off, it fills the view either way.
void TestCanvasPaint::placement_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<QRect>("expected");
    const QSize w(640, 480);
    // The corners given as two points are inclusive. 640 x 360 in 640 x 480 leaves 120 rows, 60
    // above and 60 below, so the picture covers rows 60 to 419.
    QTest::newRow("letterbox") << w << QSize(640, 360) << true << QRect(QPoint(0, 60), QPoint(639, 419));
    QTest::newRow("letterbox of a larger picture") << w << QSize(1280, 720) << true
                                                   << QRect(QPoint(0, 60), QPoint(639, 419));
    QTest::newRow("smaller picture centred at its size") << w << QSize(320, 240) << true
                                                         << QRect(QPoint(160, 120), QPoint(479, 359));
    // 480 x 480 shrinks to 360 x 360 to fit the height. The remaining 280 columns are split into
    // 140 on each side, so the picture covers columns 140 to 499.
    QTest::newRow("pillarbox") << QSize(640, 360) << QSize(480, 480) << true
                               << QRect(QPoint(140, 0), QPoint(499, 359));
    QTest::newRow("stretched without aspect") << w << QSize(640, 360) << false << QRect(0, 0, 640, 480);
    QTest::newRow("small picture stretched") << w << QSize(320, 240) << false << QRect(0, 0, 640, 480);
}

void TestCanvasPaint::placement()
{
    QFETCH(QSize, widget);
    QFETCH(QSize, picture);
    QFETCH(bool, aspect);
    QFETCH(QRect, expected);
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) { c.aspect_ratio = aspect; });
    start_fed(&canvas, widget.width(), widget.height());
    // The rectangle is asked for before a picture is fed: it follows from the size passed in, the
    // view and the aspect option. The pixels below then show that the paint uses the same
    // rectangle.
    QCOMPARE(canvas.picture().fit_picture_rect(picture), expected);

    // Rows padded beyond the picture, as the scaler's line sizes are.
    const int stride = picture.width() * 4 + 64;
    // The stride given here must be the one the bytes were built with. If the canvas assumed width
    // * 4 instead, each row would start 64 bytes too early relative to the one above and the
    // quadrants would shear.
    feed(&canvas, quadrants(picture.width(), picture.height(), stride), picture.width(), picture.height(),
         stride);
    const QImage shot = grab_image(&canvas);
    QString why;
    QVERIFY2(quadrants_at(shot, expected, &why), qPrintable(why));
    QVERIFY2(black_outside(shot, expected, &why), qPrintable(why));

    // A window is not erased before a paint: the paint itself covers every
    // pixel, also over what an earlier paint left.
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // Magenta is neither a quadrant colour nor black, so a pixel the paint leaves out fails
    // whichever check reads it.
    QImage stale(widget, QImage::Format_RGB32);
    stale.fill(qRgb(255, 0, 255));
    // DrawChildren is passed without DrawWindowBackground, so Qt does not fill the background
    // before the canvas paints. With the default flags the stale pixels could be covered by Qt,
    // and the check would prove nothing.
    canvas.render(&stale, QPoint(), QRegion(), QWidget::DrawChildren);
    QVERIFY2(quadrants_at(stale, expected, &why), qPrintable(why));
    QVERIFY2(black_outside(stale, expected, &why), qPrintable(why));
    // The two far corners lie in the bars of the letterboxed, centred and pillarboxed rows. In the
    // stretched rows they belong to the picture and are skipped.
    for (const QPoint &corner : {QPoint(0, 0), QPoint(widget.width() - 1, widget.height() - 1)})
        if (!expected.contains(corner))
            QCOMPARE(stale.pixel(corner) | 0xff000000, kBlack);
}

void TestCanvasPaint::hand_over_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("buffer_bytes");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("emptied");
    // A row of 64 BGRA pixels takes 256 bytes, so 48 rows need exactly 12288. The next row of the
    // table offers 12287 bytes, and the ones after it a line size of 255.
    QTest::newRow("whole picture in its buffer") << 64 << 64 * 4 << 64 * 4 * 48 << true << true << false;
    QTest::newRow("last row one byte past the buffer") << 64 << 64 * 4 << 64 * 4 * 48 - 1 << true << false
                                                       << false;
    // The same bad line size has two outcomes. With a held buffer the picture is refused and the
    // previous one stays up; without one the view goes black.
    QTest::newRow("line size below the width, held") << 64 << 64 * 4 - 1 << 64 * 4 * 48 << true << false
                                                     << false;
    QTest::newRow("line size below the width, unheld: view emptied") << 64 << 64 * 4 - 1 << 64 * 4 * 48 << false
                                                                     << false << true;
}

// Each picture comes with one buffer reference that is released exactly once; a
// bad picture is never read. A good held picture is shown from its own buffer:
// the canvas keeps a reference of its own until the next picture replaces it.
void TestCanvasPaint::hand_over()
{
    QFETCH(int, width);
    QFETCH(int, stride);
    QFETCH(int, buffer_bytes);
    QFETCH(bool, held);
    QFETCH(bool, shown);
    QFETCH(bool, emptied);
    const int height = 48;
    Canvas canvas;
    start_fed(&canvas, width, height);
    // A blue picture is up before the one under test, so blue afterwards means it was refused,
    // black means the view was emptied, and quadrants mean it was accepted.
    const QByteArray first = plain(width, height, kBlue);
    feed(&canvas, first, width, height, width * 4);
    // The spy is made after the blue picture was fed, so its first entry comes from the picture
    // under test.
    QSignalSpy durations(&canvas, &Canvas::send_duration);

    int frees = 0;
    QByteArray bytes = quadrants(width, height, width * 4);
    // Cuts the last byte off in the row that declares 12287 bytes; in the other rows the size is
    // already right.
    bytes.resize(buffer_bytes);
    AVBufferRef *buf = CountedBuffer::make(bytes, &frees);
    canvas.displayFrame(buf->data, stride, width, height, QStringLiteral("2026-12-26 10:00:01.000"), QString(),
                        false, 2, 25.0, false, held ? buf : nullptr);
    // Showing the picture must not use up the caller's reference. That one is given back
    // separately by onReleaseDisplayBuf, as the display thread's release would do.
    QCOMPARE(frees, 0);
    canvas.onReleaseDisplayBuf(buf);
    // After the release a shown picture lives on through the canvas's own reference, so nothing is
    // freed yet. For a refused picture the released reference was the last one, and the buffer is
    // freed once.
    const bool kept = shown && held;
    QCOMPARE(frees, kept ? 0 : 1);
    // Counts the releases handed to the canvas, whether the picture was shown or refused. The blue
    // picture passed through feed did not add to it.
    QCOMPARE(canvas.live_stream()->get_buffers_released(), 1u);

    const QImage shot = grab_image(&canvas);
    QString why;
    if (shown) {
        QVERIFY2(quadrants_at(shot, QRect(0, 0, width, height), &why), qPrintable(why));
        // The next held picture takes its place and lets the first one go.
        int next_frees = 0;
        // The counter lives in this block while the canvas outlives it. The two feeds below make
        // the canvas drop the buffer before the counter goes out of scope, so they have to stay
        // inside the block.
        AVBufferRef *next = CountedBuffer::make(plain(width, height, kGreen), &next_frees);
        canvas.displayFrame(next->data, width * 4, width, height, QStringLiteral("2026-12-26 10:00:02.000"),
                            QString(), false, 3, 25.0, false, next);
        canvas.onReleaseDisplayBuf(next);
        // Green replaced the quadrants, which dropped the last reference to the first buffer. Its
        // count stays at one from here on, while the green buffer is now the one kept.
        QCOMPARE(frees, 1);
        QCOMPARE(next_frees, 0);
        QCOMPARE(grab_image(&canvas).pixel(width / 2, height / 2) | 0xff000000, kGreen);
        // An unheld picture is copied; the held one it replaces goes with the next.
        feed(&canvas, first, width, height, width * 4, QStringLiteral("2026-12-26 10:00:03.000"));
        QCOMPARE(grab_image(&canvas).pixel(width / 2, height / 2) | 0xff000000, kBlue);
        feed(&canvas, plain(width, height, kRed), width, height, width * 4,
             QStringLiteral("2026-12-26 10:00:04.000"));
        QCOMPARE(next_frees, 1);
        QCOMPARE(grab_image(&canvas).pixel(width / 2, height / 2) | 0xff000000, kRed);
    } else if (emptied) {
        QCOMPARE(shot.pixel(5, 5) | 0xff000000, kBlack);
    } else {
        QCOMPARE(shot.pixel(5, 5) | 0xff000000, kBlue);
        // A refused held picture still emits send_duration, with 0 as its first argument, although
        // the blue picture remains on view.
        QCOMPARE(durations.first().first().toLongLong(), 0);
    }
}

void TestCanvasPaint::decoded_picture_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("error");
    // True where the picture is drawn one to one, centred or at an offset included, and so can be
    // converted straight into the painted pixels. Stretching, zooming and the error overlay need
    // the other way, which must give the same image.
    QTest::addColumn<bool>("in_place");
    QTest::newRow("at its size") << QSize(64, 48) << true << QPoint() << 0 << false << true;
    QTest::newRow("centred in a larger view") << QSize(100, 70) << true << QPoint() << 0 << false << true;
    QTest::newRow("drawn at an offset") << QSize(64, 48) << true << QPoint(9, 5) << 0 << false << true;
    QTest::newRow("stretched to the view") << QSize(100, 70) << false << QPoint() << 0 << false << false;
    QTest::newRow("digital zoom") << QSize(64, 48) << true << QPoint() << 2 << false << false;
    QTest::newRow("under the error overlay") << QSize(64, 48) << true << QPoint() << 0 << true << false;
}

// A decoded picture kept at its own size is converted as it is painted, into the
// painted pixels where it is drawn one to one, and shows what its converted copy
// shows; it is let go when the next picture comes.
void TestCanvasPaint::decoded_picture()
{
    QFETCH(QSize, widget);
    QFETCH(bool, aspect);
    QFETCH(QPoint, offset);
    QFETCH(int, zoom);
    QFETCH(bool, error);
    QFETCH(bool, in_place);
    const int w = 64, h = 48;
    AVFrame *picture = decoded_quadrants(w, h);
    // Two canvases with the same settings: one gets the YUV picture, the other the BGRA copy the
    // scaler makes of it. The second serves as the expected result.
    Canvas decoded, converted;
    for (Canvas *canvas : {&decoded, &converted}) {
        reconfigure(*canvas, [&](ViewConfig &c) { c.aspect_ratio = aspect; });
        start_fed(canvas, widget.width(), widget.height());
    }
    show_decoded(&decoded, picture, 1);
    // One reference is the frame's own and the other is the canvas's, so the pixels are shared and
    // not copied. The helper's reference is already gone.
    QCOMPARE(av_buffer_get_ref_count(picture->buf[0]), 2);
    WZScaler scaler;
    // The same quality flag as in show_decoded, and no change of size. The images are compared for
    // equality below, so both conversions have to run with the same settings.
    scaler.set_video_quality(SWS_BICUBIC);
    scaler.setup_scaler(w, h, w, h, false, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    const AVFrame *out = scaler.scale(picture);
    QVERIFY(out);
    // The line size may be wider than w * 4, so whole lines are copied out and the scaler's own
    // line size is passed on as the stride.
    feed(&converted, QByteArray(reinterpret_cast<const char *>(out->data[0]), out->linesize[0] * h), w, h,
         out->linesize[0]);
    // Zoom and error are applied after the pictures. The error in particular has to come last, as
    // a new picture removes the overlay.
    for (Canvas *canvas : {&decoded, &converted}) {
        if (zoom)
            canvas->zoom_control()->set_zoom(zoom, 0, 0);
        if (error)
            canvas->displayError(QString(), QStringLiteral("NO VIDEO"), true);
    }

    auto render = [&](Canvas *canvas) {
        // The image grows by the offset and the canvas is drawn that far in, so a strip of magenta
        // stays at the top and left. For (9, 5) and a 64 x 48 view it is 73 x 53. Comparing whole
        // images also catches an in-place conversion that writes into the strip.
        QImage image(widget + QSize(offset.x(), offset.y()), QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 255));
        canvas->render(&image, offset, QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage expected = render(&converted);
    // The count is taken as a difference around a single render, so one paint adds 1 when it
    // converted in place and 0 otherwise.
    const quint64 before = decoded.live_stream()->get_source_paints();
    QCOMPARE(render(&decoded), expected);
    QCOMPARE(decoded.live_stream()->get_source_paints() - before, in_place ? 1u : 0u);
    // The fitted rectangle is in widget coordinates and has to be moved by the offset to address
    // the image. In the 100 x 70 view it starts at (18, 11), half of the 36 spare columns and 22
    // spare rows.
    const QRect placed = converted.picture().fit_picture_rect(QSize(w, h)).translated(offset);
    // Under the zoom or the dimming overlay the quadrants are not at these places or in these
    // colours, so equality is all that is checked. The frame still has to be freed on this way
    // out.
    if (zoom || error) {
        av_frame_free(&picture);
        return;
    }
    // The quadrants, within the rounding of their trip through YUV.
    auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 4 && qAbs(qGreen(a) - qGreen(b)) <= 4 && qAbs(qBlue(a) - qBlue(b)) <= 4;
    };
    const int qx = placed.width() / 4, qy = placed.height() / 4;
    QVERIFY(near(expected.pixel(placed.topLeft() + QPoint(qx, qy)), kRed));
    QVERIFY(near(expected.pixel(placed.topLeft() + QPoint(3 * qx, qy)), kGreen));
    QVERIFY(near(expected.pixel(placed.topLeft() + QPoint(qx, 3 * qy)), kBlue));
    QVERIFY(near(expected.pixel(placed.topLeft() + QPoint(3 * qx, 3 * qy)), kWhite));
    // Painted again, still the same (a picture drawn from its pixels stays so).
    QCOMPARE(render(&decoded), expected);

    feed(&decoded, plain(w, h, kGreen), w, h, w * 4, QStringLiteral("2026-12-26 10:00:02.000"), QString(), 2);
    // The frame's own reference is the last one again: the canvas let go of the decoded picture as
    // soon as the green one arrived.
    QCOMPARE(av_buffer_get_ref_count(picture->buf[0]), 1);
    QCOMPARE(render(&decoded).pixel(placed.center()) | 0xff000000, kGreen);
    av_frame_free(&picture);
}

// Inside another widget, the canvas leaves that widget's background around its
// picture, as before its window paints everything itself.
void TestCanvasPaint::inside_a_widget_shows_it_around()
{
    QWidget parent;
    parent.resize(640, 480);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(kGreen));
    parent.setPalette(palette);
    // Without auto fill the parent would not paint its palette's Window colour, and the green
    // around the picture would depend on the style.
    parent.setAutoFillBackground(true);
    // The parent deletes the canvas, so there is no delete here.
    auto *canvas = new Canvas(&parent);
    reconfigure(*canvas, [&](ViewConfig &c) { c.aspect_ratio = true; });
    start_fed(canvas, 640, 480);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    feed(canvas, quadrants(320, 240, 320 * 4), 320, 240, 320 * 4);
    // The parent is grabbed, not the canvas, so the shot holds the parent's background with the
    // canvas drawn over it.
    const QImage shot = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QString why;
    QVERIFY2(quadrants_at(shot, QRect(160, 120, 320, 240), &why), qPrintable(why));
    // The same 320 x 240 picture in a 640 x 480 canvas that is itself a window has black here, as
    // the placement test checks.
    QCOMPARE(shot.pixel(5, 5) | 0xff000000, kGreen);
    QCOMPARE(shot.pixel(600, 450) | 0xff000000, kGreen);
}

void TestCanvasPaint::status_texts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("off") << -1 << "clic" << "timeout" << "[ERROR] HIK ptz ctrl : OFF (timeout)" << QColor(Qt::red);
    // A fault that says "not supported" is introduced by the word command. When the fault does not
    // name the command, as in the bare "not supported" below, the message's command is put in:
    // "command clic not supported".
    QTest::newRow("off, unsupported") << -1 << "area" << "area not supported"
                                      << "[ERROR] HIK ptz ctrl : OFF (command area not supported)"
                                      << QColor(Qt::red);
    QTest::newRow("error") << -2 << "clic" << "refused" << "[ERROR] HIK ptz ctrl : refused" << QColor(Qt::red);
    QTest::newRow("error, unsupported") << -2 << "clic" << "not supported"
                                        << "[ERROR] HIK ptz ctrl : command clic not supported" << QColor(Qt::red);
    QTest::newRow("warning") << 0 << "zoom" << "zoom not supported"
                             << "[WARNING] HIK ptz ctrl : ON (command zoom not supported)"
                             << QColor::fromString("orange");
    // The command "starting" has a text of its own and the fault "x" does not appear in it. With
    // the command ON the same status lists the fault text in brackets.
    QTest::newRow("starting") << 1 << "starting" << "x" << "HIK ptz ctrl : starting ..." << QColor(Qt::green);
    QTest::newRow("ok") << 1 << "ON" << "clic, area" << "[OK] HIK ptz ctrl : ON (clic, area)"
                        << QColor(Qt::green);
    // A status outside the known ones gives no text and an invalid colour.
    QTest::newRow("unknown status") << 5 << "ON" << "x" << "" << QColor();
}

void TestCanvasPaint::status_texts()
{
    QFETCH(int, status);
    QFETCH(QString, command);
    QFETCH(QString, fault);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QColor got;
    QCOMPARE(CanvasPtz::status_text(CanvasPtz::Message{status, command, fault, QStringLiteral("HIK")}, &got), text);
    QCOMPARE(got, colour);
}

void TestCanvasPaint::header_texts_data()
{
    QTest::addColumn<int>("buffer");
    QTest::addColumn<bool>("motion");
    QTest::addColumn<bool>("infos");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("buffering");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    const QString t = QStringLiteral("2026-12-26 10:00:00.000");
    QTest::newRow("no frame yet") << 0 << false << true << "" << false << 0.0 << "Loading ..." << "";
    QTest::newRow("time only") << 0 << false << false << t << false << 0.0 << t << "";
    // The rate comes from the 1000 bytes reported in the test: 1000 * 8 / 1024 = 7.8125, shown as
    // 7.81.
    QTest::newRow("time and rates") << 0 << false << true << t << false << 0.0 << t << "FPS 0.00 - 7.81 kb/s";
    // The percentage is cut, not rounded: 37.9 shows as 37. While buffering, the message takes the
    // place of the time and the rates are left out, even with infos on.
    QTest::newRow("buffering truncated") << 1000 << false << true << t << true << 37.9 << "Buffering 37 % ..."
                                         << "";
    QTest::newRow("motion never buffers") << 1000 << true << false << t << true << 37.9 << t << "";
    QTest::newRow("buffering done") << 1000 << false << false << t << false << 100.0 << t << "";
}

void TestCanvasPaint::header_texts()
{
    QFETCH(int, buffer);
    QFETCH(bool, motion);
    QFETCH(bool, infos);
    QFETCH(QString, time);
    QFETCH(bool, buffering);
    QFETCH(double, percent);
    QFETCH(QString, left);
    QFETCH(QString, right);
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        c.buffer_size_in_ms = buffer;
        c.motion_mode = motion;
        c.video_infos = infos;
    });
    canvas.status().set_timestamp(time);
    canvas.status().speed_receive(1000);
    canvas.status().buffering(buffering, percent);
    // The shown frame rate waits for the first 1.1 s window: still 0 here.
    canvas.run_control()->set_stream_start(false);
    canvas.run_control()->set_player_display();
    canvas.run_control()->set_stream_start(true);
    canvas.resize(320, 180);
    canvas.grab();
    reconfigure(canvas, [&](ViewConfig &c) { c.buffer_size_in_ms = buffer; });
    const QByteArray picture = plain(32, 18, kWhite);
    // The row's time is passed with the picture too, so the row with an empty time still reads
    // "Loading ..." after a picture has come. With no buffer reference the canvas works from a
    // copy.
    canvas.displayFrame(reinterpret_cast<uint8_t *>(const_cast<char *>(picture.constData())), 128, 32, 18,
                        time, QString(), false, 1, 12.5, true, nullptr);
    // Reported again after the picture, so the row's buffering state is the latest one when the
    // header is read.
    canvas.status().buffering(buffering, percent);
    canvas.grab();
    const CanvasStatus::HeaderTexts texts = canvas.status().status_header_texts();
    QCOMPARE(texts.left, left);
    QCOMPARE(texts.right, right);
}

void TestCanvasPaint::header_band_follows_the_picture()
{
    // A 4:3 picture in a 16:9 widget: the band over the picture darkens it,
    // the pillar beside it stays black, and the header carries white text.
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        c.aspect_ratio = true;
        c.text_overlay = true;
    });
    start_fed(&canvas, 640, 360);
    feed(&canvas, plain(480, 360, kWhite), 480, 360, 480 * 4);
    const QImage shot = grab_image(&canvas);
    const QRect picture = canvas.picture().fit_picture_rect(QSize(480, 360));
    // The picture covers columns 80 to 559, so this probe is (557, 2), at the far end from the
    // left-aligned time text. White must come out darker but not black, which is why a range is
    // checked and not an exact value.
    const QRgb band = shot.pixel(picture.right() - 2, picture.top() + 2);
    QVERIFY2(qRed(band) > 150 && qRed(band) < 230, qPrintable(QString::number(band, 16)));
    // 60 rows down is below the band, so the white picture must be unchanged there. The next
    // probe, at column 70, shows that the band does not reach into the pillar.
    QCOMPARE(shot.pixel(picture.right() - 2, picture.top() + 60) | 0xff000000, kWhite);
    QCOMPARE(shot.pixel(picture.left() - 10, picture.top() + 2) | 0xff000000, kBlack);
}

// A driver's message is drawn in its colour below the header until it is reset;
// a "no-ptz" report turns the gestures off and reads as an error.
void TestCanvasPaint::ptz_status_line()
{
    Canvas canvas;
    start_fed(&canvas, 400, 120);
    feed(&canvas, plain(400, 120, kBlack), 400, 120, 1600);
    // Counts clearly red pixels in the left 200 columns of rows 46 to 77, where the message line
    // is drawn. The limit on green keeps orange, the warning colour, from counting.
    auto red_in_line = [&canvas]() {
        const QImage shot = grab_image(&canvas);
        int red = 0;
        for (int y = 2 * 16 + 14; y <= 2 * 16 + 45; ++y)
            for (int x = 0; x < 200; ++x)
                red += qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 80;
        return red;
    };
    QCOMPARE(red_in_line(), 0);
    // Switched on first, so that finding it off afterwards can be put down to the message.
    reconfigure(canvas, [&](ViewConfig &c) { c.events_enabled = true; });
    // Status 0 would read as an orange warning. The "no-ptz" in the fault has to turn it into an
    // error, which is what makes the line red.
    canvas.ptz_control()->get_direct_ptz_message(0, QStringLiteral("clic"), QStringLiteral("camera says no-ptz"),
                                                 QStringLiteral("ONVIF"));
    QVERIFY(!canvas.config().events_enabled);
    // A low threshold shows that text is there without depending on the font's exact shapes.
    QVERIFY(red_in_line() > 20);
    canvas.ptz_control()->reset_direct_ptz_message();
    QCOMPARE(red_in_line(), 0);
}

void TestCanvasPaint::error_overlay()
{
    Canvas canvas;
    start_fed(&canvas, 200, 100);
    feed(&canvas, plain(200, 100, kWhite), 200, 100, 800);
    const QString before = canvas.status().get_timestamp();

    // Over black: the picture is hidden, the code is shown with spaces.
    canvas.displayError(QString(), QStringLiteral("NO_SIGNAL"), false);
    QCOMPARE(canvas.status().get_error_text(), QStringLiteral("NO SIGNAL"));
    QCOMPARE(canvas.status().get_timestamp(), before);
    QCOMPARE(grab_image(&canvas).pixel(3, 3) | 0xff000000, kBlack);

    // With opacity: the picture shows through at 0.3; a time tag becomes the time text.
    canvas.displayError(QStringLiteral("NO VIDEO"), QStringLiteral("WAIT_NOW!"), true);
    QCOMPARE(canvas.status().get_error_text(), QStringLiteral("WAIT_NOW!"));
    QCOMPARE(canvas.status().get_timestamp(), QStringLiteral("NO VIDEO"));
    const QRgb dimmed = grab_image(&canvas).pixel(3, 3);
    // White at 0.3 is 255 * 0.3 = 76.5, so the range of 60 to 100 leaves room for rounding.
    QVERIFY2(qRed(dimmed) > 60 && qRed(dimmed) < 100, qPrintable(QString::number(dimmed, 16)));

    // The next picture removes the overlay.
    feed(&canvas, plain(200, 100, kWhite), 200, 100, 800);
    QCOMPARE(canvas.status().get_error_text(), QString());
    QCOMPARE(grab_image(&canvas).pixel(3, 3) | 0xff000000, kWhite);
    QCOMPARE(CanvasStatus::status_error_text(QStringLiteral("caméra_2")), QStringLiteral("caméra 2"));
}

void TestCanvasPaint::overlay_commands_data()
{
    // The reference size the command coordinates are written for. The view itself is 400 x 300 in
    // each row, so this size decides the scale.
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QRgb>("colour");

    const QSize same(400, 300);
    // The %1 takes an optional ";alpha=255", so the rows that use this string differ in nothing
    // but the alpha.
    const QString fill = QStringLiteral("F_RECT{x1=100;y1=100;x2=300;y2=200;border-color=yellow;border-size=4;color=blue%1}");
    QTest::newRow("line") << same << "LINE{x1=0;y1=0;x2=100;y2=100;border-color=red;border-size=6}" << QPoint(50, 50)
                          << kRed;
    QTest::newRow("trailing semicolon drops the command")
        << same << "LINE{x1=0;y1=0;x2=100;y2=100;border-color=red;border-size=6;}" << QPoint(50, 50) << kBlack;
    QTest::newRow("fill without alpha is transparent") << same << fill.arg("") << QPoint(200, 150) << kBlack;
    // (100, 150) lies on the left edge of the rectangle. The outline is drawn in full colour
    // although the fill, having no alpha, is not visible.
    QTest::newRow("outline of a fill") << same << fill.arg("") << QPoint(100, 150) << QRgb(0xffffff00);
    QTest::newRow("fill with alpha 255") << same << fill.arg(";alpha=255") << QPoint(200, 150) << kBlue;
    QTest::newRow("lower-case and unknown names")
        << same << "line{x1=0;y1=0;x2=100;y2=100;border-color=red;border-size=6}:CIRCLE{x=50;y=50;w=90;h=90;border-color=red;border-size=6}"
        << QPoint(50, 50) << kBlack;
    // The doubled colon leaves an empty command between the two, which is passed over. Both fill
    // the same area, so the colour tells which came last.
    QTest::newRow("later commands over earlier")
        << same
        << "F_RECT{x1=100;y1=100;x2=300;y2=200;color=blue;alpha=255}::F_RECT{x1=100;y1=100;x2=300;y2=200;color=red;alpha=255}"
        << QPoint(200, 150) << kRed;
    // x and y are the centre, and w and h the full width and height: the outline crosses row 150
    // at 200 - 100 / 2 = 150.
    QTest::newRow("circle") << same << "L_CIRC{x=200;y=150;w=100;h=60;border-color=lime;border-size=6}"
                            << QPoint(150, 150) << kGreen;
    // Each axis has its own factor, 400 / 1920 and 300 / 1080, so (960, 540) lands on (200, 150)
    // and the far corner on (400, 300). The probe is on the left edge, halfway down.
    QTest::newRow("scaled to the view")
        << QSize(1920, 1080) << "L_RECT{x1=960;y1=540;x2=1920;y2=1080;border-color=red;border-size=6}"
        << QPoint(200, 225) << kRed;
    QTest::newRow("scaled, inside the outline")
        << QSize(1920, 1080) << "L_RECT{x1=960;y1=540;x2=1920;y2=1080;border-color=red;border-size=6}"
        << QPoint(300, 260) << kBlack;
    QTest::newRow("line to the view width ends inside")
        << same << "LINE{x1=390;y1=20;x2=400;y2=20;border-color=red;border-size=6}" << QPoint(398, 20) << kRed;
    // Outside input: a huge pen is clamped, so far pixels stay black.
    QTest::newRow("border size clamped")
        << same << "LINE{x1=0;y1=150;x2=399;y2=150;border-color=red;border-size=1e9}" << QPoint(200, 20) << kBlack;
    // With the row before, this brackets the clamped width: the pen still reaches 20 pixels from
    // the line at y = 150, but not 130.
    QTest::newRow("border size clamped, near the line")
        << same << "LINE{x1=0;y1=150;x2=399;y2=150;border-color=red;border-size=1e9}" << QPoint(200, 170) << kRed;
    QTest::newRow("no reference size: nothing") << QSize(0, 0) << fill.arg(";alpha=255") << QPoint(200, 150) << kBlack;

    // A frame's commands are capped: the 257th is not painted, the 256th is.
    const QString filler = QStringLiteral("L_RECT{x1=0;y1=0;x2=2;y2=2;border-color=black}:");
    const QString last = QStringLiteral("F_RECT{x1=100;y1=100;x2=300;y2=200;color=red;alpha=255}");
    QTest::newRow("256th command painted") << same << filler.repeated(255) + last << QPoint(200, 150) << kRed;
    QTest::newRow("257th command dropped") << same << filler.repeated(256) + last << QPoint(200, 150) << kBlack;
}

void TestCanvasPaint::overlay_commands()
{
    QFETCH(QSize, source);
    QFETCH(QString, commands);
    QFETCH(QPoint, probe);
    QFETCH(QRgb, colour);
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) { c.draw_overlay = true; });
    start_fed(&canvas, 400, 300);
    canvas.setup_resize(400, 300);
    feed(&canvas, plain(400, 300, kBlack), 400, 300, 1600, QStringLiteral("2026-12-26 10:00:00.000"), commands);
    // The reference size is set after the picture and before the grab, so the paint has to use the
    // size that stands at that moment, 0 x 0 included.
    canvas.run_control()->setup_codecSize(source.width(), source.height());
    const QImage shot = grab_image(&canvas);
    // Compared as hexadecimal strings so that a failure prints readable colours.
    QCOMPARE(QString::number(shot.pixel(probe) | 0xff000000, 16), QString::number(colour, 16));
}

void TestCanvasPaint::overlay_text_is_edited_in_place()
{
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) { c.draw_overlay = true; });
    start_fed(&canvas, 400, 300);
    canvas.run_control()->setup_codecSize(400, 300);
    canvas.setup_resize(400, 300);
    const QString line = QStringLiteral("LINE{x1=0;y1=0;x2=100;y2=100;border-color=red;border-size=6}");
    // The leading blank is there to be removed: the text kept after the paint starts at the
    // command and ends with a colon.
    feed(&canvas, plain(400, 300, kBlack), 400, 300, 1600, QStringLiteral("2026-12-26 10:00:00.000"),
         QLatin1Char(' ') + line);
    const QImage shot = grab_image(&canvas);
    QCOMPARE(shot.pixel(50, 50) | 0xff000000, kRed);
    QCOMPARE(canvas.picture().get_draw_overlay_text(), line + QLatin1Char(':'));
    // A second paint works on the text the first one already edited and must leave it alone. An
    // edit that was not stable would add another colon with each repaint.
    grab_image(&canvas);
    QCOMPARE(canvas.picture().get_draw_overlay_text(), line + QLatin1Char(':'));
}

// Under a level-2 zoom the commands are drawn in picture pixels, scaled by the
// level from the crop's top-left: the centred crop of 400x300 starts at (100, 75).
void TestCanvasPaint::overlay_under_digital_zoom()
{
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) { c.draw_overlay = true; });
    start_fed(&canvas, 400, 300);
    canvas.setup_resize(400, 300);
    // No reference size is set in this test. Under the zoom the coordinates are picture pixels, so
    // the level and the crop's origin are enough to place them.
    canvas.zoom_control()->set_zoom(2, 0, 0);
    feed(&canvas, plain(400, 300, kBlack), 400, 300, 1600, QStringLiteral("2026-12-26 10:00:00.000"),
         QStringLiteral("F_RECT{x1=150;y1=100;x2=200;y2=125;color=red;alpha=255}"));
    grab_image(&canvas);
    // At level 2 the crop is 200 x 150, so centring it gives (400 - 200) / 2 = 100 and (300 - 150)
    // / 2 = 75. The origin is read after a paint has taken place.
    QCOMPARE(canvas.zoom_control()->origin().x(), 100.0);
    QCOMPARE(canvas.zoom_control()->origin().y(), 75.0);
    const QImage shot = grab_image(&canvas);
    // The corner (150, 100) goes to 2 * (150 - 100) = 100 and 2 * (100 - 75) = 50. Without the
    // zoom this pixel would lie above the rectangle and stay black, while (150, 120) below would
    // be red, so the probes tell the two mappings apart.
    QCOMPARE(shot.pixel(150, 75) | 0xff000000, kRed); // the rectangle lands on (100, 50)-(200, 100)
    QCOMPARE(shot.pixel(90, 75) | 0xff000000, kBlack);
    QCOMPARE(shot.pixel(150, 120) | 0xff000000, kBlack);
}

// Supplies main() with the application object that widgets need. The moc include has to follow
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCanvasPaint)
#include "tst_canvaspaint.moc"
