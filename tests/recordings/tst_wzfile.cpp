/*
 * Covers the camera name files and tag files that WZFile reads and writes. Tests put plain JSON
 * through Encrypt into a temporary folder, or let RecordingsGenerator write a whole day, and read
 * it back into a table of camera id to name. That table is handed from one read to the next, so
 * the first file to name a camera wins. Index files written by WZFile are read back by WZFile and,
 * in one test, by the openssl program. The old line format has readers of its own and is tested
 * apart.
 */
#include "encrypt.h"
#include "recordingsgenerator.h"
#include "wzfile.h"
#include "wztag.h"

#include "../support/logcapture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Camera index files in every form, the day index written back, tag files.
class TestWZFile : public QObject
{
    Q_OBJECT
private slots:
    void nfo_forms_data();
    void nfo_forms();
    void first_file_names_the_camera();
    void cameras_list_prefers_index_files();
    void index_file_is_compact_json();
    void generated_day_tables_data();
    void generated_day_tables();
    void old_lines_data();
    void old_lines();
    void tags();
};

namespace {

using Table = QHash<int, QString>;

// Writes plain through Encrypt to folder/name and returns that path. The name matters as much as
// the content, since WZFile looks for a camera id or an index file in it.
QString encrypted(const QString &folder, const QString &name, const QByteArray &plain)
{
    const QString path = folder + QLatin1Char('/') + name;
    Encrypt().encryptToFile(plain, QFile::encodeName(path).constData());
    return path;
}

// QHash has no fixed order, so the entries are sorted as text. Expected lists must follow that
// order: "12=Quai" comes before "3=Entrée Nord".
QStringList describe(const Table &table)
{
    QStringList out;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        out << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    out.sort();
    return out;
}

QString hex(const unsigned char *data, int n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(data), n).toHex());
}

} // namespace

void TestWZFile::nfo_forms_data()
{
    QTest::addColumn<QString>("name");
    // Rows must wrap their JSON in a QByteArray: Qt Test stores a bare string literal as a
    // QString, which does not fit this column.
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("warned");

    QTest::newRow("day form") << "index.wznfo"
                              << QByteArray(R"({"cameras":[{"cam_id":3,"cam_name":"Quai"},{"cam_id":12,"cam_name":"Entrée Nord"}]})")
                              << QStringList{"12=Entrée Nord", "3=Quai"} << false;
    // The id -1 and the empty name are dropped, while the entry without a cam_id counts as camera
    // 0 and is kept.
    QTest::newRow("day form skips -1 and empty names")
        << "index.wznfo" << QByteArray(R"({"cameras":[{"cam_id":-1,"cam_name":"X"},{"cam_id":4,"cam_name":""},{"cam_name":"Zéro"}]})")
        << QStringList{"0=Zéro"} << false;
    QTest::newRow("camera form") << "7_20240312_101500.wznfo" << QByteArray(R"({"cam_id":7,"cam_name":"Parking"})")
                                 << QStringList{"7=Parking"} << false;
    // The file name says 7 and the content says 5. The file name wins, the name Parking is given
    // up for CAMERA 7, and a warning is logged.
    QTest::newRow("camera form whose id differs from the file name's")
        << "7_x.wznfo" << QByteArray(R"({"cam_id":5,"cam_name":"Parking"})") << QStringList{"7=CAMERA 7"} << true;
    QTest::newRow("same content in an index file keeps its own id")
        << "7_index.wznfo" << QByteArray(R"({"cam_id":5,"cam_name":"Parking"})") << QStringList{"5=Parking"} << false;
    // With no "_" there is no id to take from the file name, so the one in the content stands.
    QTest::newRow("camera form without _ in its name")
        << "camera.wznfo" << QByteArray(R"({"cam_id":5,"cam_name":"Parking"})") << QStringList{"5=Parking"} << false;
    QTest::newRow("empty cameras read as the camera form")
        << "index.wznfo" << QByteArray(R"({"cameras":[]})") << QStringList{} << false;
    QTest::newRow("empty cameras with a top-level camera")
        << "index.wznfo" << QByteArray(R"({"cameras":[],"cam_id":2,"cam_name":"Hall"})") << QStringList{"2=Hall"} << false;
    QTest::newRow("cam_id not a whole number counts as 0")
        << "index.wznfo" << QByteArray(R"({"cam_id":2.5,"cam_name":"Hall"})") << QStringList{"0=Hall"} << false;
    // 2147483648 is 2^31, one more than a 32-bit int can hold; it must become 0 and not wrap to a
    // negative id.
    QTest::newRow("cam_id past 32 bits counts as 0")
        << "index.wznfo" << QByteArray(R"({"cameras":[{"cam_id":2147483648,"cam_name":"Hall"}]})") << QStringList{"0=Hall"}
        << false;
    QTest::newRow("cam_id past 64 bits counts as 0")
        << "index.wznfo" << QByteArray(R"({"cam_id":2.2e69,"cam_name":"Hall"})") << QStringList{"0=Hall"} << false;
    QTest::newRow("not JSON") << "index.wznfo" << QByteArray("cam_id=3") << QStringList{} << false;
}

