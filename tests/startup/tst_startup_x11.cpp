#include "startuplog.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The real program on an X server (xvfb-run), closed the way a window manager
// closes a window: a WM_DELETE_WINDOW message to its top-level window.
namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                     &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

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

void askToClose(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

} // namespace

class TestStartupX11 : public QObject
{
    Q_OBJECT
private slots:
    void closingTheWindowQuits();
};

void TestStartupX11::closingTheWindowQuits()
{
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                            &xcb_disconnect);
    QVERIFY2(!xcb_connection_has_error(connection.get()), "no X server: run under xvfb-run");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess lumora;
    lumora.setProcessEnvironment(env);
    lumora.setWorkingDirectory(home.path());
    lumora.start(QStringLiteral(LUMORA_TEST_BINARY_DIR "/lumora"), {QStringLiteral("--disable_autoupdate")});
    QVERIFY(lumora.waitForStarted());

    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((window = windowOf(connection.get(), root, quint32(lumora.processId()))) != XCB_WINDOW_NONE,
                             30000);
    askToClose(connection.get(), window);
    QVERIFY(lumora.waitForFinished(30000));
    QCOMPARE(lumora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumora.exitCode(), 0);

    const QStringList lines = programLines(lumora.readAllStandardError());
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
    QCOMPARE(programLinesOfFile(home.filePath(QStringLiteral(".Lumora/wzlogfile.log"))), lines);
}

QTEST_APPLESS_MAIN(TestStartupX11)
#include "tst_startup_x11.moc"
