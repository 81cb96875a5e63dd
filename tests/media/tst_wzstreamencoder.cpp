/*
 * Drives the video encoder from start to finished file: initEncoder opens codec and output,
 * encodeFrame takes the pictures in order, and end_encoding drains what the codec still holds and
 * closes the stream. The results are then read back with probe helpers, ffprobe or plain file
 * reads, so the checks rest on what reached the disk. Failures are judged by return values, the
 * error signal and captured log lines. The tests write into one temporary folder, and time texts
 * are built in UTC while the process runs in a zone with clock changes.
 */
#include "ffmpeg_compat.h"
#include "../support/logcapture.h"
#include "mediafixtures.h"
#include "wzstreamencoder.h"

#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdarg>
#include <cstdio>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

using namespace fixtures;

namespace {

// Looks the encoder up by codec ID, so whichever encoder FFmpeg has for that codec counts. An
// unlisted name gives false without asking FFmpeg.
bool codec_available(const QString &name)
{
    static const QHash<QString, AVCodecID> ids{{"libx264", AV_CODEC_ID_H264}, {"hevc", AV_CODEC_ID_HEVC},
                                              {"mpeg4", AV_CODEC_ID_MPEG4}, {"mjpeg", AV_CODEC_ID_MJPEG},
                                              {"vp9", AV_CODEC_ID_VP9}, {"av1", AV_CODEC_ID_AV1},
                                              {"raw", AV_CODEC_ID_RAWVIDEO}};
    return ids.contains(name) && avcodec_find_encoder(ids.value(name));
}

// Guards the list below, since FFmpeg may log from its own encoding threads.
QMutex ffmpeg_mutex;
QStringList ffmpeg_errors;

// FFmpeg's own error lines, whatever the level it prints.
void keep_ffmpeg_errors(void *, int level, const char *format, va_list args)
{
    // FFmpeg levels grow as messages get less serious, so this drops warnings and everything
    // milder.
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    // Longer messages are cut at 1023 characters and stay terminated.
    vsnprintf(line, sizeof line, format, args);
    QMutexLocker lock(&ffmpeg_mutex);
    ffmpeg_errors << QString::fromUtf8(line).trimmed();
}

// Multiplying before dividing keeps rounding from adding up: at 30 fps picture 1 is 33 ms after
// the start and picture 3 is 100 ms, not 99. At 25 fps index 1 gives 20240131154501290.
QString time_text(int index, int fps)
{
    return QDateTime(QDate(2024, 1, 31), QTime(15, 45, 1, 250), Qt::UTC)
        .addMSecs(qint64(index) * 1000 / fps)
        .toString("yyyyMMddHHmmsszzz");
}

} // namespace

// The tests share nothing but the temporary folder. Rows that reuse a file name, such as size.mkv,
// write over the file of the row before.
class TestWZStreamEncoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void containers_data();
    void containers();
    void initFailures_data();
    void initFailures();
    void nameWithoutContainer_data();
    void nameWithoutContainer();
    void fullDiskIsAFailure();
    void sourceChangeMidEncoding();
    void bitRate();
    void textSizes_data();
    void textSizes();
    void overlayText_data();
    void overlayText();
    void audioTimes_data();
    void audioTimes();
    void transcoderIndex_data();
    void transcoderIndex();

private:
    // Builds the path without creating anything, so a name with a subfolder points into a folder
    // that may not exist.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Deletes the folder and its files when the test object goes.
    QTemporaryDir dir;
};

// Runs once before all tests and their tables, some of which already call path() and need the
// folder to be valid.
void TestWZStreamEncoder::initTestCase()
{
    QVERIFY(dir.isValid());
    av_log_set_level(AV_LOG_ERROR);
    // A local zone with clock changes: time texts are wall-clock times in any zone.
    qputenv("TZ", "Europe/Paris");
    // Makes the C library take over the new TZ value.
    tzset();
}

