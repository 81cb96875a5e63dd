/*
 * Feeds small JSON texts to the shape parser and checks the objects that come back. Each text is
 * wrapped in the expected outer object, parsed together with a picture's origin and size, and the
 * resulting shape is cast to its concrete class before its geometry is compared. A position
 * becomes origin + value x extent / 1000, while a length is scaled without the origin. The
 * remaining tests cover ids, entries that are dropped, and texts that hold no shape list at all.
 */
#include "jsonparser.h"

#include "wzellipse.h"
#include "wzpolygon.h"
#include "wzrect.h"

#include <QTest>

#include <limits>

// Shape zones in thousandths placed on a picture of known size.
class TestShapeZones : public QObject
{
    Q_OBJECT
private slots:
    void rect_data();
    void rect();
    void ellipse();
    void polygon_data();
    void polygon();
    void ids_data();
    void ids();
    void skippedShapes();
    void noText_data();
    void noText();
};

namespace {

// Owns the shapes the parser returns and deletes them at the end of the scope, also when a failing
// QCOMPARE leaves the test early. It must not be copied, since both copies would delete the same
// objects.
struct Shapes
{
    QList<Shape *> list;
    ~Shapes() { qDeleteAll(list); }
};

QString one(const QString &shape)
{
    return QStringLiteral("{\"wzshapes\":[%1]}").arg(shape);
}

// The int limits serve as expected values wherever a scaled result is clamped; a double holds both
// exactly, so comparing them through QRectF or QPolygonF loses nothing.
const int kMax = std::numeric_limits<int>::max();
const int kMin = std::numeric_limits<int>::min();

} // namespace

void TestShapeZones::rect_data()
{
    QTest::addColumn<QString>("coord");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRectF>("expected");

    // x is 100 + 500 x 800 / 1000 = 500 and y is 50 + 500 x 600 / 1000 = 350; width 250 x 800 /
    // 1000 = 200 and height 100 x 600 / 1000 = 60 take no origin.
    QTest::newRow("placed") << R"({"x":500,"y":500,"width":250,"height":100})"
                            << QRect(100, 50, 800, 600) << QRectF(500, 350, 200, 60);
    QTest::newRow("missing coords") << "{}" << QRect(100, 50, 800, 600) << QRectF(100, 50, 0, 0);
    // A string, a bool, a fraction and a null each count as 0, just like a missing key, and the
    // shape is still produced.
    QTest::newRow("wrong kinds") << R"({"x":"500","y":true,"width":250.5,"height":null})"
                                 << QRect(100, 50, 800, 600) << QRectF(100, 50, 0, 0);
    // -1 x 333 / 1000 is -0.333, which becomes 0 and leaves x at 10; rounding down would give 9.
    QTest::newRow("truncates toward zero") << R"({"x":-1,"y":-1,"width":-1,"height":1})"
                                           << QRect(10, 10, 333, 333) << QRectF(10, 10, 0, 0);
    // Products that would overflow 32 bits are clamped, not wrapped.
    QTest::newRow("huge values clamp") << R"({"x":2147483647,"y":-2147483648,"width":2147483647,"height":10})"
                                       << QRect(0, 0, 4000, 3000)
                                       << QRectF(kMax, kMin, kMax, 30);
    // Neither 1e12 nor 5000000000 fits an int, so both read as 0 and the corner stays at 7, 8.
    // This differs from the row above, where the inputs fit and only the scaled results are
    // clamped.
    QTest::newRow("beyond 32 bits reads 0") << R"({"x":1e12,"y":5000000000,"width":1000,"height":1000})"
                                            << QRect(7, 8, 100, 100) << QRectF(7, 8, 100, 100);
}

