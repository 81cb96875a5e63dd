/*
 * Checks WZAudioVideoFileReader in three uses: reading seek files into a list of records, fetching
 * one block by its index, and running as a thread that decodes pictures into a bounded FrameQueue.
 * The first two work on hand-written files whose blocks are plain letters, since nothing there has
 * to decode; the threaded tests use generated days with real pictures. In those, the reader gets
 * its queue before start(), and every Frame taken out of the queue belongs to the test, which
 * deletes it.
 */
#include "frame.h"
#include "recfaults.h"
#include "recordingsgenerator.h"
#include "wzaudiovideofilereader.h"

#include "../support/logcapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

// The recording file reader over hand-made seek files and generated days.
class TestFileReader : public QObject
{
    Q_OBJECT
private slots:
    void pass_data();
    void pass();
    void frame_at_bounds();
    void blocks_data();
    void blocks();
    void undecodable_block_is_passed_over();
    void back_pressure_and_stop();
    void hands_over_in_order_data();
    void hands_over_in_order();
    void stop_before_the_loop();
    void fps_data();
    void fps();

private:
    // Shared by all the tests, so each writes into a subfolder of its own.
    QTemporaryDir tmp;
};

namespace {

// A data file of `lines` picture blocks of 10 bytes and its seek file.
QString write_recording(const QString &folder, const QString &name, const QString &stream, int lines,
                        const QString &start = QStringLiteral("20240312101500000"))
{
    QDir().mkpath(folder);
    const QString data = folder + QLatin1Char('/') + name + QStringLiteral(".wzvideo");
    QByteArray seek;
    QByteArray bytes;
    const QDateTime t0 = QDateTime::fromString(start, QStringLiteral("yyyyMMddHHmmsszzz"));
    for (int i = 0; i < lines; ++i) {
        // The offset is the number of bytes gathered before this block is added, so block i lies
        // at 10 × i. Stamps are 200 ms apart and the first block alone is marked as a key.
        RecBlock b{t0.addMSecs(i * 200).toString(QStringLiteral("yyyyMMddHHmmsszzz")), stream,
                   QStringLiteral("frame/h264"), QSize(160, 120), i == 0, bytes.size(), 10};
        seek += RecordingsGenerator::video_line(b);
        // Each block repeats one letter, so its content tells its index: block 2 is ten times 'c'.
        bytes += QByteArray(10, char('a' + i % 26));
    }
    // Both files are closed when these locals go out of scope, so everything is on disk before the
    // path is returned to a reader.
    QFile d(data);
    d.open(QIODevice::WriteOnly);
    d.write(bytes);
    QFile s(folder + QLatin1Char('/') + name + QStringLiteral(".wzseek"));
    s.open(QIODevice::WriteOnly);
    s.write(seek);
    return data;
}

RecDay generated_day(const QString &parent, int seconds = 2, int minutes = 1)
{
    RecordingsGenerator gen(parent);
    RecDayPlan plan;
    plan.seconds = seconds;
    plan.minutes = minutes;
    plan.fps = 25;
    plan.previews = false;
    plan.journal = false;
    return gen.add_day(plan);
}

QList<QFileInfo> infos(const QStringList &paths)
{
    QList<QFileInfo> out;
    for (const QString &p : paths)
        out.append(QFileInfo(p));
    return out;
}

} // namespace

