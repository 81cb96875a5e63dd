// The placement of a picture in a 400 x 300 view without a view: the image
// part drawn and its place, at each zoom level, and where the shape zones lie.
#include "canvaspicture.h"

#include <QtTest>

namespace {

// Checks the geometry of CanvasPicture with plain numbers. The fixture owns the view values and
// hands them over through a callback, so a test can change them after construction and ask again.
// The table rows give place() an image size, a stream size, a zoom level and a crop, and both
// returned rectangles are compared; the zone test walks one picture through its states in order.
struct Picture
{
    CanvasPicture::View view{QSize(400, 300), false, true};
    // The callback keeps a pointer to this fixture, so a Picture must stay where it was built;
    // view comes first because members are initialised in this order.
    CanvasPicture picture{[this] { return view; }};
};

} // namespace

class TestCanvasPicture : public QObject
{
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void zones_follow_the_last_image();
};

void TestCanvasPicture::place_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("codec");
    QTest::addColumn<int>("level");
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QRect>("source");
    const QSize vga(800, 600);
    // The image is halved to 400 x 200 to fit the width; the 100 rows left over split into 50
    // above and 50 below.
    QTest::newRow("unzoomed: letterboxed whole image")
        << QSize(800, 400) << QSize(800, 400) << 0 << QRect() << QRect(0, 50, 400, 200) << QRect(0, 0, 800, 400);
    QTest::newRow("level 1: the view's size of a larger image")
        << vga << vga << 1 << QRect() << QRect(0, 0, 400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("level 1: a smaller image centred at its size")
        << QSize(200, 100) << QSize(200, 100) << 1 << QRect() << QRect(100, 100, 200, 100) << QRect(0, 0, 200, 100);
    QTest::newRow("level 1: wider and lower than the view")
        << QSize(800, 200) << QSize(800, 200) << 1 << QRect() << QRect(0, 50, 400, 200) << QRect(0, 0, 400, 200);
    // The crop is in stream pixels and the image has half the stream's size, so 200, 150, 400 x
    // 300 becomes 100, 75, 200 x 150.
    QTest::newRow("level 2: the crop scaled from the stream to the image")
        << QSize(400, 300) << vga << 2 << QRect(200, 150, 400, 300) << QRect(0, 0, 400, 300)
        << QRect(100, 75, 200, 150);
    // At 700, 500 the crop would end at 1100 x 800; it keeps its size and moves back to 800 - 400
    // = 400 and 600 - 300 = 300.
    QTest::newRow("level 2: the crop kept inside the image")
        << vga << vga << 2 << QRect(700, 500, 400, 300) << QRect(0, 0, 400, 300) << QRect(400, 300, 400, 300);
    // 50 of 800 stream columns are 0.25 of a column in an image 4 wide, so the source is raised to
    // 1 x 1 instead of becoming empty.
    QTest::newRow("level 3: at least one pixel of the image")
        << QSize(4, 3) << vga << 3 << QRect(0, 0, 50, 50) << QRect(0, 0, 400, 300) << QRect(0, 0, 1, 1);
}

void TestCanvasPicture::place()
{
    QFETCH(QSize, image);
    QFETCH(QSize, codec);
    QFETCH(int, level);
    QFETCH(QRect, crop);
    QFETCH(QRect, target);
    QFETCH(QRect, source);
    Picture p;
    const CanvasPicture::Placement placed = p.picture.place(image, codec, level, crop);
    QCOMPARE(placed.target, target);
    QCOMPARE(placed.source, source);
}

// The zones lie on the last image drawn, on the stream's picture before one,
// and over the whole view before either is known.
void TestCanvasPicture::zones_follow_the_last_image()
{
    Picture p;
    QCOMPARE(p.picture.zones_picture_rect(QSize(-1, -1)), QRect(0, 0, 400, 300));
    // A picture smaller than the view is not enlarged: (400 - 200) / 2 = 100 and (300 - 100) / 2 =
    // 100.
    QCOMPARE(p.picture.zones_picture_rect(QSize(200, 100)), QRect(100, 100, 200, 100));
    // From here the drawn image decides, although the same stream size is still passed in.
    p.picture.set_image_size(QSize(800, 400));
    QCOMPARE(p.picture.zones_picture_rect(QSize(200, 100)), QRect(0, 50, 400, 200));
    p.view.aspect_ratio = false;
    QCOMPARE(p.picture.zones_picture_rect(QSize(200, 100)), QRect(0, 0, 400, 300));
}

QTEST_GUILESS_MAIN(TestCanvasPicture)
#include "tst_canvaspicture.moc"
