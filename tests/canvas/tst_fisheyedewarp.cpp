// The fisheye dewarp's pictures against the unrolling worked out pixel by
// pixel, column after column, over a sequence of views and sources.
#include "fisheyedewarp.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Step
{
    QSize stream;    // stream size the dewarp is set up for
    float pan, tilt, fov;
    QSize picture;   // size of the picture handed in
    int padding;     // bytes past each of its rows
};

constexpr double kRadians = 3.14159265358979323846 / 180.0;

// The unrolling, written straight from its formulas.
struct Reference
{
    int w = 0, h = 0, cx = 0, cy = 0;
    float angle_step = 0, chord_step = 0;
    int ray_offset = 0;
    std::vector<quint32> out;

    void setup(QSize size)
    {
        w = size.width();
        h = size.height();
        cx = int(w * 0.5f);
        cy = int(h * 0.5f);
        out.assign(size_t(w) * size_t(h), 0);  // the dewarp starts black
    }
    QPoint edge(float degrees) const
    {
        float s, c;
        sincosf(float(double(degrees) * kRadians), &s, &c);
        return QPoint(int((w / 2) * c + cx), int((h / 2) * s + cy));
    }
    static int distance(QPoint a, QPoint b)
    {
        const double dx = a.x() - b.x(), dy = a.y() - b.y();
        return int(std::sqrt(dx * dx + dy * dy));
    }
    FisheyeDewarp::Geometry geometry(float pan, float tilt, float fov)
    {
        FisheyeDewarp::Geometry g;
        const float half = fov * 0.5f;
        const float a1 = pan - half;
        g.start_angle = a1;
        const int mid = distance(edge(a1), QPoint(cx, cy));
        g.chord_length = distance(edge(a1 - half), edge(a1 + half));
        sincosf(float((double(pan) - 180.0) * kRadians), &g.ray_sin, &g.ray_cos);
        angle_step = fov / w;
        chord_step = float(g.chord_length) / w;
        const int margin = int(mid * 1.25 - g.chord_length);
        if (margin > 0 && tilt > 0)
            ray_offset = int(margin * tilt / 100.0f);
        return g;
    }
    void remap(const QByteArray &picture, int linesize, QSize readable, const FisheyeDewarp::Geometry &g)
    {
        const int half = g.chord_length / 2;
        float theta = g.start_angle;
        for (int i = 0; i < w; ++i) {
            const QPoint e = edge(theta);
            const int gd = distance(e, QPoint(cx, cy));
            const float d = i * chord_step;
            const int l = i < w / 2 ? int(half - d) : int(d - half);
            int m = gd > l ? int(std::sqrt(double(gd * gd - l * l))) : 0;
            for (int j = 0; j < h; ++j) {
                const float p = j * 100.0f / h;
                int t = m;
                if (2 * m > g.chord_length)
                    m = t = half;
                const int v = int(double(p * t) * 2 / 100 + ray_offset);
                const int x = int(g.ray_cos * v + e.x()), y = int(g.ray_sin * v + e.y());
                if (x >= 0 && x < readable.width() && y >= 0 && y < readable.height())
                    std::memcpy(&out[size_t(j) * size_t(w) + size_t(i)], picture.constData() + y * linesize + x * 4, 4);
            }
            theta += angle_step;
            if (theta >= 360)
                theta -= 360;
        }
    }
};

