/*
 * Makes short test clips with FFmpeg, feeds them packet by packet to VideoDecoder and compares the
 * pictures with reference decodings, expected sizes or a second decoder. initTestCase() has to
 * come first, because it fills the directory and the packet table that the tests read. A null
 * result from decode_frame() is often normal, since B-frames make a decoder hold pictures back;
 * flush_frame() then hands them out until it returns null. Where the result alone does not show
 * what happened, such as how often a scaler was built, the tests count lines in a LogCapture.
 */
#include "../support/logcapture.h"
#include "mediafixtures.h"
#include "videodecoder.h"
#include "wzscaler.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace fixtures;

// One object serves the whole run, so the fixtures made at the start stay available to the later
// tests. A new fixture belongs in initTestCase() unless a single test uses it, as with long.h264.
class TestVideoDecoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void matchesReference_data();
    void matchesReference();
    void codecNames_data();
    void codecNames();
    void decodeWithoutContext();
    void firstFrameLoggedOncePerOpen();
    void scaledOutput_data();
    void scaledOutput();
    void sizeChangeRebuildsScaler();
    void convertAfterDecode();
    void outputSizeRules();
    void destructionDrainsHeldPictures();
    void longStream();
    void nonReferenceSkip_data();
    void nonReferenceSkip();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes the named fixtures one after another into target, and returns false as soon as a file
    // cannot be opened.
    bool join(const QString &target, const QStringList &names) const;
    // The directory and the clips in it are deleted together with the test object.
    QTemporaryDir dir;
    // Fixtures whose packets are given as built, not read back from their file.
    QHash<QString, QVector<QByteArray>> given;
};

// Qt Test calls this before the first test and runs none of the tests if a check in it fails, so a
// clip that cannot be made stops the whole run.
void TestVideoDecoder::initTestCase()
{
    QVERIFY(dir.isValid());
    // The level applies to the whole process. Several tests feed damaged or foreign data on
    // purpose, and FFmpeg would print its own messages about it.
    av_log_set_level(AV_LOG_QUIET);
    const QString src = "testsrc=size=160x120:rate=25";
    // With no B-frames the decoding order is the display order. scaledOutput() relies on this clip
    // giving a picture for its very first packet.
    QVERIFY(make(path("h264_nob.h264"), src, {"-frames:v", "30", "-c:v", "libx264", "-bf", "0", "-g", "10"}));
    // Up to three B-frames in a row make the decoder hold pictures back, which
    // destructionDrainsHeldPictures() needs, and provide frames that nonReferenceSkip() can leave
    // out.
    QVERIFY(make(path("h264_b.h264"), src, {"-frames:v", "30", "-c:v", "libx264", "-bf", "3", "-g", "12"}));
    QVERIFY(make(path("hevc.hevc"), src,
                 {"-frames:v", "30", "-c:v", "libx265", "-x265-params", "log-level=error:bframes=2", "-g", "10"}));
    QVERIFY(make(path("mpeg4.m4v"), src, {"-frames:v", "30", "-c:v", "mpeg4", "-bf", "2", "-g", "10"}));
    // MPEG-4 with packed B-frames, as older cameras send it.
    if (avcodec_find_encoder_by_name("libxvid"))
        QVERIFY(make(path("packed.avi"), src, {"-frames:v", "30", "-c:v", "libxvid", "-bf", "2", "-g", "10"}));
    // Each JPEG picture stands alone, so tests that need one picture per packet use this clip.
    QVERIFY(make(path("mjpeg.mjpeg"), src, {"-frames:v", "20", "-c:v", "mjpeg", "-f", "mjpeg"}));
    QVERIFY(make(path("full.jpg"), src, {"-frames:v", "1", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}));
    // A stream whose picture size changes: two streams back to back.
    QVERIFY(make(path("part2.h264"), "testsrc=size=96x64:rate=25",
                 {"-frames:v", "15", "-c:v", "libx264", "-bf", "2", "-g", "8"}));
    // Raw H.264 files can simply be put end to end, because each starts with its own parameter
    // sets and a key picture. The result has 30 + 15 = 45 pictures, the number
    // sizeChangeRebuildsScaler() expects.
    QVERIFY(join(path("resize.h264"), {"h264_b.h264", "part2.h264"}));
    // Parameter sets before every key picture, as the recorders send them; then
    // a stream of the same size whose picture parameter set differs (its quantiser).
    QVERIFY(make(path("repeated.h264"), src,
                 {"-frames:v", "30", "-c:v", "libx264", "-bf", "0", "-g", "5", "-x264-params", "repeat-headers=1"}));
    QVERIFY(make(path("repeated2.h264"), src,
                 {"-frames:v", "20", "-c:v", "libx264", "-bf", "0", "-g", "5", "-qp", "30", "-x264-params",
                  "repeat-headers=1"}));
    // The first stream comes again at the end, so the decoder must also follow the change back to
    // parameter sets it has already seen.
    QVERIFY(join(path("changed.h264"), {"repeated.h264", "repeated2.h264", "repeated.h264"}));
    // The same change, each packet of the middle stream led by an access unit
    // delimiter, its parameter sets after it.
    {
        const QVector<QByteArray> first = packets(path("repeated.h264"));
        QVector<QByteArray> all = first;
        for (const QByteArray &p : packets(path("repeated2.h264")))
            all.append(QByteArray::fromHex("0000000109f0") + p);
        all += first;
        // The same bytes go to disk for reference() and into the table for the decoder, so both
        // sides see one stream.
        QFile out(path("delimited.h264"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (const QByteArray &p : all)
            out.write(p);
        // matchesReference() looks the packets up under the file's name, so this key must equal
        // the name in its table row.
        given.insert("delimited.h264", all);
    }
}

bool TestVideoDecoder::join(const QString &target, const QStringList &names) const
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QString &name : names) {
        QFile in(path(name));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        out.write(in.readAll());
    }
    // Closing happens when the QFile objects go out of scope, so the target is complete once the
    // caller has the result.
    return true;
}

