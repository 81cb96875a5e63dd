#include "jsinterface.h"

#include "../connection/modalanswerer.h"
#include "../support/logcapture.h"
#include "exportwithoptionsdialog.h"
#include "fakebridgeshell.h"
#include "korvanesim.h"
#include "packagelist.h"
#include "pagedialogs.h"
#include "simapplist.h"
#include "videoformat.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The bridge's download and export messages against a fake view and shell:
// each message gives the exact entry-point call or the handler's error line.
class TestPageDownloads : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rawVideo_data();
    void rawVideo();
    void rawVideoPackages_data();
    void rawVideoPackages();
    void archive_data();
    void archive();
    void wzdata_data();
    void wzdata();
    void videoExport_data();
    void videoExport();
    void videoFormat_data();
    void videoFormat();
    void percentEncode_data();
    void percentEncode();
    void randomName();
    void realDialog_data();
    void realDialog();
    void packageList_data();
    void packageList();
    void probeCancelled();

private:
    QJsonObject message(const QString &type, const QString &keys) const;
    QString dir() const { return m_dir->path(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeBridgeShell> m_shell;
    std::unique_ptr<SessionHost> m_host;
    JsInterface *m_bridge = nullptr;
    // What the export dialog answers, and what it was asked.
    PageDialogs::ExportAnswer m_answer;
    QList<PageDialogs::ExportQuestion> m_asked;
    QString m_fileAnswer;
    QStringList m_fileAsked;
};

namespace {

const QString kBase = QStringLiteral("https://127.0.0.1:8443");
const QString kRaw = QStringLiteral(
    "https://127.0.0.1:8443/cgi-bin/wzapictrl?key=S3551ONKEY0123&wzctrl=wzdownload&data_type=wzrawvideo&");
const QString kRange = QStringLiteral("\"datetime_start\":\"20240105080000\",\"datetime_end\":\"20240105090000\"");

QString joined(const QVariantList &arguments)
{
    QStringList parts;
    for (const QVariant &v : arguments) {
        if (v.typeId() == QMetaType::QVariantMap)
            parts << QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
        else if (v.typeId() == QMetaType::Bool)
            parts << (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else
            parts << v.toString();
    }
    return parts.join(QLatin1Char('|'));
}

PageDialogs::ExportAnswer accepted(const QString &folder)
{
    PageDialogs::ExportAnswer a;
    a.accepted = true;
    a.folder = folder;
    return a;
}

} // namespace

QJsonObject TestPageDownloads::message(const QString &type, const QString &keys) const
{
    const QString text = QStringLiteral("{\"mesg_type\":\"%1\"%2%3}").arg(type, keys.isEmpty() ? "" : ",", keys);
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    if (o.isEmpty())
        qFatal("bad fixture %s", qPrintable(text));
    return o;
}

void TestPageDownloads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_shell = std::make_unique<FakeBridgeShell>();
    m_host = std::make_unique<SessionHost>();
    m_bridge = new JsInterface(m_host.get());
    m_asked.clear();
    m_fileAsked.clear();
    m_answer = accepted(dir());
    m_fileAnswer.clear();
    PageDialogs::set_export_prompter([this](const PageDialogs::ExportQuestion &q) {
        m_asked << q;
        return m_answer;
    });
    auto file = [this](QWidget *parent, const QString &title, const QString &path) {
        m_fileAsked << QStringLiteral("%1|%2|%3").arg(parent == m_host.get() ? "view" : "other", title, path);
        return m_fileAnswer;
    };
    PageDialogs::set_save_prompter([file](QWidget *p, const QString &t, const QString &f) {
        return file(p, QStringLiteral("save ") + t, f);
    });
    PageDialogs::set_folder_prompter([file](QWidget *p, const QString &t, const QString &f) {
        return file(p, QStringLiteral("folder ") + t, f);
    });
}

void TestPageDownloads::cleanup()
{
    PageDialogs::set_export_prompter({});
    PageDialogs::set_save_prompter({});
    PageDialogs::set_folder_prompter({});
    m_host.reset();
    m_shell.reset();
}

void TestPageDownloads::rawVideo_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("answer"); // accept, reject or empty (accepted without a folder)
    QTest::addColumn<QString>("folder"); // the sub-folder the request gets
    QTest::addColumn<QString>("expected"); // the request URL or the error line

    const QString tail = QStringLiteral("&noalarms=0&onlyonvideoactivity=0");
    QTest::newRow("one day, date from the start")
        << "\"cam_id\":2," + kRange + ",\"destination_dir\":\"cam2\"" << "accept" << "cam2"
        << kRaw + "camid=2&date=20240105&starttime=080000&endtime=090000" + tail;
    QTest::newRow("one day, the page's date")
        << "\"cam_id\":2,\"date\":\"20240104\"," + kRange << "accept" << ""
        << kRaw + "camid=2&date=20240104&starttime=080000&endtime=090000" + tail;
    // A page's value never opens another item of the query.
    QTest::newRow("the page's date with reserved characters")
        << "\"cam_id\":2,\"date\":\"2024 01&key=x#\"," + kRange << "accept" << ""
        << kRaw + "camid=2&date=2024%2001%26key%3Dx%23&starttime=080000&endtime=090000" + tail;
    QTest::newRow("across midnight")
        << QStringLiteral("\"cam_id\":1,\"datetime_start\":\"20240105230000\",\"datetime_end\":\"20240106010000\"")
        << "accept" << "" << kRaw + "camid=1&datetimestart=20240105230000&datetimeend=20240106010000" + tail;
    QTest::newRow("end before the start is one day")
        << QStringLiteral("\"cam_id\":1,\"datetime_start\":\"20240105100000\",\"datetime_end\":\"20240104090000\"")
        << "accept" << "" << kRaw + "camid=1&date=20240105&starttime=100000&endtime=090000" + tail;
    QTest::newRow("camera list text") << "\"cam_id\":7,\"cameras_list\":\"3, 5,,x\"," + kRange << "accept" << ""
                                      << kRaw + "camlist=3,5&date=20240105&starttime=080000&endtime=090000" + tail;
    QTest::newRow("camera list array")
        << "\"cameras_list\":[4,\"6\",\" 8 \",2.5,true,\"x\",null]," + kRange << "accept" << ""
        << kRaw + "camlist=4,6,8,0&date=20240105&starttime=080000&endtime=090000" + tail;
    QTest::newRow("empty array, camera id") << "\"cam_id\":7,\"cameras_list\":[]," + kRange << "accept" << ""
                                            << kRaw + "camid=7&date=20240105&starttime=080000&endtime=090000" + tail;
    QTest::newRow("flags as sent")
        << "\"cam_id\":1,\"is_alarms_export\":1,\"is_only_video_activity\":1," + kRange << "accept" << ""
        << kRaw + "camid=1&date=20240105&starttime=080000&endtime=090000&noalarms=1&onlyonvideoactivity=1";
    QTest::newRow("extra parameters")
        << "\"cam_id\":1," + kRange
               + ",\"extra_params\":{\"b\":true,\"a\":2.5,\"c\":\"\",\"my key\":\"x y\",\"n\":[1,2],\"z\":false,"
                 "\"big\":12345678901234567,\"u\":null}"
        << "accept" << ""
        << kRaw + "camid=1&date=20240105&starttime=080000&endtime=090000" + tail
               + "&a=2.5&b=1&big=1.23456789012346e%2B16&my%20key=x%20y&n=%5B1%2C2%5D&z=0";
    QTest::newRow("extra parameters not an object")
        << "\"cam_id\":1," + kRange + ",\"extra_params\":[1]" << "accept" << ""
        << kRaw + "camid=1&date=20240105&starttime=080000&endtime=090000" + tail;

    const QString params = QStringLiteral("[ERROR] JSInterface :: rawvideo download :: params null or empty");
    const QString directory = QStringLiteral("[ERROR] JSInterface :: rawvideo download :: directory null or empty");
    QTest::newRow("no camera") << kRange << "accept" << "" << params;
    QTest::newRow("camera list of nothing usable") << "\"cameras_list\":\"x,,y\"," + kRange << "accept" << ""
                                                   << params;
    QTest::newRow("no end") << QStringLiteral("\"cam_id\":1,\"datetime_start\":\"20240105080000\"") << "accept" << ""
                            << params;
    QTest::newRow("folder empty") << "\"cam_id\":1," + kRange << "empty" << "" << directory;
    QTest::newRow("cancelled") << "\"cam_id\":1," + kRange << "reject" << "" << QString();
    for (const char *name : {"..", ".", "../x", "a/b", "a\\\\b", "/etc"})
        QTest::newRow(qPrintable(QStringLiteral("sub-folder ") + name))
            << QStringLiteral("\"cam_id\":1,%1,\"destination_dir\":\"%2\"").arg(kRange, QLatin1String(name))
            << "accept" << "" << directory;
}

