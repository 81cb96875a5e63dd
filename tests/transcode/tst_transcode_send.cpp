/*
 * Drives a real transcode window through its send action and checks what ends up in the engine's
 * queues, the journal, the progress panels and the simulated destination. Files become cards, the
 * form gives the destination, a connection check may come first, and dispatch then turns cards
 * into transcode jobs or transmissions. Finished minutes of a transcode feed the transmission
 * queue. The tests share one temporary folder, while the prompter and the recorded boxes start
 * anew for each row. Silent servers serve where queues must stay filled, and answering
 * destinations where uploads must complete.
 */
#include "encrypt.h"
#include "transcodefixture.h"
#include "transcodesendfixture.h"
#include "wz_transcode.h"
#include "wz_transcode_presentation_form.h"
#include "wz_transmitter.h"
#include "wzfile_presentation_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using transcodefixture::write;
using namespace transcodesend;
using Kind = WZ_Transcode_queues::CardKind;

// The send action: destination fields, what each card becomes, the check's
// start time, duplicates, and the transcode queue with its minutes, failures,
// retries and cancellation.
class TestTranscodeSend : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each data row as well as around each plain test,
    // and a slot ending in _data supplies the rows of the slot it is named after.
    void init();
    void cleanup();
    void destination_data();
    void destination();
    void classification_data();
    void classification();
    void dispatchRoutesEachCard();
    void recordingSuffixInAnyCase_data();
    void recordingSuffixInAnyCase();
    void earliestCardTimeGoesToTheCheck();
    void declinedDuplicateQueuesNothing();
    void videosOneAfterTheOther();
    void failedJobAndRetry();
    void stopTranscodes_data();
    void stopTranscodes();
    void closeStopsWithoutWaiting();

private:
    // Lives as long as the test object, so files of one test are still there in the next. The
    // tests keep apart by working in subfolders or under names of their own.
    QTemporaryDir dir;
    // Rebuilt for each row, so a "no" answer or a recorded question does not carry over to the
    // next one.
    std::unique_ptr<TestTranscodePrompter> prompter;
    // Texts of the message boxes, in the order shown. Tests compare its size or the whole list, so
    // an extra box makes them fail.
    QStringList boxes;
};

// addColumn<Kind>() and QFETCH need the type registered with the meta-type system. The macro must
// stand at global scope and before the first function that uses the type that way.
Q_DECLARE_METATYPE(WZ_Transcode_queues::CardKind)

using transcodefixture::write_servers;

namespace {
// Gives null for an index past the end or for a widget of another class. The callers use the
// result unchecked, so they must insert their cards first.
WZFile_presentation_widget *card(WZ_Transcode_presentation &window, int i)
{
    return qobject_cast<WZFile_presentation_widget *>(window.file_widgets().value(i));
}

// The code typed in the form must equal the one a Destination is started with, hence one constant
// for both sides.
const QString kCode = QStringLiteral("SEND2024");
}

// The configuration and the journal are files that outlive a window. Left in place, servers or
// jobs of one row would show up in the next window built. The first path is relative, so it
// depends on the working directory.
void TestTranscodeSend::init()
{
    QFile::remove(QStringLiteral("external/wzconfiguration.bin"));
    QFile::remove(WZ_Transcode_log::journal_path());
    prompter = std::make_unique<TestTranscodePrompter>();
    boxes.clear();
    // Must follow the creation of the prompter, which it is given, and the clearing of the list it
    // fills.
    record_boxes(*prompter, &boxes);
}

// Runs after the test function has returned, when windows held on its stack are already gone, so
// the prompter outlives them.
void TestTranscodeSend::cleanup()
{
    prompter.reset();
}

