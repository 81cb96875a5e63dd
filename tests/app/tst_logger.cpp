#include "http_singleton.h"
#include "logger.h"
#include "redact_secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

constexpr qint64 kLimit = 15000000;
// "[dd/MM/yyyy hh:mm:ss.zzz] "
constexpr int kStampSize = 26;

QString dataDir() { return QDir::homePath() + QStringLiteral("/.Lumora"); }
QString logPath() { return dataDir() + QStringLiteral("/wzlogfile.log"); }
qint64 logSize() { return QFileInfo(logPath()).size(); }

QByteArray readLog()
{
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray lastLine()
{
    QByteArray all = readLog();
    if (all.endsWith('\n'))
        all.chop(1);
    return all.mid(all.lastIndexOf('\n') + 1);
}

// The stamp, then the rest of the line.
QByteArray afterStamp(const QByteArray &line)
{
    static const QRegularExpression stamp(
        QStringLiteral("^\\[\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] "));
    if (!stamp.match(QString::fromUtf8(line.left(kStampSize))).hasMatch())
        return "<no stamp> " + line;
    return line.mid(kStampSize);
}

// Sends the standard error to a file (or nowhere) while it lives.
class StderrRedirect
{
public:
    explicit StderrRedirect(bool keep = true)
    {
        if (keep) {
            m_file = std::make_unique<QTemporaryFile>();
            m_file->open();
        }
        fflush(stderr);
        m_saved = dup(2);
        const int fd = keep ? dup(m_file->handle()) : ::open("/dev/null", O_WRONLY);
        dup2(fd, 2);
        ::close(fd);
    }
    ~StderrRedirect() { restore(); }
    QByteArray text()
    {
        restore();
        m_file->seek(0);
        return m_file->readAll();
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
    std::unique_ptr<QTemporaryFile> m_file;
    int m_saved = -1;
};

// Writes info lines of plain 'x' until the file holds exactly `target` bytes
// (emptying it first when it is already larger).
void fillTo(qint64 target)
{
    StderrRedirect quiet(false);
    const int overhead = kStampSize + 1;
    if (logSize() + overhead > target) {
        qInfo("%s", QByteArray(int(qMax<qint64>(0, kLimit - logSize() - overhead + 1)), 'x').constData());
    }
    while (target - logSize() > 1000000 + 2 * overhead)
        qInfo("%s", QByteArray(1000000, 'x').constData());
    const qint64 rest = target - logSize();
    if (rest > 0)
        qInfo("%s", QByteArray(int(rest - overhead), 'x').constData());
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void createdPrivate();
    void redaction_data();
    void redaction();
    void secretFields_data();
    void secretFields();
    void levels_data();
    void levels();
    void debugQuoting();
    void logLevelZero();
    void rotation_data();
    void rotation();
    void rotationUnderThreads();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestLogger::initTestCase()
{
    QVERIFY(!QFileInfo::exists(dataDir()));
    Http_singleton::instance()->set_log_level(1);
    m_previous = qInstallMessageHandler(messageHandler);
    StderrRedirect quiet;
    qInfo("first line");
}

void TestLogger::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestLogger::createdPrivate()
{
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(dataDir()).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 07777, mode_t(0700));
    QCOMPARE(::stat(QFile::encodeName(logPath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(afterStamp(lastLine()), QByteArray("first line"));
}

void TestLogger::redaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");

    QTest::newRow("no secret word, stars kept")
        << "[INFO] NET :: GET /cgi?user=bob&x=*** {\\\"a\\\":\\\"b\\\"}"
        << "[INFO] NET :: GET /cgi?user=bob&x=*** {\\\"a\\\":\\\"b\\\"}";
    QTest::newRow("word without maskable value")
        << "[WARN] UI :: mot de passe (password) refusé"
        << "[WARN] UI :: mot de passe (password) refusé";

    // Query and form parameters.
    QTest::newRow("key= up to &")
        << "GET http://10.0.0.5/cgi-bin/x.cgi?id=3&key=ab12cd34&ch=1"
        << "GET http://10.0.0.5/cgi-bin/x.cgi?id=3&key=***&ch=1";
    QTest::newRow("key= up to quote") << "url \"/a?key=s3cr3t\" sent" << "url \"/a?key=***\" sent";
    QTest::newRow("key= up to blank") << "/a?key=s3cr3t then" << "/a?key=*** then";
    QTest::newRow("key= up to backslash") << "\"/a?key=s3cr3t\\\"" << "\"/a?key=***\\\"";
    QTest::newRow("Password in capitals") << "login&PASSWORD=hunter2&x=1" << "login&PASSWORD=***&x=1";
    QTest::newRow("monkey= is no key") << "?monkey=banana&token=t0k" << "?monkey=banana&token=***";
    QTest::newRow("auth") << "GET /cgi?auth=YWRtaW46cHc&cam=2" << "GET /cgi?auth=***&cam=2";
    QTest::newRow("auto_key parameter") << "?auto_key=9f8e7d" << "?auto_key=***";
    QTest::newRow("wzvpndomain") << "&wzvpndomain=corp.example" << "&wzvpndomain=***";

    // JSON members, plain and inside a quoted debug line.
    QTest::newRow("JSON plain")
        << "{\"user\":\"bob\",\"PassWord\": \"hunter2\",\"n\":1}"
        << "{\"user\":\"bob\",\"PassWord\":\"***\",\"n\":1}";
    QTest::newRow("JSON escaped")
        << "\"{\\\"user\\\":\\\"bob\\\",\\\"password\\\":\\\"hunter2\\\"}\""
        << "\"{\\\"user\\\":\\\"bob\\\",\"password\":\"***\"}\"";
    QTest::newRow("JSON auto_key") << "{\"auto_key\":\"0123abcd\"}" << "{\"auto_key\":\"***\"}";
    QTest::newRow("JSON session_auto_key")
        << "{\"session_auto_key\":\"abc\",\"sessionid\":\"def\"}"
        << "{\"session_auto_key\":\"***\",\"sessionid\":\"***\"}";
    QTest::newRow("JSON key with secret inside")
        << "{\"api_token_v2\":\"zzz\",\"client_secret\":\"yyy\"}"
        << "{\"api_token_v2\":\"***\",\"client_secret\":\"***\"}";
    QTest::newRow("JSON value with quote")
        << "{\"password\":\"pa\\\"ss\",\"x\":1}" << "{\"password\":\"***\",\"x\":1}";
    QTest::newRow("JSON escaped value with quote and backslash")
        << "{\\\"pwd\\\":\\\"p\\\\\\\"a\\\\\\\\s\\\",\\\"x\\\":1}"
        << "{\"pwd\":\"***\",\\\"x\\\":1}";

    // Session identifiers.
    QTest::newRow("session id short") << "session id abc123" << "session id abc123";
    QTest::newRow("session id 11") << "session id abcdefghij1" << "session id abcdefghij1";
    QTest::newRow("session id 12") << "session id abcdefghij12" << "session id ***";
    QTest::newRow("PHPSESSID") << "Cookie PHPSESSID=0123456789abcdef;" << "Cookie PHPSESSID=***;";
    QTest::newRow("session_id colon") << "session_id: ABCDEFGHIJKLMNOP" << "session_id: ***";

    // Long encoded values after a user key or password word.
    QTest::newRow("userkey") << "userkey 0123456789abcdef0123 ok" << "userkey *** ok";
    QTest::newRow("user_password short") << "user_password abc" << "user_password abc";
    QTest::newRow("wzaccount64")
        << "wzaccount64 : YWRtaW46c2VjcmV0cGFzcw==" << "wzaccount64 : ***";

    // Session values after the program's own labels.
    QTest::newRow("session value label")
        << "[INFO] Main Window :: session value     :: 3gq7v0k2" << "[INFO] Main Window :: session value     :: ***";
    QTest::newRow("session_auto_key with a dash")
        << "get session_auto_key autokey-0123 ok" << "get session_auto_key *** ok";

    // Base64 of a text that holds a secret is masked as a whole.
    QTest::newRow("REDIRECTION of a URL with a key, percent-encoded")
        << "/bin/wzredirect.php?PHPSESSID=x&REDIRECTION=L2xpdmUucGhwP3NlY3Rpb249ZGlyZWN0JmtleT1hdXRva2V5LTAxMjM%3D"
        << "/bin/wzredirect.php?PHPSESSID=***&REDIRECTION=***";
    QTest::newRow("URL-safe Base64 of a workspace with a key")
        << "app_position=eyJ3aW5kb3dzIjpbeyJ0YWJzIjpbeyJ1cmwiOiIvbWFpbi5waHA_a2V5PWF1dG9rZXktMDEyMyJ9XX1dfQ== sent"
        << "app_position=*** sent";
    QTest::newRow("Base64 of a login token")
        << "token bm9uY2U9MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWZ8dXNlcl9sb2dpbj1vcHx1c2VyX3Bhc3N3b3JkPWMyVmpjbVYw"
        << "token ***";
    QTest::newRow("Base64 of a URL without a secret stays")
        << "REDIRECTION=L2xpdmUucGhwP3NlY3Rpb249ZGlyZWN0" << "REDIRECTION=L2xpdmUucGhwP3NlY3Rpb249ZGlyZWN0";
    QTest::newRow("long word that is no Base64 text stays")
        << "/usr/lib/x86_64-linux-gnu/libavformat" << "/usr/lib/x86_64-linux-gnu/libavformat";

    // URL user information.
    QTest::newRow("URL user info")
        << "open rtsp://admin:s3cr3t@10.0.0.5:554/live?ch=1"
        << "open rtsp://admin:***@10.0.0.5:554/live?ch=1";
    QTest::newRow("URL user info with @ in password")
        << "https://op:p@ss@host/x" << "https://op:***@host/x";
    QTest::newRow("URL user without password")
        << "http://admin@10.0.0.5/ mail a@b" << "http://admin@10.0.0.5/ mail a@b";
    QTest::newRow("URL port and @ in path")
        << "http://10.0.0.5:8080/a@b" << "http://10.0.0.5:8080/a@b";

    // Fields with a secret name, in the forms the program's lines write them.
    QTest::newRow("field name + value")
        << "[INFO] Plugin :: get snapshot :: send image params :: token + 0123abcd"
        << "[INFO] Plugin :: get snapshot :: send image params :: token + ***";
    QTest::newRow("field name - value")
        << "[INFO] Plugin :: headers value session - s355" << "[INFO] Plugin :: headers value session - ***";
    QTest::newRow("field with a prefix") << "api_key = k3y; x-auth-token: t0k" << "api_key = ***; x-auth-token: ***";
    QTest::newRow("cookie field with commas")
        << "Cookie: PHPSESSID=ab,cd-ef; lang=fr" << "Cookie: PHPSESSID=***; lang=fr";
    QTest::newRow("JSON fields without a word of the JSON rule")
        << "{\"key\":\"k3y\",\"pass\": \"p4ss\",\"n\":1}" << "{\"key\":\"***\",\"pass\": \"***\",\"n\":1}";
    QTest::newRow("JSON number value") << "{\\\"key\\\":1234,\\\"n\\\":1}" << "{\\\"key\\\":***,\\\"n\\\":1}";
    QTest::newRow("secret word inside a name, or a step, is no field")
        << "[INFO] X :: monkey - banana :: tokens + 3 :: keyframe=1 :: session_count: 2 :: token :: renewed"
        << "[INFO] X :: monkey - banana :: tokens + 3 :: keyframe=1 :: session_count: 2 :: token :: renewed";

    // The access key of a User-Agent.
    QTest::newRow("User-Agent")
        << "LUMORA-1.0.0_1.RELEASE (OS debian_6.1.0_x86_64; access_time 20260307090502; "
           "nonce 0123456789; access_key "
           "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad)"
        << "LUMORA-1.0.0_1.RELEASE (OS debian_6.1.0_x86_64; access_time 20260307090502; "
           "nonce 0123456789; access_key ***)";
}

void TestLogger::redaction()
{
    QFETCH(QString, text);
    QTEST(redactSecrets(text), "masked");
    // The word pre-filter lets through every text that an expression changes.
    QTEST(redactSecretsUnfiltered(text), "masked");
}

// Each field of a secret name, in each form a line may write it, reaches the
// log file with its name and without its value.
void TestLogger::secretFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("form"); // %1 the name, %2 the value
    const QStringList forms{
        QStringLiteral("[INFO] Plugin :: get snapshot :: send image params :: %1 + %2"),
        QStringLiteral("[INFO] Plugin :: headers value %1 - %2"),
        QStringLiteral("[INFO] Plugin :: form %1=%2&camera=3"),
        QStringLiteral("[DEBUG] BRIDGE :: {\"%1\":\"%2\",\"camera\":3}"),
        QStringLiteral("[DEBUG] HTTP :: > %1: %2"),
    };
    const QStringList formNames{"name + value", "name - value", "name=value", "JSON", "header"};
    for (const char *name : {"token", "key", "password", "pass", "auto_key", "session", "PHPSESSID", "X-Auth-Token"}) {
        for (int f = 0; f < forms.size(); ++f)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), formNames.at(f))))
                << QString::fromLatin1(name) << forms.at(f);
    }
}

