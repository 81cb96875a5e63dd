// One canvas in a real window on the simulated recorder's stream, in both
// modes; the screenshots stay in the build folder for a look.
#include "../support/livereaped.h"
#include "canvas.h"
#include "displaythreadhandback.h"
#include "frame.h"
#include "korvanesim.h"
#include "simvideostream.h"
#include "../support/logcapture.h"

#include <QtTest>

#include <QGuiApplication>
#include <QGridLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

// The canvases stream from one recorder started in initTestCase() and are judged from outside: by
// what the screen shows, by the size of the picture they hold and by the decoder's log lines. The
// waits are generous upper limits, since the QTRY checks go on as soon as their condition holds.
class TestCanvasLive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void live_picture_data();
    void live_picture();
    void wall_of_views_data();
    void wall_of_views();
    void converted_size_data();
    void converted_size();
    void cleanup();

private:
    std::unique_ptr<KorvaneSim> sim;
};

void TestCanvasLive::initTestCase()
{
    KorvaneSim::Options options;
    options.https = false;
    sim = std::make_unique<KorvaneSim>(options);
    SimVideoStream::install(*sim);
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
}

// One row for each mode: without a buffer pictures are shown as they come, with 500 ms they are
// paced.
void TestCanvasLive::live_picture_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<QString>("file");
    QTest::newRow("MJPEG, direct") << "jpeg" << "mjpeg" << 0 << "canvas-live-mjpeg.png";
    QTest::newRow("H.264, paced 500 ms") << "h264" << "h264" << 500 << "canvas-live-h264.png";
}

namespace {

// Pixels of the picture area that differ between two shots.
int changed_pixels(const QImage &a, const QImage &b, const QRect &area)
{
    // Looks at every fourth pixel in both directions, so the result counts samples: an area of 960
    // x 540 has 240 x 135 = 32400 of them. The area must lie inside both images.
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++changed;
    return changed;
}

} // namespace

void TestCanvasLive::live_picture()
{
    QFETCH(QString, wire);
    QFETCH(QString, codec);
    QFETCH(int, buffer);
    QFETCH(QString, file);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumora"));
    window.resize(960, 540);
    auto *canvas = new Canvas(&window);
    auto *layout = new QVBoxLayout(&window);
    // Without margins the canvas fills the window, so the picture's rectangle in the canvas is
    // also valid in the shots of the window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas);
    reconfigure(*canvas, [&](ViewConfig &c) {
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim->httpPort()),
                                     QStringLiteral("/wzstream?codec=%1&size=1280x720&fps=25&id=31").arg(wire)),
                       QStringLiteral("-1"));
        c.codec = codec;
        c.buffer_size_in_ms = buffer;
        c.text_overlay = true;
        c.set_text_size(QStringLiteral("normal"));
        c.video_infos = true;
        c.aspect_ratio = true;
    });
    QSignalSpy ready(canvas, &Canvas::stream_ready);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ready.wait(15000));
    QTest::qWait(1500); // past the first frame-rate window

    QScreen *screen = window.screen();
    const QImage first = screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // About ten pictures at 25 a second, enough for the moving pattern to differ between the two
    // shots.
    QTest::qWait(400);
    const QImage second = screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(second.save(QStringLiteral(LUMORA_TEST_BINARY_DIR "/") + file));

    const QRect picture = canvas->picture().fit_picture_rect(QSize(1280, 720));
    // A frozen picture would give two equal shots; more than 20 changed samples are asked for, so
    // that a few stray pixels do not pass as movement.
    QVERIFY2(changed_pixels(first, second, picture) > 20, "the pattern does not move");
    const CanvasStatus::HeaderTexts header = canvas->status().status_header_texts();
    // No event is handled between the two reads, so the header and the status must show the same
    // time stamp.
    QCOMPARE(header.left, canvas->status().get_timestamp());
    QVERIFY(QDateTime::fromString(header.left, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).isValid());
    // Accepts a rate in the twenties, as the measured value need not be exactly 25.
    QVERIFY2(header.right.startsWith(QStringLiteral("FPS 2")), qPrintable(header.right));
    QCOMPARE(canvas->status().get_error_text(), QString());
}

