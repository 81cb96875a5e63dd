// The player's road under Xvfb over a generated recordings root: the window
// started from inside the root opens it without a click (latest day, its
// cameras, the timeline's minutes, markers, alarms and previews); a click at
// 09:31:15 moves the cursor, the time code and the picture there; hovering an
// alarm shows its thumbnail popup; the shield button opens the dialog that
// checks the day, over the day as it is and with one flipped byte.
// Screenshots under build/screenshots/player/.
#include "canvas.h"
#include "integritydialog.h"
#include "playerfixture.h"
#include "recfaults.h"
#include "previewpopup.h"
#include "recordingsgenerator.h"
#include "vivezozuinferfacecontroller.h"
#include "wz_player_qmlpresentation.h"
#include "wzindexmanager.h"

#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestPlayerE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void road();

private:
    void shot(QWidget *widget, const QString &name);
    QQuickItem *find(QQuickWidget *view, const char *name);
    QPoint inView(QQuickWidget *view, QQuickItem *item, QPointF local);

    QTemporaryDir m_dir;
    QString m_root;
    QString m_journalled;  // a file of the day's hash journal
    QString m_shots;
};

namespace {
QList<QFileInfo> entries(const QStringList &paths)
{
    QList<QFileInfo> out;
    for (const QString &p : paths)
        out.append(QFileInfo(p));
    return out;
}

// The first item named name under item, through the visual tree.
QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

qreal msToX(QQuickItem *timeline, qreal ms)
{
    QVariant result;
    QMetaObject::invokeMethod(timeline, "msToX", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, ms));
    return result.toReal();
}

// Colours that are neither black nor grey: the test pattern on the canvas.
int colouredPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            if (qMax(qMax(c.red(), c.green()), c.blue()) - qMin(qMin(c.red(), c.green()), c.blue()) > 60)
                ++count;
        }
    return count;
}
}

void TestPlayerE2E::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The player's fixture day, three minutes from 09:30:00.
    RecDayPlan plan = PlayerFixture::plan();
    plan.start = QTime(9, 30, 0);
    RecordingsGenerator generator(m_dir.path(), PlayerFixture::root_name());
    m_root = generator.root();
    // Its alarms lie half a minute into their recording, apart from the markers at its start.
    const RecDay day = generator.add_day(plan);
    QVERIFY(!day.journalled.isEmpty());
    m_journalled = day.journalled.last();
    QStringList videos, audios;
    for (const RecFile &f : std::as_const(day.files))
        (f.audio ? audios : videos).append(f.data_path);
    QVERIFY(!videos.isEmpty());
    WZIndexManager index;
    // The alarm images of the day index are the pictures and their thumbnails.
    index.create_wzindexfile(day.folder, entries(videos), entries(day.alarms + day.thumbnails), entries(day.tag_files),
                             entries(audios), entries(day.previews));
    // As an AppImage copied beside the recordings.
    qputenv("APPIMAGE", QFile::encodeName(m_root + QStringLiteral("/Lumora.AppImage")));
    m_shots = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots/player");
    QVERIFY(QDir().mkpath(m_shots));
}

void TestPlayerE2E::shot(QWidget *widget, const QString &name)
{
    // Each scene renders what changed last and puts it on screen before the grab.
    for (QQuickWidget *view : widget->findChildren<QQuickWidget *>()) {
        QSignalSpy rendered(view->quickWindow(), &QQuickWindow::afterRendering);
        view->quickWindow()->update();
        QVERIFY(rendered.wait(5000));
        view->repaint();
    }
    QCoreApplication::processEvents();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap pixmap = screen->grabWindow(0);
    QVERIFY(pixmap.save(m_shots + QLatin1Char('/') + name));
}

QQuickItem *TestPlayerE2E::find(QQuickWidget *view, const char *name)
{
    return itemNamed(view->rootObject(), QLatin1String(name));
}

QPoint TestPlayerE2E::inView(QQuickWidget *view, QQuickItem *item, QPointF local)
{
    Q_UNUSED(view);
    return item->mapToScene(local).toPoint();
}