void TestLogger::secretFields()
{
    QFETCH(QString, name);
    QFETCH(QString, form);
    const QString canary = QStringLiteral("C4n4ry9f8e7d");
    const qint64 start = logSize();
    StderrRedirect err;
    logLine(form.arg(name, canary));
    QVERIFY(!err.text().contains(canary.toLatin1()));
    QVERIFY2(!readLog().mid(start).contains(canary.toLatin1()), lastLine().constData());
    const QByteArray line = lastLine();
    QVERIFY2(line.contains(name.toLatin1()) && line.contains("***"), line.constData());
    QVERIFY(line.contains("camera") || !form.contains(QLatin1String("camera")));
}

void TestLogger::levels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("inFile");
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("{Debug} lvl-msg") << true;
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray("lvl-msg") << true;
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("{Warning} lvl-msg") << false;
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("{Critical} lvl-msg") << true;
}

void TestLogger::levels()
{
    QFETCH(int, level);
    QFETCH(QByteArray, expected);
    QFETCH(bool, inFile);
    {
        StderrRedirect quiet(false);
        qInfo("before");
    }
    StderrRedirect err;
    const QMessageLogContext context;
    messageHandler(QtMsgType(level), context, QStringLiteral("lvl-msg"));
    const QByteArray printed = err.text();
    QVERIFY(printed.endsWith('\n'));
    QCOMPARE(afterStamp(printed.chopped(1)), expected);
    QCOMPARE(afterStamp(lastLine()), inFile ? expected : QByteArray("before"));
    // The secret is masked on both outputs.
    StderrRedirect err2;
    messageHandler(QtMsgType(level), context, QStringLiteral("?key=s3cr3t"));
    QVERIFY(!err2.text().contains("s3cr3t"));
    QVERIFY(!readLog().contains("s3cr3t"));
}