void TestFileReader::pass_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("line");

    const QString f = tmp.path() + QStringLiteral("/pass");
    // No lines: both files exist, but the index is empty.
    const QString empty = write_recording(f, QStringLiteral("1_20240312_101500"), QStringLiteral("video1"), 0);
    const QString five = write_recording(f, QStringLiteral("1_20240312_101600"), QStringLiteral("video1"), 5);
    const QString three = write_recording(f, QStringLiteral("1_20240312_101700"), QStringLiteral("video1"), 3);
    // This path is not written at all, neither data nor seek file.
    const QString missing = f + QStringLiteral("/1_20240312_101400.wzvideo");

    // The pass ends at the first file that gives records: 5 are expected, not 5 + 3, so the third
    // file is left unread.
    QTest::newRow("first file without the stream: the second in the same pass")
        << QStringList{empty, five, three} << "1" << 5 << "1" << 0 << "readed file " + five;
    QTest::newRow("stream 2 becomes the 1 of the file")
        << QStringList{five} << "2" << 5 << "1" << 0 << "ID STREAM NOT FOUND set it to 1";
    // The names must match whole. A comparison by prefix would take "video11" for stream 1, and
    // the id would stay "1" instead of becoming "11".
    QTest::newRow("stream 1 is not stream 11")
        << QStringList{write_recording(f + "/b", "1_20240312_101600", "video11", 4)} << "1" << 4 << "11" << 0
        << "ID STREAM NOT FOUND set it to 11";
    QTest::newRow("a seek file that does not open is skipped")
        << QStringList{missing, three} << "1" << 3 << "1" << 0 << "Error Opening Seek File";
    QTest::newRow("empty list") << QStringList{} << "1" << -1 << "1" << 1 << "";
    QTest::newRow("nothing anywhere: one error per pass") << QStringList{empty, missing} << "1" << -1 << "1" << 1 << "";
}

void TestFileReader::pass()
{
    QFETCH(QStringList, files);
    QFETCH(QString, wanted);
    QFETCH(int, count);
    QFETCH(QString, id);
    QFETCH(int, errors);
    QFETCH(QString, line);
    LogCapture log;
    WZAudioVideoFileReader reader(infos(files), wanted);
    QSignalSpy spy(&reader, &WZAudioVideoFileReader::error);
    QString stream = wanted;
    // The stream goes in by reference and comes back as the one really read, which is why a copy
    // of the wanted id is passed.
    const QList<WZFrame> records = reader.read_seek_file(infos(files), stream, QString(), QString(), true);
    // A pass that finds nothing leaves the count at -1 while the list is simply empty, so the size
    // is compared with the count raised to 0.
    QCOMPARE(reader.get_frame_count(), count);
    QCOMPARE(records.size(), qMax(count, 0));
    QCOMPARE(stream, id);
    QCOMPARE(spy.size(), errors);
    if (errors)
        QCOMPARE(spy.first().first().toInt(), -10);
    else
        QVERIFY(reader.fps() > 0);
    if (!line.isEmpty())
        QVERIFY2(log.has(line), qPrintable(line));
    for (const WZFrame &r : records)
        QCOMPARE(r.get_streamid(), id);
}

void TestFileReader::frame_at_bounds()
{
    const QString five = write_recording(tmp.path() + "/bounds", "1_20240312_101600", "video1", 5);
    WZAudioVideoFileReader reader(infos({five}), "1");
    QString id = "1";
    reader.read_seek_file(infos({five}), id, QString(), QString(), false);
    // Five records have the indexes 0 to 4. One step outside on either side must give a blank
    // record instead of reaching past the list.
    for (int index : {-1, 5}) {
        const WZFrame r = reader.get_frame_at(index);
        QVERIFY(r.get_timestamp().isEmpty() && r.get_filepath().isEmpty());
        QCOMPARE(r.get_size(), 0);
        QCOMPARE(r.get_offset(), 0);
        QCOMPARE(r.get_in_range(), 0);
    }
    QCOMPARE(reader.get_frame_at(4).get_offset(), 40);
}

void TestFileReader::blocks_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("line");
    QTest::newRow("whole block copied") << "" << 2 << true << "";
    QTest::newRow("missing data file") << "remove" << 0 << false << "Error Opening Video File ";
    QTest::newRow("block past the end of a cut file") << "truncate" << 4 << false << "block outside the data file";
    QTest::newRow("negative index") << "" << -1 << false << "invalid index";
    QTest::newRow("index past the list") << "" << 5 << false << "index out of bounds";
}

