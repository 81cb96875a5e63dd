/*
 * Drives a real WZ_Transcode_presentation window and its engine against a server that never
 * answers, so queued uploads stay in place long enough to be inspected. Tests either queue work
 * through the engine or the folder entry point, or write a journal first and let the window's
 * constructor take the work up again. They then compare the waiting lists, the journal, the form's
 * labels and rows, and the files left on disk. The journal is shared state outside the window: it
 * is removed before each test or data row, and must be written before the window is built.
 */
#include "recordingsgenerator.h"
#include "transcodefixture.h"
#include "transcodesendfixture.h"
#include "wz_transcode.h"
#include "wz_transcode_presentation_form.h"
#include "wz_transmitter.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using transcodefixture::seek_line;
using transcodefixture::write;
using namespace transcodesend;

// The transmission queue's destinations and its stop, folders by camera and
// period, JPEG conversion, and the work taken up again from the journal.
class TestTranscodeQueues : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void uploadPeer_data();
    void uploadPeer();
    void stopTransmissions_data();
    void stopTransmissions();
    void dayFolderPeriods_data();
    void dayFolderPeriods();
    void plainFolderQueuesEverything_data();
    void plainFolderQueuesEverything();
    void conversionSizes_data();
    void conversionSizes();
    void sameNamesFromTwoFolders();
    void resumeTranscodingOrigin();
    void resumeWaitingUploads();
    void resumeRecordingWithCapitalSuffix();
    void resumeImages();
    void resumeAfterEndedUploads();
    void journalFailureShown();

private:
    QString minute_pair(const QString &port, const QString &name);
    // Qt Test runs every test and data row on one object, so this folder and its contents last for
    // the whole run. Rows that need a clean place have to choose a path of their own.
    QTemporaryDir dir;
    // Held by pointer because a test may have to drop it early, to let the real message box
    // appear, and build another one later.
    std::unique_ptr<TestTranscodePrompter> prompter;
    // Uploads to this server start and then hang at their first check, so the waiting lists don't
    // shrink while a test reads them.
    SilentServer silent;
};

namespace {
// destination_dir() takes the key along with server and port, so the pairs made by minute_pair()
// and the uploads queued for them must use this same value to agree on the folder.
const QString kCode = QStringLiteral("QUEU2024");

// Replaces the whole journal with the given object. The entries are read when a window is
// constructed, so a call made after that would come too late for the resume tests.
void write_journal(const QJsonObject &root)
{
    WZ_Transcode_log::json_save(QJsonDocument(root));
}
}

// Runs before every data row as well as every plain test. QFile::remove() deletes a file but not a
// folder, so a test that puts a folder at the journal's path must remove it itself.
void TestTranscodeQueues::init()
{
    QFile::remove(WZ_Transcode_log::journal_path());
    prompter = std::make_unique<TestTranscodePrompter>();
}

void TestTranscodeQueues::cleanup()
{
    prompter.reset();
}

// A minute pair the transcoder would have written for that destination.
QString TestTranscodeQueues::minute_pair(const QString &port, const QString &name)
{
    // The name must have a one-character camera number, since the date and time are cut out at
    // fixed positions. For "1_20240301_100000", mid(2, 8) gives "20240301" and mid(11, 6) gives
    // "100000"; with "000" for the milliseconds the index line starts at 20240301100000000. The
    // returned base has no suffix: the journal is asked with it, while the engine's transmitters
    // are looked up with ".wzvideo" added.
    const QString base = WZ_Transcode_log::destination_dir("127.0.0.1", port, kCode) + name;
    write(base + ".wzvideo");
    write(base + ".wzseek", seek_line(name.mid(2, 8) + name.mid(11, 6) + "000", "1"));
    return base;
}

void TestTranscodeQueues::uploadPeer_data()
{
    QTest::addColumn<QString>("folder"); // under the temporary folder, or "@" for the transmission folder
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    // This name also has underscores between its parts, like a transmission folder, but it lies
    // under the temporary folder. The destination must therefore come from the form and not from
    // "2024" and "ete".
    QTest::newRow("a user's folder name is no peer") << "2024_ete_plage" << "form.example" << "7001";
    QTest::newRow("transmission folder: server and port") << "@peer.example_7443_0123456789abcdef"
                                                         << "peer.example" << "7443";
    // Being inside the transmission folder is not enough: "loose" has no server and port to read,
    // so the form's values apply here too.
    QTest::newRow("transmission folder of other shape") << "@loose" << "form.example" << "7001";
}

