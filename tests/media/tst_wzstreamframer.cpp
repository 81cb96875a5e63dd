/*
 * Feeds hand-written multipart streams to WZStreamFramer and compares what its part handler
 * receives with expected lists. The helper feed() does the work for the framing and large-part
 * tests: it cuts the bytes at given offsets, records each part as text inside the handler, and
 * re-reads the parts it took over after the last byte has gone in. Each expected part starts with
 * a line feed that is not in the body, so a part is one byte longer than its Content-Length. The
 * header tests bypass feed() and drive a framer directly.
 */
#include "wzstreamframer.h"

#include <QtTest>

extern "C" {
#include <libavutil/buffer.h>
}

// The byte side of the multipart stream, fed whole, split at every offset, and
// byte by byte: the parts and their headers must come out the same, whether the
// handler takes the part buffers over (read once the feeding is done), takes
// every other one, or only reads them.
class TestWZStreamFramer : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once per row;
    // values_across_parts() has no table and runs once.
    void framing_data();
    void framing();
    void headers_data();
    void headers();
    void values_across_parts();
    void large_parts_data();
    void large_parts();
};

namespace {

struct Out
{
    QStringList parts;  // "size:hex of the first bytes|Timestamp"
};

// Shows 8 bytes at most, so a long part is told apart by its size and its beginning: the 15-byte
// part "\n--myboundary\r\n" becomes "15:0a2d2d6d79626f75|" when no timestamp is set.
QString describe(const char *part, int size, const WZStreamFramer::Headers &h)
{
    return QStringLiteral("%1:%2|%3").arg(size).arg(QString::fromLatin1(QByteArray(part, qMin(size, 8)).toHex())).arg(h.timestamp);
}

// TakeEveryOther takes parts 0, 2, 4 and so on, and only reads the odd ones. The numeric value is
// what a failure message of framing() prints, so "taking 2" means TakeEveryOther.
enum Taking { ReadOnly, TakeAll, TakeEveryOther };

// With `bodies`, every part's whole bytes as well: as the handler sees them, or
// for a part taken over, as its buffer holds them once the feeding is done.
QStringList feed(const QByteArray &bytes, const QList<int> &cuts, int max_part = WZStreamFramer::kDefaultMaxPartSize,
                 Taking taking = ReadOnly, QList<QByteArray> *bodies = nullptr)
{
    WZStreamFramer framer;
    framer.set_max_part_size(max_part);
    QStringList parts;
    struct Taken
    {
        AVBufferRef *buffer;
        int size;
        QString timestamp;
        int index;
    };
    std::vector<Taken> taken;
    framer.set_part_handler([&](const char *p, int n) {
        // Read before the append below, so it is the position this part gets in `parts`, and in
        // `bodies` too.
        const int index = int(parts.size());
        parts << describe(p, n, framer.headers());
        if (bodies)
            bodies->append(QByteArray(p, n));
        if (taking == ReadOnly || (taking == TakeEveryOther && index % 2))
            return;
        // Taking is done while the handler runs. It must give the very memory the handler was
        // shown, with room for the padding, and a second call for the same part must give null. A
        // failing QVERIFY here leaves the lambda, not feed(), so the remaining bytes are still
        // fed.
        AVBufferRef *buffer = framer.take_part();
        QVERIFY(buffer);
        QVERIFY(reinterpret_cast<const char *>(buffer->data) == p);
        QVERIFY(buffer->size >= size_t(n) + WZStreamFramer::kPadding);
        QVERIFY(!framer.take_part());
        // The timestamp is copied now because the framer's headers change with later parts, while
        // this entry is described again after the feeding.
        taken.push_back({buffer, n, framer.headers().timestamp, index});
    });
    int from = 0;
    // Cuts are ascending end offsets, and the total size is added as the last one. For 10 bytes
    // and the cut {4}, the blocks are bytes 0-3 and 4-9; with no cuts, everything goes in one
    // call.
    for (int cut : cuts + QList<int>{int(bytes.size())}) {
        framer.feed(bytes.constData() + from, cut - from);
        from = cut;
    }
    // feed() returns a list, so QVERIFY, which returns nothing, cannot be used in its own body.
    // Failures found here are written into `parts` instead, where they break the caller's
    // comparison.
    if (framer.take_part())
        parts << QStringLiteral("a part taken outside the handler");
    // A part taken over keeps its bytes and its zeroed padding through the parts after it.
    for (Taken &t : taken) {
        WZStreamFramer::Headers h;
        h.timestamp = t.timestamp;
        // Replaces the text made in the handler with one made from the buffer as it is now, so a
        // buffer overwritten by a later part shows up as a difference.
        parts[t.index] = describe(reinterpret_cast<const char *>(t.buffer->data), t.size, h);
        if (bodies)
            (*bodies)[t.index] = QByteArray(reinterpret_cast<const char *>(t.buffer->data), t.size);
        const QByteArray padding(reinterpret_cast<const char *>(t.buffer->data) + t.size, WZStreamFramer::kPadding);
        if (padding != QByteArray(WZStreamFramer::kPadding, '\0'))
            parts[t.index] += QStringLiteral(" padding not zeroed");
        // The reference obtained from take_part() belongs to the taker, which has to release it.
        av_buffer_unref(&t.buffer);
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
    // The 14 bytes of the first body are "--myboundary\r\n" itself: the length decides where a
    // body ends, not a search for the boundary. The second part also shows that lines ending in a
    // bare line feed are accepted.
    QTest::newRow("boundary text inside a body")
        << QByteArray("--myboundary\r\nContent-Length: 14\r\n\r\n--myboundary\r\n\r\n--myboundary\nContent-Length: 1\n\nZ")
        << QStringList{"15:0a2d2d6d79626f75|", "2:0a5a|"} << big;
    QTest::newRow("three dashes are no boundary; CRLF before one is")
        << QByteArray("---myboundary\r\nContent-Length: 1\r\n\r\nA\r\n--myboundary\r\nContent-Length: 1\r\n\r\nB")
        << QStringList{"2:0a42|"} << big;
    QTest::newRow("Content-Length 0 gives the line feed alone")
        << QByteArray("--myboundary\r\nContent-Length: 0\r\n\r\n\r\n") << QStringList{"1:0a|"} << big;
    // The part is dropped with its body XY, but its Timestamp stays and is reported with the next
    // part.
    QTest::newRow("a part without Content-Length is not a part")
        << QByteArray("--myboundary\r\nTimestamp: 7\r\n\r\nXY\r\n--myboundary\r\nContent-Length: 2\r\n\r\nOK")
        << QStringList{"3:0a4f4b|7"} << big;
    QTest::newRow("closing boundary")
        << QByteArray("--myboundary\r\nContent-Length: 1\r\n\r\nA\r\n--myboundary--\r\n")
        << QStringList{"2:0a41|"} << big;
    // An unreadable length counts as a body of 0 bytes, so the part is the line feed alone and Q
    // is not in it.
    QTest::newRow("not a number: part size 1")
        << QByteArray("--myboundary\r\nContent-Length: 12x\r\n\r\nQ") << QStringList{"1:0a|"} << big;
    QTest::newRow("a larger part, then a smaller one")
        << QByteArray("--myboundary\r\nContent-Length: 3\r\n\r\nabc\r\n--myboundary\r\nContent-Length: 10\r\n\r\n"
                      "0123456789\r\n--myboundary\r\nContent-Length: 2\r\n\r\nxy\r\n--myboundary\r\nContent-Length: 1"
                      "\r\n\r\nz")
        << QStringList{"4:0a616263|", "11:0a30313233343536|", "3:0a7879|", "2:0a7a|"} << big;
    // With a limit of 20, the announced 50 bytes are too many. Just 10 bytes really precede the
    // next boundary, so skipping by the announced length would swallow the second part; the framer
    // has to look for the boundary.
    QTest::newRow("oversized part skipped up to the next boundary")
        << QByteArray("--myboundary\r\nContent-Length: 50\r\n\r\n0123456789\r\n--myboundary\r\nContent-Length: 3\r\n\r\nabc")
        << QStringList{"4:0a616263|"} << 20;
}

void TestWZStreamFramer::framing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, parts);
    QFETCH(int, max_part);
    for (const Taking taking : {ReadOnly, TakeAll, TakeEveryOther}) {
        const QString how = QStringLiteral(" (taking %1)").arg(int(taking));
        QVERIFY2(feed(bytes, {}, max_part, taking) == parts, qPrintable(how));
        // Two blocks per run, with the cut moved through each inner offset, so it also falls
        // inside boundaries, header names, line ends and bodies.
        for (int cut = 1; cut < bytes.size(); ++cut)
            QVERIFY2(feed(bytes, {cut}, max_part, taking) == parts,
                     qPrintable(QStringLiteral("split at %1").arg(cut) + how));
        QList<int> every;
        for (int i = 1; i < bytes.size(); ++i)
            every << i;
        QVERIFY2(feed(bytes, every, max_part, taking) == parts, qPrintable(QStringLiteral("byte by byte") + how));
    }
}

