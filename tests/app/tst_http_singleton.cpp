/*
 * Checks the single context object that Http_singleton::instance() hands out, together with the
 * static helpers of its class. Qt Test runs the slots in declaration order and they all work on
 * the same object, so the order counts: creation from several threads comes first, then the
 * untouched defaults, then the slots that change settings. Slots that change the standalone flag,
 * canvas count, VPN flag or external path set them back at their end, so that later slots find the
 * state they expect.
 */
#include "http_singleton.h"
#include "lumora_build_config.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <vector>

class TestHttpSingleton : public QObject
{
    Q_OBJECT
private slots:
    void firstCreationIsShared();
    void freshDefaults();
    void canvasCountNeverNegative();
    void vpnFlag();
    void externalPaths_data();
    void externalPaths();
    void coloursFromAppConf();
    void sha256_data();
    void sha256();
    void nonce();
    void productName();
};

// Runs first: instance() has not been called yet in this process.
void TestHttpSingleton::firstCreationIsShared()
{
    std::vector<QThread *> threads;
    // Sized before the threads start and captured by reference: thread i writes element i and
    // nothing resizes the vector meanwhile, so no lock is needed.
    QVector<Http_singleton *> seen(16, nullptr);
    for (int i = 0; i < seen.size(); ++i)
        threads.push_back(QThread::create([&seen, i] { seen[i] = Http_singleton::instance(); }));
    // Starting is kept apart from creating so that the 16 first calls to instance() overlap as
    // much as possible.
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // A QThread must not be destroyed while it runs; waiting also makes its write to seen
        // visible to the comparison below.
        t->wait();
        delete t;
    }
    for (Http_singleton *p : seen)
        QCOMPARE(p, Http_singleton::instance());
}

// Depends on the slot before it having called nothing but instance(); a setter used earlier would
// hide the real defaults.
void TestHttpSingleton::freshDefaults()
{
    Http_singleton *ctx = Http_singleton::instance();
    QCOMPARE(ctx->get_log_level(), 0);
    QVERIFY(ctx->is_standalone());
    QVERIFY(ctx->is_autoupdate_enabled());
    QVERIFY(!ctx->is_kiosk_mode());
    QCOMPARE(ctx->get_cameras_limit(), 4);
    // isNull() is stricter than isEmpty(): an assigned "" would fail here, while the external path
    // below may be either.
    QVERIFY(ctx->get_streaming_port().isNull());
    QVERIFY(ctx->is_gpu_decode());
    QVERIFY(ctx->get_user_path().isNull());
    QVERIFY(ctx->get_external_path().isEmpty());
    QCOMPARE(ctx->get_settings_directory_name(), QStringLiteral("config"));
    // The directory name follows the standalone flag: "config" when it is set, "Lumora" when it is
    // not. The flag goes back to true, its default.
    ctx->set_standalone(false);
    QVERIFY(!ctx->is_standalone());
    QCOMPARE(ctx->get_settings_directory_name(), QStringLiteral("Lumora"));
    ctx->set_standalone(true);
    QCOMPARE(Http_singleton::log_file_name(), QStringLiteral("wzlogfile.log"));
    QCOMPARE(Http_singleton::settings_application_name(), QStringLiteral("DaDaz"));
    QVERIFY(Http_singleton::get_apps_url().startsWith(QStringLiteral("https://")));
    QVERIFY(Http_singleton::get_apps_url().endsWith(QStringLiteral("/wzapps/")));
    // Three dotted numbers, "_", the build number and the channel in capitals.
    QCOMPARE(Http_singleton::app_version(), QStringLiteral(LUMORA_APP_VERSION));
    // Equality with the build setting says nothing about its form: 1.2.3_45A passes here, 1.2.3_45
    // fails for want of a channel letter.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+_\\d+[A-Z]+$"))
                .match(Http_singleton::app_version()).hasMatch());
    QCOMPARE(Http_singleton::api_key(), QStringLiteral(LUMORA_API_KEY));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(Http_singleton::api_key()).hasMatch());
}

void TestHttpSingleton::canvasCountNeverNegative()
{
    Http_singleton *ctx = Http_singleton::instance();
    // Negative counts are clamped to 0, not stored or turned positive.
    ctx->set_canvas_count(-3);
    QCOMPARE(ctx->get_canvas_count(), 0);
    ctx->set_canvas_count(2);
    QCOMPARE(ctx->get_canvas_count(), 2);
    ctx->set_canvas_count(0);
}