void TestLogger::debugQuoting()
{
    StderrRedirect quiet;
    logText("[INFO] MAIN :: Quit");
    QCOMPARE(afterStamp(lastLine()), QByteArray("{Debug} \"[INFO] MAIN :: Quit\""));
    logLine(QStringLiteral("a \"q\" b\\c\td\ne"));
    QCOMPARE(afterStamp(lastLine()), QByteArray("{Debug} \"a \\\"q\\\" b\\\\c\\td\\ne\""));
    // A logged JSON text: the password member loses its value, the rest stays escaped.
    logLine(QStringLiteral("[DEBUG] BRIDGE :: {\"mesg_type\":\"login\",\"password\":\"hunter2\"}"));
    QCOMPARE(afterStamp(lastLine()),
             QByteArray("{Debug} \"[DEBUG] BRIDGE :: {\\\"mesg_type\\\":\\\"login\\\",\"password\":\"***\"}\""));
    logText(u8"[INFO] UI :: fenêtre");
    QCOMPARE(afterStamp(lastLine()), QByteArray(u8"{Debug} \"[INFO] UI :: fenêtre\""));
}

void TestLogger::logLevelZero()
{
    StderrRedirect err;
    Http_singleton::instance()->set_log_level(0);
    logLine(QStringLiteral("[INFO] T :: silent line"));
    logText("[INFO] T :: silent text");
    qInfo("qt own message");
    Http_singleton::instance()->set_log_level(1);
    const QByteArray printed = err.text();
    QVERIFY(!printed.contains("silent"));
    QVERIFY(printed.contains("qt own message"));
    QVERIFY(!readLog().contains("silent"));
    QCOMPARE(afterStamp(lastLine()), QByteArray("qt own message"));
}