void TestTranscodeQueues::uploadPeer()
{
    QFETCH(QString, folder);
    QFETCH(QString, server);
    QFETCH(QString, port);
    const QString holder = folder.startsWith('@') ? WZ_Transcode_log::transmission_dir() + folder.mid(1)
                                                  : dir.filePath(folder);
    const QString base = holder + "/1_20240301_100000";
    QVERIFY(write(base + ".wzvideo"));
    QVERIFY(write(base + ".wzseek", seek_line("20240301100000000", "1")));
    WZ_Transcode_presentation window;
    // The port is typed after the server's name and its own field is left empty. The rows that
    // fall back to the form expect the two parts stored separately, as "form.example" and "7001".
    fill(window, "form.example:7001", "", kCode);
    // This overload is given no server or port, which leaves the engine to find the destination
    // from the folder or the form. The other tests that call transmit_data() name the destination
    // and bypass that choice.
    window.engine()->transmit_data(base, base, QString());
    WZ_Transmitter *transmitter = window.engine()->transmitter(base + ".wzvideo");
    QVERIFY(transmitter);
    const auto stored = WZ_Transcode_log::json_get_transmission_parameters(base);
    QCOMPARE(stored.value("server"), server);
    QCOMPARE(stored.value("port"), port);
    // The code is never read from a folder name: it is the form's.
    QCOMPARE(stored.value("transmission_key"), kCode);
    finish(window, *prompter);
}

// Only "Oui" may cancel anything. Refusing, pressing Escape and closing the box must all leave the
// queue as it was.
void TestTranscodeQueues::stopTransmissions_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Oui") << "yes";
    QTest::newRow("Non") << "no";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("box closed") << "close";
}

