// Snapshots of a view and their upload to the view's own server.
#include "canvasfixtures.h"
#include "korvanesim.h"
#include "simsnapshotreceiver.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace fixtures;

// Feeds made-up frames to canvases and checks the snapshots taken from them. The upload tests run
// a simulated recorder on the local machine, set the view's stream address, feed one frame and
// call get_snapshot() with a session and a target address; what the receiver stored, or that no
// request came, gives the result. The target has to match the view's own server or the page's
// server. These tests share one network manager, which is registered before the first test and
// withdrawn after the last.
class TestCanvasSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void upload_data();
    void upload();
    void upload_elsewhere_is_refused();
    void upload_to_page_server();
    void upload_to_view_with_the_port_in_its_host();
    void label_and_cut();
    void full_snapshot_without_frame();

private:
    QNetworkAccessManager *network = nullptr;
};

void TestCanvasSnapshot::initTestCase()
{
    network = new QNetworkAccessManager(this);
    // The upload code gets the manager through this callback, which captures the test object and
    // so must not outlive it.
    SnapshotUpload::set_network_access([this]() { return network; });
}

void TestCanvasSnapshot::cleanupTestCase()
{
    // Withdraws the callback while the test object and its child, the manager, still exist.
    SnapshotUpload::set_network_access(nullptr);
}

void TestCanvasSnapshot::upload_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("no query") << "" << QStringList{"PHPSESSID=s1"};
    // The empty part between the two ampersands adds no field, and the second equals sign stays in
    // the text of b.
    QTest::newRow("empty and doubled parts") << "?a=1&&b=2=3" << QStringList{"PHPSESSID=s1", "a=1", "b=2=3"};
    // The session passed to get_snapshot() replaces the one in the query, so x must not show up
    // and PHPSESSID appears once.
    QTest::newRow("the session given wins") << "?PHPSESSID=x&cam=4" << QStringList{"PHPSESSID=s1", "cam=4"};
}

void TestCanvasSnapshot::upload()
{
    QFETCH(QString, query);
    QFETCH(QStringList, fields);
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    // Declared after the simulator it refers to, so it is destroyed first.
    SimSnapshotReceiver store(sim);
    QVERIFY(sim.start());
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        // Host, scheme and port are those of the upload address used below, which is what lets the
        // upload through.
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim.httpPort()), QString()),
                       QString());
    });
    start_fed(&canvas, 320, 240);
    // 1280 is the length of a line in bytes: 320 pixels of 4 bytes.
    feed(&canvas, quadrants(320, 240, 1280), 320, 240, 1280);
    const QImage shot =
        canvas.get_snapshot(QStringLiteral("s1"), sim.httpUrl(SimSnapshotReceiver::path()).toString() + query);
    QCOMPARE(shot.size(), QSize(320, 240));
    // get_snapshot() returns the image at once while the request travels through the event loop,
    // so the store is read only after this wait.
    QVERIFY(sim.waitForRequest(SimSnapshotReceiver::path()));
    const QList<SimSnapshotReceiver::Upload> uploads = store.uploads();
    // Stops the test on an empty list, before first() is called on it.
    QCOMPARE(uploads.size(), 1);
    const SimSnapshotReceiver::Upload &u = uploads.first();
    QCOMPARE(u.cookieSession, QStringLiteral("s1"));
    QVERIFY(u.query.isEmpty()); // the parameters travel as form fields
    QVERIFY(u.jpeg);
    QStringList got;
    // The image field holds binary data; it is left out of the text comparison and decoded on its
    // own below.
    for (auto it = u.fields.constBegin(); it != u.fields.constEnd(); ++it)
        if (it.key() != QLatin1String("image"))
            got << it.key() + QLatin1Char('=') + QString::fromLatin1(it.value());
    QCOMPARE(got, fields);
    const QImage jpeg = QImage::fromData(u.fields.value(QStringLiteral("image")), "JPG");
    QCOMPARE(jpeg.size(), QSize(320, 240));
    // The picture survived: red top-left, white bottom-right (JPEG is lossy).
    const QRgb tl = jpeg.pixel(60, 40), br = jpeg.pixel(260, 200);
    // Both points lie well inside their 160 x 120 quadrant, away from the edges where JPEG blurs
    // colours, and the limits leave room for its losses.
    QVERIFY(qRed(tl) > 200 && qGreen(tl) < 60 && qBlue(tl) < 60);
    QVERIFY(qRed(br) > 200 && qGreen(br) > 200 && qBlue(br) > 200);
}

void TestCanvasSnapshot::upload_elsewhere_is_refused()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimSnapshotReceiver store(sim);
    QVERIFY(sim.start());
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        // Scheme and host match the upload address and only the port differs. Port 1 is replaced
        // by 2 should the simulator itself listen on 1, so the two can never be equal.
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim.httpPort() == 1 ? 2 : 1), QString()),
                       QString());
    });
    start_fed(&canvas, 320, 240);
    feed(&canvas, quadrants(320, 240, 1280), 320, 240, 1280);
    QVERIFY(!canvas.get_snapshot(QStringLiteral("s1"), sim.httpUrl(SimSnapshotReceiver::path()).toString()).isNull());
    // Proving that nothing arrives costs the whole waiting time, hence the short limit of 500 ms.
    QVERIFY(!sim.waitForRequest(SimSnapshotReceiver::path(), 500));
    // No session or no address: no request either, the image still comes back.
    reconfigure(canvas, [&](ViewConfig &c) {
        // The stream now names the simulator's port, so only the empty session can hold back the
        // next upload.
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim.httpPort()), QString()),
                       QString());
    });
    QVERIFY(!canvas.get_snapshot(QString(), sim.httpUrl(SimSnapshotReceiver::path()).toString()).isNull());
    QVERIFY(!sim.waitForRequest(SimSnapshotReceiver::path(), 300));
}

