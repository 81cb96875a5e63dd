/*
 * Drives the crash-dump scan and the report form through their real entry points and checks the
 * files, windows and messages that result. Each test lays out dumps with file() under root(), then
 * either lets CrashFileChecker::check() pick a dump and open a form, or builds a ReporterWidget
 * itself and clicks its buttons. The scan opens its form through the opener that initTestCase()
 * registers, so that step has to come first. The form's questions and notices go to a
 * TestReporterPrompter instead of a person. init() wipes the crash folder and cleanup() deletes
 * forms still on screen, so no row sees the files or windows of the one before.
 */
#include "crashfilechecker.h"

#include "../support/logcapture.h"
#include "detaildialog.h"
#include "dumpsender.h"
#include "http_singleton.h"
#include "reporterwidget.h"
#include "testreporterprompter.h"
#include "ui_reporterwidget.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

// The crash-dump scan over fixture databases with set modification times,
// and the report form in both modes, answered by a prompter.
class TestCrashScan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scan_data();
    void scan();
    void linkIsNoReport();
    void formModes_data();
    void formModes();
    void missingFields();
    void discard();
    void details();
    void outcomeTold_data();
    void outcomeTold();

private:
    static QString root() { return CrashFileChecker::crashDirectory(); }
    // Creates one fixture file, with its folders, whose modification time lies minutesAgo in the
    // past. A failed QVERIFY in here returns from this helper only: the test is marked as failed,
    // but the caller goes on with its next line.
    static void file(const QString &relative, int minutesAgo, const QByteArray &content = "x")
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The bytes have to reach the file before its time is set. Left in the buffer, they would
        // be written when the file closes, and that write would move the modification time back to
        // now.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    }
    // Lists what is left as paths relative to root(). Hidden files are asked for because the
    // marker's name starts with a dot. The iterator promises no order, hence the sort, which puts
    // the marker first: '.' sorts before the 'n' of new/ and the 'p' of pending/. The expected
    // lists in scan_data() are written in that order.
    static QStringList files()
    {
        QStringList all;
        QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Cutting the root's length plus one also drops the slash, so "<root>/pending/a.dmp"
        // becomes "pending/a.dmp".
        while (it.hasNext())
            all << it.next().mid(root().size() + 1);
        all.sort();
        return all;
    }
    // The tests get no pointer to a form the scan opens, so it is looked up among the top-level
    // windows. Hidden forms are left out, so a closed one does not count.
    static QList<ReporterWidget *> forms()
    {
        QList<ReporterWidget *> list;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<ReporterWidget *>(w); f && f->isVisible())
                list << f;
        return list;
    }
};

void TestCrashScan::initTestCase()
{
    // The program's opener of the report form.
    CrashFileChecker::set_report_form(&ReporterWidget::open_form);
}

void TestCrashScan::init()
{
    // The folder itself goes too, marker included. file() makes the folders again as a row needs
    // them.
    QDir(root()).removeRecursively();
}

void TestCrashScan::cleanup()
{
    // forms() has built its list before the first delete, so destroying a window does not disturb
    // the loop. A form left open here would be counted by the next test that calls forms().
    for (ReporterWidget *f : forms())
        delete f;
}

void TestCrashScan::scan_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QStringList>("fixture"); // "<path>@<minutes ago>"
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("form");        // the dump offered, empty: none
    const QString m = QStringLiteral(".lumora_backlog_purged");
    // Without the marker everything under pending/ goes, the lone .meta included, which makes the
    // three files named in the log line that scan() expects. The files under new/ stay, and no
    // form opens.
    QTest::newRow("first check purges the backlog")
        << false << QStringList{"pending/a.dmp@9", "pending/a.meta@9", "pending/orphan.meta@3", "new/b.dmp@1", "new/b.meta@1"}
        << QStringList{m, "new/b.dmp", "new/b.meta"} << "";
    // Of two finished dumps the newer is offered, here the one of 2 minutes against 9. The older
    // one is deleted together with its .meta.
    QTest::newRow("A older than B") << true
                                    << QStringList{"pending/a.dmp@9", "pending/a.meta@9", "pending/b.dmp@2", "pending/b.meta@2"}
                                    << QStringList{m, "pending/b.dmp", "pending/b.meta"} << "b.dmp";
    // Files under new/ are neither offered nor removed, even when there is nothing else to offer.
    QTest::newRow("only reports being written") << true << QStringList{"new/c.dmp@1", "new/c.meta@1"}
                                                << QStringList{m, "new/c.dmp", "new/c.meta"} << "";
    // The suffix is matched without regard to case: OLD.DMP counts as the older dump and goes with
    // its .meta. Once the marker exists, a .meta without a dump stays, unlike in the purge row.
    QTest::newRow("DMP in capitals") << true
                                     << QStringList{"pending/OLD.DMP@9", "pending/OLD.meta@9", "pending/b.dmp@2",
                                                    "pending/orphan.meta@5"}
                                     << QStringList{m, "pending/b.dmp", "pending/orphan.meta"} << "b.dmp";
}

