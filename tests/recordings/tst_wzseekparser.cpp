/*
 * Feeds text lines to a WZSeekParser and checks the records that come out, above all their
 * offsets, which are the running sum of the byte counts on the lines before. Most tests go through
 * parse(), which cuts the bytes into pieces, feeds them in order, calls finish() and hands the
 * parser to describe(), so a whole result compares as one short string. The table-driven tests
 * take their rows from the _data slot of the same name. Settings are applied before the first
 * feed(), and results are read only after finish(), since a last line without a break is complete
 * only then.
 */
#include "wzseekparser.h"

#include <QtTest>

// Seek lines fed as bytes: whole, split at every offset and byte by byte, the
// records and their offsets must come out the same.
class TestWZSeekParser : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data is called first
    // to fill the rows of its namesake. A helper declared here would be run as a test too, so the
    // helpers are free functions below.
    void lines_data();
    void lines();
    void split_anywhere();
    void each_record_has_its_own_texts_data();
    void each_record_has_its_own_texts();
    void a_changed_record_leaves_the_others();
    void one_stream_kept_data();
    void one_stream_kept();
    void long_line_comes_in_pieces();
    void past_the_data_end_and_2_gib();
    void stop_after_current_line();
    void large_files_keep_64_bit_offsets();
};

namespace {

using Type = RecordingLayout::StreamType;

// "offset+size@stream" per record, then "|broken=N" when the list ended.
QString describe(const WZSeekParser &parser)
{
    // The broken number counts lines from 1 and includes lines that gave no record. With no record
    // at all the text begins with the bar, as in "|broken=1".
    QStringList out;
    for (const WZFrame &f : parser.records())
        out << QStringLiteral("%1+%2@%3").arg(f.get_offset()).arg(f.get_size()).arg(f.get_streamid());
    QString text = out.join(QLatin1Char(' '));
    if (parser.broken())
        text += QStringLiteral("|broken=%1").arg(parser.broken_line_number());
    return text;
}

// Cuts are positions in the bytes, in ascending order and no larger than the size, because each
// piece runs from the previous cut to the next. A data_size of -1 leaves the length of the data
// file out of the check.
QString parse(const QByteArray &bytes, Type type, const QList<int> &cuts = {}, qint64 data_size = -1)
{
    WZSeekParser parser(type, data_size);
    qsizetype from = 0;
    // The size is added as a last cut so the tail is fed as well. A cut at 0 or at the size makes
    // an empty piece, which must change nothing.
    for (int cut : cuts + QList<int>{int(bytes.size())}) {
        parser.feed(bytes.constData() + from, cut - from);
        from = cut;
    }
    parser.finish();
    return describe(parser);
}

// Six fields: a 17-digit stamp down to the millisecond, stream, codec, size, key flag and byte
// count. The counts 100, 50 and 30 differ, so a wrong sum shows which line was lost: the blocks of
// V1 + V2 + V3 start at 0, 100 and 150.
const QByteArray V1 = "20240312101500000:video1:frame/h264:1920x1080:1:100\n";
const QByteArray V2 = "20240312101500200:video1:frame/h264:1920x1080:0:50\n";
const QByteArray V3 = "20240312101500400:video2:frame/h264:640x360:0:30\n";

} // namespace

