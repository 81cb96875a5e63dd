// The main window's events as a web view passes them to its page's native
// overlays: moves, resizes, hide and show, activation, and what the page is told.
#include "audiostream.h"
#include "canvas.h"
#include "plugincontroller.h"
#include "videoplugin.h"
#include "webpage.h"
#include "webview.h"

#include <QApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

#include <csignal>

#include <SDL.h>

namespace {

// A view with two overlays (ids 3 and 7) whose messages to the page are recorded.
struct Fixture
{
    // Id 7 is added before 3 on purpose: hideAndShow() expects the messages in the order 3, 7, so
    // the controller must go by id and not by insertion. Each overlay starts shown, so a later
    // hide is visible to the tests.
    Fixture()
    {
        view = std::make_unique<WebView>(false, QString(), nullptr, false);
        for (int id : {7, 3}) {
            // Height comes before width here: 90, 160 gives the QSize(160, 90) that move() checks.
            // The x offset depends on the id, so overlay 3 sits at 30 and overlay 7 at 70.
            auto *p = new VideoPlugin(QStringLiteral("h264"), QStringLiteral("127.0.0.1"), QStringLiteral("https"),
                                      QStringLiteral("/video?id=%1").arg(id), id, 90, 160, 10 * id, 20, 443);
            p->create_and_set_display(nullptr, QRect(100, 50, 800, 600), false);
            p->get_canvas()->show();
            // The overlay is also the context object, so the connection ends with it. The id is
            // captured by value because the loop variable is gone by the time a message arrives.
            QObject::connect(p, &VideoPlugin::send_mesg, p, [this, id](const QJsonObject &m) {
                // Stream status lines ("disconnecting" at unload) are not the view's business.
                if (m.value(QStringLiteral("mesg_type")) == QLatin1String("plugin_message"))
                    return;
                // A move message of overlay 3 is recorded as "3:video_plugins_position:move", so
                // one string comparison covers sender, type, event and order.
                sent << QStringLiteral("%1:%2:%3")
                            .arg(id)
                            .arg(m.value(QStringLiteral("mesg_type")).toString(),
                                 m.value(QStringLiteral("event_type")).toString());
            });
            controller()->add_video_plugin(id, p);
        }
    }
    PluginController *controller() const { return view->get_plugin_controller(); }
    // The lookup is not checked before it is dereferenced: ask only for ids that are still
    // registered, not after an auto reload or unload_video_plugin() has removed them.
    Canvas *canvas(int id) const { return controller()->get_video_plugin(id)->get_canvas(); }

    // Declared first, so it outlives the overlays, which tell the page when they stop.
    QStringList sent;
    std::unique_ptr<WebView> view;
};

} // namespace

// Qt Test runs a slot once per row of its matching _data() slot, and QFETCH reads the row by
// column name. The class has no members: each run builds its own view, so nothing carries over
// from one row to the next.
class TestWebViewOverlays : public QObject
{
    Q_OBJECT
private slots:
    void move_data();
    void move();
    void resize_data();
    void resize();
    void hideAndShow_data();
    void hideAndShow();
    void activation();
    void withoutOverlays();
    void urlShow();
    void ctrlWheel();
    void terminationSignalsLeftToTheSystem();
};

void TestWebViewOverlays::move_data()
{
    QTest::addColumn<bool>("placedByPage");
    QTest::newRow("placed by the view") << false;
    QTest::newRow("placed by the page") << true;
}

void TestWebViewOverlays::move()
{
    QFETCH(bool, placedByPage);
    Fixture f;
    f.view->set_plugins_placed_by_page(placedByPage);
    const QPoint before = f.canvas(3)->pos();
    // The arguments are the old and the new window position; the overlays shift by the difference,
    // here 25 to the right and 5 up.
    f.view->event_window_move(QPoint(0, 0), QPoint(25, -5));
    QCOMPARE(f.canvas(3)->pos(), placedByPage ? before : before + QPoint(25, -5));
    QCOMPARE(f.canvas(3)->size(), QSize(160, 90));
    QVERIFY(!f.canvas(3)->isVisible() && !f.canvas(7)->isVisible());
    QVERIFY(!f.canvas(3)->run_control()->is_paused());
    // One message for the view, through the last overlay moved.
    QCOMPARE(f.sent, placedByPage ? QStringList() : QStringList{"7:video_plugins_position:move"});

    // Cleared so that the end of the move is judged alone: it must send its message in both rows,
    // even where the page places the overlays and the move itself sent nothing.
    f.sent.clear();
    f.view->event_window_move_finished();
    QCOMPARE(f.sent, QStringList{"7:video_plugins_position:move"});
}