void TestWZFile::nfo_forms()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, plain);
    QFETCH(QStringList, expected);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    LogCapture log;
    const QString path = encrypted(dir.path(), name, plain);
    QCOMPARE(describe(WZFile::check_and_parse_nfo_file(QFileInfo(path), {})), expected);
    // Compared both ways, so a row that expects no warning fails if one is logged.
    QCOMPARE(log.has(QStringLiteral("different camid in nfo")), warned);
}

void TestWZFile::first_file_names_the_camera()
{
    QTemporaryDir dir;
    const QString day = encrypted(dir.path(), QStringLiteral("index.wznfo"), R"({"cameras":[{"cam_id":3,"cam_name":"Jour"}]})");
    const QString cam = encrypted(dir.path(), QStringLiteral("3_a.wznfo"), R"({"cam_id":3,"cam_name":"Caméra"})");
    // Each call gets the table so far and returns it with new cameras added; an id already there
    // keeps its name. Reading the two files in both orders shows that the order decides, not the
    // form of the file.
    Table table = WZFile::check_and_parse_nfo_file(QFileInfo(day), {});
    table = WZFile::check_and_parse_nfo_file(QFileInfo(cam), table);
    QCOMPARE(describe(table), QStringList{"3=Jour"});
    table = WZFile::check_and_parse_nfo_file(QFileInfo(cam), {});
    table = WZFile::check_and_parse_nfo_file(QFileInfo(day), table);
    QCOMPARE(describe(table), QStringList{"3=Caméra"});
    // A file that does not decrypt adds nothing.
    QFile garbage(dir.filePath(QStringLiteral("9_b.wznfo")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // Sixteen bytes are one whole AES block, so the length alone does not give the file away as
    // unreadable.
    garbage.write("0123456789abcdef");
    garbage.close();
    QCOMPARE(describe(WZFile::check_and_parse_nfo_file(QFileInfo(garbage.fileName()), {})), QStringList{});
}

void TestWZFile::cameras_list_prefers_index_files()
{
    QTemporaryDir dir;
    encrypted(dir.path(), QStringLiteral("2_x.wznfo"), R"({"cam_id":2,"cam_name":"Deux"})");
    QDir().mkpath(dir.filePath(QStringLiteral("101500")));
    encrypted(dir.filePath(QStringLiteral("101500")), QStringLiteral("4_y.wznfo"), R"({"cam_id":4,"cam_name":"Quatre"})");
    // No index file: the other files of the folder, never the sub-folders.
    QCOMPARE(describe(WZFile::hash_cameras_list(dir.path(), {})), QStringList{"2=Deux"});
    // Once an index file is there, the camera file beside it no longer counts, and camera 2 drops
    // out of the list.
    encrypted(dir.path(), QStringLiteral("index.wznfo"), R"({"cameras":[{"cam_id":1,"cam_name":"Un"}]})");
    QCOMPARE(describe(WZFile::hash_cameras_list(dir.path(), {})), QStringList{"1=Un"});
    LogCapture log;
    // Without a folder, the table passed in comes back as it was and an error is logged.
    QCOMPARE(describe(WZFile::hash_cameras_list(QString(), {{5, "Cinq"}})), QStringList{"5=Cinq"});
    QVERIFY(log.has(QStringLiteral("[ERROR] WZFile :: hash cameras list :: root directory is empty")));
}

void TestWZFile::index_file_is_compact_json()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.wznfo"));
    WZFile::create_wznfo_index_file(QFileInfo(path), {{12, QStringLiteral("Entrée Nord")}});

    // Read back with the openssl program, not with our own decryption.
    unsigned char key[Encrypt::KeyLength];
    unsigned char iv[Encrypt::IvLength];
    // Fills both arrays. The openssl call below wants them as hex digits, and sizeof gives their
    // full lengths only because key and iv are arrays here and not pointers.
    Encrypt::primaryKeySet(key, iv);
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"enc", "-d", "-aes-256-cbc", "-K", hex(key, sizeof key), "-iv",
                                              hex(iv, sizeof iv), "-in", path});
    QVERIFY(openssl.waitForFinished(30000));
    QCOMPARE(openssl.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(openssl.readAllStandardOutput()),
             QStringLiteral(R"({"cameras":[{"cam_id":12,"cam_name":"Entrée Nord"}]})"));

    // The same table, the same text: cameras by id, whatever the hash's order.
    QHash<int, QString> many;
    // Inserted from 40 down to 1 but expected from 1 up, in numeric order: camera 2 comes before
    // camera 10, unlike in describe().
    for (int id = 40; id > 0; --id)
        many.insert(id, QStringLiteral("C%1").arg(id));
    QString expected;
    // Each arg() fills the lowest numbered mark that is left, wherever it stands, so the second
    // call sets both %2: id 2 adds ,{"cam_id":2,"cam_name":"C2"}.
    for (int id = 1; id <= 40; ++id)
        expected += QStringLiteral(R"(%1{"cam_id":%2,"cam_name":"C%2"})").arg(id == 1 ? "" : ",").arg(id);
    QCOMPARE(QString::fromUtf8(WZFile::wznfo_index_text(many)), QStringLiteral(R"({"cameras":[)") + expected + "]}");

    // A table with no camera reads back as empty.
    WZFile::create_wznfo_index_file(QFileInfo(path), {});
    QCOMPARE(WZFile::decrypt_file(QFileInfo(path)), QStringLiteral(R"({"cameras":[]})"));
    QCOMPARE(describe(WZFile::check_and_parse_nfo_file(QFileInfo(path), {})), QStringList{});
}

