#include "wzstreamframer.h"

#include <QtTest>

// The byte side of the multipart stream, fed whole, split at every offset, and
// byte by byte: the parts and their headers must come out the same.
class TestWZStreamFramer : public QObject
{
    Q_OBJECT
private slots:
    void framing_data();
    void framing();
    void headers_data();
    void headers();
    void values_across_parts();
};

namespace {

struct Out
{
    QStringList parts;  // "size:hex of the first bytes|Timestamp"
};

QString describe(const char *part, int size, const WZStreamFramer::Headers &h)
{
    return QStringLiteral("%1:%2|%3").arg(size).arg(QString::fromLatin1(QByteArray(part, qMin(size, 8)).toHex())).arg(h.timestamp);
}

QStringList feed(const QByteArray &bytes, const QList<int> &cuts, int max_part = WZStreamFramer::kDefaultMaxPartSize)
{
    WZStreamFramer framer;
    framer.set_max_part_size(max_part);
    QStringList parts;
    framer.set_part_handler([&](const char *p, int n) { parts << describe(p, n, framer.headers()); });
    int from = 0;
    for (int cut : cuts + QList<int>{int(bytes.size())}) {
        framer.feed(bytes.constData() + from, cut - from);
        from = cut;
    }
    return parts;
}

} // namespace

void TestWZStreamFramer::framing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("max_part");
    const int big = WZStreamFramer::kDefaultMaxPartSize;

    QTest::newRow("five bytes give a six-byte buffer behind a line feed")
        << QByteArray("--myboundary\r\nTimestamp: 1\r\nContent-Length: 5\r\n\r\nABCDE\r\n")
        << QStringList{"6:0a4142434445|1"} << big;
    QTest::newRow("boundary text inside a body")
        << QByteArray("--myboundary\r\nContent-Length: 14\r\n\r\n--myboundary\r\n\r\n--myboundary\nContent-Length: 1\n\nZ")
        << QStringList{"15:0a2d2d6d79626f75|", "2:0a5a|"} << big;
    QTest::newRow("three dashes are no boundary; CRLF before one is")
        << QByteArray("---myboundary\r\nContent-Length: 1\r\n\r\nA\r\n--myboundary\r\nContent-Length: 1\r\n\r\nB")
        << QStringList{"2:0a42|"} << big;
    QTest::newRow("Content-Length 0 gives the line feed alone")
        << QByteArray("--myboundary\r\nContent-Length: 0\r\n\r\n\r\n") << QStringList{"1:0a|"} << big;
    QTest::newRow("a part without Content-Length is not a part")
        << QByteArray("--myboundary\r\nTimestamp: 7\r\n\r\nXY\r\n--myboundary\r\nContent-Length: 2\r\n\r\nOK")
        << QStringList{"3:0a4f4b|7"} << big;
    QTest::newRow("closing boundary")
        << QByteArray("--myboundary\r\nContent-Length: 1\r\n\r\nA\r\n--myboundary--\r\n")
        << QStringList{"2:0a41|"} << big;
    QTest::newRow("not a number: part size 1")
        << QByteArray("--myboundary\r\nContent-Length: 12x\r\n\r\nQ") << QStringList{"1:0a|"} << big;
    QTest::newRow("oversized part skipped up to the next boundary")
        << QByteArray("--myboundary\r\nContent-Length: 50\r\n\r\n0123456789\r\n--myboundary\r\nContent-Length: 3\r\n\r\nabc")
        << QStringList{"4:0a616263|"} << 20;
}

void TestWZStreamFramer::framing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, parts);
    QFETCH(int, max_part);
    QCOMPARE(feed(bytes, {}, max_part), parts);
    for (int cut = 1; cut < bytes.size(); ++cut)
        QVERIFY2(feed(bytes, {cut}, max_part) == parts, qPrintable(QStringLiteral("split at %1").arg(cut)));
    QList<int> every;
    for (int i = 1; i < bytes.size(); ++i)
        every << i;
    QCOMPARE(feed(bytes, every, max_part), parts);
}

