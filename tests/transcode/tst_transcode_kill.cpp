// A send cut short by SIGKILL resumes from the journal at the next start and
// ends on the destination exactly as an uninterrupted one: a child process
// hosts the tab (offscreen, its own HOME) and sends a video, a PNG and a day
// card to the simulated destination; it is killed at scripted moments and at
// random ones, and started again until its work is done. The destination's
// pictures are compared as a sorted list: a second copy shows.
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "recordingsgenerator.h"
#include "simrecimport.h"
#include "testpki.h"
#include "testtranscodeprompter.h"
#include "wz_transcode.h"
#include "wz_transcode_log.h"
#include "wz_transcode_presentation.h"
#include "wz_transcode_presentation_form.h"
#include "wzdialog_date.h"
#include "wzfile_dialog.h"
#include "wzfile_presentation_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

const QString kCode = QStringLiteral("KILL2024");
const char kVideoTime[] = "2024-03-15 14:26:30";

// ---- the child: the tab in a process of its own ----------------------------

int g_saves_left = -1;
int g_gone_left = -1; // kill at the first save that sees the Nth gone file
QStringList g_gone;

// The files the program made that the journal on disk still waits for but that
// are gone: an upload ended and removed them, the journal has not heard yet.
QStringList journal_gone_files()
{
    QFile file(WZ_Transcode_log::journal_path());
    QStringList gone;
    if (!file.open(QIODevice::ReadOnly))
        return gone;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QString folder = WZ_Transcode_log::transmission_dir();
    for (auto it = root.begin(); it != root.end(); ++it) {
        QStringList paths{it.key()};
        for (const QJsonValue &waiting : it.value().toObject().value(QStringLiteral("transmission_waiting_list")).toArray())
            paths << waiting.toString();
        for (const QString &path : std::as_const(paths))
            if (path.startsWith(folder) && !QFileInfo::exists(path))
                gone << path;
    }
    return gone;
}

void kill_in_save()
{
    if (g_saves_left > 0 && --g_saves_left == 0)
        std::raise(SIGKILL);
    if (g_gone_left > 0) {
        for (const QString &path : journal_gone_files()) {
            if (g_gone.contains(path))
                continue;
            g_gone << path;
            if (--g_gone_left == 0)
                std::raise(SIGKILL);
        }
    }
}

void say(const char *text)
{
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
}

// argv: --host-tab send|resume <ca> <port> <video> <png> <day> [save N] [frame N] [gone N]
int host_tab(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool send = args.value(2) == QLatin1String("send");
    NetworkAccessManager::setCaCertificateFile(args.value(3));
    Http_singleton::instance()->generate_nonce(10);
    const QString port = args.value(4);
    const QString video = args.value(5);
    const QString png = args.value(6);
    const QString day = args.value(7);
    int save_kill = -1;
    int frame_kill = -1;
    for (int i = 8; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("save"))
            save_kill = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("frame"))
            frame_kill = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("gone"))
            g_gone_left = args.at(i + 1).toInt();
    }

    TestTranscodePrompter prompter;
    prompter.on_dialog = [](QDialog &dialog) {
        if (auto *files = qobject_cast<WZFile_dialog *>(&dialog))
            for (WZDialog_date *row : files->get_date_items())
                row->day_checkbox->setChecked(true);
    };
    WZ_Transcode_presentation window;
    window.resize(1400, 900);
    window.show();

    bool dispatched = !send;
    auto arm = [&] {
        if (save_kill > 0)
            g_saves_left = save_kill;
        if (frame_kill > 0) {
            if (auto *job = qobject_cast<WZ_Transcode *>(window.engine()->transcode_job(video))) {
                QObject::connect(job, &WZ_Transcode::set_progress, job, [frame_kill](int frames) {
                    if (frames >= frame_kill)
                        std::raise(SIGKILL); // in the middle of a minute file
                }, Qt::DirectConnection);
            }
        }
        say("dispatched");
    };
    if (send) {
        WZ_Transcode_log::set_save_hook(&kill_in_save);
        window.form()->ui_comboBox_serveurs->setCurrentText(QStringLiteral("127.0.0.1:") + port);
        window.form()->txt_transmit_code->setText(kCode);
        QSignalSpy listed(window.folder_search(), &SendFolderSearch::listed);
        window.insert_into_transmit_list(video);
        window.insert_into_transmit_list(png);
        window.insert_into_transmit_list(day);
        if (!listed.wait(10000) || window.file_widgets().size() != 3)
            return 5;
        auto *card = qobject_cast<WZFile_presentation_widget *>(window.file_widgets().first());
        card->get_datetime_edit()->setDateTime(QDateTime::fromString(kVideoTime, "yyyy-MM-dd HH:mm:ss"));
        QTimer::singleShot(0, &window, [&] { window.transcode_test_connection(); });
    } else {
        arm();
    }

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!dispatched) {
            if (!window.file_widgets().isEmpty()) {
                if (window.form()->pushButton_videoTranscode->isEnabled() && prompter.dialogs > 1)
                    app.exit(4); // the check failed
                return;
            }
            dispatched = true;
            arm();
        }
        if (!window.engine()->transcode_error_list().isEmpty() || !window.engine()->transmit_error_list().isEmpty()) {
            say("failed");
            app.exit(3);
            return;
        }
        if (window.engine()->transcode_waiting_list().isEmpty() && window.engine()->transmit_waiting_list().isEmpty()
            && WZ_Transcode_log::json_get_video_files().isEmpty()) {
            say("done");
            app.exit(0);
        }
    });
    poll.start(20);
    const int code = app.exec();
    window.close();
    std::_Exit(code); // threads left running end with the process
}

