/*
 * Drives one bridge with JSON messages and compares what it gives back. The bridge, the three
 * session hosts and the URL handlers are set up once for the run; the shell, with its fixed layout
 * of windows and tabs, is built anew before each row, and the opened addresses are cleared. A row
 * holds only the keys of a message: message() completes them to an object, send() delivers it and
 * collects the answers. The tests then read the shell's actions, m_opened and the captured log.
 * Expected window and tab numbers come from the layout in init(), so a change there has to be
 * followed in the tables.
 */
#include "jsinterface.h"

#include "../support/logcapture.h"
#include "fakebridgeshell.h"
#include "http_singleton.h"
#include "logger.h"

#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// The browser and window messages against a fake shell of two windows: the
// answers to the page, the addresses handed to the desktop, the tab actions
// and each refusal's line.
class TestPageWindows : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by name through the meta-object system, so it has to stay a
    // slot. It is public because QtTest takes private slots for test functions. The address is
    // stored as text, and nothing is opened.
    void openUrl(const QUrl &url) { m_opened << url.toString(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void browsersList_data();
    void browsersList();
    void redirection_data();
    void redirection();
    void activeSessionWindows_data();
    void activeSessionWindows();
    void sessionIdsMaskedInTheLog();
    void setUrlToWindow_data();
    void setUrlToWindow();

private:
    QJsonObject message(const QString &type, const QString &keys) const;
    QList<QJsonObject> send(const QJsonObject &m);

    std::unique_ptr<FakeBridgeShell> m_shell;
    SessionHost m_own;   // the page's view: window 1, tab 1
    SessionHost m_other; // another session: window 1, tab 0
    SessionHost m_twin;  // the same session: window 0, tab 2
    JsInterface *m_bridge = nullptr;
    QStringList m_opened;
};

namespace {
const QString kSession = QStringLiteral("k3b9q2m7v1x8c4n6p0z5r2t7w9");
}

QJsonObject TestPageWindows::message(const QString &type, const QString &keys) const
{
    // One key in keys gives an object of two, mesg_type first in the text; empty keys leave out
    // the comma too, since a trailing one would not parse. All three arguments go in at once, so a
    // percent sign and digit inside keys are not taken for a placeholder.
    const QString text = QStringLiteral("{\"mesg_type\":\"%1\"%2%3}").arg(type, keys.isEmpty() ? "" : ",", keys);
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    // Text that does not parse gives an empty object. Sent on, it could make rows that expect no
    // answer pass for the wrong reason, so the run stops here instead.
    if (o.isEmpty())
        qFatal("bad fixture %s", qPrintable(text));
    return o;
}

QList<QJsonObject> TestPageWindows::send(const QJsonObject &m)
{
    // The spy lives for this one call and no event loop is run here, so only answers emitted
    // before mesg() returns are counted. An answer that came later would be missed.
    QSignalSpy spy(m_bridge, &JsInterface::signalmesg);
    m_bridge->mesg(m);
    QList<QJsonObject> out;
    for (const QList<QVariant> &args : spy)
        out << args.first().toJsonObject();
    return out;
}

void TestPageWindows::initTestCase()
{
    // file, javascript and the other schemes are caught as well: an address handed over in spite
    // of a refusal rule then lands in m_opened and fails the row instead of reaching the desktop.
    for (const char *scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
    m_own.session = kSession;
    m_twin.session = kSession;
    m_other.session = QStringLiteral("a0b1c2d3e4f5g6h7i8j9k0l1m2");
    m_bridge = new JsInterface(&m_own);
}

void TestPageWindows::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestPageWindows::init()
{
    m_shell = std::make_unique<FakeBridgeShell>();
    // Window 0 shows its tab 2, the twin; window 1 shows tab 0, which is not the page's own tab 1.
    // So one tab of the session is current and the other is not, and setUrlToWindow() needs both
    // cases.
    FakeBridgeShell::Window first;
    first.current = 2;
    first.tabs = {nullptr, &m_other, &m_twin};
    FakeBridgeShell::Window second;
    second.current = 0;
    second.tabs = {&m_other, &m_own};
    m_shell->windows = {first, second};
    m_opened.clear();
    Http_singleton::instance()->set_kiosk_mode(false);
}

void TestPageWindows::cleanup()
{
    m_shell.reset();
    // The singleton outlives the row; cleanup() also runs after a failed one, so kiosk mode does
    // not reach later tests.
    Http_singleton::instance()->set_kiosk_mode(false);
}

void TestPageWindows::browsersList_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<QString>("answer");
    QTest::newRow("default only") << R"("http_uri":"https://x/y")" << false
                                  << R"({"mesg_type":"available_browsers","http_uri":"https://x/y","browsers":["default"]})";
    QTest::newRow("with the device type")
        << R"("http_uri":"u","device_type":"tablet")" << false
        << R"({"mesg_type":"available_browsers","http_uri":"u","browsers":["default"],"device_type":"tablet"})";
    // A number where text belongs counts as an empty http_uri, which the answer still carries,
    // while a device_type that is not text is left out of it.
    QTest::newRow("keys of another type") << R"("http_uri":5,"device_type":true)" << false
                                          << R"({"mesg_type":"available_browsers","http_uri":"","browsers":["default"]})";
    QTest::newRow("kiosk") << R"("http_uri":"u")" << true << QString();
}

void TestPageWindows::browsersList()
{
    QFETCH(QString, keys);
    QFETCH(bool, kiosk);
    QFETCH(QString, answer);
    Http_singleton::instance()->set_kiosk_mode(kiosk);
    const QStringList before = QDir::home().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    LogCapture log;
    const QList<QJsonObject> sent = send(message(QStringLiteral("get_browsers_list"), keys));
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] JSInterface :: get browsers list")));
    if (answer.isEmpty()) {
        QCOMPARE(sent.size(), 0);
        return;
    }
    QCOMPARE(sent.size(), 1);
    // Compared as parsed objects, so the order of keys in the table does not matter.
    QCOMPARE(sent.first(), QJsonDocument::fromJson(answer.toUtf8()).object());
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] JSInterface :: defaultLocation :: ")));
    // No settings file for the other browser is made or left behind.
    QCOMPARE(QDir::home().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestPageWindows::redirection_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("default, https") << R"("browser":"default","http_uri":"https://10.0.0.5/a?b=1")"
                                    << QStringList{"https://10.0.0.5/a?b=1"} << QStringList();
    // The name only has to contain default, but in lower case: Default further down opens nothing.
    QTest::newRow("default, http") << R"("browser":"my default","http_uri":"http://h/")" << QStringList{"http://h/"}
                                   << QStringList();
    QTest::newRow("default, file") << R"("browser":"default","http_uri":"file:///etc/passwd")" << QStringList()
                                   << QStringList();
    // The raw string needs its x delimiter because the text holds a closing bracket followed by a
    // quote, which would end a plain one early.
    QTest::newRow("default, javascript") << R"x("browser":"default","http_uri":"javascript:alert(1)")x"
                                         << QStringList() << QStringList();
    QTest::newRow("default in capitals") << R"("browser":"Default","http_uri":"https://h/")" << QStringList()
                                         << QStringList();
    QTest::newRow("other browser, none here") << R"("browser":"iexplorer","http_uri":"https://h/")" << QStringList()
                                              << QStringList();
    QTest::newRow("unknown browser") << R"("browser":"firefox","http_uri":"https://h/")" << QStringList()
                                     << QStringList();
    // An empty or absent browser means a new tab in the shell. The type is matched without regard
    // to case, as the next row shows too, and decides the last word of the action; another type,
    // or none, gives other.
    QTest::newRow("new tab, own server") << R"("browser":"","http_uri":"https://h/p","type":"KORVANE")"
                                         << QStringList() << QStringList{"new tab https://h/p korvane"};
    QTest::newRow("new tab, mixed case") << R"("http_uri":"https://h/p","type":"Korvane")" << QStringList()
                                         << QStringList{"new tab https://h/p korvane"};
    QTest::newRow("new tab, elsewhere") << R"("http_uri":"http://h/p","type":"camera")" << QStringList()
                                        << QStringList{"new tab http://h/p other"};
    QTest::newRow("new tab, no type") << R"("http_uri":"http://h/p")" << QStringList()
                                      << QStringList{"new tab http://h/p other"};
    QTest::newRow("new tab, file") << R"("http_uri":"file:///etc/passwd","type":"korvane")" << QStringList()
                                   << QStringList();
    QTest::newRow("new tab, relative") << R"("http_uri":"/main.php")" << QStringList() << QStringList();
}

