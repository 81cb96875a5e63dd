#include "jsonparser.h"
#include "raw_video_files.h"

#include <QtTest>

// The readers of the raw download replies.
class tst_JsonParserRaw : public QObject
{
    Q_OBJECT

private slots:
    void daysReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("systemId");
        QTest::addColumn<QStringList>("days"); // "day=size", in key order
        QTest::newRow("reply") << R"({"status":"deviceok","system_id":"S1","video_data":[{"day":"2024-03-06","size":"20"},{"day":"2024-03-05","size":"10"}]})"
                               << "deviceok" << "S1" << QStringList{"2024-03-05=10", "2024-03-06=20"};
        QTest::newRow("repeated day takes the later size") << R"({"status":"deviceok","video_data":[{"day":"d","size":"1"},{"day":"d","size":"2"}]})"
                                                           << "deviceok" << "" << QStringList{"d=2"};
        QTest::newRow("numbers read as empty texts") << R"({"status":1,"system_id":2,"video_data":[{"day":"d","size":42}]})"
                                                     << "" << "" << QStringList{"d="};
        QTest::newRow("not json") << "<html>busy</html>" << "" << "" << QStringList{};
        QTest::newRow("array") << R"([{"status":"deviceok"}])" << "" << "" << QStringList{};
        QTest::newRow("video_data not an array") << R"({"status":"deviceok","video_data":{"day":"d"}})" << "deviceok" << "" << QStringList{};
    }
    void daysReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, status);
        QFETCH(QString, systemId);
        QFETCH(QStringList, days);
        Raw_video_files record;
        record.set_status("old");
        record.set_system_id("old");
        JSONparser parser;
        QCOMPARE(parser.get_raw_video_status(parser.parse_json_object(reply), &record), &record);
        QCOMPARE(record.status(), status);
        QCOMPARE(record.system_id(), systemId);
        QStringList read;
        const QMap<QString, QString> table = record.days();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            read << it.key() + "=" + it.value();
        QCOMPARE(read, days);
    }

    void filesReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("in reply order") << R"({"files":["b","a","b"]})" << QStringList{"b", "a", "b"};
        QTest::newRow("non-text element") << R"({"files":["a",3,null]})" << QStringList{"a", "", ""};
        QTest::newRow("no files") << R"({"status":"x"})" << QStringList{};
        QTest::newRow("not json") << "garbage" << QStringList{};
    }
    void filesReply()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, files);
        Raw_video_files record;
        JSONparser parser;
        parser.get_files(parser.parse_json_object(reply), &record);
        QCOMPARE(record.files(), files);
    }
};

QTEST_APPLESS_MAIN(tst_JsonParserRaw)
#include "tst_jsonparser_raw.moc"
