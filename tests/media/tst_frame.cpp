/*
 * Checks that a Frame keeps, measures and gives up what is put into it, using real libavutil
 * frames as input. Each test builds its own Frame, and most also allocate a source AVFrame, hand
 * it over with set_avframe() and compare the getters with values worked out from that source.
 * Buffer reference counts show when the record takes hold of a picture and when it lets go. The
 * source stays owned by the test, which frees it at the end.
 */
#include "frame.h"

#include <QTest>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// The caller owns the result. It is null when the buffers can't be allocated, because
// av_frame_free() also clears the pointer passed to it.
AVFrame *picture(AVPixelFormat format, int width, int height)
{
    AVFrame *f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    // Format, width and height must be set before this call, which sizes the planes from them.
    // Alignment can make a line longer than its pixels, so the tests read linesize instead of
    // deriving it from the width.
    if (av_frame_get_buffer(f, 32) < 0)
        av_frame_free(&f);
    return f;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name and is not a test itself.
class TestFrame : public QObject
{
    Q_OBJECT
private slots:
    void freshRecord();
    void sharesPictureBuffers();
    void byteCounts_data();
    void byteCounts();
    void negativeLineSizes();
    void unknownFormat();
    void rawAndPictureExclude();
    void rawDataRefusals_data();
    void rawDataRefusals();
    void timeText();
    void resetKeepsStreamFields();
};

void TestFrame::freshRecord()
{
    Frame f;
    QVERIFY(!f.get_avframe());
    QCOMPARE(f.get_pix_fmt(), -1);
    QCOMPARE(f.get_width(), -1);
    QCOMPARE(f.get_codec_height(), -1);
    QCOMPARE(f.get_frame_id(), -1);
    QCOMPARE(f.get_fps(), -1.0);
    QCOMPARE(f.get_time_value(), qint64(-1));
    QVERIFY(!f.get_keyframe());
    QVERIFY(!f.get_raw_data());
    QVERIFY(!f.get_time_text());
    QCOMPARE(f.toString(), QString("[Frame] <null avframe>"));
}

// The record holds a reference: the producer may reuse its frame at once,
// and the pixels stay alive and unchanged for the record.
void TestFrame::sharesPictureBuffers()
{
    AVFrame *src = picture(AV_PIX_FMT_YUV420P, 64, 48);
    QVERIFY(src);
    memset(src->data[0], 77, size_t(src->linesize[0]) * 48);
    Frame f;
    f.set_avframe(src);
    AVFrame *held = f.get_avframe();
    QVERIFY(held && held != src);
    QCOMPARE(held->data[0], src->data[0]);
    // One reference belongs to src and one to the record; copied pixels would have left the count
    // at 1.
    QCOMPARE(av_buffer_get_ref_count(src->buf[0]), 2);
    AVFrame *object = held;

    // The producer makes its frame writable for the next picture: new buffers for it.
    QVERIFY(av_frame_make_writable(src) >= 0);
    // The buffers were shared, so making src writable had to give it new ones. With a count of 1
    // the call would have changed nothing.
    QVERIFY(src->data[0] != held->data[0]);
    memset(src->data[0], 0, size_t(src->linesize[0]) * 48);
    QCOMPARE(held->data[0][0], uint8_t(77));

    // The same AVFrame object is reused for the next picture.
    f.set_avframe(src);
    // A pointer got earlier from get_avframe() stays valid here, but it now describes the new
    // picture.
    QCOMPARE(f.get_avframe(), object);
    QCOMPARE(f.get_avframe()->data[0], src->data[0]);
    av_frame_free(&src);
    QCOMPARE(f.get_avframe()->data[0][0], uint8_t(0));
}

void TestFrame::byteCounts_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("chromaHeight");
    // Chroma rows round up when halved: 5 luma rows give 3. For bgra the count is 0 because it has
    // no chroma planes.
    QTest::newRow("yuv420p odd height") << int(AV_PIX_FMT_YUV420P) << 8 << 5 << 3;
    QTest::newRow("yuv422p") << int(AV_PIX_FMT_YUV422P) << 16 << 6 << 6;
    QTest::newRow("nv12") << int(AV_PIX_FMT_NV12) << 16 << 7 << 4;
    QTest::newRow("bgra") << int(AV_PIX_FMT_BGRA) << 10 << 3 << 0;
}