void TestPageWindows::redirection()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, actions);
    LogCapture log;
    QCOMPARE(send(message(QStringLiteral("http_redirection"), keys)).size(), 0);
    QCOMPARE(m_opened, opened);
    QCOMPARE(m_shell->actions, actions);
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] JSInterface :: redirection HTTP")));
}

void TestPageWindows::activeSessionWindows_data()
{
    QTest::addColumn<int>("active");   // the active window, -1 for none
    QTest::addColumn<bool>("twin");    // window 0 holds a tab of the same session
    QTest::addColumn<bool>("ownTab");  // window 1 holds the page's own view
    QTest::addColumn<QString>("windows");
    // The entry of an active window carries that window's current tab, not the tab of the session:
    // window 1 shows tab 0, so tab_id is 0 although the page's view is tab 1. The session id is
    // still the page's own.
    const QString controller1 = QStringLiteral(R"({"is_controller":true,"window_id":1,"tab_id":0,"session_id":"%1"})").arg(kSession);
    const QString controller0 = QStringLiteral(R"({"is_controller":true,"window_id":0,"tab_id":2,"session_id":"%1"})").arg(kSession);
    const QString linked0 = QStringLiteral(R"({"is_controller":false,"window_id":0,"tab_id":2,"session_id":"%1"})").arg(kSession);
    const QString linked1 = QStringLiteral(R"({"is_controller":false,"window_id":1,"tab_id":1,"session_id":"%1"})").arg(kSession);
    QTest::newRow("own window active, linked tab elsewhere") << 1 << true << true << "[" + linked0 + "," + controller1 + "]";
    // Window 0 gives one entry, as controller, although its tab 2 is also a tab of the session.
    // Entries come in window order, and arrays compare by position.
    QTest::newRow("other window active") << 0 << true << true << "[" + controller0 + "," + linked1 + "]";
    QTest::newRow("none active") << -1 << true << true << "[" + linked0 + "," + linked1 + "]";
    QTest::newRow("no linked tab") << 1 << false << true << "[" + controller1 + "]";
    // Without any entry there is no message, rather than one with an empty list.
    QTest::newRow("nothing qualifies") << -1 << false << false << QString();
}