// A picture whose every pixel differs from its neighbours and from the same
// pixel of another step; the row padding holds a colour of its own.
QByteArray picture(QSize size, int linesize, int step)
{
    QByteArray bytes(linesize * size.height(), char(0x55));
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(bytes.data() + y * linesize);
        for (int x = 0; x < size.width(); ++x)
            row[x] = 0xff000000u | ((quint32(x) * 2654435761u) ^ (quint32(y) * 40503u) ^ (quint32(step) * 97u)) >> 8;
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestFisheyeDewarp : public QObject
{
    Q_OBJECT
private slots:
    void matches_the_unrolling_data();
    void matches_the_unrolling();
};

void TestFisheyeDewarp::matches_the_unrolling_data()
{
    QTest::addColumn<QList<Step>>("steps");
    const QSize hd(1920, 1920), wide(640, 480), odd(301, 257), small(200, 200);
    QTest::newRow("1920 square, the same view over two pictures")
        << QList<Step>{{hd, 0, 0, 45, hd, 0}, {hd, 0, 0, 45, hd, 0}};
    QTest::newRow("wide stream, views changing and coming back")
        << QList<Step>{{wide, 30, 40, 60, wide, 0}, {wide, 30, 40, 60, wide, 0}, {wide, 200, 80, 90, wide, 0},
                       {wide, 30, 40, 60, wide, 0}};
    // The tilt alone moves the start of the rays, the sector staying the same.
    QTest::newRow("tilt changing alone") << QList<Step>{{wide, 120, 0, 45, wide, 0}, {wide, 120, 60, 45, wide, 0}};
    QTest::newRow("odd size, angles passing 360")
        << QList<Step>{{odd, 350, 10, 30, odd, 0}, {odd, 359.5f, 0, 120, odd, 0}};
    // Beyond a field of view of about 77 degrees the margin is 0 or below and
    // the offset stays; wide views give each column its own ray length.
    QTest::newRow("wide fields of view keep the ray offset")
        << QList<Step>{{small, 0, 50, 30, small, 0}, {small, 0, 90, 170, small, 0}, {small, 45, 20, 300, small, 0}};
    QTest::newRow("padded rows, then another padding")
        << QList<Step>{{wide, 75, 30, 50, wide, 64}, {wide, 75, 30, 50, wide, 64}, {wide, 75, 30, 50, wide, 12}};
    // Pixels from outside the picture keep what an earlier step left there.
    QTest::newRow("picture smaller than the stream, then whole")
        << QList<Step>{{small, 0, 0, 45, small, 0}, {small, 90, 30, 45, QSize(120, 90), 0},
                       {small, 90, 30, 45, QSize(120, 150), 0}, {small, 90, 30, 45, small, 0}};
    QTest::newRow("stream size changing, same view")
        << QList<Step>{{small, 10, 20, 45, small, 0}, {QSize(240, 200), 10, 20, 45, small, 0},
                       {QSize(160, 120), 10, 20, 45, small, 0}};
    // The whole circle: a chord of 0 and steps that the height does not change.
    QTest::newRow("stream height changing under the whole circle")
        << QList<Step>{{small, 0, 30, 360, small, 0}, {QSize(200, 160), 0, 30, 360, small, 0}};
}

void TestFisheyeDewarp::matches_the_unrolling()
{
    QFETCH(QList<Step>, steps);
    FisheyeDewarp dewarp;
    Reference reference;
    QSize stream;
    for (int n = 0; n < steps.size(); ++n) {
        const Step &s = steps[n];
        if (s.stream != stream) {
            stream = s.stream;
            dewarp.setup(stream.width(), stream.height(), QStringLiteral("test"));
            reference.setup(stream);
        }
        const FisheyeDewarp::Geometry g = dewarp.geometry(s.pan, s.tilt, s.fov);
        const FisheyeDewarp::Geometry r = reference.geometry(s.pan, s.tilt, s.fov);
        QCOMPARE(g.start_angle, r.start_angle);
        QCOMPARE(g.chord_length, r.chord_length);
        QCOMPARE(g.ray_cos, r.ray_cos);
        QCOMPARE(g.ray_sin, r.ray_sin);
        const int linesize = s.picture.width() * 4 + s.padding;
        const QByteArray bytes = picture(s.picture, linesize, n);
        dewarp.remap(reinterpret_cast<const uint8_t *>(bytes.constData()), linesize, g, s.picture);
        reference.remap(bytes, linesize, s.picture, r);
        const QImage out = dewarp.image();
        QCOMPARE(out.size(), stream);
        for (int y = 0; y < stream.height(); ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(out.constScanLine(y));
            const quint32 *expected = reference.out.data() + size_t(y) * size_t(stream.width());
            for (int x = 0; x < stream.width(); ++x) {
                if (row[x] != expected[x])
                    QFAIL(qPrintable(QStringLiteral("step %1, pixel (%2, %3): %4, expected %5")
                                         .arg(n)
                                         .arg(x)
                                         .arg(y)
                                         .arg(row[x], 8, 16, QLatin1Char('0'))
                                         .arg(expected[x], 8, 16, QLatin1Char('0'))));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestFisheyeDewarp)
#include "tst_fisheyedewarp.moc"
