// From the picture to the camera: a canvas on the simulated recorder's
// 1920 x 1080 stream, given the simulated ONVIF camera as the overlay gives
// it, moves the camera on a click and the driver stops it by itself.
#include "../support/livereaped.h"
#include "canvas.h"
#include "displaythreadhandback.h"
#include "frame.h"
#include "korvanesim.h"
#include "onvif.h"
#include "simcamera.h"
#include "simcamera_onvif.h"
#include "simvideostream.h"

#include <QVBoxLayout>
#include <QtTest>

#include <memory>

class TestOnvifClickEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void click_moves_and_stops_the_camera();
    void cleanup()
    {
        // QtTest runs this after the slot even when a check in it failed; by then the window and
        // its canvas are destroyed.
        WAIT_LIVE_VIEWS_REAPED();
    }
};

void TestOnvifClickEndToEnd::click_moves_and_stops_the_camera()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim recorder(options);
    SimVideoStream::install(recorder);
    QVERIFY2(recorder.start(), qPrintable(recorder.errorString()));
    auto personality = std::make_unique<SimCameraOnvif>();
    // The SimCamera takes ownership below, so this plain pointer stays good as long as sim does.
    // Both servers are declared before the window, so at the end of the slot the window and its
    // canvas go first, with the servers still up.
    SimCameraOnvif *camera = personality.get();
    SimCamera sim(std::move(personality)); // continuous ranges -1..1
    QVERIFY(sim.start());

    QWidget window;
    window.resize(960, 540);
    auto *canvas = new Canvas(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas);
    reconfigure(*canvas, [&](ViewConfig &c) {
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(recorder.httpPort()),
                                     QStringLiteral("/wzstream?codec=jpeg&size=1920x1080&fps=25")),
                       QStringLiteral("-1"));
        c.codec = QStringLiteral("mjpeg");
        c.aspect_ratio = false;
        c.event_types = QStringLiteral("holdclic,rightclic,zoom,area").split(QLatin1Char(','));
        c.events_enabled = true;
    });
    canvas->ptz_control()->set_native_ptz(QStringLiteral("onvif"), QStringLiteral("http"), sim.host(),
                                          QString::number(sim.port()), QStringLiteral("admin"), 1.0, 1.0,
                                          QStringLiteral("secret"), QStringLiteral("1"));
    auto *driver = qobject_cast<Onvif *>(canvas->ptz_control()->get_ptz_driver());
    QVERIFY(driver);
    // Attached before show(), so a stream_ready that follows the showing cannot slip by.
    QSignalSpy ready(canvas, &Canvas::stream_ready);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ready.wait(15000));
    QTRY_COMPARE_WITH_TIMEOUT(canvas->run_control()->get_codec_width(), 1920, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(driver->isReady(), 10000);
    QVERIFY(canvas->ptz_control()->native_ptz_usable());
    QCOMPARE(canvas->size(), QSize(960, 540));
    // Discovery has filled the camera's log by now; counting from here leaves the requests of the
    // click.
    const int from = camera->entries().size();

    // Picture point (1000, 500) of 1920 x 1080.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(500, 250));
    QTRY_VERIFY_WITH_TIMEOUT(camera->entries().size() >= from + 2, 5000);
    // Waiting for two entries alone would let a third go unseen; the pause gives one time to
    // arrive and spoil the count.
    QTest::qWait(700); // nothing else follows
    const QList<SimCameraOnvif::Entry> got = camera->entries().mid(from);
    QCOMPARE(got.size(), 2);
    const QString schema = QStringLiteral("xmlns=\"http://www.onvif.org/ver10/schema\"");
    QCOMPARE(got.at(0).operation, QStringLiteral("ContinuousMove"));
    // Point (1000, 500) lies 40 pixels right of the centre (960, 540) and 40 above it. Both speeds
    // are positive, as tilt counts upwards while y on the screen counts downwards.
    QVERIFY2(got.at(0).body.contains(QStringLiteral("<PanTilt x=\"0.01\" y=\"0.01\" ") + schema + QStringLiteral("/>")),
             qPrintable(got.at(0).body));
    QCOMPARE(got.at(1).operation, QStringLiteral("Stop"));
    QVERIFY2(got.at(1).body.contains(QStringLiteral("<PanTilt>true</PanTilt><Zoom>true</Zoom>")),
             qPrintable(got.at(1).body));
    // The time runs from the camera's answer to the move until the Stop arrives. Nothing in the
    // test asks for that Stop: the driver sends it, and it must arrive after at least 300 ms and
    // at most 1000 ms.
    const qint64 gap = got.at(1).arrivedMs - got.at(0).answeredMs;
    QVERIFY2(gap >= 300 && gap <= 1000, qPrintable(QString::number(gap)));
    QCOMPARE(got.at(0).verdict, QStringLiteral("ok"));
    QCOMPARE(got.at(1).verdict, QStringLiteral("ok"));
}

QTEST_MAIN(TestOnvifClickEndToEnd)
#include "tst_onvif_click_e2e.moc"