// The codec column also varies the spelling, such as libx264, h264 and h.264, so that the accepted
// names are tried with real data and not just opened.
void TestVideoDecoder::matchesReference_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QByteArray>("lead");  // before every packet, as a stream part has it
    QTest::newRow("h264 without B-frames") << "h264_nob.h264" << "h264" << QByteArray();
    QTest::newRow("h264 with B-frames") << "h264_b.h264" << "libx264" << QByteArray();
    QTest::newRow("hevc") << "hevc.hevc" << "h265" << QByteArray();
    QTest::newRow("mpeg4 part 2") << "mpeg4.m4v" << "mpeg4" << QByteArray();
    QTest::newRow("mpeg4 packed B-frames") << "packed.avi" << "mpeg4" << QByteArray();
    QTest::newRow("mjpeg") << "mjpeg.mjpeg" << "mjpeg" << QByteArray();
    QTest::newRow("full-range jpeg") << "full.jpg" << "jpeg" << QByteArray();
    QTest::newRow("size change") << "resize.h264" << "h.264" << QByteArray();
    QTest::newRow("h264 parameter sets repeated") << "repeated.h264" << "h264" << QByteArray();
    QTest::newRow("h264 parameter sets repeated, changed, back") << "changed.h264" << "h264" << QByteArray();
    // The line feed moves the start code of each packet from offset 0 to 1, so finding repeated
    // parameter sets must not depend on a packet beginning with a start code.
    QTest::newRow("h264 parts, parameter sets repeated") << "repeated.h264" << "h264" << QByteArray("\n");
    QTest::newRow("h264 parts, parameter sets changed") << "changed.h264" << "h264" << QByteArray("\n");
    QTest::newRow("h264 parameter sets changed after delimiters, back") << "delimited.h264" << "h264" << QByteArray();
}