void TestCrashScan::scan()
{
    QFETCH(bool, marker);
    QFETCH(QStringList, fixture);
    QFETCH(QStringList, left);
    QFETCH(QString, form);
    // The marker gets the same content that a first check writes, so the comparison with "1"
    // further down holds for both kinds of row.
    if (marker)
        file(QStringLiteral(".lumora_backlog_purged"), 100, "1");
    // "pending/a.dmp@9" splits at the @ into the relative path and 9 minutes.
    for (const QString &f : fixture)
        file(f.section('@', 0, 0), f.section('@', 1).toInt());
    LogCapture log;
    CrashFileChecker::check();
    // Compared first for its message: on failure it prints the whole list of files found, which
    // shows at once what was wrongly kept or removed.
    QVERIFY2(files().size() == left.size(), qPrintable(files().join(' ')));
    QCOMPARE(files(), left);
    QFile mark(root() + QStringLiteral("/.lumora_backlog_purged"));
    QVERIFY(mark.open(QIODevice::ReadOnly));
    QCOMPARE(mark.readAll(), QByteArray("1"));
    // The count of 3 is fixed in the text, so a new row without the marker must also purge exactly
    // three files.
    if (!marker)
        QVERIFY(log.texts().contains(QStringLiteral("[INFO] Crash File checker :: one-time backlog cleanup removed 3 files under ")
                                     + root()));
    const QList<ReporterWidget *> open = forms();
    QCOMPARE(open.size(), form.isEmpty() ? 0 : 1);
    if (!form.isEmpty()) {
        // The form floats above the application's windows but does not block them.
        QVERIFY(open.first()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!open.first()->isModal());
        // Only the start of the date is compared, since the fixture times are counted back from
        // the moment of the run.
        QVERIFY(open.first()->ui()->crashdateLabel->text().startsWith(QStringLiteral("Date de l'incident : 20")));
    }
}

// A .dmp that is a link to a user's file is neither offered nor counted: the
// newest real report is, and the link and its target stay as they are.
void TestCrashScan::linkIsNoReport()
{
    // Without the marker the check would purge pending/ and b.dmp would be gone before it could be
    // offered.
    file(QStringLiteral(".lumora_backlog_purged"), 100, "1");
    file(QStringLiteral("pending/b.dmp"), 9);
    const QString target = QDir::homePath() + QStringLiteral("/Documents/accounts.txt");
    QDir().mkpath(QFileInfo(target).path());
    QFile user(target);
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("bank: 0123 4567\n");
    user.close();
    // The target was written a moment ago while b.dmp is 9 minutes old, so a scan that followed
    // the link would take u.dmp for the newest report.
    QVERIFY(QFile::link(target, root() + QStringLiteral("/pending/u.dmp")));
    CrashFileChecker::check();
    const QList<ReporterWidget *> open = forms();
    QCOMPARE(open.size(), 1);
    // The date shown tells which dump was chosen: it must be that of b.dmp, not the link's or its
    // target's.
    QCOMPARE(open.first()->ui()->crashdateLabel->text(),
             QStringLiteral("Date de l'incident : ")
                 + QFileInfo(root() + QStringLiteral("/pending/b.dmp")).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QVERIFY(QFileInfo(root() + QStringLiteral("/pending/u.dmp")).isSymLink());
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/pending/b.dmp")));
    // The line written above is 16 bytes long, so a target that was emptied or cut short shows
    // here.
    QCOMPARE(QFileInfo(target).size(), qint64(16));
}

void TestCrashScan::formModes_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addColumn<QStringList>("texts"); // title, top label, subtitle, quit button, description hint
    QTest::newRow("crash report")
        << true
        << QStringList{"Lumora — Rapport d'incident", "Envoyer un rapport d'incident",
                       "L'application a rencontré un problème. Décrivez ce qu'il s'est passé pour nous aider à corriger.",
                       "Ne pas envoyer", "Par exemple : ouverture d'une caméra, export vidéo, lecture d'un enregistrement…"};
    QTest::newRow("log sending")
        << false
        << QStringList{"Lumora — Envoi des journaux", "Envoyer les journaux au support",
                       "Vous allez transmettre les journaux de l'application au support technique.", "Annuler",
                       "Ces informations aident le support à diagnostiquer votre problème."};
}

