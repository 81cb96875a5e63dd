/*
 * Scripts full-screen entries, exits, waits and unloads of overlays held by a PluginController,
 * then checks what was logged, which shadow is left and whether the overlay is shown. swap_data()
 * gives each case as text steps, and swap() turns those steps into signals emitted on the overlay
 * or its shadow. order() covers several overlays at once: id order, hiding and teardown. Both
 * tests capture the log and use in_order() to check the sequence of events in it.
 */
#include "plugincontroller.h"

#include "../support/logcapture.h"
#include "canvas.h"
#include "videoplugin.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// The registry's full-screen swap to the best stream, with the real 3000 ms
// deadline. The canvases point at a closed loopback port: they never get a
// picture, so the test says when the shadow's first picture arrives.
class TestPluginController : public QObject
{
    Q_OBJECT
private slots:
    void swap_data();
    void swap();
    void order();
};

namespace {

// Returns a raw pointer that both tests hand straight to add_video_plugin() and never delete
// themselves. Only with `best` set does the description carry a second address, which is what the
// "no best stream" row leaves out.
VideoPlugin *overlay(int id, bool best)
{
    OverlayDescription d;
    d.codec = QStringLiteral("h264");
    d.ip = QStringLiteral("127.0.0.1");
    d.proto = QStringLiteral("http");
    d.url = QStringLiteral("/sd");
    d.video_id = id;
    d.height = 90;
    d.width = 160;
    d.left = 10;
    d.top = 20;
    d.videoport = 9;
    if (best)
        d.best_videostream_url = QStringLiteral("/hd");
    auto *p = new VideoPlugin(d);
    p->create_and_set_display(nullptr, QRect(0, 0, 800, 600), false);
    // Shown before the registry sees it, so a row that expects a hidden overlay passes only if the
    // swap hid it.
    p->show_display();
    return p;
}

// Lines of `lines` that contain the parts, in that order.
bool in_order(const QStringList &lines, const QStringList &parts)
{
    // Index of the next part to find. One line advances it by one at most, and other lines may lie
    // between: for parts a, b the lines "b", "a", "b" move it 0, 1, 2 and match, while "b", "a"
    // end at 1 and fail.
    int at = 0;
    for (const QString &l : lines) {
        if (at < parts.size() && l.contains(parts.at(at)))
            ++at;
    }
    return at == parts.size();
}

} // namespace

// A step is "name" or "name:milliseconds". `lines` must appear in the given order, `absent` must
// not appear, and the last two columns give the state once the script has run.
void TestPluginController::swap_data()
{
    QTest::addColumn<bool>("best");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("absent");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<bool>("visible");
    const QString entered = QStringLiteral("on_plugin_entered_fullscreen :: id 4");
    const QString started = QStringLiteral("shadow started for id 4 :: timeout armed 3000 ms");
    const QString timeout = QStringLiteral(
        "[WARN] Plugin Controller :: best stream timeout :: HD shadow did not emit stream_ready within 3000 ms :: id 4 :: cleaning up shadow");
    const QString done = QStringLiteral("SD→HD swap done :: id 4");
    const QString deleted = QStringLiteral("destroy best stream plugin :: delete shadow 4");
    QTest::newRow("no best stream") << false << QStringList{"enter", "wait:100"}
                                    << QStringList{entered, "no best stream for id 4 :: swap disabled"}
                                    << QStringLiteral("shadow started") << false << true;
    // Waits 300 ms past the deadline: the shadow must be gone and the overlay still shown.
    QTest::newRow("timeout") << true << QStringList{"enter", "wait:3300"}
                             << QStringList{entered, started, timeout, deleted} << done << false << true;
    // The picture comes 1 ms before the deadline, and the wait then runs past it, so a timer left
    // armed would log the timeout.
    QTest::newRow("ready at 2999 ms") << true << QStringList{"enter", "ready:2999", "wait:3400"}
                                      << QStringList{started, "SD→HD swap start :: id 4", done} << timeout
                                      << true << false;
    // 500 + 3000 ms passes the deadline of a shadow already deleted by the exit, so the exit has
    // to stop the timer as well.
    QTest::newRow("exit while starting") << true << QStringList{"enter", "wait:500", "exit_sd", "wait:3000"}
                                         << QStringList{started, "on_plugin_exited_fullscreen :: id 4", deleted}
                                         << timeout << false << true;
    // After the swap the shadow is the one on screen, so the exit signal comes from it and the
    // overlay must return.
    QTest::newRow("exit after the swap") << true << QStringList{"enter", "ready:100", "wait:300", "exit_hd", "wait:100"}
                                         << QStringList{done, "on_hd_shadow_exited_fullscreen :: user requested exit :: id 4", deleted}
                                         << timeout << false << true;
    QTest::newRow("second entry") << true << QStringList{"enter", "enter", "exit_sd"}
                                  << QStringList{started, "shadow already exists for id 4 :: skipping", deleted}
                                  << timeout << false << true;
    // The overlay itself is destroyed here, so the final `visible` value is not compared.
    QTest::newRow("unload while starting") << true << QStringList{"enter", "wait:200", "unload", "wait:3000"}
                                           << QStringList{started, deleted, "delete plugin 4", "VideoPlugin :: destroy 4"}
                                           << timeout << false << false;
}