void TestWebViewOverlays::resize_data()
{
    QTest::addColumn<bool>("autoReload");
    QTest::addColumn<QString>("keyFrame");
    QTest::addColumn<QString>("expectedTimestamp");
    // With auto reload the key frame time wins over the frame time, and the frame time serves only
    // when the key frame time is empty. Without auto reload no timestamp is kept.
    QTest::newRow("auto reload, key frame time") << true << "2026-12-26 10:00:00.040" << "2026-12-26 10:00:00.040";
    QTest::newRow("auto reload, frame time") << true << "" << "2026-12-26 10:00:01.000";
    QTest::newRow("no auto reload") << false << "2026-12-26 10:00:00.040" << "";
}

void TestWebViewOverlays::resize()
{
    QFETCH(bool, autoReload);
    QFETCH(QString, keyFrame);
    QFETCH(QString, expectedTimestamp);
    Fixture f;
    f.view->set_page_auto_reload(autoReload);
    // Both overlays get the same times, so the expected timestamp does not depend on which of them
    // the controller reads.
    for (int id : {3, 7}) {
        f.canvas(id)->status().set_keyframe_timestamp(keyFrame);
        f.canvas(id)->status().set_timestamp(QStringLiteral("2026-12-26 10:00:01.000"));
    }
    QResizeEvent event(QSize(900, 700), QSize(800, 600));
    f.view->event_window_resize(&event);
    QCOMPARE(f.sent, QStringList{"7:video_plugins_position:resize"});
    QCOMPARE(f.view->is_need_reload(), autoReload);
    QCOMPARE(f.controller()->get_reload_timestamp(), expectedTimestamp);
    QCOMPARE(f.view->is_window_hidden(), false);
    if (autoReload) {
        // Unloaded at once; a second resize changes nothing more.
        QCOMPARE(f.controller()->video_plugin_count(), 0);
        f.view->event_window_resize(&event);
        QCOMPARE(f.sent.size(), 1);
    } else {
        QCOMPARE(f.controller()->video_plugin_count(), 2);
        QVERIFY(!f.canvas(3)->isVisible() && !f.canvas(3)->run_control()->is_paused());
    }
}

void TestWebViewOverlays::hideAndShow_data()
{
    QTest::addColumn<QString>("audioUrl");
    QTest::addColumn<bool>("keepsPlaying");
    QTest::newRow("recording") << "/cgi-bin/playback/audio?id=1" << true;
    QTest::newRow("live") << "/cgi-bin/live/audio?id=1" << false;
}

void TestWebViewOverlays::hideAndShow()
{
    QFETCH(QString, audioUrl);
    QFETCH(bool, keepsPlaying);
    Fixture f;
    // A server that never answers: the stream runs until it is stopped.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    auto *audio = new AudioStream(QStringLiteral("http"), QStringLiteral("127.0.0.1"), audioUrl,
                                  QString::number(silent.serverPort()), QStringLiteral("aac"), false);
    f.controller()->audio_stream = audio;
    audio->start();
    // The thread must be running before the window is hidden, or the stop expected in the live row
    // would prove nothing.
    QTRY_VERIFY(audio->isRunning());

    f.view->event_window_hide();
    QVERIFY(f.view->is_window_hidden());
    QVERIFY(!f.canvas(3)->isVisible() && f.canvas(3)->run_control()->is_paused());
    // QThread::wait() returns true once the thread has ended. A recording must still run after 200
    // ms, so the wait gives false; a live stream has up to 5 seconds to end and gives true.
    QCOMPARE(audio->wait(keepsPlaying ? 200 : 5000), !keepsPlaying);

    f.view->event_window_show();
    QVERIFY(!f.view->is_window_hidden());
    QVERIFY(f.canvas(3)->isVisible() && f.canvas(7)->isVisible());
    QCOMPARE(f.sent, (QStringList{"3:video_plugins_position:move", "7:video_plugins_position:move"}));
    QTRY_VERIFY(audio->isRunning());
}