// Each row pairs what is typed, or a preset server list, with the state of the two fields after
// the click. Typed rows aim at ports 1, 2 or 443 of the local machine, where no answer is
// expected.
void TestTranscodeSend::destination_data()
{
    QTest::addColumn<QList<QStringList>>("servers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("box");        // synchronous message, or empty
    QTest::addColumn<QString>("shownServer"); // the combo afterwards
    QTest::addColumn<QString>("shownPort");   // the port field afterwards

    QTest::newRow("https prefix and port") << QList<QStringList>() << "https://127.0.0.1:1" << ""
                                           << "" << "127.0.0.1:1" << "1";
    // With no port in the server text, the one typed in the field stays.
    QTest::newRow("http prefix, port field") << QList<QStringList>() << "http://127.0.0.1" << "2"
                                             << "" << "127.0.0.1" << "2";
    // Neither field gives a port, so 443 is filled in.
    QTest::newRow("no colon, empty port") << QList<QStringList>() << "127.0.0.1" << ""
                                          << "" << "127.0.0.1" << "443";
    // Even when the server is missing and the check is refused, the port field has already
    // received its default.
    QTest::newRow("no server") << QList<QStringList>() << "" << "" << "Champs transmissions non renseigné."
                               << "" << "443";
    // A server chosen from the list keeps its name in the combo, and the port field stays empty
    // instead of receiving 443.
    QTest::newRow("deployer name matches") << QList<QStringList>{{"Siège", "127.0.0.1", "1"}} << "" << ""
                                           << "" << "Siège" << "";
    // With an empty name the entry does not count as a chosen server: the row ends like the one
    // with nothing typed.
    QTest::newRow("deployer name mismatch") << QList<QStringList>{{"", "127.0.0.1", "1"}} << "" << ""
                                            << "Champs transmissions non renseigné." << "" << "443";
}

// Two outcomes are possible. A missing server gives its message before the call returns, and a
// usable one starts a check whose failure arrives later through the event loop.
void TestTranscodeSend::destination()
{
    QFETCH(QList<QStringList>, servers);
    QFETCH(QString, typed);
    QFETCH(QString, port);
    QFETCH(QString, box);
    QFETCH(QString, shownServer);
    QFETCH(QString, shownPort);
    // The list is written before the window is built, so that it is already there when the window
    // starts.
    if (!servers.isEmpty())
        write_servers(servers);
    QVERIFY(write(dir.filePath("notes.txt")));

    WZ_Transcode_presentation window;
    window.insert_into_transmit_list(dir.filePath("notes.txt"));
    if (servers.isEmpty())
        fill(window, typed, port, kCode);
    else
        window.form()->txt_transmit_code->setText(kCode);
    // Returns without waiting for the network, so the disabled button and its loading text can be
    // seen just below.
    window.transcode_test_connection();
    QCOMPARE(window.form()->ui_comboBox_serveurs->currentText(), shownServer);
    QCOMPARE(window.form()->txt_port->text(), shownPort);
    if (!box.isEmpty()) {
        // The whole list is compared: one message and no second box after it.
        QCOMPARE(boxes, QStringList{box});
        QVERIFY(window.form()->pushButton_videoTranscode->isEnabled());
        return;
    }
    // Nothing listens there: the check's answer is its error box.
    QVERIFY(!window.form()->pushButton_videoTranscode->isEnabled());
    QCOMPARE(window.form()->pushButton_videoTranscode->text(), QStringLiteral("Chargement en cours ..."));
    // The button coming back marks the end of the check, and the error box must have been recorded
    // by then.
    QTRY_VERIFY_WITH_TIMEOUT(window.form()->pushButton_videoTranscode->isEnabled(), 20000);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(window.form()->pushButton_videoTranscode->text(), QStringLiteral("Transmission des données"));
    // A dispatch would have emptied the card list, as dispatchRoutesEachCard() shows, so one
    // remaining card proves that the failed check stopped the send.
    QCOMPARE(window.file_widgets().size(), 1); // nothing dispatched
}

// The suffix decides whatever its case, but being a directory comes first. For images the preset
// matters too: a PNG goes as it is at 0 and is converted at 1, while a TIFF is converted even at
// 0.
void TestTranscodeSend::classification_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("imagePreset");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("clip.MP4") << "clip.MP4" << false << 0 << Kind::Video;
    QTest::newRow("cam.WZVIDEO") << "cam.WZVIDEO" << false << 0 << Kind::Recording;
    QTest::newRow("photo.PNG at 0") << "photo.PNG" << false << 0 << Kind::ImageToSend;
    QTest::newRow("photo.PNG at 1") << "photo.PNG" << false << 1 << Kind::ImageToConvert;
    QTest::newRow("scan.tif at 0") << "scan.tif" << false << 0 << Kind::ImageToConvert;
    QTest::newRow("dotted directory") << "day.v2" << true << 0 << Kind::Directory;
    // A folder stays a folder although its name ends like a video.
    QTest::newRow("folder named like a video") << "holiday.mp4" << true << 0 << Kind::Directory;
    QTest::newRow("notes.txt") << "notes.txt" << false << 0 << Kind::Other;
    // The parent folder's suffix must not count: the last part of the path decides, here .avi.
    QTest::newRow("video in a .png folder") << "shots.png/clip.avi" << false << 1 << Kind::Video;
    QTest::newRow("jpg.txt") << "photo.jpg.txt" << false << 0 << Kind::Other;
    // Nothing stands before the dot, so the name is not taken for a video even though "mp4"
    // follows it.
    QTest::newRow("no name but suffix") << ".mp4" << false << 0 << Kind::Other;
}

