// The job worker of the PTZ drivers against a simulated camera: the burst
// rule of both policies, what each method sends, credentials, time-outs and
// cancel.
#include "echocamera.h"
#include "simtraplistener.h"
#include "../support/logcapture.h"
#include "ptzjobworker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// A worker on a thread of its own; results become lines
// "finished <command> <http status> <answer>" or "error <command> <text>".
class WorkerRig : public QObject
{
public:
    WorkerRig()
    {
        // Created without a parent, since an object with a parent cannot be moved to another
        // thread.
        worker = new PtzJobWorker;
        worker->moveToThread(&thread);
        // With this as the context object the lambda runs in the test's thread, through its event
        // loop. results is therefore touched by one thread only and needs no lock, but it fills
        // only while the test processes events.
        connect(worker, &PtzJobWorker::jobFinished, this,
                [this](const QString &c, const QString &r, int s) {
                    results << QStringLiteral("finished %1 %2 %3").arg(c).arg(s).arg(r);
                });
        connect(worker, &PtzJobWorker::jobError, this,
                [this](const QString &c, const QString &e) { results << QStringLiteral("error %1 %2").arg(c, e); });
        // The worker is deleted by its own thread as that thread ends, so the destructor below has
        // no delete for it.
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        thread.start();
    }
    ~WorkerRig() override
    {
        // The order matters. The cancel ends a transfer that may still hang, without which the
        // thread could not get to quit; wait() then keeps the QThread member from being destroyed
        // while it still runs.
        worker->requestCancel();
        thread.quit();
        thread.wait();
    }
    // Returns at once: the job is only posted to the worker's event loop, and jobs posted one
    // after another arrive in that order.
    void enqueue(int type, const QString &url, const QString &command, const QByteArray &data = {},
                 const QString &user = {}, const QString &password = {}, const QString &contentType = {},
                 const PtzHeaders &headers = {})
    {
        // The slot is found by its name and argument types at run time, so a change to its
        // signature still compiles here and fails only when called. The slot takes data, user and
        // password before command, unlike this helper.
        QMetaObject::invokeMethod(worker, "enqueueJob", Qt::QueuedConnection, Q_ARG(int, type),
                                  Q_ARG(QString, url), Q_ARG(QByteArray, data), Q_ARG(QString, user),
                                  Q_ARG(QString, password), Q_ARG(QString, command),
                                  Q_ARG(QString, contentType), Q_ARG(PtzHeaders, headers));
    }
    // Runs f on the worker's thread and returns when it is done, so a setting made here is in
    // force before the next job. Calling it from the worker's own thread would deadlock.
    void onThread(const std::function<void(PtzJobWorker *)> &f)
    {
        PtzJobWorker *w = worker;
        QMetaObject::invokeMethod(worker, [f, w] { f(w); }, Qt::BlockingQueuedConnection);
    }
    QThread thread;
    PtzJobWorker *worker;
    QStringList results;
};

// A simulated camera that owns the EchoCamera behind it. Delay, hang and credentials are set by
// each test on the camera member.
struct Camera
{
    Camera() : camera(std::make_unique<EchoCamera>()) {}
    bool start() { return camera.start(); }
    SimCamera camera;
};
}

class TestPtzJobWorker : public QObject
{
    Q_OBJECT
private slots:
    // PtzHeaders travels as an argument of a queued call, which needs the type registered under
    // this name. It runs before the first test, so each enqueue can rely on it.
    void initTestCase() { qRegisterMetaType<PtzHeaders>("PtzHeaders"); }
    void burst_data();
    void burst();
    void requests_data();
    void requests();
    void credentials_data();
    void credentials();
    void timeouts_data();
    void timeouts();
    void cancel_data();
    void cancel();
    void httpOnly_data();
    void httpOnly();
};

void TestPtzJobWorker::burst_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("debug");
    // A takes the empty pending place, B replaces A and C replaces B. The message is the same for
    // all three, also for A, which replaced nothing.
    QTest::newRow("latest wins: first and C") << int(PtzQueuePolicy::LatestWins) << QStringList{"first", "C"}
                                              << QStringList{"busy → pending replaced", "busy → pending replaced",
                                                             "busy → pending replaced",
                                                             "processActive: pending → active (LatestWins)"};
    // The queue grows to 3 behind the running job, then each finished job takes one out: 2, 1 and
    // 0 remain.
    QTest::newRow("fifo: all in order") << int(PtzQueuePolicy::Fifo) << QStringList{"first", "A", "B", "C"}
                                        << QStringList{"busy → queued, size=1", "busy → queued, size=2",
                                                       "busy → queued, size=3", "processActive: dequeue next, remaining=2",
                                                       "processActive: dequeue next, remaining=1", "processActive: dequeue next, remaining=0"};
}

