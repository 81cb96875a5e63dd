/*
 * Checks what NetworkAccessManager makes of a request between get() or post() and the finished
 * reply: headers, cache rules, trusted authorities, proxy, log lines and time-out. The other end
 * is on loopback: a closed port where the outgoing request or its failure is enough, a small
 * QTcpServer where the shape of the answer matters, and the simulator for ordinary answers. The
 * authority file, the context singleton and the proxy settings are shared by the whole process.
 * Tests that change them do so before creating the manager and put them back afterwards, as there
 * is no init() to reset them.
 */
#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "pagetext.h"
#include "testpki.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

#include <memory>

class TestNetworkAccessManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestCopy_data();
    void requestCopy();
    void embeddedAuthority_data();
    void embeddedAuthority();
    void cacheDirectory_data();
    void cacheDirectory();
    void proxy_data();
    void proxy();
    void failedRequestLogsTwoLines();
    void longAddressIsCapped();
    void successLogsNothing_data();
    void successLogsNothing();
    void diskCacheServesOnlyStaticAnswers();
    void transferTimeoutCountsSilenceOnly_data();
    void transferTimeoutCountsSilenceOnly();

private:
    QUrl closedUrl(const QString &path, const QString &scheme = QStringLiteral("http"));
    TestPki m_pki{TestPki::Profile::EmbeddedAuthority};
};

namespace {
// Answers every request with a body of `chunks` pieces, one every `gapMs`.
class TrickleServer : public QTcpServer
{
public:
    // Listens on a free port of loopback. The counters and the request buffer belong to the server
    // and not to a socket, so one server serves a single request; the test creates a new one for
    // each row.
    TrickleServer(int chunks, int gapMs) : m_chunks(chunks), m_gapMs(gapMs)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    // Static, so that the test can work out the expected body without a server.
    static QByteArray piece() { return QByteArray(100, 'x'); }

private:
    void answer(QTcpSocket *socket)
    {
        // A request may arrive in several parts, so the bytes are gathered until the empty line
        // that ends the head. The flag keeps later data from starting a second answer.
        m_request += socket->readAll();
        if (!m_request.contains("\r\n\r\n") || m_answered)
            return;
        m_answered = true;
        // The length announces the whole body in advance, 600 bytes for 6 pieces, so the client
        // goes on waiting between the pieces.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                      + QByteArray::number(piece().size() * m_chunks) + "\r\nConnection: close\r\n\r\n");
        // A child of the socket, so that it ends with the connection if the client gives up early.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer] {
            socket->write(piece());
            if (++m_sent == m_chunks)
                timer->stop();
        });
        // The first piece also comes one gap after the head, so even the start of the body is
        // preceded by silence.
        timer->start(m_gapMs);
    }

    int m_chunks;
    int m_gapMs;
    int m_sent = 0;
    bool m_answered = false;
    QByteArray m_request;
};
} // namespace

void TestNetworkAccessManager::initTestCase()
{
    // QSettings without arguments finds its storage by these two names. They give the proxy test a
    // place of its own to write to and clear.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumoraTest"));
    QVERIFY2(m_pki.generate(), qPrintable(m_pki.errorString()));
}

// An address on loopback where nothing listens.
QUrl TestNetworkAccessManager::closedUrl(const QString &path, const QString &scheme)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(scheme + QStringLiteral("://127.0.0.1:") + QString::number(port) + path);
}

void TestNetworkAccessManager::requestCopy_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("cached");
    // The only row that may use the cache: a GET outside the script and session paths. The last
    // row shows that a POST is kept out of it whatever its path.
    QTest::newRow("static page") << "GET" << "/index.html" << true;
    QTest::newRow("server check") << "POST" << "/bin/wzservercheck.php" << false;
    QTest::newRow("API request") << "GET" << "/cgi-bin/wzapictrl" << false;
    QTest::newRow("download") << "GET" << "/cgi-bin/wzdownload" << false;
    QTest::newRow("session keep-alive") << "GET" << "/ctrl/auth/usersession" << false;
    QTest::newRow("PHP page") << "GET" << "/bin/wzredirect.php" << false;
    QTest::newRow("post anywhere") << "POST" << "/page" << false;
}