void TestTranscodeQueues::stopTransmissions()
{
    QFETCH(QString, answer);
    const QString port = silent.port_text();
    const QString first = minute_pair(port, "1_20240301_100000");
    const QString second = minute_pair(port, "1_20240301_100100");
    // Placed outside the transmission folder but under a folder called "wzvideo", so that a
    // deletion rule based on a piece of the path, instead of on where generated files live, would
    // be caught.
    const QString recording = dir.filePath("user/wzvideo/3_20240301_100000");
    QVERIFY(write(recording + ".wzvideo"));
    QVERIFY(write(recording + ".wzseek", seek_line("20240301100000000", "1")));

    WZ_Transcode_presentation window;
    for (const QString &base : {first, second, recording})
        window.engine()->transmit_data(base, base, "127.0.0.1", port, kCode, QString());
    // Kept as the reference for both outcomes: after a refusal the list must be equal to it, order
    // included, and after a yes each of its paths is looked up in the journal.
    const QStringList before = window.engine()->transmit_waiting_list();
    QCOMPARE(before.size(), 3);
    QCOMPARE(window.form()->label_title_transmission->text(), QStringLiteral("Transmissions en cours (3)"));
    QTRY_VERIFY(window.engine()->transmitter(first + ".wzvideo")->is_running()); // at its check, which never answers
    QVERIFY(!window.engine()->transmitter(second + ".wzvideo")->is_running());

    if (answer == "yes" || answer == "no") {
        prompter->answer_yes = answer == "yes";
        window.stop_transmit();
    } else {
        // The real box, answered with a key or closed.
        prompter.reset();
        // stop_transmit() does not return while the modal box is open, so the answer has to come
        // from a timer that fires inside the box's own event loop. It polls every 10 ms until the
        // box is the active modal widget. Capturing locals by reference works because the timer is
        // destroyed at the end of this block, before they are.
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the box is answered, so that no further tick can act on it while it
            // closes.
            answerer.stop();
            QCOMPARE(box->text(), QStringLiteral("Souhaitez-vous vraiment annuler et supprimer les transmissions ?"));
            if (answer == "escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        answerer.start(10);
        window.stop_transmit();
        // The timer stops only once it has found the box, so an inactive timer proves that the
        // question was really asked.
        QVERIFY(!answerer.isActive());
    }
    if (answer != "yes") {
        QCOMPARE(window.engine()->transmit_waiting_list(), before);
        QCOMPARE(rows(window.form()->layout_progress_transmit), 3);
        QVERIFY(QFile::exists(first + ".wzvideo"));
        QCOMPARE(WZ_Transcode_log::json_get_waiting_list(first), QStringList{first + ".wzvideo"});
        // The reset is needed on the "no" path, where the old prompter still exists: the
        // assignment alone would construct the new one before destroying the old. On the other two
        // paths the pointer is already empty and the reset does nothing.
        prompter.reset(); // one prompter at a time
        prompter = std::make_unique<TestTranscodePrompter>();
        finish(window, *prompter);
        return;
    }
    QVERIFY(window.engine()->transmit_waiting_list().isEmpty());
    QCOMPARE(rows(window.form()->layout_progress_transmit), 0);
    QCOMPARE(window.form()->label_title_transmission->text(), QStringLiteral("Transmissions"));
    QVERIFY(window.form()->button_stop_transmit->isEnabled());
    for (const QString &key : before)
        QVERIFY(!WZ_Transcode_log::json_is_file_waiting(key));
    // Generated minutes go; the user's recording stays, though its path holds "wzvideo".
    for (const QString &base : {first, second}) {
        QVERIFY(!QFile::exists(base + ".wzvideo"));
        QVERIFY(!QFile::exists(base + ".wzseek"));
    }
    QVERIFY(QFile::exists(recording + ".wzvideo"));
    QVERIFY(QFile::exists(recording + ".wzseek"));
    // Objects given to deleteLater() wait for an event loop, and this path runs none after the
    // stop. Delivering the deferred deletions here destroys them while the window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTranscodeQueues::dayFolderPeriods_data()
{
    QTest::addColumn<QTime>("start");     // of the recordings, two minutes of camera 1 and 2
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("sent"); // time folder / file, in order
    QTest::addColumn<QString>("parent");   // folder that holds the recordings root
    QTest::addColumn<bool>("capitals");    // the videos copied with their suffix in capitals

    // A video stands for the minute it covers, an image for one instant. With a period from
    // 10:00:30, the 10:00 video is expected but the 10:00:00 image is not, although the night row
    // shows that the same plan makes an image in each minute. Within a minute the image comes
    // first, as "1_1..." sorts before "1_2...".
    const QString at10 = "100000/1_20240301_100000.wzvideo";
    const QString at11 = "100100/1_20240301_100100.wzvideo";
    const QString alarm11 = "100100/1_100_20240301_100100.jpg";
    QTest::newRow("10:00:30 to 10:05:00") << QTime(10, 0) << "20240301100030" << "20240301100500"
                                          << QStringList{at10, alarm11, at11} << "" << false;
    // A copy in capitals is a recording like any other: sent, never transcoded.
    QTest::newRow("videos in capitals") << QTime(10, 0) << "20240301100030" << "20240301100500"
                                        << QStringList{at10, alarm11, at11} << "" << true;
    // Only a file name's suffix is a suffix: the folders above say nothing.
    QTest::newRow("root under odd.wzvideo.d") << QTime(10, 0) << "20240301100030" << "20240301100500"
                                              << QStringList{at10, alarm11, at11} << "odd.wzvideo.d" << false;
    // A period of no length, set on the boundary between the two minutes. The 10:00 video, which
    // reaches up to 10:01:00, is expected; the video and the image that begin at that instant are
    // not.
    QTest::newRow("10:01:00 to 10:01:00") << QTime(10, 0) << "20240301100100" << "20240301100100"
                                          << QStringList{at10} << "" << false;
    QTest::newRow("after the recordings") << QTime(10, 0) << "20240301110000" << "20240301120000" << QStringList{}
                                          << "" << false;
    // The period ends on the next day while the recordings lie in the folder of 1 March, so
    // comparing times of day alone would fail: 02:00 is earlier than 22:00.
    QTest::newRow("night 22:00 to 02:00") << QTime(23, 0) << "20240301220000" << "20240302020000"
                                          << QStringList{"230000/1_100_20240301_230000.jpg",
                                                         "230000/1_20240301_230000.wzvideo",
                                                         "230100/1_100_20240301_230100.jpg",
                                                         "230100/1_20240301_230100.wzvideo"}
                                          << "" << false;
}

void TestTranscodeQueues::dayFolderPeriods()
{
    QFETCH(QTime, start);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, sent);
    QFETCH(QString, parent);
    QFETCH(bool, capitals);
    // The row's tag goes into the root's name because the temporary folder outlives the row.
    // Otherwise recordings from an earlier row, with other start times or suffixes, would be found
    // again.
    const QString roots = QStringLiteral("roots-%1").arg(QTest::currentDataTag());
    RecordingsGenerator generator(dir.filePath(parent.isEmpty() ? roots : parent + "/" + roots));
    RecDayPlan plan;
    plan.date = QDate(2024, 3, 1);
    plan.start = start;
    plan.minutes = 2;
    plan.previews = false;
    plan.journal = false;
    // Camera 2 is recorded in the same minutes but appears in no expected list: transcode_dir() is
    // called for camera "1", and this shows that the filter works.
    plan.cameras = {RecCameraPlan(1, QString(), {1}, RecCodec::H264, QString(), false, 1), RecCameraPlan(2)};
    const RecDay day = generator.add_day(plan);
    // Used both to rename the files and to spell the expected paths, so the two can't drift apart.
    // ".wzvideo" has 8 characters, hence the 8 replaced; images and rows without capitals pass
    // through unchanged.
    const auto spelt = [capitals](QString file) {
        if (capitals && file.endsWith(".wzvideo"))
            file.replace(file.size() - 8, 8, ".WZVIDEO");
        return file;
    };
    // Renames the four videos, two cameras by two minutes, after generation. Other files keep
    // their lower-case names, so a video in capitals must still be matched with what belongs to
    // it.
    if (capitals) {
        for (const QString &time : {"100000", "100100"}) {
            for (const int camera : {1, 2}) {
                const QString video = day.folder + "/" + time + QStringLiteral("/%1_20240301_").arg(camera) + time + ".wzvideo";
                QVERIFY(QFile::rename(video, spelt(video)));
            }
        }
    }

    WZ_Transcode_presentation window;
    window.transcode_dir(day.folder, "127.0.0.1", silent.port_text(), kCode, "1", first, last);
    QStringList expected;
    for (const QString &file : sent)
        expected << spelt(day.folder + "/" + file);
    QCOMPARE(window.engine()->transmit_waiting_list(), expected);
    // Recordings are already in the format to send and go straight to the transmission queue. The
    // loop below checks the same thing in the journal, whose key is the path without its
    // 8-character suffix.
    QVERIFY(window.engine()->transcode_waiting_list().isEmpty());
    for (const QString &file : expected) {
        if (!file.endsWith(".wzvideo", Qt::CaseInsensitive))
            continue;
        const QString base = file.chopped(8);
        QVERIFY(!WZ_Transcode_log::json_is_video_transcoding(base));
        QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(base).value("port"), silent.port_text());
    }
    finish(window, *prompter);
    for (const QString &file : expected)
        QVERIFY(QFile::exists(file)); // recordings are the user's
}