void TestPageDownloads::rawVideo()
{
    QFETCH(QString, keys);
    QFETCH(QString, answer);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    if (answer == QLatin1String("reject"))
        m_answer = PageDialogs::ExportAnswer();
    else if (answer == QLatin1String("empty"))
        m_answer = accepted(QString());
    const bool refused_name = QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("sub-folder"));

    LogCapture log;
    m_bridge->mesg(message(QStringLiteral("raw_video_download"), keys));

    QCOMPARE(m_asked.size(), refused_name ? 0 : 1);
    if (!m_asked.isEmpty()) {
        QVERIFY(m_asked.first().options_enabled);
        QCOMPARE(m_asked.first().parent, m_host.get());
        QVERIFY(m_asked.first().loader && m_asked.first().probe);
    }
    if (expected.isEmpty() || expected.startsWith(QLatin1String("[ERROR]"))) {
        QCOMPARE(m_shell->calls.size(), 0);
        if (!expected.isEmpty())
            QVERIFY2(log.texts().contains(expected), qPrintable(log.text()));
        return;
    }
    QCOMPARE(m_shell->calls.size(), 1);
    const QString target = folder.isEmpty() ? dir() : dir() + QLatin1Char('/') + folder;
    QCOMPARE(m_shell->calls.first().first, QStringLiteral("download_archive"));
    QCOMPARE(joined(m_shell->calls.first().second),
             QStringList({kBase, expected, target, "false", "", "false", "{}", "{}"}).join(QLatin1Char('|')));
    QVERIFY(QFileInfo(target).isDir());
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] JSInterface :: rawvideo download :: download_archive")));
}