// The file suffix selects the container, and .bin stands for a name that selects none. The probed
// column holds the codec name read back from the file, which can differ from the one requested:
// libx264 gives h264, raw gives rawvideo.
void TestWZStreamEncoder::containers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("probed");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<bool>("timed"); // the container records how long the last picture lasts
    const struct
    {
        const char *file, *codec, *probed;
        bool overlay, timed;
    } rows[] = {
        {"x264.mp4", "libx264", "h264", true, true},   {"x264.mkv", "libx264", "h264", false, true},
        {"x264.mov", "libx264", "h264", false, true},  {"x264.avi", "libx264", "h264", false, true},
        {"x264.bin", "libx264", "h264", false, false}, {"hevc.mp4", "hevc", "hevc", false, true},
        {"hevc.mkv", "hevc", "hevc", true, true},      {"hevc.bin", "hevc", "hevc", false, false},
        {"mpeg4.mp4", "mpeg4", "mpeg4", false, true},  {"mpeg4.avi", "mpeg4", "mpeg4", true, true},
        {"mpeg4.bin", "mpeg4", "mpeg4", false, false}, {"mjpeg.avi", "mjpeg", "mjpeg", false, true},
        {"mjpeg.mkv", "mjpeg", "mjpeg", true, true},   {"mjpeg.bin", "mjpeg", "mjpeg", false, false},
        {"vp9.webm", "vp9", "vp9", false, true},       {"vp9.mkv", "vp9", "vp9", true, true},
        {"av1.mkv", "av1", "av1", false, true},        {"av1.mp4", "av1", "av1", false, true},
        {"raw.avi", "raw", "rawvideo", false, true},   {"raw.mkv", "raw", "rawvideo", false, true},
        {"raw.nut", "raw", "rawvideo", true, false},
    };
    // The file name doubles as row name, so each row writes a file of its own.
    for (const auto &r : rows)
        QTest::newRow(r.file) << r.file << r.codec << r.probed << r.overlay << r.timed;
}

// Every picture fed ends up in the file, also those the encoder held back, and the
// file lasts frames / fps.
void TestWZStreamEncoder::containers()
{
    QFETCH(QString, file);
    QFETCH(QString, codec);
    QFETCH(QString, probed);
    QFETCH(bool, overlay);
    QFETCH(bool, timed);
    // Codecs depend on how FFmpeg was built, so a missing encoder skips the row instead of failing
    // it.
    if (!codec_available(codec))
        QSKIP("encoder not in this FFmpeg");
    const int fps = 25, frames = 17, width = 96, height = 64;
    {
        // The inner scope destroys the encoder before the file is probed.
        WZStreamEncoder encoder;
        QSignalSpy errors(&encoder, &WZStreamEncoder::error);
        QVERIFY(encoder.initEncoder(path(file), codec, -1, fps, width, height, overlay, "small", AV_PIX_FMT_YUV420P,
                                    nullptr, 23));
        for (int i = 0; i < frames; ++i) {
            AVFrame *f = pattern(width, height, AV_PIX_FMT_YUV420P, i);
            QVERIFY(encoder.encodeFrame(f, width, height, time_text(i, fps), overlay ? "Caméra 1" : "", i));
            av_frame_free(&f);
        }
        // Must come before the probe: pictures still held by the codec are written here, and
        // without it the count could fall short of 17.
        QVERIFY(encoder.end_encoding());
        QCOMPARE(errors.count(), 0);
    }
    const Probe p = probe(path(file));
    QCOMPARE(p.codec, probed);
    QCOMPARE(p.frames, frames);
    QCOMPARE(QSize(p.width, p.height), QSize(width, height));
    // 17 pictures at 25 fps last 0.68 s. The tolerance of half a picture, 0.02 s, catches a file
    // that omits the length of the last one and ends at 0.64 s.
    if (timed)
        QVERIFY2(qAbs(p.duration - double(frames) / fps) < 0.5 / fps, qPrintable(QString::number(p.duration)));
}