void TestTranscodeQueues::plainFolderQueuesEverything_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain.v1") << "plain.v1";
    // A folder's name is no file's suffix.
    QTest::newRow("under odd.wzvideo.d") << "odd.wzvideo.d/plain";
}

void TestTranscodeQueues::plainFolderQueuesEverything()
{
    QFETCH(QString, folder);
    folder = dir.filePath(folder);
    // Not a playable video, just 64 bytes under a video's name. It is meant to be picked up for
    // transcoding and may fail at once.
    QVERIFY(write(folder + "/clip.mp4", QByteArray(64, 'z')));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(folder + "/photo.jpg"));
    QVERIFY(write(folder + "/rec.wzvideo"));
    QVERIFY(write(folder + "/rec.wzseek", seek_line("20240301100000000", "1")));
    QVERIFY(write(folder + "/orphan.wzvideo")); // no index: never listed
    QVERIFY(write(folder + "/notes.txt"));

    WZ_Transcode_presentation window;
    window.transcode_dir(folder, "127.0.0.1", silent.port_text(), kCode, "", "", "");
    // The clip may still be waiting or may already have been refused, depending on timing, so the
    // two lists are added up. The sum must be 1 either way, which also shows that notes.txt was
    // not taken for a video.
    QCOMPARE(window.engine()->transcode_waiting_list().size() + window.engine()->transcode_error_list().size(), 1);
    QCOMPARE(window.engine()->transmit_waiting_list(), (QStringList{folder + "/photo.jpg", folder + "/rec.wzvideo"}));
    QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(folder + "/rec").value("port"), silent.port_text());
    // A folder that doesn't exist adds nothing and leaves the two queued files alone.
    window.transcode_dir(dir.filePath("missing"), "127.0.0.1", silent.port_text(), kCode, "", "", "");
    QCOMPARE(window.engine()->transmit_waiting_list().size(), 2);
    finish(window, *prompter);
}

