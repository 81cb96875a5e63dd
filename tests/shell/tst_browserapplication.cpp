/*
 * Builds a real application object from a made-up command line and checks what it left in the
 * shared context, in its own getters and in the log. Each row of options() names one field to read
 * back, the value expected there and the start of the log expected after the fixed opening lines.
 * The context is a singleton that outlives each application object, so init() puts it back to
 * known values before every row. A second test checks the cases in which no updater may be
 * created.
 */
#include "browserapplication.h"
#include "http_singleton.h"
#include "mainwindow.h"

#include <QTest>

#include <memory>
#include <vector>

// The command line as the application object reads it into the context. One
// application object per row, built and destroyed in turn.
namespace {
// Filled by capture() while the handler is installed, and emptied by init() before each row.
QStringList g_log;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

// Owns all that the application object refers to. The object is declared last so that it is
// destroyed first, while argc, argv and the bytes behind them still exist.
struct Application
{
    explicit Application(const QStringList &arguments)
    {
        storage.push_back(QByteArray("lumora"));
        for (const QString &argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        // The pointers are taken only once the storage is complete, because they point into its
        // byte arrays, which must not change afterwards.
        for (QByteArray &bytes : storage)
            argv.push_back(bytes.data());
        // The closing null is part of the argv convention but is not counted: one option gives
        // argc 2 and three entries in argv.
        argv.push_back(nullptr);
        argc = int(storage.size());
        // A Qt application object goes on using argc and argv after its constructor, so both are
        // members here and not locals.
        object = std::make_unique<BrowserApplication>(argc, argv.data());
    }
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    int argc = 0;
    std::unique_ptr<BrowserApplication> object;
};

// Without this, a row would inherit what the previous one set, such as kiosk mode or a streaming
// port.
void resetContext()
{
    Http_singleton *context = Http_singleton::instance();
    context->set_log_level(1);
    context->set_remote_debug_port(0);
    context->set_kiosk_mode(false);
    // The rows with an unusable cameras limit expect this 4 to survive, so the values must change
    // together.
    context->set_cameras_limit(4);
    context->set_user_path(QString());
    context->set_external_path(QString());
    context->set_packet_type(QString());
    // options() looks for "is standalone  1" among the opening lines, which relies on this value.
    context->set_standalone(true);
    context->set_autoupdate_enabled(true);
    context->set_update_available(false);
    context->set_streaming_port(QString());
    context->set_gpu_decode(true);
}
}

class TestBrowserApplication : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void options_data();
    void options();
    void autoUpdate_data();
    void autoUpdate();
};

void TestBrowserApplication::init()
{
    resetContext();
    g_log.clear();
}

