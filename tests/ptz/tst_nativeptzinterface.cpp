// The driver base: results of its jobs turned into status signals, the
// default verdict, the refusing defaults, the job queue switch and teardown.
#include "../support/logcapture.h"
#include "echocamera.h"
#include "nativeptzinterface.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Sends each gesture as a GET of the camera path given as its type.
class UrlDriver : public NativePTZInterface
{
public:
    // The two flags come back unchanged from the virtual hooks below, so a test row picks how
    // results are judged without a class of its own. An empty base will do for tests that send
    // nothing.
    UrlDriver(const QString &base, bool judges, bool errorPages)
        : NativePTZInterface(QStringLiteral("http"), QStringLiteral("127.0.0.1"), QString(), QString(), QString(),
                             QString(), QString(), QStringLiteral("1"), false, false),
          base(base), judges(judges), errorPages(errorPages)
    {
        set_driver_name(QStringLiteral("TEST"));
    }
    // The type is split at its first blank: "Move /status/401" gives the command "Move" and a GET
    // of base + "/status/401". The return value is a constant 1, so the outcome of the request
    // shows in the signals alone.
    int do_PTZ(QString type, bool, int, int, int, float, float, float, int, int) override
    {
        // This name comes back as the command in send_request_finished_ex and status_message,
        // which is how the tests tell one job from another.
        currentCommand = type.section(QLatin1Char(' '), 0, 0);
        getRequest(base + type.section(QLatin1Char(' '), 1));
        return 1;
    }
    bool handlesResponses() override { return judges; }
    bool httpErrorIsFailure() override { return errorPages; }
    QString base;
    bool judges;
    bool errorPages;
};

// Every signal of a driver as one text line, in order.
struct SignalLog : QObject
{
    // The log itself is the context object of the connections, so they end with it. The tests
    // declare it after the driver, which means it is destroyed first and no lambda runs on a dead
    // log.
    explicit SignalLog(NativePTZInterface *d)
    {
        // The driver has to be idle again by the time it reports a result, so that a slot may
        // start the next job. If it were not, the line would read "finished 1 busy" and the
        // comparison with the expected list would fail.
        connect(d, &NativePTZInterface::send_request_finished, this, [this, d](int s) {
            lines << QStringLiteral("finished %1%2").arg(s).arg(d->isIdle() ? QString() : QStringLiteral(" busy"));
        });
        // The two strings go in through one arg() call, which replaces both in a single pass. A
        // "%3" inside the command is therefore not mistaken for the place of the response.
        connect(d, &NativePTZInterface::send_request_finished_ex, this,
                [this](int s, const QString &c, const QString &r) { lines << QStringLiteral("ex %1 %2 %3").arg(s).arg(c, r); });
        // The columns after the status are the command, the fault text and the driver name, as in
        // "status -2 Move 500 TEST".
        connect(d, &NativePTZInterface::status_message, this,
                [this](int s, const QString &c, const QString &f, const QString &n) {
                    lines << QStringLiteral("status %1 %2 %3 %4").arg(s).arg(c, f, n);
                });
    }
    QStringList lines;
};
}

class TestNativePtzInterface : public QObject
{
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
    void results_data();
    void results();
    void refusing_defaults();
    void job_queue_data();
    void job_queue();
    void teardown_cancels_hung_job();
};

