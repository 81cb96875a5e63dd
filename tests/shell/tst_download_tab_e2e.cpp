// Archives of generated recordings from the simulated recorder through the main
// window's download tab: a recording with a wrong digest, its retry and the
// day's integrity check; pause and stop with their questions; a program killed
// mid-file whose next start resumes the rest.
#include "../support/logcapture.h"
#include "browserapplication.h"
#include "centralwidget_wzdownload.h"
#include "download_presentation.h"
#include "downloadmanager.h"
#include "downloadmultiitems_presentation.h"
#include "http_singleton.h"
#include "integritycheck.h"
#include "jsonparser.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "recordingdownloads.h"
#include "recordingsgenerator.h"
#include "simdownloads.h"
#include "tabwidget.h"
#include "wzdownload_log.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <curl/curl.h>
#include <signal.h>

namespace {
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString server(const KorvaneSim &sim)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(sim.httpPort());
}

// The records of the recorder's archive reply, laid out under root.
QList<DownloadFileRecord> archive_records(const QString &server_url, const QString &root)
{
    DownloadManager manager;
    QSignalSpy ready(manager.recordingDownloads(), &RecordingDownloads::archive_item_ready);
    manager.download_archive(server_url, server_url + "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=wzrawvideo", root,
                             false, QString(), false);
    if (!ready.wait(30000))
        return {};
    return ready.first().at(0).value<QList<DownloadFileRecord>>();
}

// "ok" or "failed: <the lines that name files>" of the day's integrity check.
QString integrity(const QString &day)
{
    LogCapture log;
    IntegrityCheck check(day);
    QSignalSpy end(&check, &IntegrityCheck::end_check);
    QSignalSpy files(&check, &IntegrityCheck::end_check_file);
    check.start();
    // The verdict comes from the check's thread, perhaps before a wait on the
    // spy would begin: the thread's end is what is waited for.
    if (!QTest::qWaitFor([&check] { return check.isFinished(); }, 30000) || end.isEmpty())
        return QStringLiteral("no verdict");
    check.wait();
    if (end.first().at(0).toBool())
        return QStringLiteral("ok");
    QStringList named;
    for (const QString &line : log.all()) {
        if (line.contains(QLatin1String("file missing")) || line.contains(QLatin1String("couldn't find")))
            named << QFileInfo(line.mid(line.lastIndexOf(QLatin1String(" :: ")) + 4).remove(QLatin1Char('"'))).fileName();
    }
    for (const QList<QVariant> &file : files) {
        if (!file.at(1).toBool())
            named << file.at(0).toString();
    }
    named.sort();
    return QStringLiteral("failed: ") + named.join(QLatin1Char(','));
}

Download_presentation *download_tab(MainWindow *window)
{
    Centralwidget_wzdownload *panel = window->get_tab_widget()->get_download_panel();
    return panel ? panel->download_presentation : nullptr;
}
}

class TestDownloadTabE2E : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;
    QStringList m_answers; // questions the rows asked, with "yes"/"no"
    bool m_answer = false;

    // A day of generated recordings under a fresh root: the recorder serves
    // them, the client keeps only the day's journal.
    RecDay served_day(const QString &name)
    {
        for (const QString &served : m_files->names())
            m_files->removeFile(served);
        RecordingsGenerator generator(m_tmp.filePath(name));
        RecDayPlan plan;
        plan.minutes = 2;
        plan.seconds = 2;
        plan.previews = false;
        plan.nfo = RecNfoForm::None;
        plan.cameras = {RecCameraPlan(1, QStringLiteral("Quai Est"))};
        const RecDay day = generator.add_day(plan);
        for (const QString &path : day.journalled) {
            m_files->addFile(QFileInfo(path).fileName(), read(path));
            QFile::remove(path);
        }
        return day;
    }

private slots:
    void initTestCase()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        DownloadMultiItems_Presentation::set_retry_base_delay(10);
        DownloadMultiItems_Presentation::set_confirmer([this](const QString &text) {
            m_answers << text + (m_answer ? " -> yes" : " -> no");
            return m_answer;
        });
        MainWindow::set_information_notice([this](const QString &text, const QString &informative) {
            m_answers << text + " / " + informative;
        });
    }
    void cleanupTestCase()
    {
        DownloadMultiItems_Presentation::set_confirmer({});
        MainWindow::set_information_notice({});
        curl_global_cleanup();
    }
    void init()
    {
        WZDownload_log::clear_download_log();
        m_files->setUriQuery(QString());
        m_files->setHoldAfter(-1);
        m_answers.clear();
    }

    void wrongDigestThenRetry();
    void pauseAndStopAsk_data();
    void pauseAndStopAsk();
    void killedThenResumedAtNextStart();
};