// Each row fails at a different point of initEncoder. The signal column is the number carried by
// the error signal, and 0 means that the failure is just logged.
void TestWZStreamEncoder::initFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("signal"); // 0: none
    QTest::addColumn<QString>("logged");
    // Codec names are matched with their case, so H264 is unknown.
    QTest::newRow("codec in capitals") << "a.mp4" << "H264" << 25 << 0
                                       << "[ERROR] WZStream Encoder :: init encoder :: Failed to set video codec H264";
    // Raw pictures have no stream format to fall back on when the name gives no container, unlike
    // mpeg4 in a .bin file.
    QTest::newRow("raw without container") << "a.bin" << "raw" << 25 << -8
                                           << "[ERROR] WZStream Encoder :: init encoder :: Output format allocation error";
    QTest::newRow("frame rate 0") << "a.mp4" << "libx264" << 0 << -6
                                  << "[ERROR] WZStream Encoder :: init encoder :: Could not open encoder";
    // The encoder does not create folders, so opening the output fails.
    QTest::newRow("missing folder") << "missing/a.mp4" << "libx264" << 25 << -9 << "[ERROR] WZStream Encoder :: Could not open ";
    // WebM takes VP8, VP9 or AV1 video, which shows when the header is written. The signal is -9
    // as for the missing folder, so the log text tells the two apart.
    QTest::newRow("codec the container refuses") << "a.webm" << "mjpeg" << 25 << -9 << "Could not write header";
}

// A failed initEncoder must report once and leave an object whose later calls return false.
void TestWZStreamEncoder::initFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, codec);
    QFETCH(int, fps);
    QFETCH(int, signal);
    QFETCH(QString, logged);
    LogCapture log;
    WZStreamEncoder encoder;
    QSignalSpy errors(&encoder, &WZStreamEncoder::error);
    QVERIFY(!encoder.initEncoder(path(file), codec, -1, fps, 64, 48, false, "large", AV_PIX_FMT_YUV420P, nullptr, 10));
    QCOMPARE(errors.count(), signal ? 1 : 0);
    // The guard is needed because first() must not be called on an empty list.
    if (signal)
        QCOMPARE(errors.first().first().toInt(), signal);
    QCOMPARE(log.count(logged), 1);
    // What follows touches nothing that is missing.
    AVFrame *f = pattern(64, 48, AV_PIX_FMT_YUV420P, 0);
    QVERIFY(!encoder.encodeFrame(f, 64, 48, "", "", 0));
    av_frame_free(&f);
    QVERIFY(!encoder.end_encoding());
}

// None of these names has a suffix that FFmpeg knows as a container.
void TestWZStreamEncoder::nameWithoutContainer_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codec");
    QTest::newRow("null device") << "/dev/null" << "libx264";
    QTest::newRow("recording file") << path("1_20240315_142700.wzvideo") << "libx264";
    QTest::newRow("unknown suffix") << path("a.bin") << "mpeg4";
}

// A name that tells no container takes the codec's own stream, and FFmpeg is
// not first asked to guess one from it (which it reports as an error).
void TestWZStreamEncoder::nameWithoutContainer()
{
    QFETCH(QString, file);
    QFETCH(QString, codec);
    // Cleared before the callback is installed, so errors from an earlier row do not count against
    // this one.
    ffmpeg_errors.clear();
    av_log_set_callback(&keep_ffmpeg_errors);
    // The result is collected here instead of checked on the spot: QVERIFY returns from the
    // function when it fails, which would leave the callback installed for the tests that follow.
    bool encoded = true;
    {
        WZStreamEncoder encoder;
        encoded = encoder.initEncoder(file, codec, -1, 25, 96, 64, false, "large", AV_PIX_FMT_YUV420P, nullptr, 10);
        for (int i = 0; encoded && i < 5; ++i) {
            AVFrame *f = pattern(96, 64, AV_PIX_FMT_YUV420P, i);
            encoded = encoder.encodeFrame(f, 96, 64, "", "", i);
            av_frame_free(&f);
        }
        // The && keeps end_encoding from running once the start or a picture has failed.
        encoded = encoded && encoder.end_encoding();
    }
    // The default callback comes back before the first check that can leave the function.
    av_log_set_callback(&av_log_default_callback);
    QVERIFY(encoded);
    QMutexLocker lock(&ffmpeg_mutex);
    QVERIFY2(ffmpeg_errors.isEmpty(), qPrintable(ffmpeg_errors.join(QLatin1Char('\n'))));
}