// The preset is a box to fill with the proportions kept. 4000x3000 and 4000x2000 are both scaled
// by 1280/4000 = 0.32, giving 1280x960 and 1280x640. 640x480 is scaled by 2, so small pictures are
// enlarged. "Qualité originale" changes the format but not the size. The tif row needs Qt's TIFF
// image plugin, without which saving the source fails.
void TestTranscodeQueues::conversionSizes_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QSize>("converted");
    const QString medium = "MEDIUM (1280x960)";
    QTest::newRow("4000x3000") << QSize(4000, 3000) << medium << "png" << QSize(1280, 960);
    QTest::newRow("4000x2000") << QSize(4000, 2000) << medium << "png" << QSize(1280, 640);
    QTest::newRow("640x480 grows") << QSize(640, 480) << medium << "jpg" << QSize(1280, 960);
    QTest::newRow("tiff at its own size") << QSize(300, 200) << "Qualité originale" << "tif" << QSize(300, 200);
}

void TestTranscodeQueues::conversionSizes()
{
    QFETCH(QSize, source);
    QFETCH(QString, preset);
    QFETCH(QString, suffix);
    QFETCH(QSize, converted);
    const QString path = dir.filePath("photos/photo." + suffix);
    QDir().mkpath(dir.filePath("photos"));
    QImage picture(source, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(path));

    WZ_Transcode_presentation window;
    fill(window, "127.0.0.1", silent.port_text(), kCode);
    window.engine()->convert_jpeg(path, path, "20240301100000", preset);
    // The output's name carries the converted size, for example "_1280x640.jpeg", so the path can
    // only be worked out from the expected size. The file is read right after convert_jpeg()
    // returns, with no wait, so the conversion must be complete by then.
    const QString output = WZ_Transcode_queues::converted_jpeg_path(path, converted);
    QVERIFY(output.endsWith(QStringLiteral("_%1x%2.jpeg").arg(converted.width()).arg(converted.height())));
    QCOMPARE(QImage(output).size(), converted);
    QCOMPARE(window.engine()->transmit_waiting_list(), QStringList{output});
    QCOMPARE(window.engine()->transmitter(output)->get_datetime(), QStringLiteral("20240301100000"));
    finish(window, *prompter);
    // What was queued is the converted copy; the source picture must outlive it.
    QVERIFY(QFile::exists(path));
}

// Converted files from every folder go out under names derived from their source. Two sources
// called photo.png, converted to the same size, must still get two outputs, or the second would
// overwrite the first while it waits.
void TestTranscodeQueues::sameNamesFromTwoFolders()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    QVERIFY(picture.save(dir.filePath("a/photo.png")));
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(dir.filePath("b/photo.png")));
    WZ_Transcode_presentation window;
    fill(window, "127.0.0.1", silent.port_text(), kCode);
    window.engine()->convert_jpeg(dir.filePath("a/photo.png"), dir.filePath("a/photo.png"), "", "MEDIUM (1280x960)");
    window.engine()->convert_jpeg(dir.filePath("b/photo.png"), dir.filePath("b/photo.png"), "", "MEDIUM (1280x960)");
    const QStringList queued = window.engine()->transmit_waiting_list();
    QCOMPARE(queued.size(), 2);
    QVERIFY(queued.at(0) != queued.at(1));
    QCOMPARE(QImage(queued.at(0)).pixelColor(5, 5).green() > 200, true);
    // Red is what separates the two pictures: Qt::green is (0, 255, 0) and Qt::yellow is (255,
    // 255, 0). A high value here shows that the second output holds the second picture. The limit
    // of 200 leaves room for JPEG loss.
    QCOMPARE(QImage(queued.at(1)).pixelColor(5, 5).red() > 200, true);
    finish(window, *prompter);
}