void TestWZStreamFramer::headers_data()
{
    // `field` is a key of the map built in headers(), not the name on the wire: WzDrawoverlay is
    // stored as drawoverlay. An empty `value` means that the line must set nothing.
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
    // A line may set its own field and no other.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != field)
            QVERIFY2(it.value().isEmpty(), qPrintable(it.key()));
    }
    // The size is the body length plus one for the line feed. 2147483647 plus one does not fit an
    // int and 99999999999 is no int at all, so both give 1, as text that is no number does. A
    // negative length is passed through: -4 gives -3.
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
        // Read inside the handler, while the headers still describe the part being delivered. The
        // second part gives "frame/h264|box|||25": the two empty places are Keyframe and
        // Objdetected.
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

void TestWZStreamFramer::large_parts_data()
{
    // Block size in bytes, 0 for the whole stream in one call. `taking` travels as an int and is
    // cast back to Taking in large_parts().
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("taking");
    QTest::newRow("whole, all taken") << 0 << int(TakeAll);
    QTest::newRow("16 KB blocks, all taken") << 16384 << int(TakeAll);
    QTest::newRow("16 KB blocks, every other taken") << 16384 << int(TakeEveryOther);
    QTest::newRow("odd blocks, every other taken") << 4093 << int(TakeEveryOther);
}

