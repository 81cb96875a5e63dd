#include "../support/logcapture.h"
#include "integritycheck.h"
#include "integritydialog.h"
#include "wzindexcontroller.h"
#include "playerdayfixture.h"

#include <QThreadPool>
#include <QtTest>

// The cameras of a day read on the pool, the newest request alone applied,
// and the maintenance actions on the day (re-indexing, integrity, export).
class TestPlayerCameras : public QObject
{
    Q_OBJECT
private slots:
    void failures_data();
    void failures();
    void current_index_fills_the_lists();
    void camera_files_rebuild_the_table();
    void nested_camera_files();
    void stale_index_asks_one_reindex();
    void only_the_newest_request_applies();
    void no_result_reaches_a_destroyed_controller();
    void index_failure_is_shown();
    void reindex_of_empty_days_tells_once();
    void full_reindex_twice();
    void integrity_one_dialog_at_a_time();
    void export_needs_a_shown_frame();
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }
};

void TestPlayerCameras::failures_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("error");
    QTest::newRow("no root") << "" << "2025-06-19" << "Le répertoire principal est vide.";
    QTest::newRow("missing day") << "ROOT" << "2025-06-18" << "Le dossier ROOT/2025-06-18 n'existe pas.";
    QTest::newRow("day without folder") << "ROOT" << "2025-06-20"
                                        << "Aucun enregistrement trouvé dans le dossier ROOT/2025-06-20";
}

void TestPlayerCameras::failures()
{
    QFETCH(QString, root);
    QFETCH(QString, date);
    QFETCH(QString, error);

    PlayerDayFixture fx;
    const QString video = fx.recording("2025-06-19", "093000", 12);
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}});
    fx.index("2025-06-19", {video});
    fx.file("2025-06-20/index.wznfo");
    root.replace("ROOT", fx.root);
    error.replace("ROOT", fx.root);

    VIVezozuInferfaceController c;
    RecordingPlayerPrompter prompter;
    c.set_prompter(&prompter);
    QCOMPARE(load_day(c, fx.root, "2025-06-19"), QStringList{"Quai 12"});
    QCOMPARE(c.day_video_files().size(), 1);
    if (root.isEmpty()) {
        VIVezozuInferfaceController fresh;
        QCOMPARE(load_day(fresh, QString(), date), QStringList{"error: " + error});
        return;
    }
    QCOMPARE(load_day(c, root, date), QStringList{"error: " + error});
    // A failure empties the table and the day lists.
    QVERIFY(c.camera_table().isEmpty());
    QVERIFY(c.day_video_files().isEmpty());
}

void TestPlayerCameras::current_index_fills_the_lists()
{
    // Index names camera 12 only; camera 3 has video and gets a default name.
    PlayerDayFixture fx;
    const QString a = fx.recording("2025-06-19", "093000", 3);
    const QString b = fx.recording("2025-06-19", "093000", 12);
    const QString c3 = fx.recording("2025-06-19", "093100", 3);
    const QString audio = fx.recording("2025-06-19", "093000", 3, ".wzaudio");
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}});
    fx.index("2025-06-19", {a, b, c3}, {}, {}, {audio});

    VIVezozuInferfaceController c;
    QStringList names = load_day(c, fx.root, "2025-06-19");
    names.sort();
    QCOMPARE(names, (QStringList{"Camera 3", "Quai 12"}));
    QCOMPARE(c.camera_table().value(3), QString("Camera 3"));
    QCOMPARE(c.day_video_files().size(), 3);
    QCOMPARE(c.day_video_files().at(2).filePath(), c3);
    QCOMPARE(c.day_audio_files().size(), 1);
    QCOMPARE(c.cameras_request_id(), 1);
}

void TestPlayerCameras::camera_files_rebuild_the_table()
{
    // index.wznfo names two cameras, three camera files name three: the table
    // is rebuilt from all four files in name order (index.wznfo last, so its
    // names win) and index.wznfo is written again.
    PlayerDayFixture fx;
    const QString video = fx.recording("2025-06-19", "093000", 1);
    fx.nfo("2025-06-19/index.wznfo", {{1, "Ancien 1"}, {2, "Deux"}});
    fx.nfo("2025-06-19/1_20250619_093000.wznfo", {{1, "Un"}});
    fx.nfo("2025-06-19/2_20250619_093000.wznfo", {{2, "Deux"}});
    fx.nfo("2025-06-19/3_20250619_093000.wznfo", {{3, "Trois"}});
    fx.index("2025-06-19", {video});

    VIVezozuInferfaceController c;
    QStringList names = load_day(c, fx.root, "2025-06-19");
    names.sort();
    QCOMPARE(names, (QStringList{"Ancien 1", "Deux", "Trois"}));
    const QHash<int, QString> written =
        WZFile::check_and_parse_nfo_file(QFileInfo(fx.day("2025-06-19") + "/index.wznfo"), {});
    QCOMPARE(written, (QHash<int, QString>{{1, "Ancien 1"}, {2, "Deux"}, {3, "Trois"}}));

    // A day with only its index.wznfo reads that file alone and writes nothing.
    PlayerDayFixture only;
    const QString v = only.recording("2025-06-19", "093000", 5);
    only.nfo("2025-06-19/index.wznfo", {{5, "Cinq"}});
    only.index("2025-06-19", {v});
    const QDateTime before = QFileInfo(only.day("2025-06-19") + "/index.wznfo").lastModified();
    LogCapture log;
    QCOMPARE(load_day(c, only.root, "2025-06-19"), QStringList{"Cinq"});
    QVERIFY(!log.has("get cameras for date :: wznfo path "));
    QCOMPARE(QFileInfo(only.day("2025-06-19") + "/index.wznfo").lastModified(), before);
}