namespace {

// The size of the picture a canvas holds for its next paint.
QSize held_picture(const Canvas *canvas)
{
    // Reads two picture slots and the index of the current one from the diagnostics text. With
    // "disp[0]=480x270:... disp[1]=240x135:... cur=1" the result is 240 x 135. The numbers after
    // the colons are skipped. The pattern depends on the exact wording of get_diagnostics().
    static const QRegularExpression re(QStringLiteral("disp\\[(\\d)\\]=(\\d+)x(\\d+):\\d+ disp\\[\\d\\]=(\\d+)x(\\d+):\\d+ cur=(\\d)"));
    const QRegularExpressionMatch m = re.match(canvas->get_diagnostics());
    // An empty optional part does not exist here: without a match the size is invalid and equals
    // none of the expected ones, so a waiting check simply tries again.
    if (!m.hasMatch())
        return {};
    return m.captured(6) == QLatin1String("0") ? QSize(m.captured(2).toInt(), m.captured(3).toInt())
                                                : QSize(m.captured(4).toInt(), m.captured(5).toInt());
}

} // namespace

void TestCanvasLive::wall_of_views_data()
{
    QTest::addColumn<int>("buffer");
    QTest::addColumn<QString>("file");
    QTest::newRow("direct") << 0 << "canvas-live-wall";
    QTest::newRow("paced 500 ms") << 500 << "canvas-live-wall-paced";
}

// Sixteen views of a wall: each holds its picture at the size it shows, and a
// new layout reaches the pictures that follow. Paced, the MJPEG views stay direct.
void TestCanvasLive::wall_of_views()
{
    QFETCH(int, buffer);
    QFETCH(QString, file);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumora"));
    window.resize(1920, 1080);
    // Four columns and four rows without gaps: 1920 x 1080 gives tiles of 480 x 270, and 960 x 540
    // gives tiles of 240 x 135. Spacing or margins would break these exact sizes.
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QList<Canvas *> views;
    for (int i = 0; i < 16; ++i) {
        auto *canvas = new Canvas(&window);
        // Odd views are MJPEG and even ones H.264, so both codecs run side by side, each view with
        // its own id from 40 to 55.
        const QString wire = i % 2 ? QStringLiteral("jpeg") : QStringLiteral("h264");
        reconfigure(*canvas, [&](ViewConfig &c) {
            c.setup_stream(
                StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"), QString::number(sim->httpPort()),
                              QStringLiteral("/wzstream?codec=%1&size=640x360&fps=25&id=%2").arg(wire).arg(40 + i)),
                QStringLiteral("-1"));
            c.codec = i % 2 ? QStringLiteral("mjpeg") : QStringLiteral("h264");
            c.buffer_size_in_ms = buffer;
            c.text_overlay = true;
            c.aspect_ratio = true;
        });
        grid->addWidget(canvas, i / 4, i % 4);
        views << canvas;
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Some pictures must have arrived and the held one must have the tile's size; either alone
    // could be true too early.
    for (Canvas *canvas : views)
        QTRY_VERIFY_WITH_TIMEOUT(canvas->live_stream()->get_frames_accepted() > 5 && held_picture(canvas) == QSize(480, 270), 30000);
    QScreen *screen = window.screen();
    const QImage shot = screen->grabWindow(window.winId()).toImage();
    QVERIFY(shot.save(QStringLiteral(LUMORA_TEST_BINARY_DIR "/") + file + QStringLiteral(".png")));

    // No view is started again. The new size has to reach the running streams, which the next loop
    // sees in the pictures they hold.
    window.resize(960, 540);
    for (Canvas *canvas : views)
        QTRY_VERIFY_WITH_TIMEOUT(held_picture(canvas) == QSize(240, 135), 30000);
    const QImage small = screen->grabWindow(window.winId()).toImage();
    QVERIFY(small.save(QStringLiteral(LUMORA_TEST_BINARY_DIR "/") + file + QStringLiteral("-small.png")));
}

void TestCanvasLive::converted_size_data()
{
    // A 1280x720 stream first shown in a 480x270 tile, then changed; the size
    // the reader's decoder converts to (its log line) and the picture held.
    QTest::addColumn<int>("buffer");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QSize>("held");
    // Both modes get the same six changes and the same expected sizes, so the buffer must not
    // affect what is converted.
    for (const int buffer : {0, 500}) {
        const char *mode = buffer ? "paced" : "direct";
        QTest::addRow("%s, tile", mode) << buffer << "none" << "1280x720 -> 480x270 (aspect)" << QSize(480, 270);
        // The log line names the size asked for, the held picture the size after keeping the
        // aspect: 1280 x 720 in 320 x 240 is limited by the width, and 320 x 720 / 1280 gives a
        // height of 180.
        QTest::addRow("%s, resize", mode) << buffer << "resize" << "1280x720 -> 320x240 (aspect)" << QSize(320, 180);
        // Twice the tile, 960 x 540, so that the zoomed part keeps its detail; it is still below
        // the stream's own size.
        QTest::addRow("%s, zoom 2", mode) << buffer << "zoom" << "1280x720 -> 960x540 (aspect)" << QSize(960, 540);
        QTest::addRow("%s, own size", mode) << buffer << "own" << "1280x720 -> 1280x720 (aspect)" << QSize(1280, 720);
        // The target is the whole 1920 x 1080 screen, but the held picture stays at 1280 x 720:
        // the reader does not enlarge beyond the source.
        QTest::addRow("%s, full screen", mode)
            << buffer << "fullscreen" << "1280x720 -> 1920x1080 (aspect)" << QSize(1280, 720);
        QTest::addRow("%s, high-definition swap", mode)
            << buffer << "hd" << "1280x720 -> 1920x1080 (aspect)" << QSize(1280, 720);
    }
}