void TestPluginController::swap()
{
    QFETCH(bool, best);
    QFETCH(QStringList, script);
    QFETCH(QStringList, lines);
    QFETCH(QString, absent);
    QFETCH(bool, shadow);
    QFETCH(bool, visible);
    PluginController registry;
    VideoPlugin *sd = overlay(4, best);
    registry.add_video_plugin(4, sd);
    LogCapture log;
    for (const QString &step : script) {
        const QString name = step.section(QLatin1Char(':'), 0, 0);
        // A step without a colon yields an empty section, which converts to 0.
        const int ms = step.section(QLatin1Char(':'), 1).toInt();
        if (name == QLatin1String("enter")) {
            emit sd->entered_fullscreen();
        } else if (name == QLatin1String("ready")) {
            QVERIFY(registry.get_shadow(4));
            // Guarded pointer: the shadow may be deleted before the timer fires, and the lambda
            // then does nothing.
            QPointer<VideoPlugin> hd = registry.get_shadow(4);
            // A coarse timer may drift by about 5 %, enough to carry 2999 ms past the 3000 ms
            // deadline. The timer only fires while a later "wait" step runs the event loop.
            QTimer::singleShot(ms, Qt::PreciseTimer, &registry, [hd] {
                if (hd)
                    emit hd->stream_ready();
            });
        } else if (name == QLatin1String("wait")) {
            QTest::qWait(ms);
        } else if (name == QLatin1String("exit_sd")) {
            emit sd->exited_fullscreen();
        } else if (name == QLatin1String("exit_hd")) {
            QVERIFY(registry.get_shadow(4));
            emit registry.get_shadow(4)->exited_fullscreen();
        } else if (name == QLatin1String("unload")) {
            registry.destroy_video_plugin(4);
        }
    }
    QVERIFY2(in_order(log.texts(), lines), qPrintable(log.matching(QStringLiteral("Plugin Controller")).join('\n')));
    QVERIFY(!log.has(absent));
    QCOMPARE(registry.get_shadow(4) != nullptr, shadow);
    // No row may leave a timer behind, whichever way the swap ended.
    QCOMPARE(registry.has_best_stream_timer(4), false);
    // After "unload" `sd` points to a deleted object, so the registry is asked before it is used.
    if (registry.has_video_plugin(4))
        QCOMPARE(!sd->is_hidden(), visible);
}

void TestPluginController::order()
{
    PluginController registry;
    LogCapture log;
    registry.destroy_all_video_plugins();
    QCOMPARE(log.texts(), QStringList());
    // Added out of order on purpose: the ids must come back sorted as -3, 2, 5, with the negative
    // one first.
    for (int id : {5, -3, 2})
        registry.add_video_plugin(id, overlay(id, true));
    QCOMPARE(registry.first_video_plugin(), registry.get_video_plugin(-3));
    QCOMPARE(registry.get_video_plugin_ids(), (QList<int>{-3, 2, 5}));
    emit registry.get_video_plugin(2)->entered_fullscreen();
    QVERIFY(registry.get_shadow(2));
    // Hiding all the overlays must leave a running shadow shown.
    registry.hide_all_plugins();
    QVERIFY(!registry.get_shadow(2)->is_hidden());
    // Drops the lines of the set-up, so the order below is that of the teardown alone.
    log.clear();
    registry.destroy_all_video_plugins();
    // Every stream stops before the first canvas goes: the shadow first, then the overlays by id.
    QVERIFY(in_order(log.texts(), {"best stream signal stop :: id 2", "destroy 2", "signal stop :: id -3",
                                   "signal stop :: id 2", "signal stop :: id 5", "destroy -3", "destroy 2", "destroy 5"}));
    QVERIFY(registry.is_empty());
    QVERIFY(!registry.get_shadow(2));
}

QTEST_MAIN(TestPluginController)
#include "tst_plugincontroller.moc"