// A transcoding that was interrupted starts again from the beginning. The minutes it had already
// written are deleted when the window is built, since they will be produced anew, and the job gets
// back its destination, quality and start time from the journal.
void TestTranscodeQueues::resumeTranscodingOrigin()
{
    const QString port = silent.port_text();
    const QString video = dir.filePath("resume/clip.mp4");
    QVERIFY(make_video(video, 3));
    QStringList listed;
    for (const char *name : {"1_20240315_142600", "1_20240315_142700", "1_20240315_142800"})
        listed << minute_pair(port, name) + ".wzvideo";
    // It is listed in the journal beside the generated minutes but lies outside the transmission
    // folder, and that must be enough to keep it.
    const QString users = dir.filePath("resume/keep.wzvideo"); // a path no resume may delete
    QVERIFY(write(users));
    write_journal(QJsonObject{
        {video, QJsonObject{{"is_transcoding", 1},
                            {"server", "127.0.0.1"},
                            {"port", port},
                            {"transmission_key", kCode},
                            {"datetime", "2024-03-15 14:26:30"},
                            {"quality", "LOW (640x480)"},
                            {"transmission_waiting_list", QJsonArray::fromStringList(listed + QStringList{users})}}}});

    WZ_Transcode_presentation window;
    for (const QString &file : listed) {
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file.chopped(8) + ".wzseek"));
    }
    QVERIFY(QFile::exists(users));
    QCOMPARE(window.engine()->transcode_waiting_list(), QStringList{video});
    QCOMPARE(window.form()->label_title_transcode->text(), QStringLiteral("Transcodages en cours (1)"));
    auto *job = static_cast<WZ_Transcode *>(window.engine()->transcode_job(video));
    QCOMPARE(job->get_output_dir(), WZ_Transcode_log::destination_dir("127.0.0.1", port, kCode));
    const auto stored = WZ_Transcode_log::json_get_transmission_parameters(video);
    QCOMPARE(stored.value("quality"), QStringLiteral("LOW (640x480)"));
    QCOMPARE(stored.value("datetime"), QStringLiteral("2024-03-15 14:26:30"));
    QVERIFY(WZ_Transcode_log::json_is_video_transcoding(video));
    // Its first minute comes again and waits for its upload.
    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->transcode_waiting_list().isEmpty(), 60000);
    // The start time 14:26:30 falls in the minute 14:26, so the new file is named
    // 1_20240315_142600 and has the same path as the first one listed before. The other two
    // minutes and the user's file are gone from the list.
    QCOMPARE(WZ_Transcode_log::json_get_waiting_list(video), QStringList{listed.first()});
    finish(window, *prompter);
}

void TestTranscodeQueues::resumeWaitingUploads()
{
    const QString port = silent.port_text();
    const QString a = minute_pair(port, "1_20240315_142600");
    const QString b = minute_pair(port, "1_20240315_142700");
    const QString stuck = dir.filePath("rec/3_20240301_100000"); // a recording cut short before its flag went down
    QVERIFY(write(stuck + ".wzvideo"));
    QVERIFY(write(stuck + ".wzseek", seek_line("20240301100000000", "1")));
    const QJsonObject destination{{"server", "127.0.0.1"}, {"port", port}, {"transmission_key", kCode}};
    QJsonObject sent = destination;
    sent.insert("is_transcoding", 0);
    sent.insert("transmission_waiting_list", QJsonArray{a + ".wzvideo", b + ".wzvideo"});
    // The flag says transcoding, but the entry is a recording, which has nothing to transcode. It
    // must be queued as an upload with its file kept and its flag cleared, unlike the video in
    // resumeTranscodingOrigin(), whose listed minutes are deleted.
    QJsonObject cut = destination;
    cut.insert("is_transcoding", 1);
    cut.insert("transmission_waiting_list", QJsonArray{stuck + ".wzvideo"});
    // The third entry has neither destination nor waiting list and must add nothing. QJsonObject
    // keeps its keys sorted, so the order expected below, origin.mp4's files before the one under
    // "rec", is that of the keys and not of insertion.
    write_journal(QJsonObject{{dir.filePath("origin.mp4"), sent}, {stuck, cut}, {dir.filePath("empty.mp4"),
                                                                                 QJsonObject{{"is_transcoding", 0}}}});

    WZ_Transcode_presentation window;
    QVERIFY(window.engine()->transcode_waiting_list().isEmpty());
    QCOMPARE(window.engine()->transmit_waiting_list(), (QStringList{a + ".wzvideo", b + ".wzvideo", stuck + ".wzvideo"}));
    QCOMPARE(rows(window.form()->layout_progress_transmit), 3);
    // Uploads run one at a time: the first is held at its check by the silent server, so the two
    // behind it must not have started.
    QTRY_VERIFY(window.engine()->transmitter(a + ".wzvideo")->is_running());
    QVERIFY(!window.engine()->transmitter(b + ".wzvideo")->is_running());
    QVERIFY(!window.engine()->transmitter(stuck + ".wzvideo")->is_running());
    QVERIFY(!WZ_Transcode_log::json_is_video_transcoding(stuck));
    QVERIFY(QFile::exists(stuck + ".wzvideo"));
    finish(window, *prompter);
}