void TestNetworkAccessManager::requestCopy()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(bool, cached);
    NetworkAccessManager manager;
    QNetworkRequest request(closedUrl(path));
    // The headers and attributes are set against what is expected below, so the checks show that
    // the manager replaces a caller's values and does not just fill gaps.
    request.setRawHeader("User-Agent", "Mozilla/5.0");
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
    QNetworkReply *reply = method == QLatin1String("GET") ? manager.get(request) : manager.post(request, QByteArray("a=1"));
    // The reply holds the request as the manager passed it on; the local request keeps the
    // caller's values.
    const QNetworkRequest sent = reply->request();
    QVERIFY(sent.rawHeader("User-Agent").startsWith("LUMORA-"));
    QCOMPARE(sent.rawHeader("Connection"), QByteArray("keep-alive"));
    QCOMPARE(sent.attribute(QNetworkRequest::HttpPipeliningAllowedAttribute).toBool(), true);
    const int load = sent.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt();
    QCOMPARE(load, int(cached ? QNetworkRequest::PreferCache : QNetworkRequest::AlwaysNetwork));
    // A missing attribute reads as true here, which is Qt's default. The uncached rows therefore
    // pass only if saving was switched off explicitly.
    QCOMPARE(sent.attribute(QNetworkRequest::CacheSaveControlAttribute, true).toBool(), cached);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Lets the refused connection finish before the manager is destroyed.
    QVERIFY(finished.wait());
}

void TestNetworkAccessManager::embeddedAuthority_data()
{
    QTest::addColumn<bool>("useCa");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("line");
    QTest::newRow("use-CA, authority present") << true << false << true << true
                                               << "[INFO] Network controller :: set SSL certificate";
    // A missing file is not fatal: the request still goes out, with a warning in the log and
    // without the authority.
    QTest::newRow("use-CA, authority missing") << true << false << false << false
                                               << "[WARN] Network controller :: no certificat found";
    // When errors are accepted anyway, the authority is neither set nor mentioned in the log,
    // although the file is there.
    QTest::newRow("use-CA and errors accepted") << true << true << true << false << "";
    QTest::newRow("use-CA off") << false << false << true << false << "";
}

void TestNetworkAccessManager::embeddedAuthority()
{
    QFETCH(bool, useCa);
    QFETCH(bool, accepted);
    QFETCH(bool, present);
    QFETCH(bool, configured);
    QFETCH(QString, line);
    // Two certificates in the file: both are trusted.
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("ca.pem"));
    QFile file(bundle);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_pki.certificate(TestPki::Kind::Ca).toPem());
    file.write(m_pki.certificate(TestPki::Kind::LookAlike).toPem());
    file.close();
    // Set before the request is made, as the outcome depends on whether the file can be found.
    NetworkAccessManager::setCaCertificateFile(present ? bundle : dir.filePath(QStringLiteral("absent.pem")));

    LogCapture log;
    NetworkAccessManager manager;
    manager.setUseCaCertificate(useCa);
    manager.setSslErrorsAccepted(accepted);
    // Nothing listens at this address, so no handshake takes place; just the TLS configuration
    // attached to the request is examined.
    QNetworkReply *reply = manager.get(QNetworkRequest(closedUrl(QStringLiteral("/"), QStringLiteral("https"))));
    const QList<QSslCertificate> cas = reply->request().sslConfiguration().caCertificates();
    if (configured) {
        // Compares the complete list in file order: the certificates of the file replace the
        // system's authorities and are not added to them.
        QCOMPARE(cas, QList<QSslCertificate>({m_pki.certificate(TestPki::Kind::Ca),
                                              m_pki.certificate(TestPki::Kind::LookAlike)}));
    } else {
        QVERIFY(!cas.contains(m_pki.certificate(TestPki::Kind::Ca)));
    }
    // Spelled with a space, unlike the "NetworkController ::" of failed requests, so the lines
    // about the refused connection do not match.
    QStringList lines = log.matching(QStringLiteral("Network controller ::"));
    QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{line});
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait());
    // Gives the static path another value, since the file in the temporary folder disappears with
    // this function.
    NetworkAccessManager::setCaCertificateFile(QStringLiteral(":/files/tessalyca.crt"));
}