// A full disk is reported, never taken for a finished export.
void TestWZStreamEncoder::fullDiskIsAFailure()
{
    // /dev/full is a Linux device that opens normally and fails writes as a full disk does.
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full");
    WZStreamEncoder encoder;
    QVERIFY(encoder.initEncoder("/dev/full", "mjpeg", -1, 25, 320, 240, false, "", AV_PIX_FMT_YUV420P, nullptr, 10));
    // Output is buffered, so the error may surface at some picture or not before the end. The
    // results are therefore gathered and one failure anywhere is enough.
    bool all_ok = true;
    for (int i = 0; i < 20; ++i) {
        AVFrame *f = pattern(320, 240, AV_PIX_FMT_YUV420P, i);
        // The call stands left of && so that the remaining pictures are still fed after a failure;
        // end_encoding below is called in the same way.
        all_ok = encoder.encodeFrame(f, 320, 240, "", "", i) && all_ok;
        av_frame_free(&f);
    }
    all_ok = encoder.end_encoding() && all_ok;
    QVERIFY(!all_ok);
}

// Pictures of another size or format than announced are converted, not overrun.
void TestWZStreamEncoder::sourceChangeMidEncoding()
{
    const QString file = path("change.mkv");
    {
        WZStreamEncoder encoder;
        QVERIFY(encoder.initEncoder(file, "libx264", -1, 25, 160, 120, true, "small", AV_PIX_FMT_YUV420P, nullptr, 20));
        // The announced 160x120 comes first, then a larger 4:2:2 source, a smaller full-range one
        // and one with odd sides.
        const struct
        {
            int w, h;
            AVPixelFormat fmt;
        } sources[] = {{160, 120, AV_PIX_FMT_YUV420P}, {320, 240, AV_PIX_FMT_YUV422P}, {64, 48, AV_PIX_FMT_YUVJ420P},
                       {161, 121, AV_PIX_FMT_YUV420P}};
        int index = 0;
        // The index runs on across the sources, so the time stamps keep rising when the source
        // changes.
        for (const auto &s : sources)
            for (int i = 0; i < 4; ++i, ++index) {
                AVFrame *f = pattern(s.w, s.h, s.fmt, index);
                // The call keeps passing 160x120 whatever the picture is, so its real size and
                // format have to come from the frame.
                QVERIFY(encoder.encodeFrame(f, 160, 120, time_text(index, 25), "", index));
                av_frame_free(&f);
            }
        QVERIFY(encoder.end_encoding());
    }
    const Probe p = probe(file);
    // Four sources of four pictures each, none lost at a change.
    QCOMPARE(p.frames, 16);
    QCOMPARE(QSize(p.width, p.height), QSize(160, 120));
}