void TestPlayerCameras::nested_camera_files()
{
    // No camera index in the day folder: those of its time folders count, and
    // the merged table is written as the day's index.wznfo.
    PlayerDayFixture fx;
    const QString video = fx.recording("2025-06-19", "093000", 4);
    fx.nfo("2025-06-19/093000/4_20250619_093000.wznfo", {{4, "Parking"}});
    fx.index("2025-06-19", {video});
    VIVezozuInferfaceController c;
    QCOMPARE(load_day(c, fx.root, "2025-06-19"), QStringList{"Parking"});
    QCOMPARE(WZFile::check_and_parse_nfo_file(QFileInfo(fx.day("2025-06-19") + "/index.wznfo"), {}),
             (QHash<int, QString>{{4, "Parking"}}));
}

void TestPlayerCameras::stale_index_asks_one_reindex()
{
    PlayerDayFixture fx;
    const QString a = fx.recording("2025-06-19", "093000", 12);
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}});
    fx.index("2025-06-19", {a});
    // A minute recorded after the index was written makes it stale.
    fx.recording("2025-06-19", "093100", 12);

    VIVezozuInferfaceController c;
    QSignalSpy started(&c, &VIVezozuInferfaceController::startIndexGeneration);
    QSignalSpy generated(&c, &VIVezozuInferfaceController::indexGenerated);
    QCOMPARE(load_day(c, fx.root, "2025-06-19"), QStringList{"Quai 12"});
    QVERIFY(c.day_video_files().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 1, 20000);
    QCOMPARE(started.count(), 1);

    // The scenes ask again: now the index is current and lists both minutes.
    QCOMPARE(load_day(c, fx.root, "2025-06-19"), QStringList{"Quai 12"});
    QCOMPARE(c.day_video_files().size(), 2);
    QCOMPARE(started.count(), 1);
}

void TestPlayerCameras::only_the_newest_request_applies()
{
    PlayerDayFixture fx;
    const QString a = fx.recording("2025-06-18", "080000", 1);
    fx.nfo("2025-06-18/index.wznfo", {{1, "Hier"}});
    fx.index("2025-06-18", {a});
    const QString b = fx.recording("2025-06-19", "090000", 2);
    fx.nfo("2025-06-19/index.wznfo", {{2, "Aujourd'hui"}});
    fx.index("2025-06-19", {b});

    VIVezozuInferfaceController c;
    c.get_available_days(fx.root);
    QSignalSpy ready(&c, &VIVezozuInferfaceController::camerasForDateReady);
    c.get_cameras_for_date_async("2025-06-18");
    c.get_cameras_for_date_async("2025-06-19");
    // Both results are waiting for the GUI thread, in whatever order the pool
    // finished them; the older one changes nothing.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toStringList(), QStringList{"Aujourd'hui"});
    QCOMPARE(c.day_video_files().size(), 1);
    QCOMPARE(c.day_video_files().first().filePath(), b);
    QCOMPARE(c.camera_table(), (QHash<int, QString>{{2, "Aujourd'hui"}}));
}

void TestPlayerCameras::no_result_reaches_a_destroyed_controller()
{
    PlayerDayFixture fx;
    const QString a = fx.recording("2025-06-19", "093000", 12);
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}});
    // No day index: the request also asks for the day's re-indexing.
    auto *c = new VIVezozuInferfaceController;
    c->get_available_days(fx.root);
    c->get_cameras_for_date_async("2025-06-19");
    delete c;
    QThreadPool::globalInstance()->waitForDone();
    // The posted result and re-index call find no controller and do nothing.
    LogCapture log;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!log.has("start regenerate index for current date"));
}