// ---- the test -----------------------------------------------------------

enum class Kill { None, Frame, Post, ImagePost, Save, Gone, Random };

struct Outcome
{
    QByteArray bytes;
    QList<SimRecImport::Frame> frames;
    // Every picture the destination took, sorted: a second copy shows.
    QList<QByteArray> images;
    int conflicts = 0;
    bool journal_empty = false;
    // Pictures the program did not send again: on their way when it was killed.
    int not_resent = 0;
    bool leftovers = false;
    int starts = 0;
    bool killed = false;
    int last_exit = 0; // the last start's exit code; -1: killed, -2: did not end in time
    qint64 work_ms = 0; // from the dispatch to the end of the first start
};

}

Q_DECLARE_METATYPE(Kill)

class TestTranscodeKill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scriptedKills_data();
    void scriptedKills();
    void randomKills();

private:
    Outcome run(Kill kill, int at);
    void compare(const Outcome &outcome);
    bool pictures_once(const Outcome &outcome) const;

    QTemporaryDir dir;
    TestPki pki{TestPki::Profile::EmbeddedAuthority};
    SimRecImport recImport;
    std::unique_ptr<KorvaneSim> sim;
    QString video;
    QString png;
    QString day;
    Outcome reference;
    qint64 reference_ms = 0; // the uninterrupted run's work after its dispatch
    // The upload post (or picture post) after which the child dies before the answer; 0: none.
    int kill_at_post = 0;
    int posts = 0;
    int kill_at_image = 0;
    int image_posts = 0;
    QProcess *child = nullptr;
};

void TestTranscodeKill::initTestCase()
{
    QVERIFY(pki.generate());
    NetworkAccessManager::setCaCertificateFile(pki.certificatePath(TestPki::Kind::Ca));
    Http_singleton::instance()->generate_nonce(10);
    sim = std::make_unique<KorvaneSim>();
    sim->setCertificate(pki.certificate(TestPki::Kind::IpServer), pki.key(TestPki::Kind::IpServer));
    sim->addRoute("POST", SimRecImport::path(), [this](const SimRequest &request) {
        const SimResponse response = recImport.handle(request);
        if (!request.body.contains("action=checkkey") && ++posts == kill_at_post && child)
            child->kill(); // stored, but the answer never reaches the child
        if (request.body.contains("name=\"format\"\r\n\r\nJPEG\r\n") && ++image_posts == kill_at_image && child)
            child->kill();
        return response;
    });
    sim->addRoute("POST", SimRecImport::dataImportPath(),
                  [this](const SimRequest &request) { return recImport.handleDataImport(request); });
    QVERIFY(sim->start());

    // 100 s from 14:26:30: three minute files, then a PNG and one camera's day.
    video = dir.filePath("in/hundred.mp4");
    QDir().mkpath(dir.filePath("in"));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=5:duration=100",
                            "-c:v", "mpeg4", video});
    QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    png = dir.filePath("in/photo.png");
    QVERIFY(picture.save(png));
    RecordingsGenerator generator(dir.filePath("roots"));
    RecDayPlan plan;
    plan.cameras = {RecCameraPlan(1, QString(), {1}, RecCodec::H264, QString(), false, 1)};
    plan.journal = false;
    day = generator.add_day(plan).folder;

    QElapsedTimer clock;
    clock.start();
    reference = run(Kill::None, 0);
    reference_ms = reference.work_ms;
    qInfo("uninterrupted run: %lld ms, %lld ms of it after the dispatch", clock.elapsed(), reference_ms);
    QCOMPARE(reference.starts, 1);
    QVERIFY(reference.journal_empty);
    QVERIFY(!reference.leftovers);
    QCOMPARE(reference.conflicts, 0);
    QVERIFY(reference.frames.size() > 500); // the video's 500 frames and the day's
    QCOMPARE(reference.images.size(), 2);    // the PNG and the alarm picture, not its thumbnail
}