// A stream on another port of the recorder: the page's own server still takes the upload.
void TestCanvasSnapshot::upload_to_page_server()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimSnapshotReceiver store(sim);
    QVERIFY(sim.start());
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        // The stream's port is made to differ from the simulator's, so the view's own server
        // cannot be the one that accepts the upload.
        c.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                     QString::number(sim.httpPort() == 1 ? 2 : 1), QString()),
                       QString());
    });
    start_fed(&canvas, 320, 240);
    feed(&canvas, quadrants(320, 240, 1280), 320, 240, 1280);
    const QString address = sim.httpUrl(SimSnapshotReceiver::path()).toString();
    // Host and port are right and only the scheme is not: https here, http in the upload address.
    canvas.set_page_server(QStringLiteral("https://127.0.0.1:") + QString::number(sim.httpPort()));
    canvas.get_snapshot(QStringLiteral("s1"), address);
    QVERIFY(!sim.waitForRequest(SimSnapshotReceiver::path(), 500)); // scheme differs
    canvas.set_page_server(QStringLiteral("http://127.0.0.1:") + QString::number(sim.httpPort()));
    canvas.get_snapshot(QStringLiteral("s1"), address);
    QVERIFY(sim.waitForRequest(SimSnapshotReceiver::path()));
    // One upload in all: the earlier call, made under the https page server, left none behind.
    QCOMPARE(store.uploads().size(), 1);
    QCOMPARE(store.uploads().first().cookieSession, QStringLiteral("s1"));
}

// The page gave the view's host with its port ("127.0.0.1:8081") beside
// another videoport: the view's server is the one that host names.
void TestCanvasSnapshot::upload_to_view_with_the_port_in_its_host()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimSnapshotReceiver store(sim);
    QVERIFY(sim.start());
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        // The host carries the simulator's port while the port argument says 80. The upload
        // address has the simulator's port, so it matches only if the port in the host takes
        // precedence.
        c.setup_stream(StreamAddress(QStringLiteral("http"),
                                     QStringLiteral("127.0.0.1:") + QString::number(sim.httpPort()),
                                     QStringLiteral("80"), QStringLiteral("/wzstream?id=3")),
                       QStringLiteral("-1"));
    });
    start_fed(&canvas, 320, 240);
    feed(&canvas, quadrants(320, 240, 1280), 320, 240, 1280);
    canvas.get_snapshot(QStringLiteral("s1"), sim.httpUrl(SimSnapshotReceiver::path()).toString());
    QVERIFY(sim.waitForRequest(SimSnapshotReceiver::path()));
    QCOMPARE(store.uploads().size(), 1);
    QCOMPARE(store.uploads().first().cookieSession, QStringLiteral("s1"));
}

void TestCanvasSnapshot::label_and_cut()
{
    Canvas canvas;
    reconfigure(canvas, [&](ViewConfig &c) {
        c.aspect_ratio = true;
        c.overlay_text = QStringLiteral("Cam 1");
    });
    start_fed(&canvas, 1280, 720);
    feed(&canvas, quadrants(960, 720, 3840), 960, 720, 3840, QStringLiteral("2024-01-02 10:00:00.000"));
    canvas.grab();
    QImage shot = canvas.get_snapshot();
    // A 960 x 720 picture in a 1280 x 720 view leaves bars of (1280 - 960) / 2 = 160 pixels at the
    // left and right; the snapshot is cut to the picture without them.
    QCOMPARE(shot.size(), QSize(960, 720));
    QCOMPARE(canvas.status().get_timestamp(), QStringLiteral("Cam 1 | 2024-01-02 10:00:00.000"));
    // The strip darkens the top; below it the picture is untouched.
    const QRgb strip = shot.pixel(480, 4), below = shot.pixel(240, 300);
    QVERIFY(qRed(strip) < 200);
    // Setting the alpha bits makes the comparison depend on the colour alone. The point 240, 300
    // lies in the top left quadrant, which is 480 x 360.
    QCOMPARE(below | 0xff000000, kRed);
    // A second snapshot must not put the label in front of a text that already has it, as in "Cam
    // 1 | Cam 1 | ...".
    canvas.get_snapshot();
    QCOMPARE(canvas.status().get_timestamp(), QStringLiteral("Cam 1 | 2024-01-02 10:00:00.000"));
}

void TestCanvasSnapshot::full_snapshot_without_frame()
{
    Canvas canvas;
    start_fed(&canvas, 320, 240);
    feed(&canvas, quadrants(320, 240, 1280), 320, 240, 1280);
    // The fed view's display thread decoded nothing.
    QVERIFY(canvas.get_snapshot_full().isNull());
    // A canvas that was never started and never fed gives a null image as well.
    Canvas idle;
    QVERIFY(idle.get_snapshot_full().isNull());
}

// The canvases are widgets, so this test needs the full application object and not the one without
// a GUI.
QTEST_MAIN(TestCanvasSnapshot)
#include "tst_canvassnapshot.moc"