// Every picture, in order, bit for bit as the ffmpeg tool decodes it.
void TestVideoDecoder::matchesReference()
{
    QFETCH(QString, file);
    QFETCH(QString, codec);
    QFETCH(QByteArray, lead);
    if (!QFile::exists(path(file)))
        QSKIP("no encoder for this fixture in this FFmpeg");
    const QVector<FrameSum> expected = reference(path(file));
    QVERIFY(!expected.isEmpty());
    // The fixture's stored packets win; otherwise the file is split by packets(). The vector is a
    // copy, so adding the lead below does not alter the stored ones.
    QVector<QByteArray> input = given.value(file, packets(path(file)));
    QVERIFY(!input.isEmpty());
    for (QByteArray &p : input)
        p.prepend(lead);

    VideoDecoder decoder;
    decoder.name = "test";
    QVERIFY(decoder.open(codec.toStdString()));
    QVector<FrameSum> got;
    // Must run right after the call that returned the picture, because the key flag, size and
    // format are read from the decoder's current state. A failed QCOMPARE leaves just this lambda,
    // and the picture is then missing from the list as well.
    auto take = [&](AVFrame *f) {
        FrameSum s;
        s.width = f->width;
        s.height = f->height;
        s.key = decoder.is_keyframe();
        s.md5 = picture_md5(f);
        QCOMPARE(decoder.get_width(), f->width);
        QCOMPARE(decoder.get_height(), f->height);
        QCOMPARE(decoder.get_pix_fmt(), f->format);
        got.append(s);
    };
    // A packet without a picture is no failure here, since the decoder may be holding it back; a
    // picture that is really lost shows in the count below.
    for (const QByteArray &p : input)
        if (AVFrame *f = decoder.decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), false))
            take(f);
    // Hands out the pictures still held for reordering, one per call, until null.
    while (AVFrame *f = decoder.flush_frame(false))
        take(f);

    // Comes before the loop, which indexes both lists with the same number.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QVERIFY2(got[i].width == expected[i].width && got[i].height == expected[i].height,
                 qPrintable(QString("picture %1 size").arg(i)));
        QVERIFY2(got[i].key == expected[i].key, qPrintable(QString("picture %1 key flag").arg(i)));
        QVERIFY2(got[i].md5 == expected[i].md5, qPrintable(QString("picture %1 checksum").arg(i)));
    }
    // The decoder accepts a new stream after the flush.
    if (AVFrame *f = decoder.decode_frame(reinterpret_cast<const uint8_t *>(input[0].constData()),
                                          input[0].size(), false))
        QCOMPARE(picture_md5(f), expected[0].md5);
}

void TestVideoDecoder::codecNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    // Names of encoders, formats and file types are all accepted for opening a decoder.
    for (const char *n : {"libx264", "h264", "h.264", "hevc", "h265", "h.265", "mpeg4", "jpeg", "mjpeg"})
        QTest::newRow(n) << n << true;
    // Names are matched exactly, so capitals or a trailing space are enough for a refusal. The
    // quotes in the row name make that space visible.
    for (const char *n : {"H264", "MJPEG", "vp9", "", "h264 "})
        QTest::newRow(qPrintable(QString("refused '%1'").arg(n))) << n << false;
}

void TestVideoDecoder::codecNames()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    LogCapture log;
    VideoDecoder decoder;
    QCOMPARE(decoder.open(name.toStdString()), opens);
    // The name is kept even when opening fails.
    QCOMPARE(decoder.get_codec_name(), name.toStdString());
    QCOMPARE(log.count("[ERROR] Video Decoder :: Codec decode NULL"), opens ? 0 : 1);
    // -1 is FFmpeg's AV_PIX_FMT_NONE: no format is known without an open codec.
    if (!opens)
        QCOMPARE(decoder.get_pix_fmt(), -1);
}