void TestLogger::rotation_data()
{
    QTest::addColumn<qint64>("reached");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("exactly the limit") << kLimit << false;
    QTest::newRow("one byte more") << kLimit + 1 << true;
}

void TestLogger::rotation()
{
    QFETCH(qint64, reached);
    QFETCH(bool, emptied);
    const QByteArray boundary = "boundary line ";
    const int overhead = kStampSize + 1;
    fillTo(reached - overhead - boundary.size() - 10);
    QCOMPARE(logSize(), reached - overhead - boundary.size() - 10);

    StderrRedirect quiet;
    qInfo("%s", (boundary + QByteArray(10, 'y')).constData());
    if (emptied) {
        QCOMPARE(logSize(), qint64(0));
    } else {
        QCOMPARE(logSize(), kLimit);
        QCOMPARE(afterStamp(lastLine()), boundary + QByteArray(10, 'y'));
    }

    qInfo("next line");
    if (emptied) {
        QCOMPARE(logSize(), qint64(overhead + 9));
        QCOMPARE(afterStamp(lastLine()), QByteArray("next line"));
    } else {
        QCOMPARE(logSize(), qint64(0));
    }
}

void TestLogger::rotationUnderThreads()
{
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    constexpr qint64 kRoom = 200000;
    fillTo(kLimit - kRoom);

    // Every line has the same length: stamp, "{Debug} ", quotes, text, newline.
    const auto text = [](int t, int i) {
        return QStringLiteral("[INFO] WORKER %1 :: line %2 ").arg(t).arg(i, 5, 10, QLatin1Char('0'))
               + QString(20, QLatin1Char('z'));
    };
    const qint64 lineSize = kStampSize + 8 + 2 + text(0, 0).size() + 1;

    {
        StderrRedirect quiet(false);
        std::vector<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.push_back(QThread::create([t, &text] {
                for (int i = 0; i < kLines; ++i)
                    logLine(text(t, i));
            }));
        }
        for (QThread *th : threads)
            th->start();
        for (QThread *th : threads) {
            th->wait();
            delete th;
        }
    }

    // The file was emptied once, right after the line that passed the limit;
    // everything after it is there, whole.
    const QByteArray log = readLog();
    QVERIFY(!log.contains("xxxxx"));
    const qint64 total = lineSize * kThreads * kLines;
    const qint64 before = total - log.size();
    QVERIFY2(before > kRoom && before <= kRoom + lineSize, QByteArray::number(before).constData());
    QCOMPARE(log.size() % lineSize, 0);

    static const QRegularExpression form(QStringLiteral(
        "^\\{Debug\\} \"\\[INFO\\] WORKER (\\d) :: line (\\d{5}) z{20}\"$"));
    std::vector<int> next(kThreads, -1);
    const QList<QByteArray> lines = log.split('\n');
    QCOMPARE(lines.last(), QByteArray());
    for (int n = 0; n < lines.size() - 1; ++n) {
        const QRegularExpressionMatch m = form.match(QString::fromUtf8(afterStamp(lines[n])));
        QVERIFY2(m.hasMatch(), lines[n].constData());
        const int t = m.captured(1).toInt();
        const int i = m.captured(2).toInt();
        // Each worker's lines follow one another without a gap.
        QVERIFY2(next[t] < 0 || next[t] == i, lines[n].constData());
        next[t] = i + 1;
    }
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(next[t], kLines);
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