void TestCrashScan::formModes()
{
    QFETCH(bool, crash);
    QFETCH(QStringList, texts);
    file(QStringLiteral("pending/a.dmp"), 5);
    // Two empty strings select log sending. The dump exists on disk in both rows, so the mode
    // follows from the arguments and not from the folder's content.
    ReporterWidget form(crash ? QStringLiteral("a.dmp") : QString(), crash ? root() + QStringLiteral("/pending/a.dmp") : QString());
    Ui_ReporterWidget *ui = form.ui();
    // The order must match the texts column. The extra parentheses keep the commas inside the
    // braces from being read as further macro arguments.
    QCOMPARE((QStringList{form.windowTitle(), ui->mainWidgetTopLabel->text(), ui->subtitleLabel->text(),
                          ui->quitButton->text(), ui->descriptionHintLabel->text()}),
             texts);
    QCOMPARE(ui->restartButton->text(), QStringLiteral("Envoyer"));
    // The form is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() tells whether the label would appear once the form does.
    QCOMPARE(ui->crashdateLabel->isVisibleTo(&form), crash);
    QCOMPARE(form.minimumSize(), QSize(440, 520));
    QCOMPARE(ui->quitButton->styleSheet().contains(QLatin1String("#E53935")), crash);
    // A language change sets the crash-report texts again, in either mode.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&form, &change);
    QCOMPARE(form.windowTitle(), QStringLiteral("Lumora — Rapport d'incident"));
}

void TestCrashScan::missingFields()
{
    // Nothing passes the prompter to the form: creating it is enough for it to receive the
    // questions. Declared first, it also outlives the form.
    TestReporterPrompter prompter;
    ReporterWidget form;
    form.show();
    // Three clicks, three refusals. With both fields empty the description is asked for first, and
    // with only the address filled in it is asked for again. The third click gets past the
    // description and stops at the address, which has been cleared by then.
    form.ui()->restartButton->click();
    form.ui()->emailLineEdit->setText(QStringLiteral("a@b.fr"));
    form.ui()->restartButton->click();
    form.ui()->emailLineEdit->clear();
    form.ui()->commentTextEdit->setPlainText(QStringLiteral("x"));
    form.ui()->commentTextEdit->clear();  // typed, then erased: passes
    form.ui()->restartButton->click();
    QCOMPARE(prompter.asked,
             (QStringList{"Description manquante|Décrivez brièvement ce que vous faisiez au moment du plantage avant d'envoyer.",
                          "Description manquante|Décrivez brièvement ce que vous faisiez au moment du plantage avant d'envoyer.",
                          "Adresse e-mail manquante|Indiquez une adresse e-mail pour que le support puisse vous recontacter."}));
    QVERIFY(form.isVisible());
}

void TestCrashScan::discard()
{
    TestReporterPrompter prompter;
    file(QStringLiteral("pending/a.dmp"), 5);
    file(QStringLiteral("pending/a.meta"), 5);
    const QString dump = root() + QStringLiteral("/pending/a.dmp");
    // The log gets some content so that the size of 0 expected after the discard means something.
    QFile log(DumpSender::logFile());
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("lines\n");
    log.close();

    ReporterWidget form(QStringLiteral("a.dmp"), dump);
    form.show();
    form.ui()->quitButton->click();  // "Annuler" in the box
    QVERIFY(form.isVisible());
    QVERIFY(QFileInfo::exists(dump));
    QCOMPARE(prompter.asked, QStringList{"Supprimer le rapport ?|Ce rapport de plantage sera définitivement supprimé et "
                                         "l'incident ne sera pas transmis au support.|Voulez-vous vraiment continuer ?"});
    // The same button now gets a yes: the form closes as rejected, and the dump, its .meta and the
    // log's content go together.
    prompter.answerDelete = true;
    form.ui()->quitButton->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!QFileInfo::exists(dump));
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/pending/a.meta")));
    QCOMPARE(QFileInfo(DumpSender::logFile()).size(), 0);

    ReporterWidget logs;
    logs.show();
    logs.ui()->quitButton->click();  // log sending: no question
    QVERIFY(!logs.isVisible());
    // Still the two questions of the crash form, one for each click. The log form closed without
    // adding a third.
    QCOMPARE(prompter.asked.size(), 2);
}