void TestWebViewOverlays::activation()
{
    Fixture f;
    // The fixture leaves the canvases shown, so they are hidden first; otherwise activation would
    // have nothing visible to change. Overlay 7 in full screen must then keep overlay 3 hidden as
    // well.
    f.canvas(3)->hide();
    f.canvas(7)->hide();
    f.canvas(7)->input_control()->set_fullscreen(true);
    f.view->event_window_activate();
    QVERIFY(!f.canvas(3)->isVisible());

    f.canvas(7)->input_control()->set_fullscreen(false);
    f.view->event_window_activate();
    QVERIFY(f.canvas(3)->isVisible() && f.canvas(7)->isVisible());
}

void TestWebViewOverlays::withoutOverlays()
{
    // With no overlay registered there is none to carry a position message, and each of these
    // events must pass without one.
    WebView view(false, QString(), nullptr, false);
    QResizeEvent event(QSize(900, 700), QSize(800, 600));
    view.event_window_move(QPoint(0, 0), QPoint(10, 10));
    view.event_window_move_finished();
    view.event_window_resize(&event);
    view.event_window_resize_finished();
    QVERIFY(!view.is_need_reload());
    QCOMPARE(view.get_plugin_controller()->video_plugin_count(), 0);
}

void TestWebViewOverlays::urlShow()
{
    Fixture f;
    f.view->event_window_url_show(true, 40);
    // Checked before the event loop runs again, so no timer can have shown the overlay yet.
    QVERIFY(f.canvas(3)->run_control()->is_paused() && !f.canvas(3)->isVisible());
    // An overlay removed meanwhile: its timer finds nothing.
    f.view->unload_video_plugin(7);
    QTRY_COMPARE(f.sent, QStringList{"3:video_plugins_position:move"});
    QVERIFY(!f.canvas(3)->run_control()->is_paused());

    // While the window is hidden nothing is hidden and no timer starts.
    f.sent.clear();
    f.view->event_window_hide();
    // Shown by hand after the window was hidden, so that a hide by the next call would be noticed.
    f.canvas(3)->setVisible(true);
    f.view->event_window_url_show(true, 40);
    QVERIFY(f.canvas(3)->isVisible());
    // A fixed wait is needed: QTRY_COMPARE would succeed at once on the list that is still empty,
    // before a wrongly started timer could fire.
    QTest::qWait(400);
    QCOMPARE(f.sent, QStringList());
}

namespace {
// Stands for the engine's render widget: counts the wheel events it gets.
class WheelCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *) override { ++wheels; }
};
} // namespace

void TestWebViewOverlays::ctrlWheel()
{
    WebView view(false, QString(), nullptr, false);
    auto *child = new WheelCounter(&view);
    auto wheel = [child]() {
        // The wheel event carries the Ctrl modifier every time, yet the first one must reach the
        // child. What blocks it is the key press seen earlier, not the modifier in the event.
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(child, &e);
    };
    // The keys are sent to the child, not to the view, so the view has to notice them on their way
    // to a widget inside it.
    auto key = [child](QEvent::Type type) {
        QKeyEvent e(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(child, &e);
    };
    wheel();
    QCOMPARE(child->wheels, 1);
    key(QEvent::KeyPress);
    wheel();
    QCOMPARE(child->wheels, 1); // Ctrl held: the page never zooms
    key(QEvent::KeyRelease);
    wheel();
    QCOMPARE(child->wheels, 2);
}

// A page initialises SDL; SIGTERM and SIGINT must still end the program.
void TestWebViewOverlays::terminationSignalsLeftToTheSystem()
{
    // SDL takes the signals over at its first start, only where they are at
    // their default: start it afresh with the test runner's handlers set aside.
    SDL_Quit();
    struct sigaction runner[2] {};
    const int watched[2] = {SIGTERM, SIGINT};
    for (int i = 0; i < 2; ++i) {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(watched[i], &byDefault, &runner[i]);
    }
    // The result is only noted inside the block, because a failing QVERIFY returns from the
    // function at once and would skip putting the runner's handlers back.
    bool untouched = true;
    {
        // Declared before the page, so it is destroyed after it: a web engine profile must outlive
        // its pages.
        QWebEngineProfile profile;
        WebPage page(&profile, nullptr);
        for (int signo : watched) {
            // With a null new action, sigaction() only reads the current handler and changes
            // nothing.
            struct sigaction current {};
            ::sigaction(signo, nullptr, &current);
            untouched = untouched && current.sa_handler == SIG_DFL;
        }
    }
    for (int i = 0; i < 2; ++i)
        ::sigaction(watched[i], &runner[i], nullptr);
    QVERIFY(untouched);
}

// The moc include that follows is required because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestWebViewOverlays)
#include "tst_webview_overlays.moc"

