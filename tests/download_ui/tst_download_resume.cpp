/*
 * Kills a downloading program with SIGKILL in the middle of its work, starts it again and checks
 * that files, digests and journal end up complete. The executable plays both parts: run plainly it
 * is the test, and run with --download-child it is the program that gets killed. The recorder is
 * simulated inside the test process, so waits that need its answers must keep that process's event
 * loop turning. Parent and child share the journal behind WZDownload_log: the parent clears it
 * before a row, reads it to see how far the child came, and the second child picks its work from
 * it.
 */
#include "archiveextractor.h"
#include "downloadmanager.h"
#include "recordingdownloads.h"
#include "downloadmultiitems_presentation.h"
#include "jsonparser.h"
#include "korvanesim.h"
#include "simdownloads.h"
#include "wzdownload_log.h"

#include "../support/rootname.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>

#include <curl/curl.h>
#include <signal.h>
#include <unistd.h>

// A program downloading an archive is killed at a moment of the transfer; its
// next start resumes from the journal and ends with every file whole.
class TestDownloadResume : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    // Declared after m_sim, so it is destroyed before the simulator it was built on.
    std::unique_ptr<SimDownloads> m_files;
    QTemporaryDir m_tmp;

    // Starts this same executable in its downloading role. stopAt is passed even when empty,
    // because main() recognises the role by an exact argument count.
    QProcess *child(const QString &folder, const QString &dataType = QStringLiteral("wzrawvideo"),
                    const QString &stopAt = QString())
    {
        auto *process = new QProcess(this);
        // Only the error channel is forwarded. Standard output stays readable by the parent, which
        // waits there for the line announcing a stop.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {"--download-child", folder, QStringLiteral("http://127.0.0.1:%1").arg(m_sim.httpPort()),
                        dataType, stopAt});
        return process;
    }

    // Every file and folder below dir, hidden ones included.
    static QStringList everything_under(const QString &dir)
    {
        QStringList out;
        // Hidden and system entries are listed too, so a leftover dot file or broken link also
        // counts as something left behind.
        QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(dir.size() + 1);
        // QDirIterator promises no order; sorting lets the result be compared with a sorted list
        // of expectations.
        out.sort();
        return out;
    }

    // It also receives the first archive's two recordings, so one loop can check all four files.
    QHash<QString, QByteArray> m_packed; // recordings of the second archive, by name

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_files = std::make_unique<SimDownloads>(m_sim);
        m_files->setUriQuery("rate=30000");
        // A second archive, fetched while the first one unpacks.
        m_packed.insert("1_20240305_150012.wzvideo", QByteArray(50000, 'p') + QByteArray::number(150012));
        // The trailing digits make this body 20000 + 6 = 20006 bytes. Length and letter both
        // differ from the other recording, so swapped or cut files cannot compare equal.
        m_packed.insert("1_20240305_150512.wzvideo", QByteArray(20000, 'q') + QByteArray::number(150512));
        m_files->addFile("1_20240305_150000.wztar",
                         SimDownloads::tar({{"1_20240305_150012.wzvideo", m_packed.value("1_20240305_150012.wzvideo")},
                                            {"1_20240305_150512.wzvideo", m_packed.value("1_20240305_150512.wzvideo")}}));
        m_packed.insert("1_20240305_143012.wzvideo", m_files->file("1_20240305_143012.wzvideo"));
        m_packed.insert("1_20240305_143512.wzvideo", m_files->file("1_20240305_143512.wzvideo"));
    }

    // A program is killed at a moment of the unpacking of the first of two
    // archives (the recorder slowed down, so the second still comes), then
    // started normally: every recording comes out whole, the journal is done
    // with and nothing else is left in the download folder.
    void killedWhileUnpacking_data()
    {
        QTest::addColumn<QString>("stopAt"); // stage:index of the extraction
        QTest::newRow("right after the download's end") << "Begin:0";
        QTest::newRow("mid-file") << "Data:0";
        QTest::newRow("between files") << "EntryDone:0";
        QTest::newRow("while the files take their names") << "Named:0";
        QTest::newRow("during the digest check") << "Hashing:1";
        QTest::newRow("archive removed, journal not yet told") << "Removed:0";
    }
    // The first child stops itself at the row's stage and says so, and the parent then kills it.
    // The second child gets no stage and runs to its end.
    void killedWhileUnpacking()
    {
        QFETCH(QString, stopAt);
        WZDownload_log::clear_download_log();
        const QString folder = m_tmp.filePath(root_name("unpack " + stopAt));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        m_files->setUriQuery("rate=60000");

        QProcess *run = child(folder, "wzarchive", stopAt);
        QVERIFY(run->waitForStarted());
        QByteArray said;
        // The condition appends at each poll and searches all the text so far, so an announcement
        // arriving in two pieces is still found.
        QTRY_VERIFY_WITH_TIMEOUT((said += run->readAllStandardOutput()).contains("stopped at"), 30000);
        // The second archive is on its way (the next start finds it cut, or whole).
        const auto second = [&] {
            return !QDir(folder + "/2024-03-05/150000").entryList({"*.wztar", "*.wztar.part"}, QDir::Files).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(second(), 30000);
        ::kill(pid_t(run->processId()), SIGKILL);
        // SIGKILL cannot be caught, so no destructor or flush runs in the child. Waiting for its
        // end means it can no longer change the journal read next.
        QVERIFY(run->waitForFinished(5000));
        QVERIFY(!WZDownload_log::get_downloading_files().isEmpty()); // the archive is still to do

        QProcess *again = child(folder, "wzarchive");
        QTRY_VERIFY_WITH_TIMEOUT(again->state() == QProcess::NotRunning, 60000);
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(again->exitStatus(), QProcess::NormalExit);
        QCOMPARE(again->exitCode(), 0);

        const QString day = folder + "/2024-03-05";
        QStringList expected{"2024-03-05", "2024-03-05/hash.json", "2024-03-05/143000", "2024-03-05/150000"};
        const QJsonArray hashes = JSONparser().get_json_array(day + "/hash.json");
        for (auto it = m_packed.constBegin(); it != m_packed.constEnd(); ++it) {
            // Each archive unpacks in its own time folder.
            const QString relative = "2024-03-05/" + it.key().mid(11, 3) + "000/" + it.key();
            // Characters 11 to 13 of the name choose the folder: 1_20240305_143512.wzvideo gives
            // 143, hence 143000.
            expected << relative;
            QFile file(folder + "/" + relative);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(relative));
            QVERIFY2(file.readAll() == it.value(), qPrintable(relative));
            const QString sha = QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex());
            // Exactly one entry must match both path and digest: zero means the file was never
            // listed, two that the resumed run listed it again.
            int found = 0;
            for (const QJsonValue &entry : hashes)
                found += entry.toObject().value("absolutepath").toString() == folder + "/" + relative
                         && entry.toObject().value("sha256").toString() == sha;
            QVERIFY2(found == 1, qPrintable(relative));
        }
        expected.sort();
        // Comparing the whole listing also catches an archive or partial file that stayed behind.
        QCOMPARE(everything_under(folder), expected);
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        QVERIFY(WZDownload_log::get_finished_keys().size() >= 2);
        // m_files serves the other test as well, so the rate from initTestCase is put back.
        m_files->setUriQuery("rate=30000");
    }

    void killedThenResumed_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("before the first byte") << "journalled";
        QTest::newRow("mid-file") << "partial";
        QTest::newRow("between files") << "first done";
    }
    // The parent watches the journal and the disk from outside and kills the child once the row's
    // moment is seen; this child has no stage to stop at.
    void killedThenResumed()
    {
        QFETCH(QString, moment);
        WZDownload_log::clear_download_log();
        const QString folder = m_tmp.filePath(root_name("resumed " + moment));
        QVERIFY(QDir().mkpath(folder));
        const QString day = folder + "/2024-03-05";
        const QString first = day + "/143000/1_20240305_143012.wzvideo";
        const QString second = day + "/143500/1_20240305_143512.wzvideo";

        QProcess *run = child(folder);
        QVERIFY(run->waitForStarted());
        // Evaluated afresh at each poll. A file that does not exist yet has size 0, so "partial"
        // needs no separate existence check.
        const auto reached = [&] {
            if (moment == "journalled")
                return !WZDownload_log::get_downloading_files().isEmpty();
            if (moment == "partial")
                return QFileInfo(first).size() > 0;
            return !WZDownload_log::get_finished_keys().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), 20000);
        ::kill(pid_t(run->processId()), SIGKILL);
        QVERIFY(run->waitForFinished(5000));
        // With an empty journal the second child would ask for the archive anew instead of
        // resuming, and the row would prove nothing.
        QVERIFY(!WZDownload_log::get_downloading_files().isEmpty()); // something left to fetch

        QProcess *again = child(folder);
        // The recorder runs on this thread: wait with the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(again->state() == QProcess::NotRunning, 60000);
        QCOMPARE(again->exitCode(), 0);

        QVERIFY(QFile(first).open(QIODevice::ReadOnly));
        for (const QString &path : {first, second}) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY(file.readAll() == m_files->file(QFileInfo(path).fileName()));
        }
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        const QJsonArray hashes = JSONparser().get_json_array(day + "/hash.json");
        // Here only the presence of each digest is checked, not its path or how often it occurs.
        QStringList digests;
        for (const QJsonValue &entry : hashes)
            digests << entry.toObject().value("sha256").toString();
        for (const QString &path : {first, second})
            QVERIFY(digests.contains(QString::fromLatin1(
                QCryptographicHash::hash(m_files->file(QFileInfo(path).fileName()), QCryptographicHash::Sha256).toHex())));
    }
};

