/*
 * Drives package downloads, the update dialog's controller and the changelog fetch against a
 * simulated HTTPS update server running in the test process, then checks signals, saved files and
 * what reaches the desktop. A typical test prepares the server, sets the path the test prompter
 * will answer with, starts a DownloadBinary and lets the event loop run until the expected lines
 * stand in one shared list. The server, prompter, desktop recorder and temporary folder live as
 * long as the test object, so init() and cleanup() put them back in a known state around each test
 * row. File URLs opened through the desktop services go to a recorder instead of a real program.
 * Expected messages are the French user texts, compared character by character, so even a curly or
 * straight apostrophe matters.
 */
#include "dialogupdateprompter.h"
#include "downloadbinary.h"

#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "simupdateserver.h"
#include "testupdateprompter.h"
#include "updatedialogcontroller.h"
#include "updatefixtures.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressDialog>
#include <QApplication>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace UpdateFixtures;

// Opens nothing: notes what the desktop was handed.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival, so a test can check both the address and that it was handed over
    // exactly once. Emptied by init() before each row.
    QList<QUrl> opened;
public slots:
    // Called by name through QDesktopServices::setUrlHandler, so it must stay a slot with this
    // name and a single QUrl parameter. The compiler does not notice a mismatch.
    void open(const QUrl &url) { opened.append(url); }
};

// The package download against the simulated update server: the save file,
// the digest, the hand-over to the desktop, every failure; and the update
// dialog's controller that follows it. Signals are noted as one line each.
class TestUpdateDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void download_data();
    void download();
    void proposedName_data();
    void proposedName();
    void progressCancelled();
    void abortIsSilent();
    void controllerStates_data();
    void controllerStates();
    void controllerCancel();
    void changelog();
    void changelogBounds_data();
    void changelogBounds();
    void quitAfterLaunch();
    void packageReadAhead();
    void dialogQuestions_data();
    void dialogQuestions();

private:
    // Connects the checker's outcome signals to m_signals. Call it before starting a download,
    // since a refusal or a cancelled save dialog is reported before the start call returns.
    void record(DownloadBinary &checker);
    QUrl packageUrl(const QString &name) const
    {
        return m_maker.httpsUrl(m_server.directory() + SimUpdateServer::packagePath(name));
    }
    // A checker that found `name` on offer.
    void offer(DownloadBinary &checker, const QString &name, const QString &sha256, bool major = false);

    // Declared before m_server, whose routes are installed on it, so it is built first and
    // destroyed last.
    KorvaneSim m_maker;
    SimUpdateServer m_server{QStringLiteral("LUMORA")};
    DesktopRecorder m_desktop;
    TestUpdatePrompter m_prompter;
    DialogUpdatePrompter m_dialogs;  // the program's progress window
    // One folder for the whole run. Just its "saved" subfolder is removed and made again around
    // each row; other files written here, such as local.deb and notes.md, stay and are
    // overwritten.
    QTemporaryDir m_dir;
    // The shared record of signals, one line each in order of emission. Tests compare the whole
    // list, so an extra or misplaced signal fails as surely as an absent one.
    QStringList m_signals;
    // 300003 bytes: long enough to arrive in several pieces, with a distinct tail that exposes a
    // cut-off file. download_data() builds the same bytes again for its digest, so both places
    // must change together.
    const QByteArray m_package = QByteArray(300000, 'p') + "end";
};

// m_desktop dies with the test object, so the handler that points at it is removed first.
void TestUpdateDownload::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

namespace {
// Searches the application's top-level windows for a progress dialog on screen. A hidden one does
// not count, so a null result means the user sees none, even if the object still exists.
QProgressDialog *shownProgressDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}
} // namespace

// Runs once. The routes are installed and the server started before its addresses are asked for;
// the certificate file and the base address are then set for the whole process, so the tests don't
// repeat them.
void TestUpdateDownload::initTestCase()
{
    // Save questions get scripted answers from m_prompter, while the progress window comes from
    // the program's real prompter, so progressCancelled() can press its actual button.
    m_prompter.progressWindows = &m_dialogs;
    m_server.install(m_maker);
    QVERIFY2(m_maker.start(), qPrintable(m_maker.errorString()));
    Http_singleton::set_maker_ca_file(m_maker.pki()->certificatePath(TestPki::Kind::Ca));
    Http_singleton::set_apps_url(m_maker.httpsUrl(QStringLiteral("/wzapps/")).toString());
    // From here on, opening a file address through QDesktopServices calls m_desktop.open() and
    // starts nothing on the machine.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
    // A package of the maker's server that moved to another host.
    QUrl moved = packageUrl(QStringLiteral("lumora.deb"));
    // Just the host name changes; port and path stay, so a client that followed the redirect would
    // ask for a package that exists. The refusal therefore has to come from the host check.
    moved.setHost(QStringLiteral("localhost"));
    // The route outlives this function, so the address is captured by value.
    m_maker.addRoute("GET", QStringLiteral("/moved/lumora.deb"), [moved](const SimRequest &) {
        return SimResponse::text(QByteArray(), 302).setHeader("Location", moved.toString().toUtf8());
    });
}