// The window is handed an archive whose second recording the recorder alters
// after listing it: one row in "Réussis", one in "Échoués", the day's check
// names the missing file until the retry from "Échoués" brings it whole.
void TestDownloadTabE2E::wrongDigestThenRetry()
{
    const RecDay day = served_day("done_when");
    QCOMPARE(day.journalled.size(), 4);
    const QString root = QFileInfo(day.folder).path();
    const QList<DownloadFileRecord> records = archive_records(server(m_sim), root);
    QCOMPARE(records.size(), 4);
    const QString bad = QFileInfo(day.files.at(1).data_path).fileName();
    const QByteArray original = m_files->file(bad);
    QByteArray altered = original;
    altered[100] = char(altered[100] ^ 0x20);
    m_files->addFile(bad, altered);
    // Slow enough to see the row at work.
    m_files->setUriQuery("rate=200000");

    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    window->resize(1280, 720);
    auto *row = new DownloadMultiItems_Presentation(records, root);
    row->setType(QStringLiteral("multi"));
    window->display_download_details(QList<Presentation_Interface *>{row});
    Download_presentation *tab = download_tab(window);
    QVERIFY(tab);
    QCOMPARE(window->get_tab_widget()->tabText(window->get_tab_widget()->currentIndex()), QString("TELECHARGEMENTS"));
    QCOMPARE(tab->items(), QList<Presentation_Interface *>{row});
    QVERIFY(row->isStarted());

    QTRY_VERIFY_WITH_TIMEOUT(tab->items().isEmpty(), 60000);
    QCOMPARE(tab->tabWidget->tabText(0), QString("Réussis (1)"));
    QCOMPARE(tab->tabWidget->tabText(1), QString("Échoués (1)"));
    QCOMPARE(tab->tabWidget->tabBar()->tabTextColor(1), QColor(Qt::red));

    // The good recordings are in the layout, each with its journal entry.
    const QJsonArray journal = JSONparser().get_json_array(day.folder + "/hash.json");
    for (const QString &path : day.journalled) {
        const QString name = QFileInfo(path).fileName();
        if (name == bad) {
            QVERIFY(!QFile::exists(path));
            QVERIFY(!QFile::exists(path + ".part"));
            continue;
        }
        QVERIFY2(read(path) == m_files->file(name), qPrintable(path));
        bool journalled = false;
        for (const QJsonValue &entry : journal)
            journalled |= entry.toObject().value("absolutepath").toString() == path
                          && entry.toObject().value("sha256").toString() == RecordingsGenerator::sha256_of(path);
        QVERIFY2(journalled, qPrintable(path));
    }
    QCOMPARE(integrity(day.folder), "failed: " + bad);
    tab->tabWidget->setCurrentIndex(1);
    QDir out(QStringLiteral(LUMORA_TEST_BINARY_DIR));
    QVERIFY(out.mkpath(QStringLiteral("screenshots")));
    QVERIFY(window->grab().save(out.filePath(QStringLiteral("screenshots/download_tab_wrong_digest.png"))));

    m_files->addFile(bad, original);
    auto *failed = qobject_cast<DownloadMultiItems_Presentation *>(tab->failed_items().first());
    QVERIFY(failed);
    failed->tryAgainButton->click();
    QCOMPARE(tab->failed_items().size(), 0);
    QCOMPARE(tab->items().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(tab->items().isEmpty(), 60000);
    QCOMPARE(tab->tabWidget->tabText(0), QString("Réussis (2)"));
    QCOMPARE(tab->tabWidget->tabText(1), QString("Échoués (0)"));
    QVERIFY(read(day.files.at(1).data_path) == original);
    QCOMPARE(integrity(day.folder), QString("ok"));
    QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
    window->close();
}

void TestDownloadTabE2E::pauseAndStopAsk_data()
{
    QTest::addColumn<bool>("pause");
    QTest::newRow("pause") << true;
    QTest::newRow("stop") << false;
}

// Each question answered "Non" first changes nothing; "Oui" pauses (the next
// start resumes the rest, after its notice) or stops for good.
void TestDownloadTabE2E::pauseAndStopAsk()
{
    QFETCH(bool, pause);
    const RecDay day = served_day(pause ? "paused" : "stopped");
    const QString root = QFileInfo(day.folder).path();
    // One byte of each recording, then silence: the first one is still on its way
    // when the questions are answered, however slowly the machine runs.
    m_files->setHoldAfter(1);
    const QList<DownloadFileRecord> records = archive_records(server(m_sim), root);
    QCOMPARE(records.size(), 4);

    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    auto *row = new DownloadMultiItems_Presentation(records, root);
    row->setType(QStringLiteral("multi"));
    window->display_download_details(QList<Presentation_Interface *>{row});
    Download_presentation *tab = download_tab(window);
    QVERIFY(tab);
    const QString first = records.first().get_register_path();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(first + ".part").size() > 0, 20000);

    QPushButton *button = pause ? row->pauseButton : row->stopButton;
    m_answer = false;
    button->click();
    QVERIFY(row->isStarted());
    QVERIFY(!row->is_paused());
    QCOMPARE(tab->items().size(), 1);
    m_answer = true;
    button->click();
    const QString question = pause ? QString("Mettre en pause le téléchargement ?\nLa reprise sera proposée au prochain "
                                             "démarrage de l'application.")
                                   : QString("Confirmer l'arrêt du téléchargement ?");
    QCOMPARE(m_answers, QStringList({question + " -> no", question + " -> yes"}));
    // No half-written recording under its name.
    QTRY_VERIFY(!QFile::exists(first + ".part"));
    QVERIFY(!QFile::exists(first));

    if (!pause) {
        QCOMPARE(row->downloadInfoLabel->text(), QString("Arrêt Utilisateur"));
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        window->close();
        return;
    }
    QCOMPARE(row->downloadInfoLabel->text(), QString("En pause - reprise au prochain démarrage"));
    QCOMPARE(row->tryAgainButton->text(), QString("Reprendre"));
    QCOMPARE(WZDownload_log::get_downloading_files().size(), 4);
    window->close();

    // The next start: its first window tells, then resumes every file.
    m_answers.clear();
    m_files->setHoldAfter(-1);
    BrowserApplication::instance()->set_first_show_done(false);
    MainWindow *next = BrowserApplication::instance()->newMainWindow(true);
    QCOMPARE(m_answers, QStringList{"Téléchargements détectés / Reprise automatique des téléchargements"});
    Download_presentation *resumed = download_tab(next);
    QVERIFY(resumed);
    QTRY_VERIFY_WITH_TIMEOUT(resumed->items().isEmpty() && !resumed->succeeded_items().isEmpty(), 60000);
    QCOMPARE(resumed->failed_items().size(), 0);
    for (const QString &path : day.journalled)
        QVERIFY2(read(path) == m_files->file(QFileInfo(path).fileName()), qPrintable(path));
    QCOMPARE(integrity(day.folder), QString("ok"));
    QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
    next->close();
}