void TestPtzJobWorker::burst()
{
    QFETCH(int, policy);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, debug);
    Camera cam;
    QVERIFY(cam.start());
    // Keeps the first job running while A, B and C are queued behind it.
    cam.camera.setDelay(300);
    LogCapture log;
    WorkerRig rig;
    rig.onThread([policy](PtzJobWorker *w) {
        // The debug lines compared at the end are captured with verbose on, so it is set before
        // the first job.
        w->setVerbose(true);
        w->setPolicy(PtzQueuePolicy(policy));
    });
    rig.enqueue(0, cam.camera.url(QStringLiteral("/first")), QStringLiteral("first"));
    // Only now is the worker surely busy. Without this wait the burst could meet an idle worker
    // and the row would test something else.
    QVERIFY(cam.camera.waitForRequest(QStringLiteral("/first"), 3000));
    for (const char *c : {"A", "B", "C"})
        rig.enqueue(0, cam.camera.url(QStringLiteral("/") + QLatin1String(c)), QLatin1String(c));
    QTRY_COMPARE_WITH_TIMEOUT(rig.results.size(), commands.size(), 5000);
    QTest::qWait(400); // nothing more comes
    QStringList got, paths;
    // The second word of a result line is the command: "finished A 200 OK" gives A.
    for (const QString &r : rig.results)
        got << r.section(QLatin1Char(' '), 1, 1);
    for (const SimCameraRequest &r : cam.camera.requests())
        paths << r.path.mid(1);
    // Results and requests are compared apart: the first shows what was reported, the second that
    // a replaced job never reached the camera.
    QCOMPARE(got, commands);
    QCOMPARE(paths, commands);
    QStringList lines;
    for (const QString &l : log.matching(QStringLiteral("[DEBUG] PTZ JOB WORKER :: ")))
        lines << l.section(QStringLiteral(" :: "), 1).remove(QStringLiteral("enqueueJob: "));
    QCOMPARE(lines, debug);
}

void TestPtzJobWorker::requests_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<PtzHeaders>("headers");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("sentHeaders"); // in order; empty: no Content-Type and no X-Test
    // The accented letter checks that a header value is sent as UTF-8.
    const PtzHeaders one{{QStringLiteral("X-Test"), QStringLiteral("vé")}};
    // Type 0 is GET: the body, the content type and the extra header are all given and none of
    // them is sent.
    QTest::newRow("get drops body and headers")
        << 0 << QByteArray("<x/>") << QStringLiteral("text/plain") << one << QByteArray("GET") << QByteArray()
        << QStringList();
    // Type 1 is PUT and type 2 is POST; they differ in the content type used when the job names
    // none.
    QTest::newRow("put: xml by default") << 1 << QByteArray("<a/>") << QString() << PtzHeaders()
                                         << QByteArray("PUT") << QByteArray("<a/>")
                                         << QStringList{"Content-Type: application/xml"};
    QTest::newRow("post: json by default") << 2 << QByteArray("{}") << QString() << PtzHeaders()
                                           << QByteArray("POST") << QByteArray("{}")
                                           << QStringList{"Content-Type: application/json"};
    // A content type given with the job replaces the default, it is not added to it: the list
    // would otherwise hold two.
    QTest::newRow("own type first, then the pair")
        << 1 << QByteArray("a=1") << QStringLiteral("text/plain") << one << QByteArray("PUT") << QByteArray("a=1")
        << QStringList{"Content-Type: text/plain", "X-Test: vé"};
    // An empty body is still a body: the default type is sent, and the test also expects a
    // Content-Length of 0.
    QTest::newRow("empty put body") << 1 << QByteArray() << QString() << PtzHeaders() << QByteArray("PUT")
                                    << QByteArray() << QStringList{"Content-Type: application/xml"};
}