void TestNativePtzInterface::verdict_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("fault");
    // Blanks and line ends alone count as no answer, and the fault gets a text of its own because
    // there is nothing from the camera to quote.
    QTest::newRow("blank") << QStringLiteral(" \r\n\t") << -2 << QStringLiteral("Empty response");
    // The fault is the trimmed response with its case kept: " ng busy\n" is reported as "ng busy".
    QTest::newRow("ng at the start, any case") << QStringLiteral(" ng busy\n") << -2 << QStringLiteral("ng busy");
    QTest::newRow("ok") << QStringLiteral("OK") << 1 << QString();
    QTest::newRow("error code") << QStringLiteral("x Error code 3") << -2 << QStringLiteral("x Error code 3");
    QTest::newRow("invalid parameter") << QStringLiteral("INVALID PARAMETER") << -2
                                       << QStringLiteral("INVALID PARAMETER");
    QTest::newRow("json error key") << QStringLiteral("{\"ERROR\":1}") << -2 << QStringLiteral("{\"ERROR\":1}");
    // "RUNNING" ends in "NG"; the refusal word counts at the start of the answer, so this one
    // passes with 1 and an empty fault.
    QTest::newRow("ng inside is fine") << QStringLiteral("RUNNING") << 1 << QString();
    // 6 characters of "error " plus 794 make 800. The expected fault keeps the first 500, that is
    // "error " and 494 times "x".
    const QString longFault = QStringLiteral("error ") + QString(794, QLatin1Char('x'));
    QTest::newRow("fault cut to 500") << longFault << -2 << longFault.left(500);
}

void TestNativePtzInterface::verdict()
{
    QFETCH(QString, response);
    QFETCH(int, status);
    QFETCH(QString, fault);
    UrlDriver d(QString(), true, false);
    // Filled beforehand so that the "ok" row proves something: a successful verdict must clear the
    // fault text, and an untouched string would still read "stale".
    QString got = QStringLiteral("stale");
    QCOMPARE(d.parseResponse(QStringLiteral("c"), response, &got), status);
    QCOMPARE(got, fault);
    // The fault pointer may be left out; the verdict has to be the same without it.
    QCOMPARE(d.parseResponse(QStringLiteral("c"), response), status);
}

void TestNativePtzInterface::results_data()
{
    QTest::addColumn<bool>("judges");
    QTest::addColumn<bool>("errorPages");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QString>("log");
    QTest::newRow("plain driver: a 401 page is an answer")
        << false << false << QStringLiteral("Move /status/401")
        << QStringList{"finished 1", "ex 1 Move <html>error page</html>"} << QString();
    // With httpErrorIsFailure() on, the status message carries the HTTP status "500" as its fault,
    // while the ex signal still hands over the body of the page.
    QTest::newRow("error pages fail: -2 with the status")
        << false << true << QStringLiteral("Move /status/500")
        << QStringList{"finished -2", "ex -2 Move <html>error page</html>", "status -2 Move 500 TEST"} << QString();
    QTest::newRow("error pages fail: 200 stays 1")
        << false << true << QStringLiteral("Move /ok") << QStringList{"finished 1", "ex 1 Move OK"} << QString();
    // The HTTP status is 200 here, so the failure comes from the text of the body, which is also
    // what the status message shows as the fault.
    QTest::newRow("judging driver: the verdict") << true << false << QStringLiteral("Move /status/200")
                                                 << QStringList{"finished -2", "ex -2 Move <html>error page</html>",
                                                                "status -2 Move <html>error page</html> TEST"}
                                                 << QString();
    // Two codes for one failure: the finished signals report -1 for a request without an answer,
    // the status message shows -2. The word "closed" is replaced by a real path in results().
    QTest::newRow("no answer: -1, then -2 to show")
        << false << false << QStringLiteral("Move closed")
        << QStringList{"finished -1", "ex -1 Move Couldn't connect to server",
                       "status -2 Move Couldn't connect to server TEST"}
        << QStringLiteral("[ERROR] Native PTZ interface :: error :: Couldn't connect to server");
    // A command that starts with "probe:" fails quietly: the same -1 in the finished signals, but
    // no status line, and the log entry is INFO instead of ERROR.
    QTest::newRow("failed probe: logged, not shown")
        << false << false << QStringLiteral("probe:Caps closed")
        << QStringList{"finished -1", "ex -1 probe:Caps Couldn't connect to server"}
        << QStringLiteral("[INFO] Native PTZ interface :: probe failed :: Couldn't connect to server");
    // A byte that is not valid UTF-8 becomes U+FFFD between "a" and "b"; the answer is still a
    // success.
    QTest::newRow("not UTF-8: replacement characters")
        << false << false << QStringLiteral("Move /utf8bad") << QStringList{"finished 1", QStringLiteral("ex 1 Move a\uFFFDb")}
        << QString();
}