void TestCanvasLive::converted_size()
{
    QFETCH(int, buffer);
    QFETCH(QString, change);
    QFETCH(QString, line);
    QFETCH(QSize, held);
    // Made before the first canvas, so that the decoder's first log line is caught as well.
    LogCapture log;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumora"));
    window.setGeometry(0, 0, 960, 540);
    // Both canvases are made alike, at the tile's place and size, and differ in their id. The
    // window owns them.
    auto make = [&](int id) {
        auto *canvas = new Canvas(&window);
        reconfigure(*canvas, [&](ViewConfig &c) {
            c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                         QString::number(sim->httpPort()),
                                         QStringLiteral("/wzstream?codec=h264&size=1280x720&fps=25&id=%1").arg(id)),
                           QStringLiteral("-1"));
            c.codec = QStringLiteral("h264");
            c.buffer_size_in_ms = buffer;
            c.aspect_ratio = true;
        });
        canvas->setGeometry(0, 0, 480, 270);
        return canvas;
    };
    Canvas *canvas = make(61);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(canvas->live_stream()->get_frames_accepted() > 3, 20000);
    // The starting point has to be right first, or the change below would prove nothing.
    QVERIFY(log.has(QStringLiteral("setup_scaler :: 1280x720 -> 480x270 (aspect)")));

    if (change == QLatin1String("resize")) {
        canvas->resize(320, 240);
    } else if (change == QLatin1String("own")) {
        // The window grows first, so the larger canvas fits inside it.
        window.resize(1280, 720);
        canvas->resize(1280, 720);
    } else if (change == QLatin1String("zoom")) {
        canvas->zoom_control()->set_zoom(2, 0.5, 0.5);
    } else if (change == QLatin1String("fullscreen")) {
        // The middle of the 480 x 270 tile, where a double click opens full screen with page
        // events on or off.
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(240, 135));
        QVERIFY(canvas->input_control()->is_fullscreen());
    } else if (change == QLatin1String("hd")) {
        // As the page bridge opens the high-definition copy of a full-screen view:
        // started at the tile's place, then laid over the whole screen.
        Canvas *hd = make(62);
        hd->force_start_stream();
        hd->input_control()->set_fullscreen(true);
        hd->set_shadow(true);
        const QRect full = window.screen()->geometry();
        hd->setGeometry(full);
        hd->set_fullscreen_geometry(full);
        // A child made after its window was shown stays hidden until it is shown itself.
        hd->show();
        // The checks below are about the new view, not the tile under it.
        canvas = hd;
    }
    const QString wanted = QStringLiteral("setup_scaler :: ") + line;
    QTRY_VERIFY2_WITH_TIMEOUT(log.has(wanted), qPrintable(wanted), 20000);
    // The log line tells that the decoder was set up anew; a picture made with the new setting may
    // follow a little later, hence the second wait.
    QTRY_COMPARE_WITH_TIMEOUT(held_picture(canvas), held, 20000);
    // Shown one to one without buffering, the decoded picture is converted into
    // the window as it is painted; otherwise the reader or the paint converts it.
    if (buffer == 0 && change == QLatin1String("own"))
        QTRY_VERIFY_WITH_TIMEOUT(canvas->live_stream()->get_source_paints() > 3, 20000);
    else
        QCOMPARE(canvas->live_stream()->get_source_paints(), 0u);
}

void TestCanvasLive::cleanup()
{
    // A view closed while its thread still ends is reaped later: wait for it.
    WAIT_LIVE_VIEWS_REAPED();
}

// The tests need a screen, as they take shots of it and expect full-screen sizes of 1920 x 1080.
QTEST_MAIN(TestCanvasLive)
#include "tst_canvaslive.moc"