// Each refused call must return null and log one error. The counts are running totals of one
// capture, so the second refusal brings the shared text to 2.
void TestVideoDecoder::decodeWithoutContext()
{
    LogCapture log;
    VideoDecoder decoder;
    const uint8_t bytes[8] = {};
    QVERIFY(!decoder.decode_frame(bytes, sizeof bytes, false));
    QCOMPARE(log.count("[ERROR] Video Decoder :: decode frame :: codec context is NULL"), 1);
    // A failed open must leave the decoder without a context, so that the next decode is refused
    // in the same way as before any open.
    QVERIFY(!decoder.open("nope"));
    QVERIFY(!decoder.decode_frame(bytes, sizeof bytes, true));
    QCOMPARE(log.count("codec context is NULL"), 2);
    // A null buffer on an open decoder is refused too.
    QVERIFY(decoder.open("h264"));
    QVERIFY(!decoder.decode_frame(nullptr, 0, false));
    QCOMPARE(log.count("[ERROR] Video Decoder :: decode frame :: buffer image is NULL"), 1);
}

void TestVideoDecoder::firstFrameLoggedOncePerOpen()
{
    const QVector<QByteArray> input = packets(path("mjpeg.mjpeg"));
    LogCapture log;
    VideoDecoder decoder;
    // The second round opens the same object again. Twenty pictures per round add a single line,
    // so the total equals the round number; a flag not reset by open() would leave it at 1.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(decoder.open("mjpeg"));
        for (const QByteArray &p : input)
            QVERIFY(decoder.decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), false));
        QCOMPARE(log.count("decode success :: return first frame"), round);
    }
    QVERIFY(decoder.open("mjpeg"));
    QVERIFY(decoder.decode_frame(reinterpret_cast<const uint8_t *>(input[0].constData()), input[0].size(), true));
    // The earlier rounds did not convert, so this one line comes from the converted picture after
    // the third open.
    QCOMPARE(log.count("decode success :: return first frame after scale"), 1);
}

void TestVideoDecoder::scaledOutput_data()
{
    QTest::addColumn<int>("outWidth");
    QTest::addColumn<int>("outHeight");
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("source size") << 0 << 0 << false << QSize(160, 120);
    // The smaller factor applies: 100/160 = 0.625 against 100/120 = 0.83, and 120 x 0.625 = 75.
    QTest::newRow("box with aspect") << 100 << 100 << true << QSize(100, 75);
    QTest::newRow("box without aspect") << 100 << 100 << false << QSize(100, 100);
    // A zero side stands for the source's own length, and the aspect is not kept even though it is
    // asked for: the height stays 120 instead of becoming 60.
    QTest::newRow("width only") << 80 << 0 << true << QSize(80, 120);
    QTest::newRow("height only") << 0 << 60 << true << QSize(160, 60);
    // The box would allow a factor of 4, but the picture is not enlarged beyond its source.
    QTest::newRow("no enlargement") << 640 << 480 << true << QSize(160, 120);
}

void TestVideoDecoder::scaledOutput()
{
    QFETCH(int, outWidth);
    QFETCH(int, outHeight);
    QFETCH(bool, keepAspect);
    QFETCH(QSize, expected);
    const QVector<QByteArray> input = packets(path("h264_nob.h264"));
    VideoDecoder decoder;
    decoder.set_output_size(outWidth, outHeight, keepAspect);
    QVERIFY(decoder.open("h264"));
    AVFrame *f = decoder.decode_frame(reinterpret_cast<const uint8_t *>(input[0].constData()), input[0].size(), true);
    QVERIFY(f);
    // A converted picture is BGRA whatever the format of the stream.
    QCOMPARE(f->format, int(AV_PIX_FMT_BGRA));
    QCOMPARE(QSize(f->width, f->height), expected);
    // The decoder still reports the source size after scaling; the scaled size is found in the
    // frame alone.
    QCOMPARE(decoder.get_width(), 160);
    QCOMPARE(decoder.get_height(), 120);
}

