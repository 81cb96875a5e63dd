#include "integritycheck.h"
#include "integritydialog.h"
#include "recfaults.h"
#include "recordingsgenerator.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The dialog's slots in the order the check calls them, and the dialog over a
// real check of a generated day (with screenshots of both verdicts).
class TestIntegrityDialog : public QObject
{
    Q_OBJECT
private slots:
    void slot_table_data();
    void slot_table();
    void stop_then_close();
    void close_before_start();
    void over_a_real_check_data();
    void over_a_real_check();
};

namespace {

const QString kRed = QStringLiteral("color: red;");

// Calls written as "found:0 count:3 total:1 start begin:a end:a:0 verdict:1 click".
void drive(IntegrityDialog &dialog, const QString &calls)
{
    for (const QString &call : calls.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList p = call.split(QLatin1Char(':'));
        if (p[0] == QLatin1String("found"))
            dialog.is_hash_file_found(p[1] == QLatin1String("1"));
        else if (p[0] == QLatin1String("count"))
            dialog.get_file_count(p[1].toInt());
        else if (p[0] == QLatin1String("total"))
            dialog.is_file_count_check(p[1] == QLatin1String("1"));
        else if (p[0] == QLatin1String("start"))
            dialog.start_check();
        else if (p[0] == QLatin1String("begin"))
            dialog.begin_check_file(p[1]);
        else if (p[0] == QLatin1String("end"))
            dialog.end_check_file(p[1], p[2] == QLatin1String("1"));
        else if (p[0] == QLatin1String("verdict"))
            dialog.end_check(p[1] == QLatin1String("1"));
        else if (p[0] == QLatin1String("click"))
            dialog.button()->click();
    }
}

void save_screenshot(QWidget *widget, const QString &name)
{
    const QString folder = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // What the operator sees once the pending layout requests have run.
    QCoreApplication::sendPostedEvents();
    widget->layout()->activate();
    QVERIFY(widget->grab().save(folder + QLatin1Char('/') + name));
}

} // namespace

void TestIntegrityDialog::slot_table_data()
{
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("red");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("button");

    QTest::newRow("waiting") << "" << QStringList{} << QStringList{} << "Vérification en attente ..." << 0 << 100 << "Fermer";
    QTest::newRow("running, second of four files")
        << "found:1 count:4 total:1 start begin:a.wzseek begin:a.wzvideo"
        << QStringList{"Fichier HASH trouvé : OK", "Nombre de fichiers à vérifier : 4", "Intégrité du compte de fichiers : OK",
                       "État de la vérification d'intégrité : EN COURS ..."}
        << QStringList{} << "50 %  [ a.wzvideo ]" << 2 << 4 << "Arrêter";
    QTest::newRow("validated")
        << "found:1 count:2 total:1 start begin:a end:a:1 begin:b end:b:1 verdict:1"
        << QStringList{"Fichier HASH trouvé : OK", "Nombre de fichiers à vérifier : 2", "Intégrité du compte de fichiers : OK",
                       "État de la vérification d'intégrité : OK", "Vérification d'intégrité terminée et validée"}
        << QStringList{} << "Intégrité validée" << 2 << 2 << "Fermer";
    QTest::newRow("one file wrong")
        << "found:1 count:3 total:1 start begin:a end:a:1 begin:b end:b:0 verdict:0"
        << QStringList{"Fichier HASH trouvé : OK", "Nombre de fichiers à vérifier : 3", "Intégrité du compte de fichiers : OK",
                       "État de la vérification d'intégrité : ERREUR", "Erreur lors de la vérification du fichier : b",
                       "Vérification d'intégrité terminée et non conforme"}
        << QStringList{"Erreur lors de la vérification du fichier : b", "Vérification d'intégrité terminée et non conforme"}
        << "Intégrité non valide" << 3 << 3 << "Fermer";
    QTest::newRow("empty journal: the bar goes to 100 and fills")
        << "found:0 count:0 start total:0 verdict:0"
        << QStringList{"Fichier HASH trouvé : ERREUR", "Nombre de fichiers à vérifier : 0",
                       "État de la vérification d'intégrité : ERREUR", "Intégrité du compte de fichiers : ERREUR",
                       "Vérification d'intégrité terminée et non conforme"}
        << QStringList{"Fichier HASH trouvé : ERREUR", "Intégrité du compte de fichiers : ERREUR",
                       "Vérification d'intégrité terminée et non conforme"}
        << "Intégrité non valide" << 100 << 100 << "Fermer";
    QTest::newRow("a total of 0 shows 0 %") << "count:0 start begin:x" << QStringList{"Nombre de fichiers à vérifier : 0",
                                                                                    "État de la vérification d'intégrité : EN COURS ..."}
                                            << QStringList{} << "0 %  [ x ]" << 1 << 0 << "Arrêter";
    QTest::newRow("stop asked during the count: no state line")
        << "verdict:0" << QStringList{"Vérification d'intégrité terminée et non conforme"}
        << QStringList{"Vérification d'intégrité terminée et non conforme"} << "Intégrité non valide" << 100 << 100 << "Fermer";
    QTest::newRow("stopped by the user")
        << "found:1 count:5 total:1 start begin:a click verdict:0"
        << QStringList{"Fichier HASH trouvé : OK", "Nombre de fichiers à vérifier : 5", "Intégrité du compte de fichiers : OK",
                       "État de la vérification : interrompue par l'utilisateur",
                       "Arrêt de la vérification demandé par l'utilisateur.", "Vérification interrompue avant la fin."}
        << QStringList{} << "Vérification arrêtée" << 1 << 5 << "Fermer";
}