Outcome TestTranscodeKill::run(Kill kill, int at)
{
    Outcome out;
    recImport.reset();
    recImport.acceptCode(kCode);
    posts = 0;
    kill_at_post = kill == Kill::Post ? at : 0;
    image_posts = 0;
    kill_at_image = kill == Kill::ImagePost ? at : 0;
    const QString home = dir.filePath(QStringLiteral("home-%1").arg(QRandomGenerator::global()->generate()));
    QDir().mkpath(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    // Every start of the child in this same HOME: without its mark the child,
    // a test program, would take a fresh HOME of its own at each start.
    env.insert("LUMORA_TEST_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");

    bool done = false;
    for (int start = 0; start < 6 && !done; ++start) {
        QStringList args{"--host-tab", start == 0 ? "send" : "resume", pki.certificatePath(TestPki::Kind::Ca),
                         QString::number(sim->httpsPort()), video, png, day};
        if (start == 0 && kill == Kill::Save)
            args << "save" << QString::number(at);
        if (start == 0 && kill == Kill::Frame)
            args << "frame" << QString::number(at);
        if (start == 0 && kill == Kill::Gone)
            args << "gone" << QString::number(at);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        process.setStandardErrorFile(QProcess::nullDevice());
        QTimer random;
        random.setSingleShot(true);
        QElapsedTimer since_dispatch;
        connect(&random, &QTimer::timeout, &process, [&] { process.kill(); });
        connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
            const QByteArray said = process.readAllStandardOutput();
            if (said.contains("dispatched")) {
                since_dispatch.start();
                if (start == 0 && kill == Kill::Random)
                    random.start(at);
            }
            if (said.contains("done"))
                done = true;
        });
        child = &process;
        QSignalSpy ended(&process, &QProcess::finished);
        process.start(QCoreApplication::applicationFilePath(), args);
        if (!process.waitForStarted(10000) || !ended.wait(120000)) {
            out.last_exit = -2;
            process.kill();
            process.waitForFinished();
            break;
        }
        child = nullptr;
        if (start == 0 && since_dispatch.isValid())
            out.work_ms = since_dispatch.elapsed();
        ++out.starts;
        out.last_exit = process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
        if (process.exitStatus() == QProcess::CrashExit)
            out.killed = true;
        else if (process.exitCode() != 0)
            break; // failed: the comparison tells
    }
    child = nullptr;
    out.bytes = recImport.reassembled(kCode);
    out.frames = recImport.frames(kCode);
    for (const SimRecImport::Image &image : recImport.images())
        out.images.append(image.timestamp.toLatin1() + ':' + image.jpeg);
    std::sort(out.images.begin(), out.images.end());
    out.conflicts = recImport.conflicts(kCode);
    // The child's folders: the same paths under its own HOME.
    const QString ours = QDir::homePath();
    QFile journal(home + WZ_Transcode_log::journal_path().mid(ours.size()));
    out.journal_empty = !journal.exists()
                     || (journal.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(journal.readAll()).object().isEmpty());
    // Nothing generated is left behind once everything is sent.
    QDirIterator files(home + WZ_Transcode_log::transmission_dir().mid(ours.size()), {"*.wzvideo", "*.jpeg"},
                       QDir::Files,
                       QDirIterator::Subdirectories);
    out.leftovers = files.hasNext();
    QDirIterator logs(home + WZ_Transcode_log::transmission_dir().mid(ours.size()), {"wzlogfile.log"}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile log(logs.next());
        if (log.open(QIODevice::ReadOnly))
            out.not_resent += int(log.readAll().count(" not sent again :: "));
    }
    return out;
}

