/*
 * Checks what the integrity dialog shows and emits when its slots are called by hand, without a
 * check behind it. drive() turns a short string of words into slot calls and button clicks, and
 * the table test compares the resulting lines, their colour, the progress bar and the button. The
 * last two tests follow the single button through its two roles, stopping a running check and
 * closing the dialog, and wait for the dialog to delete itself after closing.
 */
#include "integritydialog.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The dialog's slots in the order the check calls them (the dialog over a
// real check, opened by the player's shield button, is tst_player_e2e's).
class TestIntegrityDialog : public QObject
{
    Q_OBJECT
private slots:
    void slot_table_data();
    void slot_table();
    void stop_then_close();
    void close_before_start();
};

namespace {

// Looked for with contains(), so a line's style may hold more than the colour.
const QString kRed = QStringLiteral("color: red;");

// Calls written as "found:0 count:3 total:1 start begin:a end:a:0 verdict:1 click".
void drive(IntegrityDialog &dialog, const QString &calls)
{
    // Blanks part the calls and colons part their fields, so a file name in a call can hold
    // neither. Fields are read without a length check: "end" needs a name and a result. A word
    // that matches no branch is passed over silently, so a misspelt call shows up only in the
    // compared state.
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

} // namespace

// Each row gives the calls and the state after the last one: the lines in order, those among them
// that are red, the bar's text, value and maximum, and the button's text.
void TestIntegrityDialog::slot_table_data()
{
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("red");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("button");

    // No calls at all: the state straight after construction, with a range of 100 before any count
    // is known.
    QTest::newRow("waiting") << "" << QStringList{} << QStringList{} << "Vérification en attente ..." << 0 << 100 << "Fermer";
    // The bar advances when a file begins, not when it ends: two begins out of four give 2 / 4 =
    // 50 %, though no end has come.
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
    // Two files were begun out of three, yet the bar ends at 3 of 3: a verdict fills it. The state
    // line changes to ERREUR in place and keeps its normal colour; the file line and the closing
    // line are red.
    QTest::newRow("one file wrong")
        << "found:1 count:3 total:1 start begin:a end:a:1 begin:b end:b:0 verdict:0"
        << QStringList{"Fichier HASH trouvé : OK", "Nombre de fichiers à vérifier : 3", "Intégrité du compte de fichiers : OK",
                       "État de la vérification d'intégrité : ERREUR", "Erreur lors de la vérification du fichier : b",
                       "Vérification d'intégrité terminée et non conforme"}
        << QStringList{"Erreur lors de la vérification du fichier : b", "Vérification d'intégrité terminée et non conforme"}
        << "Intégrité non valide" << 3 << 3 << "Fermer";
    // start comes before total here, so the state line stands above the total's line. A maximum of
    // 0 could not show a filled bar, hence 100 of 100 at the verdict.
    QTest::newRow("empty journal: the bar goes to 100 and fills")
        << "found:0 count:0 start total:0 verdict:0"
        << QStringList{"Fichier HASH trouvé : ERREUR", "Nombre de fichiers à vérifier : 0",
                       "État de la vérification d'intégrité : ERREUR", "Intégrité du compte de fichiers : ERREUR",
                       "Vérification d'intégrité terminée et non conforme"}
        << QStringList{"Fichier HASH trouvé : ERREUR", "Intégrité du compte de fichiers : ERREUR",
                       "Vérification d'intégrité terminée et non conforme"}
        << "Intégrité non valide" << 100 << 100 << "Fermer";
    // The percentage must not be divided by a total of 0. The value still reads 1 because
    // QProgressBar accepts it when its range is 0 to 0.
    QTest::newRow("a total of 0 shows 0 %") << "count:0 start begin:x" << QStringList{"Nombre de fichiers à vérifier : 0",
                                                                                    "État de la vérification d'intégrité : EN COURS ..."}
                                            << QStringList{} << "0 %  [ x ]" << 1 << 0 << "Arrêter";
    // This is the lone verdict the check gives when stopped during its count. The button was not
    // clicked here, so the dialog shows a plain failure and not a stop.
    QTest::newRow("stop asked during the count: no state line")
        << "verdict:0" << QStringList{"Vérification d'intégrité terminée et non conforme"}
        << QStringList{"Vérification d'intégrité terminée et non conforme"} << "Intégrité non valide" << 100 << 100 << "Fermer";
    // The click comes while the check runs and is taken as a stop. The verdict:0 that follows is
    // then told as an interruption: nothing is red and the bar stays where it was, at 1 of 5.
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

    // Allocated with new because the dialog deletes itself once closed, as the two tests below
    // show. None of these rows closes it, so it is deleted by hand at the end.
    QPointer<IntegrityDialog> dialog = new IntegrityDialog(QStringLiteral("/media/korvane_0a1b-2c3d-4e5f-6a7b"),
                                                           QStringLiteral("2024-03-12"));
    drive(*dialog, calls);
    QCOMPARE(dialog->lines(), lines);
    for (const QString &line : red)
        QVERIFY2(dialog->line_style(line).contains(kRed), qPrintable(line));
    // The other half of the colour test: a line that the row does not list as red must not be red.
    for (const QString &line : lines) {
        if (!red.contains(line))
            QVERIFY2(!dialog->line_style(line).contains(kRed), qPrintable(line));
    }
    QCOMPARE(dialog->progress_bar()->format(), bar);
    QCOMPARE(dialog->progress_bar()->value(), value);
    QCOMPARE(dialog->progress_bar()->maximum(), maximum);
    QCOMPARE(dialog->button()->text(), button);
    // Holds for each final state in the table, including the stopped row, where the verdict has to
    // enable the button again.
    QVERIFY(dialog->button()->isEnabled());
    delete dialog;
}

// One button, two clicks: the first asks for the stop, the second closes. Between them the dialog
// waits for the verdict.
void TestIntegrityDialog::stop_then_close()
{
    QPointer<IntegrityDialog> dialog = new IntegrityDialog(QStringLiteral("/r"), QStringLiteral("2024-03-12"));
    QSignalSpy stopped(dialog.data(), &IntegrityDialog::user_stopped);
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->show();
    drive(*dialog, QStringLiteral("found:1 count:2 total:1 start click"));
    QCOMPARE(stopped.count(), 1);
    // Disabled until the verdict arrives, so the stop cannot be asked twice.
    QVERIFY(!dialog->button()->isEnabled());
    QCOMPARE(dialog->line_style(QStringLiteral("Arrêt de la vérification demandé par l'utilisateur.")),
             QStringLiteral("color: orange;"));
    // click() does nothing on a disabled button, so finished being emitted also proves that the
    // verdict enabled it.
    drive(*dialog, QStringLiteral("verdict:0 click"));
    QCOMPARE(finished.count(), 1);
    // Still 1: the closing click must not ask for another stop.
    QCOMPARE(stopped.count(), 1);
    // The deletion happens in the event loop, which this macro keeps running while it waits for
    // the pointer to become null.
    QTRY_VERIFY(dialog.isNull());
}

// Before start the same button closes at once. No check is running, so user_stopped must stay
// silent.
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

// Widgets need a full QApplication, unlike the check's own test.
QTEST_MAIN(TestIntegrityDialog)
#include "tst_integritydialog.moc"