void TestWZStreamFramer::headers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("one leading space removed") << "Fps: 25.00" << "fps" << "25.00";
    QTest::newRow("a second space stays") << "Fps:  0.00" << "fps" << " 0.00";
    QTest::newRow("no space") << "Timestamp:20240305101112345" << "timestamp" << "20240305101112345";
    QTest::newRow("trailing spaces stay") << "Frametag: PAUSE  " << "frametag" << "PAUSE  ";
    QTest::newRow("value with a colon") << "WzDrawoverlay: a:b:c" << "drawoverlay" << "a:b:c";
    QTest::newRow("name in lower case ignored") << "content-type: frame/h264" << "content_type" << "";
    QTest::newRow("no colon ignored") << "Keyframe 1" << "keyframe" << "";
    QTest::newRow("Datetime") << "Datetime: 2024-03-05T10:11:12.345+01:00" << "datetime" << "2024-03-05T10:11:12.345+01:00";
    QTest::newRow("Objdetected") << "Objdetected: car" << "objdetected" << "car";
    QTest::newRow("WzTextoverlay") << "WzTextoverlay: hello" << "textoverlay" << "hello";
    QTest::newRow("Framesize") << "Framesize: null" << "framesize" << "null";
}

void TestWZStreamFramer::headers()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QFETCH(QString, value);
    WZStreamFramer framer;
    framer.read_header_line(line);
    const WZStreamFramer::Headers &h = framer.headers();
    const QMap<QString, QString> fields{
        {"content_type", h.content_type}, {"fps", h.fps},       {"timestamp", h.timestamp},
        {"frametag", h.frametag},         {"drawoverlay", h.drawoverlay}, {"keyframe", h.keyframe},
        {"datetime", h.datetime},         {"objdetected", h.objdetected}, {"textoverlay", h.textoverlay},
        {"framesize", h.framesize}};
    QCOMPARE(fields.value(field), value);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != field)
            QVERIFY2(it.value().isEmpty(), qPrintable(it.key()));
    }
    QCOMPARE(WZStreamFramer::part_size_for("5"), 6);
    QCOMPARE(WZStreamFramer::part_size_for("2147483647"), 1);
    QCOMPARE(WZStreamFramer::part_size_for("99999999999"), 1);
    QCOMPARE(WZStreamFramer::part_size_for("-4"), -3);
}

// Kept headers survive a part that does not send them; Keyframe, Objdetected and
// Content-Length do not; a new connection keeps only Content-Type.
void TestWZStreamFramer::values_across_parts()
{
    WZStreamFramer framer;
    QStringList seen;
    framer.set_part_handler([&](const char *, int) {
        const auto &h = framer.headers();
        seen << QStringList{h.content_type, h.drawoverlay, h.keyframe, h.objdetected, h.fps}.join('|');
    });
    const QByteArray bytes = "--myboundary\r\nContent-Type: frame/h264\r\nWzDrawoverlay: box\r\nKeyframe: 1\r\n"
                             "Objdetected: car\r\nFps: 25\r\nContent-Length: 1\r\n\r\nA\r\n"
                             "--myboundary\r\nContent-Length: 1\r\n\r\nB\r\n";
    framer.feed(bytes.constData(), bytes.size());
    QCOMPARE(seen, (QStringList{"frame/h264|box|1|car|25", "frame/h264|box|||25"}));
    framer.reset_connection();
    QCOMPARE(framer.headers().content_type, QStringLiteral("frame/h264"));
    QVERIFY(framer.headers().drawoverlay.isEmpty());
    QVERIFY(framer.headers().fps.isEmpty());
}

QTEST_APPLESS_MAIN(TestWZStreamFramer)
#include "tst_wzstreamframer.moc"
