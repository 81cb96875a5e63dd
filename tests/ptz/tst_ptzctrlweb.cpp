// The web PTZ client: the text each gesture appends to the event address, one
// request at a time, refusals, the repeated stops, and requests that fail or
// hang.
#include "../support/logcapture.h"
#include "korvanesim.h"
#include "ptzctrlweb.h"
#include "simwebptz.h"

#include <QSignalSpy>
#include <QtTest>

class TestPtzCtrlWeb : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void busy_client_refuses();
    void refused_stops_data();
    void refused_stops();
    void failed_and_hung_requests_data();
    void failed_and_hung_requests();
    void event_addresses_data();
    void event_addresses();
};

namespace {
// A simulated server with the PTZ recorder installed on it. The recorder is installed in the
// constructor, before start() is called, so no request can arrive without it.
struct Recorder
{
    Recorder()
    {
        KorvaneSim::Options options;
        // Plain HTTP, to match httpUrl() in url().
        options.https = false;
        sim = std::make_unique<KorvaneSim>(options);
        web.install(*sim);
    }
    bool start() { return sim->start(); }
    // The address already has a query, so the client has to join its own fields with & and keep
    // cam=1 in front.
    QString url() const { return sim->httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?cam=1"); }
    std::unique_ptr<KorvaneSim> sim;
    SimWebPtz web;
};
}

void TestPtzCtrlWeb::requests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("query"); // as sent, empty: not checked
    QTest::newRow("hold") << "hold" << "holdclic=12,34 640x480 PHPSESSID=k" << "cam=1&holdclic=12,34&resolution=640x480&PHPSESSID=k";
    QTest::newRow("release") << "release" << "releaseclic=0,0 640x480 PHPSESSID=k" << QString();
    // 34.99 becomes 34: coordinates are cut, not rounded.
    QTest::newRow("click truncates") << "clic" << "clic=12,34 640x480 PHPSESSID=k" << QString();
    QTest::newRow("right click") << "right" << "rightclic=1 640x480 PHPSESSID=k"
                                 << "cam=1&rightclic=1&resolution=640x480&PHPSESSID=k";
    QTest::newRow("zoom out") << "zoom" << "zoom=0,1 640x480 PHPSESSID=k" << "cam=1&zoom=0,1&resolution=640x480&PHPSESSID=k";
    // Both corners belong to the area: from 10,20 to 100,80 the width is 100 - 10 + 1 = 91 and the
    // height 80 - 20 + 1 = 61.
    QTest::newRow("area: inclusive corners") << "area" << "area=10,20,91,61 640x480 PHPSESSID=k" << QString();
    // The same rule gives round numbers here: 109 - 10 + 1 = 100 and 69 - 20 + 1 = 50.
    QTest::newRow("area 10,20 to 109,69") << "area2" << "area=10,20,100,50 640x480 PHPSESSID=k"
                                          << "cam=1&area=10,20,100,50&resolution=640x480&PHPSESSID=k";
    // PHPSESSID is sent even when the session is empty. The recorder's line leaves it out then, so
    // only the raw query shows it.
    QTest::newRow("no session: empty value") << "nosession" << "clic=640,360 1920x1080"
                                             << "cam=1&clic=640,360&resolution=1920x1080&PHPSESSID=";
    // 25.9 and -25.9 become 25 and -25: the cut is towards zero on both sides, where rounding down
    // would give -26.
    QTest::newRow("joystick: no resolution") << "joystick" << "joystick=25,-25,0"
                                             << "cam=1&joystick=25,-25,0&PHPSESSID=";
}

