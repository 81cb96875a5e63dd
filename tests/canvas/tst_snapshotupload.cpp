// Snapshot uploads on their own: the form fields taken from the upload
// address, the label, and the post that carries the session to a trusted
// address only (a local listener stands in for the recorder).
#include "snapshotupload.h"

#include "../support/logcapture.h"
#include "logger.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Checks SnapshotUpload from its two static helpers up to a complete multipart post. The helpers
// split the address query into form fields and build the picture's label. For a post, the tests
// install a network manager, pass a predicate that accepts or refuses the address, and read the
// raw bytes arriving at a local listener. Captured log lines go through redactSecrets() before
// they are searched. The network manager is set through a static call and shared by all uploads,
// so tests that set it also reset it.
class TestSnapshotUpload : public QObject
{
    Q_OBJECT
private slots:
    void form_fields_data();
    void form_fields();
    void label_data();
    void label();
    void post_reaches_a_trusted_address();
    void secret_fields_sent_not_logged_data();
    void secret_fields_sent_not_logged();
    void untrusted_address_gets_nothing();
};

namespace {
// The lines as the log file gets them: masked by the program's logger.
QString logged(const LogCapture &log)
{
    QStringList out;
    for (const QString &line : log.all())
        out << redactSecrets(line);
    return out.join(QLatin1Char('\n'));
}

// A listener that keeps what its one client sends.
struct Recorder
{
    // Both members must stay in place while connections exist, because the handlers installed by
    // start() refer to this object.
    QTcpServer server;
    QByteArray request;
    bool start(QObject *context)
    {
        QObject::connect(&server, &QTcpServer::newConnection, context, [this, context] {
            QTcpSocket *socket = server.nextPendingConnection();
            // A request can arrive in several pieces, so each is appended. Nothing is ever
            // answered; the tests look only at what was sent.
            QObject::connect(socket, &QTcpSocket::readyRead, context, [this, socket] { request += socket->readAll(); });
        });
        // No port is given, so the system picks a free one. For that reason base() is of use only
        // after start() has succeeded.
        return server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};
} // namespace

void TestSnapshotUpload::form_fields_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QStringList>("fields"); // name=value, sorted
    // The two modes differ when a value contains an equals sign: for note=a=b the view mode keeps
    // a=b, while the full mode ends the value at the second sign and keeps a.
    QTest::newRow("view: after the first =") << "camera=3&note=a=b" << false
                                             << QStringList{"camera=3", "note=a=b"};
    QTest::newRow("full: up to the second =") << "camera=3&note=a=b" << true
                                              << QStringList{"camera=3", "note=a"};
    QTest::newRow("view: parts without a name or =") << "=x&flag&&camera=3" << false << QStringList{"camera=3"};
    // The part =x has an equals sign and counts here under an empty name. The part flag has none
    // and is left out in both modes, as is the empty part between the ampersands.
    QTest::newRow("full: an empty name counts") << "=x&flag&&camera=3" << true << QStringList{"=x", "camera=3"};
}

void TestSnapshotUpload::form_fields()
{
    QFETCH(QString, query);
    QFETCH(bool, full);
    QFETCH(QStringList, fields);
    LogCapture log;
    const QHash<QString, QString> got = SnapshotUpload::form_fields(
        query + QStringLiteral("&PHPSESSID=secret"), full, QStringLiteral("[INFO] step :: "));
    QStringList pairs;
    for (auto it = got.constBegin(); it != got.constEnd(); ++it) {
        // The session is added to every query for the log check below and is kept out of the
        // comparison with the expected fields.
        if (it.key() != QLatin1String("PHPSESSID"))
            pairs << it.key() + QLatin1Char('=') + it.value();
    }
    // A QHash has no fixed order, so the pairs are sorted before they are compared.
    pairs.sort();
    QCOMPARE(pairs, fields);
    // The session id is never written to the log.
    QVERIFY(logged(log).contains(QStringLiteral("[INFO] step :: PHPSESSID + ***")));
    QVERIFY(!logged(log).contains(QStringLiteral("secret")));
}

void TestSnapshotUpload::label_data()
{
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("timestamp_only");
    QTest::newRow("both") << "Entrée" << "2026-12-27 10:00:00" << "Entrée | 2026-12-27 10:00:00" << false;
    QTest::newRow("no overlay text") << "" << "2026-12-27 10:00:00" << "2026-12-27 10:00:00" << true;
    // The time text already contains the overlay text, so it is not put in front again. The flag
    // stays false although the label equals the time text, because there is an overlay.
    QTest::newRow("already in the time text") << "Entrée" << "Entrée 10:00" << "Entrée 10:00" << false;
}

void TestSnapshotUpload::label()
{
    QFETCH(QString, overlay);
    QFETCH(QString, timestamp);
    QFETCH(QString, label);
    QFETCH(bool, timestamp_only);
    // Starts as the opposite of the expected value, so the test fails if label() does not write
    // the flag.
    bool only = !timestamp_only;
    QCOMPARE(SnapshotUpload::label(overlay, timestamp, &only), label);
    QCOMPARE(only, timestamp_only);
}