// Runs before each data row, not just each test function. Faults, tracks, packages and recorded
// lines from the row before would otherwise leak into the next one.
void TestUpdateDownload::init()
{
    m_server.reset();
    m_maker.clearFaults();
    m_signals.clear();
    m_desktop.opened.clear();
    m_prompter.saves.clear();
    m_prompter.savePath = m_dir.filePath(QStringLiteral("saved/lumora.deb"));
    QDir(m_dir.path()).mkpath(QStringLiteral("saved"));
    // The launcher is static and so survives the checker that used it. The one set in download()
    // holds a reference to a local variable, which makes dropping it here necessary before another
    // row launches something.
    DownloadBinary::setLauncher(nullptr);
    // The reset above empties the server, so the packages are put back for each row. "gone.deb" is
    // left out on purpose of this list: the "server error" row relies on its 404.
    for (const char *name : {"lumora.deb", "lumora.sh", "big.deb"})
        m_server.setPackage(QLatin1String(name), m_package);
}

// Removes whatever a row saved, so that a leftover file can't satisfy or spoil the next row's
// check of the folder's content.
void TestUpdateDownload::cleanup()
{
    QDir(m_dir.filePath(QStringLiteral("saved"))).removeRecursively();
}

// The lambdas run directly in the emitting call, so the list shows the true order of emission.
// Progress signals are not noted, since their number depends on how the data arrives.
void TestUpdateDownload::record(DownloadBinary &checker)
{
    connect(&checker, &DownloadBinary::downloadStarted, this, [this] { m_signals << QStringLiteral("started"); });
    connect(&checker, &DownloadBinary::downloadFailed, this,
            [this](const QString &e) { m_signals << QStringLiteral("failed ") + e; });
    // The expected digest is noted whole and the actual one cut to eight digits, giving lines such
    // as "unverified <expected>/1a2b3c4d". The rows of download_data() cut theirs the same way.
    connect(&checker, &DownloadBinary::verificationFailed, this, [this](const QString &expected, const QString &actual) {
        m_signals << QStringLiteral("unverified ") + expected + QLatin1Char('/') + actual.left(8);
    });
    connect(&checker, &DownloadBinary::downloadFinished, this, [this] { m_signals << QStringLiteral("finished"); });
    connect(&checker, &DownloadBinary::installerLaunched, this, [this] { m_signals << QStringLiteral("launched"); });
    connect(&checker, &DownloadBinary::installerLaunchFailed, this,
            [this](const QString &e) { m_signals << QStringLiteral("not launched ") + e; });
}

// Publishes a STABLE index with version 3.5.2 and one package, then runs a real check, so the
// checker holds an offer obtained in the normal way. With `major`, a 3.6 track carries the same
// package and a marker on 3.5 points to it.
void TestUpdateDownload::offer(DownloadBinary &checker, const QString &name, const QString &sha256, bool major)
{
    // The fixture describes m_package; the digest is then replaced by the caller's, which lets a
    // row publish a wrong one while the bytes on the server stay the same.
    QJsonObject o = package(m_maker.httpsUrl(m_server.directory()), name, QStringLiteral("linux/64"), m_package);
    o.insert(QStringLiteral("sha256"), sha256);
    const QJsonArray array{QJsonObject{{"type", "metadata"}, {"version", "3.5.2"}}, o};
    m_server.setTracks(major ? QStringList{"3.5", "3.6"} : QStringList{"3.5"});
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"), QJsonDocument(array).toJson());
    // The three parts belong together: the 3.6 index gives the newer version, the marker links 3.5
    // to it, and the probe makes the checker look for it.
    if (major) {
        const QJsonArray next{QJsonObject{{"type", "metadata"}, {"version", "3.6.0"}}, o};
        m_server.setIndex(QStringLiteral("3.6"), QStringLiteral("STABLE"), QJsonDocument(next).toJson());
        m_server.setMarker(QStringLiteral("3.5"), R"({"upgrade_to":"3.6"})");
        checker.setMajorUpgradeProbe(true);
    }
    // Created before the check starts, so an early signal can't be missed.
    QSignalSpy available(&checker, &DownloadBinary::updateAvailable);
    checker.checkForUpdates();
    QVERIFY(available.wait(10000));
}

