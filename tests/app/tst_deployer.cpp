#include "encrypt.h"
#include "externalconfiguration.h"
#include "externalpincode.h"
#include "externalserver.h"
#include "externalserverprovider.h"
#include "externalshortcuts.h"
#include "externalurls.h"
#include "http_singleton.h"
#include "shortcut.h"
#include "textcipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <type_traits>

// The deployer files are read relative to the working directory, which the
// test harness makes the fresh HOME of this test.
namespace {
QStringList g_log;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

QString logText()
{
    return g_log.join(QLatin1Char('\n'));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

QByteArray listFile(const QJsonArray &servers, const QJsonArray &options = QJsonArray())
{
    QJsonObject root;
    root.insert(QStringLiteral("wzserverlist"), servers);
    root.insert(QStringLiteral("wzconfiguration"), options);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QJsonObject server(const QString &name, const QString &address, const QJsonValue &port)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("address"), address}, {QStringLiteral("port"), port}};
}

QString dataDir()
{
    return QDir::homePath() + QStringLiteral("/.Lumora");
}

QString hex(const unsigned char *bytes, int length)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), length).toHex());
}
}

// The shortcuts' QObject base is theirs, not their users'.
static_assert(!std::is_convertible_v<Shortcut *, QObject *>);
static_assert(!std::is_convertible_v<ExternalShortcuts *, QObject *>);

class TestDeployer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void noFiles();
    void serverListMatchesOpensslCli();
    void serverList();
    void externalFolderWinsOverDataDirectory();
    void undecryptableServerList();
    void pin_data();
    void pin();
    void urls();
    void shortcuts();
};

void TestDeployer::initTestCase()
{
    Http_singleton::instance()->set_log_level(1);
    qInstallMessageHandler(capture);
}

void TestDeployer::init()
{
    g_log.clear();
    QDir(QStringLiteral("external")).removeRecursively();
    QDir(dataDir()).removeRecursively();
    QFile::remove(QStringLiteral("wzconfiguration.bin"));
}

void TestDeployer::noFiles()
{
    ExternalConfiguration configuration;
    QVERIFY(configuration.get_server_list().isEmpty());
    QVERIFY(logText().contains(QStringLiteral("search and get configuration file :: no configuration file detected")));
    QVERIFY(ExternalServerProvider().get_server_list().isEmpty());
    QVERIFY(ExternalServerProvider().get_alternative_list().isEmpty());

    ExternalPincode pin;
    QCOMPARE(pin.get_state(), ExternalPincode::NoPin);
    QCOMPARE(pin.get_pincode(), QString());
    QVERIFY(pin.accepts(QString()));

    ExternalUrls urls;
    QVERIFY(!urls.get_lines().has_value());
    QVERIFY(!urls.get_urls().has_value());

    ExternalShortcuts shortcuts;
    QVERIFY(shortcuts.get_shortcuts_list().isEmpty());
    QVERIFY(logText().contains(QStringLiteral("[INFO] ExternalShortcuts :: parse_shortcuts_file :: failed")));
}

// Once: the project's own encryption agrees with the openssl command line.
void TestDeployer::serverListMatchesOpensslCli()
{
    const QByteArray plain = listFile({server("Site", "10.0.0.5", "8443")});
    QDir().mkpath(QStringLiteral("external"));
    QVERIFY(Encrypt().encryptToFile(plain, "external/wzconfiguration.bin") == 1);

    unsigned char key[Encrypt::KeyLength];
    unsigned char iv[Encrypt::IvLength];
    Encrypt::primaryKeySet(key, iv);
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"enc", "-d", "-aes-256-cbc", "-K", hex(key, Encrypt::KeyLength), "-iv", hex(iv, Encrypt::IvLength),
                   "-in", "external/wzconfiguration.bin"});
    QVERIFY(openssl.waitForFinished(10000));
    QCOMPARE(openssl.exitCode(), 0);
    QCOMPARE(openssl.readAllStandardOutput(), plain);
}