void TestFrame::byteCounts()
{
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, chromaHeight);
    AVFrame *src = picture(static_cast<AVPixelFormat>(format), width, height);
    Frame f;
    f.set_avframe(src);
    QCOMPARE(f.get_width(), width);
    QCOMPARE(f.get_height(), height);
    QCOMPARE(f.get_pix_fmt(), format);
    QCOMPARE(f.get_linesize_y(), src->linesize[0]);
    QCOMPARE(f.get_linesize_u(), src->linesize[1]);
    QCOMPARE(f.get_linesize_v(), src->linesize[2]);
    // Alignment 1 means no padding: 8x5 yuv420p takes 40 luma bytes and two chroma planes of 4x3,
    // 64 in all.
    QCOMPARE(f.get_pixel_bytes(), qint64(av_image_get_buffer_size(static_cast<AVPixelFormat>(format), width, height, 1)));
    // Unlike the pixel count, this one includes line padding. The nv12 row has a single
    // interleaved chroma plane, so its linesize[2] is 0 and adds nothing.
    quint64 real = quint64(src->linesize[0]) * height;
    for (int p = 1; p < 3; ++p)
        real += quint64(src->linesize[p]) * chromaHeight;
    QCOMPARE(f.get_real_bytes(), real);
    quint64 alloc = 0;
    for (AVBufferRef *b : src->buf)
        if (b)
            alloc += b->size;
    QCOMPARE(f.get_alloc_bytes(), alloc);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    QCOMPARE(f.toString(), QString("[Frame] %1x%2 fmt=%3 | ls[Y:%4 U:%5 V:%6] | bytes[pixel=%7 real=%8 alloc=%9]")
                               .arg(width).arg(height).arg(desc->name)
                               .arg(src->linesize[0]).arg(src->linesize[1]).arg(src->linesize[2])
                               .arg(f.get_pixel_bytes()).arg(real).arg(alloc));
    av_frame_free(&src);
}

void TestFrame::negativeLineSizes()
{
    AVFrame *src = picture(AV_PIX_FMT_BGRA, 16, 4);
    const int stride = src->linesize[0];
    // Bottom-up view of the same buffer.
    src->data[0] += stride * 3;
    // With 4 rows, data[0] now points at the last one, 3 strides in, and the negative step walks
    // back to the first.
    src->linesize[0] = -stride;
    Frame f;
    f.set_avframe(src);
    QCOMPARE(f.get_linesize_y(), -stride);
    // The size of the step counts, not its sign; a negative product would wrap to a huge unsigned
    // number.
    QCOMPARE(f.get_real_bytes(), quint64(stride) * 4);
    av_frame_free(&src);
}

void TestFrame::unknownFormat()
{
    AVFrame *src = av_frame_alloc();
    uint8_t bytes[64] = {};
    src->format = 9999;
    src->width = 4;
    src->height = 4;
    src->data[0] = bytes;
    src->linesize[0] = 16;
    // A set buf[0] makes libavutil treat the frame as reference counted, although data[0] points
    // to the local array.
    src->buf[0] = av_buffer_alloc(64);
    Frame f;
    f.set_avframe(src);
    QVERIFY(f.get_avframe());
    QCOMPARE(f.get_real_bytes(), quint64(0));
    QCOMPARE(f.get_pixel_bytes(), qint64(0));
    // The allocated size comes from the buffers alone, so it is known even when the format has no
    // descriptor and the other two counts are 0.
    QCOMPARE(f.get_alloc_bytes(), quint64(64));
    QVERIFY(f.toString().contains("fmt=unknown"));
    av_frame_free(&src);
}