void TestTranscodeSend::classification()
{
    QFETCH(QString, path);
    QFETCH(bool, folder);
    QFETCH(int, imagePreset);
    QFETCH(Kind, kind);
    // The entries are really created, because a QFileInfo can tell a directory from a file only by
    // looking at the disk.
    const QString full = dir.filePath("kinds/" + path);
    if (folder)
        QVERIFY(QDir().mkpath(full));
    else
        QVERIFY(write(full));
    // classify() takes a yes or no, so any preset other than 0 means that images are to be
    // converted.
    QCOMPARE(WZ_Transcode_queues::classify(QFileInfo(full), imagePreset != 0), kind);
}

// Calls transcode_data() directly, without the connection check, and reads the queues right after
// it. Five cards go in: one becomes a transcode, three become transmissions, and the text file
// enters neither queue.
void TestTranscodeSend::dispatchRoutesEachCard()
{
    SilentServer silent;
    QVERIFY(make_video(dir.filePath("send/clip.MP4"), 2));
    // The 40 by 30 size comes back in the name of the converted image, "_40x30.jpeg".
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(dir.filePath("send/photo.PNG")));
    QVERIFY(picture.save(dir.filePath("send/scan.tif")));
    QVERIFY(write(dir.filePath("send/cam.wzvideo")));
    // A recording is a pair of files with the same base name, so the index must lie beside the
    // .wzvideo file.
    QVERIFY(write(dir.filePath("send/cam.wzseek"), transcodefixture::seek_line("20240301100000000", "1")));
    QVERIFY(write(dir.filePath("send/notes.txt")));

    WZ_Transcode_presentation window;
    window.show();
    for (const char *name : {"clip.MP4", "cam.wzvideo", "photo.PNG", "scan.tif", "notes.txt"})
        window.insert_into_transmit_list(dir.filePath(QStringLiteral("send/") + name));
    QCOMPARE(window.file_widgets().size(), 5);
    fill(window, "127.0.0.1", silent.port_text(), kCode);
    window.transcode_data();

    // All cards leave the list, including the one for notes.txt, which was queued nowhere.
    QVERIFY(window.file_widgets().isEmpty());
    QCOMPARE(window.form()->lbl_title_informations->text(), QStringLiteral("Liste des fichiers"));
    const QString clip = QFileInfo(dir.filePath("send/clip.MP4")).absoluteFilePath();
    QCOMPARE(window.engine()->transcode_waiting_list(), QStringList{clip});
    const QStringList sent = window.engine()->transmit_waiting_list();
    // The order follows the cards: the recording, the PNG as it is, then the converted TIFF.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(0), QFileInfo(dir.filePath("send/cam.wzvideo")).absoluteFilePath());
    QCOMPARE(sent.at(1), QFileInfo(dir.filePath("send/photo.PNG")).absoluteFilePath());
    // A converted image is a new file in the transmission folder. The part of its name between
    // "scan_" and the size is left unchecked.
    QVERIFY(sent.at(2).startsWith(WZ_Transcode_log::transmission_dir() + "scan_"));
    QVERIFY(sent.at(2).endsWith("_40x30.jpeg"));
    // The recording's own destination, with its flag down.
    const auto stored = WZ_Transcode_log::json_get_transmission_parameters(
        QFileInfo(dir.filePath("send/cam")).absoluteFilePath());
    // The journal entry of a recording is keyed by its path without the suffix, hence "send/cam".
    QCOMPARE(stored.value("port"), silent.port_text());
    QVERIFY(!WZ_Transcode_log::json_is_video_transcoding(QFileInfo(dir.filePath("send/cam")).absoluteFilePath()));
    QCOMPARE(window.form()->label_title_transmission->text(), QStringLiteral("Transmissions en cours (3)"));
    // Runs before the two existence checks below, so they also cover whatever ending the window's
    // work removes.
    finish(window, *prompter);
    // Only generated files went: the recording and the photo are the user's.
    QVERIFY(QFile::exists(dir.filePath("send/cam.wzvideo")));
    QVERIFY(QFile::exists(dir.filePath("send/photo.PNG")));
}

