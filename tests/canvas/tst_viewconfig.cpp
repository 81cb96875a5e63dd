/*
 * Checks the settings behind a canvas: their values on a new canvas, how the setters treat names,
 * numbers and address parts, and how a bit rate is formatted. Qt Test runs each private slot as a
 * test and first calls the slot of the same name ending in _data, whose rows each run the test
 * once. Column names and types in addColumn() and QFETCH() must therefore agree. The setter tests
 * build a fresh ViewConfig for each row and apply several calls to it, because the result can
 * depend on what was set before.
 */
#include "canvas.h"
#include "../support/logcapture.h"
#include "viewconfig.h"

#include <QtTest>

class TestViewConfig : public QObject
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
    void address_parts_data();
    void address_parts();
};

void TestViewConfig::new_view_defaults()
{
    // The configuration is read through a canvas, so these are the values left once the canvas
    // constructor has run, which need not be those of a ViewConfig built alone.
    Canvas canvas;
    const ViewConfig &config = canvas.config();
    QVERIFY(config.fullscreen_enable);
    QCOMPARE(config.text_point_size, 16);
    QVERIFY(!config.text_size_auto);
    QCOMPARE(config.buffer_size_in_ms, 0);
    QVERIFY(!config.draw_overlay);
    QCOMPARE(config.video_id, -1);
    QCOMPARE(config.video_quality, -1);
    QCOMPARE(config.ptz_pantilt_speed, 1.0);
    QCOMPARE(config.ptz_zoom_speed, 0.5);
    QCOMPARE(canvas.run_control()->get_codec_width(), -1);
    QCOMPARE(canvas.run_control()->get_codec_height(), -1);
    QVERIFY(!canvas.run_control()->is_ending());
    QVERIFY(canvas.run_control()->is_stream_start());
}

void TestViewConfig::bit_rate_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    // Input is in bytes and output in bits, so 100 bytes give 800 b. Units change at 1024, not
    // 1000: 1000 bytes are 8000 bits, and 8000 / 1024 = 7.81 kb.
    QTest::newRow("bits") << 100.0 << "800 b";
    QTest::newRow("kilobits") << 1000.0 << "7.81 kb";
    // 126 * 8 = 1008 is still under 1024, so the value stays in plain bits and has no decimals.
    QTest::newRow("four digits below 1024") << 126.0 << "1008 b";
    // 200000 * 8 = 1600000 bits, divided by 1024 twice, is 1.53.
    QTest::newRow("megabits") << 200000.0 << "1.53 Mb";
    QTest::newRow("zero") << 0.0 << "0 b";
}

void TestViewConfig::bit_rate()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(format_bit_rate(bytes), text);
}

void TestViewConfig::text_size_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("points");
    // "auto" only raises the flag: the 20 points set by "large" stay.
    QTest::newRow("auto keeps the size") << QStringList{"large", "auto"} << true << 20;
    QTest::newRow("large after auto") << QStringList{"auto", "large"} << false << 20;
    // "Auto" is not a known name. It clears the flag that "auto" raised, but leaves the size at
    // its default of 16.
    QTest::newRow("names are case-sensitive") << QStringList{"auto", "Auto"} << false << 16;
    QTest::newRow("unknown name") << QStringList{"small", "huge"} << false << 12;
    QTest::newRow("tiny") << QStringList{"tiny"} << false << 8;
    QTest::newRow("normal") << QStringList{"large", "normal"} << false << 16;
}

void TestViewConfig::text_size()
{
    QFETCH(QStringList, names);
    QFETCH(bool, automatic);
    QFETCH(int, points);
    ViewConfig config;
    for (const QString &name : names)
        config.set_text_size(name);
    QCOMPARE(config.text_size_auto, automatic);
    QCOMPARE(config.text_point_size, points);
}

void TestViewConfig::video_id_and_quality_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QList<int>>("qualities");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("quality");
    // Both setters ignore an "unset" value here: the empty id leaves 7 in place, and quality -1
    // leaves 4.
    QTest::newRow("empty id keeps the last") << QStringList{"7", ""} << QList<int>{4, -1} << 7 << 4;
    // Text that is not a number is not ignored as the empty text is: it replaces 7 with 0.
    QTest::newRow("not a number") << QStringList{"7", "x1"} << QList<int>{0} << 0 << 0;
    QTest::newRow("minus one") << QStringList{"-1"} << QList<int>{1024} << -1 << 1024;
    // The number does not fit an int, so it ends as 0 like other unreadable text. No quality is
    // set in this row, which leaves the default -1.
    QTest::newRow("beyond int") << QStringList{"99999999999"} << QList<int>{} << 0 << -1;
}

void TestViewConfig::video_id_and_quality()
{
    QFETCH(QStringList, ids);
    QFETCH(QList<int>, qualities);
    QFETCH(int, id);
    QFETCH(int, quality);
    ViewConfig config;
    for (const QString &text : ids)
        config.set_video_id(text);
    for (int q : qualities)
        config.set_video_quality(q);
    QCOMPARE(config.video_id, id);
    QCOMPARE(config.video_quality, quality);
}

void TestViewConfig::address_parts_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("address");
    QTest::newRow("scheme") << "proto" << "https" << "https://10.0.0.5:8081/live?id=3";
    QTest::newRow("IPv6 host") << "ip" << "[fe80::1]" << "http://[fe80::1]:8081/live?id=3";
    QTest::newRow("port") << "port" << "9000" << "http://10.0.0.5:9000/live?id=3";
    // The escaped %26 has to come out of encoded() unchanged. Decoded to a plain &, it would split
    // the value of a and start another parameter.
    QTest::newRow("request") << "request" << "/other?id=4&a=b%26c" << "http://10.0.0.5:8081/other?id=4&a=b%26c";
}

// Each part replaced keeps the others; the set-up logs each part, never the token.
void TestViewConfig::address_parts()
{
    QFETCH(QString, part);
    QFETCH(QString, value);
    QFETCH(QString, address);
    LogCapture log;
    ViewConfig config;
    config.set_plugin_id(QStringLiteral("[7]"));
    config.auth_token = QStringLiteral("t0k3n-secret");
    config.setup_stream(StreamAddress(QStringLiteral("http"), QStringLiteral("10.0.0.5"), QStringLiteral("8081"),
                                      QStringLiteral("/live?id=3")),
                        QStringLiteral("-1"));
    const QString head = QStringLiteral("[INFO] Plugin [7] :: setup parameters :: ");
    // Comparing whole lists also fixes the order of the lines and their number, so an extra or
    // repeated line with this prefix fails too.
    QCOMPARE(log.matching(head), (QStringList{head + "proto :: http", head + "ip :: 10.0.0.5", head + "port :: 8081",
                                              head + "videoport2 :: -1", head + "request :: /live?id=3"}));
    QVERIFY(!log.has(QStringLiteral("t0k3n-secret")));
    if (part == QLatin1String("proto"))
        config.set_proto(value);
    else if (part == QLatin1String("ip"))
        config.set_ip(value);
    else if (part == QLatin1String("port"))
        config.set_port(value);
    else
        config.set_request(value);
    QVERIFY(config.stream_address.is_taken());
    QCOMPARE(QString::fromLatin1(config.stream_address.encoded()), address);
    QCOMPARE(config.videoport2, QStringLiteral("-1"));
}

QTEST_MAIN(TestViewConfig)
#include "tst_viewconfig.moc"