// Column names and types must match the QFETCH calls in lines(). The stream type travels as an int
// and is cast back there.
void TestWZSeekParser::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    const int video = int(Type::Video);
    const int audio = int(Type::Audio);
    QTest::newRow("three blocks back to back") << V1 + V2 + V3 << video << "0+100@1 100+50@1 150+30@2";
    // Without its break the second line cannot be known to be complete during feed(); finish() has
    // to deliver it.
    QTest::newRow("no final line break") << V1 + V2.chopped(1) << video << "0+100@1 100+50@1";
    QTest::newRow("CRLF line ends") << QByteArray(V1).replace("\n", "\r\n") + QByteArray(V2).replace("\n", "\r\n")
                                    << video << "0+100@1 100+50@1";
    QTest::newRow("empty file") << QByteArray() << video << "";
    // A blank line has no byte count, so it ends the list like any other line whose count is
    // missing.
    QTest::newRow("only blank lines end the list at once") << QByteArray("\n\n") << video << "|broken=1";
    QTest::newRow("seventh field ignored")
        << QByteArray("20240312101500000:video1:frame/h264:1920x1080:1:100:extra\n") + V2 << video << "0+100@1 100+50@1";
    // The byte count is what places every later block: a count that does not
    // read ends the list rather than shift the blocks after it.
    QTest::newRow("byte count abc ends the list")
        << V1 + "20240312101500100:video1:frame/h264:1920x1080:0:abc\n" + V2 << video << "0+100@1|broken=2";
    QTest::newRow("empty byte count ends the list")
        << V1 + "20240312101500100:video1:frame/h264:1920x1080:0:\n" + V2 << video << "0+100@1|broken=2";
    QTest::newRow("five fields: the count is missing")
        << V1 + "20240312101500100:video1:frame/h264:1920x1080:0\n" + V2 << video << "0+100@1|broken=2";
    QTest::newRow("negative count ends the list")
        << V1 + "20240312101500100:video1:frame/h264:1920x1080:0:-5\n" + V2 << video << "0+100@1|broken=2";
    // 4294967396 is 2^32 + 100: cut down to 32 bits it would pass for a plausible count of 100.
    QTest::newRow("count past 32 bits ends the list")
        << V1 + "20240312101500100:video1:frame/h264:1920x1080:0:4294967396\n" + V2 << video << "0+100@1|broken=2";
    // A line rejected for its time still occupies its bytes.
    QTest::newRow("14-digit timestamp skipped, its bytes kept")
        << V1 + "20240312101500:video1:frame/h264:1920x1080:0:70\n" + V2 << video << "0+100@1 170+50@1";
    // Month 13 has the right number of digits, so the date itself has to be checked. The next
    // block starts at 100 + 70 = 170.
    QTest::newRow("impossible date skipped, its bytes kept")
        << V1 + "20241332101500000:video1:frame/h264:1920x1080:0:70\n" + V2 << video << "0+100@1 170+50@1";
    QTest::newRow("empty timestamp skipped, its bytes kept")
        << V1 + ":video1:frame/h264:1920x1080:0:7\n" + V2 << video << "0+100@1 107+50@1";
    QTest::newRow("sound lines")
        << QByteArray("20240312101500000:audio1:audio/aac:400\n20240312101501000:audio1:audio/aac:380\n") << audio
        << "0+400@1 400+380@1";
    // A sound line has four fields with the count in the fourth; here 380 stands in the third,
    // where the codec belongs.
    QTest::newRow("sound line with three fields ends the list")
        << QByteArray("20240312101500000:audio1:audio/aac:400\n20240312101501000:audio1:380\n") << audio
        << "0+400@1|broken=2";
    QTest::newRow("stream 11 keeps its id") << QByteArray("20240312101500000:video11:frame/h264:64x64:1:9\n") << video
                                            << "0+9@11";
    // The result is empty but not broken: with this type even a well-formed line leaves no trace.
    QTest::newRow("a data file path gives nothing") << V1 << int(Type::None) << "";
    // Lines alike, read past their repeated fields.
    QTest::newRow("repeated fields, a spaced count")
        << V2 + "20240312101500300:video1:frame/h264:1920x1080:0: 60 \n" + V2 << video << "0+50@1 50+60@1 110+50@1";
    QTest::newRow("repeated fields, a seventh one")
        << V2 + "20240312101500300:video1:frame/h264:1920x1080:0:60:x\n" + V2 << video << "0+50@1 50+60@1 110+50@1";
    QTest::newRow("repeated fields, a count that does not read")
        << V2 + "20240312101500300:video1:frame/h264:1920x1080:0:6a\n" + V2 << video << "0+50@1|broken=2";
    QTest::newRow("repeated fields, an empty count")
        << V2 + "20240312101500300:video1:frame/h264:1920x1080:0:\n" + V2 << video << "0+50@1|broken=2";
    // 2147483648 is 2^31, one more than a signed 32-bit count can hold.
    QTest::newRow("repeated fields, a count past 32 bits")
        << V2 + "20240312101500300:video1:frame/h264:1920x1080:0:2147483648\n" + V2 << video << "0+50@1|broken=2";
    // 50 + 2147483597 is 2147483647, so the block ends exactly at 2^31-1 and is still kept.
    QTest::newRow("repeated fields, the largest count")
        << V2 + "20240312101500300:video1:frame/h264:1920x1080:0:2147483597\n" << video << "0+50@1 50+2147483597@1";
    QTest::newRow("repeated fields, no count")
        << V2 + "20240312101500300:video1:frame/h264:1920x1080:0\n" + V2 << video << "0+50@1|broken=2";
    QTest::newRow("repeated fields after a line break in the stamp")
        << V2 + "2024031210150030\n:video1:frame/h264:1920x1080:0:60\n" + V2 << video << "0+50@1|broken=2";
    QTest::newRow("kinds in turn") << V1 + V2 + V3 + V1 + V3 + V2 << video
                                   << "0+100@1 100+50@1 150+30@2 180+100@1 280+30@2 310+50@1";
    // A stamp of the minute of the line before is still checked whole.
    QTest::newRow("second 60 after its minute, skipped")
        << V2 + "20240312101560000:video1:frame/h264:1920x1080:0:70\n" + V2 << video << "0+50@1 120+50@1";
    QTest::newRow("a letter in the milliseconds, skipped")
        << V2 + "2024031210150030x:video1:frame/h264:1920x1080:0:70\n" + V2 << video << "0+50@1 120+50@1";
    QTest::newRow("hour 24 after its date, skipped")
        << V2 + "20240312241500300:video1:frame/h264:1920x1080:0:70\n" + V2 << video << "0+50@1 120+50@1";
    // The day must be checked against its own year: 2023 has no 29 February, 2024 does. The third
    // line shares month and day with the rejected one and must still be accepted, at 50 + 70 =
    // 120.
    QTest::newRow("29 February of a common year, skipped")
        << QByteArray("20230228101500000:video1:frame/h264:1920x1080:0:50\n"
                      "20230229101500000:video1:frame/h264:1920x1080:0:70\n"
                      "20240229101500000:video1:frame/h264:1920x1080:0:50\n")
        << video << "0+50@1 120+50@1";
}