void TestHttpSingleton::vpnFlag()
{
    Http_singleton *ctx = Http_singleton::instance();
    QVERIFY(!ctx->is_vpn());
    // The second argument alone does not switch the flag on; is_vpn() follows the first.
    ctx->set_vpn(false, true);
    QVERIFY(!ctx->is_vpn());
    ctx->set_vpn(true, true);
    QVERIFY(ctx->is_vpn());
    QVERIFY(ctx->get_vpn_domain().isEmpty());
    ctx->set_vpn(false, false);
}

void TestHttpSingleton::externalPaths_data()
{
    QTest::addColumn<QString>("external");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("config");
    QTest::newRow("with separator") << "/opt/deploy/" << "/opt/deploy/external/icon.png"
                                    << "/opt/deploy/external/config.conf";
    // The prefix is joined as plain text and no separator is added, so "/opt/deploy" runs into
    // "external". Whoever sets the path must end it with a slash.
    QTest::newRow("prefix without separator") << "/opt/deploy" << "/opt/deployexternal/icon.png"
                                              << "/opt/deployexternal/config.conf";
    QTest::newRow("empty") << "" << "external/icon.png" << "external/config.conf";
}

void TestHttpSingleton::externalPaths()
{
    QFETCH(QString, external);
    Http_singleton *ctx = Http_singleton::instance();
    ctx->set_external_path(external);
    QTEST(ctx->get_external_icon_path(), "icon");
    QTEST(ctx->get_external_config_path(), "config");
    ctx->set_external_path(QString());
}

void TestHttpSingleton::coloursFromAppConf()
{
    Http_singleton *ctx = Http_singleton::instance();
    QTemporaryDir dir;
    // QTemporaryDir::path() has no trailing slash, and without one the configuration would be
    // looked for beside the directory instead of in it.
    ctx->set_external_path(dir.path() + QLatin1Char('/'));
    QCOMPARE(ctx->get_background_color(), QStringLiteral("#555555"));
    QCOMPARE(ctx->get_line_favorite_color(), QStringLiteral("#FFFFFF"));

    QDir(dir.path()).mkpath(QStringLiteral("external"));
    QFile conf(dir.path() + QStringLiteral("/external/app.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[General]\nbackground=#101010\n");
    conf.close();
    // The file appeared after the first read, so a colour cached by that read would fail here. A
    // key absent from the file still gives its default.
    QCOMPARE(ctx->get_background_color(), QStringLiteral("#101010"));
    QCOMPARE(ctx->get_line_favorite_color(), QStringLiteral("#FFFFFF"));
    ctx->set_external_path(QString());
}

void TestHttpSingleton::sha256_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    // FIPS 180-4 examples.
    QTest::newRow("empty") << ""
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << "abc"
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // 56 bytes plus the padding byte and the 8-byte length make 65, one more than a 64-byte block
    // holds.
    QTest::newRow("two blocks")
        << "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
        << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    // The expected digest is taken over the two UTF-8 bytes c3 a9; hashing the Latin-1 byte e9
    // would give another one.
    QTest::newRow("utf-8") << QString::fromUtf8("é")
                           << QString::fromLatin1(QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Sha256).toHex());
}

void TestHttpSingleton::sha256()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(Http_singleton::sha256_hex(text), digest);
}

void TestHttpSingleton::nonce()
{
    Http_singleton *ctx = Http_singleton::instance();
    QSet<QString> seen;
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{10}$"));
    for (int i = 0; i < 20; ++i) {
        ctx->generate_nonce(10);
        QVERIFY2(hex.match(ctx->get_nonce()).hasMatch(), qPrintable(ctx->get_nonce()));
        seen.insert(ctx->get_nonce());
    }
    // Tolerates up to four repeats in 20 draws; a constant or barely changing nonce fails.
    QVERIFY(seen.size() > 15);
    // The loop left a ten-digit nonce behind, so a length of 0 or less has to clear it, not just
    // return.
    ctx->generate_nonce(0);
    QVERIFY(ctx->get_nonce().isEmpty());
    ctx->generate_nonce(-2);
    QVERIFY(ctx->get_nonce().isEmpty());
}

void TestHttpSingleton::productName()
{
    QCOMPARE(Http_singleton::product_name(), QStringLiteral("LUMORA"));
    QCOMPARE(Http_singleton::product_label(), QStringLiteral("Lumora"));
}

QTEST_APPLESS_MAIN(TestHttpSingleton)
#include "tst_http_singleton.moc"