void TestBrowserApplication::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("logged");

    // The value is compared as text, whatever the type of the field; options() turns numbers and
    // flags into strings.
    QTest::newRow("remote port") << QStringList{"--remote-debug-port=9222"} << "remote" << "9222"
                                 << "[INFO] Application :: parameters :: remote debugging enabled on 127.0.0.1:9222";
    // Shared by the rows whose port is refused: too big, not a number, zero and empty. The port
    // then reads 0.
    const QString invalid =
        QStringLiteral("[WARN] Application :: parameters :: invalid --remote-debug-port value, remote debugging disabled");
    QTest::newRow("remote port too big") << QStringList{"--remote-debug-port=65536"} << "remote" << "0" << invalid;
    QTest::newRow("remote port not a number") << QStringList{"--remote-debug-port=abc"} << "remote" << "0" << invalid;
    QTest::newRow("cameras limit") << QStringList{"--cameras_limit=9"} << "cameras" << "9" << "";
    QTest::newRow("cameras limit not a number") << QStringList{"--cameras_limit=x"} << "cameras" << "4" << "";
    QTest::newRow("user path") << QStringList{"--user_path=/srv/u"} << "user" << "/srv/u" << "";
    QTest::newRow("external path kept as given") << QStringList{"--external_path=/opt/deploy"} << "external"
                                                 << "/opt/deploy" << "";
    // The package type is searched for inside the value, so lumora.rpm counts as rpm. The case
    // matters: DEB in the next row changes nothing.
    QTest::newRow("rpm package") << QStringList{"--packet_type=lumora.rpm"} << "standalone" << "0"
                                 << "[INFO] Application :: parameters :: set app standalone to FALSE";
    QTest::newRow("DEB in capitals stays standalone") << QStringList{"--packet_type=DEB"} << "standalone" << "1" << "";
    QTest::newRow("no automatic updates") << QStringList{"--disable_autoupdate"} << "autoupdate" << "0" << "";
    QTest::newRow("kiosk") << QStringList{"--kiosk=https://10.0.0.7/"} << "kiosk" << "1 https://10.0.0.7/" << "";
    QTest::newRow("url") << QStringList{"--url=https://10.0.0.8/"} << "url" << "https://10.0.0.8/"
                         << "[INFO] Application :: parameters :: connect url :: https://10.0.0.8/";
    // Both options write the same address, and the last one stands. The line logged for the first
    // is still there, while kiosk logs none.
    QTest::newRow("later wins") << QStringList{"--url=https://a/", "--kiosk=https://b/"} << "url" << "https://b/"
                                << "[INFO] Application :: parameters :: connect url :: https://a/";
    QTest::newRow("kiosk size") << QStringList{"--size=800x600"} << "size" << "800x600" << "";
    // Without an x the size is left unset, and an unset QSize reads -1x-1. Once there is an x, a
    // missing or bad number counts as 0, as in 800x0 and 0x0 further down.
    QTest::newRow("size without x") << QStringList{"--size=800"} << "size" << "-1x-1" << "";
    QTest::newRow("streaming port") << QStringList{"--streamingport=8554"} << "streaming" << "8554" << "";
    // An empty value does not clear the port given before it.
    QTest::newRow("empty streaming port ignored") << QStringList{"--streamingport=8554", "--streamingport="}
                                                  << "streaming" << "8554" << "";
    // The context starts with GPU decoding on, so the 0 can only come from the kiosk option.
    QTest::newRow("kiosk turns GPU decoding off") << QStringList{"--kiosk=https://10.0.0.7/"} << "gpu" << "0" << "";
    QTest::newRow("GPU decoding asked again") << QStringList{"--kiosk=https://10.0.0.7/", "--gpu-decode"} << "gpu"
                                              << "1" << "";

    // Bounds of the remote debugging port.
    QTest::newRow("remote port 65535") << QStringList{"--remote-debug-port=65535"} << "remote" << "65535"
                                       << "[INFO] Application :: parameters :: remote debugging enabled on 127.0.0.1:65535";
    QTest::newRow("remote port 0") << QStringList{"--remote-debug-port=0"} << "remote" << "0" << invalid;
    QTest::newRow("remote port empty") << QStringList{"--remote-debug-port="} << "remote" << "0" << invalid;

    // Options are whole arguments: a name inside another argument or a value
    // sets nothing.
    QTest::newRow("option inside a kiosk address") << QStringList{"--kiosk=https://10.0.0.7/--debug--url=x"}
                                                   << "kiosk" << "1 https://10.0.0.7/--debug--url=x" << "";
    QTest::newRow("option inside a url") << QStringList{"--url=https://h/?v=--fullscreen"} << "fullscreen" << "0"
                                         << "[INFO] Application :: parameters :: connect url :: https://h/?v=--fullscreen";
    QTest::newRow("longer name") << QStringList{"--urls=https://x/"} << "url" << "" << "";
    // A flag takes no value: with =1 added it is another argument, and automatic updates stay on.
    QTest::newRow("flag with a value") << QStringList{"--disable_autoupdate=1"} << "autoupdate" << "1" << "";
    // Kiosk comes first to turn decoding off; if the longer name were taken for --gpu-decode, the
    // result would be 1.
    QTest::newRow("flag with a suffix") << QStringList{"--kiosk=u", "--gpu-decode-off"} << "gpu" << "0" << "";
    QTest::newRow("prefixed name") << QStringList{"x--user_path=/srv/u"} << "user" << "" << "";
    // A bare --url is accepted with an empty address and logs its line, whereas a bare
    // --cameras_limit keeps the limit it had.
    QTest::newRow("url alone") << QStringList{"--url"} << "url" << ""
                               << "[INFO] Application :: parameters :: connect url :: ";
    QTest::newRow("cameras limit alone") << QStringList{"--cameras_limit"} << "cameras" << "4" << "";
    QTest::newRow("full screen") << QStringList{"--fullscreen"} << "fullscreen" << "1"
                                 << "[INFO] Application :: parameters :: set fullscreen";
    // Even without an address the mode is switched on: the value is the flag 1, a space, then the
    // empty address.
    QTest::newRow("empty kiosk address") << QStringList{"--kiosk="} << "kiosk" << "1 " << "";
    QTest::newRow("kiosk is full screen") << QStringList{"--kiosk="} << "fullscreen" << "1" << "";
    QTest::newRow("size without height") << QStringList{"--size=800x"} << "size" << "800x0" << "";
    QTest::newRow("size not a number") << QStringList{"--size=axb"} << "size" << "0x0" << "";
    QTest::newRow("deb inside the type") << QStringList{"--packet_type=xdebx"} << "standalone" << "0"
                                         << "[INFO] Application :: parameters :: set app standalone to FALSE";
    QTest::newRow("other package type only stored") << QStringList{"--packet_type=tar"} << "packet" << "tar 1" << "";
    // What counts here is the logged text; the url field only gives the row something to read, and
    // it stays empty.
    QTest::newRow("version") << QStringList{"--version"} << "url" << ""
                             << Http_singleton::product_name() + QLatin1Char(' ') + Http_singleton::app_version();
    // The deployer's import address replaces the command line's.
    QTest::newRow("import replaces url") << QStringList{"--url=https://a/"} << "import"
                                         << "https://10.1.1.1:8443/importation"
                                         << "[INFO] Application :: parameters :: connect url :: https://a/";
    // The import address is set by options() once the application is built, so it comes after
    // whatever the command line gave.
    QTest::newRow("import replaces kiosk") << QStringList{"--kiosk=https://k/"} << "import"
                                           << "https://10.1.1.1:8443/importation" << "";
}

