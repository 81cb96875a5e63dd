/*
 * Feeds JSON text to JSONparser and checks what its readers return, from plain values through page
 * messages to archive file lists. The rule behind most rows is that a reader does not convert: a
 * value of the wrong kind or outside the range of int gives the caller's default, an empty text or
 * a fixed marker number. The archive slots also count log lines through LogCapture, since the
 * records themselves do not tell which entries were renamed or refused. Every slot builds its own
 * parser, so the slots do not depend on each other.
 */
#include "jsonparser.h"

#include "../support/logcapture.h"
#include "downloadfilerecord.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTest>

// Generic reading rules, the page message id readers and the archive reply.
class TestJsonParser : public QObject
{
    Q_OBJECT
private slots:
    void parseObject_data();
    void parseObject();
    void conversions_data();
    void conversions();
    void overlayVideoId_data();
    void overlayVideoId();
    void snapshotMessage_data();
    void snapshotMessage();
    void archiveCounts_data();
    void archiveCounts();
    void archiveNames_data();
    void archiveNames();
    void archiveRecordFields();
};

// Text that does not parse gives an empty object without a message, so a typing error in test data
// shows up as missing fields or records.
static QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

void TestJsonParser::parseObject_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("parseError");

    QTest::newRow("object") << "{\"a\":1,\"b\":\"x\"}" << 2 << false;
    // An array is valid JSON, so no parse error is set although the result is an empty object.
    // Zero keys alone do not tell a caller that parsing failed.
    QTest::newRow("array") << "[1,2,3]" << 0 << false;
    QTest::newRow("empty text") << "" << 0 << true;
    QTest::newRow("garbage") << "{\"a\":" << 0 << true;
    // 1e999 is beyond the range of a double; the whole document is refused, not just this value.
    QTest::newRow("number overflow") << "{\"a\":1e999}" << 0 << true;
    QTest::newRow("utf-8 key") << QString::fromUtf8("{\"clé\":\"é\"}") << 1 << false;
}

void TestJsonParser::parseObject()
{
    QFETCH(QString, text);
    QFETCH(int, keys);
    QFETCH(bool, parseError);
    JSONparser parser;
    QJsonParseError error;
    // Set by hand so that the check below has a defined value even if a successful parse leaves
    // the record untouched.
    error.error = QJsonParseError::NoError;
    const QJsonObject o = parser.parse_json_object(text, &error);
    QCOMPARE(o.size(), keys);
    // Reduced to yes or no, so the rows do not depend on which error code Qt picks.
    QCOMPARE(error.error != QJsonParseError::NoError, parseError);
    QCOMPARE(parser.parse_json_object(text).size(), keys); // without error record
}