void TestTranscodeSend::recordingSuffixInAnyCase_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("seek");
    QTest::newRow("lower case") << "cam.wzvideo" << "cam.wzseek";
    QTest::newRow("capitals") << "cam.WZVIDEO" << "cam.WZSEEK";
    QTest::newRow("capital video, lower-case index") << "cam.WZVIDEO" << "cam.wzseek";
    QTest::newRow("mixed") << "cam.WzVideo" << "cam.wzSeek";
}

// A recording copied from elsewhere may carry its suffixes in capitals: it is
// uploaded from the files as they lie on disk.
void TestTranscodeSend::recordingSuffixInAnyCase()
{
    QFETCH(QString, video);
    QFETCH(QString, seek);
    Destination destination;
    QVERIFY(destination.start(kCode));
    // One folder per row, named after the row. In a shared folder a file from another row could
    // answer for a wrongly spelled suffix, and a disk that ignores case would merge the names.
    const QString folder = dir.filePath(QStringLiteral("case/") + QString::fromLatin1(QTest::currentDataTag()));
    QByteArray data;
    QByteArray index;
    // Three blocks of 100 bytes, "a", "b" and "c", with one index line each, a second apart. For i
    // = 2 the time is 202403011000 + 02 + 000, that is 20240301100002000.
    for (int i = 0; i < 3; ++i) {
        data += QByteArray(100, char('a' + i));
        index += transcodefixture::seek_line(QStringLiteral("202403011000") + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))
                                             + QStringLiteral("000"));
    }
    QVERIFY(write(folder + "/" + video, data));
    QVERIFY(write(folder + "/" + seek, index));

    WZ_Transcode_presentation window;
    window.show();
    window.insert_into_transmit_list(folder + "/" + video);
    fill(window, "127.0.0.1", destination.port(), kCode);
    window.transcode_data();
    // The path is compared letter by letter: the suffix must be kept as it is on disk, not
    // rewritten in lower case.
    QCOMPARE(window.engine()->transmit_waiting_list(), QStringList{folder + "/" + video});
    // The queue also has to empty without an entry in the error list, which is why the next line
    // looks at that list.
    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->transmit_waiting_list().isEmpty(), 30000);
    QCOMPARE(window.engine()->transmit_error_list(), QStringList());
    QCOMPARE(destination.recImport.uploads().size(), 1);
    // Comparing all 300 bytes shows that no block was lost, repeated or put out of order on the
    // way.
    QCOMPARE(destination.recImport.reassembled(kCode), data);
    finish(window, *prompter);
}

