// The player's export road in the program under Xvfb: the toolbar's "Lecteur
// vidéo" over a generated recordings root, the export button of the shown
// day, the popup's "Exporter" in H.264, a row in "TELECHARGEMENTS" that ends
// in "Réussis" with its finished text, and the file read back by ffprobe.
// The window is kept as build/screenshots/player_export.png.
#include "browserapplication.h"
#include "canvas.h"
#include "download_presentation.h"
#include "downloaditem_presentation.h"
#include "encodeitem_presentation.h"
#include "http_singleton.h"
#include "maintoolbar.h"
#include "mainwindow.h"
#include "playerfixture.h"
#include "tabwidget.h"
#include "vivezozuinferfacecontroller.h"
#include "wz_player_qmlpresentation.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

class TestPlayerExportE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void export_reaches_the_download_tab();

private:
    QTemporaryDir m_tmp;
    QString m_root;
};

namespace {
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

QQuickWindow *shownPopup()
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w->title() == QStringLiteral("Exportation") && w->isVisible())
            return qobject_cast<QQuickWindow *>(w);
    }
    return nullptr;
}

qreal msToX(QQuickItem *timeline, qreal ms)
{
    QVariant result;
    QMetaObject::invokeMethod(timeline, "msToX", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, ms));
    return result.toReal();
}

void clickItem(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}
} // namespace

void TestPlayerExportE2E::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    const RecDay day = PlayerFixture::write(m_tmp.path(), &m_root);
    if (day.files.isEmpty())
        QSKIP("the ffmpeg program could not make the fixture's sound");
    // Started from inside the root, the player opens it without a click.
    qputenv("APPIMAGE", QFile::encodeName(m_root + QStringLiteral("/Lumora.AppImage")));
    QSettings(QStringLiteral("Korvane"), QStringLiteral("VIVezozu"))
        .setValue("export/lastDir", m_tmp.path() + QStringLiteral("/out"));
}

void TestPlayerExportE2E::export_reaches_the_download_tab()
{
    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    window->resize(1600, 1000);
    window->move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The toolbar's player.
    QAction *player = nullptr;
    for (QAction *action : window->get_main_toolbar()->actions()) {
        if (action->text() == QStringLiteral("Lecteur vidéo"))
            player = action;
    }
    QVERIFY(player);
    player->trigger();
    auto *panel = window->findChild<WZ_Player_qmlpresentation *>();
    QVERIFY(panel);
    VIVezozuInferfaceController *controller = panel->controller();
    QTRY_COMPARE_WITH_TIMEOUT(controller->root_directory(), m_root, 10000);
    QCOMPARE(controller->selected_date(), QStringLiteral("2025-06-19"));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->selected_camera().isEmpty(), 20000);

    // A click on the day's track at 12:00:10 shows its picture (zoomed in
    // about it first, so that the pixel under the click stands for it).
    QQuickWidget *view = panel->timeline_view();
    QQuickItem *loader = itemNamed(view->rootObject(), QStringLiteral("timelineLoader"));
    QVERIFY(loader);
    QQuickItem *timeline = loader->property("item").value<QQuickItem *>();
    QVERIFY(timeline);
    QTRY_VERIFY_WITH_TIMEOUT(!timeline->property("videoSegments").toList().isEmpty(), 10000);
    const qreal target = (12 * 3600 + 10) * 1000.0;
    const qreal trackY = timeline->property("trackY").toReal() + 5;
    const QPoint atTrack = timeline->mapToScene(QPointF(msToX(timeline, target), trackY)).toPoint();
    for (int i = 0; i < 40; ++i) {
        QWheelEvent wheel(QPointF(atTrack), view->mapToGlobal(atTrack), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      timeline->mapToScene(QPointF(msToX(timeline, target + 500), trackY)).toPoint());
    // The export starts from the time of the picture on screen.
    QTRY_VERIFY_WITH_TIMEOUT(panel->canvas()->status().get_timestamp().startsWith(QStringLiteral("2025-06-19 12:00:10")), 20000);

    // The export button of the shown day opens the popup on the picture's time.
    QQuickItem *exportButton = itemNamed(view->rootObject(), QStringLiteral("export"));
    QVERIFY(exportButton);
    QTRY_VERIFY_WITH_TIMEOUT(exportButton->isEnabled(), 20000);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, exportButton->mapToScene(QPointF(20, 20)).toPoint());
    QQuickWindow *popup = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((popup = shownPopup()) != nullptr, 5000);
    QQuickItem *content = popup->contentItem();
    QQuickItem *begin = itemNamed(content, QStringLiteral("beginField"));
    QQuickItem *end = itemNamed(content, QStringLiteral("endField"));
    QQuickItem *format = itemNamed(content, QStringLiteral("formatBox"));
    QQuickItem *sound = itemNamed(content, QStringLiteral("audioSwitch"));
    QQuickItem *go = itemNamed(content, QStringLiteral("exportButton"));
    QVERIFY(begin && end && format && sound && go);
    QCOMPARE(format->property("currentIndex").toInt(), 0); // "H.264 (.mp4)"
    // Five seconds with the recording's sound.
    const QTime from = QTime::fromString(begin->property("displayText").toString(), QStringLiteral("HH:mm:ss"));
    QCOMPARE(from, QTime(12, 0, 10));
    clickItem(popup, sound);
    QTRY_VERIFY(sound->property("checked").toBool());
    end->setProperty("text", from.addSecs(5).toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(end->property("displayText").toString(), QStringLiteral("12:00:15"));
    QVERIFY(go->isEnabled());
    clickItem(popup, go);
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 5000);

    // A row in the download tab, made current, that ends under "Réussis".
    Download_presentation *downloads = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((downloads = window->findChild<Download_presentation *>()) != nullptr, 5000);
    TabWidget *tabs = window->get_tab_widget();
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("TELECHARGEMENTS"));
    QTRY_COMPARE_WITH_TIMEOUT(downloads->succeeded_items().size(), 1, 60000);
    QVERIFY(downloads->failed_items().isEmpty());
    Presentation_Interface *done = downloads->succeeded_items().first();
    QVERIFY(done->isSucceeded());
    const QString out = done->get_filename();
    QCOMPARE(QFileInfo(out).absolutePath(), m_tmp.path() + QStringLiteral("/out"));
    QVERIFY(out.endsWith(QStringLiteral("_H264.mp4")));
    // Its finished text: the size of the file it wrote, not the last progress.
    QVERIFY(QFileInfo(out).size() > 0);
    QCOMPARE(done->downloadInfoLabel->text(), done->sizeText(QFileInfo(out).size()));
    // Nothing but the export in its folder.
    QCOMPARE(QDir(m_tmp.path() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(out).fileName()});

    if (QTabWidget *lists = downloads->findChild<QTabWidget *>())
        lists->setCurrentIndex(0);
    QTest::qWait(300); // let the window paint the finished row for the picture
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const QString folder = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/player_export.png")));

    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_name,nb_read_frames", "-of",
                        "csv=p=0", out});
    QVERIFY(p.waitForFinished(30000));
    const QStringList streams = QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(streams.size(), 2);
    // Five seconds at 25 pictures a second, and the first picture of the end second.
    QCOMPARE(streams.at(0), QStringLiteral("h264,126"));
    QVERIFY(streams.at(1).startsWith("aac"));
    window->close();
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestPlayerExportE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_export_e2e.moc"
