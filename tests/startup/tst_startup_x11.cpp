/*
 * Starts the real program as a child process and watches it from outside, over an xcb connection
 * of the test's own that initTestCase() opens first. The helpers list the root window's children
 * and pick the program's by process id, then read titles, focus and pixels. One test closes the
 * window and checks the log and the exit code. The other plants a waiting crash report, checks
 * that its form ends up on top, focused and painted, then closes the form and the main window in
 * turn. Screenshots are saved along the way for a person to look at.
 */
#include "../support/simprogramprocess.h"
#include "startuplog.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The real program on an X server (xvfb-run), closed the way a window manager
// closes a window: a WM_DELETE_WINDOW message to its top-level window.
namespace {

// Asks the server for the number behind a name, creating it if needed (the 0 argument), and gives
// none when no reply comes. xcb replies are allocated with malloc, hence free as the deleter here
// and below.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                     &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads one 32-bit unit. A missing property, another type or a window already gone gives 0, which
// matches no running program's process id.
quint32 cardinalOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<quint32 *>(xcb_get_property_value(reply.get()));
}

bool viewable(xcb_connection_t *connection, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr), &free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Reads at most 256 units of four bytes, that is 1024 bytes. The text has no terminating zero, so
// its length is passed along.
QString nameOf(xcb_connection_t *connection, xcb_window_t window)
{
    const auto cookie = xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_NAME"),
                                         atom(connection, "UTF8_STRING"), 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    if (!reply)
        return QString();
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// The viewable top-level windows of the process, from the bottom of the stack up.
QList<xcb_window_t> stackOf(xcb_connection_t *connection, xcb_window_t root, quint32 pid)
{
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &free);
    QList<xcb_window_t> stack;
    if (!tree)
        return stack;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        // Windows can disappear between the listing and these two queries; the helpers then answer
        // 0 or false and the window is left out.
        if (cardinalOf(connection, children[i], pidAtom) == pid && viewable(connection, children[i]))
            stack.append(children[i]);
    }
    return stack;
}

// The colour of one pixel of the screen as shown.
QRgb pixelAt(xcb_connection_t *connection, xcb_window_t root, int x, int y)
{
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(xcb_get_image_reply(connection, cookie, nullptr),
                                                                   &free);
    // A pixel of depth 24 is expected in four bytes. Another depth or a failed read gives 0, that
    // is black, which cannot equal the colour waited for in crashFormInFront().
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) < 4)
        return 0;
    // Drops the unused top byte, so the value compares with a plain 0xRRGGBB number.
    return *reinterpret_cast<const quint32 *>(xcb_get_image_data(reply.get())) & 0xFFFFFF;
}

// The top-left corner of a top-level window on the screen.
QPoint cornerOf(xcb_connection_t *connection, xcb_window_t window)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &free);
    return reply ? QPoint(reply->x, reply->y) : QPoint();
}

xcb_window_t focusOf(xcb_connection_t *connection)
{
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

// The viewable top-level window of the process, or none.
xcb_window_t windowOf(xcb_connection_t *connection, xcb_window_t root, quint32 pid)
{
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &free);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (cardinalOf(connection, children[i], pidAtom) == pid && viewable(connection, children[i]))
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

// Sends a WM_PROTOCOLS message whose first value names WM_DELETE_WINDOW. This is a request, not a
// kill: the program goes through its own closing path, which is what the tests want to see.
void askToClose(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask delivers the event to the client that created the window. xcb queues
    // requests, so without the flush below the message could stay in the test's own buffer.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// The root window as a PNG, to look at what the operator sees.
void saveScreen(xcb_connection_t *connection, const xcb_screen_t *screen, const QString &path)
{
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                      screen->width_in_pixels, screen->height_in_pixels, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(xcb_get_image_reply(connection, cookie, nullptr),
                                                                   &free);
    if (!reply || reply->depth != 24)
        return;
    // The image borrows the reply's buffer, so it is valid only while the reply lives; copy()
    // below makes one with its own pixels.
    const QImage image(xcb_get_image_data(reply.get()), screen->width_in_pixels, screen->height_in_pixels,
                       QImage::Format_RGB32);
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.copy().save(path);
}

} // namespace

class TestStartupX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void closingTheWindowQuits_data();
    void closingTheWindowQuits();
    void crashFormInFront_data();
    void crashFormInFront();

private:
    const xcb_screen_t *screen() const;
    static QProcessEnvironment environment(const QTemporaryDir &home);
    // One connection for every row: the X server resets once its last client leaves.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection{nullptr, &xcb_disconnect};
    int m_screenNumber = 0;
    SimProgramProcess m_recorder;
};