// Three cards, two of them sharing the earliest time. The check must carry that time, and the
// message must name the first of the two.
void TestTranscodeSend::earliestCardTimeGoesToTheCheck()
{
    Destination destination;
    QVERIFY(destination.start(kCode));
    // A refusal makes the check end in a box and leaves the cards in place, so both can be
    // examined afterwards.
    destination.recImport.setKeyAnswer(kCode, QStringLiteral("ERR_UNKNOWN_TRANSMIT_CODE"));
    QVERIFY(write(dir.filePath("t/a.txt")));
    QVERIFY(write(dir.filePath("t/b.txt")));
    QVERIFY(write(dir.filePath("t/c.txt")));

    WZ_Transcode_presentation window;
    window.show();
    window.insert_into_transmit_list(dir.filePath("t/a.txt"));
    window.insert_into_transmit_list(dir.filePath("t/b.txt"));
    window.insert_into_transmit_list(dir.filePath("t/c.txt"));
    card(window, 0)->get_datetime_edit()->setDateTime(QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
    // Same time as the next card on purpose: on equal times the card inserted first, b.txt, must
    // win over c.txt.
    card(window, 1)->get_datetime_edit()->setDateTime(QDateTime(QDate(2024, 1, 4), QTime(9, 0)));
    card(window, 2)->get_datetime_edit()->setDateTime(QDateTime(QDate(2024, 1, 4), QTime(9, 0)));
    QTRY_VERIFY(card(window, 2)->get_datetime_edit()->isVisible()); // cards show on the next turn
    // The port travels inside the server text here, and the port field is left empty.
    fill(window, "127.0.0.1:" + destination.port(), "", kCode);
    window.transcode_test_connection();
    QTRY_VERIFY_WITH_TIMEOUT(window.form()->pushButton_videoTranscode->isEnabled(), 20000);
    const auto check = destination.sim->lastRequest(SimRecImport::path());
    // lastRequest() may hold nothing, so this must pass before its body is read.
    QVERIFY(check.has_value());
    // 4 January 2024 at 9:00 is sent as year to seconds without separators, 20240104090000.
    QVERIFY2(check->body.contains("starttime=20240104090000"), check->body.constData());
    // The refusal names the card that gave the time (the first of two equal ones).
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Fichier : b.txt<br><br>")), qPrintable(boxes.first()));
    QCOMPARE(window.file_widgets().size(), 3);
}

// The second card is already queued and the user declines to add it again. Nothing may be queued
// at all, so the question has to come before the first card is handed to the engine.
void TestTranscodeSend::declinedDuplicateQueuesNothing()
{
    SilentServer silent;
    QVERIFY(write(dir.filePath("dup/first.jpg")));
    QVERIFY(write(dir.filePath("dup/photo.jpg")));
    WZ_Transcode_presentation window;
    fill(window, "127.0.0.1", silent.port_text(), kCode);
    // Puts photo.jpg in the queue by way of the engine, which makes the card inserted below a
    // duplicate. It accounts for the single entry expected at the end.
    window.engine()->transmit_jpeg_data(QFileInfo(dir.filePath("dup/photo.jpg")).absoluteFilePath(),
                              dir.filePath("dup/photo.jpg"), "127.0.0.1", silent.port_text(), kCode, "");
    window.insert_into_transmit_list(dir.filePath("dup/first.jpg"));
    window.insert_into_transmit_list(dir.filePath("dup/photo.jpg"));
    prompter->answer_yes = false;
    // No waiting follows: the question is asked and answered within this call.
    window.transcode_test_connection();

    QCOMPARE(prompter->questions.size(), 1);
    QCOMPARE(prompter->questions.first().text,
             QStringLiteral("Fichier déjà présent en liste d'attente. Souhaitez-vous le rajouter ?"));
    QCOMPARE(prompter->questions.first().noText, QStringLiteral("Non"));
    // A declined send must give the button back, or the user could not try again.
    QVERIFY(window.form()->pushButton_videoTranscode->isEnabled());
    QCOMPARE(window.form()->pushButton_videoTranscode->styleSheet(), QStringLiteral("color: #fff;"));
    QCOMPARE(window.engine()->transmit_waiting_list().size(), 1); // the first card was not queued either
    QCOMPARE(window.file_widgets().size(), 2);
    finish(window, *prompter);
}

// Two videos are queued and the first must end before the second starts, while minutes of the
// first are already being transmitted.
void TestTranscodeSend::videosOneAfterTheOther()
{
    Destination destination;
    QVERIFY(destination.start(kCode));
    // 100 seconds from 14:26:30 touch three clock minutes: 30 s in 14:26, 60 s in 14:27 and 10 s
    // in 14:28. The other video lasts 10 seconds from 15:00:00 and gives one, so four uploads are
    // due.
    QVERIFY(make_video(dir.filePath("two/one.mp4"), 100));
    QVERIFY(make_video(dir.filePath("two/two.mp4"), 10));
    const QString one = QFileInfo(dir.filePath("two/one.mp4")).absoluteFilePath();
    const QString two = QFileInfo(dir.filePath("two/two.mp4")).absoluteFilePath();

    WZ_Transcode_presentation window;
    window.resize(1471, 901);
    window.show();
    window.transcode_file(one, "127.0.0.1", destination.port(), kCode, "2024-03-15 14:26:30");
    // The doubled slash is deliberate: the queue must hold the cleaned path, or the next call
    // would not be recognised as the same job.
    window.transcode_file(dir.filePath("two//two.mp4"), "127.0.0.1", destination.port(), kCode,
                          "2024-03-15 15:00:00");
    window.transcode_file(two, "127.0.0.1", destination.port(), kCode, ""); // the same job: ignored
    QCOMPARE(window.engine()->transcode_waiting_list(), (QStringList{one, two}));
    QCOMPARE(window.form()->label_title_transcode->text(), QStringLiteral("Transcodages en cours (2)"));
    // The preset shown in the window goes into the journal with the job.
    QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(one).value("quality"),
             QStringLiteral("Qualité originale"));

    QThread *first = window.engine()->transcode_job(one);
    QThread *second = window.engine()->transcode_job(two);
    QVERIFY(first && second);
    // Both jobs already have their thread object, but the second waits for its turn.
    QVERIFY(!second->isRunning());
    QStringList minutes_while_running;
    // With this as context the lambda runs in the test's own thread, so it can read the window and
    // append to the list without locking.
    connect(static_cast<WZ_Transcode *>(first), &WZ_Transcode::minute_finished, this,
            [&](const QString &origin, const QString &base) {
                // Queued behind the window's own slot: the minute is already on its way.
                if (window.engine()->transcode_waiting_list().contains(origin) && window.engine()->transmitter(base + ".wzvideo"))
                    minutes_while_running << base;
                if (minutes_while_running.size() == 2) {
                    // Both panels at work: build/screenshots/transcode_progress.png
                    const QString folder = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
                    QDir().mkpath(folder);
                    window.grab().save(folder + QStringLiteral("/transcode_progress.png"));
                }
            });
    QString label_after_first;
    // Connected after the window's own handling was set up, so the label is expected to have
    // dropped from (2) to (1) already when it is read here.
    connect(static_cast<WZ_Transcode *>(first), &WZ_Transcode::finished, this, [&] {
        label_after_first = window.form()->label_title_transcode->text();
    });
    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->transcode_waiting_list().isEmpty(), 120000);
    QCOMPARE(label_after_first, QStringLiteral("Transcodages en cours (1)"));
    QCOMPARE(minutes_while_running.size(), 3); // 14:26, 14:27, 14:28
    QCOMPARE(window.form()->label_title_transcode->text(), QStringLiteral("Transcodages"));
    // Rows of finished transcodes disappear, unlike those of finished transmissions, of which four
    // are expected below.
    QCOMPARE(rows(window.form()->layout_progress_transcode), 0);

    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->transmit_waiting_list().isEmpty(), 120000);
    QCOMPARE(window.engine()->transmit_error_list(), QStringList());
    // Three minutes from the first video and one from the second.
    QCOMPARE(destination.recImport.uploads().size(), 4);
    QCOMPARE(window.form()->label_title_transmission->text(), QStringLiteral("Transmissions"));
    QCOMPARE(rows(window.form()->layout_progress_transmit), 4); // finished rows stay
    // No video may be left in the journal, or the next start would take it up again.
    QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());
    finish(window, *prompter);
}