void TestWZSeekParser::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QCOMPARE(parse(bytes, Type(type)), expected);
    // Fed a byte at a time, no line is seen whole before its break.
    QList<int> every;
    // For empty bytes this adds no cut, and parse() then makes a single empty feed.
    for (int i = 1; i < bytes.size(); ++i)
        every << i;
    QCOMPARE(parse(bytes, Type(type), every), expected);
    // Every record holds the stamp of its own line.
    WZSeekParser parser{Type(type)};
    parser.feed(bytes);
    parser.finish();
    // The search moves past each line it finds, so two records with equal stamps are matched to
    // two successive lines, and records out of order fail. The colon and the check for a preceding
    // break make sure that a whole stamp at the start of a line was found.
    qsizetype at = 0;
    for (const WZFrame &f : parser.records()) {
        const qsizetype line = bytes.indexOf(f.get_timestamp().toLatin1() + ':', at);
        QVERIFY2(line >= 0 && (line == 0 || bytes.at(line - 1) == '\n'), qPrintable(f.get_timestamp()));
        at = line + 1;
    }
}

void TestWZSeekParser::split_anywhere()
{
    const QByteArray bytes = V1 + "20240312101500:video1:frame/h264:1920x1080:0:70\r\n" + V2 + V3
                             + "20240312101500600:video1:frame/h264:1920x1080:0:x\n" + V1;
    const QString whole = parse(bytes, Type::Video);
    QCOMPARE(whole, QStringLiteral("0+100@1 170+50@1 220+30@2|broken=5"));
    for (int cut = 0; cut <= bytes.size(); ++cut)
        QCOMPARE(parse(bytes, Type::Video, {cut}), whole);
    QList<int> every;
    for (int i = 1; i < bytes.size(); ++i)
        every << i;
    QCOMPARE(parse(bytes, Type::Video, every), whole);

    // The fields of one record.
    WZSeekParser parser(Type::Video);
    parser.feed(V1);
    parser.finish();
    // value(0) gives a default record if the list is empty, so the comparisons fail instead of
    // reading out of bounds.
    const WZFrame f = parser.records().value(0);
    QCOMPARE(f.get_timestamp(), QStringLiteral("20240312101500000"));
    QCOMPARE(f.get_content_type(), QStringLiteral("frame/h264"));
    QCOMPARE(f.get_framesize(), QStringLiteral("1920x1080"));
    QCOMPARE(f.get_keyframe(), QStringLiteral("1"));
    QCOMPARE(f.get_stream_type(), QStringLiteral("video"));
}