void TestPlayerE2E::road()
{
    WZ_Player_qmlpresentation window;
    window.setWindowTitle(QStringLiteral("VIVEZOZU"));
    window.resize(1600, 1000);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    VIVezozuInferfaceController *controller = window.controller();
    QQuickWidget *side = window.side_panel();
    QQuickWidget *timelineView = window.timeline_view();
    QCOMPARE(side->status(), QQuickWidget::Ready);
    QCOMPARE(timelineView->status(), QQuickWidget::Ready);

    // Opened without a click: the root, its latest day, its cameras.
    QTRY_COMPARE_WITH_TIMEOUT(controller->root_directory(), m_root, 10000);
    QCOMPARE(controller->selected_date(), QStringLiteral("2025-06-19"));
    QObject *cameras = side->rootObject()->property("camerasModel").value<QObject *>();
    QVERIFY(cameras);
    QTRY_COMPARE_WITH_TIMEOUT(cameras->property("count").toInt(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->selected_camera().isEmpty(), 10000);
    QQuickItem *calendar = find(side, "calendar");
    QVERIFY(calendar);
    QCOMPARE(calendar->property("shownYear").toInt(), 2025);
    QCOMPARE(calendar->property("shownMonth").toInt(), 5);
    QQuickItem *day19 = itemNamed(calendar, QStringLiteral("day19"));
    QVERIFY(day19 && day19->property("available").toBool());
    QVERIFY(day19->property("selected").toBool());
    QVERIFY(!itemNamed(calendar, QStringLiteral("day18"))->property("available").toBool());

    QQuickItem *loader = find(timelineView, "timelineLoader");
    QVERIFY(loader);
    QQuickItem *timeline = loader->property("item").value<QQuickItem *>();
    QVERIFY(timeline);
    QTRY_VERIFY_WITH_TIMEOUT(timeline->property("videoSegments").toList().size() >= 3, 10000);
    QVERIFY(!timeline->property("markers").toList().isEmpty());
    QVERIFY(!timeline->property("alarms").toList().isEmpty());
    QVERIFY(!timeline->property("previews").toList().isEmpty());
    QVERIFY(itemNamed(timeline, QStringLiteral("previewStrip"))->isVisible());
    // The strip's first picture has loaded and faded in.
    QTRY_VERIFY_WITH_TIMEOUT(itemNamed(timeline, QStringLiteral("previewImage"))
                                 && itemNamed(timeline, QStringLiteral("previewImage"))->opacity() == 1.0, 5000);
    QQuickItem *mark = itemNamed(timeline, QStringLiteral("markerMark"));
    QVERIFY(mark && mark->y() >= 0);
    shot(&window, QStringLiteral("01_opened.png"));

    // A click at 09:31:15 on the track.
    QList<QString> times;
    connect(controller, &VIVezozuInferfaceController::timeChanged, this,
            [&times, controller] { times << controller->current_read_time(); });
    const qreal target = (9 * 3600 + 31 * 60 + 15) * 1000.0;
    qreal x = msToX(timeline, target);
    // The pixel under the click must stand for 09:31:15 itself: zoom in about it first.
    const qreal trackY = timeline->property("trackY").toReal() + 5;
    const QPoint atTrack = inView(timelineView, timeline, QPointF(x, trackY));
    for (int i = 0; i < 40; ++i) {
        QWheelEvent wheel(QPointF(atTrack), timelineView->mapToGlobal(atTrack), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(timelineView, &wheel);
    }
    QVERIFY(timeline->property("zoomFactor").toReal() > 50);
    x = msToX(timeline, target + 500);
    const QPoint click = inView(timelineView, timeline, QPointF(x, trackY));
    QTest::mouseClick(timelineView, Qt::LeftButton, Qt::NoModifier, click);
    QTRY_VERIFY_WITH_TIMEOUT(!times.isEmpty(), 10000);
    // The first picture is the first key picture at or after 09:31:15.
    QCOMPARE(times.first(), QStringLiteral("093115"));
    QVERIFY(timeline->property("cursorShown").toBool());
    QVERIFY(qAbs(timeline->property("cursorPosition").toReal() - x) < 30);
    QQuickItem *timeCode = find(timelineView, "timeCodeText");
    QVERIFY(timeCode);
    QVERIFY2(timeCode->property("text").toString().startsWith(QStringLiteral("09:31:1")),
             qPrintable(timeCode->property("text").toString()));
    QTRY_VERIFY_WITH_TIMEOUT(colouredPixels(window.canvas()->grab().toImage()) > 100, 10000);
    shot(&window, QStringLiteral("02_clicked_093115.png"));

    // Hovering an alarm shows its thumbnail (zoomed in, the alarm half a
    // minute after a marker stands apart from it).
    QQuickItem *alarm = itemNamed(timeline, QStringLiteral("alarmMark"));
    QVERIFY(alarm);
    const QPoint onAlarm = alarm->mapToScene(QPointF(3, 12)).toPoint();
    QTest::mouseMove(timelineView, onAlarm - QPoint(0, 40));
    QTest::mouseMove(timelineView, onAlarm);
    QTRY_VERIFY_WITH_TIMEOUT(window.preview_popup()->isVisible(), 5000);
    QVERIFY(window.preview_popup()->hasImage());
    QVERIFY(window.preview_popup()->caption().startsWith(QStringLiteral("2025-06-19 ")));
    QTRY_VERIFY(window.preview_popup()->fadeAnimation()->state() == QAbstractAnimation::Stopped);
    shot(&window, QStringLiteral("03_alarm_popup.png"));
    QTest::mouseMove(timelineView, onAlarm - QPoint(0, 60));
    QTRY_VERIFY(!window.preview_popup()->isVisible());

    // The alarms and markers tabs of the side panel list the day's entries.
    const struct { const char *tab; const char *panel; const char *shot; } tabs[] = {
        {"tab_alarm", "alarmsPanel", "04_alarms.png"}, {"tab_mark", "markersPanel", "05_markers.png"}};
    for (const auto &t : tabs) {
        QQuickItem *button = find(side, t.tab);
        QVERIFY(button);
        QTest::mouseClick(side, Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QQuickItem *panel = find(side, t.panel);
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QObject *model = panel->property("model").value<QObject *>();
        QVERIFY(model);
        QTRY_VERIFY(model->property("count").toInt() > 0);
        shot(&window, QLatin1String(t.shot));
    }

    // The export button opens the export popup on the shown picture's time.
    QQuickItem *exportButton = find(timelineView, "export");
    QVERIFY(exportButton && exportButton->isEnabled());
    QTest::mouseClick(timelineView, Qt::LeftButton, Qt::NoModifier,
                      exportButton->mapToScene(QPointF(20, 20)).toPoint());
    QQuickWindow *popup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((popup = [] {
                                 for (QWindow *w : QGuiApplication::topLevelWindows())
                                     if (w->title() == QStringLiteral("Exportation") && w->isVisible())
                                         return qobject_cast<QQuickWindow *>(w);
                                 return static_cast<QQuickWindow *>(nullptr);
                             }()) != nullptr, 5000);
    QSignalSpy rendered(popup, &QQuickWindow::afterRendering);
    popup->update();
    QVERIFY(rendered.wait(5000));
    shot(&window, QStringLiteral("06_export.png"));
    popup->close();

    // The shield button checks the shown day against its hash journal: as it
    // is, then with one byte of a journalled file flipped.
    QQuickItem *shield = find(timelineView, "check");
    QVERIFY(shield && shield->isEnabled());
    const struct { bool flip; const char *verdict; const char *shot; } checks[] = {
        {false, "Intégrité validée", "07_integrity_ok.png"}, {true, "Intégrité non valide", "08_integrity_failed.png"}};
    for (const auto &c : checks) {
        if (c.flip)
            QVERIFY(RecFaults::flip_byte(m_journalled, 100));
        QTest::mouseClick(timelineView, Qt::LeftButton, Qt::NoModifier, shield->mapToScene(QPointF(20, 20)).toPoint());
        IntegrityDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = [] {
                                     for (QWidget *w : QApplication::topLevelWidgets())
                                         if (auto *d = qobject_cast<IntegrityDialog *>(w); d && d->isVisible())
                                             return d;
                                     return static_cast<IntegrityDialog *>(nullptr);
                                 }()) != nullptr, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->progress_bar()->format(), QString::fromUtf8(c.verdict), 30000);
        const QString failed = QStringLiteral("Erreur lors de la vérification du fichier : ") + QFileInfo(m_journalled).fileName();
        QCOMPARE(dialog->lines().contains(failed), c.flip);
        QCOMPARE(dialog->lines().contains(QStringLiteral("Vérification d'intégrité terminée et validée")), !c.flip);
        dialog->raise();
        shot(dialog, QLatin1String(c.shot));
        QPointer<IntegrityDialog> closing(dialog);
        dialog->button()->click();
        QTRY_VERIFY(closing.isNull());
    }
    QVERIFY(RecFaults::flip_byte(m_journalled, 100));
}

QTEST_MAIN(TestPlayerE2E)
#include "tst_player_e2e.moc"
