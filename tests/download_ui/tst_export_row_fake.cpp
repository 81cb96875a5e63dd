// The time-range export row over an export thread that the test drives.
#include "../support/logcapture.h"
#include "download_presentation.h"
#include "downloadencodeitem_presentation.h"
#include "export_error.h"
#include "fakeexportthread.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {
// Completes a time of day to the form the reports use: "14:30:04.000" gives "2024-03-05
// 14:30:04.000".
QString at(const QString &time)
{
    return QStringLiteral("2024-03-05 ") + time;
}
}

// Each test starts a Running, tells the fake thread what to report and then reads the window's
// lists: items() for rows in progress, succeeded_items() and failed_items() for ended ones. An
// ended row is represented there by a copy, so the checks after an end look at the copy and not at
// the first row.
class tst_ExportRowFake : public QObject
{
    Q_OBJECT

    // A row of the window running over a fake thread.
    struct Running
    {
        Download_presentation window;
        // A QPointer because the thread may be deleted along with its row during a test; it then
        // reads as null here.
        QPointer<FakeExportThread> thread = new FakeExportThread;
        DownloadEncodeItem_Presentation *row = new DownloadEncodeItem_Presentation(nullptr, "/tmp/export_cam1.mp4");

        // Nothing here starts the run by hand: it begins once the row is in the window. True means
        // that the thread has reached the point where it waits for the test's orders; false means
        // that it did not within five seconds or was deleted.
        bool start()
        {
            row->setType(QStringLiteral("encode"));
            row->set_download_encode(thread);
            window.add_item(row);
            return QTest::qWaitFor([this] { return thread && thread->waiting(); }, 5000);
        }
        // Releases a thread that still exists. The body runs before the members are destroyed, so
        // the thread is told to quit while the window is still there.
        ~Running()
        {
            if (thread)
                thread->quit();
        }
    };

private slots:
    void barScaleFromTheFirstReport_data();
    void barScaleFromTheFirstReport();
    void userStop();
    void errorTexts_data();
    void errorTexts();
    void failedCopyRetriesOnTheSameThread();
    void writeFailureNamesItsCause();
};

void tst_ExportRowFake::barScaleFromTheFirstReport_data()
{
    QTest::addColumn<QStringList>("reports"); // "current|end"
    // Whole seconds from the current time to the end time of the first report: 14:30:00 to
    // 14:30:10 gives 10.
    QTest::addColumn<int>("maximum");
    // One value per report: the seconds since the first report's current time, kept between 0 and
    // the maximum. In "scale kept" the start is 14:30:05 and the maximum 5, so 14:30:00 is five
    // seconds early and gives 0, and 14:30:20 is fifteen seconds on and gives 5.
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("ten seconds") << QStringList{at("14:30:00.000") + "|" + at("14:30:10.000"),
                                                at("14:30:04.000") + "|" + at("14:30:10.000"),
                                                at("14:30:10.000") + "|" + at("14:30:10.000")}
                                 << 10 << QList<int>{0, 4, 10};
    // Later reports never rescale the bar, and stay inside it.
    QTest::newRow("scale kept") << QStringList{at("14:30:05.000") + "|" + at("14:30:10.000"),
                                               at("14:30:00.000") + "|" + at("14:31:00.000"),
                                               at("14:30:20.000") + "|" + at("14:30:10.000")}
                                << 5 << QList<int>{0, 0, 5};
    // The first report stands ten seconds past its end, so no length is left: the maximum is 0 and
    // the value stays at 0.
    QTest::newRow("first report past the end") << QStringList{at("14:30:20.000") + "|" + at("14:30:10.000"),
                                                              at("14:30:25.000") + "|" + at("14:30:10.000")}
                                               << 0 << QList<int>{0, 0};
    // The first report cannot be read as times and leaves the scale at 0. The second one is
    // readable but comes too late to set it.
    QTest::newRow("times that do not read") << QStringList{"soon|later", at("14:30:01.000") + "|" + at("14:30:09.000")}
                                            << 0 << QList<int>{0, 0};
}