// The bit rate reaches the codecs that are rate-controlled; an implausible one is refused.
void TestWZStreamEncoder::bitRate()
{
    // Encodes 50 pictures, two seconds at 25 fps, and returns the file size, or -1 when the
    // encoder does not start. Both returns are qint64 because the lambda's return type is deduced
    // from them.
    auto encode = [&](const QString &name, int rate) {
        WZStreamEncoder encoder;
        if (!encoder.initEncoder(path(name), "mpeg4", rate, 25, 320, 240, false, "", AV_PIX_FMT_YUV420P, nullptr, 10))
            return qint64(-1);
        for (int i = 0; i < 50; ++i) {
            AVFrame *f = pattern(320, 240, AV_PIX_FMT_YUV420P, i * 7);
            encoder.encodeFrame(f, 320, 240, "", "", i);
            av_frame_free(&f);
        }
        // The size is read after this call, when the file is complete.
        encoder.end_encoding();
        return QFileInfo(path(name)).size();
    };
    LogCapture log;
    const qint64 low = encode("low.avi", 40000);
    const qint64 high = encode("high.avi", 4000000);
    // Over two seconds 40000 b/s comes to about 10 kB and 4000000 b/s to about 1 MB. Rate control
    // is loose on such short clips, so a factor of 3 is asked instead of 100.
    QVERIFY2(low > 0 && high > 3 * low, qPrintable(QString("%1 %2").arg(low).arg(high)));
    QCOMPARE(log.count("bit rate 40000 b/s"), 1);
    // A refused rate is logged and dropped, but the file is still encoded.
    QVERIFY(encode("refused.avi", 2048) > 0);
    QCOMPARE(log.count("bit rate 2048 b/s refused"), 1);
}

// Names are matched in lower case; -1 marks those the encoder does not know.
void TestWZStreamEncoder::textSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("points");
    QTest::newRow("small") << "small" << 12;
    QTest::newRow("normal") << "normal" << 16;
    QTest::newRow("large") << "large" << 20;
    QTest::newRow("extralarge") << "extralarge" << 26;
    QTest::newRow("capitals") << "LARGE" << -1;
    QTest::newRow("other") << "huge" << -1;
}

void TestWZStreamEncoder::textSizes()
{
    QFETCH(QString, text);
    QFETCH(int, points);
    WZStreamEncoder encoder;
    QVERIFY(encoder.initEncoder(path("size.mkv"), "mjpeg", -1, 25, 64, 48, true, text, AV_PIX_FMT_YUV420P, nullptr, 10));
    QCOMPARE(encoder.get_font_point_size(), points);
    // For an unknown name the static function returns the fallback passed in, here 9, while the
    // encoder itself reports -1.
    QCOMPARE(WZStreamEncoder::point_size_for(text, 9), points < 0 ? 9 : points);
}

// A time text of 17 digits is spelled out with separators, and other text passes unchanged. A
// label is put in front with " | ", even when the time is empty.
void TestWZStreamEncoder::overlayText_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("painted");
    QTest::newRow("date") << "20240131154501250" << "" << "2024-01-31 15:45:01:250";
    QTest::newRow("label") << "20240131154501250" << "Entrée" << "Entrée | 2024-01-31 15:45:01:250";
    QTest::newRow("no date") << "2024-01-31 15:45:01.250" << "" << "2024-01-31 15:45:01.250";
    QTest::newRow("empty") << "" << "Cam" << "Cam | ";
    // Clocks in Paris went from 02:00 straight to 03:00 that night. Read as local time, 02:30
    // would be invalid or shifted, but the text must come out with the same digits.
    QTest::newRow("hour the local clock skips") << "20240331023000000" << "" << "2024-03-31 02:30:00:000";
}

void TestWZStreamEncoder::overlayText()
{
    QFETCH(QString, time);
    QFETCH(QString, label);
    QFETCH(QString, painted);
    QCOMPARE(WZStreamEncoder::overlay_text(time, label), painted);
}