void TestVideoDecoder::sizeChangeRebuildsScaler()
{
    const QVector<QByteArray> input = packets(path("resize.h264"));
    LogCapture log;
    VideoDecoder decoder;
    decoder.name = "resize";
    decoder.set_output_size(80, 80, true);
    QVERIFY(decoder.open("h264"));
    QVector<QSize> sizes;
    for (const QByteArray &p : input)
        if (AVFrame *f = decoder.decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), true))
            sizes.append(QSize(f->width, f->height));
    // Held pictures are converted on the way out too, so their sizes count like the others.
    while (AVFrame *f = decoder.flush_frame(true))
        sizes.append(QSize(f->width, f->height));
    QCOMPARE(sizes.size(), 45);
    QCOMPARE(sizes.first(), QSize(80, 60));
    // 96x64 in a box of 80x80 has the factor 80/96 = 0.833, and 64 x 0.833 = 53.3 is cut to 53.
    QCOMPARE(sizes.last(), QSize(80, 53));
    QCOMPARE(decoder.get_width(), 96);
    // One line for 30 pictures shows that the scaler is kept while the source size stays the same,
    // and built again when it changes.
    QCOMPARE(log.count("setup_scaler :: 160x120 -> 80x80 (aspect)"), 1);
    QCOMPARE(log.count("setup_scaler :: 96x64 -> 80x80 (aspect)"), 1);
}

// Copies the visible pixels, four bytes each. A row in memory may be longer than that (linesize),
// and its padding has no defined content, so comparing the buffers as they are could fail for
// equal pictures.
static QByteArray rows(const AVFrame *f)
{
    QByteArray out;
    for (int y = 0; y < f->height; ++y)
        out.append(reinterpret_cast<const char *>(f->data[0] + y * f->linesize[0]), f->width * 4);
    return out;
}

// A picture decoded unconverted and converted afterwards is the picture the
// decoder converts at once, across a size change too; it converts only once.
void TestVideoDecoder::convertAfterDecode()
{
    const QVector<QByteArray> input = packets(path("resize.h264"));
    VideoDecoder direct;
    VideoDecoder later;
    for (VideoDecoder *d : {&direct, &later}) {
        d->set_output_size(80, 80, true);
        QVERIFY(d->open("h264"));
    }
    LogCapture log;
    // Before the first picture there is nothing to convert, and the result is null.
    QVERIFY(!later.convert());
    int compared = 0;
    for (int i = 0; i < input.size(); ++i) {
        const auto *data = reinterpret_cast<const uint8_t *>(input[i].constData());
        AVFrame *expected = direct.decode_frame(data, input[i].size(), true);
        AVFrame *decoded = later.decode_frame(data, input[i].size(), false);
        // Both decoders get the same packets, so they must hold back and return pictures at the
        // same steps.
        QCOMPARE(decoded != nullptr, expected != nullptr);
        // Leaves every third packet's picture unconverted (1, 4, 7 and so on), to show that
        // skipping a conversion does not disturb the next one.
        if (!decoded || i % 3 == 1)
            continue;
        // Checked before convert(), while the frame still has the source's width and not that of
        // the box.
        QCOMPARE(decoded->width, later.get_width());
        AVFrame *converted = later.convert();
        QVERIFY(converted);
        QCOMPARE(QSize(converted->width, converted->height), QSize(expected->width, expected->height));
        QVERIFY2(rows(converted) == rows(expected), qPrintable(QStringLiteral("picture %1").arg(i)));
        // The picture was used up by the first call, so a second one returns null.
        QVERIFY(!later.convert());
        ++compared;
    }
    // Of 45 packets 15 are passed over by the remainder test, which leaves at most 30. The bound
    // makes sure the loop really compared pictures.
    QVERIFY(compared > 20);
    // Once for each decoder.
    QCOMPARE(log.count("setup_scaler :: 160x120 -> 80x80 (aspect)"), 2);
    QCOMPARE(log.count("setup_scaler :: 96x64 -> 80x80 (aspect)"), 2);
    const QByteArray garbage(64, 'x');
    QVERIFY(!later.decode_frame(reinterpret_cast<const uint8_t *>(garbage.constData()), garbage.size(), false));
    // After a packet without a picture, convert() must not return to the one before it.
    QVERIFY(!later.convert());
}