void TestPlayerCameras::index_failure_is_shown()
{
    // The index controller reports the failure of a day whose folder holds no
    // recording; once the run has ended the day variant shows the message as
    // it came, logs it and ends the busy state.
    PlayerDayFixture fx;
    QDir().mkpath(fx.day("2025-06-19") + "/093000");
    VIVezozuInferfaceController c;
    RecordingPlayerPrompter prompter;
    c.set_prompter(&prompter);
    c.get_available_days(fx.root);
    QSignalSpy failed(&c, &VIVezozuInferfaceController::indexFailed);
    QSignalSpy generated(&c, &VIVezozuInferfaceController::indexGenerated);
    LogCapture log;
    c.regenerate_index_for_current_date();
    QVERIFY(c.index_controller());
    QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 1, 20000);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(prompter.messages, QStringList{QStringLiteral("%1|Attention|Aucun enregistrement trouvé dans le dossier %2/")
                                                .arg(int(QMessageBox::Warning))
                                                .arg(fx.day("2025-06-19"))});
    QVERIFY(log.has("failed to regenerate index for current date :: " + fx.root + "/2025-06-19"));
}

// A root of 2,000 empty day folders: one warning after the run, never a box
// inside a box. The prompter answers like a modal box, running the events
// that arrive while it is open.
void TestPlayerCameras::reindex_of_empty_days_tells_once()
{
    PlayerDayFixture fx;
    const int days = 2000;
    for (int i = 0; i < days; ++i)
        QVERIFY(QDir().mkpath(fx.day(QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate))));
    VIVezozuInferfaceController c;
    RecordingPlayerPrompter prompter;
    int depth = 0;
    int deepest = 0;
    prompter.on_message = [&] {
        deepest = qMax(deepest, ++depth);
        if (depth == 1) {
            for (int i = 0; i < 50; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        --depth;
    };
    c.set_prompter(&prompter);
    QCOMPARE(c.get_available_days(fx.root).size(), days);
    QSignalSpy failed(&c, &VIVezozuInferfaceController::indexFailed);
    QSignalSpy generated(&c, &VIVezozuInferfaceController::indexGenerated);
    LogCapture log;
    c.regenerate_index();
    QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 1, 240000);
    QCOMPARE(deepest, 1);
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(failed.count(), 1);
    const QString text = prompter.messages.first().section(QLatin1Char('|'), 2);
    QVERIFY2(text.startsWith(QStringLiteral("Indexation terminée : 2000 erreurs.\n\nAucun enregistrement trouvé dans le dossier ")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n… et 1990 autres (détails dans le journal).")), qPrintable(text));
    QCOMPARE(log.count(QStringLiteral("[INFO] WZIndex Manager :: error Occurred :: Aucun enregistrement trouvé")), days);
}

void TestPlayerCameras::full_reindex_twice()
{
    PlayerDayFixture fx;
    fx.recording("2025-06-19", "093000", 12);
    fx.recording("2025-06-20", "093000", 12);
    VIVezozuInferfaceController c;
    c.get_available_days(fx.root);
    QSignalSpy started(&c, &VIVezozuInferfaceController::startIndexGeneration);
    QSignalSpy generated(&c, &VIVezozuInferfaceController::indexGenerated);
    LogCapture log;
    c.regenerate_index();
    c.regenerate_index();
    QCOMPARE(started.count(), 2);
    QVERIFY(log.has("Une indexation est déjà en cours. Ignoré."));
    QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 1, 20000);
    QVERIFY(QFileInfo::exists(fx.root + "/.wzindex/2025-06-20/wzvideoindex.json"));
}

void TestPlayerCameras::integrity_one_dialog_at_a_time()
{
    PlayerDayFixture fx;
    fx.recording("2025-06-19", "093000", 12);
    VIVezozuInferfaceController c;
    c.get_available_days(fx.root);
    c.check_integrity();
    QPointer<IntegrityDialog> first = c.integrity_dialog();
    QPointer<IntegrityCheck> check = c.integrity_check();
    QVERIFY(first && check);
    c.check_integrity();
    QCOMPARE(c.integrity_dialog(), first.data());

    // Closing asks the check to stop; its thread object goes when it ends.
    first->reject();
    QVERIFY(!c.integrity_dialog());
    QVERIFY(!c.integrity_check());
    QTRY_VERIFY(!first);
    QTRY_VERIFY(!check);

    c.check_integrity();
    QVERIFY(c.integrity_dialog());
    QVERIFY(c.integrity_dialog() != nullptr);
    QPointer<IntegrityCheck> second = c.integrity_check();
    QTRY_VERIFY(second->isFinished());
    c.integrity_dialog()->reject();
    QTRY_VERIFY(!second);

    // The window closing during a check: dialog and check go with it.
    auto *gone = new VIVezozuInferfaceController;
    gone->get_available_days(fx.root);
    gone->check_integrity();
    QPointer<IntegrityDialog> dialog = gone->integrity_dialog();
    QPointer<IntegrityCheck> running = gone->integrity_check();
    delete gone;
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(!running);
}

void TestPlayerCameras::export_needs_a_shown_frame()
{
    VIVezozuInferfaceController c;
    QSignalSpy opened(&c, &VIVezozuInferfaceController::openExportRequested);
    c.video_export();
    QCOMPARE(opened.count(), 0);
}

QTEST_MAIN(TestPlayerCameras)
#include "tst_playercameras.moc"