// Makes one call per row, chosen by its name, then follows it through the client's busy state, the
// log, the request as the server saw it and the finished signal.
void TestPtzCtrlWeb::requests()
{
    QFETCH(QString, call);
    QFETCH(QString, received);
    QFETCH(QString, query);
    Recorder rec;
    QVERIFY(rec.start());
    const QString url = rec.url();
    const QString key = QStringLiteral("k");
    PtzCtrlWeb client;
    // The spy has to exist before the call, or a signal sent early would be missed.
    QSignalSpy finished(&client, &PtzCtrlWeb::send_request_finished);
    LogCapture capture;
    // post_continuous is the call here that reports whether it was accepted: 1 when the request
    // goes out, -1 while another one is running.
    if (call == QLatin1String("hold"))
        QCOMPARE(client.post_continuous(url, true, 640, 480, key, 12.9, 34.2), 1);
    else if (call == QLatin1String("release"))
        QCOMPARE(client.post_continuous(url, false, 640, 480, key, 0, 0), 1);
    else if (call == QLatin1String("clic"))
        client.clic(url, 640, 480, key, 12.9, 34.99);
    else if (call == QLatin1String("right"))
        client.post_rightclic(url, 640, 480, key);
    else if (call == QLatin1String("zoom"))
        client.post_zoom(url, QStringLiteral("0"), QStringLiteral("1"), 640, 480, key);
    else if (call == QLatin1String("area"))
        client.post_area(url, QPoint(10, 20), QPoint(100, 80), 640, 480, key);
    else if (call == QLatin1String("area2"))
        client.post_area(url, QPoint(10, 20), QPoint(109, 69), 640, 480, key);
    else if (call == QLatin1String("joystick"))
        client.joystick(url, QString(), 25.9, -25.9, 0);
    else
        client.clic(url, 1920, 1080, QString(), 640.7, 360.2);
    // Checked before the event loop runs again: the client is busy from the call itself, not from
    // the first answer.
    QVERIFY(client.is_busy());
    if (call == QLatin1String("hold")) // the session stays out of the log
        QCOMPARE(capture.matching(QStringLiteral("post continuous")),
                 QStringList{QStringLiteral("[INFO] PTZ Ctrl Web :: post continuous :: ") + url
                             + QStringLiteral("&holdclic=12,34&resolution=640x480&PHPSESSID=****")});
    QVERIFY(rec.sim->waitForRequest(SimWebPtz::path()));
    // One entry exactly, so a gesture sent twice would fail as well.
    QCOMPARE(rec.web.gestures(), QStringList{received});
    if (!query.isEmpty())
        QCOMPARE(rec.web.rawQueries(), QStringList{query});
    const SimRequest request = rec.sim->requests(SimWebPtz::path()).first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("Connection").toLower(), QByteArray("keep-alive"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(!request.header("User-Agent").isEmpty());
    QVERIFY(finished.wait(3000));
    // The client must be free again once this signal has been seen, since callers may send their
    // next gesture on it.
    QCOMPARE(finished.first().first().toInt(), 1);
    QVERIFY(!client.is_busy());
}

void TestPtzCtrlWeb::busy_client_refuses()
{
    Recorder rec;
    // The answer comes 400 ms late, so the calls below all meet a client that is still busy.
    rec.web.setDelay(400);
    QVERIFY(rec.start());
    const QString url = rec.url();
    PtzCtrlWeb client;
    QSignalSpy stops(&client, &PtzCtrlWeb::security_stop);
    QCOMPARE(client.post_continuous(url, true, 640, 480, QStringLiteral("k"), 5, 5), 1);
    QVERIFY(client.is_busy());
    // Refused, not queued; the zero release behind a hold arms the stop timer once.
    QCOMPARE(client.post_continuous(url, true, 640, 480, QStringLiteral("k"), 6, 6), -1);
    QCOMPARE(client.post_continuous(url, false, 640, 480, QStringLiteral("k"), 0, 0), -1);
    // A second release must not arm a second timer; the count of stops below is 1 for both.
    QCOMPARE(client.post_continuous(url, false, 640, 480, QStringLiteral("k"), 0, 0), -1);
    // clic has no return value, so its refusal shows only in the list of gestures at the end,
    // which holds nothing but the first hold.
    client.clic(url, 640, 480, QStringLiteral("k"), 1, 1);
    QVERIFY(stops.wait(2000));
    QCOMPARE(stops.size(), 1);
    QTRY_VERIFY(!client.is_busy());
    QCOMPARE(rec.web.gestures(), QStringList{QStringLiteral("holdclic=5,5 640x480 PHPSESSID=k")});
}

void TestPtzCtrlWeb::refused_stops_data()
{
    // inFlight is the request that keeps the client busy, refused the call made twice behind it,
    // stops the number of security_stop signals after both calls, and log the lines that one
    // refused call writes.
    QTest::addColumn<QString>("inFlight");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("stops");
    QTest::addColumn<QStringList>("log");
    const QStringList none;
    QTest::newRow("joystick zero: retried") << "joystick" << "joystick0" << 1
                                            << QStringList{"[WARN] PTZ Ctrl Web :: joystick :: previous request not finished. Not sending 0x0x0",
                                                           "[INFO] PTZ Ctrl Web :: send joystick security stop"};
    // Pan and tilt at zero are enough to make this a stop; the zoom of 30 does not turn it into a
    // move.
    QTest::newRow("joystick zero pan-tilt, zoom 30: retried")
        << "joystick" << "joystick00z" << 1
        << QStringList{"[WARN] PTZ Ctrl Web :: joystick :: previous request not finished. Not sending 0x0x30",
                       "[INFO] PTZ Ctrl Web :: send joystick security stop"};
    // The log shows 5.5 as given, while a value that is sent loses its fraction. A lost move needs
    // no retry, so no stop follows.
    QTest::newRow("joystick move: dropped")
        << "joystick" << "joystick5" << 0
        << QStringList{"[WARN] PTZ Ctrl Web :: joystick :: previous request not finished. Not sending 5.5x0x0"};
    // What is in flight decides: the same release arms the timer behind a hold but not behind a
    // click, and is silent in both cases.
    QTest::newRow("release behind a click: dropped") << "clic" << "release" << 0 << none;
    QTest::newRow("release behind a hold: retried") << "hold" << "release" << 1 << none;
    QTest::newRow("second click: warned and lost")
        << "clic" << "clic" << 0 << QStringList{"[WARN] PTZ Ctrl Web :: clic :: previous request not finished"};
    QTest::newRow("area: warned and lost")
        << "clic" << "area" << 0 << QStringList{"[WARN] PTZ Ctrl Web :: previous request not finished"};
}

void TestPtzCtrlWeb::refused_stops()
{
    QFETCH(QString, inFlight);
    QFETCH(QString, refused);
    QFETCH(int, stops);
    QFETCH(QStringList, log);
    Recorder rec;
    // Long enough for both refused calls to find the client busy, and far shorter than the 500 ms
    // of the stop timer.
    rec.web.setDelay(100);
    QVERIFY(rec.start());
    const QString url = rec.url();
    PtzCtrlWeb client;
    QSignalSpy stop(&client, &PtzCtrlWeb::security_stop);
    QSignalSpy finished(&client, &PtzCtrlWeb::send_request_finished);
    if (inFlight == QLatin1String("joystick"))
        client.joystick(url, QString(), 10, 10, 0);
    else if (inFlight == QLatin1String("hold"))
        client.post_continuous(url, true, 640, 480, QString(), 10, 10);
    else
        client.clic(url, 640, 480, QString(), 10, 10);
    // The capture starts after the first call, so the lines of the accepted request do not mix
    // with those of the refused ones.
    LogCapture capture;
    // The call is made twice to show that repeated refusals still end in one stop, not two.
    for (int i = 0; i < 2; ++i) {
        if (refused == QLatin1String("joystick0"))
            client.joystick(url, QString(), 0, 0, 0);
        else if (refused == QLatin1String("joystick00z"))
            client.joystick(url, QString(), 0, 0, 30);
        else if (refused == QLatin1String("joystick5"))
            client.joystick(url, QString(), 5.5, 0, 0);
        else if (refused == QLatin1String("release"))
            QCOMPARE(client.post_continuous(url, false, 640, 480, QString(), 0, 0), -1);
        else if (refused == QLatin1String("clic"))
            client.clic(url, 640, 480, QString(), 1, 1);
        else
            client.post_area(url, QPoint(1, 1), QPoint(50, 50), 640, 480, QString());
    }
    QStringList twice;
    for (const QString &l : log)
        twice << l << l;
    // This prefix matches joystick0 and joystick00z. Each of those calls writes two lines, so two
    // calls give warn, info, warn, info and not each line doubled in place.
    if (refused.startsWith(QLatin1String("joystick0")))
        twice = QStringList{log.at(0), log.at(1), log.at(0), log.at(1)};
    QCOMPARE(capture.matching(QStringLiteral("PTZ Ctrl Web")), twice);
    // The request in flight finishes long before the timer: the stop still follows at 500 ms.
    QVERIFY(finished.wait(2000));
    // Waits past the 500 ms of the timer, with room for a wrong second stop to show up before the
    // count is taken.
    QTest::qWait(700);
    QCOMPARE(stop.size(), stops);
    // The stop is a signal and no request: with nobody connected to send it, the server has seen
    // only the first gesture.
    QCOMPARE(rec.web.gestures().size(), 1);
}

void TestPtzCtrlWeb::failed_and_hung_requests_data()
{
    QTest::addColumn<bool>("unreachable");
    QTest::newRow("server unreachable") << true;
    QTest::newRow("answer held past the transfer time-out") << false;
}

// However a request ends, the client must report it and accept the next one. The second click uses
// the same client to prove that no busy state is left over.
void TestPtzCtrlWeb::failed_and_hung_requests()
{
    QFETCH(bool, unreachable);
    Recorder rec;
    QVERIFY(rec.start());
    QString first = rec.url();
    if (unreachable) {
        // gone lives only to the end of this block. Its address stays in first, but its server is
        // destroyed before the client calls it.
        Recorder gone;
        QVERIFY(gone.start());
        first = gone.url();
    } else {
        rec.web.setHold(true);
    }
    PtzCtrlWeb client;
    // Far below the 3000 ms of the waits, so a held answer ends by this time-out and not by the
    // test's own limit.
    client.set_transfer_timeout(400);
    QSignalSpy finished(&client, &PtzCtrlWeb::send_request_finished);
    client.clic(first, 640, 480, QString(), 1, 1);
    QVERIFY(finished.wait(3000));
    // The signal carries 1 here too, as after a good answer, so its value does not tell success
    // from failure.
    QCOMPARE(finished.first().first().toInt(), 1);
    QVERIFY(!client.is_busy());
    // Has to come before the second click, which would otherwise hang like the first.
    rec.web.setHold(false);
    client.clic(rec.url(), 640, 480, QString(), 2, 2);
    QVERIFY(finished.wait(3000));
    // Only the last entry is compared, because the held click may have been recorded before it
    // timed out.
    QCOMPARE(rec.web.gestures().last(), QStringLiteral("clic=2,2 640x480"));
}

// The gesture's fields after the event address's own query, before its
// fragment, each value encoded so that no session text opens another field.
void TestPtzCtrlWeb::event_addresses_data()
{
    QTest::addColumn<QString>("suffix"); // after the event path
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("query");
    QTest::newRow("own query") << "?cam=1" << "k" << "clic=1,2 640x480 PHPSESSID=k"
                               << "cam=1&clic=1,2&resolution=640x480&PHPSESSID=k";
    // %26 must stay encoded: decoded to & it would split the value of cam and open a field named
    // c.
    QTest::newRow("encoded own query kept") << "?cam=a%20b%26c" << "k" << "clic=1,2 640x480 PHPSESSID=k"
                                            << "cam=a%20b%26c&clic=1,2&resolution=640x480&PHPSESSID=k";
    // Without a query the fields follow a question mark, with no & in front.
    QTest::newRow("no query of its own") << "" << "k" << "clic=1,2 640x480 PHPSESSID=k"
                                         << "clic=1,2&resolution=640x480&PHPSESSID=k";
    // A fragment is not sent to the server, so fields added behind #view would never arrive.
    QTest::newRow("fragment stays last") << "?cam=1#view" << "k" << "clic=1,2 640x480 PHPSESSID=k"
                                         << "cam=1&clic=1,2&resolution=640x480&PHPSESSID=k";
    // In the raw query & becomes %26, = becomes %3D and + becomes %2B, while the comma stays as it
    // is. The recorder's line shows the decoded session, equal to the text passed in.
    QTest::newRow("session with reserved characters")
        << "?cam=1" << "a&b=c#d %/:@+," << "clic=1,2 640x480 PHPSESSID=a&b=c#d %/:@+,"
        << "cam=1&clic=1,2&resolution=640x480&PHPSESSID=a%26b%3Dc%23d%20%25%2F%3A%40%2B,";
}

void TestPtzCtrlWeb::event_addresses()
{
    QFETCH(QString, suffix);
    QFETCH(QString, session);
    QFETCH(QString, received);
    QFETCH(QString, query);
    Recorder rec;
    QVERIFY(rec.start());
    PtzCtrlWeb client;
    QSignalSpy finished(&client, &PtzCtrlWeb::send_request_finished);
    // Built without url(), whose own ?cam=1 would come before the suffix. 1.5 and 2.5 are sent as
    // 1 and 2.
    client.clic(rec.sim->httpUrl(SimWebPtz::path()).toString() + suffix, 640, 480, session, 1.5, 2.5);
    QVERIFY(finished.wait(3000));
    QCOMPARE(rec.web.gestures(), QStringList{received});
    QCOMPARE(rec.web.rawQueries(), QStringList{query});
}

// No window is needed, but the network calls, timers and spies rely on an application object and
// its event loop.
QTEST_GUILESS_MAIN(TestPtzCtrlWeb)
#include "tst_ptzctrlweb.moc"