void TestFileReader::blocks()
{
    QFETCH(QString, damage);
    QFETCH(int, index);
    QFETCH(bool, ok);
    QFETCH(QString, line);
    // The folder name joins the character code of the tag's first letter and the tag's first three
    // letters. Each row thus gets files of its own, which it needs because two rows damage theirs.
    const QString folder = tmp.path() + "/blocks_" + QString::number(QTest::currentDataTag()[0]);
    const QString data = write_recording(folder + QString::fromLatin1(QTest::currentDataTag()).left(3), "1_20240312_101600",
                                         "video1", 5);
    LogCapture log;
    WZAudioVideoFileReader reader(infos({data}), "1");
    // In raw mode the block's bytes are handed out as they are, so blocks of letters serve without
    // a decodable picture.
    reader.set_raw_mode(true);
    QString id = "1";
    reader.read_seek_file(infos({data}), id, QString(), QString(), false);
    // The damage comes after the index was read, so the failure shows up in read_frame and not in
    // the listing.
    if (damage == "remove")
        QFile::remove(data);
    // Block 4 covers bytes 40 to 49, so a cut at 45 leaves half of it. A partial block must be
    // refused, not returned short.
    if (damage == "truncate")
        QFile::resize(data, 45);
    QCOMPARE(reader.read_frame(false, index, id), ok);
    if (ok)
        QCOMPARE(reader.raw_block(), QByteArray(10, char('a' + index)));
    if (!line.isEmpty())
        QVERIFY2(log.has(line), qPrintable(line));
}

