/*
 * Checks that days written by RecordingsGenerator come back through WZSeekFile with the right
 * offsets, sizes, names and time flags. Each test fills a RecDayPlan, has the generator write it
 * into a temporary folder, then compares the blocks the generator lists with the records the
 * reader returns. Some tests go on to cut the bytes of a block out of the data file and decode
 * them or hand them to ffprobe. faults() damages a file between writing and reading.
 */
#include "recfaults.h"
#include "recordingsgenerator.h"
#include "recordinglayout.h"
#include "videodecoder.h"
#include "wzseekfile.h"

#include "../support/logcapture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Generated days read back through their seek files, block by block, and the
// damage a download or a disk can do to them.
class TestRecordingsDay : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first, to get the rows for the slot of the same name,
    // so the two names must change together.
    void blocks_decode_to_their_size_data();
    void blocks_decode_to_their_size();
    void ffprobe_counts_the_seek_lines();
    void sound_blocks_are_transport_stream_pieces();
    void camera_names_and_window();
    void faults_data();
    void faults();
};

namespace {

// Reads one block straight from the data file. A failed open or seek gives an empty array and a
// file that ends early gives a short one, so a length check on the result catches both.
QByteArray block_bytes(const WZFrame &frame)
{
    QFile file(frame.get_filepath());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(frame.get_offset()))
        return QByteArray();
    return file.read(frame.get_size());
}

// Drops the result code of WZSeekFile::read, so a missing seek file looks like an empty list here;
// faults() calls the reader itself because it checks that code.
QList<WZFrame> read(const QString &path, const QHash<int, QString> *cameras = nullptr, WZSeekFile::Window *window = nullptr)
{
    QList<WZFrame> records;
    WZSeekFile::read(path, &records, cameras, window);
    return records;
}

// Both overloads must write the same text, since the tests compare one with the other: blocks of
// 500 and 480 bytes read "0+500 500+480".
QString offsets(const QList<WZFrame> &records)
{
    QStringList out;
    for (const WZFrame &f : records)
        out << QStringLiteral("%1+%2").arg(f.get_offset()).arg(f.get_size());
    return out.join(QLatin1Char(' '));
}

QString offsets(const QList<RecBlock> &blocks)
{
    QStringList out;
    for (const RecBlock &b : blocks)
        out << QStringLiteral("%1+%2").arg(b.offset).arg(b.bytes);
    return out.join(QLatin1Char(' '));
}

} // namespace

void TestRecordingsDay::blocks_decode_to_their_size_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("content_type");
    QTest::newRow("H.264") << int(RecCodec::H264) << "frame/h264";
    QTest::newRow("MPEG-4 in the program's own lower case") << int(RecCodec::MPEG4) << "frame/mpeg4";
    QTest::newRow("MJPEG") << int(RecCodec::MJPEG) << "frame/jpeg";
}

void TestRecordingsDay::blocks_decode_to_their_size()
{
    QFETCH(int, codec);
    QFETCH(QString, content_type);
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.minutes = 2;
    // Two minutes give two data files, and both streams of camera 12 share each of them.
    plan.cameras = {RecCameraPlan{12, QString(), {1, 2}, RecCodec(codec), content_type}};
    const RecDay day = generator.add_day(plan);
    QCOMPARE(day.video_paths().size(), 2);

    for (const RecFile &file : day.files) {
        const QList<WZFrame> records = read(file.data_path);
        QCOMPARE(records.size(), file.blocks.size());
        QCOMPARE(offsets(records), offsets(file.blocks));
        // The factor 2 is the number of streams: 5 pictures a second for 2 seconds would make 5 *
        // 2 * 2 = 20 records, 10 for each stream.
        QCOMPARE(records.size(), plan.fps * plan.seconds * 2);

        // One decoder per stream, each block one whole picture of its size.
        for (const QString &stream : {QStringLiteral("1"), QStringLiteral("2")}) {
            // The blocks of both streams are mixed in one file, and a picture that builds on
            // earlier ones makes sense only within its own stream.
            VideoDecoder decoder;
            QVERIFY(decoder.open(RecordingLayout::decoder_name(content_type).toStdString()));
            int pictures = 0;
            for (const WZFrame &frame : records) {
                if (!RecordingLayout::stream_selected(frame.get_streamid(), stream))
                    continue;
                QCOMPARE(frame.get_content_type(), content_type);
                const QByteArray bytes = block_bytes(frame);
                QCOMPARE(bytes.size(), frame.get_size());
                QVERIFY(decoder.decode_frame(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), false));
                QCOMPARE(QStringLiteral("%1x%2").arg(decoder.get_width()).arg(decoder.get_height()), frame.get_framesize());
                ++pictures;
            }
            // Without this count, a stream whose records were all skipped would pass with nothing
            // decoded.
            QCOMPARE(pictures, plan.fps * plan.seconds);
        }
    }
}