void TestWZFile::generated_day_tables_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("day form") << int(RecNfoForm::Day);
    QTest::newRow("camera form") << int(RecNfoForm::Camera);
    QTest::newRow("both") << int(RecNfoForm::Both);
    QTest::newRow("old format") << int(RecNfoForm::Old);
}

void TestWZFile::generated_day_tables()
{
    QFETCH(int, form);
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.nfo = RecNfoForm(form);
    plan.previews = false;
    plan.cameras = {RecCameraPlan{3, QStringLiteral("Entrée Nord")}, RecCameraPlan{12, QStringLiteral("Quai")}};
    const RecDay day = generator.add_day(plan);

    // The day's table as the player builds it: current format first, the old
    // one only when that named nobody, then written back as index.wznfo.
    Table table;
    for (const QString &file : day.nfo_files)
        table = WZFile::check_and_parse_nfo_file(QFileInfo(file), table);
    if (table.isEmpty()) {
        for (const QString &file : day.nfo_files)
            table = WZFile::check_and_parse_nfo_file_old_format(QFileInfo(file), table);
    }
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(describe(table), (QStringList{"12=Quai", "3=Entrée Nord"}));
    if (RecNfoForm(form) == RecNfoForm::Old) {
        // The old lines are no current file: the current reader gets nothing.
        QCOMPARE(describe(WZFile::check_and_parse_nfo_file(QFileInfo(day.nfo_files.first()), {})), QStringList{});
    }
    const QString index = day.folder + QStringLiteral("/index.wznfo");
    // hash_cameras_list prefers index files, so the table compared below comes from an index file
    // and not from the day's camera files.
    WZFile::create_wznfo_index_file(QFileInfo(index), table);
    QCOMPARE(describe(WZFile::hash_cameras_list(day.folder, {})), describe(table));
}