// Each conversion against every JSON kind, including numbers outside 32 bits.
void TestJsonParser::conversions_data()
{
    // The value column is raw JSON, quotes included; the other columns give what each reader must
    // make of that same value.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("real");
    QTest::addColumn<bool>("flag");

    // defaults used below: integer -1, real -2.5, flag true
    QTest::newRow("string") << "\"12\"" << "12" << -1 << -2.5 << true;
    QTest::newRow("empty string") << "\"\"" << "" << -1 << -2.5 << true;
    QTest::newRow("whole number") << "12" << "" << 12 << 12.0 << true;
    QTest::newRow("negative") << "-7" << "" << -7 << -7.0 << true;
    // Fractions are not cut to fit: read_int gives its default -1, not 12, while read_real returns
    // 12.9.
    QTest::newRow("fraction") << "12.9" << "" << -1 << 12.9 << true;
    QTest::newRow("int max") << "2147483647" << "" << 2147483647 << 2147483647.0 << true;
    // Written as a subtraction because 2147483648 does not fit an int; the plain literal would
    // have a wider type than the int column accepts.
    QTest::newRow("int min") << "-2147483648" << "" << int(-2147483647 - 1) << -2147483648.0 << true;
    // One above the largest int gives the default instead of wrapping round to -2147483648;
    // read_real still returns the full number.
    QTest::newRow("above int") << "2147483648" << "" << -1 << 2147483648.0 << true;
    QTest::newRow("below int") << "-2147483649" << "" << -1 << -2147483649.0 << true;
    // A double cannot hold this number exactly. The expected literal and the value read both round
    // to 9223372036854775808, so they agree.
    QTest::newRow("int64 max") << "9223372036854775807" << "" << -1 << 9223372036854775807.0 << true;
    QTest::newRow("huge") << "1e300" << "" << -1 << 1e300 << true;
    QTest::newRow("true") << "true" << "" << -1 << -2.5 << true;
    // With a default of true, this is the row that proves a flag is really read.
    QTest::newRow("false") << "false" << "" << -1 << -2.5 << false;
    // The text "false" is a string, not a boolean, so the flag keeps its default true.
    QTest::newRow("string true") << "\"false\"" << "false" << -1 << -2.5 << true;
    QTest::newRow("null") << "null" << "" << -1 << -2.5 << true;
    QTest::newRow("object") << "{\"x\":1}" << "" << -1 << -2.5 << true;
    QTest::newRow("array") << "[1]" << "" << -1 << -2.5 << true;
    // A null QString stands for an absent key, unlike the row above with the JSON value null.
    QTest::newRow("missing") << QString() << "" << -1 << -2.5 << true;
}

void TestJsonParser::conversions()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(double, real);
    QFETCH(bool, flag);

    // Tests isNull(), not isEmpty(), to pick out the absent key. Otherwise the fragment is put
    // under k, so 12 gives {"k":12}.
    const QString doc = value.isNull() ? QStringLiteral("{}") : QStringLiteral("{\"k\":%1}").arg(value);
    const QJsonObject o = QJsonDocument::fromJson(doc.toUtf8()).object();
    JSONparser parser;
    QCOMPARE(parser.get_value_string(o, "k"), text);
    // An empty string counts as no text here: read_text gives "d" for it, just as for a wrong
    // kind, where get_value_string gives "".
    QCOMPARE(JSONparser::read_text(o, "k", "d"), text.isEmpty() ? QStringLiteral("d") : text);
    QCOMPARE(JSONparser::read_int(o, "k", -1), integer);
    // Follows the same rules as read_int and only then turns into text, so 12.9 gives "-1".
    QCOMPARE(JSONparser::read_number_text(o, "k", -1), QString::number(integer));
    // QCOMPARE allows a tiny relative difference between doubles, so this is not a bit-for-bit
    // check.
    QCOMPARE(JSONparser::read_real(o, "k", -2.5), real);
    QCOMPARE(JSONparser::read_flag(o, "k", true), flag);
    // Only the row whose value is [1] may give a filled array, and in the next line only {"x":1} a
    // filled object.
    QCOMPARE(JSONparser::read_array(o, "k").isEmpty(), value != "[1]");
    QCOMPARE(JSONparser::read_object(o, "k").isEmpty(), value != "{\"x\":1}");
}