void TestFrame::rawAndPictureExclude()
{
    Frame f;
    const char packet[] = "0123456789";
    f.set_raw_data(packet, 10);
    QCOMPARE(f.get_raw_size(), 10);
    QVERIFY(f.get_raw_data() != packet);
    QCOMPARE(memcmp(f.get_raw_data(), packet, 10), 0);

    f.set_avframe(nullptr);
    // A null picture is no replacement, so the packet stays.
    QCOMPARE(f.get_raw_size(), 10);

    AVFrame *src = picture(AV_PIX_FMT_GRAY8, 8, 8);
    f.set_avframe(src);
    QCOMPARE(f.get_raw_size(), 0);
    QVERIFY(!f.get_raw_data());

    f.set_raw_data(packet, 4);
    QCOMPARE(f.get_width(), -1);
    // The AVFrame object outlives its picture: it is emptied, not freed, and the count below drops
    // back to 1.
    QVERIFY(!f.get_avframe()->data[0]);
    QCOMPARE(av_buffer_get_ref_count(src->buf[0]), 1);
    av_frame_free(&src);
}

void TestFrame::rawDataRefusals_data()
{
    QTest::addColumn<bool>("nullData");
    QTest::addColumn<int>("size");
    QTest::newRow("null pointer") << true << 8;
    QTest::newRow("size 0") << false << 0;
    QTest::newRow("negative size") << false << -3;
}

void TestFrame::rawDataRefusals()
{
    QFETCH(bool, nullData);
    QFETCH(int, size);
    Frame f;
    AVFrame *src = picture(AV_PIX_FMT_GRAY8, 8, 8);
    f.set_avframe(src);
    f.set_raw_data("abc", 3);
    const char bytes[8] = {};
    f.set_raw_data(nullData ? nullptr : bytes, size);
    // A refused call still clears the "abc" stored before it, so stale data can't be taken for the
    // new packet.
    QVERIFY(!f.get_raw_data());
    QCOMPARE(f.get_raw_size(), 0);
    QCOMPARE(f.get_width(), -1);
    QCOMPARE(f.get_pixel_bytes(), qint64(0));
    av_frame_free(&src);
}

void TestFrame::timeText()
{
    Frame f;
    f.set_time_text("2024-01-31 15:45:01.250");
    QCOMPARE(QByteArray(f.get_time_text()), QByteArray("2024-01-31 15:45:01.250"));
    const QByteArray longText(200, 'x');
    f.set_time_text(longText.constData());
    // Text is cut to its first 128 bytes.
    QCOMPARE(QByteArray(f.get_time_text()), longText.left(128));
    f.set_time_text(nullptr);
    QVERIFY(!f.get_time_text());
}

void TestFrame::resetKeepsStreamFields()
{
    Frame f;
    AVFrame *src = picture(AV_PIX_FMT_YUV420P, 32, 16);
    f.set_codec_width(32);
    f.set_codec_height(16);
    f.set_keyframe(true);
    f.set_avframe(src);
    f.set_frame_id(7);
    f.set_fps(12.5);
    // This value doesn't fit in 32 bits, so a narrower field would fail the comparison after
    // reset().
    f.set_time_value(1700000000000);
    f.set_time_text("t");
    f.set_drawoverlay("overlay");
    f.set_frametag("PAUSE");
    f.reset();
    QCOMPARE(f.get_width(), -1);
    QCOMPARE(f.get_height(), -1);
    QCOMPARE(f.get_pix_fmt(), -1);
    QCOMPARE(f.get_real_bytes(), quint64(0));
    QCOMPARE(f.get_linesize_y(), 0);
    QVERIFY(f.get_avframe());
    QVERIFY(!f.get_avframe()->buf[0]);
    QCOMPARE(f.get_codec_width(), 32);
    QCOMPARE(f.get_codec_height(), 16);
    QCOMPARE(f.get_frame_id(), 7);
    QCOMPARE(f.get_fps(), 12.5);
    QCOMPARE(f.get_time_value(), qint64(1700000000000));
    QVERIFY(f.get_keyframe());
    QCOMPARE(QByteArray(f.get_time_text()), QByteArray("t"));
    QCOMPARE(f.get_drawoverlay(), QString("overlay"));
    QCOMPARE(f.get_frametag(), QString("PAUSE"));
    // The record is still in scope, so it was reset() that released the buffer, not the
    // destructor.
    QCOMPARE(av_buffer_get_ref_count(src->buf[0]), 1);
    av_frame_free(&src);
}

QTEST_APPLESS_MAIN(TestFrame)
#include "tst_frame.moc"