void TestIntegrityDialog::slot_table()
{
    QFETCH(QString, calls);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, red);
    QFETCH(QString, bar);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(QString, button);

    QPointer<IntegrityDialog> dialog = new IntegrityDialog(QStringLiteral("/media/korvane_0a1b-2c3d-4e5f-6a7b"),
                                                           QStringLiteral("2024-03-12"));
    drive(*dialog, calls);
    QCOMPARE(dialog->lines(), lines);
    for (const QString &line : red)
        QVERIFY2(dialog->line_style(line).contains(kRed), qPrintable(line));
    for (const QString &line : lines) {
        if (!red.contains(line))
            QVERIFY2(!dialog->line_style(line).contains(kRed), qPrintable(line));
    }
    QCOMPARE(dialog->progress_bar()->format(), bar);
    QCOMPARE(dialog->progress_bar()->value(), value);
    QCOMPARE(dialog->progress_bar()->maximum(), maximum);
    QCOMPARE(dialog->button()->text(), button);
    QVERIFY(dialog->button()->isEnabled());
    delete dialog;
}

void TestIntegrityDialog::stop_then_close()
{
    QPointer<IntegrityDialog> dialog = new IntegrityDialog(QStringLiteral("/r"), QStringLiteral("2024-03-12"));
    QSignalSpy stopped(dialog.data(), &IntegrityDialog::user_stopped);
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->show();
    drive(*dialog, QStringLiteral("found:1 count:2 total:1 start click"));
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!dialog->button()->isEnabled());
    QCOMPARE(dialog->line_style(QStringLiteral("Arrêt de la vérification demandé par l'utilisateur.")),
             QStringLiteral("color: orange;"));
    drive(*dialog, QStringLiteral("verdict:0 click"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(stopped.count(), 1);
    QTRY_VERIFY(dialog.isNull());
}

void TestIntegrityDialog::close_before_start()
{
    QPointer<IntegrityDialog> dialog = new IntegrityDialog(QStringLiteral("/r"), QStringLiteral("2024-03-12"));
    QSignalSpy stopped(dialog.data(), &IntegrityDialog::user_stopped);
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->show();
    dialog->button()->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(stopped.count(), 0);
    QTRY_VERIFY(dialog.isNull());
}

void TestIntegrityDialog::over_a_real_check_data()
{
    QTest::addColumn<bool>("flip");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("good day") << false << "integrity_ok.png";
    QTest::newRow("one flipped byte") << true << "integrity_failed.png";
}

void TestIntegrityDialog::over_a_real_check()
{
    QFETCH(bool, flip);
    QFETCH(QString, screenshot);
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.cameras = {RecCameraPlan{12, QStringLiteral("Entrée Nord")}, RecCameraPlan{3, QStringLiteral("Quai")}};
    plan.minutes = 2;
    const RecDay day = generator.add_day(plan);
    const QString damaged = day.journalled.at(5);
    if (flip)
        QVERIFY(RecFaults::flip_byte(damaged, 200));

    // Wired as the player wires them, the check on its own thread.
    auto *check = new IntegrityCheck(day.folder);
    QPointer<IntegrityDialog> dialog = new IntegrityDialog(generator.root(), QStringLiteral("2024-03-12"));
    connect(check, &IntegrityCheck::hash_file_found, dialog, &IntegrityDialog::is_hash_file_found);
    connect(check, &IntegrityCheck::file_count, dialog, &IntegrityDialog::get_file_count);
    connect(check, &IntegrityCheck::file_count_check, dialog, &IntegrityDialog::is_file_count_check);
    connect(check, &IntegrityCheck::start_check, dialog, &IntegrityDialog::start_check);
    connect(check, &IntegrityCheck::end_check, dialog, &IntegrityDialog::end_check);
    connect(check, &IntegrityCheck::begin_check_file, dialog, &IntegrityDialog::begin_check_file);
    connect(check, &IntegrityCheck::end_check_file, dialog, &IntegrityDialog::end_check_file);
    connect(dialog, &IntegrityDialog::user_stopped, check, &IntegrityCheck::user_stop);
    QSignalSpy verdict(check, &IntegrityCheck::end_check);
    dialog->resize(560, 420);
    dialog->show();
    check->start();
    QTRY_VERIFY_WITH_TIMEOUT(check->isFinished(), 30000);
    QTRY_COMPARE(dialog->progress_bar()->format(),
                 flip ? QStringLiteral("Intégrité non valide") : QStringLiteral("Intégrité validée"));
    QCOMPARE(verdict.count(), 1);
    if (flip) {
        const QString line = QStringLiteral("Erreur lors de la vérification du fichier : ") + QFileInfo(damaged).fileName();
        QVERIFY(dialog->lines().contains(line));
        QVERIFY(dialog->line_style(line).contains(kRed));
    } else {
        QVERIFY(dialog->lines().contains(QStringLiteral("Vérification d'intégrité terminée et validée")));
    }
    save_screenshot(dialog, screenshot);
    delete check;
    delete dialog;
}

QTEST_MAIN(TestIntegrityDialog)
#include "tst_integritydialog.moc"