void TestWZSeekParser::each_record_has_its_own_texts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    // Lines of a day repeat their texts; the records must not take a
    // neighbour's when they change, come back or take turns.
    const auto line = [](int tenth, const char *stream, const char *codec, const char *size, const char *key) {
        // The last five digits are seconds and milliseconds: tenth 0 gives 10000, or 10.000 s, and
        // tenth 11 gives 11100, or 11.100 s. Stamps therefore stay valid and 17 digits long.
        return QByteArray("202403121015") + QByteArray::number(10000 + tenth * 100).right(5) + ':' + stream + ':'
               + codec + ':' + size + ':' + key + ":10\n";
    };
    QByteArray five;
    QStringList five_expected;
    // Streams repeat every five lines and key flags every three, so the texts do not change
    // together: stream 1 comes at i = 0, 5 and 10 with flags 1, 0 and 0.
    for (int i = 0; i < 12; ++i) {
        const QByteArray id = QByteArray::number(i % 5 + 1);
        five += line(i, "video" + id, "frame/h264", "64x64", i % 3 ? "0" : "1");
        five_expected << QStringLiteral("%1/frame/h264/64x64/%2").arg(i % 5 + 1).arg(i % 3 ? 0 : 1);
    }
    QTest::newRow("five streams in turn") << five << int(Type::Video) << five_expected.join(QLatin1Char(' '));
    QTest::newRow("size and codec change and come back")
        << line(0, "video1", "frame/h264", "1920x1080", "1") + line(1, "video1", "frame/H.265", "640x360", "1")
               + line(2, "video1", "frame/H.265", "640x360", "0") + line(3, "video1", "frame/h264", "1920x1080", "0")
        << int(Type::Video)
        << "1/frame/h264/1920x1080/1 1/frame/H.265/640x360/1 1/frame/H.265/640x360/0 1/frame/h264/1920x1080/0";
    // The id is what remains once each "video" is removed, before or after the number and even
    // when doubled, so all three lines belong to stream 2.
    QTest::newRow("the stream word goes wherever it stands")
        << line(0, "video2", "frame/h264", "64x64", "1") + line(1, "2video", "frame/h264", "64x64", "0")
               + line(2, "videovideo2", "frame/h264", "64x64", "0")
        << int(Type::Video) << "2/frame/h264/64x64/1 2/frame/h264/64x64/0 2/frame/h264/64x64/0";
    // Comparing only the length of the previous flag would take "10" for a repeated "1"; the third
    // line checks the way back.
    QTest::newRow("a key flag that begins with the one before")
        << line(0, "video1", "frame/h264", "64x64", "1") + line(1, "video1", "frame/h264", "64x64", "10")
               + line(2, "video1", "frame/h264", "64x64", "1")
        << int(Type::Video) << "1/frame/h264/64x64/1 1/frame/h264/64x64/10 1/frame/h264/64x64/1";
    QTest::newRow("sound lines keep no size nor key")
        << QByteArray("20240312101500000:audio1:audio/aac:400\n20240312101501000:audio2:audio/aac:380\n")
        << int(Type::Audio) << "1/audio/aac//audio 2/audio/aac//audio";
}

void TestWZSeekParser::each_record_has_its_own_texts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QString, expected);
    // Whole, and byte by byte through the line buffer.
    for (const qsizetype piece : {bytes.size(), qsizetype(1)}) {
        WZSeekParser parser{Type(type)};
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            parser.feed(bytes.constData() + at, qMin(piece, bytes.size() - at));
        parser.finish();
        QStringList got;
        for (const WZFrame &f : parser.records()) {
            // The last part is the key flag for video but the stream type for sound, which is why
            // the sound rows end in "audio" after an empty size.
            got << f.get_streamid() + QLatin1Char('/') + f.get_content_type() + QLatin1Char('/') + f.get_framesize()
                       + QLatin1Char('/') + (type == int(Type::Video) ? f.get_keyframe() : f.get_stream_type());
        }
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }
}