// One row per outcome. The $ markers stand for values of the run, such as the temporary folder or
// the server's address, and are replaced in download().
void TestUpdateDownload::download_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");  // "" the maker's https address; "$FILE", "$HTTP", "$OTHER", "$MOVED"
    QTest::addColumn<QString>("sha256");   // "$OK" the package's, "$UPPER" in capitals with colons
    QTest::addColumn<QString>("save");     // "" cancelled, "$DIR/x" in the temporary folder
    QTest::addColumn<int>("launcher");     // 0 the desktop, 1 a refusing one
    QTest::addColumn<bool>("removeFolder"); // the folder disappears during the transfer
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("kept");       // a file is left at the save path

    // Must equal the digest of m_package, because the "unverified" lines expect its first eight
    // digits.
    const QString ok = QString::fromLatin1(sha256Hex(QByteArray(300000, 'p') + "end"));
    const QString actual = ok.left(8);
    const QString save = QStringLiteral("$DIR/saved/lumora.deb");
    // The text shown when a verified package can't be opened. It names the save path so the user
    // can still find the file, which is why the rows that expect it also expect the file to be
    // kept.
    const QString cannot = QStringLiteral("Impossible d’ouvrir le fichier téléchargé.\nLe paquet vérifié est enregistré ici : $SAVE");
    const QString refused = QStringLiteral("failed Adresse du paquet refusée : seul le serveur de la mise à jour, en https, "
                                           "est accepté.");
    QTest::newRow("verified and opened") << "lumora.deb" << "" << "$OK" << save << 0 << false
                                         << QStringList{"started", "finished", "launched"} << true;
    QTest::newRow("digest in capitals with colons") << "lumora.deb" << "" << "$UPPER" << save << 0 << false
                                                    << QStringList{"started", "finished", "launched"} << true;
    // The transfer itself succeeds, so "started" is there, but "finished" is not: that signal is
    // kept for a verified file. The desktop gets nothing and the file is gone.
    QTest::newRow("mismatch discards the file")
        << "lumora.deb" << "" << QString(64, QLatin1Char('0')) << save << 0 << false
        << QStringList{"started", "unverified " + QString(64, QLatin1Char('0')) + "/" + actual} << false;
    QTest::newRow("no digest discards the file") << "lumora.deb" << "" << "" << save << 0 << false
                                                 << QStringList{"started", "unverified /" + actual} << false;
    // No "started" line: the save question comes before the transfer, so cancelling it ends the
    // matter without one.
    QTest::newRow("save dialog cancelled")
        << "lumora.deb" << "" << "$OK" << "" << 0 << false << QStringList{"failed Opération annulée par l’utilisateur."}
        << false;
    // The destination is opened before the transfer starts, so a missing folder is reported at
    // once and is not created.
    QTest::newRow("destination cannot be opened")
        << "lumora.deb" << "" << "$OK" << "$DIR/missing/folder/lumora.deb" << 0 << false
        << QStringList{"failed Impossible d’ouvrir le fichier destination."} << false;
    // The folder goes away after the destination was opened. The failure therefore shows up when
    // the file is put in its final place, after "started".
    QTest::newRow("failed commit") << "lumora.deb" << "" << "$OK" << save << 0 << true
                                   << QStringList{"started", "failed Échec de l’enregistrement du fichier."} << false;
    // "finished" comes before the launch is tried. A refusal then adds its own line and leaves the
    // verified package on disk.
    QTest::newRow("desktop refuses") << "lumora.deb" << "" << "$OK" << save << 1 << false
                                     << QStringList{"started", "finished", "not launched " + cannot} << true;
    // The digest matches and the file is kept, yet a .sh is not handed over. The desktop recorder
    // must stay empty here although no refusing launcher is set.
    QTest::newRow("type the choice never makes")
        << "lumora.sh" << "" << "$OK" << "$DIR/saved/lumora.sh" << 0 << false
        << QStringList{"started", "finished", "not launched " + cannot} << true;
    // The message is the network library's own English text with the full address in it, so it is
    // rebuilt from $URL.
    QTest::newRow("server error") << "gone.deb" << "" << "$OK" << save << 0 << false
                                  << QStringList{"started", "failed Error transferring $URL - server replied: Not Found"}
                                  << false;
    // A local file with the right bytes and digest is still refused, and before "started": the
    // address is judged ahead of the content.
    QTest::newRow("file: address") << "lumora.deb" << "$FILE" << "$OK" << save << 0 << false << QStringList{refused}
                                   << false;
    QTest::newRow("plain http") << "lumora.deb" << "$HTTP" << "$OK" << save << 0 << false << QStringList{refused} << false;
    QTest::newRow("other host") << "lumora.deb" << "$OTHER" << "$OK" << save << 0 << false << QStringList{refused}
                                << false;
    // The first address is on the right server, so the download starts; the refusal comes with the
    // redirect. That is why "started" precedes the same text that the rows above get alone.
    QTest::newRow("moved to another host") << "lumora.deb" << "$MOVED" << "$OK" << save << 0 << false
                                           << QStringList{"started", refused} << false;
}

// Turns the row's markers into real values, runs one download and compares the signals, the saved
// file, the desktop and the folder's content.
void TestUpdateDownload::download()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, sha256);
    QFETCH(QString, save);
    QFETCH(int, launcher);
    QFETCH(bool, removeFolder);
    QFETCH(QStringList, expected);
    QFETCH(bool, kept);

    const QString ok = QString::fromLatin1(sha256Hex(m_package));
    if (sha256 == QLatin1String("$OK"))
        sha256 = ok;
    else if (sha256 == QLatin1String("$UPPER")) {
        // Rewrites the digest in pairs, so "ab12..." becomes "AB:12:...". It is the same value in
        // another notation and must still match.
        sha256.clear();
        for (int i = 0; i < ok.size(); i += 2)
            sha256 += (i ? QStringLiteral(":") : QString()) + ok.mid(i, 2).toUpper();
    }
    save.replace(QLatin1String("$DIR"), m_dir.path());
    m_prompter.savePath = save;
    bool refused = false;
    // The assignment yields true and the negation makes the launcher return false, so one
    // expression both notes the call and refuses it.
    if (launcher == 1)
        DownloadBinary::setLauncher([&refused](const QUrl &) { return !(refused = true); });
    for (QString &e : expected)
        e.replace(QLatin1String("$URL"), packageUrl(name).toString()).replace(QLatin1String("$SAVE"), save);
    QUrl url = packageUrl(name);
    if (address == QLatin1String("$FILE")) {
        // Declared inside this branch, so the file is flushed and closed when the block ends,
        // before the download could read it.
        QFile local(m_dir.filePath(QStringLiteral("local.deb")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(m_package);
        url = QUrl::fromLocalFile(local.fileName());
    } else if (address == QLatin1String("$HTTP")) {
        url = m_maker.httpUrl(m_server.directory() + SimUpdateServer::packagePath(name));
    } else if (address == QLatin1String("$OTHER")) {
        url.setHost(QStringLiteral("localhost"));
    } else if (address == QLatin1String("$MOVED")) {
        url = m_maker.httpsUrl(QStringLiteral("/moved/lumora.deb"));
    }

    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    record(checker);
    // Connected after record(), so "started" is noted first. The folder is removed inside the
    // signal itself, before the transfer goes on.
    if (removeFolder)
        connect(&checker, &DownloadBinary::downloadStarted, this,
                [this] { QDir(m_dir.filePath(QStringLiteral("saved"))).removeRecursively(); });
    checker.startAssetDownload(url, QString(), sha256, false, false, true);
    // Waits for the number of lines, then compares the list exactly. Comparing at once on the
    // count gives a readable difference when a wrong line arrives, instead of running into the
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT(m_signals.size() >= expected.size(), 20000);
    QCOMPARE(m_signals, expected);
    QCOMPARE(QFileInfo::exists(save), kept);
    if (kept) {
        QFile file(save);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_package);
    }
    // Only a verified package of a type the choice makes reaches the desktop.
    const bool opened = expected.contains(QStringLiteral("launched"));
    // With a refusing launcher the list is empty as well, because the launcher takes the desktop's
    // place.
    QCOMPARE(m_desktop.opened, opened ? QList<QUrl>{QUrl::fromLocalFile(save)} : QList<QUrl>{});
    // Proves that the refusing launcher was really asked; without this, the "not launched" line
    // could have come from an earlier check.
    QCOMPARE(refused, launcher == 1);
    // Nothing but the target is left in its folder (no temporary file).
    if (!save.isEmpty()) {
        // A folder that was removed or never existed lists as empty, which fits the rows where
        // nothing is kept.
        const QStringList left = QDir(QFileInfo(save).path()).entryList(QDir::Files);
        QCOMPARE(left, kept ? QStringList{QFileInfo(save).fileName()} : QStringList{});
    }
}