void TestCrashScan::details()
{
    file(QStringLiteral("pending/a.dmp"), 5);
    const QString dump = root() + QStringLiteral("/pending/a.dmp");
    QFile log(DumpSender::logFile());
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 2048 bytes divide by 1024 into the "2.00 Ko" expected below, while the dump of one byte is
    // shown in plain octets.
    log.write(QByteArray(2048, 'l'));
    log.close();
    const QString files = QStringLiteral("Fichiers envoyés :\n  ") + dump + QStringLiteral(" (1 octets)\n  ")
                          + DumpSender::logFile() + QStringLiteral(" (2.00 Ko)\n");
    ReporterWidget form(QStringLiteral("a.dmp"), dump);
    form.ui()->detailButton->click();
    DetailDialog *dialog = form.detailDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Détails du rapport"));
    const QString date = QFileInfo(dump).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString header = QStringLiteral("Les informations suivantes seront envoyées:\n\nSystème : ") + DumpSender::osText()
                           + QStringLiteral("\nNom produit : ") + Http_singleton::product_name() + QStringLiteral("\nVersion : ")
                           + Http_singleton::app_version() + QStringLiteral("\nDate de l'incident : ") + date + QLatin1Char('\n');
    // With the address and the comment still empty, their lines are left out. The log form further
    // down shows where they go once filled in.
    QCOMPARE(dialog->text(), header + files);
    // The text is that of the dialog's creation.
    form.ui()->emailLineEdit->setText(QStringLiteral("op@site.fr"));
    form.ui()->commentTextEdit->setPlainText(QStringLiteral("export"));
    // The second click brings back the same dialog, still without the address and comment typed in
    // between.
    form.ui()->detailButton->click();
    QCOMPARE(form.detailDialog(), dialog);
    QCOMPARE(dialog->text(), header + files);

    ReporterWidget logs;
    // Here the fields are filled in before the first click, so the dialog is created with them.
    // The address follows the version directly because a log report has no incident date.
    logs.ui()->emailLineEdit->setText(QStringLiteral("op@site.fr"));
    logs.ui()->commentTextEdit->setPlainText(QStringLiteral("lent"));
    logs.ui()->detailButton->click();
    QVERIFY(logs.detailDialog()->text().endsWith(
        QStringLiteral("\nVersion : ") + Http_singleton::app_version()
        + QStringLiteral("\nAdresse e-mail : op@site.fr\nCommentaires : lent\nFichiers envoyés :\n  ")
        + DumpSender::logFile() + QStringLiteral(" (2.00 Ko)\n")));

    // A dump the report would leave out says so.
    QFile big(root() + QStringLiteral("/pending/big.dmp"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // Resizing sets the length without writing the data. The one byte over the limit disappears in
    // the rounding, so the size still reads 32.0 Mo.
    QVERIFY(big.resize(DumpSender::MaxFileBytes + 1));
    big.close();
    ReporterWidget oversized(QStringLiteral("big.dmp"), big.fileName());
    oversized.ui()->detailButton->click();
    QVERIFY2(oversized.detailDialog()->text().contains(big.fileName() + QStringLiteral(" (32.0 Mo, trop volumineux, non envoyé)\n")),
             qPrintable(oversized.detailDialog()->text()));
}

void TestCrashScan::outcomeTold_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addColumn<QString>("told");
    QTest::newRow("crash report kept") << true
                                       << "not ok|Rapport non envoyé|Le rapport d'incident n'a pas pu être envoyé. Il est "
                                          "conservé et vous sera proposé de nouveau au prochain démarrage.";
    QTest::newRow("logs not sent") << false
                                   << "not ok|Journaux non envoyés|Les journaux n'ont pas pu être envoyés au support. "
                                      "Vous pourrez réessayer plus tard.";
}

// The form has closed when the answer comes: the operator is told then.
void TestCrashScan::outcomeTold()
{
    QFETCH(bool, crash);
    QFETCH(QString, told);
    TestReporterPrompter prompter;
    file(QStringLiteral("pending/a.dmp"), 5);
    const QString dump = root() + QStringLiteral("/pending/a.dmp");
    // The address is shared by the whole program, so the old one is kept and put back after the
    // click. That happens before the checks because a failed check leaves the function at once.
    const QString endpoint = Http_singleton::get_crash_report_url();
    Http_singleton::set_crash_report_url(QStringLiteral("http://127.0.0.1:9/traitement"));
    ReporterWidget form(crash ? QStringLiteral("a.dmp") : QString(), crash ? dump : QString());
    form.show();
    // Both fields are needed, or the click would end in a missing-field question and send nothing.
    form.ui()->emailLineEdit->setText(QStringLiteral("op@site.fr"));
    form.ui()->commentTextEdit->setPlainText(QStringLiteral("export"));
    form.ui()->restartButton->click();
    Http_singleton::set_crash_report_url(endpoint);
    QVERIFY(!form.isVisible());
    // There is no wait before this comparison, so the failure must have been reported by the time
    // click() returned.
    QCOMPARE(prompter.told, QStringList{told});
    QVERIFY(QFileInfo::exists(dump));
}

// The form and the dialog are widgets, so the test needs a full QApplication. The .moc include
// below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCrashScan)
#include "tst_crashscan.moc"