// A file that cannot be read must not hold up the one behind it, and its retry button must give
// the same job a fresh run.
void TestTranscodeSend::failedJobAndRetry()
{
    SilentServer silent;
    // 4096 equal bytes under a video suffix: accepted into the queue by name, then failing once
    // the transcode opens it.
    QVERIFY(write(dir.filePath("retry/broken.mp4"), QByteArray(4096, 'z')));
    QVERIFY(make_video(dir.filePath("retry/good.mp4"), 3));
    const QString broken = QFileInfo(dir.filePath("retry/broken.mp4")).absoluteFilePath();
    const QString good = QFileInfo(dir.filePath("retry/good.mp4")).absoluteFilePath();

    WZ_Transcode_presentation window;
    window.transcode_file(broken, "127.0.0.1", silent.port_text(), kCode, "2024-03-15 16:00:00");
    window.transcode_file(good, "127.0.0.1", silent.port_text(), kCode, "2024-03-15 14:26:30");
    // A failed job leaves the waiting list as well, so an empty list means that both have ended,
    // not that both succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->transcode_waiting_list().isEmpty(), 60000);
    QCOMPARE(window.engine()->transcode_error_list(), QStringList{broken});
    // The button is found by its object name, which is the source path.
    auto *retry = window.findChild<QPushButton *>(broken);
    QVERIFY(retry);
    QCOMPARE(retry->text(), QStringLiteral("Recommencer"));
    // Kept for later: the retry must reuse this bar and turn it from red to gray, not add another.
    QProgressBar *bar = window.transcode_bar(broken);
    QVERIFY(bar->styleSheet().contains("background-color: red"));
    // A failed video is not transcoded again at every start.
    QVERIFY(!WZ_Transcode_log::json_get_video_files().contains(broken));

    // Replaces the bad content under the same path before the click, so the second run can
    // succeed.
    QVERIFY(make_video(broken, 3));
    // click() runs its slots before returning, so the checks below see the requeued job without
    // waiting.
    retry->click();
    QCOMPARE(window.form()->label_title_transcode->text(), QStringLiteral("Transcodages en cours (1)"));
    QVERIFY(bar->styleSheet().contains("background-color: gray"));
    // The journal flag is up again, so a retry cut short by closing the program is not forgotten.
    QVERIFY(WZ_Transcode_log::json_is_video_transcoding(broken));
    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->transcode_waiting_list().isEmpty(), 60000);
    QVERIFY(!window.engine()->transcode_job(broken)); // finished this time
    // The button goes away with the success, so a finished video cannot be started again from it.
    QVERIFY(window.findChild<QPushButton *>(broken) == nullptr);
    QCOMPARE(window.form()->label_title_transcode->text(), QStringLiteral("Transcodages"));
    finish(window, *prompter);
}