// The suggested name wins over the last part of the path, and a path without one falls back to
// update.bin. The filter is built from the extension, so a name without a dot gives "*." with
// nothing after it.
void TestUpdateDownload::proposedName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("filter");
    QTest::newRow("name of the url") << "/p/lumora.deb" << "" << "lumora.deb" << "Fichier (*.deb)";
    QTest::newRow("path ending in a slash") << "/p/" << "" << "update.bin" << "Fichier (*.bin)";
    QTest::newRow("name without a dot") << "/p/lumora" << "" << "lumora" << "Fichier (*.)";
    QTest::newRow("suggested name wins") << "/p/lumora.deb" << "mine.zip" << "mine.zip" << "Fichier (*.zip)";
}

// The prompter answers as cancelled, so the run ends at the save question. The paths of the rows
// thus need not exist on the server.
void TestUpdateDownload::proposedName()
{
    QFETCH(QString, path);
    QFETCH(QString, suggested);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);
    m_prompter.savePath.clear();
    QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).removeRecursively();
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    record(checker);
    checker.startAssetDownload(m_maker.httpsUrl(path), suggested, QString(), false, false, true);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The test prompter notes each question as title, proposed path and filter, joined by bars. It
    // is compared right after the call, without running the event loop, so the question must be
    // asked within startAssetDownload().
    QCOMPARE(m_prompter.saves, QStringList{"Enregistrer la mise à jour|" + QDir(downloads).filePath(proposed) + "|" + filter});
    // The dialog opens there: the folder exists, even in a fresh home.
    QVERIFY(QFileInfo(downloads).isDir());
    QCOMPARE(m_signals, QStringList{"failed Opération annulée par l’utilisateur."});
}

// Cancelling in the progress window closes it, then reports the cancellation.
void TestUpdateDownload::progressCancelled()
{
    // A stalled answer keeps the transfer open, so the window is still there to be cancelled,
    // however fast the machine is.
    m_maker.setFault(m_server.directory() + SimUpdateServer::packagePath(QStringLiteral("big.deb")), SimFault::stall());
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    record(checker);
    bool closedFirst = false;
    // Looks at the window from inside the failure signal. A check after the wait would also pass
    // if the window closed later, and so would not prove the order.
    connect(&checker, &DownloadBinary::downloadFailed, this,
            [&checker, &closedFirst] { closedFirst = !checker.progressShown() && !shownProgressDialog(); });
    // The second flag, false in the other downloads, asks for the progress window. The digest "ab"
    // plays no part, since the transfer never completes.
    checker.startAssetDownload(packageUrl(QStringLiteral("big.deb")), QString(), QStringLiteral("ab"), true, true, true);
    QProgressDialog *dialog = shownProgressDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Téléchargement de la mise à jour"));
    QCOMPARE(dialog->labelText(), QStringLiteral("Téléchargement du paquet\nFichier : big.deb"));
    // Waits until the server has the request, so the click interrupts a running transfer and not
    // one still connecting.
    QVERIFY(m_maker.waitForRequest(m_server.directory() + SimUpdateServer::packagePath(QStringLiteral("big.deb"))));
    auto *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Annuler"));
    cancel->click();
    QTRY_COMPARE(m_signals, (QStringList{"started", "failed Téléchargement annulé."}));
    QVERIFY(closedFirst);
    QVERIFY(!QFileInfo::exists(m_prompter.savePath));
}

// Unlike a cancel by the user, abortDownload() must add no line: the final list has the two
// "started" lines next to each other, with no "failed" between them.
void TestUpdateDownload::abortIsSilent()
{
    m_maker.setFault(m_server.directory() + SimUpdateServer::packagePath(QStringLiteral("big.deb")), SimFault::stall());
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    record(checker);
    checker.startAssetDownload(packageUrl(QStringLiteral("big.deb")), QString(), QStringLiteral("ab"), false, false, true);
    QVERIFY(m_maker.waitForRequest(m_server.directory() + SimUpdateServer::packagePath(QStringLiteral("big.deb"))));
    checker.abortDownload();
    // A second download on the same checker still works after the silent end.
    m_maker.clearFaults();
    // Uses the same save path as the aborted download, so that one must not leave anything behind
    // that blocks the new file.
    checker.startAssetDownload(packageUrl(QStringLiteral("lumora.deb")), QString(),
                               QString::fromLatin1(sha256Hex(m_package)), false, false, true);
    QTRY_COMPARE(m_signals, (QStringList{"started", "started", "finished", "launched"}));
}