void TestNetworkAccessManager::cacheDirectory_data()
{
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<QString>("userPath");
    QTest::addColumn<QString>("expected");
    const QString own = QDir::homePath() + QStringLiteral("/.Lumora/cache");
    // Kiosk mode and a user path are needed together to move the cache; either one alone leaves it
    // in the home folder.
    QTest::newRow("ordinary run") << false << "" << own;
    QTest::newRow("user path outside kiosk mode") << false << "/tmp/lumora-user" << own;
    QTest::newRow("kiosk mode with a user path") << true << "/tmp/lumora-user" << "/tmp/lumora-user/cache";
    QTest::newRow("kiosk mode without a user path") << true << "" << own;
}

void TestNetworkAccessManager::cacheDirectory()
{
    QFETCH(bool, kiosk);
    QFETCH(QString, userPath);
    Http_singleton *context = Http_singleton::instance();
    context->set_kiosk_mode(kiosk);
    context->set_user_path(userPath);
    NetworkAccessManager manager;
    const QString directory = manager.diskCache()->cacheDirectory();
    // Reset before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would hand kiosk mode to the next test.
    context->set_kiosk_mode(false);
    context->set_user_path(QString());
    QFETCH(QString, expected);
    // Both sides are cleaned so that a slash at the end of the folder name makes no difference.
    QCOMPARE(QDir::cleanPath(directory), QDir::cleanPath(expected));
    QVERIFY(!directory.startsWith(QCoreApplication::applicationDirPath()));
    // QCOMPARE wants the same type on both sides, hence the cast to the base class.
    QCOMPARE(manager.cache(), static_cast<QAbstractNetworkCache *>(manager.diskCache()));
    // 1 << 30 is 1073741824 bytes, one gibibyte.
    QCOMPARE(manager.diskCache()->maximumCacheSize(), qint64(1) << 30);
}

void TestNetworkAccessManager::proxy_data()
{
    QTest::addColumn<QVariantMap>("keys");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::newRow("no proxy group") << QVariantMap() << int(QNetworkProxy::DefaultProxy) << "" << 0 << "";
    // The host name is ignored as long as the group is not enabled.
    QTest::newRow("disabled") << QVariantMap{{"enabled", false}, {"hostName", "p"}} << int(QNetworkProxy::DefaultProxy)
                              << "" << 0 << "";
    // Type 1 selects HTTP and type 0 in the next row SOCKS 5. A port that is not set becomes 1080.
    QTest::newRow("HTTP without port") << QVariantMap{{"enabled", true}, {"type", 1}, {"hostName", "proxy.lan"}}
                                       << int(QNetworkProxy::HttpProxy) << "proxy.lan" << 1080 << "";
    // Here "enabled" is the text "true" and not a bool, the form in which a settings file stored
    // as text returns it.
    QTest::newRow("SOCKS 5 with user") << QVariantMap{{"enabled", "true"}, {"type", 0}, {"hostName", "127.0.0.9"},
                                                      {"port", 3128}, {"userName", "op"}, {"password", "pw"}}
                                       << int(QNetworkProxy::Socks5Proxy) << "127.0.0.9" << 3128 << "op";
}

void TestNetworkAccessManager::proxy()
{
    QFETCH(QVariantMap, keys);
    {
        // The group is emptied first so that keys of an earlier row do not mix with this one. The
        // settings object ends with the block, before the manager is created and picks up the
        // values.
        QSettings settings;
        settings.remove(QStringLiteral("proxy"));
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            settings.setValue(QStringLiteral("proxy/") + it.key(), it.value());
    }
    NetworkAccessManager manager;
    const QNetworkProxy proxy = manager.proxy();
    QTEST(int(proxy.type()), "type");
    // Without a proxy of its own the manager has no host, port or user to compare, so those
    // columns are left aside.
    if (proxy.type() != QNetworkProxy::DefaultProxy) {
        QTEST(proxy.hostName(), "host");
        QTEST(int(proxy.port()), "port");
        QTEST(proxy.user(), "user");
    }
    QSettings().remove(QStringLiteral("proxy"));
    // The same manager reads the settings again: with the group removed it must drop the earlier
    // proxy, not keep it.
    manager.loadSettings();
    QCOMPARE(manager.proxy().type(), QNetworkProxy::DefaultProxy);
}