void TestPageWindows::activeSessionWindows()
{
    QFETCH(int, active);
    QFETCH(bool, twin);
    QFETCH(bool, ownTab);
    QFETCH(QString, windows);
    for (int w = 0; w < m_shell->windows.size(); ++w)
        m_shell->windows[w].active = w == active;
    // The view is set to null and not removed, so the tab numbers stay as the table expects.
    if (!twin)
        m_shell->windows[0].tabs[2] = nullptr;
    if (!ownTab)
        m_shell->windows[1].tabs[1] = nullptr;
    LogCapture log;
    const QList<QJsonObject> sent = send(message(QStringLiteral("active_session_windows"), QString()));
    if (windows.isEmpty()) {
        QCOMPARE(sent.size(), 0);
        return;
    }
    QCOMPARE(sent.size(), 1);
    QJsonObject expected;
    expected.insert(QStringLiteral("mesg_type"), QStringLiteral("active_session_windows"));
    expected.insert(QStringLiteral("windows"), QJsonDocument::fromJson(windows.toUtf8()).array());
    QCOMPARE(sent.first(), expected);
}

void TestPageWindows::sessionIdsMaskedInTheLog()
{
    m_shell->windows[1].active = true;
    LogCapture log;
    send(message(QStringLiteral("active_session_windows"), QString()));
    const QString prefix = QStringLiteral("[INFO] JSInterface :: MESG value (jsonobject) :: active_session_windows :: ");
    // Window 1 is active, so it is reported without a walk through its tabs; window 0 is walked
    // tab by tab. Its tab 0 has no view and gives only the first line, tab 1 belongs to another
    // session, and tab 2 is the linked one.
    QStringList expected = {
        prefix + "check session id tab on slave windows",
        prefix + "window 0 // tab 0",
        prefix + "window 0 // tab 1",
        prefix + "window 0 - tab 1 - session id :: " + m_other.session,
        prefix + "window 0 // tab 2",
        prefix + "window 0 - tab 2 - session id :: " + kSession,
        prefix + "window 0 - tab 2 IS LINKED!",
        prefix + "active window found :: 1",
    };
    QStringList lines = log.texts().filter(prefix);
    // QCOMPARE returns on a mismatch, so last() below is never called on an empty list.
    QCOMPARE(lines.size(), expected.size() + 1);
    QVERIFY(lines.last().startsWith(prefix + "JSON :: {"));
    lines.removeLast();
    QCOMPARE(lines, expected);
    // What the log file gets: no session identifier survives the masking.
    for (const QString &line : log.texts().filter(prefix)) {
        // The captured lines still hold the ids in clear, as the expected list shows, so the
        // masking is applied here by hand.
        const QString masked = redactSecrets(line);
        QVERIFY2(!masked.contains(kSession) && !masked.contains(m_other.session), qPrintable(masked));
    }
}