void TestDeployer::serverList()
{
    const QByteArray plain = listFile(
        {server("Site A", "10.0.0.5", "8443"), server("Numeric port", "10.0.0.6", 8443), QJsonObject{{"name", "Bare"}}},
        {QJsonObject{{"display_only_usb_device_in_transmission", true}},
         QJsonObject{{"display_only_usb_device_in_transmission", false}}});
    QDir().mkpath(QStringLiteral("external"));
    QVERIFY(Encrypt().encryptToFile(plain, "external/wzconfiguration.bin") == 1);

    ExternalConfiguration configuration;
    const QList<ExternalServer *> servers = configuration.get_server_list();
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers.at(0)->get_name(), QStringLiteral("Site A"));
    QCOMPARE(servers.at(0)->get_address(), QStringLiteral("10.0.0.5"));
    QCOMPARE(servers.at(0)->get_port(), QStringLiteral("8443"));
    QCOMPARE(servers.at(1)->get_port(), QString()); // a JSON number is not a port
    QCOMPARE(servers.at(2)->get_address(), QString());
    QCOMPARE(ExternalServerProvider().get_server_list().size(), 3);

    const QString flag = QStringLiteral("is display_only_usb_device_in_transmission_active active :: ");
    const int first = logText().indexOf(flag + QLatin1Char('1'));
    QVERIFY(first >= 0);
    QVERIFY(logText().indexOf(flag + QLatin1Char('0')) > first);
    // The path is logged, the decrypted content is not.
    QVERIFY(logText().contains(QFileInfo(QStringLiteral("external/wzconfiguration.bin")).absoluteFilePath()));
    QVERIFY(!logText().contains(QStringLiteral("10.0.0.5")));
    QVERIFY(!logText().contains(QStringLiteral("Site A")));
}

void TestDeployer::externalFolderWinsOverDataDirectory()
{
    QDir().mkpath(QStringLiteral("external"));
    QDir().mkpath(dataDir());
    QVERIFY(Encrypt().encryptToFile(listFile({server("Data", "10.0.0.2", "1")}),
                                    QFile::encodeName(dataDir() + "/wzconfiguration.bin").constData()) == 1);
    QVERIFY(Encrypt().encryptToFile(listFile({server("Cwd", "10.0.0.3", "1")}), "wzconfiguration.bin") == 1);
    QCOMPARE(ExternalConfiguration().get_server_list().first()->get_name(), QStringLiteral("Data"));

    QVERIFY(Encrypt().encryptToFile(listFile({server("External", "10.0.0.1", "1")}),
                                    "external/wzconfiguration.bin") == 1);
    QCOMPARE(ExternalConfiguration().get_server_list().first()->get_name(), QStringLiteral("External"));
}

void TestDeployer::undecryptableServerList()
{
    writeFile(QStringLiteral("external/wzconfiguration.bin"), QByteArray(64, 'x'));
    QVERIFY(ExternalConfiguration().get_server_list().isEmpty());
    QVERIFY(logText().contains(QStringLiteral("[WARN] External Configuration :: get configuration array :: decrypted values empty :: ")));

    // Decrypts, but is not JSON: no server.
    QVERIFY(Encrypt().encryptToFile("not json", "external/wzconfiguration.bin") == 1);
    QVERIFY(ExternalConfiguration().get_server_list().isEmpty());
}

void TestDeployer::pin_data()
{
    const QString deployerPin = TextCipher(TextCipher::deployerKey()).encryptToBase64(QStringLiteral("4321"));
    const QString settingsPin = TextCipher(TextCipher::settingsKey()).encryptToBase64(QStringLiteral("4321"));
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("pin");
    QTest::newRow("deployer key") << (deployerPin + "\nignored\n").toLatin1() << int(ExternalPincode::Pin) << "4321";
    QTest::newRow("no line end") << deployerPin.toLatin1() << int(ExternalPincode::Pin) << "4321";
    QTest::newRow("settings key") << settingsPin.toLatin1() << int(ExternalPincode::Unreadable) << "";
    QTest::newRow("garbage") << QByteArray("!!not base64!!\n") << int(ExternalPincode::Unreadable) << "";
    QTest::newRow("empty first line") << ("\n" + deployerPin).toLatin1() << int(ExternalPincode::NoPin) << "";
    QTest::newRow("empty file") << QByteArray() << int(ExternalPincode::NoPin) << "";
}