void TestVideoDecoder::outputSizeRules()
{
    const QVector<QByteArray> input = packets(path("mjpeg.mjpeg"));
    // Decodes and converts packet i and returns the size, or an invalid QSize if no picture came
    // out.
    auto decode = [&](VideoDecoder &d, int i) {
        AVFrame *f = d.decode_frame(reinterpret_cast<const uint8_t *>(input[i].constData()), input[i].size(), true);
        return f ? QSize(f->width, f->height) : QSize();
    };
    LogCapture log;
    VideoDecoder decoder;
    QVERIFY(decoder.open("jpeg"));
    decoder.set_output_size(40, 40, false);
    QCOMPARE(decode(decoder, 0), QSize(40, 40));
    decoder.set_output_size(-1, 100, true); // ignored
    QCOMPARE(decode(decoder, 1), QSize(40, 40));
    // Still one scaler after two pictures: the ignored size did not cause a rebuild.
    QCOMPARE(log.count("setup_scaler ::"), 1);
    // Zero for both sides goes back to the source size, which needs a second scaler.
    decoder.set_output_size(0, 0, false);
    QCOMPARE(decode(decoder, 2), QSize(160, 120));
    QCOMPARE(log.count("setup_scaler ::"), 2);
    decoder.set_scale_flags(16);
    decoder.set_scale_flags(-1);
    decoder.set_output_size(0, 0, true);
    QCOMPARE(decode(decoder, 3), QSize(160, 120));
}

void TestVideoDecoder::destructionDrainsHeldPictures()
{
    const QVector<QByteArray> input = packets(path("h264_b.h264"));
    LogCapture log;
    {
        // Destroying a decoder that was never opened must not log a drain.
        VideoDecoder never_opened;
    }
    QCOMPARE(log.count("destruction :: drained"), 0);
    int returned = 0;
    {
        VideoDecoder decoder;
        decoder.name = "held";
        QVERIFY(decoder.open("h264"));
        // Ten packets go in without a flush, so the pictures held for reordering are still inside
        // when the scope ends.
        for (int i = 0; i < 10; ++i)
            returned += decoder.decode_frame(reinterpret_cast<const uint8_t *>(input[i].constData()),
                                             input[i].size(), false) != nullptr;
    }
    // Makes sure that something was held; otherwise the line checked next would have nothing to
    // report.
    QVERIFY(returned < 10);
    // Fed and returned pictures must add up: if 8 of 10 came out, the destructor reports 2. The
    // log is declared outside the block, so it is still there when the decoder is destroyed.
    QCOMPARE(log.count(QString("[INFO] Video Decoder [held] :: destruction :: drained %1 pending frames "
                               "before free_context").arg(10 - returned)), 1);
}