void TestPageDownloads::rawVideoPackages_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("digests");
    QTest::addColumn<QStringList>("lines");
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    QTest::newRow("asked for") << true
                               << R"({"player.zip":"https://127.0.0.1:8443/dl/player2.zip?token=)" + token
                                      + R"(","Player.dmg":"https://apps.example.net/Player.dmg"})"
                               << R"({"player.zip":"dd44","Player.dmg":"cc33"})"
                               << QStringList{
                                      QStringLiteral("DL: https://127.0.0.1:8443/dl/player.zip?token=01234567")
                                          + QChar(0x2026) + " name= player.zip arch= linux/64 os=  sha256= aa11",
                                      "DL: https://apps.example.net/Player.dmg name= Player.dmg arch= macos/64 os= "
                                      "mac sha256= cc33",
                                      QStringLiteral("DL: https://127.0.0.1:8443/dl/player2.zip?token=01234567")
                                          + QChar(0x2026) + " name= player.zip arch= linux/64 os=  sha256= dd44"};
    QTest::newRow("not asked for") << false << "{}" << "{}" << QStringList();
}

void TestPageDownloads::rawVideoPackages()
{
    QFETCH(bool, add);
    QFETCH(QString, map);
    QFETCH(QString, digests);
    QFETCH(QStringList, lines);
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    m_answer.add_packages = add;
    m_answer.packages = {
        {kBase + "/dl/player.zip?token=" + token, "player.zip", "linux/64", "aa11", ""},
        {"https://apps.example.net/Player.dmg", "Player.dmg", "macos/64", "cc33", "mac"},
        // The same name again: the later one wins.
        {kBase + "/dl/player2.zip?token=" + token, "player.zip", "linux/64", "dd44", ""},
    };
    LogCapture log;
    m_bridge->mesg(message(QStringLiteral("raw_video_download"), "\"cam_id\":1," + kRange));
    QCOMPARE(m_shell->calls.size(), 1);
    const QVariantList args = m_shell->calls.first().second;
    QCOMPARE(args.at(5).toBool(), add);
    QCOMPARE(QJsonDocument::fromVariant(args.at(6)).object(), QJsonDocument::fromJson(map.toUtf8()).object());
    // Each package keeps the digest of the entry that won, for the download to check.
    QCOMPARE(QJsonDocument::fromVariant(args.at(7)).object(), QJsonDocument::fromJson(digests.toUtf8()).object());
    QCOMPARE(log.texts().filter(QRegularExpression(QStringLiteral("^DL: "))), lines);
    QVERIFY(!log.text().contains(token));
}

