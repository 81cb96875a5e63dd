/*
 * Checks a libswscale-based picture scaler through its public calls: a setup fixes source, box,
 * aspect and formats, then conversions return the scaler's own output frame or fill memory of the
 * caller. Each test builds its own scaler, so no conversion state passes between them; the log
 * level is shared by the whole run. A function ending in _data fills a table, and the test of the
 * same name runs once per row. Source pictures come from flat() or the pattern fixture and are
 * freed by the test, while output frames stay with the scaler. Counting captured log lines shows
 * whether a context or its colour details were set up again.
 */
#include "../support/logcapture.h"
#include "mediafixtures.h"
#include "wzscaler.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// A flat picture: every luma sample y, chroma neutral.
AVFrame *flat(AVPixelFormat format, int width, int height, uint8_t y)
{
    // The caller owns the frame and releases it with av_frame_free. The format must have three
    // separate 8-bit planes, because planes 1 and 2 are both written below; NV12, for one, has no
    // third plane.
    AVFrame *f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    // Format, width and height must be set before this call, which sizes the planes from them.
    av_frame_get_buffer(f, 32);
    memset(f->data[0], y, size_t(f->linesize[0]) * height);
    // Rounds up so that an odd last luma row still has its chroma row. A height of 50 gives 25
    // rows in 4:2:0 and 50 in 4:4:4, where the shift is 0.
    const int chroma_height = AV_CEIL_RSHIFT(height, av_pix_fmt_desc_get(format)->log2_chroma_h);
    for (int p = 1; p < 3; ++p)
        memset(f->data[p], 128, size_t(f->linesize[p]) * chroma_height);
    return f;
}

} // namespace

class TestWZScaler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Http_singleton::instance()->set_log_level(1); }
    void keepAspect_data();
    void keepAspect();
    void identicalSetupKeepsContext();
    void invalidSourceSize();
    void freshScalerScalesNothing();
    void otherSizeRebuildsWithLastRequest();
    void colourRange_data();
    void colourRange();
    void colourDetailsAppliedOnce();
    void keptOutputIsNotOverwritten();
    void scalePlanes();
    void scaleIntoCallerMemory_data();
    void scaleIntoCallerMemory();
    void concurrentScaling();
};

// With aspect, the smaller of the two box/source ratios applies to both sides: 1920x1080 into
// 640x640 uses 1/3, not 640/1080, and gives 640x360.
void TestWZScaler::keepAspect_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("landscape into square") << QSize(1920, 1080) << QSize(640, 640) << true << QSize(640, 360);
    QTest::newRow("portrait into square") << QSize(1080, 1920) << QSize(640, 640) << true << QSize(360, 640);
    QTest::newRow("never enlarged") << QSize(320, 240) << QSize(640, 480) << true << QSize(320, 240);
    // The ratio 100/4000 would make the height 0.25; a picture needs at least one row, so 1 is
    // expected.
    QTest::newRow("thin line raised to 1") << QSize(4000, 10) << QSize(100, 100) << true << QSize(100, 1);
    QTest::newRow("1080p to tile") << QSize(1920, 1080) << QSize(480, 270) << true << QSize(480, 270);
    // Here the height decides: 270/480 = 0.5625 is below 480/640 = 0.75, so the width becomes 360.
    QTest::newRow("4:3 into 16:9 tile") << QSize(640, 480) << QSize(480, 270) << true << QSize(360, 270);
    QTest::newRow("without aspect") << QSize(1920, 1080) << QSize(640, 640) << false << QSize(640, 640);
    QTest::newRow("source size for 0") << QSize(352, 288) << QSize(0, 0) << true << QSize(352, 288);
    // A height of 0 leaves the width to decide: 288 * 176 / 352 = 144.
    QTest::newRow("width only") << QSize(352, 288) << QSize(176, 0) << true << QSize(176, 144);
}