void TestTranscodeKill::compare(const Outcome &outcome)
{
    QVERIFY(outcome.starts >= 1);
    QVERIFY(outcome.journal_empty);
    QCOMPARE(outcome.conflicts, 0);
    QCOMPARE(outcome.frames.size(), reference.frames.size());
    QVERIFY(outcome.frames == reference.frames);
    QVERIFY(outcome.bytes == reference.bytes);
    // Every picture once; a kill in another step can still find one on its way
    // (a slow run), which the program then says it does not send again.
    QVERIFY2(pictures_once(outcome),
             qPrintable(QStringLiteral("%1 of %2 pictures, %3 not sent again")
                            .arg(outcome.images.size())
                            .arg(reference.images.size())
                            .arg(outcome.not_resent)));
    QVERIFY(!outcome.leftovers);
}

// No picture twice, none but the reference's; one may be missing only when
// the program said it did not send it again (killed while it was on its way,
// whether it arrived or not is the destination's to know).
bool TestTranscodeKill::pictures_once(const Outcome &outcome) const
{
    if (std::adjacent_find(outcome.images.begin(), outcome.images.end()) != outcome.images.end())
        return false;
    for (const QByteArray &image : outcome.images)
        if (!reference.images.contains(image))
            return false;
    return reference.images.size() - outcome.images.size() <= outcome.not_resent;
}

void TestTranscodeKill::scriptedKills_data()
{
    QTest::addColumn<Kill>("kill");
    QTest::addColumn<int>("at");
    // Frame 250 of 500 at 5 fps: 50 s in, in the middle of the second minute file.
    QTest::newRow("while a minute is written") << Kill::Frame << 250;
    QTest::newRow("between the first post and its answer") << Kill::Post << 1;
    QTest::newRow("between the third post and its answer") << Kill::Post << 3;
    // The destination took the picture; the answer never came back.
    QTest::newRow("between the first picture's post and its answer") << Kill::ImagePost << 1;
    QTest::newRow("between the second picture's post and its answer") << Kill::ImagePost << 2;
    QTest::newRow("inside the second journal save") << Kill::Save << 2;
    QTest::newRow("inside the eighth journal save") << Kill::Save << 8;
    // Each of the three minute files in turn.
    for (int n : {1, 2, 3})
        QTest::addRow("after upload %d removed its files, before the journal save", n) << Kill::Gone << n;
}

void TestTranscodeKill::scriptedKills()
{
    QFETCH(Kill, kill);
    QFETCH(int, at);
    const Outcome outcome = run(kill, at);
    QVERIFY2(outcome.killed, "the child was not killed where the script said");
    QVERIFY(outcome.starts >= 2);
    compare(outcome);
}

void TestTranscodeKill::randomKills()
{
    // LUMORA_KILL_SEED replays a run's kill moments; by default they are new each time.
    bool given = false;
    const quint32 env_seed = qEnvironmentVariable("LUMORA_KILL_SEED").toUInt(&given);
    const quint32 seed = given ? env_seed : QRandomGenerator::global()->generate();
    qInfo("random kills seed %u", seed);
    QRandomGenerator random(seed);
    int passed = 0;
    int killed = 0;
    for (int i = 0; i < 20; ++i) {
        const int at = int(random.bounded(quint32(qMax<qint64>(reference_ms * 9 / 10, 1))));
        const Outcome outcome = run(Kill::Random, at);
        killed += outcome.killed ? 1 : 0;
        const bool same = outcome.journal_empty && outcome.conflicts == 0 && outcome.frames == reference.frames
                       && outcome.bytes == reference.bytes && pictures_once(outcome) && !outcome.leftovers;
        if (same)
            ++passed;
        else
            qWarning("random kill %d at %d ms (seed %u) ended otherwise: %d starts, last exit %d, journal %s, "
                     "%d conflicts, %lld of %lld frames (%s), %s bytes, %lld of %lld images (%d not sent again), "
                     "leftovers %d",
                     i, at, seed, outcome.starts, outcome.last_exit, outcome.journal_empty ? "empty" : "not empty",
                     outcome.conflicts, qint64(outcome.frames.size()), qint64(reference.frames.size()),
                     outcome.frames == reference.frames ? "same" : "differ",
                     outcome.bytes == reference.bytes ? "same" : "different", qint64(outcome.images.size()),
                     qint64(reference.images.size()), outcome.not_resent, int(outcome.leftovers));
    }
    qInfo("random kills: %d of 20 runs passed (%d killed before the end), seed %u", passed, killed, seed);
    QCOMPARE(passed, 20);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--host-tab") == 0)
        return host_tab(argc, argv);
    QApplication app(argc, argv);
    TestTranscodeKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transcode_kill.moc"