// An empty state list means that the controller must not leave "available". "$SAVE" is never
// replaced: any text that isn't empty keeps the path set by init().
void TestUpdateDownload::controllerStates_data()
{
    QTest::addColumn<QString>("sha256");  // "$OK": the package's
    QTest::addColumn<QString>("save");
    QTest::addColumn<bool>("major");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QString>("message");
    QTest::newRow("installed, then quit asked") << "$OK" << "$SAVE" << false
                                                << QStringList{"downloading", "success"} << "";
    QTest::newRow("major option installed") << "$OK" << "$SAVE" << true << QStringList{"downloading", "success"} << "";
    QTest::newRow("tampered package") << QString(64, QLatin1Char('1')) << "$SAVE" << false
                                      << QStringList{"downloading", "failed"}
                                      << "Échec de la vérification d'intégrité (SHA-256).";
    QTest::newRow("save dialog cancelled stays available") << "$OK" << "" << false << QStringList() << "";
}

// Follows the controller from the offer to the end of the download. The offer is fetched first,
// because the controller takes its versions and asset from what the checker already found.
void TestUpdateDownload::controllerStates()
{
    QFETCH(QString, sha256);
    QFETCH(QString, save);
    QFETCH(bool, major);
    QFETCH(QStringList, states);
    QFETCH(QString, message);
    if (sha256 == QLatin1String("$OK"))
        sha256 = QString::fromLatin1(sha256Hex(m_package));
    if (save.isEmpty())
        m_prompter.savePath.clear();

    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    offer(checker, QStringLiteral("lumora.deb"), sha256, major);
    UpdateDialogController controller(&checker, nullptr);
    // The suffix after the underscore is dropped for display: "3.5.0_22LTS" is shown as "3.5.0".
    QCOMPARE(controller.currentVersion(), QStringLiteral("3.5.0"));
    QCOMPARE(controller.remoteVersion(), QStringLiteral("3.5.2"));
    QCOMPARE(controller.remoteChannel(), QStringLiteral("STABLE"));
    QCOMPARE(controller.assetName(), QStringLiteral("lumora.deb"));
    QCOMPARE(controller.assetSize(), qint64(m_package.size()));
    QCOMPARE(controller.hasMajorOption(), major);
    QCOMPARE(controller.majorVersion(), major ? QStringLiteral("3.6.0") : QString());
    QCOMPARE(controller.state(), QStringLiteral("available"));

    QStringList seen;
    // Connected after the state was checked as "available", so the list holds just the changes
    // that accepting causes.
    connect(&controller, &UpdateDialogController::stateChanged, this, [&] { seen << controller.state(); });
    QSignalSpy quit(&controller, &UpdateDialogController::quitRequested);
    controller.acceptUpdate(true);
    // A cancelled save dialog is settled inside acceptUpdate(), so the state can be checked at
    // once, without a wait. It is no error, hence the empty message.
    if (states.isEmpty()) {
        QCOMPARE(controller.state(), QStringLiteral("available"));
        QCOMPARE(controller.errorMessage(), QString());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(seen, states, 20000);
    QCOMPARE(controller.errorMessage(), message);
    // Holds for the tampered package too: its digest can be judged just after the last byte, so
    // the full size was received before the failure.
    QCOMPARE(controller.downloadReceived(), qint64(m_package.size()));
    if (states.last() == QLatin1String("success")) {
        QCOMPARE(m_desktop.opened.size(), 1);
        const QString asked = major ? QStringLiteral("3.6/STABLE/index.json") : QStringLiteral("3.5/STABLE/index.json");
        QVERIFY(m_server.requests().contains(asked));
        // The spy's wait() counts signals emitted after it is called. It works because the request
        // to quit follows the "success" state with a delay; one sent together with that state
        // would already be past.
        QVERIFY(quit.wait(5000));
        QCOMPARE(quit.size(), 1);
    } else {
        QVERIFY(m_desktop.opened.isEmpty());
        QVERIFY(!QFileInfo::exists(m_prompter.savePath));
    }
}

// "Annuler" during a download returns to the offer; without an installable
// asset accepting fails with its text.
void TestUpdateDownload::controllerCancel()
{
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    offer(checker, QStringLiteral("big.deb"), QStringLiteral("ab"));
    m_maker.setFault(m_server.directory() + SimUpdateServer::packagePath(QStringLiteral("big.deb")), SimFault::stall());
    UpdateDialogController controller(&checker, nullptr);
    // The state is compared without running the event loop, so "downloading" must be set within
    // the call. The same goes for "available" after the cancel below.
    controller.acceptUpdate();
    QCOMPARE(controller.state(), QStringLiteral("downloading"));
    controller.acceptUpdate();  // ignored while downloading
    // A second accept that got through would have asked for a save path again; one question shows
    // that it was ignored.
    QCOMPARE(m_prompter.saves.size(), 1);
    controller.cancelDownload();
    QCOMPARE(controller.state(), QStringLiteral("available"));

    // This checker never looked for updates and so has no asset. Accepting must end in "failed"
    // with a text, without a save question or a request.
    DownloadBinary empty(QStringLiteral("3.5.0_22LTS"));
    UpdateDialogController none(&empty, nullptr);
    none.acceptUpdate(true);
    QCOMPARE(none.state(), QStringLiteral("failed"));
    QCOMPARE(none.errorMessage(), QStringLiteral("Aucun fichier d'installation valide."));
}

// The notes of the offer; an option's late answer never replaces a newer one.
void TestUpdateDownload::changelog()
{
    // Sets up both tracks with different notes, and the marker and probe that make the major
    // option appear. The two texts differ, so the content shown tells which answer won.
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    m_server.setChangelog(QStringLiteral("3.5"), "# 3.5.2\n- corrections");
    m_server.setChangelog(QStringLiteral("3.6"), "# 3.6.0");
    m_server.setTracks({QStringLiteral("3.5"), QStringLiteral("3.6")});
    const QUrl dir = m_maker.httpsUrl(m_server.directory());
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"),
                      index(dir, QStringLiteral("3.5.2"), QString(), {QStringLiteral("a.zip@linux/64")}, QStringLiteral("3.5")));
    m_server.setIndex(QStringLiteral("3.6"), QStringLiteral("STABLE"),
                      index(dir, QStringLiteral("3.6.0"), QString(), {QStringLiteral("b.zip@linux/64")}, QStringLiteral("3.6")));
    m_server.setMarker(QStringLiteral("3.5"), R"({"upgrade_to":"3.6"})");
    checker.setMajorUpgradeProbe(true);
    QSignalSpy available(&checker, &DownloadBinary::updateAvailable);
    checker.checkForUpdates();
    QVERIFY(available.wait(10000));

    UpdateDialogController controller(&checker, nullptr);
    QVERIFY(controller.hasMajorOption());
    QSignalSpy changed(&controller, &UpdateDialogController::changelogChanged);
    controller.startChangelogFetch();
    // The second call must not send a request. The count of requests for the 3.5 notes further
    // down checks this.
    controller.startChangelogFetch();  // once per controller
    QVERIFY(changed.wait(10000));
    QCOMPARE(controller.changelogContent(), QStringLiteral("# 3.5.2\n- corrections"));
    QCOMPARE(m_server.requests().count(QStringLiteral("3.5/CHANGELOG.md")), 1);

    // The major option's notes are slow; the user goes back to the first card.
    m_maker.setFault(m_server.directory() + QStringLiteral("3.6/CHANGELOG.md"), SimFault::delay(500));
    // Watches the checker's own network manager, because the late answer is meant to leave no
    // trace in its signals. This is how the test knows that both replies have ended.
    auto *network = checker.findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    QStringList done;
    // Keeps the last two parts of the path, for example "3.5/CHANGELOG.md", enough to tell the
    // replies apart.
    connect(network, &QNetworkAccessManager::finished, this,
            [&done](QNetworkReply *reply) { done << reply->url().path().section(QLatin1Char('/'), -2); });
    QSignalSpy ready(&checker, &DownloadBinary::changelogReady);
    controller.selectMajorOption(true);
    controller.selectMajorOption(false);
    // The order matters as much as the content: the 3.6 notes have to end last, thanks to the 500
    // ms delay, or the late-answer case would not have occurred at all.
    QTRY_COMPARE_WITH_TIMEOUT(done, (QStringList{"3.5/CHANGELOG.md", "3.6/CHANGELOG.md"}), 10000);
    // Two replies but one signal: the answer for the option no longer selected was dropped.
    QCOMPARE(ready.size(), 1);
    QCOMPARE(controller.changelogContent(), QStringLiteral("# 3.5.2\n- corrections"));
}