void TestPageDownloads::archive_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    const QString directory = QStringLiteral("[ERROR] JSInterface :: wzarchive download :: directory null or empty");
    QTest::newRow("archive") << "\"archive_id\":\"A12\"" << "accept"
                             << "https://127.0.0.1:8443/cgi-bin/wzapictrl?key=S3551ONKEY0123&wzctrl=wzdownload&"
                                "data_type=wzarchive&archive_id=A12";
    QTest::newRow("no id") << QString() << "accept" << directory;
    QTest::newRow("folder empty") << "\"archive_id\":\"A12\"" << "empty" << directory;
    QTest::newRow("cancelled") << "\"archive_id\":\"A12\"" << "reject" << QString();
    QTest::newRow("id ..") << "\"archive_id\":\"..\"" << "accept" << directory;
    QTest::newRow("id with a slash") << "\"archive_id\":\"../../.ssh\"" << "accept" << directory;
    QTest::newRow("id with a backslash") << "\"archive_id\":\"a\\\\b\"" << "accept" << directory;
}

void TestPageDownloads::archive()
{
    QFETCH(QString, keys);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    if (answer == QLatin1String("reject"))
        m_answer = PageDialogs::ExportAnswer();
    else if (answer == QLatin1String("empty"))
        m_answer = accepted(QString());
    // Whatever the dialog answers, an archive carries no packages.
    m_answer.add_packages = true;
    m_answer.packages = {{kBase + "/dl/player.zip", "player.zip", "linux/64", "aa11", ""}};

    LogCapture log;
    m_bridge->mesg(message(QStringLiteral("archive_download"), keys));
    if (!keys.contains(QLatin1String("/")) && !keys.contains(QLatin1String("\\")) && !keys.contains("\"..\"")) {
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(!m_asked.first().options_enabled);
    }
    if (expected.isEmpty() || expected.startsWith(QLatin1String("[ERROR]"))) {
        QCOMPARE(m_shell->calls.size(), 0);
        if (!expected.isEmpty())
            QVERIFY2(log.texts().contains(expected), qPrintable(log.text()));
        return;
    }
    QCOMPARE(m_shell->calls.size(), 1);
    const QString target = dir() + QStringLiteral("/A12");
    QCOMPARE(joined(m_shell->calls.first().second),
             QStringList({kBase, expected, target, "false", "", "true", "{}", "{}"}).join(QLatin1Char('|')));
    QVERIFY(QFileInfo(target).isDir());
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] JSInterface :: wzarchive download :: dirPath + ") + target));
}