void TestShapeZones::rect()
{
    QFETCH(QString, coord);
    QFETCH(QRect, picture);
    QFETCH(QRectF, expected);
    JSONparser parser;
    Shapes s{parser.parse_shapes(one(QStringLiteral(R"({"id":"1","type":"rect","camId":4,"coord":%1})").arg(coord)),
                                 picture.x(), picture.y(), picture.width(), picture.height())};
    // Checked before the list is indexed; a failure returns from the test here.
    QCOMPARE(s.list.size(), 1);
    auto *r = qobject_cast<WZRect *>(s.list[0]);
    QVERIFY(r);
    // Without a parent the list holder is the only one to delete the shape.
    QVERIFY(!r->parent());
    QCOMPARE(r->get_rect(), expected);
    QCOMPARE(r->camera_id(), 4);
    QCOMPARE(r->type_name(), QStringLiteral("rect"));
}

void TestShapeZones::ellipse()
{
    JSONparser parser;
    Shapes s{parser.parse_shapes(one(R"({"id":"2","type":"ellipse","camId":9,
                                          "coord":{"cx":500,"cy":500,"rx":100,"ry":100}})"),
                                 100, 50, 800, 600)};
    QCOMPARE(s.list.size(), 1);
    auto *e = qobject_cast<WZEllipse *>(s.list[0]);
    QVERIFY(e);
    // The centre is placed like a rectangle's corner: 100 + 400 = 500 and 50 + 300 = 350.
    QCOMPARE(e->get_center(), QPoint(500, 350));
    // Each radius follows its own axis, so equal values give 100 x 800 / 1000 = 80 here and 100 x
    // 600 / 1000 = 60 below: a circle in thousandths is an ellipse on this picture.
    QCOMPARE(e->get_radius_x(), 80);
    QCOMPARE(e->get_radius_y(), 60);
    QCOMPARE(e->camera_id(), 9);
    QCOMPARE(e->get_id(), 2);
}

void TestShapeZones::polygon_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QPolygonF>("expected");

    const QRect pic(100, 50, 800, 600);
    QTest::newRow("corners") << "0,0 1000,0 1000,1000" << pic
                             << QPolygonF({{100, 50}, {900, 50}, {900, 650}});
    QTest::newRow("negative truncates") << "-1,0" << QRect(0, 0, 333, 100) << QPolygonF({{0, 0}});
    // Only the unreadable half of a pair falls back to 0: "a,500" gives 100 and 50 + 300 = 350,
    // "500,b" gives 100 + 400 = 500 and 50.
    QTest::newRow("not a number counts 0") << "a,500 500,b" << pic
                                           << QPolygonF({{100, 350}, {500, 50}});
    QTest::newRow("too large for 32 bits sits on origin") << "99999999999,500" << pic
                                                          << QPolygonF({{100, 350}});
    // 2147483647 x 800 overflows 32 bits; the thousandth of it does not.
    QTest::newRow("wide product kept exact") << "2147483647,0" << pic
                                             << QPolygonF({{100.0 + 1717986917, 50}});
    // Both inputs fit an int, but four times either one does not, so each coordinate stops at its
    // own limit.
    QTest::newRow("result beyond 32 bits clamps") << "2147483647,-2147483648" << QRect(0, 0, 4000, 4000)
                                                  << QPolygonF({{double(kMax), double(kMin)}});
    // Pieces without a y are skipped: double blank, trailing blank, lone number.
    QTest::newRow("malformed pieces skipped") << "0,0  1000,0 500 1000,1000 " << pic
                                              << QPolygonF({{100, 50}, {900, 50}, {900, 650}});
    QTest::newRow("extra part ignored") << "1000,1000,7" << pic << QPolygonF({{900, 650}});
}

void TestShapeZones::polygon()
{
    QFETCH(QString, points);
    QFETCH(QRect, picture);
    QFETCH(QPolygonF, expected);
    JSONparser parser;
    Shapes s{parser.parse_shapes(
        one(QStringLiteral(R"({"id":"3","type":"polygon","camId":1,"coord":{"points":"%1"}})").arg(points)),
        picture.x(), picture.y(), picture.width(), picture.height())};
    QCOMPARE(s.list.size(), 1);
    auto *p = qobject_cast<WZPolygon *>(s.list[0]);
    QVERIFY(p);
    QCOMPARE(p->get_polygon(), expected);
}