// An empty `line` means that the log isn't checked. The refused addresses expect empty notes and
// no request, while an oversized answer is requested and then given up.
void TestUpdateDownload::changelogBounds_data()
{
    QTest::addColumn<QString>("address"); // $HTTPS, $HTTP: the update server's bases; $FILE: a local file
    QTest::addColumn<qint64>("size");     // the notes padded to this size; 0: as they are
    QTest::addColumn<QString>("notes");   // what the dialog gets
    QTest::addColumn<bool>("asked");      // the update server was asked for them
    QTest::addColumn<QString>("line");
    const QString dir = m_server.directory() + QStringLiteral("3.5/CHANGELOG.md");
    const QString refused = QStringLiteral("[WARN] Auto Update :: changelog address refused, https from 127.0.0.1 only :: ");
    const QString large = QStringLiteral("[WARN] Auto Update :: changelog fetch :: Réponse du serveur trop volumineuse (plus de 4.00 Mo).");
    // QTest checks that each value has its column's exact type, hence the qint64 casts.
    QTest::newRow("the index's own server") << "$HTTPS" + dir << qint64(0) << "# 3.5.2" << true << QString();
    QTest::newRow("200 MB changelog") << "$HTTPS" + dir << (qint64(200) << 20) << "" << true << large;
    // 5 << 20 is 5242880 bytes, not far above the 4.00 Mo limit, whereas the row before exceeds it
    // many times over.
    QTest::newRow("5 MiB changelog, fast") << "$HTTPS" + dir << (qint64(5) << 20) << "" << true << large;
    QTest::newRow("file: changelog") << "$FILE" << qint64(0) << "" << false << refused + "$FILE";
    QTest::newRow("plain http changelog") << "$HTTP" + dir << qint64(0) << "" << false << refused + "$HTTP" + dir;
    QTest::newRow("changelog on another host") << "$OTHER" + dir << qint64(0) << "" << false << refused + "$OTHER" + dir;
}