// A thousand packets and more, scaled and not, with a codec change midway
// (run under AddressSanitizer with detect_leaks=1 to check every path frees).
void TestVideoDecoder::longStream()
{
    QVERIFY(make(path("long.h264"), "testsrc=size=64x48:rate=25",
                 {"-frames:v", "1100", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "25"}));
    const QVector<QByteArray> input = packets(path("long.h264"));
    // One packet per picture is what the indices below rely on.
    QCOMPARE(input.size(), 1100);
    const QVector<QByteArray> jpegs = packets(path("mjpeg.mjpeg"));
    auto decoder = std::make_unique<VideoDecoder>();
    decoder->set_output_size(32, 32, true);
    QVERIFY(decoder->open("h264"));
    int pictures = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QByteArray &p = input[i];
        // Damaged packets on the way: truncated and garbage.
        const int size = i % 97 == 5 ? p.size() / 2 : p.size();
        // Odd packets are converted and even ones are not, so both paths alternate on one decoder.
        pictures += decoder->decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), size, i % 2) != nullptr;
        // Replacing the object destroys an H.264 decoder in mid-stream. The new one is opened for
        // JPEG, then again for H.264, and goes on at packet 601 without the start of the stream;
        // with -g 25 a key picture follows within 25 frames.
        if (i == 600) {
            decoder = std::make_unique<VideoDecoder>();
            QVERIFY(decoder->open("mjpeg"));
            for (const QByteArray &j : jpegs)
                pictures += decoder->decode_frame(reinterpret_cast<const uint8_t *>(j.constData()), j.size(), true) != nullptr;
            QVERIFY(decoder->open("h264"));
        }
    }
    const QByteArray garbage(4096, '\x5a');
    QVERIFY(!decoder->decode_frame(reinterpret_cast<const uint8_t *>(garbage.constData()), garbage.size(), false));
    // 1100 packets and 20 JPEGs go in. The bound leaves room for the 12 truncated packets, the
    // pictures lost at the change of decoder and those still held.
    QVERIFY(pictures > 1000);
}

// Runs the slots without an application object. The definitions that follow still belong to the
// class, which declares them above.
QTEST_APPLESS_MAIN(TestVideoDecoder)
#include "tst_videodecoder.moc"

void TestVideoDecoder::nonReferenceSkip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("some_left_out");
    QTest::newRow("h264, B-frames") << "h264_b.h264" << "h264" << true;
    // With no B-frames in this clip there is nothing to leave out, so skipping must not change the
    // number of pictures.
    QTest::newRow("h264, every frame a reference") << "h264_nob.h264" << "h264" << false;
    QTest::newRow("hevc, B-frames") << "hevc.hevc" << "hevc" << true;
}

// While skipping, the pictures that come out are exactly the reference
// decoder's, in order: a reference frame left out would spoil those after it.
void TestVideoDecoder::nonReferenceSkip()
{
    QFETCH(QString, file);
    QFETCH(QString, codec);
    QFETCH(bool, some_left_out);
    const QVector<FrameSum> expected = reference(path(file));
    const QVector<QByteArray> input = packets(path(file));
    QVERIFY(!expected.isEmpty() && !input.isEmpty());

    VideoDecoder decoder;
    decoder.name = "test";
    QVERIFY(decoder.open(codec.toStdString()));
    decoder.set_skip_nonref(true);
    QVector<QByteArray> got;
    int skipped = 0;
    for (const QByteArray &p : input) {
        // Null has two causes here, a picture held back or a frame left out; last_skipped() tells
        // them apart.
        if (AVFrame *f = decoder.decode_frame(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), false))
            got.append(picture_md5(f));
        else
            skipped += decoder.last_skipped() ? 1 : 0;
    }
    while (AVFrame *f = decoder.flush_frame(false))
        got.append(picture_md5(f));

    // Walks through the reference list once and never goes back. For expected A B C D and got A C,
    // the index passes B to reach C and stops at D. A spoiled or misplaced picture finds no match,
    // and the index runs to the end of the list.
    int next = 0;
    for (int i = 0; i < got.size(); ++i) {
        while (next < expected.size() && expected[next].md5 != got[i])
            ++next;
        QVERIFY2(next < expected.size(), qPrintable(QString("picture %1 is not a reference picture in order").arg(i)));
        ++next;
    }
    // A key picture is a reference for others, so none of them may be missing.
    for (const FrameSum &e : expected)
        if (e.key)
            QVERIFY(got.contains(e.md5));
    if (some_left_out) {
        QVERIFY(got.size() < expected.size());
        QVERIFY(skipped > 0);
    } else {
        // Equal counts together with the ordered match above mean that the two lists are the same.
        QCOMPARE(got.size(), expected.size());
    }
}