void TestPageWindows::setUrlToWindow_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("line");
    const QString w = QStringLiteral("[WARN] JSInterface :: MESG value (jsonobject) :: set_url_to_window :: ");
    const QString s = QStringLiteral("\"session_id\":\"%1\"").arg(kSession);
    // Window 1 shows tab 0, so loading into tab 1 is followed by making it current. The next row
    // loads into the tab already shown and expects the load alone; its empty line column means the
    // log is not checked.
    QTest::newRow("other tab") << s + R"(,"window_id":1,"tab_id":1,"url":"https://h/v.php")"
                               << QStringList{"load 1 1 https://h/v.php", "current 1 1"}
                               << "[INFO] JSInterface :: MESG value (jsonobject) :: set_url_to_window :: set url to "
                                  "webview https://h/v.php";
    QTest::newRow("current tab") << s + R"(,"window_id":0,"tab_id":2,"url":"http://h/v.php")"
                                 << QStringList{"load 0 2 http://h/v.php"} << QString();
    QTest::newRow("no window id") << s + R"(,"tab_id":2,"url":"https://h/")" << QStringList()
                                  << w + "wrong id parameters ";
    QTest::newRow("no tab id") << s + R"(,"window_id":0,"url":"https://h/")" << QStringList()
                               << w + "wrong id parameters ";
    QTest::newRow("window -2") << s + R"(,"window_id":-2,"tab_id":2,"url":"https://h/")" << QStringList()
                               << w + "window id > to list size";
    QTest::newRow("window past the list") << s + R"(,"window_id":2,"tab_id":0,"url":"https://h/")" << QStringList()
                                          << w + "window id > to list size";
    // Not a log line but a mark: setUrlToWindow() adds the closed windows and puts in the real
    // line.
    QTest::newRow("closed window") << s + R"(,"window_id":9,"tab_id":0,"url":"https://h/")" << QStringList()
                                   << "closed";
    QTest::newRow("tab past the last") << s + R"(,"window_id":0,"tab_id":3,"url":"https://h/")" << QStringList()
                                       << w + "webview is null";
    QTest::newRow("tab without a view") << s + R"(,"window_id":0,"tab_id":0,"url":"https://h/")" << QStringList()
                                        << w + "webview is null";
    QTest::newRow("another session") << R"("session_id":"a0b1c2d3e4f5g6h7i8j9k0l1m2","window_id":0,"tab_id":2,"url":"https://h/")"
                                     << QStringList() << w + "session is not the same";
    QTest::newRow("no session") << R"("window_id":0,"tab_id":2,"url":"https://h/")" << QStringList()
                                << w + "session is not the same";
    QTest::newRow("no url") << s + R"(,"window_id":0,"tab_id":2)" << QStringList() << w + "url parameters is null";
    QTest::newRow("file url") << s + R"(,"window_id":0,"tab_id":2,"url":"file:///etc/passwd")" << QStringList()
                              << w + "url refused";
    QTest::newRow("javascript url") << s + R"x(,"window_id":0,"tab_id":2,"url":"javascript:alert(1)")x"
                                    << QStringList() << w + "url refused";
}

void TestPageWindows::setUrlToWindow()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, actions);
    QFETCH(QString, line);
    if (line == QLatin1String("closed")) {
        // A window that went away still holds its number.
        FakeBridgeShell::Window gone;
        gone.exists = false;
        // The list grows to ten, so index 9 is in range and the message gets past the size check
        // to a window whose exists is false. line is a local copy, so the table keeps its mark.
        while (m_shell->windows.size() < 10)
            m_shell->windows.append(gone);
        line = QStringLiteral("[WARN] JSInterface :: MESG value (jsonobject) :: set_url_to_window :: window null");
    }
    LogCapture log;
    QCOMPARE(send(message(QStringLiteral("set_url_to_window"), keys)).size(), 0);
    QCOMPARE(m_shell->actions, actions);
    if (!line.isEmpty())
        QVERIFY2(log.texts().contains(line), qPrintable(log.text()));
}

// QDesktopServices belongs to Qt GUI, so this test needs the application object that QTEST_MAIN
// creates.
QTEST_MAIN(TestPageWindows)
#include "tst_pagewindows.moc"