void TestFileReader::undecodable_block_is_passed_over()
{
    const RecDay day = generated_day(tmp.path() + "/undecodable");
    const RecFile &video = day.files.first();
    // Block 3 becomes zeros: the decoder takes it as no picture at all.
    {
        // The zeros overwrite the block in place with the same length, so the offsets of the later
        // blocks still hold. The inner scope closes the file before the reader opens it.
        QFile f(video.data_path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const RecBlock &b = video.blocks.at(3);
        f.seek(b.offset);
        f.write(QByteArray(b.bytes, '\0'));
    }
    // Room for far more than the 2 s × 25 = 50 pictures, so the reader can run to its end with
    // nobody taking frames out.
    WZAudioVideoFileReader::FrameQueue queue(1000);
    WZAudioVideoFileReader reader(infos({video.data_path}), "1", QString(), QString());
    reader.set_frame_queue(&queue);
    reader.start();
    QVERIFY(reader.wait(30000));
    QCOMPARE(reader.loop_result(), 1);
    // The undecodable block still counts as passed, so the number reaches the full block count
    // although fewer pictures are queued.
    QCOMPARE(reader.frame_number(), video.blocks.size());
    QVERIFY(queue.size() < size_t(video.blocks.size()));
    QList<int> ids;
    for (Frame *f : queue.take_all()) {
        ids.append(f->get_frame_id());
        delete f;
    }
    // Frame ids follow the block index: the lost picture leaves a gap at 3 and the next one keeps
    // its 4, rather than moving up.
    QVERIFY(!ids.contains(3));
    QVERIFY(ids.contains(4));
}

void TestFileReader::back_pressure_and_stop()
{
    const RecDay day = generated_day(tmp.path() + "/pressure");
    WZAudioVideoFileReader::FrameQueue queue(30);
    WZAudioVideoFileReader reader(infos({day.files.first().data_path}), "1", QString(), QString());
    reader.set_frame_queue(&queue);
    reader.start();
    // Blocked on the full queue, nothing decoded beyond it.
    QTRY_COMPARE_WITH_TIMEOUT(queue.waiting_to_push(), 1, 20000);
    QCOMPARE(int(queue.size()), 30);
    QCOMPARE(reader.frame_number(), 30);
    QVERIFY(reader.isRunning());
    // stop() has to wake the reader out of its blocked push; otherwise the thread would stay there
    // and the wait below would time out.
    reader.stop();
    QVERIFY(reader.wait(5000));
    QCOMPARE(reader.loop_result(), 1);
    // The picture whose push was waiting is not added by the stop.
    QCOMPARE(int(queue.size()), 30);
    for (Frame *f : queue.take_all())
        delete f;
}

// A consumer beside the reader gets every picture of every file in order, then
// the end of input once the reader is done, at any queue length.
void TestFileReader::hands_over_in_order_data()
{
    QTest::addColumn<int>("capacity");
    QTest::newRow("room for all") << 1000;
    QTest::newRow("the export's 30") << 30;
    QTest::newRow("one at a time") << 1;
}

void TestFileReader::hands_over_in_order()
{
    QFETCH(int, capacity);
    // Static, so the three minutes are generated once and serve every row; the rows only read
    // them.
    static const RecDay day = generated_day(tmp.path() + "/order", 2, 3);
    QList<QFileInfo> files;
    int pictures = 0;
    QStringList stamps;
    for (const RecFile &f : day.files) {
        if (f.audio)
            continue;
        files.append(QFileInfo(f.data_path));
        pictures += f.blocks.size();
        for (const RecBlock &b : f.blocks)
            stamps.append(b.timestamp);
    }
    QCOMPARE(files.size(), 3);
    // Braces are needed here: with parentheses the line would declare a function taking a size_t
    // named capacity.
    WZAudioVideoFileReader::FrameQueue queue{size_t(capacity)};
    WZAudioVideoFileReader reader(files, "1", QString(), QString());
    reader.set_frame_queue(&queue);
    reader.start();
    // Without an end told the consumer would wait for ever: once the reader
    // has ended, a queue still open is stopped so that the test fails instead.
    std::thread guard([&] {
        if (!reader.wait(60000) || !queue.closed())
            queue.stop();
    });
    QList<int> ids;
    QStringList seen;
    Frame *frame = nullptr;
    // pop waits for a picture and returns false once the input has ended and the queue is drained,
    // or when the guard stops it.
    while (queue.pop(frame)) {
        ids.append(frame->get_frame_id());
        seen.append(frame->get_frametag());
        delete frame;
    }
    // Joined before the first check: a failing check returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    guard.join();
    QVERIFY(queue.closed());
    QVERIFY(!queue.stopped());
    QCOMPARE(reader.loop_result(), 1);
    QCOMPARE(ids.size(), pictures);
    // The ids run on across the three files instead of starting again at 0 in each.
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(ids.at(i), i);
    QCOMPARE(seen, stamps);
}

void TestFileReader::stop_before_the_loop()
{
    WZAudioVideoFileReader::FrameQueue queue(30);
    WZAudioVideoFileReader reader;
    QCOMPARE(reader.read_all_frames(), 0); // no queue
    reader.set_frame_queue(&queue);
    // A stop made before the loop starts must be remembered: read_all_frames, called here on the
    // test's own thread, then returns 1 at once.
    reader.stop();
    QCOMPARE(reader.read_all_frames(), 1);
    QVERIFY(!reader.init_displayer_for_stream("1"));
}

void TestFileReader::fps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step_ms");
    QTest::addColumn<double>("fps");
    // 250 records have 249 gaps, so first and last lie 9.96 s apart. Dividing 250 by that would
    // give 25.1, which the tolerance of 1e-9 refuses.
    QTest::newRow("25 a second over ten seconds") << 250 << 40 << 25.0;
    QTest::newRow("5 a second") << 10 << 200 << 5.0;
    QTest::newRow("one record") << 1 << 40 << 1.0;
    // With no time between first and last the record count itself is the answer, so there is no
    // division by zero.
    QTest::newRow("all at one time") << 7 << 0 << 7.0;
}

void TestFileReader::fps()
{
    QFETCH(int, count);
    QFETCH(int, step_ms);
    QFETCH(double, fps);
    const QDateTime t0(QDate(2024, 3, 12), QTime(10, 15, 0));
    QList<WZFrame> records;
    for (int i = 0; i < count; ++i) {
        WZFrame r;
        r.set_timestamp(t0.addMSecs(qint64(i) * step_ms).toString("yyyyMMddHHmmsszzz"));
        records.append(r);
    }
    QVERIFY(qAbs(WZAudioVideoFileReader::fps_of(records) - fps) < 1e-9);
}

// Creates a QCoreApplication without a GUI, which the QTRY wait needs to run its event loop.
QTEST_GUILESS_MAIN(TestFileReader)
#include "tst_wzaudiovideofilereader.moc"