void TestRecordingsDay::ffprobe_counts_the_seek_lines()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    // Three seconds at the plan's default of 5 pictures a second give the 15 seek lines expected
    // below.
    plan.seconds = 3;
    const RecDay day = generator.add_day(plan);
    const RecFile &file = day.files.first();

    QFile seek(file.seek_path);
    QVERIFY(seek.open(QIODevice::ReadOnly));
    const int lines = int(seek.readAll().count('\n'));
    QCOMPARE(lines, 15);

    QProcess ffprobe;
    // The format is forced, so ffprobe does not have to guess it. -count_frames makes it decode
    // the stream to fill nb_read_frames, and csv=p=0 leaves the bare number for toInt().
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-f", "h264", "-count_frames", "-select_streams", "v:0",
                                              "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file.data_path});
    // Also false when ffprobe could not be started, so the program must be installed where the
    // tests run.
    QVERIFY(ffprobe.waitForFinished(60000));
    QCOMPARE(ffprobe.exitCode(), 0);
    QCOMPARE(ffprobe.readAllStandardOutput().trimmed().toInt(), lines);
}

void TestRecordingsDay::sound_blocks_are_transport_stream_pieces()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.seconds = 3;
    plan.cameras = {RecCameraPlan{5, QString(), {1}, RecCodec::MJPEG, QString(), true}};
    const RecDay day = generator.add_day(plan);
    const RecFile &audio = day.files.at(1);
    QVERIFY(audio.audio);
    const QList<WZFrame> records = read(audio.data_path);
    QCOMPARE(records.size(), 3);
    for (const WZFrame &frame : records) {
        QCOMPARE(frame.get_stream_type(), QStringLiteral("audio"));
        QCOMPARE(RecordingLayout::decoder_name(frame.get_content_type()), QStringLiteral("aac"));
        const QByteArray bytes = block_bytes(frame);
        // Transport stream packets of 188 bytes, each opening with 0x47.
        QVERIFY(bytes.size() > 0);
        QCOMPARE(bytes.size() % 188, 0);
        // The size is a multiple of 188 by now, so a block of 564 bytes is checked at 0, 188 and
        // 376.
        for (qsizetype at = 0; at < bytes.size(); at += 188)
            QCOMPARE(quint8(bytes.at(at)), quint8(0x47));
    }
    // Each block stands alone: ffprobe finds AAC in it.
    QTemporaryFile piece;
    QVERIFY(piece.open());
    // The middle block is taken, so nothing from the start of the file can help ffprobe. Closing
    // the file flushes it before ffprobe opens it by name.
    piece.write(block_bytes(records.at(1)));
    piece.close();
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", piece.fileName()});
    QVERIFY(ffprobe.waitForFinished(60000));
    const QList<QByteArray> codecs = ffprobe.readAllStandardOutput().split('\n');
    QVERIFY(codecs.contains("aac"));
    // Splitting at newlines leaves an empty entry after the last one, so empty entries pass.
    for (const QByteArray &codec : codecs)
        QVERIFY(codec.trimmed().isEmpty() || codec.trimmed() == "aac");
}