// The computed size must show both in the getters and in the output frame, which exists right
// after setup, before any picture is converted.
void TestWZScaler::keepAspect()
{
    QFETCH(QSize, source);
    QFETCH(QSize, box);
    QFETCH(bool, aspect);
    QFETCH(QSize, expected);
    WZScaler scaler;
    scaler.setup_scaler(source.width(), source.height(), box.width(), box.height(), aspect,
                        AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    QVERIFY(scaler.is_ready());
    QCOMPARE(QSize(scaler.get_dst_width(), scaler.get_dst_height()), expected);
    AVFrame *out = scaler.get_output_frame();
    QCOMPARE(QSize(out->width, out->height), expected);
    QCOMPARE(out->format, int(AV_PIX_FMT_BGRA));
    QCOMPARE(reinterpret_cast<quintptr>(out->data[0]) % 32, quintptr(0));
}

// A repeated request must return the same frame pointer and add no second setup line. Changing the
// quality in between does not count as a different request.
void TestWZScaler::identicalSetupKeepsContext()
{
    LogCapture log;
    WZScaler scaler;
    scaler.set_name("cam");
    scaler.setup_scaler(160, 120, 80, 60, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    AVFrame *first = scaler.get_output_frame();
    scaler.set_video_quality(SWS_POINT);
    scaler.setup_scaler(160, 120, 80, 60, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    QCOMPARE(scaler.get_output_frame(), first);
    QCOMPARE(log.count("[DEBUG] WZScaler [cam] :: setup OK: dst=80x60"), 1);
    // Just the output format differs from the previous request, which is enough for a rebuild.
    scaler.setup_scaler(160, 120, 80, 60, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24);
    QCOMPARE(log.count("setup OK"), 2);
    QCOMPARE(scaler.get_dst_pix_fmt(), int(AV_PIX_FMT_RGB24));
}

// A width of 0 and a negative height are both refused, with a warning, and a valid setup
// afterwards makes the scaler usable again.
void TestWZScaler::invalidSourceSize()
{
    LogCapture log;
    WZScaler scaler;
    scaler.set_name("bad");
    scaler.setup_scaler(0, 120, 80, 60, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    QVERIFY(!scaler.is_ready());
    QCOMPARE(log.count("[WARN] WZScaler [bad] :: setup_scaler invalid src size"), 1);
    scaler.setup_scaler(160, 120, 80, 60, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    QVERIFY(scaler.is_ready());
    // A refused setup clears readiness but keeps the old frame, so a non-null output frame does
    // not prove that the scaler is ready.
    scaler.setup_scaler(160, -1, 80, 60, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    QVERIFY(!scaler.is_ready());
    QVERIFY(scaler.get_output_frame()); // the earlier context stays
}

// Without a setup there is no requested output to build from, so even a valid picture gives null
// instead of a default conversion.
void TestWZScaler::freshScalerScalesNothing()
{
    WZScaler scaler;
    AVFrame *src = flat(AV_PIX_FMT_YUV420P, 16, 16, 100);
    QVERIFY(!scaler.scale(src));
    QVERIFY(!scaler.scale(nullptr));
    av_frame_free(&src);
}

// The conversion call itself rebuilds when the picture differs from the setup, with no new
// setup_scaler. The 100x100 box is applied to the new source: 200x50 is halved to 100x25, while
// the announced 160x120 would have given 100x75.
void TestWZScaler::otherSizeRebuildsWithLastRequest()
{
    WZScaler scaler;
    scaler.setup_scaler(160, 120, 100, 100, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    AVFrame *src = flat(AV_PIX_FMT_YUV420P, 200, 50, 100);
    AVFrame *out = scaler.scale(src);
    QVERIFY(out);
    QCOMPARE(QSize(out->width, out->height), QSize(100, 25));
    QCOMPARE(scaler.get_src_width(), 200);
    av_frame_free(&src);
    // A format change rebuilds too.
    src = flat(AV_PIX_FMT_YUV444P, 200, 50, 100);
    // The size is still 200x50, so the pixel format alone has to trigger this rebuild.
    QVERIFY(scaler.scale(src));
    QCOMPARE(scaler.get_src_pix_fmt(), int(AV_PIX_FMT_YUV444P));
    av_frame_free(&src);
}

// Limited range stretches luma 16..235 to 0..255, full range leaves it as it is. The mark on the
// frame wins over the default of the pixel format, and an unspecified mark falls back to that
// default.
void TestWZScaler::colourRange_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("luma");
    QTest::addColumn<int>("expected");
    // Luma 16: black in limited range, dark grey in full range.
    QTest::newRow("yuvj420p unspecified is full") << int(AV_PIX_FMT_YUVJ420P) << int(AVCOL_RANGE_UNSPECIFIED) << 16 << 16;
    QTest::newRow("yuvj420p marked limited") << int(AV_PIX_FMT_YUVJ420P) << int(AVCOL_RANGE_MPEG) << 16 << 0;
    QTest::newRow("yuv420p unspecified is limited") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_UNSPECIFIED) << 16 << 0;
    QTest::newRow("yuv420p marked full") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_JPEG) << 16 << 16;
    // (235 - 16) * 255 / 219 = 255, the upper end of limited range.
    QTest::newRow("limited white") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_MPEG) << 235 << 255;
}

// Source and output are both 32x32, so the colour conversion alone can change the value.
void TestWZScaler::colourRange()
{
    QFETCH(int, format);
    QFETCH(int, range);
    QFETCH(int, luma);
    QFETCH(int, expected);
    WZScaler scaler;
    scaler.set_video_quality(SWS_POINT);
    scaler.setup_scaler(32, 32, 32, 32, false, static_cast<AVPixelFormat>(format), AV_PIX_FMT_BGRA);
    AVFrame *src = flat(static_cast<AVPixelFormat>(format), 32, 32, uint8_t(luma));
    // The range travels with the picture and is not part of the setup, so the scaler has to read
    // it on every conversion.
    src->color_range = static_cast<AVColorRange>(range);
    AVFrame *out = scaler.scale(src);
    QVERIFY(out);
    // Pixel at row 16, column 16, four bytes per BGRA pixel. The picture is flat, so one pixel
    // stands for the rest.
    const uint8_t *px = out->data[0] + out->linesize[0] * 16 + 4 * 16;
    // Blue, green and red must match, since neutral chroma gives grey; alpha is left out. One step
    // of rounding is allowed.
    for (int c = 0; c < 3; ++c)
        QVERIFY2(qAbs(int(px[c]) - expected) <= 1, qPrintable(QString("channel %1 = %2").arg(c).arg(px[c])));
    av_frame_free(&src);
}

void TestWZScaler::colourDetailsAppliedOnce()
{
    LogCapture log;
    WZScaler scaler;
    scaler.set_name("cs");
    scaler.setup_scaler(32, 32, 16, 16, false, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    AVFrame *src = flat(AV_PIX_FMT_YUV420P, 32, 32, 100);
    // Drops the lines written during setup, so the counts below cover the conversions alone.
    log.clear();
    for (int i = 0; i < 5; ++i)
        QVERIFY(scaler.scale(src));
    QCOMPARE(log.count("colorspace set"), 0); // limited, default space: as set up
    // From here the frame asks for another matrix. The first of the five conversions must apply
    // and log it, the other four must find it in place; cs=1 is the value of AVCOL_SPC_BT709.
    src->colorspace = AVCOL_SPC_BT709;
    for (int i = 0; i < 5; ++i)
        QVERIFY(scaler.scale(src));
    QCOMPARE(log.count("[DEBUG] WZScaler [cs] :: colorspace set: src=limited dst=limited cs=1"), 1);
    QCOMPARE(log.count("colorspace set"), 1);
    av_frame_free(&src);
}

// A consumer's reference keeps its picture; the next conversion goes to new buffers.
void TestWZScaler::keptOutputIsNotOverwritten()
{
    WZScaler scaler;
    scaler.set_video_quality(SWS_POINT);
    scaler.setup_scaler(32, 32, 32, 32, false, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    AVFrame *dark = flat(AV_PIX_FMT_YUV420P, 32, 32, 16);
    AVFrame *light = flat(AV_PIX_FMT_YUV420P, 32, 32, 235);
    AVFrame *kept = av_frame_alloc();
    // av_frame_ref shares the buffers instead of copying them, so the scaler is no longer their
    // sole holder and must not write into them.
    QVERIFY(av_frame_ref(kept, scaler.scale(dark)) == 0);
    const uint8_t *kept_data = kept->data[0];
    AVFrame *next = scaler.scale(light);
    QVERIFY(next);
    QVERIFY(next->data[0] != kept_data);
    QCOMPARE(next->format, int(AV_PIX_FMT_BGRA));
    QCOMPARE(QSize(next->width, next->height), QSize(32, 32));
    QCOMPARE(reinterpret_cast<quintptr>(next->data[0]) % 32, quintptr(0));
    // The getter follows the switch to new buffers and hands out the latest picture.
    QCOMPARE(scaler.get_output_frame(), next);
    // Luma 16 becomes 0 and 235 becomes 255 in limited range, so an overwritten picture would show
    // at once.
    QCOMPARE(int(kept->data[0][0]), 0);
    QCOMPARE(int(next->data[0][0]), 255);
    av_frame_free(&kept);
    // Without a reference the same buffers are reused.
    const uint8_t *reused = next->data[0];
    QCOMPARE(scaler.scale(dark)->data[0], reused);
    av_frame_free(&dark);
    av_frame_free(&light);
}

// Raw plane pointers follow the same rules as frames: null before any setup, null for missing
// planes, and a rebuild when the size passed differs from the setup.
void TestWZScaler::scalePlanes()
{
    WZScaler scaler;
    QVERIFY(!scaler.scale_planes(nullptr, nullptr, 16, 16));
    scaler.setup_scaler(32, 32, 16, 16, false, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    AVFrame *src = flat(AV_PIX_FMT_YUV420P, 32, 32, 120);
    AVFrame *out = scaler.scale_planes(src->data, src->linesize, 32, 32);
    QVERIFY(out);
    QCOMPARE(out->width, 16);
    QVERIFY(!scaler.scale_planes(nullptr, src->linesize, 32, 32));
    av_frame_free(&src);
    src = flat(AV_PIX_FMT_YUV420P, 64, 32, 120);
    out = scaler.scale_planes(src->data, src->linesize, 64, 32, AV_PIX_FMT_YUV420P);
    QVERIFY(out);
    // Without aspect the box is filled exactly; keeping the aspect of 64x32 would have given 16x8.
    QCOMPARE(QSize(out->width, out->height), QSize(16, 16));
    av_frame_free(&src);
}

// Threads feeding pictures of two sizes into one scaler while another changes the
// requested output: each call rebuilds or refuses, never converts with the other
// geometry (checked by the sanitizer build).
void TestWZScaler::scaleIntoCallerMemory_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("colorspace");
    QTest::addColumn<QSize>("size");
    QTest::newRow("yuv420p bt709") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_MPEG) << int(AVCOL_SPC_BT709)
                                   << QSize(64, 48);
    QTest::newRow("yuvj420p full range") << int(AV_PIX_FMT_YUVJ420P) << int(AVCOL_RANGE_UNSPECIFIED)
                                         << int(AVCOL_SPC_UNSPECIFIED) << QSize(64, 48);
    QTest::newRow("nv12") << int(AV_PIX_FMT_NV12) << int(AVCOL_RANGE_MPEG) << int(AVCOL_SPC_BT470BG)
                          << QSize(64, 48);
    // 33x17 rounds up to chroma planes of 17x9, and a row length of 33 pixels reveals code that
    // writes in wider steps past the end.
    QTest::newRow("odd size") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_UNSPECIFIED)
                              << int(AVCOL_SPC_UNSPECIFIED) << QSize(33, 17);
}

// Converting into a window's pixels gives the bytes the output picture gets, and
// writes nothing outside the picture's rectangle.
void TestWZScaler::scaleIntoCallerMemory()
{
    QFETCH(int, format);
    QFETCH(int, range);
    QFETCH(int, colorspace);
    QFETCH(QSize, size);
    const int w = size.width(), h = size.height();
    AVFrame *src = fixtures::pattern(w, h, AVPixelFormat(format), 3);
    src->color_range = AVColorRange(range);
    src->colorspace = AVColorSpace(colorspace);
    // Two scalers with the same settings, so the destination is the one difference between their
    // results.
    WZScaler reference, window;
    for (WZScaler *s : {&reference, &window}) {
        // The quality is set before the setup, because changing it later does not make an
        // identical setup rebuild.
        s->set_video_quality(SWS_BICUBIC);
        s->setup_scaler(w, h, w, h, false, AVPixelFormat(format), AV_PIX_FMT_BGRA);
    }
    const AVFrame *out = reference.scale(src);
    QVERIFY(out);
    // Each row is 13 pixels wider than the picture: 5 spare on the left and 8 on the right. Three
    // spare rows lie above and three below.
    const int stride = (w + 13) * 4;
    const int left = 5, top = 3;
    // The filler 0xAB marks bytes that must stay untouched. For 33x17 the stride is 184 bytes and
    // the picture starts at 3 * 184 + 5 * 4 = 572.
    std::vector<uint8_t> pixels(size_t(stride) * (h + 6), 0xAB);
    uint8_t *at = pixels.data() + top * stride + left * 4;
    QVERIFY(window.scale_into(src, at, stride));
    // Copied row by row, as the two strides differ; comparing the whole buffers then checks
    // picture and margins together.
    std::vector<uint8_t> expected(pixels.size(), 0xAB);
    for (int y = 0; y < h; ++y)
        memcpy(expected.data() + (top + y) * stride + left * 4, out->data[0] + y * out->linesize[0], size_t(w) * 4);
    QVERIFY(pixels == expected);
    QVERIFY(!window.scale_into(src, nullptr, stride));
    av_frame_free(&src);
}

// The count must just exceed zero, since a call may refuse while another thread changes the setup.
// The frames returned are compared with null and not read, because another thread may already be
// replacing them.
void TestWZScaler::concurrentScaling()
{
    WZScaler scaler;
    scaler.setup_scaler(64, 64, 32, 32, true, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    std::atomic<int> returned{0};
    std::vector<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // The scaler and the counter are captured by reference and outlive the threads, which are
        // waited for below; t is copied because the loop variable changes.
        threads.push_back(QThread::create([&scaler, &returned, t] {
            AVFrame *src = flat(AV_PIX_FMT_YUV420P, t % 2 ? 64 : 128, t % 2 ? 64 : 96, 100);
            for (int i = 0; i < 200; ++i)
                returned += scaler.scale(src) != nullptr;
            av_frame_free(&src);
        }));
    }
    threads.push_back(QThread::create([&scaler] {
        // The box width alternates between 32 and 33 and aspect is off on every third call, so
        // successive requests differ and are not skipped as identical.
        for (int i = 0; i < 200; ++i)
            scaler.setup_scaler(64, 64, 32 + i % 2, 32, i % 3 != 0, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    }));
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // A QThread must have finished before it is deleted, and QThread::create leaves the
        // deletion to the caller.
        t->wait();
        delete t;
    }
    QVERIFY(returned.load() > 0);
    QVERIFY(scaler.is_ready());
}

// The tests run without an application object. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestWZScaler)
#include "tst_wzscaler.moc"