void TestTranscodeSend::stopTranscodes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Oui") << true;
    QTest::newRow("Non") << false;
}

// Answers the confirmation both ways: "no" must change nothing, and "yes" must clear the queue,
// the rows and the journal. The source files survive in both cases.
void TestTranscodeSend::stopTranscodes()
{
    QFETCH(bool, yes);
    SilentServer silent;
    // A user's folder whose name holds "wzvideo": its videos are never deleted.
    const QString folder = dir.filePath("my_wzvideo_clips");
    QVERIFY(make_video(folder + "/a.mp4", 2));
    // This file and the next are not made as real videos; they stand in the queue behind a.mp4.
    QVERIFY(write(folder + "/b.mp4"));
    QVERIFY(write(folder + "/c.mp4"));
    WZ_Transcode_presentation window;
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
        window.transcode_file(folder + "/" + name, "127.0.0.1", silent.port_text(), kCode, "");
    // Kept to check that a refusal leaves not just three entries but the same ones in the same
    // order.
    const QStringList before = window.engine()->transcode_waiting_list();
    QCOMPARE(before.size(), 3);
    prompter->answer_yes = yes;
    window.stop_transcode();
    QCOMPARE(prompter->questions.size(), 1);
    QCOMPARE(prompter->questions.first().text,
             QStringLiteral("Souhaitez-vous vraiment annuler et supprimer les transcodages ?"));
    if (!yes) {
        QCOMPARE(window.engine()->transcode_waiting_list(), before);
        QCOMPARE(rows(window.form()->layout_progress_transcode), 3);
    } else {
        QVERIFY(window.engine()->transcode_waiting_list().isEmpty());
        // The job object must be forgotten too, not merely its path taken off the list.
        QVERIFY(!window.engine()->transcode_job(before.first()));
        QCOMPARE(window.form()->label_title_transcode->text(), QStringLiteral("Transcodages"));
        QCOMPARE(rows(window.form()->layout_progress_transcode), 0);
        QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());
        // Queued again afterwards, it is a new job.
        window.transcode_file(folder + "/b.mp4", "127.0.0.1", silent.port_text(), kCode, "");
        // One entry and one row: nothing of the three cancelled jobs comes back with the new one.
        QCOMPARE(window.engine()->transcode_waiting_list().size(), 1);
        QCOMPARE(rows(window.form()->layout_progress_transcode), 1);
    }
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
        QVERIFY(QFile::exists(folder + "/" + name));
    finish(window, *prompter);
}