void TestWZStreamEncoder::audioTimes_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QByteArray>("pts");
    // Milliseconds from the first picture, raised to one above the previous stamp where needed.
    // The repeated time gives 1 instead of 0, then 40 and 41 fit, and the earlier time, at 10 ms,
    // becomes 42. The last text is no date, and 105 is the index passed with that picture, 100 +
    // 5.
    QTest::newRow("same, later and earlier times")
        << QStringList{"20240131154501250", "20240131154501250", "20240131154501290", "20240131154501291",
                       "20240131154501260", "not a date"}
        << QByteArray("0 1 40 41 42 105");
    // 01:59:59.960 to 02:00:00.000 is 40 ms as plain wall-clock text, although the second time
    // does not exist in the local zone.
    QTest::newRow("across the hour the local clock skips")
        << QStringList{"20240331015959960", "20240331020000000", "20240331020000040"} << QByteArray("0 40 80");
}

// With copied audio the pictures are timed by their time texts, strictly increasing.
void TestWZStreamEncoder::audioTimes()
{
    QFETCH(QStringList, times);
    QFETCH(QByteArray, pts);
    // Describes mono 16-bit sound at 8000 Hz. A packet of 160 samples is 320 bytes and lasts 20
    // ms, which gives the packet size and the times used below. The test owns these parameters and
    // frees them after the encoder is gone.
    AVCodecParameters *audio = avcodec_parameters_alloc();
    audio->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codec_id = AV_CODEC_ID_PCM_S16LE;
    audio->sample_rate = 8000;
    audio->format = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&audio->ch_layout, 1);
    QCOMPARE(compat_channel_count(audio), 1);
    audio->frame_size = 160;
    const QString file = path("audio.mkv");
    {
        WZStreamEncoder video_only;
        QVERIFY(video_only.initEncoder(path("video.mkv"), "mjpeg", -1, 25, 64, 48, false, "", AV_PIX_FMT_YUV420P,
                                       nullptr, 10));
        AVPacket *pkt = av_packet_alloc();
        // An encoder started without audio parameters has no stream for the packet and must refuse
        // it.
        QVERIFY(!video_only.write_audio_packet(pkt, 0));
        av_packet_free(&pkt);

        WZStreamEncoder encoder;
        QVERIFY(encoder.initEncoder(file, "mjpeg", -1, 25, 64, 48, false, "", AV_PIX_FMT_YUV420P, audio, 10));
        for (int i = 0; i < times.size(); ++i) {
            AVFrame *f = pattern(64, 48, AV_PIX_FMT_YUV420P, i);
            // The index starts at 100, so stamps taken from the index can be told from those taken
            // from the time text.
            QVERIFY(encoder.encodeFrame(f, 64, 48, times[i], "", 100 + i));
            av_frame_free(&f);
            AVPacket *a = av_packet_alloc();
            QVERIFY(av_new_packet(a, 320) == 0);
            memset(a->data, 0, 320);
            QVERIFY(encoder.write_audio_packet(a, i * 20));
            av_packet_free(&a);
        }
        QVERIFY(encoder.end_encoding());
    }
    avcodec_parameters_free(&audio);
    QByteArray out;
    // Lists the time stamps of the video packets, one per line, in Matroska's milliseconds. MJPEG
    // does not reorder pictures, so file order is feeding order.
    QVERIFY(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv=p=0", file},
                &out));
    // simplified() turns the line breaks into single spaces, the form the expected column uses.
    QCOMPARE(out.simplified(), pts);
}

void TestWZStreamEncoder::transcoderIndex_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("firstIndex");
    QTest::newRow("25 fps") << 25 << 0;
    // 30 * 36000 = 1080000 pictures is ten hours at 30 fps. A clock adding a rounded 33 ms per
    // picture would be 360 s behind by then.
    QTest::newRow("30 fps after ten hours") << 30 << 30 * 36000;
}