// The notes are read like the index: within its bound, and only over https
// from the index's own server or the update server.
void TestUpdateDownload::changelogBounds()
{
    QFETCH(QString, address);
    QFETCH(qint64, size);
    QFETCH(QString, notes);
    QFETCH(bool, asked);
    QFETCH(QString, line);
    const QString local = m_dir.filePath(QStringLiteral("notes.md"));
    {
        // The inner block closes the file before it is needed. Its text differs from the server's
        // notes, so it would be recognised if the checker read it after all.
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# local file");
    }
    QUrl other = m_maker.httpsUrl();
    other.setHost(QStringLiteral("localhost"));
    // $HTTPS has to be replaced before $HTTP, which is its beginning; the other way round,
    // "$HTTPS/x" would become the plain address followed by "S/x". The expected log line gets the
    // same treatment as the address.
    for (QString *text : {&address, &line}) {
        text->replace(QLatin1String("$HTTPS"), m_maker.httpsUrl().toString(QUrl::StripTrailingSlash))
            .replace(QLatin1String("$HTTP"), m_maker.httpUrl().toString(QUrl::StripTrailingSlash))
            .replace(QLatin1String("$OTHER"), other.toString(QUrl::StripTrailingSlash))
            .replace(QLatin1String("$FILE"), QUrl::fromLocalFile(local).toString());
    }
    m_server.setTracks({QStringLiteral("3.5")});
    m_server.setChangelog(QStringLiteral("3.5"), "# 3.5.2");
    QJsonObject meta{{"type", "metadata"}, {"version", "3.5.2"}, {"changelog_url", address}};
    const QJsonArray array{meta, package(m_maker.httpsUrl(m_server.directory()), QStringLiteral("a.zip"),
                                         QStringLiteral("linux/64"))};
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"), QJsonDocument(array).toJson());
    if (size > 0)
        m_maker.setFault(m_server.directory() + QStringLiteral("3.5/CHANGELOG.md"), SimFault::oversize(size));

    // Set up before the checker, so that the lines it logs from its creation on are captured.
    LogCapture log;
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    QSignalSpy available(&checker, &DownloadBinary::updateAvailable);
    checker.checkForUpdates();
    QVERIFY(available.wait(10000));
    QSignalSpy ready(&checker, &DownloadBinary::changelogReady);
    checker.fetchChangelog(false);
    // A refused address may be answered inside fetchChangelog(), before a wait could see it. The
    // count is therefore looked at first and the wait is used just when nothing has come yet.
    QVERIFY(ready.size() == 1 || ready.wait(20000));
    // The signal comes in the refused and oversized cases too, with empty notes, so the dialog
    // isn't left waiting.
    QCOMPARE(ready.first().first().toString(), notes);
    QCOMPARE(m_server.requests().contains(QStringLiteral("3.5/CHANGELOG.md")), asked);
    if (!line.isEmpty())
        QVERIFY2(log.texts().contains(line), qPrintable(log.text()));
}