void tst_ExportRowFake::barScaleFromTheFirstReport()
{
    QFETCH(QStringList, reports);
    QFETCH(int, maximum);
    QFETCH(QList<int>, values);
    Running r;
    QVERIFY(r.start());
    QCOMPARE(r.window.items().size(), 1);
    for (int i = 0; i < reports.size(); ++i) {
        const QStringList parts = reports.at(i).split('|');
        r.thread->report(parts.at(0), parts.at(1));
        // The report is handled by the row some time after the call, so the loop waits for its
        // count before reading the bar. A report with unreadable times is counted too.
        QTRY_COMPARE(r.row->frames(), i + 1);
        QCOMPARE(r.row->progressBar->maximum(), maximum);
        QCOMPARE(r.row->progressBar->value(), values.at(i));
        // The two texts are shown just as the thread sent them, even when the bar could make
        // nothing of them.
        QCOMPARE(r.row->information(),
                 QString("Téléchargement / encodage en cours [ %1 > %2 ]").arg(parts.at(0), parts.at(1)));
    }
    r.thread->message("Création de l'archive ...");
    QTRY_COMPARE(r.row->information(), QString("Création de l'archive ..."));
    r.thread->succeed();
    QTRY_COMPARE(r.window.succeeded_items().size(), 1);
    QCOMPARE(r.window.items().size(), 0);
    // Its copy says what it ended with (the size of its file), not its last step.
    Presentation_Interface *copy = r.window.succeeded_items().first();
    // The size is taken from disk at the time of the comparison. For a file that does not exist
    // QFileInfo gives 0, so the test need not write one.
    QCOMPARE(copy->downloadInfoLabel->text(), copy->sizeText(QFileInfo(copy->get_filename()).size()));
    // The ended thread went with its row, once.
    QTRY_VERIFY(r.thread.isNull());
}

void tst_ExportRowFake::userStop()
{
    LogCapture log;
    Running r;
    QVERIFY(r.start());
    r.thread->report(at("14:30:00.000"), at("14:30:10.000"));
    QTRY_COMPARE(r.row->frames(), 1);
    QVERIFY(r.row->stopButton->isEnabled());
    r.row->stopButton->click();
    // click() runs the connected slots before it returns, so the text is expected at once, without
    // polling.
    QCOMPARE(r.row->information(), QString("Arrêt de l'utilisateur."));
    QVERIFY(!r.row->stopButton->isEnabled());
    QCOMPARE(log.count("[INFO] Raw data downloader ::set stop from user"), 1);
    // The row ends at once, before the thread has told its stop.
    QCOMPARE(r.window.items().size(), 0);
    QCOMPARE(r.window.failed_items().size(), 1);
    auto *copy = qobject_cast<DownloadEncodeItem_Presentation *>(r.window.failed_items().first());
    QCOMPARE(copy->downloadInfoLabel->text(), QString("Arrêt de l'utilisateur."));
    QCOMPARE(r.window.tabWidget->tabText(1), QString("Échoués (1)"));
    // The stopped copy holds on to the thread although its run is not over yet, which is what
    // allows a retry later.
    QCOMPARE(copy->download_encode(), r.thread.data());
    // Its late report changes nothing.
    r.thread->fail(-34);
    // Waits for the run to end, so that the checks below see the state after the late report. A
    // second handling of the stop would show as a second failed entry.
    QTRY_VERIFY(!r.thread->isRunning());
    QCOMPARE(r.window.failed_items().size(), 1);
    QCOMPARE(copy->downloadInfoLabel->text(), QString("Arrêt de l'utilisateur."));
    QVERIFY(copy->tryAgainButton->isEnabled());
}

void tst_ExportRowFake::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Every code of the export, in order from -1, and codes outside them.
    const QStringList texts{
        "Aucun enregistrement disponible à l'heure de début choisie.",
        "Aucun enregistrement disponible à l'heure de fin choisie.",
        "Erreur à l'initialisation de l'export.",
        "Erreur de format du fichier d'export.",
        "Erreur d'initialisation de l'encodeur. #1",
        "Erreur d'initialisation de l'encodeur. #2",
        "Erreur d'initialisation de l'encodeur. #3",
        "Erreur d'initialisation de l'encodeur. #4",
        "Le fichier d'export n'a pas pu être ouvert.",
        "L'intervalle selectionnée ne contient pas de vidéo.",
        "Erreur lors du parsing des données.",
        "Erreur réseau.",
        "Période invalide.",
        "Erreur de récupération des données vidéos.",
        "REMUX : Erreur sur l'ouverture des données d'entrées.",
        "REMUX : Echec de récupération des informations de flux.",
        "REMUX : Echec de création du contexte de sortie.",
        "REMUX : Echec de création du flux de sortie.",
        "REMUX : Echec de copie des paramêtres",
        "REMUX : Error lors de l'ouverture du fichier de sortie.",
        "REMUX : Echec d'écriture de l'en-tete de sortie.",
        "Erreur d'archivage du fichier descripteur.",
        "Erreur d'archivage du fichier vidéo.",
        "Erreur de suppression du fichier descripteur après archivage.",
        "Erreur de suppression du fichier vidéo après archivage.",
        "Fichier descripteur manquant.",
        "Fichier vidéo manquant.",
        "Echec de création de l'archive.",
        "Archive déjà existante.",
        "Erreur sur le décodage des données du fichier.",
        "Erreur sur l'ouverture du fichier.",
        "Echec de vérification d'intégrité de l'archive.",
        "Echec d'ouverture du fichier.",
        "Arrêt de l'utilisateur.",
    };
    // The position in the list gives the code: index 0 is -1 and index 33, the user's stop, is
    // -34. A text inserted in the middle would shift the codes of all those after it.
    for (int i = 0; i < texts.size(); ++i)
        QTest::addRow("%d", -(i + 1)) << -(i + 1) << texts[i];
    // Zero and a positive number are no error codes, -35 lies just past the last one and -77 far
    // beyond; all four share the fallback text.
    for (int code : {0, 1, -35, -77})
        QTest::addRow("%d", code) << code << "Erreur inconnue.";
}