void TestJsonParser::overlayVideoId_data()
{
    // -99 means that the message holds no usable id. It cannot be -1, because "show all" sends
    // that as a real id, and 0 is a real id too.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("id");

    QTest::newRow("unload") << R"({"mesg_type":"video_overlay_unload","video_id":3})" << 3;
    QTest::newRow("hide") << R"({"mesg_type":"video_overlay_hide","video_id":0})" << 0;
    QTest::newRow("show all") << R"({"mesg_type":"video_overlay_show","video_id":-1})" << -1;
    QTest::newRow("show no id") << R"({"mesg_type":"video_overlay_show"})" << -99;
    // Digits in a string are not converted, and the next row shows that 3.5 is not cut to 3;
    // either would act on a video the page did not name clearly.
    QTest::newRow("id as digits") << R"({"mesg_type":"video_overlay_hide","video_id":"3"})" << -99;
    QTest::newRow("id fraction") << R"({"mesg_type":"video_overlay_hide","video_id":3.5})" << -99;
    QTest::newRow("id huge") << R"({"mesg_type":"video_overlay_hide","video_id":1e20})" << -99;
    QTest::newRow("id int64") << R"({"mesg_type":"video_overlay_hide","video_id":9223372036854775807})" << -99;
    // The type decides before the id is looked at: a valid id 3 is ignored for a load message, and
    // also when the type differs only in case.
    QTest::newRow("other type") << R"({"mesg_type":"video_overlay_load","video_id":3})" << -99;
    QTest::newRow("case differs") << R"({"mesg_type":"Video_overlay_hide","video_id":3})" << -99;
    QTest::newRow("type not text") << R"({"mesg_type":7,"video_id":3})" << -99;
    QTest::newRow("empty") << "{}" << -99;
}

void TestJsonParser::overlayVideoId()
{
    QFETCH(QString, message);
    QFETCH(int, id);
    JSONparser parser;
    QCOMPARE(parser.get_overlay_video_id(parser.parse_json_object(message)), id);
}

void TestJsonParser::snapshotMessage_data()
{
    // Here a missing or unusable id reads as -1, not as the -99 of the overlay reader, so results
    // of the two must not be compared with the same marker.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("id");

    QTest::newRow("full")
        << R"({"mesg_type":"video_overlay_snapshot","snapshot_type":"full","snapshot_upload_uri":"/up","video_id":4})"
        << "full" << "/up" << 4;
    QTest::newRow("no id") << R"({"mesg_type":"video_overlay_snapshot"})" << "" << "" << -1;
    QTest::newRow("wrong kinds")
        << R"({"mesg_type":"video_overlay_snapshot","snapshot_type":1,"snapshot_upload_uri":[],"video_id":"4"})"
        << "" << "" << -1;
    // -3e10 lies far below the smallest int, so it counts as no id.
    QTest::newRow("huge id") << R"({"mesg_type":"video_overlay_snapshot","video_id":-3e10})" << "" << "" << -1;
    // All fields are well formed, but the message is not a snapshot. Each of the three getters has
    // to check the type itself, as each is called on its own.
    QTest::newRow("other type")
        << R"({"mesg_type":"video_overlay_show","snapshot_type":"full","snapshot_upload_uri":"/up","video_id":4})"
        << "" << "" << -1;
}

void TestJsonParser::snapshotMessage()
{
    QFETCH(QString, message);
    QFETCH(QString, type);
    QFETCH(QString, uri);
    QFETCH(int, id);
    JSONparser parser;
    const QJsonObject m = parser.parse_json_object(message);
    QCOMPARE(parser.get_snapshot_type(m), type);
    QCOMPARE(parser.get_snapshot_upload_uri(m), uri);
    QCOMPARE(parser.get_snapshot_video_id(m), id);
}

void TestJsonParser::archiveCounts_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("nbfiles");
    QTest::addColumn<QString>("datasize");

    QTest::newRow("strings") << R"({"wzdownload_nbfiles":"3","wzdownload_datasize":"1024"})" << "3" << "1024";
    // Counts are handed on as text and JSON numbers are not turned into text: 3 gives an empty
    // string, the same as a missing key.
    QTest::newRow("numbers") << R"({"wzdownload_nbfiles":3,"wzdownload_datasize":1024})" << "" << "";
    QTest::newRow("missing") << "{}" << "" << "";
}

void TestJsonParser::archiveCounts()
{
    QFETCH(QString, reply);
    QFETCH(QString, nbfiles);
    QFETCH(QString, datasize);
    JSONparser parser;
    const QJsonObject o = parser.parse_json_object(reply);
    QCOMPARE(parser.get_download_nbfiles(o), nbfiles);
    QCOMPARE(parser.get_download_datasize(o), datasize);
}