// One index line per packet, the drained ones included; the clock follows the
// integer time stamps, so it does not drift however far into the recording.
void TestWZStreamEncoder::transcoderIndex()
{
    QFETCH(int, fps);
    QFETCH(int, firstIndex);
    const int frames = 40;
    // 40 pictures last 1.6 s at 25 fps and 1.33 s at 30 fps, so both rows cross midnight and the
    // end of the month.
    const QDateTime start(QDate(2024, 1, 31), QTime(23, 59, 59, 0), Qt::UTC);
    FILE *data = fopen(qPrintable(path("video.data")), "wb");
    FILE *index = fopen(qPrintable(path("video.idx")), "wb");
    QVERIFY(data && index);
    QDateTime clock;
    {
        WZStreamEncoder encoder;
        // Gives the time of the first index line, whatever index the first picture has: the row
        // starting at 1080000 begins at this time too.
        encoder.set_start_datetime(start);
        QVERIFY(encoder.initEncoder(path("container.mp4"), "libx264", 500000, fps, 96, 64, false, "large",
                                    AV_PIX_FMT_YUV420P, nullptr, 10));
        for (int i = 0; i < frames; ++i) {
            AVFrame *f = pattern(96, 64, AV_PIX_FMT_YUV420P, i);
            QVERIFY(encoder.encodeFrame(f, 96, 64, "", "", firstIndex + i, data, index, &clock));
            av_frame_free(&f);
        }
        // Takes the same files and clock as the pictures did, because packets the codec held back
        // get their data and index lines here.
        QVERIFY(encoder.end_encoding(data, index, &clock));
    }
    // Closing flushes the buffered output, without which the reads below could miss the last
    // lines.
    fclose(data);
    fclose(index);
    QFile idx(path("video.idx"));
    QVERIFY(idx.open(QIODevice::ReadOnly));
    // Every line ends in a line break, so 40 lines split into 41 parts with an empty last one.
    const QList<QByteArray> lines = idx.readAll().split('\n');
    QCOMPARE(lines.size(), frames + 1);
    QCOMPARE(lines.last(), QByteArray());
    qint64 bytes = 0;
    QDateTime previous;
    for (int i = 0; i < frames; ++i) {
        // A line reads time, stream, type, size of the picture, a number and the byte count of the
        // packet, separated by colons. The time is written without colons, so the split gives
        // exactly six fields.
        const QList<QByteArray> f = lines[i].split(':');
        QCOMPARE(f.size(), 6);
        QCOMPARE(f[1], QByteArray("video1"));
        QCOMPARE(f[2], QByteArray("frame/h264"));
        QCOMPARE(f[3], QByteArray("96x64"));
        if (i == 0)
            QCOMPARE(f[4], QByteArray("1"));
        // The byte counts add up to the size of the data file, checked at the end, so the packets
        // lie there without gaps or extra bytes.
        bytes += f[5].toLongLong();
        QDateTime t = QDateTime::fromString(QString::fromLatin1(f[0]), "yyyyMMddHHmmsszzz");
        // fromString yields a local time. This relabels the same digits as UTC without shifting
        // them, so they compare with the UTC start.
        t.setTimeSpec(Qt::UTC);
        if (i == 0) {
            QCOMPARE(t, start);
        } else {
            const qint64 step = previous.msecsTo(t);
            // The step is 1000 / fps rounded down or up: 40 in both cases at 25 fps, 33 or 34 at
            // 30 fps.
            QVERIFY2(step == 1000 / fps || step == (1000 + fps - 1) / fps, qPrintable(QString::number(step)));
            // Whole run: i frames at the exact frame rate, within the rounding of one step.
            QVERIFY(qAbs(start.msecsTo(t) - qint64(i) * 1000 / fps) <= 1);
        }
        previous = t;
    }
    // The caller's clock is left at the time of the last packet written, not one step beyond it.
    QCOMPARE(clock, previous);
    QCOMPARE(QFileInfo(path("video.data")).size(), bytes);
}

// Creates an application object before the tests run, which Qt needs for drawing text with fonts,
// as the overlay does.
QTEST_MAIN(TestWZStreamEncoder)
#include "tst_wzstreamencoder.moc"