void TestPageDownloads::wzdata_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("called");
    QTest::newRow("chosen") << "export.txt" << "/tmp/x/export.txt" << true << true << true;
    QTest::newRow("cancelled") << "export.txt" << "" << true << true << false;
    QTest::newRow("no main window") << "export.txt" << "/tmp/x/export.txt" << false << true << false;
    QTest::newRow("name ..") << ".." << "/tmp/x/a" << true << false << false;
    QTest::newRow("name with a slash") << "../.bashrc" << "/tmp/x/a" << true << false << false;
}

void TestPageDownloads::wzdata()
{
    QFETCH(QString, name);
    QFETCH(QString, chosen);
    QFETCH(bool, window);
    QFETCH(bool, asked);
    QFETCH(bool, called);
    m_fileAnswer = chosen;
    m_shell->main_window = window;
    LogCapture log;
    m_bridge->mesg(message(QStringLiteral("wzdata_direct_download"),
                           QStringLiteral("\"default_name\":\"%1\",\"download_uri\":\"/wzdownload/f.txt\"").arg(name)));
    QVERIFY(log.texts().contains(QStringLiteral("[INFO] JSInterface :: type :: wzdata_direct_download // default name ")
                                 + name + QStringLiteral(" // download uri : /wzdownload/f.txt")));
    QCOMPARE(m_fileAsked,
             asked ? QStringList{QStringLiteral("view|save Save File|") + JsInterface::default_download_folder() + name}
                   : QStringList());
    if (!asked)
        QVERIFY(log.texts().contains(QStringLiteral("[ERROR] JSInterface :: wzdata download :: default name refused")));
    QCOMPARE(m_shell->calls.size(), called ? 1 : 0);
    if (called) {
        QCOMPARE(m_shell->calls.first().first, QStringLiteral("download_wzdata"));
        QCOMPARE(joined(m_shell->calls.first().second),
                 QStringList({kBase, "/wzdownload/f.txt", chosen, name}).join(QLatin1Char('|')));
    }
}