// The downloading program: resumes what the journal holds, as the main window
// does at its first show, or else asks the recorder for the archive.
static int download_child(const QString &folder, const QString &server, const QString &dataType,
                          const QString &stopAt)
{
    // Done before the manager exists, since libcurl wants its global setup finished before other
    // threads use it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!stopAt.isEmpty()) {
        // Says where it is and waits there for its end.
        static const QMap<QString, ArchiveExtractor::Stage> stages{
            {"Begin", ArchiveExtractor::Stage::Begin},         {"Data", ArchiveExtractor::Stage::Data},
            {"EntryDone", ArchiveExtractor::Stage::EntryDone}, {"Named", ArchiveExtractor::Stage::Named},
            {"Hashing", ArchiveExtractor::Stage::Hashing},     {"Removed", ArchiveExtractor::Stage::Removed}};
        // "Hashing:1" splits into the stage Hashing and the index 1. A stage named in a test row
        // must also be a key of the map above.
        const ArchiveExtractor::Stage stage = stages.value(stopAt.section(':', 0, 0));
        const int index = stopAt.section(':', 1).toInt();
        ArchiveExtractor::set_stage_hook([stage, index](ArchiveExtractor::Stage at, int i) {
            // The exchange comes last in the condition, so only a matching call sets the flag.
            // Later matching calls, such as those for another archive, return and carry on.
            static std::atomic<bool> reached{false};
            if (at != stage || i != index || reached.exchange(true))
                return;
            std::fputs("stopped at the moment\n", stdout);
            // Standard output is a pipe here and therefore buffered; without the flush the line
            // would stay in the paused process and the parent would time out.
            std::fflush(stdout);
            // pause() returns after a handled signal, hence the loop. It holds only the calling
            // thread, so transfers on other threads can go on.
            for (;;)
                ::pause();
        });
    }
    DownloadMultiItems_Presentation *item = nullptr;
    // The journal decides the branch: entries mean a resume, none means a fresh request.
    const QList<DownloadFileRecord> pending = WZDownload_log::get_downloading_files();
    DownloadManager manager;
    if (!pending.isEmpty()) {
        // The first record's archive path serves as the folder for the whole list, so the pending
        // records must belong to one download folder.
        item = new DownloadMultiItems_Presentation(pending, pending.first().get_archive_path());
    } else {
        // The spy exists before the request is made, so the reply's signal cannot be missed.
        QSignalSpy ready(manager.recordingDownloads(), &RecordingDownloads::archive_item_ready);
        manager.download_archive(server, server + "/cgi-bin/wzapictrl?wzctrl=wzdownload&data_type=" + dataType, folder,
                                 false, QString(), false);
        // Exit code 2 tells a missing reply apart from the 3 given below for failed files.
        if (!ready.wait(10000))
            return 2;
        item = new DownloadMultiItems_Presentation(ready.first().at(0).value<QList<DownloadFileRecord>>(), folder);
    }
    // Connected before start() so that the end is not missed. The exit code is 0 only when no file
    // failed, which is what the parent compares with.
    QObject::connect(item, &DownloadMultiItems_Presentation::all_finished, qApp, [item] {
        QCoreApplication::exit(item->failed_files().isEmpty() ? 0 : 3);
    });
    item->start();
    const int code = QCoreApplication::exec();
    // The item goes before the libcurl cleanup, so nothing it owns can outlive the library's
    // global state.
    delete item;
    curl_global_cleanup();
    return code;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QSignalSpy can record this list type, and queued signals can carry it, only once it is
    // registered.
    qRegisterMetaType<QList<DownloadFileRecord>>();
    // Six counts the program name, the switch and the four values sent by child(). Other command
    // lines fall through to Qt Test, so its usual options still work.
    if (argc == 6 && QByteArray(argv[1]) == "--download-child")
        return download_child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                              QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    TestDownloadResume test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_resume.moc"