void TestSnapshotUpload::post_reaches_a_trusted_address()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, this, [&request, socket] { request += socket->readAll(); });
    });
    QNetworkAccessManager access;
    // The function hands out a local object by reference, so it must be taken back before this
    // test returns.
    SnapshotUpload::set_network_access([&access] { return &access; });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    QStringList asked;
    SnapshotUpload upload([&asked](const QString &address) {
        asked << address;
        return true;
    });
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    upload.send(image, QStringLiteral("S355"), base + QStringLiteral("/upload.php?camera=3"), false);
    // The predicate is asked once, during send(), and receives the address without its query.
    QCOMPARE(asked, QStringList{base + QStringLiteral("/upload.php")});
    // The query's camera field and the session both arrive as form fields; the session also
    // travels as a cookie, checked below.
    QTRY_VERIFY_WITH_TIMEOUT(request.contains("name=\"camera\"") && request.contains("name=\"PHPSESSID\""), 10000);
    QVERIFY(request.startsWith("POST /upload.php HTTP/1.1"));
    QVERIFY(request.contains("Cookie: PHPSESSID=S355"));
    QVERIFY(request.contains("filename=\"test.jpg\""));
    QVERIFY(request.contains("\xff\xd8\xff")); // the JPEG's start
    SnapshotUpload::set_network_access(nullptr);
}

void TestSnapshotUpload::secret_fields_sent_not_logged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("full");
    // Every name is tried in both modes, since they split the query differently and log under
    // different prefixes.
    for (const char *name : {"token", "key", "password", "pass", "auto_key", "session", "session_auto_key"}) {
        QTest::newRow(qPrintable(QStringLiteral("view, ") + QLatin1String(name))) << QString::fromLatin1(name) << false;
        QTest::newRow(qPrintable(QStringLiteral("full, ") + QLatin1String(name))) << QString::fromLatin1(name) << true;
    }
}

// A field of the upload address with a secret name goes to the server as it is
// and reaches the log, in both of its lines, without its value.
void TestSnapshotUpload::secret_fields_sent_not_logged()
{
    QFETCH(QString, name);
    QFETCH(bool, full);
    // A value that appears nowhere else, so finding it in the request or the log can only mean
    // that this field was written there.
    const QByteArray canary = "C4n4ry0f" + name.toLatin1();
    Recorder recorder;
    QVERIFY(recorder.start(this));
    QNetworkAccessManager access;
    SnapshotUpload::set_network_access([&access] { return &access; });
    SnapshotUpload upload([](const QString &) { return true; });
    // Capturing starts before send(), which already writes log lines while it builds the form.
    LogCapture log;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    upload.send(image, QStringLiteral("S355"),
                recorder.base() + QStringLiteral("/upload.php?camera=3&") + name + QLatin1Char('=')
                    + QString::fromLatin1(canary),
                full);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.request.contains(canary), 10000);
    // In a multipart form an empty line separates the part's headers from its value, so this shows
    // that the value arrived unchanged under its own name.
    QVERIFY(recorder.request.contains("name=\"" + name.toLatin1() + "\"\r\n\r\n" + canary));
    const QString shown = logged(log);
    QVERIFY2(!shown.contains(QString::fromLatin1(canary)), qPrintable(shown));
    QVERIFY(!shown.contains(QLatin1String("S355")));
    const QString step = full ? QStringLiteral("[INFO] Plugin :: get snapshot full :: send image params :: ")
                              : QStringLiteral("[INFO] Plugin :: get snapshot :: send image params :: ");
    // The field is logged once while the query is split and once with the form headers; the name
    // stays readable in both lines and only the value is masked.
    QVERIFY2(shown.contains(step + name + QStringLiteral(" + ***")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("[INFO] Plugin :: headers value ") + name + QStringLiteral(" - ***")));
    QVERIFY(shown.contains(QStringLiteral("[INFO] Plugin :: headers value PHPSESSID - ***")));
    // An ordinary field keeps its value in the log, which shows that the masking depends on the
    // name.
    QVERIFY(shown.contains(QStringLiteral("[INFO] Plugin :: headers value camera - 3")));
    SnapshotUpload::set_network_access(nullptr);
}

void TestSnapshotUpload::untrusted_address_gets_nothing()
{
    LogCapture log;
    QNetworkAccessManager access;
    SnapshotUpload::set_network_access([&access] { return &access; });
    SnapshotUpload upload([](const QString &) { return false; });
    QImage image(8, 8, QImage::Format_RGB32);
    // The session and the address are both present, so the refusing predicate is the only thing
    // that can stop this upload.
    upload.send(image, QStringLiteral("S355"), QStringLiteral("http://127.0.0.1:9/upload.php?camera=3"), true);
    QVERIFY(log.has(QStringLiteral("upload address is not on the view's server :: nothing sent")));
    QVERIFY(!log.has(QStringLiteral("uploadImage_multipart")));
    // Without a session or an address nothing is asked or sent either.
    SnapshotUpload asking([](const QString &) {
        // Ends the program if the predicate is called, which proves that a missing session or
        // address is noticed before the address is judged.
        qFatal("asked");
        return true;
    });
    asking.send(image, QString(), QStringLiteral("http://127.0.0.1:9/upload.php"), false);
    asking.send(image, QStringLiteral("S355"), QString(), false);
    QVERIFY(!log.has(QStringLiteral("uploadImage_multipart")));
    SnapshotUpload::set_network_access(nullptr);
}

// Sockets and the network manager need an event loop, and QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestSnapshotUpload)
#include "tst_snapshotupload.moc"