void TestPageDownloads::videoExport_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("chosen");   // the path or folder the operator picks
    QTest::addColumn<QString>("asked");    // the dialog: "save <initial path>" or "folder"
    QTest::addColumn<QString>("expected"); // the arguments or the error line; $GEN: the generated name

    const QString base = QStringLiteral("\"datetime_start\":\"20240105080000\",\"export_name\":\"N\","
                                        "\"video_stream_id\":\"s1\",\"cam_name\":\"Hall\",\"cam_id\":3,"
                                        "\"export_pretime\":0,\"is_time_overlay\":1,\"export_time\":30,"
                                        "\"descriptor_file_content64\":\"e30=\"");
    const QString head = QStringLiteral("https|127.0.0.1|8443|S3551ONKEY0123|20240105080000|");
    QTest::newRow("save dialog") << base + ",\"export_video_format\":\"H264_MP4\"" << "/tmp/out.mp4"
                                 << "save $GEN" << head + "/tmp/out.mp4|h264|s1|Hall|3|0|1|30||||e30=";
    QTest::newRow("raw format") << base + ",\"export_video_format\":\"H265RAW\"" << "/tmp/out.mp4" << "save $GEN"
                                << head + "/tmp/out.mp4|H265RAW|s1|Hall|3|0|1|30||||e30=";
    QTest::newRow("folder with archive and descriptor")
        << base + ",\"export_video_format\":\"MJPEG\",\"export_file_name\":\"e.mjpeg\",\"archive_file_name\":\"a.zip\","
                  "\"descriptor_file_name\":\"d.json\""
        << "/tmp/f" << "folder"
        << head + "/tmp/f/e.mjpeg|mjpeg|s1|Hall|3|0|1|30||/tmp/f/a.zip|/tmp/f/d.json|e30=";
    QTest::newRow("folder with a generated name")
        << base + ",\"export_video_format\":\"H264_AVI\",\"archive_file_name\":\"a.zip\"" << "/tmp/f" << "folder"
        << head + "/tmp/f/$GEN|h264|s1|Hall|3|0|1|30||/tmp/f/a.zip||e30=";
    QTest::newRow("folder, export name only")
        << base + ",\"export_video_format\":\"H264_AVI\",\"export_file_name\":\"e.avi\",\"descriptor_file_name\":\"d\""
        << "/tmp/f" << "folder" << head + "/tmp/f/e.avi|h264|s1|Hall|3|0|1|30|||/tmp/f/d|e30=";
    QTest::newRow("save cancelled") << base + ",\"export_video_format\":\"H264_MP4\"" << "" << "save $GEN" << "";
    QTest::newRow("folder cancelled") << base + ",\"export_video_format\":\"H264_MP4\",\"archive_file_name\":\"a\""
                                      << "" << "folder" << "";

    const QString e = QStringLiteral("[ERROR] JSInterface :: video export :: ");
    QTest::newRow("lower-case format") << base + ",\"export_video_format\":\"h264_mp4\"" << "" << ""
                                       << e + "video format not valid";
    QTest::newRow("format without extension") << base + ",\"export_video_format\":\"MPEG4_MAC\"" << "" << ""
                                              << e + "video format not valid";
    QTest::newRow("no format") << base << "" << "" << e + "video parameters not defined";
    QTest::newRow("no export time")
        << QString(base).replace(",\"export_time\":30", "") + ",\"export_video_format\":\"MPEG4\"" << "" << ""
        << e + "parameters not defined";
    QTest::newRow("camera as text")
        << QString(base).replace("\"cam_id\":3", "\"cam_id\":\"3\"") + ",\"export_video_format\":\"MPEG4\"" << "" << ""
        << e + "parameters not defined";
    for (const char *key : {"export_file_name", "archive_file_name", "descriptor_file_name"}) {
        for (const char *name : {"..", "../../.profile", "a\\\\b"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(key, name)))
                << base + QStringLiteral(",\"export_video_format\":\"MPEG4\",\"%1\":\"%2\"").arg(key, name) << ""
                << "" << e + "filename empty";
    }
    QTest::newRow("export name with a slash")
        << QString(base).replace("\"N\"", "\"../N\"") + ",\"export_video_format\":\"MPEG4\",\"archive_file_name\":\"a\""
        << "" << "" << e + "filename empty";
}

void TestPageDownloads::videoExport()
{
    QFETCH(QString, keys);
    QFETCH(QString, chosen);
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    m_fileAnswer = chosen;
    LogCapture log;
    m_bridge->mesg(message(QStringLiteral("video_export"), keys));

    QString generated;
    const QString title = QStringLiteral("Choix du répertoire d'enregistrement");
    if (asked.isEmpty()) {
        QCOMPARE(m_fileAsked, QStringList());
    } else {
        QCOMPARE(m_fileAsked.size(), 1);
        const QStringList parts = m_fileAsked.first().split(QLatin1Char('|'));
        QCOMPARE(parts.value(0), QStringLiteral("view"));
        if (asked == QLatin1String("folder")) {
            QCOMPARE(parts.value(1), QStringLiteral("folder ") + title);
            QCOMPARE(parts.value(2), JsInterface::default_download_folder());
        } else {
            QCOMPARE(parts.value(1), QStringLiteral("save ") + title);
            QVERIFY(parts.value(2).startsWith(JsInterface::default_download_folder()));
            generated = QFileInfo(parts.value(2)).fileName();
        }
    }
    if (expected.isEmpty() || expected.startsWith(QLatin1String("[ERROR]"))) {
        QCOMPARE(m_shell->calls.size(), 0);
        if (!expected.isEmpty())
            QVERIFY2(log.texts().contains(expected), qPrintable(log.text()));
        return;
    }
    QCOMPARE(m_shell->calls.size(), 1);
    QCOMPARE(m_shell->calls.first().first, QStringLiteral("download_encode_data"));
    const QVariantList args = m_shell->calls.first().second;
    QCOMPARE(args.size(), 17);
    if (expected.contains(QLatin1String("$GEN"))) {
        if (generated.isEmpty())
            generated = QFileInfo(args.at(5).toString()).fileName();
        const QString codec = args.at(6).toString().toUpper();
        const QString ext = codec == QLatin1String("H264") && keys.contains(QLatin1String("AVI")) ? "avi" : "mp4";
        const QRegularExpression pattern(
            QStringLiteral("^N_CAM3_20240105080000_[A-Z0-9]{6}_%1\\.%2$").arg(codec, ext));
        QVERIFY2(pattern.match(generated).hasMatch(), qPrintable(generated));
        expected.replace(QLatin1String("$GEN"), generated);
    }
    QCOMPARE(joined(args), expected);
}

