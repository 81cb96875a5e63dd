/*
 * Checks the settings a Canvas carries through its DisplayInterface base, and the text made from a
 * bit rate. The views are never shown or fed a picture: values go in through setters and are read
 * back at once. Several rows apply a list of values in order to one view, because what matters is
 * what an empty, unknown or unreadable value does to the one set before it.
 */
#include "canvas.h"
#include "displayinterface.h"

#include <QtTest>

class TestDisplayInterface : public QObject
{
    Q_OBJECT
private slots:
    void new_view_defaults();
    void bit_rate_data();
    void bit_rate();
    void text_size_data();
    void text_size();
    void video_id_and_quality_data();
    void video_id_and_quality();
};

void TestDisplayInterface::new_view_defaults()
{
    Canvas canvas;
    // Reading through the base pointer checks what code that knows only DisplayInterface gets.
    DisplayInterface *block = &canvas;
    QVERIFY(block->is_fullscreen_enable());
    QCOMPARE(block->get_text_point_size(), 16);
    QVERIFY(!block->is_text_size_auto());
    // Before any stream has set a size, width and height read -1 rather than 0.
    QCOMPARE(block->get_codec_width(), -1);
    QCOMPARE(block->get_codec_height(), -1);
    QCOMPARE(block->get_buffer_size_in_ms(), 0);
    QVERIFY(!block->is_ending());
    QVERIFY(!block->is_draw_overlay());
    QVERIFY(canvas.is_stream_start());
}

void TestDisplayInterface::bit_rate_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bits") << 100.0 << "800 b";
    // The input is bytes, the text is bits in steps of 1024: 1000 x 8 / 1024 = 7.8125, cut to two
    // decimals.
    QTest::newRow("kilobits") << 1000.0 << "7.81 kb";
    // 126 x 8 = 1008 is still below 1024, so the unit stays b even with four digits.
    QTest::newRow("four digits below 1024") << 126.0 << "1008 b";
    QTest::newRow("megabits") << 200000.0 << "1.53 Mb";
    QTest::newRow("zero") << 0.0 << "0 b";
}

void TestDisplayInterface::bit_rate()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(format_bit_rate(bytes), text);
}

void TestDisplayInterface::text_size_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("points");
    // Automatic sizing only sets its flag; the 20 points of the name before it stay.
    QTest::newRow("auto keeps the size") << QStringList{"large", "auto"} << true << 20;
    QTest::newRow("large after auto") << QStringList{"auto", "large"} << false << 20;
    // "Auto" is taken as an unknown name: it ends automatic sizing and leaves the size at its
    // default of 16.
    QTest::newRow("names are case-sensitive") << QStringList{"auto", "Auto"} << false << 16;
    QTest::newRow("unknown name") << QStringList{"small", "huge"} << false << 12;
    QTest::newRow("tiny") << QStringList{"tiny"} << false << 8;
    // Starting from large makes sure that 16 is really set and not just the default.
    QTest::newRow("normal") << QStringList{"large", "normal"} << false << 16;
}

void TestDisplayInterface::text_size()
{
    QFETCH(QStringList, names);
    QFETCH(bool, automatic);
    QFETCH(int, points);
    Canvas canvas;
    DisplayInterface *block = &canvas;
    for (const QString &name : names)
        block->set_text_size(name);
    QCOMPARE(block->is_text_size_auto(), automatic);
    QCOMPARE(block->get_text_point_size(), points);
}

void TestDisplayInterface::video_id_and_quality_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QList<int>>("qualities");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("quality");
    // An empty id and a quality of -1 both leave the value set before them.
    QTest::newRow("empty id keeps the last") << QStringList{"7", ""} << QList<int>{4, -1} << 7 << 4;
    // Text that is no number is not ignored like empty text: it replaces 7 with 0.
    QTest::newRow("not a number") << QStringList{"7", "x1"} << QList<int>{0} << 0 << 0;
    QTest::newRow("minus one") << QStringList{"-1"} << QList<int>{1024} << -1 << 1024;
    // 99999999999 is above the int limit of 2147483647 and also gives 0. With no quality set, the
    // initial -1 remains.
    QTest::newRow("beyond int") << QStringList{"99999999999"} << QList<int>{} << 0 << -1;
}

// Reads the two stored values, which have no public read.
class ParameterReader : public Canvas
{
public:
    // The members are reached by inheritance, so this works only while they are not private in the
    // base classes.
    int id() const { return video_id; }
    int quality() const { return video_quality; }
};

void TestDisplayInterface::video_id_and_quality()
{
    QFETCH(QStringList, ids);
    QFETCH(QList<int>, qualities);
    QFETCH(int, id);
    QFETCH(int, quality);
    ParameterReader canvas;
    for (const QString &text : ids)
        canvas.set_video_id(text);
    for (int q : qualities)
        canvas.set_video_quality(q);
    QCOMPARE(canvas.id(), id);
    QCOMPARE(canvas.quality(), quality);
}

QTEST_MAIN(TestDisplayInterface)
#include "tst_displayinterface.moc"