void TestNativePtzInterface::results()
{
    QFETCH(bool, judges);
    QFETCH(bool, errorPages);
    QFETCH(QString, gesture);
    QFETCH(QStringList, emitted);
    QFETCH(QString, log);
    SimCamera camera(std::make_unique<EchoCamera>());
    QVERIFY(camera.start());
    // A port nothing listens on: the camera's, once it is closed.
    SimCamera gone(std::make_unique<EchoCamera>());
    QVERIFY(gone.start());
    // Taken while the camera listens. Once it has stopped, a connection to this loopback port is
    // refused at once instead of running into a timeout.
    const QString closed = gone.url();
    gone.sim().stop();
    const QString base = gesture.endsWith(QLatin1String("closed")) ? closed : camera.url();
    if (gesture.endsWith(QLatin1String("closed")))
        gesture.replace(QLatin1String("closed"), QLatin1String("/x"));
    // Set up before the driver, so that what the driver logs during its whole life is caught.
    LogCapture capture;
    UrlDriver d(base, judges, errorPages);
    // The state of a driver that has not sent anything yet: usable at once, with the placeholder
    // command "default".
    QVERIFY(d.isEnabled() && d.isConnected() && d.isIdle());
    QCOMPARE(d.command(), QStringLiteral("default"));
    SignalLog got(&d);
    d.do_PTZ(gesture, false, -1, -1, 1, 0, 0, 0, -1, -1);
    QVERIFY(!d.isIdle());
    QVERIFY(got.lines.isEmpty()); // results arrive queued
    // Waiting for the number of lines ends as soon as enough have arrived. The short wait that
    // follows lets a surplus signal come in, such as a status line after a failed probe, before
    // the contents are compared.
    QTRY_COMPARE(got.lines.size(), emitted.size());
    QTest::qWait(50);
    QCOMPARE(got.lines, emitted);
    // Exactly one entry may match, so a failure logged twice is caught too. Rows with an empty log
    // text skip this check.
    if (!log.isEmpty())
        QVERIFY2(capture.matching(log).size() == 1, qPrintable(capture.text()));
}

// A driver that overrides none of these calls must still answer them. Each focus call returns
// false and emits three lines: finished 0, ex 0 with the reason, and a status -2 for display.
void TestNativePtzInterface::refusing_defaults()
{
    UrlDriver d(QString(), false, false);
    SignalLog got(&d);
    QVERIFY(!d.setFocusMode(NativePTZInterface::Auto));
    QVERIFY(!d.focusOnePush());
    QVERIFY(!d.focusContinuous(NativePTZInterface::Near, 0.5f));
    QVERIFY(!d.focusStop());
    QVERIFY(!d.focusStep(NativePTZInterface::Far, 1));
    QVERIFY(!d.getFocusStatus());
    // A preset refusal differs from the focus ones: it returns -1 and emits the two finished
    // signals without a status message. That makes 6 x 3 + 2 = 20 lines in the expected list.
    QCOMPARE(d.do_Preset(QStringLiteral("GotoPreset"), QStringLiteral("1"), QString()), -1);
    const QStringList expected{
        "finished 0", "ex 0 Focus:SetMode Focus mode not supported by TEST driver",
        "status -2 Focus:SetMode Focus mode not supported by TEST driver TEST",
        "finished 0", "ex 0 Focus:OnePush Focus one-push not supported by TEST driver",
        "status -2 Focus:OnePush Focus one-push not supported by TEST driver TEST",
        "finished 0", "ex 0 Focus:Continuous Continuous focus not supported by TEST driver",
        "status -2 Focus:Continuous Continuous focus not supported by TEST driver TEST",
        "finished 0", "ex 0 Focus:Stop Focus stop not supported by TEST driver",
        "status -2 Focus:Stop Focus stop not supported by TEST driver TEST",
        "finished 0", "ex 0 Focus:Step Focus step not supported by TEST driver",
        "status -2 Focus:Step Focus step not supported by TEST driver TEST",
        "finished 0", "ex 0 Focus:GetStatus Focus status not supported by TEST driver",
        "status -2 Focus:GetStatus Focus status not supported by TEST driver TEST",
        "finished 0", "ex 0 Preset:GotoPreset Presets not supported by TEST driver"};
    // No event loop has run since the calls, so the refusals must be signalled inside them, unlike
    // the queued results of real jobs.
    QCOMPARE(got.lines, expected);
    QString error;
    QVERIFY(!d.loadProbeCache(QJsonObject(), &error));
    QCOMPARE(error, QStringLiteral("Probe cache not supported for this driver"));
    QVERIFY(d.exportProbeCache().isEmpty());
    QVERIFY(!d.supportsPtz() && !d.supportsImaging() && !d.supportsFocus() && !d.handlesResponses());
}