// Records parsed from lines alike hold the same texts: a record changed
// afterwards, by any setter, changes alone.
void TestWZSeekParser::a_changed_record_leaves_the_others()
{
    WZSeekParser parser(Type::Video);
    parser.set_record_texts(QStringLiteral("/rec/1_a.wzvideo"), QStringLiteral("CAMERA 1"));
    // The replacements touch only the stamp, so the three lines are otherwise identical, the case
    // in which records may share texts.
    parser.feed(V2 + QByteArray(V2).replace("500200", "500300") + QByteArray(V2).replace("500200", "500400"));
    parser.finish();
    QList<WZFrame> records = parser.take_records();
    QCOMPARE(records.size(), 3);
    // The double slash is the separator followed by the leading slash of the path.
    const QString texts = QStringLiteral("1/frame/h264/1920x1080/0//rec/1_a.wzvideo/CAMERA 1/video");
    const auto texts_of = [](const WZFrame &f) {
        return QStringList{f.get_streamid(),   f.get_content_type(), f.get_framesize(), f.get_keyframe(),
                           f.get_filepath(),   f.get_camera_name(),  f.get_stream_type()}
            .join(QLatin1Char('/'));
    };
    // The middle record is changed so that a leak in either direction would show in a neighbour.
    // The reference stays valid because the list is not resized.
    WZFrame &f = records[1];
    f.set_streamid(QStringLiteral("2"));
    f.set_content_type(QStringLiteral("hevc"));
    f.set_framesize(QStringLiteral("64x64"));
    f.set_keyframe(QStringLiteral("1"));
    f.set_filepath(QStringLiteral("/other.wzvideo"));
    f.set_camera_name(QStringLiteral("Porte"));
    f.set_stream_type(QStringLiteral("audio"));
    // A stamp set by hand need not be 17 digits; longer text must come back whole.
    f.set_timestamp(QStringLiteral("20240312101500300 and more"));
    QCOMPARE(texts_of(f), QStringLiteral("2/hevc/64x64/1//other.wzvideo/Porte/audio"));
    QCOMPARE(f.get_timestamp(), QStringLiteral("20240312101500300 and more"));
    QCOMPARE(texts_of(records[0]), texts);
    QCOMPARE(texts_of(records[2]), texts);
    QCOMPARE(records[0].get_timestamp(), QStringLiteral("20240312101500200"));
    QCOMPARE(records[2].get_timestamp(), QStringLiteral("20240312101500400"));

    // A copy keeps what it was given; an empty text stays empty, not null.
    const WZFrame copy = f;
    f.set_timestamp(QStringLiteral(""));
    f.set_filepath(QStringLiteral(""));
    QVERIFY(!f.get_timestamp().isNull() && f.get_timestamp().isEmpty());
    QVERIFY(!f.get_filepath().isNull() && f.get_filepath().isEmpty());
    QCOMPARE(copy.get_filepath(), QStringLiteral("/other.wzvideo"));
    QCOMPARE(copy.get_timestamp(), QStringLiteral("20240312101500300 and more"));
    QVERIFY(WZFrame().get_timestamp().isNull());
    QVERIFY(WZFrame().get_streamid().isNull());
}

void TestWZSeekParser::one_stream_kept_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    // The offsets count the lines of the streams left out.
    QTest::newRow("stream 2") << "2" << "150+30@2";
    // The last line starts at 100 + 50 + 30 = 180: the 30 bytes of stream 2 count although its
    // record is left out.
    QTest::newRow("stream 1") << "1" << "0+100@1 100+50@1 180+10@1";
    QTest::newRow("a stream not there") << "3" << "";
    QTest::newRow("every stream") << QString() << "0+100@1 100+50@1 150+30@2 180+10@1";
}