// With quit after launch, the application quits 100 ms after the hand-over.
void TestUpdateDownload::quitAfterLaunch()
{
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    QElapsedTimer sinceLaunch;
    connect(&checker, &DownloadBinary::installerLaunched, this, [&sinceLaunch] { sinceLaunch.start(); });
    // Started from a zero timer, so that it runs inside the event loop begun by exec() below. A
    // quit asked for before the loop runs would have no effect.
    QTimer::singleShot(0, &checker, [&] {
        checker.startAssetDownload(packageUrl(QStringLiteral("lumora.deb")), QString(),
                                   QString::fromLatin1(sha256Hex(m_package)), true, false, true);
    });
    // If the quit never comes, the loop ends after 20 s with code 9, and the comparison with 0
    // fails instead of the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(9); });
    guard.start(20000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(sinceLaunch.isValid());
    // Set at 90 and not 100, since Qt's coarse timers may fire about 5% early.
    QVERIFY(sinceLaunch.elapsed() >= 90);
}

// While the program is busy elsewhere, the network reads no further ahead
// than the package's read buffer: the server cannot hand over the package
// meanwhile (it is far larger than what the system buffers hold), and the
// package then arrives whole and verified.
void TestUpdateDownload::packageReadAhead()
{
    // 48 chunks of 1 MiB make 50331648 bytes. Feeding the same chunk 48 times to the hash gives
    // the digest of the whole package without holding it in memory.
    constexpr int chunkBytes = 1 << 20;
    constexpr int chunks = 48;
    const QByteArray chunk(chunkBytes, 'k');
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (int i = 0; i < chunks; ++i)
        digest.addData(chunk);

    KorvaneSim::Options options;
    options.http = false;
    // The test blocks its own thread further down. A server sharing that thread would stand still
    // as well, and the check would pass without proving anything.
    options.ownThread = true;
    KorvaneSim server(options);
    // Taken from the same key set as the main server's, so the CA file given in initTestCase()
    // covers this server too.
    server.setCertificate(m_maker.pki()->certificate(TestPki::Kind::IpServer),
                          m_maker.pki()->key(TestPki::Kind::IpServer));
    // Released once the whole package left the server's own buffers.
    auto handedOver = std::make_shared<QSemaphore>();
    server.addStreamRoute("GET", QStringLiteral("/big/lumora.deb"), [chunk, handedOver](const SimRequest &,
                                                                                        SimResponder *responder) {
        responder->sendHead(200, {{"Content-Length", QByteArray::number(qint64(chunkBytes) * chunks)},
                                  {"Content-Type", "application/octet-stream"}});
        // The lambda is copied into the connection and also called directly; the shared counter
        // keeps both copies at the same position.
        auto sent = std::make_shared<int>(0);
        // Goes null if the responder is destroyed, for example when the client drops the
        // connection, and the pump then does nothing.
        QPointer<SimResponder> out(responder);
        auto pump = [out, sent, chunk, handedOver] {
            // Writes while less than 1 MiB is waiting, so the queue stays under 2 MiB. An empty
            // queue thus says something about what the client side has taken.
            while (out && out->isOpen() && *sent < chunks && out->pendingBytes() < chunkBytes) {
                out->write(chunk);
                ++*sent;
            }
            // Written is not yet handed over: the semaphore is released once the last chunk has
            // also left the queue.
            if (out && *sent == chunks && out->pendingBytes() == 0) {
                handedOver->release();
                out->finish();
            }
        };
        QObject::connect(responder, &SimResponder::drained, responder, pump);
        // The first call fills the queue; after that, each drained signal brings the next chunks.
        pump();
    });
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    record(checker);
    bool held = false;
    bool handedWhileBusy = false;
    connect(&checker, &DownloadBinary::downloadProgress, this, [&] {
        // Holds up the first progress signal alone. A later one would find the semaphore released
        // in the normal course of the transfer and turn the result to true.
        if (std::exchange(held, true))
            return;
        // Blocks the thread that reads the network for up to 3 s. If the server gets rid of the
        // package in that time, the client has read ahead without limit.
        handedWhileBusy = handedOver->tryAcquire(1, 3000);
    });
    checker.startAssetDownload(server.httpsUrl(QStringLiteral("/big/lumora.deb")), QString(),
                               QString::fromLatin1(digest.result().toHex()), false, false, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals, (QStringList{"started", "finished", "launched"}), 60000);
    // Without a progress signal the block never happened, and the next check would pass for
    // nothing.
    QVERIFY(held);
    QVERIFY2(!handedWhileBusy, "the whole package was read ahead while the program was busy");
    QCOMPARE(QFileInfo(m_prompter.savePath).size(), qint64(chunkBytes) * chunks);
}

// "close" means dismissing the box without a choice, which counts as "no" for an install and as an
// empty path for a save. The inform box has no answer, so its last column is not compared.
void TestUpdateDownload::dialogQuestions_data()
{
    QTest::addColumn<QString>("question"); // install, save, inform
    QTest::addColumn<QString>("action");   // the operator's: a button, a file name, or close
    QTest::addColumn<QString>("answer");
    QTest::newRow("install, yes") << "install" << "yes" << "yes";
    QTest::newRow("install, no") << "install" << "no" << "no";
    QTest::newRow("install, closed") << "install" << "close" << "no";
    QTest::newRow("save, chosen") << "save" << "mine.deb" << "$DIR/mine.deb";
    QTest::newRow("save, cancelled") << "save" << "close" << "";
    QTest::newRow("inform") << "inform" << "close" << "";
}

// The program's dialogs ask without waiting: the call returns with the box
// open over the window set, modal to the program, and its answer comes when
// the operator closes it.
void TestUpdateDownload::dialogQuestions()
{
    QFETCH(QString, question);
    QFETCH(QString, action);
    QFETCH(QString, answer);
    answer.replace(QLatin1String("$DIR"), m_dir.path());
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DialogUpdatePrompter dialogs;
    dialogs.setWindow(&window);

    QStringList answers;
    if (question == QLatin1String("install")) {
        UpdatePrompter::InstallQuestion q{QStringLiteral("Mise à jour disponible"), QStringLiteral("Version"),
                                          QStringLiteral("Télécharger et installer maintenant ?"), QString()};
        dialogs.askInstall(q, [&answers](bool yes) { answers << QLatin1String(yes ? "yes" : "no"); });
    } else if (question == QLatin1String("save")) {
        dialogs.saveFileName(QStringLiteral("Enregistrer la mise à jour"), m_dir.filePath(QStringLiteral("lumora.deb")),
                             QStringLiteral("Fichier (*.deb)"), [&answers](const QString &path) { answers << path; });
    } else {
        dialogs.inform(QStringLiteral("Mise à jour téléchargée"), QStringLiteral("Impossible d’ouvrir"));
    }
    // Returned with the box shown and unanswered.
    QVERIFY(answers.isEmpty());
    // The boxes are not returned by the calls, so the test finds the open one as the active modal
    // widget.
    auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->parentWidget(), &window);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    // Becomes null when the box is deleted, which the last check uses to make sure that closed
    // boxes don't pile up under the window.
    QPointer<QDialog> shown(box);

    // The kind of box decides how the operator acts; "close" falls through to reject() for each
    // kind.
    if (auto *message = qobject_cast<QMessageBox *>(box); message && action != QLatin1String("close")) {
        message->button(action == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
    } else if (auto *files = qobject_cast<QFileDialog *>(box); files && action != QLatin1String("close")) {
        files->selectFile(action);
        // accept() is protected in QFileDialog, so it is invoked by name. The bare file name
        // resolves against the folder of the proposed path, giving "$DIR/mine.deb".
        QMetaObject::invokeMethod(files, "accept");
    } else {
        box->reject();
    }
    // Compared without a wait: the answer must be given while the box closes. A list of exactly
    // one also rules out a second call of the callback.
    QCOMPARE(answers, question == QLatin1String("inform") ? QStringList() : QStringList{answer});
    // Deletion may need a turn of the event loop, hence the retrying check.
    QTRY_VERIFY(!shown);  // gone once closed
}

// The classes with Q_OBJECT are defined in this source file, so the generated moc code has to be
// included here for their signals and slots to link.
QTEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