void TestNativePtzInterface::job_queue_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QStringList>("commands");
    // While "a" runs there is one waiting place: "b" is replaced by "c" and "c" by "d", so "a" and
    // "d" are what finishes.
    QTest::newRow("default: the first and the newest") << false << QStringList{"a", "d"};
    QTest::newRow("job queue: every one in order") << true << QStringList{"a", "b", "c", "d"};
}

void TestNativePtzInterface::job_queue()
{
    QFETCH(bool, fifo);
    QFETCH(QStringList, commands);
    SimCamera camera(std::make_unique<EchoCamera>());
    QVERIFY(camera.start());
    // Keeps "a" unanswered long enough for the other three gestures to find the driver busy.
    camera.setDelay(300);
    UrlDriver d(camera.url(), false, false);
    if (fifo)
        d.useJobQueue();
    QStringList done;
    connect(&d, &NativePTZInterface::send_request_finished_ex, this,
            [&done](int, const QString &c, const QString &) { done << c; });
    d.do_PTZ(QStringLiteral("a /a"), false, -1, -1, 1, 0, 0, 0, -1, -1);
    // Seeing the request at the camera proves that "a" is under way. Without this wait, "b" could
    // come while "a" is still waiting and the outcome would depend on timing.
    QVERIFY(camera.waitForRequest(QStringLiteral("/a"), 3000));
    // Both places marked %1 are filled by the one arg(), giving "b /b": command "b", path "/b".
    for (const char *c : {"b", "c", "d"})
        d.do_PTZ(QStringLiteral("%1 /%1").arg(QLatin1String(c)), false, -1, -1, 1, 0, 0, 0, -1, -1);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), commands.size(), 5000);
    // Longer than the camera's delay of 300 ms, so a job that should have been dropped would have
    // time to finish and show up in the list.
    QTest::qWait(400);
    QCOMPARE(done, commands);
    QVERIFY(d.isIdle());
}

// Deleting a driver whose request gets no answer must cancel the job rather than wait for it.
void TestNativePtzInterface::teardown_cancels_hung_job()
{
    SimCamera camera(std::make_unique<EchoCamera>());
    QVERIFY(camera.start());
    camera.setHang(true);
    // Held by a plain pointer because the moment of deletion is what gets timed.
    auto *d = new UrlDriver(camera.url(), false, false);
    d->do_PTZ(QStringLiteral("Move /x"), false, -1, -1, 1, 0, 0, 0, -1, -1);
    // The job must be waiting on the camera when the driver goes; deleted earlier, it might not
    // have started and the test would prove little.
    QVERIFY(camera.waitForRequest(QStringLiteral("/x"), 3000));
    QElapsedTimer clock;
    clock.start();
    delete d;
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestNativePtzInterface)
#include "tst_nativeptzinterface.moc"