void TestPtzJobWorker::requests()
{
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, contentType);
    QFETCH(PtzHeaders, headers);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, sentHeaders);
    Camera cam;
    QVERIFY(cam.start());
    WorkerRig rig;
    rig.enqueue(type, cam.camera.url(QStringLiteral("/job")), QStringLiteral("job"), data, {}, {}, contentType,
                headers);
    QTRY_COMPARE(rig.results.size(), 1);
    QCOMPARE(rig.results.first(), QStringLiteral("finished job 200 OK"));
    // The result has arrived by now, so the camera has a last request to read.
    const SimCameraRequest r = *cam.camera.lastRequest();
    QCOMPARE(r.method, method);
    QCOMPARE(r.body, body);
    QStringList seen;
    for (const auto &h : r.headers) {
        // Content-Type is matched in any case, X-Test only as written, and both stay in the order
        // in which they were sent.
        if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0 || h.first == "X-Test")
            seen << QString::fromUtf8(h.first + ": " + h.second);
    }
    QCOMPARE(seen, sentHeaders);
    if (type != 0)
        QCOMPARE(r.header("Content-Length"), QByteArray::number(body.size()));
}

void TestPtzJobWorker::credentials_data()
{
    QTest::addColumn<int>("auth");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // An empty entry is a request without credentials. A camera that asks for them sees two
    // requests: a bare one, which it refuses, and a second with the scheme picked from its offer.
    QTest::addColumn<QStringList>("schemes"); // Authorization scheme of each request the camera saw
    QTest::addColumn<int>("status");
    const int none = int(SimCamera::Auth::None), basic = int(SimCamera::Auth::Basic),
              digest = int(SimCamera::Auth::Digest), both = int(SimCamera::Auth::DigestOrBasic);
    // The password alone does nothing: an empty user turns credentials off.
    QTest::newRow("empty user: no credentials") << none << QString() << QStringLiteral("secret") << QStringList{""}
                                                << 200;
    // The 401 ends the job after one request, as there is nothing to answer it with.
    QTest::newRow("empty user on a camera that asks") << digest << QString() << QStringLiteral("secret")
                                                      << QStringList{""} << 401;
    QTest::newRow("digest when offered") << digest << QStringLiteral("admin") << QStringLiteral("secret")
                                         << QStringList{"", "digest"} << 200;
    QTest::newRow("digest preferred to basic") << both << QStringLiteral("admin") << QStringLiteral("secret")
                                               << QStringList{"", "digest"} << 200;
    QTest::newRow("basic when only basic") << basic << QStringLiteral("admin") << QStringLiteral("secret")
                                           << QStringList{"", "basic"} << 200;
    // A refused login is reported as finished with status 401, not as an error, and is not tried a
    // third time.
    QTest::newRow("wrong password: the 401 page is an answer")
        << digest << QStringLiteral("admin") << QStringLiteral("wrong") << QStringList{"", "digest"} << 401;
}

void TestPtzJobWorker::credentials()
{
    QFETCH(int, auth);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, schemes);
    QFETCH(int, status);
    Camera cam;
    cam.camera.setAuth(SimCamera::Auth(auth), QStringLiteral("admin"), QStringLiteral("secret"));
    QVERIFY(cam.start());
    WorkerRig rig;
    rig.enqueue(1, cam.camera.url(QStringLiteral("/ISAPI/x")), QStringLiteral("move"), "<PTZData/>", user,
                password);
    QTRY_COMPARE(rig.results.size(), 1);
    // Only the start is compared, because the text of a 401 page is not that of a good answer.
    QVERIFY2(rig.results.first().startsWith(QStringLiteral("finished move %1 ").arg(status)),
             qPrintable(rig.results.first()));
    QStringList seen;
    for (const SimCameraRequest &r : cam.camera.requests())
        seen << r.authScheme;
    QCOMPARE(seen, schemes);
    QCOMPARE(cam.camera.lastRequest()->authorized, status == 200);
    // The body must be complete on the last request too: the one with credentials has to carry it
    // again.
    QCOMPARE(cam.camera.lastRequest()->body, QByteArray("<PTZData/>"));
}

void TestPtzJobWorker::timeouts_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // The lower limit catches a job that gives up too early, the upper one leaves room for a slow
    // machine. It also lies below the 7800 of the next row, so the two time-outs cannot be
    // confused.
    QTest::newRow("connect never answered: 2 s") << true << 1800 << 4500;
    QTest::newRow("request never answered: 8 s") << false << 7800 << 11000;
}