void TestWZSeekParser::one_stream_kept()
{
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    const QByteArray bytes = V1 + V2 + V3 + "20240312101500600:video1:frame/H.265:1920x1080:0:10\n";
    for (const qsizetype piece : {bytes.size(), qsizetype(1)}) {
        WZSeekParser parser(Type::Video);
        parser.set_wanted_stream(wanted);
        // Content types are then reported under decoder names: frame/h264 becomes libx264 and
        // frame/H.265 becomes hevc. Only the line at offset 180 has the latter.
        parser.set_decoder_names(true);
        parser.set_record_texts(QStringLiteral("/rec/1_a.wzvideo"), QStringLiteral("CAMERA 1"));
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            parser.feed(bytes.constData() + at, qMin(piece, bytes.size() - at));
        parser.finish();
        QCOMPARE(describe(parser), expected);
        // The stream list is independent of the filter: it names each id once, including those
        // whose records were left out, even when stream 3 is wanted and no record is kept.
        QCOMPARE(parser.streams(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        for (const WZFrame &f : parser.records()) {
            QCOMPARE(f.get_content_type(), f.get_offset() == 180 ? QStringLiteral("hevc") : QStringLiteral("libx264"));
            QCOMPARE(f.get_filepath(), QStringLiteral("/rec/1_a.wzvideo"));
            QCOMPARE(f.get_camera_name(), QStringLiteral("CAMERA 1"));
            QCOMPARE(f.get_in_range(), 1);
        }
    }
}

void TestWZSeekParser::long_line_comes_in_pieces()
{
    // 600 bytes without a line break: a 511-byte piece, then the rest, each
    // taken as a line; neither reads, so the list ends at the first.
    const QByteArray lng = "20240312101500000:video1:frame/h264:1920x1080:1:" + QByteArray(552, '7') + "\n";
    WZSeekParser parser(Type::Video);
    parser.feed(V1 + lng + V2);
    parser.finish();
    QCOMPARE(describe(parser), QStringLiteral("0+100@1|broken=2"));

    // A line of exactly 511 bytes before its break leaves the break alone.
    QByteArray exact = "20240312101500000:video1:frame/h264";
    // The start is 35 bytes and the ending 16, so 460 letters fill the codec field up to 511.
    exact += QByteArray(511 - exact.size() - 16, 'x') + ":1920x1080:1:100";
    QCOMPARE(exact.size(), 511);
    for (int cut = 0; cut <= 520; cut += 13)
        QCOMPARE(parse(exact + "\n" + V2, Type::Video, {cut}), QStringLiteral("0+100@1|broken=2"));
    // Leading zeros are still a count.
    QCOMPARE(parse("20240312101500000:video1:frame/h264:64x64:1:000000000000042\n", Type::Video),
             QStringLiteral("0+42@1"));
}

void TestWZSeekParser::past_the_data_end_and_2_gib()
{
    // Data file of 160 bytes: the third block ends at 180.
    QCOMPARE(parse(V1 + V2 + V3, Type::Video, {}, 160), QStringLiteral("0+100@1 100+50@1"));
    QCOMPARE(parse(V1 + V2 + V3, Type::Video, {}, 180), QStringLiteral("0+100@1 100+50@1 150+30@2"));

    // Offsets sum in 64 bits: two blocks of 2^31-1 bytes, then one of 1.
    const QByteArray big = "20240312101500000:video1:frame/h264:1920x1080:1:2147483647\n";
    const QByteArray one = "20240312101500100:video1:frame/h264:1920x1080:0:1\n";
    WZSeekParser parser(Type::Video);
    parser.feed(big + big + one);
    parser.finish();
    QCOMPARE(describe(parser), QStringLiteral("0+2147483647@1"));
    // The second big block and the small one lie beyond 2^31-1, so they are counted here instead
    // of becoming records. Their sizes still advance the next offset: 2 * 2147483647 + 1 =
    // 4294967295.
    QCOMPARE(parser.past_end_count(), 2);
    QCOMPARE(parser.next_offset(), Q_INT64_C(4294967295));
}

void TestWZSeekParser::stop_after_current_line()
{
    std::atomic_bool stop{false};
    WZSeekParser parser(Type::Video);
    // The parser gets a pointer to the flag, so a later change is seen without another call. The
    // flag is declared first and therefore outlives the parser.
    parser.set_stop_flag(&stop);
    parser.feed(V1);
    stop = true;
    parser.feed(V2 + V3);
    parser.finish();
    // Nothing from the second feed() appears, and a stop is not reported as a broken list.
    QCOMPARE(describe(parser), QStringLiteral("0+100@1"));
}

void TestWZSeekParser::large_files_keep_64_bit_offsets()
{
    const QByteArray big = "20240312101500000:video1:frame/h264:1920x1080:1:2147483647\n";
    const QByteArray one = "20240312101500100:video1:frame/h264:1920x1080:0:1\n";
    WZSeekParser parser(Type::Video);
    // The same three lines as in the 2 GiB test above, but in this mode no block is dropped for
    // lying past 2^31-1.
    parser.set_large_files(true);
    parser.feed(big + big + one);
    parser.finish();
    QCOMPARE(parser.past_end_count(), 0);
    QCOMPARE(parser.take_records().size(), 3);
    // The full offsets come in a list of their own, one for each record and in the same order. The
    // last, 4294967294, would not fit in a signed 32-bit number.
    QCOMPARE(parser.take_offsets(), (QList<qint64>{0, Q_INT64_C(2147483647), Q_INT64_C(4294967294)}));
}

// Runs the tests without creating an application object. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file; without it the class's meta-object code
// would be missing at link time.
QTEST_APPLESS_MAIN(TestWZSeekParser)
#include "tst_wzseekparser.moc"