// Bodies on both sides of the size from which a body gets pages of its own,
// fed in blocks as the network gives them: every body comes out whole, and a
// body taken over keeps its bytes and its zeroed padding while the parts after
// it are received, its buffer never written again.
void TestWZStreamFramer::large_parts()
{
    QFETCH(int, block);
    QFETCH(int, taking);
    // The smallest body whose buffer (line feed, body, padding) gets its own pages.
    const int own = WZStreamFramer::kOwnPagesSize - WZStreamFramer::kPadding - 1;
    // Buffers one byte below the threshold, exactly on it and above it, with small parts in
    // between. When every other part is taken, those of own - 1, 3, 2 * own and the second own are
    // taken, and the rest are only read.
    const QList<int> sizes{own - 1, own, 3, own + 1, 2 * own, 17, own, 5};
    QByteArray stream;
    QList<QByteArray> expected;
    for (int i = 0; i < sizes.size(); ++i) {
        QByteArray body(sizes[i], Qt::Uninitialized);
        // The eight bodies start on eight different letters (a, h, o, v, c, ...), so bytes from
        // another part or a shifted copy do not match. Letters alone can never form a boundary.
        for (int j = 0; j < body.size(); ++j)
            body[j] = char('a' + (i * 7 + j) % 26);
        // The handler sees the line feed in front of the body, but the Content-Length sent below
        // does not count it.
        expected << '\n' + body;
        stream += "--myboundary\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body + "\r\n";
    }
    QList<int> cuts;
    // A block of 0 leaves the list empty. Otherwise the cuts are multiples of the block, such as
    // 16384 and 32768, and feed() adds the end of the stream.
    for (int at = block; block > 0 && at < stream.size(); at += block)
        cuts << at;
    QList<QByteArray> bodies;
    const QStringList parts = feed(stream, cuts, WZStreamFramer::kDefaultMaxPartSize, Taking(taking), &bodies);
    // For parts taken over, `bodies` was refilled from their buffers after the last block, so this
    // also proves that later parts left them alone.
    QCOMPARE(bodies, expected);
    QCOMPARE(parts.filter(QStringLiteral("padding not zeroed")), QStringList());
}

// No application object is created: the framer is driven by direct calls and these tests need no
// event loop.
QTEST_APPLESS_MAIN(TestWZStreamFramer)
#include "tst_wzstreamframer.moc"