void TestShapeZones::ids_data()
{
    // The values are pasted into the JSON as they stand, so the inner quotes decide whether the
    // parser sees a string or a number. An id has to be a string and camId a whole number; the
    // other kind gives -1.
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("camId");
    QTest::addColumn<int>("camera");
    QTest::newRow("digits") << "\"7\"" << 7 << "3" << 3;
    // An id string that is not a number reads as 0, whereas an empty one counts as absent and
    // gives -1.
    QTest::newRow("letters") << "\"x\"" << 0 << "3.5" << -1;
    QTest::newRow("empty") << "\"\"" << -1 << "\"3\"" << -1;
    QTest::newRow("number") << "7" << -1 << "1e12" << -1;
    // The oversized id falls back to 0 like letters do; the camera value is the lowest int and is
    // still kept.
    QTest::newRow("beyond 32 bits") << "\"99999999999\"" << 0 << "-2147483648" << kMin;
}

void TestShapeZones::ids()
{
    QFETCH(QString, id);
    QFETCH(int, expected);
    QFETCH(QString, camId);
    QFETCH(int, camera);
    JSONparser parser;
    Shapes s{parser.parse_shapes(
        one(QStringLiteral(R"({"id":%1,"type":"rect","camId":%2,"coord":{}})").arg(id, camId)), 0, 0, 10, 10)};
    QCOMPARE(s.list.size(), 1);
    QCOMPARE(s.list[0]->get_id(), expected);
    QCOMPARE(s.list[0]->camera_id(), camera);

    // A rectangle with no id, camId or coord is still returned, with -1 for both numbers.
    Shapes none{parser.parse_shapes(one(R"({"type":"rect"})"), 0, 0, 10, 10)};
    QCOMPARE(none.list[0]->get_id(), -1);
    QCOMPARE(none.list[0]->camera_id(), -1);
}

void TestShapeZones::skippedShapes()
{
    // Type names are matched with their case, and a polygon needs at least one usable point. A
    // rectangle or an ellipse needs no coordinates, which is why the last entry survives without a
    // coord.
    const QString text = R"({"wzshapes":[
        {"id":"1","type":"circle","coord":{"cx":1,"cy":1,"rx":1,"ry":1}},
        {"id":"2","type":"polygon","coord":{"points":""}},
        {"id":"3","type":"polygon","coord":{"points":7}},
        {"id":"4","type":"polygon","coord":{"points":"  "}},
        {"id":"5","type":"RECT","coord":{}},
        "not an object",
        {"id":"6","type":"rect","coord":{"x":1}},
        {"id":"7","type":"polygon","coord":{"points":"1,1"}},
        {"id":"8","type":"ellipse"}
    ]})";
    JSONparser parser;
    Shapes s{parser.parse_shapes(text, 0, 0, 1000, 1000)};
    QStringList got;
    for (Shape *shape : s.list)
        got << QStringLiteral("%1:%2").arg(shape->get_id()).arg(shape->type_name());
    // Ids and types are compared together, so the survivors must also keep their order in the
    // text.
    QCOMPARE(got, (QStringList{"6:rect", "7:polygon", "8:ellipse"}));
}

void TestShapeZones::noText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << "";
    QTest::newRow("not json") << "wzshapes";
    QTest::newRow("array at top") << R"([{"type":"rect"}])";
    QTest::newRow("shapes not an array") << R"({"wzshapes":{"type":"rect"}})";
}

void TestShapeZones::noText()
{
    QFETCH(QString, text);
    JSONparser parser;
    // Unusable text gives an empty list, so a caller cannot tell it from a list without shapes.
    QVERIFY(parser.parse_shapes(text, 0, 0, 100, 100).isEmpty());
}

QTEST_APPLESS_MAIN(TestShapeZones)
#include "tst_shape_zones.moc"