// Closes the window while a transmission waits for its server and a transcode is starting. Both
// must stop, and the queues and the journal must still hold them.
void TestTranscodeSend::closeStopsWithoutWaiting()
{
    SilentServer silent;
    // 300 seconds from 10:00:00 make five minutes, 10:00 to 10:04. Fewer than five minute_finished
    // signals therefore mean that the transcode was cut short.
    QVERIFY(make_video(dir.filePath("close/long.mp4"), 300, 10));
    const QString base = WZ_Transcode_log::destination_dir("127.0.0.1", silent.port_text(), kCode)
                       + "1_20240301_100000";
    QVERIFY(write(base + ".wzvideo"));
    QVERIFY(write(base + ".wzseek", transcodefixture::seek_line("20240301100000000", "1")));
    const QString video = QFileInfo(dir.filePath("close/long.mp4")).absoluteFilePath();

    // On the heap because the order of deletion matters at the end of the test.
    auto *window = new WZ_Transcode_presentation;
    window->engine()->transmit_data(base, base, "127.0.0.1", silent.port_text(), kCode, "");
    WZ_Transmitter *transmitter = window->engine()->transmitter(base + ".wzvideo");
    QTRY_VERIFY(transmitter->is_running()); // waiting for its check
    window->transcode_file(video, "127.0.0.1", silent.port_text(), kCode, "2024-03-01 10:00:00");
    // The pointer is taken before the close, since the job is still watched and waited for
    // afterwards.
    auto *job = static_cast<WZ_Transcode *>(window->engine()->transcode_job(video));
    QSignalSpy done(job, &WZ_Transcode::finished);
    QSignalSpy failed(job, &WZ_Transcode::error);
    QSignalSpy minutes(job, &WZ_Transcode::minute_finished);
    window->close(); // at once: the transcode has barely begun
    // Checked with no wait in between: the transmitter has to be stopped by the time close()
    // returns.
    QVERIFY(!transmitter->is_running());
    // Told to leave its idle loop at once: only a transcode cut short ends before its last minute.
    job->quit();
    QVERIFY(job->wait(60000));
    // A job cut short reports neither success nor failure. Either signal would settle it, and it
    // could not be resumed at the next start.
    QCOMPARE(done.count(), 0);
    QCOMPARE(failed.count(), 0);
    QVERIFY(minutes.count() < 5);
    // Queues, journal and files stay for the next start.
    QCOMPARE(window->engine()->transcode_waiting_list(), QStringList{video});
    QCOMPARE(window->engine()->transmit_waiting_list(), QStringList{base + ".wzvideo"});
    QVERIFY(WZ_Transcode_log::json_is_video_transcoding(video));
    QCOMPARE(WZ_Transcode_log::json_get_waiting_list(base), QStringList{base + ".wzvideo"});
    QVERIFY(QFile::exists(base + ".wzvideo"));
    // The window goes first, then the two objects it had created. It does not delete them itself,
    // so the test must, and only after the job's thread has ended.
    delete window;
    delete job;
    delete transmitter;
}

// Provides the QApplication that the widgets need. The class is declared in a .cpp file, so its
// moc output has to be included below.
QTEST_MAIN(TestTranscodeSend)
#include "tst_transcode_send.moc"