// The journal holds a recording under its own name: cam.WZVIDEO resumes as itself.
void TestTranscodeQueues::resumeRecordingWithCapitalSuffix()
{
    const QString base = dir.filePath("caps/3_20240301_100000");
    QVERIFY(write(base + ".WZVIDEO"));
    QVERIFY(write(base + ".WZSEEK", seek_line("20240301100000000", "1")));
    QJsonObject entry{{"server", "127.0.0.1"}, {"port", silent.port_text()}, {"transmission_key", kCode},
                      {"is_transcoding", 0}};
    // The entry's key has no suffix, so this list is the only place that records the capitals. On
    // a case-sensitive file system, a path rebuilt with ".wzvideo" would point to no file.
    entry.insert("transmission_waiting_list", QJsonArray{base + ".WZVIDEO"});
    write_journal(QJsonObject{{base, entry}});

    WZ_Transcode_presentation window;
    QCOMPARE(window.engine()->transmit_waiting_list(), QStringList{base + ".WZVIDEO"});
    QTRY_VERIFY(window.engine()->transmitter(base + ".WZVIDEO")->is_running()); // at its check, which never answers
    QCOMPARE(window.engine()->transmitter(base + ".WZVIDEO")->video_path(), base + ".WZVIDEO");
    finish(window, *prompter);
}

void TestTranscodeQueues::resumeImages()
{
    // A date in the file's name wins over the journal's: cam1_20240515_143000 gives
    // 20240515143000. holiday.jpg has none, so the stored 20200101120000 is used.
    const QString named = dir.filePath("img/cam1_20240515_143000.jpg");
    const QString plain = dir.filePath("img/holiday.jpg");
    QVERIFY(write(named));
    QVERIFY(write(plain));
    // The waiting list holds the bare file name while the entry's key is the full path. The queue
    // must come back with full paths, so the folder has to be taken from the key.
    const auto entry = [this](const QString &name) {
        return QJsonObject{{"is_transcoding", 0},
                           {"server", "127.0.0.1"},
                           {"port", silent.port_text()},
                           {"transmission_key", kCode},
                           {"datetime", "20200101120000"},
                           {"transmission_waiting_list", QJsonArray{name}}};
    };
    write_journal(QJsonObject{{named, entry("cam1_20240515_143000.jpg")}, {plain, entry("holiday.jpg")}});
    WZ_Transcode_presentation window;
    QCOMPARE(window.engine()->transmit_waiting_list(), (QStringList{named, plain}));
    QCOMPARE(window.engine()->transmitter(named)->get_datetime(), QStringLiteral("20240515143000"));
    QCOMPARE(window.engine()->transmitter(plain)->get_datetime(), QStringLiteral("20200101120000"));
    finish(window, *prompter);
    QVERIFY(QFile::exists(named)); // the user's pictures
}