void TestRecordingsDay::camera_names_and_window()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    // One picture a second for 4 seconds, begun two seconds before noon, puts two records on each
    // side of 12:00:00.
    plan.start = QTime(11, 59, 58);
    plan.minutes = 1;
    plan.seconds = 4;
    plan.fps = 1;
    plan.cameras = {RecCameraPlan{12}};
    const RecDay day = generator.add_day(plan);
    const QString path = day.files.first().data_path;

    QList<WZFrame> records = read(path);
    QCOMPARE(records.first().get_camera_name(), QStringLiteral("CAMERA 12"));
    QCOMPARE(records.first().get_filepath(), path);
    const QHash<int, QString> cameras{{12, QStringLiteral("Entrée Nord")}};
    QCOMPARE(read(path, &cameras).first().get_camera_name(), QStringLiteral("Entrée Nord"));

    // 11:59:58, 11:59:59, 12:00:00, 12:00:01 against [12:00:00, 12:00:01).
    WZSeekFile::Window window{QStringLiteral("120000"), QStringLiteral("120001")};
    // One digit per record, in file order. The expected 0011 flags both 12:00:00 and 12:00:01, so
    // the record at the end time still counts, and the window is no longer open after the read.
    QStringList flags;
    for (const WZFrame &f : read(path, nullptr, &window))
        flags << QString::number(f.get_in_range());
    QCOMPARE(flags.join(QString()), QStringLiteral("0011"));
    QVERIFY(!window.open);
    WZSeekFile::Window open_ended{QString(), QStringLiteral("120001")};
    for (const WZFrame &f : read(path, nullptr, &open_ended))
        QCOMPARE(f.get_in_range(), 1);
}

void TestRecordingsDay::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");  // offsets, or "=" for the generated ones
    QTest::addColumn<QString>("warning");
    QTest::newRow("intact") << "" << "=" << "";
    QTest::newRow("bad line") << "bad line" << "0..1" << "unreadable byte count at line 3";
    QTest::newRow("byte count abc") << "abc" << "0..1" << "unreadable byte count at line 3";
    QTest::newRow("wrong byte count shifts what follows") << "wrong count" << "shifted" << "";
    QTest::newRow("missing seek file") << "missing seek" << "" << "";
    QTest::newRow("empty seek file") << "empty seek" << "" << "";
    QTest::newRow("truncated data") << "truncated" << "0..2" << "block(s) past the end of the data file";
}

void TestRecordingsDay::faults()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.fps = 2;
    const RecDay day = generator.add_day(plan);
    const RecFile &file = day.files.first();
    QCOMPARE(file.blocks.size(), 4);

    // day is const, so file.blocks goes on describing the file as generated while the disk is
    // damaged. The truncation leaves one byte of block 2, so blocks 2 and 3 both run past the end.
    if (fault == QLatin1String("bad line"))
        QVERIFY(RecFaults::bad_line(file.seek_path, 2));
    else if (fault == QLatin1String("abc"))
        QVERIFY(RecFaults::byte_count_text(file, 2, "abc"));
    else if (fault == QLatin1String("wrong count"))
        QVERIFY(RecFaults::wrong_byte_count(file, 1, -3));
    else if (fault == QLatin1String("missing seek"))
        QVERIFY(RecFaults::remove_seek(file));
    else if (fault == QLatin1String("empty seek"))
        QVERIFY(RecFaults::empty_seek(file));
    else if (fault == QLatin1String("truncated"))
        QVERIFY(RecFaults::truncate_data(file, file.blocks.at(2).offset + 1));

    // Started after the damage, so that it holds only what comes from the read.
    LogCapture log;
    QList<WZFrame> records;
    const WZSeekFile::Result result = WZSeekFile::read(file.data_path, &records);
    QCOMPARE(result, fault == QLatin1String("missing seek") ? WZSeekFile::Result::CannotOpen : WZSeekFile::Result::Read);

    QString want;
    if (expected == QLatin1String("="))
        want = offsets(file.blocks);
    else if (expected == QLatin1String("0..1"))
        want = offsets(file.blocks.mid(0, 2));
    else if (expected == QLatin1String("0..2"))
        want = offsets(file.blocks.mid(0, 2));
    else if (expected == QLatin1String("shifted")) {
        // Offsets are the running sum of the byte counts, so 3 bytes less in block 1 pull each
        // later block back by 3. Four blocks of 100 bytes would read 0+100 100+97 197+100 297+100.
        QList<RecBlock> shifted = file.blocks;
        shifted[1].bytes -= 3;
        for (int i = 2; i < shifted.size(); ++i)
            shifted[i].offset -= 3;
        want = offsets(shifted);
    }
    QCOMPARE(offsets(records), want);
    if (!warning.isEmpty())
        QVERIFY(log.has(warning));
    else
        QVERIFY(!log.has(QStringLiteral("[WARN] WZSeekFile")));
}

// The .moc include below is needed because the Q_OBJECT class is defined in a source file, and it
// must come after the class.
QTEST_GUILESS_MAIN(TestRecordingsDay)
#include "tst_recordings_day.moc"