void TestWZFile::old_lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("camera") << "id=3|name=Entrée Nord";
    QTest::newRow("long name") << "id=12|name=" + QString(80, QLatin1Char('n'));
    QTest::newRow("tag") << "id=t1|cam_id=4|user_id=7|datetime=2024-03-12 10:15:00|name=Repère|created_at=x|description=Vu|encoded_at=y";
}

void TestWZFile::old_lines()
{
    QFETCH(QString, text);
    const QByteArray line = RecordingsGenerator::old_format_line(QStringLiteral("nfo"), text);
    QVERIFY(!line.isEmpty());
    // Only the end is compared, which leaves room for something in front of the text in the
    // decoded line. trimmed() takes off the line end first.
    QVERIFY(WZFile::decode_old_line(QString::fromLatin1(line.trimmed())).endsWith(text));
    // Characters outside the 62 letters and digits are ignored; only the text
    // between the first two "_" is the payload.
    QString noisy = QString::fromLatin1(line.trimmed());
    // The payload starts one past the "_", so + 3 puts the foreign characters after its second
    // character. The "_trailer" added below brings the second "_" that must end the payload.
    noisy.insert(noisy.indexOf(QLatin1Char('_')) + 3, QStringLiteral("+/="));
    QVERIFY(WZFile::decode_old_line(noisy + QStringLiteral("_trailer")).endsWith(text));
    QCOMPARE(WZFile::decode_old_line(QStringLiteral("no underscore")), QString());
}

void TestWZFile::tags()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.tags = true;
    plan.previews = false;
    plan.cameras = {RecCameraPlan{4, QStringLiteral("Hall")}};
    const RecDay day = generator.add_day(plan);
    QCOMPARE(day.tag_files.size(), 1);
    const QJsonObject object = QJsonDocument::fromJson(WZFile::decrypt_file(QFileInfo(day.tag_files.first())).toUtf8()).object();
    // toInt() gives 4 only if the id is stored as a JSON number; the WZTag read from the same file
    // hands it out as text.
    QCOMPARE(object.value(QStringLiteral("tag_cam_id")).toInt(), 4);
    QCOMPARE(object.value(QStringLiteral("tag_name")).toString(), QStringLiteral("Repère 4"));

    // The caller owns the tag that comes back, hence the unique_ptr.
    std::unique_ptr<WZTag> tag(WZFile::parse_tag_file(QFileInfo(day.tag_files.first())));
    QVERIFY(tag);
    QCOMPARE(tag->get_cam_id(), QStringLiteral("4"));
    QCOMPARE(tag->get_datetime(), QStringLiteral("2024-03-12 10:15:00"));
    QVERIFY(!tag->is_empty());

    const QString old = dir.filePath(QStringLiteral("old.wztag"));
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // This line leaves out created_at and encoded_at, so the reader must manage without them.
    file.write(RecordingsGenerator::old_format_line(QStringLiteral("tag"),
        QStringLiteral("id=t1|cam_id=4|user_id=7|datetime=2024-03-12 10:15:00|name=Repère|description=Vu")));
    file.close();
    std::unique_ptr<WZTag> old_tag(WZFile::check_and_parse_tag_file_old_format(QFileInfo(old)));
    QCOMPARE(old_tag->get_id(), QStringLiteral("t1"));
    QCOMPARE(old_tag->get_cam_id(), QStringLiteral("4"));
    QCOMPARE(old_tag->get_user_id(), QStringLiteral("7"));
    QCOMPARE(old_tag->get_datetime(), QStringLiteral("2024-03-12 10:15:00"));
    QCOMPARE(old_tag->get_name(), QStringLiteral("Repère"));
    QCOMPARE(old_tag->get_description(), QStringLiteral("Vu"));
    // A file that is not there gives an empty tag and not a null pointer, so callers have to ask
    // is_empty().
    std::unique_ptr<WZTag> missing(WZFile::check_and_parse_tag_file_old_format(QFileInfo(dir.filePath("none.wztag"))));
    QVERIFY(missing->is_empty());
}

QTEST_GUILESS_MAIN(TestWZFile)
#include "tst_wzfile.moc"