void TestNetworkAccessManager::failedRequestLogsTwoLines()
{
    LogCapture log;
    NetworkAccessManager manager;
    QUrl url = closedUrl(QStringLiteral("/cgi-bin/wzapictrl"));
    url.setUserName(QStringLiteral("admin"));
    url.setPassword(QStringLiteral("s3cret"));
    QSignalSpy finished(&manager, &QNetworkAccessManager::finished);
    manager.get(QNetworkRequest(url));
    QVERIFY(finished.wait());
    const QStringList lines = log.matching(QStringLiteral("NetworkController ::"));
    // One line for the address and one for the error text. The first must show port and path, but
    // not the user information set above.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("[ERROR] NetworkController :: requestfinished :: http://127.0.0.1:")
                              + QString::number(url.port()) + QStringLiteral("/cgi-bin/wzapictrl"));
    QVERIFY(lines.at(1).startsWith(QLatin1String("[ERROR] NetworkController :: requestfinished error string :: ")));
    // The fixed beginning is 61 characters long, so a line of more than 62 has an error text after
    // it.
    QVERIFY(lines.at(1).size() > 62);
    QVERIFY(!log.text().contains(QLatin1String("s3cret")));
    QVERIFY(!log.text().contains(QLatin1String("admin")));
}

// A page makes an address as long as it likes: the address and the error text
// that repeats it are each cut to one capped line, a secret past the cut never
// written.
void TestNetworkAccessManager::longAddressIsCapped()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket *socket = server.nextPendingConnection();
        // Shared with the lambda, so the bytes gathered so far live as long as the connection. A
        // head of this size arrives in many parts, and the answer must wait for its end.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
            *request += socket->readAll();
            if (request->contains("\r\n\r\n"))
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        });
    });
    // 1 << 20 gives 1048576 letters, and the token comes after them, far beyond any sensible cut.
    const QString path = QStringLiteral("/upload/") + QString(1 << 20, QLatin1Char('u'));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()) + path
                   + QStringLiteral("?token=C4n4ry5e4d3c"));
    LogCapture log;
    NetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError);
    // Makes sure that Qt's error text really repeats the long address; otherwise the length check
    // on the second line would show nothing.
    QVERIFY(reply->errorString().contains(path));
    const QStringList lines = log.matching(QStringLiteral("NetworkController ::"));
    QCOMPARE(lines.size(), 2);
    // The cut must still leave a useful beginning: at least the first 200 characters of the
    // address.
    QVERIFY(lines.at(0).startsWith(QStringLiteral("[ERROR] NetworkController :: requestfinished :: ")
                                   + url.toString().left(200)));
    QVERIFY(lines.at(1).startsWith(QLatin1String("[ERROR] NetworkController :: requestfinished error string :: ")));
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 100 + PageText::cap, qPrintable(QString::number(line.size())));
    QVERIFY(!log.text().contains(QLatin1String("C4n4ry5e4d3c")));
}

void TestNetworkAccessManager::successLogsNothing_data()
{
    QTest::addColumn<bool>("french");
    QTest::newRow("Qt's own texts") << false;
    // The program runs with Qt's French texts: a reply without error says "Erreur inconnue".
    QTest::newRow("Qt's French texts") << true;
}