void TestTranscodeQueues::resumeAfterEndedUploads()
{
    // Stopped after uploads ended and removed their files, before the journal
    // heard of it: what the destination took goes neither again nor in error.
    const QString port = silent.port_text();
    const QString ended = minute_pair(port, "1_20240315_142600");
    const QString lost = minute_pair(port, "1_20240315_142700"); // gone, never accepted
    const QString cut = minute_pair(port, "1_20240315_142800");  // accepted up to a minute, still there
    for (const QString &base : {ended, lost}) {
        QVERIFY(QFile::remove(base + ".wzvideo"));
        QVERIFY(QFile::remove(base + ".wzseek"));
    }
    const QString jpeg = WZ_Transcode_log::transmission_dir() + "photo_0123abcd_64x48.jpeg"; // gone too
    const QJsonObject destination{{"server", "127.0.0.1"}, {"port", port}, {"transmission_key", kCode}};
    QJsonObject video = destination;
    video.insert("is_transcoding", 0);
    video.insert("transmission_waiting_list",
                 QJsonArray{ended + ".wzvideo", lost + ".wzvideo", cut + ".wzvideo"});
    // An accepted minute together with a missing file means that the upload is finished, so
    // "ended" is dropped. "lost" has no accepted minute and stays queued even though its file is
    // gone, so that the loss isn't passed over in silence. "cut" is the minute 14:28, accepted up
    // to 14:27 and still on disk, so it stays and keeps its accepted minute.
    video.insert("accepted_minutes",
                 QJsonObject{{ended + ".wzvideo", "202403151426"}, {cut + ".wzvideo", "202403151427"}});
    QJsonObject image = destination;
    image.insert("is_transcoding", 0);
    image.insert("transmission_waiting_list", QJsonArray{"photo_0123abcd_64x48.jpeg"});
    image.insert("accepted_minutes", QJsonObject{{jpeg, "202403151426"}});
    const QString origin = dir.filePath("origin.mp4");
    write_journal(QJsonObject{{origin, video}, {jpeg, image}});

    WZ_Transcode_presentation window;
    QCOMPARE(window.engine()->transmit_waiting_list(), (QStringList{lost + ".wzvideo", cut + ".wzvideo"}));
    // The image's only upload was finished, so its whole entry leaves the journal. The video's
    // entry remains because two of its files are still waiting.
    QCOMPARE(WZ_Transcode_log::json_get_video_files(), QStringList{origin});
    QCOMPARE(WZ_Transcode_log::json_get_waiting_list(origin), (QStringList{lost + ".wzvideo", cut + ".wzvideo"}));
    QCOMPARE(WZ_Transcode_log::json_get_accepted_minute(origin, cut + ".wzvideo"), QStringLiteral("202403151427"));
    finish(window, *prompter);
}

// The operator is told once that the journal could not be saved, and which
// file it is; the upload queued meanwhile does not start.
void TestTranscodeQueues::journalFailureShown()
{
    const QString journal = WZ_Transcode_log::journal_path();
    // mkpath() would fail if a file stood at this path; init() has just removed it.
    QVERIFY(QDir().mkpath(journal)); // its place taken by a folder: no save succeeds
    QStringList boxes;
    record_boxes(*prompter, &boxes);
    const QString first = minute_pair(silent.port_text(), "1_20240301_100000");
    const QString second = minute_pair(silent.port_text(), "1_20240301_100100");
    WZ_Transcode_presentation window;
    window.engine()->transmit_data(first, first, "127.0.0.1", silent.port_text(), kCode, QString());
    window.engine()->transmit_data(second, second, "127.0.0.1", silent.port_text(), kCode, QString());
    // Two uploads are queued and neither can be recorded, yet a single box is expected. It comes
    // through the event loop, hence the wait.
    QTRY_COMPARE(boxes, QStringList{"Fichier : " + journal + "<br><br>"
                                    + "Erreur d'enregistrement du journal de transmission : transcodages et "
                                      "transmissions arrêtés"});
    QVERIFY(!window.engine()->transmitter(first + ".wzvideo")->isRunning());
    // Both uploads keep their row and are counted in the title: a failed save holds them back but
    // doesn't drop them.
    QCOMPARE(rows(window.form()->layout_progress_transmit), 2);
    QCOMPARE(window.form()->label_title_transmission->text(), QStringLiteral("Transmissions en cours (2)"));
    // The folder must not outlive this test, as it would block every later save of the journal and
    // init() can't remove it.
    QVERIFY(QDir(journal).removeRecursively());
    finish(window, *prompter);
}

// The tests open windows and message boxes, so they need the QApplication that QTEST_MAIN creates
// when Qt Widgets is in use. The class with Q_OBJECT is defined in this source file and not in a
// header, so its generated .moc has to be included after it.
QTEST_MAIN(TestTranscodeQueues)
#include "tst_transcode_queues.moc"
