// An overlay's stream address from the page's message to the request the
// simulated recorder gets: the page's ip, videoport and url become one
// address, whose request reaches the recorder as the page wrote it, whose view
// id is the query's "id" and whose object-frames flag is "onlyobjframes=1".
// The program's own message handler writes the log file and the standard
// error, and a session id in the address shows in neither.
#include "../support/testpage.h"
#include "canvas.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "logger.h"
#include "simvideostream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

const QByteArray kCanary = QByteArrayLiteral("C4n4ryS3ss10n7e6d");

QByteArray readLog()
{
    QFile f(QDir::homePath() + QStringLiteral("/.Lumora/wzlogfile.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The standard error goes to a file while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        fflush(stderr);
        dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestOverlayAddress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestReachesTheRecorder_data();
    void requestReachesTheRecorder();
    void viewServer_data();
    void viewServer();

private:
    QJsonObject load(const QString &ip, int videoport, const QString &url) const;

    std::unique_ptr<KorvaneSim> m_sim;
};

void TestOverlayAddress::initTestCase()
{
    KorvaneSim::Options options;
    options.https = false;
    m_sim = std::make_unique<KorvaneSim>(options);
    SimVideoStream::install(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    QVERIFY(!SimVideoStream::packets(QStringLiteral("h264"), 320, 180, 50, 25).isEmpty());
    Http_singleton::instance()->set_log_level(1);
    installMessageHandler();
}

// "SIM" in ip stands for the recorder's port; a videoport of 0 is the
// recorder's, -1 leaves the key out.
QJsonObject TestOverlayAddress::load(const QString &ip, int videoport, const QString &url) const
{
    const QString port = QString::number(m_sim->httpPort());
    QJsonObject m{{"mesg_type", "video_overlay_load"},
                  {"video_id", 1},
                  {"proto", "http"},
                  {"ip", QString(ip).replace(QLatin1String("SIM"), port)},
                  {"codec", "h264"},
                  {"url", url},
                  {"left", 0},
                  {"top", 0},
                  {"width", 320},
                  {"height", 180}};
    if (videoport >= 0)
        m.insert(QStringLiteral("videoport"), videoport == 0 ? int(m_sim->httpPort()) : videoport);
    return m;
}

void TestOverlayAddress::requestReachesTheRecorder_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("videoport");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("target"); // the request target the recorder gets
    QTest::addColumn<QString>("tag");       // the view's name in its log lines
    QTest::addColumn<bool>("motion");
    const QString base = QStringLiteral("/wzstream?codec=h264&size=320x180");
    const QString canary = QString::fromLatin1(kCanary);
    QTest::newRow("ip with its own port") << "127.0.0.1:SIM" << -1 << base + "&id=5" << (base + "&id=5").toLatin1()
                                          << "5" << false;
    QTest::newRow("ip with its own port beside a videoport") << "127.0.0.1:SIM" << 9 << base + "&id=5"
                                                             << (base + "&id=5").toLatin1() << "5" << false;
    QTest::newRow("id by name beside session_id") << "127.0.0.1" << 0 << base + "&id=5&session_id=" + canary
                                                  << (base + "&id=5&session_id=" + canary).toLatin1() << "5"
                                                  << false;
    QTest::newRow("session_id without id") << "127.0.0.1" << 0 << base + "&session_id=" + canary
                                           << (base + "&session_id=" + canary).toLatin1() << "" << false;
    QTest::newRow("onlyobjframes=1") << "127.0.0.1" << 0 << base + "&id=4&onlyobjframes=1"
                                     << (base + "&id=4&onlyobjframes=1").toLatin1() << "4" << true;
    QTest::newRow("onlyobjframes in another name") << "127.0.0.1" << 0 << base + "&id=4&noonlyobjframes=1"
                                                   << (base + "&id=4&noonlyobjframes=1").toLatin1() << "4" << false;
    QTest::newRow("reserved characters") << "127.0.0.1" << 0 << base + "&label=a%26b%3Dc%2Bd+e%23f&id=6"
                                         << (base + "&label=a%26b%3Dc%2Bd+e%23f&id=6").toLatin1() << "6" << false;
    QTest::newRow("text beyond Latin-1") << "127.0.0.1" << 0 << base + QStringLiteral("&label=Gare\u2192Nord&id=7")
                                         << (base + "&label=Gare%E2%86%92Nord&id=7").toLatin1() << "7" << false;
}

void TestOverlayAddress::requestReachesTheRecorder()
{
    QFETCH(QString, ip);
    QFETCH(int, videoport);
    QFETCH(QString, url);
    QFETCH(QByteArray, target);
    QFETCH(QString, tag);
    QFETCH(bool, motion);
    m_sim->clearRequests();
    const qint64 logStart = readLog().size();
    StderrCapture stderrText;
    QString shownTag;
    bool shownMotion = false;
    {
        TestPage<> page;
        page.send(load(ip, videoport, url));
        Canvas *canvas = page.canvas(1);
        QVERIFY(canvas);
        QVERIFY2(m_sim->waitForRequest(SimVideoStream::defaultPath(), 10000), "no request reached the recorder");
        QCOMPARE(m_sim->requests(SimVideoStream::defaultPath()).first().target, target);
        QVERIFY(TestPage<>::playing(canvas, 320));
        shownTag = canvas->config().plugin_id;
        shownMotion = canvas->config().motion_mode;
    }
    const QByteArray log = readLog().mid(logStart);
    const QByteArray err = stderrText.text();
    QVERIFY2(!log.contains(kCanary), "the session id is in the log file");
    QVERIFY2(!err.contains(kCanary), "the session id is on the standard error");
    QVERIFY(err.contains("] :: Go() :: buffer_size_in_ms"));
    QCOMPARE(shownTag, tag);
    QCOMPARE(shownMotion, motion);
    QVERIFY2(log.contains("[INFO] Plugin [" + tag.toUtf8() + "] :: Go() :: buffer_size_in_ms"),
             "the view's start line");
    QVERIFY2(log.contains("[INFO] Stream parser [" + tag.toUtf8() + "] :: get stream :: get data"),
             "the reader's line");
}

void TestOverlayAddress::viewServer_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("videoport");
    QTest::addColumn<QString>("host");     // the view's host, as its accessor gives it
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("ptz");      // an event address on the view's server
    QTest::addColumn<QString>("elsewhere"); // one that is not
    QTest::newRow("ip with its own port") << "10.0.0.5:8081" << -1 << "10.0.0.5" << "8081"
                                          << "http://10.0.0.5:8081/ptz" << "http://10.0.0.5:80/ptz";
    QTest::newRow("IPv6 host") << "[fe80::1]" << 8080 << "[fe80::1]" << "8080" << "http://[fe80::1]:8080/ptz"
                               << "http://[fe80::2]:8080/ptz";
    QTest::newRow("IPv6 host with its own port") << "[fe80::1]:8081" << 8080 << "[fe80::1]" << "8081"
                                                 << "http://[fe80::1]:8081/ptz" << "http://[fe80::1]:8080/ptz";
}

// The view's server, as the web PTZ and the snapshot upload see it: the one the
// address names, whatever form the page gave it. The window stays hidden, so
// no stream starts.
void TestOverlayAddress::viewServer()
{
    QFETCH(QString, ip);
    QFETCH(int, videoport);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, ptz);
    QFETCH(QString, elsewhere);
    TestPage<> page;
    page.host.hidden = true;
    page.send(load(ip, videoport, QStringLiteral("/wzstream?codec=h264&id=2")));
    Canvas *canvas = page.canvas(1);
    QVERIFY(canvas);
    QCOMPARE(canvas->config().stream_address.host_text(), host);
    QCOMPARE(canvas->config().stream_address.port_text(), port);
    QCOMPARE(canvas->config().stream_address.request(), QStringLiteral("/wzstream?codec=h264&id=2"));
    QCOMPARE(canvas->config().session_for(ptz), page.host.get_session_id());
    QCOMPARE(canvas->config().session_for(elsewhere), QString());
}

QTEST_MAIN(TestOverlayAddress)
#include "tst_overlay_address.moc"