void TestPageDownloads::videoFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("extension");
    QTest::newRow("H264RAW") << "H264RAW" << "H264RAW" << "mp4";
    QTest::newRow("H265RAW") << "H265RAW" << "H265RAW" << "mp4";
    QTest::newRow("MJPEGRAW") << "MJPEGRAW" << "MJPEGRAW" << "avi";
    QTest::newRow("H264_AVI") << "H264_AVI" << "h264" << "avi";
    QTest::newRow("H264_MP4") << "H264_MP4" << "h264" << "mp4";
    QTest::newRow("H265_AVI") << "H265_AVI" << "h265" << "avi";
    QTest::newRow("H265_MP4") << "H265_MP4" << "h265" << "mp4";
    QTest::newRow("MPEG4") << "MPEG4" << "mpeg4" << "avi";
    QTest::newRow("MPEG4_AVI") << "MPEG4_AVI" << "mpeg4" << "avi";
    QTest::newRow("MPEG4_MP4") << "MPEG4_MP4" << "mpeg4" << "mp4";
    QTest::newRow("MJPEG") << "MJPEG" << "mjpeg" << "mjpeg";
    QTest::newRow("MPEG4_MAC") << "MPEG4_MAC" << "mpeg4" << "";
    QTest::newRow("lower case") << "h264_mp4" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("padded") << " MJPEG" << "" << "";
}

void TestPageDownloads::videoFormat()
{
    QFETCH(QString, name);
    QFETCH(QString, codec);
    QFETCH(QString, extension);
    QCOMPARE(VideoFormat::get_codec(name), codec);
    QCOMPARE(VideoFormat::get_extension(name), extension);
}

void TestPageDownloads::percentEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved") << "AZaz09-._~" << "AZaz09-._~";
    QTest::newRow("space") << "a b" << "a%20b";
    QTest::newRow("reserved") << "!*'();:@&=+$,/?#[]" << "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D";
    QTest::newRow("utf-8") << "é€" << "%C3%A9%E2%82%AC";
    QTest::newRow("percent") << "50%" << "50%25";
    QTest::newRow("empty") << "" << "";
}

void TestPageDownloads::percentEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(JsInterface::percent_encode(text), encoded);
}

void TestPageDownloads::randomName()
{
    const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{6}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString name = JsInterface::random_name();
        QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
        seen.insert(name);
    }
    QVERIFY(seen.size() > 190);
}

void TestPageDownloads::realDialog_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("url");
    QTest::newRow("archive, folder chosen") << "archive_download" << "\"archive_id\":\"A7\"" << true
                                            << "https://127.0.0.1:8443/cgi-bin/wzapictrl?key=S3551ONKEY0123&wzctrl="
                                               "wzdownload&data_type=wzarchive&archive_id=A7";
    QTest::newRow("archive, closed") << "archive_download" << "\"archive_id\":\"A7\"" << false << QString();
    QTest::newRow("recordings, closed") << "raw_video_download" << "\"cam_id\":1," + kRange << false << QString();
}