// File names as the reply gives them, the names the records get, and the
// number of log lines for renamed and refused entries.
void TestJsonParser::archiveNames_data()
{
    QTest::addColumn<bool>("tar");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("renamed");
    QTest::addColumn<int>("refused");

    // The folder part is dropped first, so all three entries become a.mp4. The second and third
    // get _1 and _2 in front of the suffix, which makes two log lines.
    QTest::newRow("tar same name in folders") << true << QStringList{"x/a.mp4", "y/a.mp4", "a.mp4"}
                                              << QStringList{"a.mp4", "a_1.mp4", "a_2.mp4"} << 2 << 0;
    QTest::newRow("tar without suffix") << true << QStringList{"README", "d/README"}
                                        << QStringList{"README", "README_1"} << 1 << 0;
    // Everything from the last dot on counts as suffix, so the base of .hidden is empty and the
    // number lands in front of the dot.
    QTest::newRow("tar hidden") << true << QStringList{".hidden", "d/.hidden"}
                                << QStringList{".hidden", "_1.hidden"} << 1 << 0;
    // Names in a tar list must differ in their base, not only as a whole: a.mkv is renamed because
    // a is already taken by a.mp4.
    QTest::newRow("tar same base other suffix") << true << QStringList{"a.mp4", "a.mkv"}
                                                << QStringList{"a.mp4", "a_1.mkv"} << 1 << 0;
    // Generated names count as taken. The second entry becomes a_1.mp4, so the third, which really
    // has that name, moves on to a_1_1.mp4.
    QTest::newRow("tar generated name comes later") << true << QStringList{"a.mp4", "a.mp4", "a_1.mp4"}
                                                    << QStringList{"a.mp4", "a_1.mp4", "a_1_1.mp4"} << 2 << 0;
    // The counter passes over names in use: a_1 is taken, so the duplicate becomes a_2.mp4. The
    // skipped try leaves no log line, hence a count of 1.
    QTest::newRow("tar later duplicate skips a taken name")
        << true << QStringList{"a_1.mp4", "a.mp4", "a.mp4"}
        << QStringList{"a_1.mp4", "a.mp4", "a_2.mp4"} << 1 << 0;
    // Percent signs in a name are text, not placeholders of the renaming pattern.
    QTest::newRow("tar percent in name") << true << QStringList{"cam%1.mp4", "x/cam%1.mp4", "a%2b", "a%2b"}
                                         << QStringList{"cam%1.mp4", "cam%1_1.mp4", "a%2b", "a%2b_1"} << 2 << 0;
    // Five entries are refused: an empty name, an empty last part after "x/", "." and ".." as last
    // part, and a name with backslashes. The good entry after them still gets its record.
    QTest::newRow("tar hostile") << true
                                 << QStringList{"", "x/", ".", "x/..", "..\\..\\etc\\passwd", "ok.wztar"}
                                 << QStringList{"ok.wztar"} << 0 << 5;
    // Leading folders are cut off, not refused: just "job" is left, and nothing is logged.
    QTest::newRow("tar parent path keeps last part") << true << QStringList{"../../etc/cron.d/job"}
                                                     << QStringList{"job"} << 0 << 0;
    QTest::newRow("files keep names") << false << QStringList{"x/a.mp4", "b.mp4"}
                                      << QStringList{"a.mp4", "b.mp4"} << 0 << 0;
    // In the plain list a duplicate is refused, not renamed. It is judged by the last part of the
    // path, so different folders do not help.
    QTest::newRow("files duplicate refused") << false << QStringList{"x/a.mp4", "y/a.mp4"}
                                             << QStringList{"a.mp4"} << 0 << 1;
    // The C++ text "a\\b" is a name with one backslash; it is refused just like "..".
    QTest::newRow("files hostile") << false << QStringList{"..", "a\\b", "good_1.wzvideo"}
                                   << QStringList{"good_1.wzvideo"} << 0 << 2;
}