void TestPtzJobWorker::timeouts()
{
    QFETCH(bool, silent);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    Camera cam;
    QVERIFY(cam.start());
    QString url = cam.camera.url(QStringLiteral("/x"));
    if (silent) {
        const quint16 port = cam.camera.silentPort();
        // Port 0 would mean that there is no silent port to test against.
        QVERIFY(port != 0);
        url = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
    } else {
        cam.camera.setHang(true);
    }
    WorkerRig rig;
    QElapsedTimer clock;
    clock.start();
    rig.enqueue(0, url, QStringLiteral("slow"));
    // The limit lies above the largest maxMs, so a late result is judged by the elapsed time
    // below.
    QTRY_COMPARE_WITH_TIMEOUT(rig.results.size(), 1, 15000);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(rig.results.first(), QStringLiteral("error slow Timeout was reached"));
    QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(QString::number(elapsed)));
    // Shows which phase ran out: with the silent port the camera saw no request, with the hanging
    // one it saw the request and never answered.
    QCOMPARE(cam.camera.requestCount(), silent ? 0 : 1);
}

void TestPtzJobWorker::cancel_data()
{
    QTest::addColumn<bool>("whileIdle");
    QTest::newRow("during a transfer") << false;
    QTest::newRow("while idle: ends the next job") << true;
}

void TestPtzJobWorker::cancel()
{
    QFETCH(bool, whileIdle);
    Camera cam;
    QVERIFY(cam.start());
    // The camera does not answer, so only a cancel or the 8 s time-out can end the job.
    cam.camera.setHang(true);
    WorkerRig rig;
    QElapsedTimer clock;
    if (whileIdle) {
        // This call returns after the flag is set, so the job queued next is certain to find it.
        rig.onThread([](PtzJobWorker *w) { w->requestCancel(); });
        clock.start();
        rig.enqueue(0, cam.camera.url(QStringLiteral("/x")), QStringLiteral("job"));
    } else {
        rig.enqueue(0, cam.camera.url(QStringLiteral("/x")), QStringLiteral("job"));
        // The transfer must have reached the camera first, or this row would test the idle case
        // instead.
        QVERIFY(cam.camera.waitForRequest(QStringLiteral("/x"), 3000));
        clock.start();
        rig.worker->requestCancel(); // the one direct call across threads
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.results.size(), 1, 4000);
    QCOMPARE(rig.results.first(), QStringLiteral("error job Request cancelled"));
    // Well below the 8 s of the request time-out, so it was the cancel that ended the job.
    QVERIFY(clock.elapsed() < 3000);
    // The flag is cleared after the job: the next one runs.
    cam.camera.setHang(false);
    // Same worker and same rig: a flag left standing would end this job with an error as well.
    rig.enqueue(0, cam.camera.url(QStringLiteral("/y")), QStringLiteral("next"));
    QTRY_COMPARE(rig.results.size(), 2);
    QCOMPARE(rig.results.at(1), QStringLiteral("finished next 200 OK"));
}

// A page's camera address in another scheme never leaves the worker.
void TestPtzJobWorker::httpOnly_data()
{
    QTest::addColumn<QString>("url");
    // TRAP is a mark for the port, which is known only once the listener of the test has started.
    for (const char *scheme : {"gopher", "dict", "ftp", "telnet", "smtp"})
        QTest::newRow(scheme) << QStringLiteral("%1://127.0.0.2:TRAP/x").arg(QLatin1String(scheme));
    // Has no TRAP in it, so the replacement leaves it unchanged. The refusal must come before the
    // file is read, as its text would otherwise be the answer.
    QTest::newRow("file") << "file:///etc/hostname";
}

void TestPtzJobWorker::httpOnly()
{
    QFETCH(QString, url);
    SimTrapListener trap;
    QVERIFY(trap.start(QStringLiteral("127.0.0.2")));
    WorkerRig rig;
    // The port is that of a live listener, so a scheme that was let through would find something
    // to connect to.
    rig.enqueue(0, url.replace(QLatin1String("TRAP"), QString::number(trap.port())), QStringLiteral("move"));
    QTRY_COMPARE(rig.results.size(), 1);
    QCOMPARE(rig.results.first(), QStringLiteral("error move Unsupported protocol"));
    // The error text alone could also follow a connection; the count shows that none was made.
    QCOMPARE(trap.connections(), 0);
}

// The results come back as queued signals, which need the event loop of this thread.
QTEST_GUILESS_MAIN(TestPtzJobWorker)
#include "tst_ptzjobworker.moc"