void tst_ExportRowFake::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    Running r;
    QVERIFY(r.start());
    r.thread->fail(code);
    QTRY_COMPARE(r.window.failed_items().size(), 1);
    auto *copy = qobject_cast<DownloadEncodeItem_Presentation *>(r.window.failed_items().first());
    QVERIFY(copy);
    QCOMPARE(copy->downloadInfoLabel->text(), text);
    // A failed copy offers a retry and nothing to stop, whatever the code was.
    QVERIFY(copy->tryAgainButton->isEnabled());
    QVERIFY(!copy->stopButton->isEnabled());
    // The failed copy keeps the thread for a retry.
    QCOMPARE(copy->download_encode(), r.thread.data());
}

void tst_ExportRowFake::failedCopyRetriesOnTheSameThread()
{
    Running r;
    QVERIFY(r.start());
    r.thread->fail(-9);
    QTRY_COMPARE(r.window.failed_items().size(), 1);
    // The copy appears in the list before the run is necessarily over. The retry starts the same
    // thread again, so its first run has to be finished before the click.
    QTRY_VERIFY(!r.thread->isRunning());
    auto *copy = qobject_cast<DownloadEncodeItem_Presentation *>(r.window.failed_items().first());
    copy->tryAgainButton->click();
    // The retry runs in progress on the thread of the first run.
    QTRY_COMPARE(r.window.failed_items().size(), 0);
    QCOMPARE(r.window.items().size(), 1);
    // The retry puts a new row in the window, so it is fetched from the list; the failed copy is
    // no longer listed and is not used again.
    auto *again = qobject_cast<DownloadEncodeItem_Presentation *>(r.window.items().first());
    QVERIFY(again);
    QCOMPARE(again->download_encode(), r.thread.data());
    QTRY_VERIFY(r.thread->waiting());
    // Two runs on one object show that the thread was started again and not replaced.
    QCOMPARE(r.thread->runs(), 2);
    r.thread->report(at("14:30:00.000"), at("14:30:02.000"));
    QTRY_COMPARE(again->frames(), 1);
    // The new row takes its own scale from the first report it gets: 14:30:00 to 14:30:02 gives 2.
    QCOMPARE(again->progressBar->maximum(), 2);
    r.thread->succeed();
    QTRY_COMPARE(r.window.succeeded_items().size(), 1);
    QCOMPARE(r.window.tabWidget->tabText(0), QString("Réussis (1)"));
    // The thread survives a failure for the sake of a retry, but a success ends its use and it is
    // deleted.
    QTRY_VERIFY(r.thread.isNull());
}

// The row says why the export could not be written; a later failure of
// another kind says its own text.
void tst_ExportRowFake::writeFailureNamesItsCause()
{
    Running r;
    QVERIFY(r.start());
    r.thread->fail_writing(QStringLiteral("No space left on device"));
    QTRY_COMPARE(r.window.failed_items().size(), 1);
    auto *copy = qobject_cast<DownloadEncodeItem_Presentation *>(r.window.failed_items().first());
    QVERIFY(copy);
    // The cause given by the thread is added after the fixed text, so the user can tell a full
    // disk from another write error.
    QCOMPARE(copy->downloadInfoLabel->text(),
             QStringLiteral("Erreur d'écriture du fichier d'export : No space left on device"));
    QTRY_VERIFY(!r.thread->isRunning());
    copy->tryAgainButton->click();
    QTRY_COMPARE(r.window.items().size(), 1);
    QTRY_VERIFY(r.thread->waiting());
    // The second failure happens on the thread that still went through the first. Code -11 has to
    // show its own text, with nothing left of the earlier cause.
    r.thread->fail(-11);
    QTRY_COMPARE(r.window.failed_items().size(), 1);
    // Fetched again because the copy of the first failure left the list with the retry.
    copy = qobject_cast<DownloadEncodeItem_Presentation *>(r.window.failed_items().first());
    QVERIFY(copy);
    QCOMPARE(copy->downloadInfoLabel->text(), QStringLiteral("Erreur lors du parsing des données."));
}

QTEST_MAIN(tst_ExportRowFake)
#include "tst_export_row_fake.moc"