void TestStartupX11::initTestCase()
{
    // The null name means the DISPLAY variable. xcb_connect() returns an object even on failure,
    // so the error has to be asked for.
    m_connection.reset(xcb_connect(nullptr, &m_screenNumber));
    QVERIFY2(!xcb_connection_has_error(m_connection.get()), "no X server: run under xvfb-run");
}

const xcb_screen_t *TestStartupX11::screen() const
{
    // The screens can be reached just one after the other: number 2 takes two steps from the
    // first, number 0 takes none.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
    for (int i = 0; i < m_screenNumber; ++i)
        xcb_screen_next(&screens);
    return screens.data;
}

// DISPLAY stays as inherited, so the program's windows land on the server the test watches. A
// fresh home also means no back-end hint file, so the start takes the automatic choice.
QProcessEnvironment TestStartupX11::environment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

void TestStartupX11::closingTheWindowQuits_data()
{
    QTest::addColumn<QByteArray>("indirect");  // LIBGL_ALWAYS_INDIRECT, empty: as the test got it
    QTest::addColumn<QStringList>("expected"); // further lines, in order
    QTest::newRow("OpenGL as the X server offers it") << QByteArray() << QStringList();
    // The X server refuses indirect contexts: no OpenGL, the software back end.
    QTest::newRow("indirect GL, no context")
        << QByteArray("1")
        << QStringList{"[WARN] MAIN :: contexte OpenGL impossible a creer :: render backend Software",
                       "[INFO] MAIN :: scene graph backend :: software", "[INFO] MAIN :: renderer :: Software",
                       "[INFO] Application :: new window :: show maximized"};
}

void TestStartupX11::closingTheWindowQuits()
{
    QFETCH(QByteArray, indirect);
    QFETCH(QStringList, expected);
    xcb_connection_t *const connection = m_connection.get();
    const xcb_window_t root = screen()->root;

    QTemporaryDir home;
    QProcessEnvironment env = environment(home);
    if (!indirect.isEmpty())
        env.insert(QStringLiteral("LIBGL_ALWAYS_INDIRECT"), QString::fromLatin1(indirect));
    QProcess lumora;
    lumora.setProcessEnvironment(env);
    lumora.setWorkingDirectory(home.path());
    lumora.start(QStringLiteral(LUMORA_TEST_BINARY_DIR "/lumora"), {QStringLiteral("--disable_autoupdate")});
    QVERIFY(lumora.waitForStarted());

    xcb_window_t window = XCB_WINDOW_NONE;
    // The assignment sits inside the condition, so the window found by the last try is kept for
    // the closing below.
    QTRY_VERIFY_WITH_TIMEOUT((window = windowOf(connection, root, quint32(lumora.processId()))) != XCB_WINDOW_NONE,
                             30000);
    QByteArray err;
    if (!indirect.isEmpty()) {
        // The start page has been painted once the window settled after its show.
        // No event loop here: the process's error output is read by waiting on it.
        lumora.setReadChannel(QProcess::StandardError);
        QElapsedTimer waited;
        waited.start();
        // Ends when the line arrives or after 30 seconds. A wait returns early on new output,
        // after 500 ms otherwise, and err gathers the pieces, since a read empties the process's
        // buffer.
        while (!err.contains("Main Window :: move security :: set move finished") && waited.elapsed() < 30000) {
            lumora.waitForReadyRead(500);
            err += lumora.readAllStandardError();
        }
        QVERIFY2(err.contains("Main Window :: move security :: set move finished"), err.right(3000).constData());
        saveScreen(connection, screen(),
                   QStringLiteral(LUMORA_TEST_BINARY_DIR "/screenshots/start_without_opengl.png"));
    }
    askToClose(connection, window);
    QVERIFY(lumora.waitForFinished(30000));
    QCOMPARE(lumora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumora.exitCode(), 0);

    // What the loop above already read comes first; without it the log would lack its beginning
    // and the check of the first line would fail.
    const QStringList lines = programLines(err + lumora.readAllStandardError());
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().startsWith(QLatin1String("[INFO] MAIN :: render backend choisi :: Auto (RHI defaut)")),
             qPrintable(lines.first()));
    QCOMPARE(lines.last(), QStringLiteral("[INFO] MAIN :: Quit"));
    QString missing;
    QVERIFY2(inOrder(lines,
                     {"[INFO] Application :: START LUMORA ", "[INFO] MAIN :: crashpad started",
                      "[INFO] MAIN :: scene graph backend :: ", "[INFO] MAIN :: renderer :: ",
                      "[INFO] Application :: new window :: 1", "[INFO] Application :: new window :: show maximized",
                      "[INFO] MAIN :: Quit"},
                     &missing),
             qPrintable(missing));
    QVERIFY2(inOrder(lines, expected, &missing), qPrintable(missing));
    QCOMPARE(programLinesOfFile(home.filePath(QStringLiteral(".Lumora/wzlogfile.log"))), lines);
}