void TestBrowserApplication::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, logged);

    // The handler covers the construction only, so later calls add no lines. It is removed before
    // the first check, since a failing check returns from the function at once.
    qInstallMessageHandler(capture);
    Application application(arguments);
    qInstallMessageHandler(nullptr);
    BrowserApplication *app = application.object.get();
    QCOMPARE(BrowserApplication::instance(), app);
    Http_singleton *context = Http_singleton::instance();
    QString actual;
    // A new field name in the rows needs its own branch here; otherwise the text stays empty.
    if (field == QLatin1String("remote"))
        actual = QString::number(context->get_remote_debug_port());
    else if (field == QLatin1String("cameras"))
        actual = QString::number(context->get_cameras_limit());
    else if (field == QLatin1String("user"))
        actual = context->get_user_path();
    else if (field == QLatin1String("external"))
        actual = context->get_external_path();
    else if (field == QLatin1String("standalone"))
        actual = QString::number(context->is_standalone());
    else if (field == QLatin1String("autoupdate"))
        actual = QString::number(context->is_autoupdate_enabled());
    else if (field == QLatin1String("kiosk"))
        actual = QString::number(context->is_kiosk_mode()) + QLatin1Char(' ') + app->get_connect_url();
    else if (field == QLatin1String("url"))
        actual = app->get_connect_url();
    else if (field == QLatin1String("streaming"))
        actual = context->get_streaming_port();
    else if (field == QLatin1String("gpu"))
        actual = QString::number(context->is_gpu_decode());
    else if (field == QLatin1String("fullscreen"))
        actual = QString::number(app->is_full_screen());
    else if (field == QLatin1String("packet"))
        actual = context->get_packet_type() + QLatin1Char(' ') + QString::number(context->is_standalone());
    else if (field == QLatin1String("import")) {
        // Not an option: the call follows the command line and must replace the address read from
        // it.
        app->setImportUrl(QStringLiteral("https://10.1.1.1:8443/importation"));
        actual = app->get_connect_url();
    } else if (field == QLatin1String("size"))
        actual = QStringLiteral("%1x%2").arg(app->get_kiosk_size().width()).arg(app->get_kiosk_size().height());
    QCOMPARE(actual, value);

    // The start and the system come first, then the options.
    QVERIFY(g_log.size() >= 9);
    QVERIFY(g_log.first().contains(QLatin1String("[INFO] Application :: START LUMORA ")));
    // The size check above makes this index valid. A line added to or removed from the opening
    // ones shifts both this 7 and the 9 used below.
    QVERIFY(g_log.at(7).contains(QLatin1String("[INFO] Application :: is standalone  1")));
    // The option's own lines follow; an option logs its first line, and
    // remote debugging also warns that it is on.
    const QStringList lines = g_log.mid(9);
    if (!logged.isEmpty()) {
        QVERIFY(!lines.isEmpty());
        // A search and not an equality, so the logged line may have more text around the expected
        // part.
        QVERIFY2(lines.first().contains(logged), qPrintable(lines.first()));
        const bool remoteOn = field == QLatin1String("remote") && value != QLatin1String("0");
        // Port 9222 gives two lines, the notice and the warning; a refused port such as 65536
        // gives only the first.
        QCOMPARE(lines.size(), remoteOn ? 2 : 1);
        if (remoteOn)
            QVERIFY2(lines.at(1).contains(QLatin1String("[WARN] Application :: parameters :: remote debugging is on")),
                     qPrintable(lines.at(1)));
    } else {
        // A row that names no log text requires silence after the opening lines; the stray lines
        // are shown if it fails.
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }
}

void TestBrowserApplication::autoUpdate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("scheduled");

    QTest::newRow("disabled") << QStringList{"--disable_autoupdate"} << false;
    QTest::newRow("kiosk") << QStringList{"--kiosk="} << false;
}

// Without automatic updates or in kiosk mode no updater is made and the
// context's update flag keeps its value (the enabled case needs a window:
// tst_shellwindow).
void TestBrowserApplication::autoUpdate()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, scheduled);

    Application application(arguments);
    BrowserApplication *app = application.object.get();
    // Called by hand, since building the object alone does not show whether an updater would be
    // made.
    app->startAutoUpdate();
    QCOMPARE(app->get_updater() != nullptr, scheduled);
    // init() has set the flag to false, so this shows that the call left it alone.
    QCOMPARE(Http_singleton::instance()->is_update_available(), scheduled);
}

// Each row creates its own application object and Qt allows only one at a time, so the test's main
// function must not make another.
QTEST_APPLESS_MAIN(TestBrowserApplication)
#include "tst_browserapplication.moc"