void TestPageDownloads::realDialog()
{
    QFETCH(QString, type);
    QFETCH(QString, keys);
    QFETCH(bool, choose);
    QFETCH(QString, url);
    // No prompter: the program's own dialog, answered like an operator would.
    PageDialogs::set_export_prompter({});
    ModalAnswerer answerer;
    QString dialogClass;
    QWidget *parent = nullptr;
    const QString folder = dir();
    answerer.queue([&](QDialog *d) {
        dialogClass = QString::fromLatin1(d->metaObject()->className());
        parent = d->parentWidget();
        auto *chooser = d->findChild<QFileDialog *>();
        if (!choose || !chooser) {
            d->reject();
            return;
        }
        chooser->setDirectory(folder);
        QMetaObject::invokeMethod(chooser, "accept");
        if (d->isVisible())
            d->reject();
    });
    m_bridge->mesg(message(type, keys));
    QCOMPARE(dialogClass, QStringLiteral("ExportWithOptionsDialog"));
    QCOMPARE(parent, m_host.get());
    if (url.isEmpty()) {
        QCOMPARE(m_shell->calls.size(), 0);
        return;
    }
    QCOMPARE(m_shell->calls.size(), 1);
    QCOMPARE(joined(m_shell->calls.first().second),
             QStringList({kBase, url, dir() + "/A7", "false", "", "false", "{}", "{}"}).join(QLatin1Char('|')));
}

void TestPageDownloads::packageList_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("probe");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("loader: zip and dmg, no exe") << int(SimAppList::Mode::List) << false
                                                 << QStringList{"player.zip", "Player.dmg"};
    QTest::newRow("probe: zip and dmg, no exe") << int(SimAppList::Mode::List) << true
                                                << QStringList{"player.zip", "Player.dmg"};
    QTest::newRow("loader: return code") << int(SimAppList::Mode::ReturnCode) << false << QStringList();
    QTest::newRow("loader: invalid JSON") << int(SimAppList::Mode::InvalidJson) << false << QStringList();
    QTest::newRow("probe: empty body, empty fallback") << int(SimAppList::Mode::EmptyBody) << true << QStringList();
}

void TestPageDownloads::packageList()
{
    QFETCH(int, mode);
    QFETCH(bool, probe);
    QFETCH(QStringList, names);
    KorvaneSim sim;
    SimAppList apps;
    apps.install(sim);
    apps.setMode(SimAppList::Mode(mode));
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString base = sim.httpUrl().toString(QUrl::StripTrailingSlash);

    auto flag = std::make_shared<const std::atomic_bool>(false);
    const PageDialogs::Packages packages =
        probe ? PackageList::fallback_probe(base)(flag) : PackageList::loader(base)();
    QStringList got;
    for (const PageDialogs::Package &p : packages)
        got << p.name;
    QCOMPARE(got, names);
    QCOMPARE(apps.requests().size(), 1);
    QVERIFY2(apps.requests().first().endsWith(QLatin1String("token=ok")), qPrintable(apps.requests().first()));
    QVERIFY(apps.requests().first().contains(QLatin1String("_VIVEZOZU")));
    if (names.isEmpty())
        return;
    const QRegularExpression token(QStringLiteral("token=[0-9a-f]{64}$"));
    QVERIFY(packages.at(0).url.startsWith(base + QStringLiteral("/dl/player.zip?token=")));
    QVERIFY(token.match(packages.at(0).url).hasMatch());
    QCOMPARE(packages.at(0).arch, QStringLiteral("linux/64"));
    QCOMPARE(packages.at(0).sha256, QStringLiteral("aa11"));
    QCOMPARE(packages.at(0).os, QString());
    QVERIFY(packages.at(1).url.startsWith(QStringLiteral("https://apps.example.net/mac/Player.dmg?token=")));
}

void TestPageDownloads::probeCancelled()
{
    KorvaneSim sim;
    SimAppList apps;
    apps.install(sim);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    auto flag = std::make_shared<const std::atomic_bool>(true);
    QCOMPARE(PackageList::probe(sim.httpUrl().toString(QUrl::StripTrailingSlash), flag).size(), 0);
    QCOMPARE(apps.requests().size(), 0);
}

QTEST_MAIN(TestPageDownloads)
#include "tst_pagedownloads.moc"