void TestJsonParser::archiveNames()
{
    QFETCH(bool, tar);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, names);
    QFETCH(int, renamed);
    QFETCH(int, refused);

    QJsonArray files;
    // Entries carry nothing but file_id, which shows that a record needs only a usable name.
    for (const QString &id : ids)
        files.append(QJsonObject{{"file_id", id}});
    const QString key = tar ? "wzdownload_tar_files" : "wzdownload_files";
    const QJsonObject reply{{key, files}};

    // Has to exist before the parser runs, as the log lines of that run are counted below.
    LogCapture log;
    JSONparser parser;
    const QList<DownloadFileRecord> records = tar ? parser.get_download_tar_files(reply)
                                                  : parser.get_download_files(reply);
    QStringList got;
    for (const DownloadFileRecord &r : records)
        got << r.get_file_name();
    QCOMPARE(got, names);
    // Both counts are taken before the second run, which reads the same entries again. The
    // searched text must match the logged message letter for letter.
    QCOMPARE(log.count("doublon détecté, renommage en :: "), renamed);
    QCOMPARE(log.count("[ERROR] JSONparser :: wzdownload file parse ::"), refused);

    // Each call starts afresh.
    const QList<DownloadFileRecord> again = tar ? parser.get_download_tar_files(reply)
                                                : parser.get_download_files(reply);
    // Names remembered from the first run would make "files keep names" refuse both entries as
    // duplicates and return 0 records instead of 2.
    QCOMPARE(again.size(), records.size());
}

void TestJsonParser::archiveRecordFields()
{
    // Three elements for three cases: a complete entry, one with a good name but wrong kinds
    // elsewhere, and one that is no object. The tar key holds an object where a list is expected.
    const QJsonObject reply = obj(R"({
        "wzdownload_files": [
            {"file_id":"srv/2024/12_20240305_143012.wzvideo","file_size":"42",
             "download_uri":"/cgi-bin/get?f=1","sha256":"abcd"},
            {"file_id":"b_1.wzseek","file_size":42,"download_uri":7,"sha256":null},
            "not an object"
        ],
        "wzdownload_tar_files": {"file_id":"a.wztar"}
    })");
    LogCapture log;
    JSONparser parser;
    const QList<DownloadFileRecord> files = parser.get_download_files(reply);
    QCOMPARE(files.size(), 2);
    // The folders srv/2024/ are gone from the name, while the download address below stays as
    // sent.
    QCOMPARE(files[0].get_file_name(), QStringLiteral("12_20240305_143012.wzvideo"));
    QCOMPARE(files[0].get_file_size(), QStringLiteral("42"));
    QCOMPARE(files[0].get_file_url(), QStringLiteral("/cgi-bin/get?f=1"));
    QCOMPARE(files[0].get_sha256(), QStringLiteral("abcd"));
    // The parser fills in what the reply states. Date and time stay empty although the name
    // contains 20240305_143012, so nothing is worked out from the name.
    QVERIFY(files[0].get_register_path().isEmpty());
    QVERIFY(files[0].get_archive_path().isEmpty());
    QVERIFY(files[0].get_date().isEmpty());
    QVERIFY(files[0].get_time().isEmpty());
    // Wrong kinds read as empty texts.
    QCOMPARE(files[1].get_file_name(), QStringLiteral("b_1.wzseek"));
    QVERIFY(files[1].get_file_size().isEmpty());
    QVERIFY(files[1].get_file_url().isEmpty());
    QVERIFY(files[1].get_sha256().isEmpty());
    // The element that is no object has no name: refused.
    QCOMPARE(log.count("[ERROR] JSONparser :: wzdownload file parse ::"), 1);
    // An object where an array belongs gives no record.
    QVERIFY(parser.get_download_tar_files(reply).isEmpty());
}

// Runs without an application object, so a slot added here must not rely on an event loop or on
// qApp.
QTEST_APPLESS_MAIN(TestJsonParser)
#include "tst_jsonparser.moc"