// A program killed by SIGKILL in the middle of a recording: the next start
// offers the rest with its notice and every recording comes whole.
void TestDownloadTabE2E::killedThenResumedAtNextStart()
{
    const RecDay day = served_day("killed");
    const QString root = QFileInfo(day.folder).path();
    // The first recording stays half-written until the kill.
    m_files->setHoldAfter(1);
    const QString first = day.journalled.first();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--download-child", root, server(m_sim)});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(first + ".part").size() > 0, 30000);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFile::exists(first));
    QCOMPARE(WZDownload_log::get_downloading_files().size(), 4);

    m_files->setHoldAfter(-1);
    BrowserApplication::instance()->set_first_show_done(false);
    MainWindow *next = BrowserApplication::instance()->newMainWindow(true);
    QCOMPARE(m_answers, QStringList{"Téléchargements détectés / Reprise automatique des téléchargements"});
    Download_presentation *resumed = download_tab(next);
    QVERIFY(resumed);
    QTRY_VERIFY_WITH_TIMEOUT(resumed->items().isEmpty() && !resumed->succeeded_items().isEmpty(), 60000);
    QCOMPARE(resumed->failed_items().size(), 0);
    for (const QString &path : day.journalled)
        QVERIFY2(read(path) == m_files->file(QFileInfo(path).fileName()), qPrintable(path));
    QVERIFY(!QFile::exists(first + ".part"));
    QCOMPARE(integrity(day.folder), QString("ok"));
    next->close();
}

// The program that gets killed: fetches the recorder's archive into root.
static int download_child(const QString &root, const QString &server_url)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QList<DownloadFileRecord> records = archive_records(server_url, root);
    if (records.isEmpty())
        return 2;
    DownloadMultiItems_Presentation item(records, root);
    QObject::connect(&item, &DownloadMultiItems_Presentation::all_finished, qApp, [] { QCoreApplication::exit(0); });
    item.start();
    return QCoreApplication::exec();
}

int main(int argc, char *argv[])
{
    qRegisterMetaType<QList<DownloadFileRecord>>();
    if (argc == 4 && QByteArray(argv[1]) == "--download-child") {
        QApplication application(argc, argv);
        return download_child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestDownloadTabE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_tab_e2e.moc"