void TestStartupX11::crashFormInFront_data()
{
    QTest::addColumn<bool>("livePage"); // straight to the recorder's live page
    QTest::addColumn<int>("windows");   // the program's windows on the screen
    QTest::newRow("start page") << false << 2;
    // The main window shows once the server answered, the video window over the
    // page later still.
    QTest::newRow("recorder's live page") << true << 3;
}

// A crash report waiting at start: the scan opens its form while the main
// window is being built, before that window shows. The form still ends in
// front of the program's windows with the keyboard focus, here with no window
// manager to keep a window on top.
void TestStartupX11::crashFormInFront()
{
    QFETCH(bool, livePage);
    QFETCH(int, windows);
    xcb_connection_t *const connection = m_connection.get();
    const xcb_window_t root = screen()->root;
    QStringList arguments{QStringLiteral("--disable_autoupdate")};
    if (livePage) {
        QString error;
        // A process id of 0 means not running, so the recorder is started once and then shared.
        if (!m_recorder.process().processId())
            QVERIFY2(m_recorder.start(&error), qPrintable(error));
        arguments << QStringLiteral("--url=") + m_recorder.http(QStringLiteral("/live.php"));
    }
    QTemporaryDir home;
    const QString crashes = home.filePath(QStringLiteral(".Lumora/crash_reports"));
    QVERIFY(QDir().mkpath(crashes + QStringLiteral("/pending")));
    // A dump and a .meta file with the same base name make one waiting report; a single byte of
    // content is enough for the form to open.
    for (const char *name : {"/.lumora_backlog_purged", "/pending/a.dmp", "/pending/a.meta"}) {
        QFile file(crashes + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1");
    }
    QProcess lumora;
    QProcessEnvironment env = environment(home);
    // Chromium will not start as root with its sandbox on; this turns it off, so the page can also
    // load in a container that runs the test as root.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    lumora.setProcessEnvironment(env);
    lumora.setWorkingDirectory(home.path());
    lumora.start(QStringLiteral(LUMORA_TEST_BINARY_DIR "/lumora"), arguments);
    QVERIFY(lumora.waitForStarted());

    const QString title = QStringLiteral("Lumora — Rapport d'incident");
    const quint32 pid = quint32(lumora.processId());
    // Titles are read once the expected number of windows is up: two for the start page, three for
    // the live page. Earlier, the loop below could miss one.
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(connection, root, pid).size(), windows, 60000);
    xcb_window_t form = XCB_WINDOW_NONE;
    xcb_window_t main = XCB_WINDOW_NONE;
    // Told apart by title: the form's must match exactly, and its "Lumora" does not pass for the
    // main window's "LUMORA", as the comparison minds case. A window with neither title is
    // skipped.
    for (xcb_window_t window : stackOf(connection, root, pid)) {
        const QString name = nameOf(connection, window);
        if (name == title)
            form = window;
        else if (name.startsWith(QLatin1String("LUMORA")))
            main = window;
    }
    QVERIFY(form != XCB_WINDOW_NONE && main != XCB_WINDOW_NONE);
    // stackOf() lists from the bottom up, so last() is the front window. Polled, because a window
    // may still be raised over another after the count is right.
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(connection, root, pid).last(), form, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(focusOf(connection), form, 10000);
    // Painted: the form's own background shows in its margin.
    const QPoint margin = cornerOf(connection, form) + QPoint(4, 4);
    // Read from the screen, four pixels inside the form's corner, so the check also fails while
    // the form is unpainted or covered at that spot.
    QTRY_COMPARE_WITH_TIMEOUT(pixelAt(connection, root, margin.x(), margin.y()), QRgb(0x262626), 10000);
    saveScreen(connection, screen(),
               QStringLiteral(LUMORA_TEST_BINARY_DIR "/screenshots/crash_form_in_front%1.png")
                   .arg(livePage ? QStringLiteral("_live") : QString()));

    askToClose(connection, form);
    // Closing the form must not end the program: one window fewer leaves one or two on the screen,
    // and the main window is then closed on its own.
    QTRY_COMPARE_WITH_TIMEOUT(stackOf(connection, root, pid).size(), windows - 1, 10000);
    askToClose(connection, main);
    QVERIFY(lumora.waitForFinished(30000));
    QCOMPARE(lumora.exitCode(), 0);
    // Closed by its window button: the dump is offered again at the next start.
    QVERIFY(QFileInfo::exists(crashes + QStringLiteral("/pending/a.dmp")));
}

QTEST_GUILESS_MAIN(TestStartupX11)
#include "tst_startup_x11.moc"