void TestNetworkAccessManager::successLogsNothing()
{
    QFETCH(bool, french);
    QTranslator translator;
    if (french) {
        // Loaded from the translations folder of the Qt installation, so this row needs Qt's
        // French texts to be installed there.
        QVERIFY(translator.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&translator);
    }
    KorvaneSim sim(KorvaneSim::Options{QHostAddress(QHostAddress::LocalHost), true, 0, false, 0, false});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    LogCapture log;
    NetworkAccessManager manager;
    QNetworkRequest request(sim.httpUrl(QStringLiteral("/cgi-bin/wzapictrl")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager.post(request, QByteArray("key=x&wzctrl=apicheck"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // The error text is not empty although nothing failed. Whether to log must therefore depend on
    // error(), not on the presence of a text.
    if (french)
        QCOMPARE(reply->errorString(), QStringLiteral("Erreur inconnue"));
    QCOMPARE(log.matching(QStringLiteral("NetworkController ::")), QStringList());
    // Removed while the translator still exists, so that later tests see Qt's own texts again.
    QCoreApplication::removeTranslator(&translator);
}

void TestNetworkAccessManager::diskCacheServesOnlyStaticAnswers()
{
    KorvaneSim sim(KorvaneSim::Options{QHostAddress(QHostAddress::LocalHost), true, 0, false, 0, false});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // All the paths answer with an hour of cache life. By the HTTP headers each GET could be
    // stored, so any difference comes from the manager's own rules.
    const SimHandler cacheable = [](const SimRequest &) {
        return SimResponse::text("answer").setHeader("Cache-Control", "max-age=3600");
    };
    const QStringList paths{QStringLiteral("/imgs/logo.png"), QStringLiteral("/cgi-bin/wzdownload"),
                            QStringLiteral("/ctrl/auth/usersession"), QStringLiteral("/cgi-bin/playback")};
    for (const QString &path : paths)
        sim.addRoute("GET", path, cacheable);

    // Twice each, through two managers that share the cache folder.
    for (int round = 0; round < 2; ++round) {
        // A new manager in each round: what the second round finds in the cache must have come
        // from the folder on disk.
        NetworkAccessManager manager;
        for (const QString &path : paths) {
            QNetworkReply *reply = manager.get(QNetworkRequest(sim.httpUrl(path)));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            QVERIFY(finished.wait());
            QCOMPARE(reply->readAll(), QByteArray("answer"));
            const bool fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
            // Nothing comes from the cache in the first round, and in the second just the image,
            // the first path of the list.
            QCOMPARE(fromCache, round == 1 && path == paths.first());
        }
    }
    // The simulator's own count confirms it: the image was fetched once, the other paths once per
    // round.
    QCOMPARE(sim.requestCount(paths.at(0)), 1);
    QCOMPARE(sim.requestCount(paths.at(1)), 2);
    QCOMPARE(sim.requestCount(paths.at(2)), 2);
    QCOMPARE(sim.requestCount(paths.at(3)), 2);
}

// A request's transfer time-out counts time without progress, as Qt's own
// does: an answer that keeps coming takes as long as it needs, a pause longer
// than the time-out ends the request.
void TestNetworkAccessManager::transferTimeoutCountsSilenceOnly_data()
{
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    // Six gaps of 300 ms make 1800 ms, well past the time-out of 1000 ms set below, but no single
    // pause reaches it. In the next row the first gap of 2000 ms is already too long.
    QTest::newRow("slow answer, short gaps") << 6 << 300 << QNetworkReply::NoError;
    QTest::newRow("a gap past the time-out") << 2 << 2000 << QNetworkReply::OperationCanceledError;
}

void TestNetworkAccessManager::transferTimeoutCountsSilenceOnly()
{
    QFETCH(int, chunks);
    QFETCH(int, gapMs);
    QFETCH(QNetworkReply::NetworkError, error);
    TrickleServer server(chunks, gapMs);
    QVERIFY(server.isListening());
    NetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/slow").arg(server.serverPort())));
    request.setTransferTimeout(1000);
    QNetworkReply *reply = manager.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Ten seconds are enough for both rows, so a failure here means that the request did not end
    // at all.
    QVERIFY(finished.wait(10000));
    // Qt reports an expired transfer time-out as a cancelled operation, so the second row expects
    // that code.
    QCOMPARE(reply->error(), error);
    if (error == QNetworkReply::NoError)
        QCOMPARE(reply->readAll(), TrickleServer::piece().repeated(chunks));
}

QTEST_GUILESS_MAIN(TestNetworkAccessManager)
#include "tst_networkaccessmanager.moc"