void TestDeployer::pin()
{
    QFETCH(QByteArray, file);
    QFETCH(int, state);
    QFETCH(QString, pin);
    writeFile(QStringLiteral("external/pin.conf"), file);

    ExternalPincode pincode;
    QCOMPARE(int(pincode.get_state()), state);
    QCOMPARE(pincode.get_pincode(), pin);
    QCOMPARE(pincode.is_unreadable(), state == ExternalPincode::Unreadable);
    // An unreadable PIN refuses everything, an absent one lets everything through.
    QCOMPARE(pincode.accepts(QStringLiteral("4321")), state != ExternalPincode::Unreadable);
    QCOMPARE(pincode.accepts(QStringLiteral("0000")), state == ExternalPincode::NoPin);
    QVERIFY(!pincode.accepts(QString()) || state == ExternalPincode::NoPin);
    QVERIFY(logText().contains(QFileInfo(QStringLiteral("external/pin.conf")).absoluteFilePath()));
    QVERIFY(!logText().contains(QStringLiteral("4321")));
}

void TestDeployer::urls()
{
    const TextCipher cipher(TextCipher::deployerKey());
    const QString secret = QStringLiteral("https://admin:s3cret@10.1.2.3:8443/page?token=abcdef");
    writeFile(QStringLiteral("external/ext.conf"),
              (cipher.encryptToBase64(secret) + "\n\n" + cipher.encryptToBase64(QStringLiteral("https://intranet.example/"))
               + "\n")
                  .toLatin1());
    ExternalUrls urls;
    QCOMPARE(urls.get_lines()->size(), 3);
    QCOMPARE(*urls.get_urls(), (QStringList{secret, QString(), QStringLiteral("https://intranet.example/")}));
    QVERIFY(logText().contains(QFileInfo(QStringLiteral("external/ext.conf")).absoluteFilePath()));
    QVERIFY(logText().contains(QStringLiteral("ExternalUrls:: decrypted :: https://10.1.2.3:8443")));
    for (const char *hidden : {"s3cret", "admin", "token", "abcdef"})
        QVERIFY2(!logText().contains(QLatin1String(hidden)), hidden);
}

void TestDeployer::shortcuts()
{
    QJsonArray list;
    list.append(QJsonObject{{"name", "Caisse"}, {"icon", "caisse.png"}, {"url", "https://10.0.0.9/?key=zz9"},
                            {"type", "web"}, {"software", "firefox"}});
    list.append(QJsonObject{{"name", "Sans icône"}});
    list.append(QJsonObject{{"name", "Sortie"}, {"icon", "../../etc/passwd"}});
    list.append(QJsonObject{{"name", "Absolue"}, {"icon", "/etc/passwd"}});
    list.append(QJsonObject{{"name", "Sous-dossier"}, {"icon", "icons/a.png"}});
    writeFile(QStringLiteral("external/shortcuts.conf"),
              QJsonDocument(QJsonObject{{"shortcuts_list", list}}).toJson());

    ExternalShortcuts shortcuts;
    const QList<Shortcut *> read = shortcuts.get_shortcuts_list();
    QCOMPARE(read.size(), 5);
    QCOMPARE(read.at(0)->get_name(), QStringLiteral("Caisse"));
    QCOMPARE(read.at(0)->get_icon(), QStringLiteral("external/caisse.png"));
    QCOMPARE(read.at(0)->get_url(), QStringLiteral("https://10.0.0.9/?key=zz9"));
    QCOMPARE(read.at(0)->get_type(), QStringLiteral("web"));
    QCOMPARE(read.at(0)->get_software(), QStringLiteral("firefox"));
    QCOMPARE(read.at(1)->get_icon(), QString());
    QCOMPARE(read.at(1)->get_url(), QString());
    QCOMPARE(read.at(2)->get_icon(), QString());
    QCOMPARE(read.at(3)->get_icon(), QString());
    QCOMPARE(read.at(4)->get_icon(), QStringLiteral("external/icons/a.png"));
    QVERIFY(logText().contains(QStringLiteral("shortcut_array size 5")));
    QVERIFY(logText().contains(QFileInfo(QStringLiteral("external/shortcuts.conf")).absoluteFilePath()));
    QVERIFY(!logText().contains(QStringLiteral("zz9")));
}

QTEST_GUILESS_MAIN(TestDeployer)
#include "tst_deployer.moc"
