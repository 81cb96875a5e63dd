// Saving the current server as a favourite, against the simulated recorder,
// and the favourite made by hand.
#include "../support/logcapture.h"
#include "favorispopup.h"
#include "favorisregister.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "modalanswerer.h"
#include "startpagefixture.h"

#include <QFormLayout>
#include <QRegularExpression>
#include <QSignalSpy>

class TestFavorisRegister : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serverUrl_data();
    void serverUrl();
    void requestForm_data();
    void requestForm();
    void registration_data();
    void registration();
    void sessionAutoKeyAsksAtOnce();
    void cancelStoresNothing();
    void manualFavourite_data();
    void manualFavourite();
    void manualTokensDiffer();
    void manualSuffixKeepsTheToken();

private:
    QString server() const { return m_sim->httpUrl().toString(QUrl::StripTrailingSlash); }
    QString port() const { return QString::number(m_sim->httpPort()); }
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<StartPageFixture> m_f;
    QByteArray m_system;   // body of the systemversion answer
    QByteArray m_userKey;  // body of the getuserkey answer
};

void TestFavorisRegister::initTestCase()
{
    Http_singleton::instance()->generate_nonce(10);
}

void TestFavorisRegister::init()
{
    m_sim = std::make_unique<KorvaneSim>();
    m_system = "{}";
    m_userKey = "{}";
    const QString path = QStringLiteral("/cgi-bin/wzapictrl");
    m_sim->addApiOperation(path, QStringLiteral("systemversion"),
                           [this](const SimRequest &) { return SimResponse::text(m_system, 200, "application/json"); });
    m_sim->addApiOperation(path, QStringLiteral("getuserkey"),
                           [this](const SimRequest &) { return SimResponse::text(m_userKey, 200, "application/json"); });
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_f = std::make_unique<StartPageFixture>();
}

void TestFavorisRegister::cleanup()
{
    m_f.reset();
    m_sim.reset();
}

void TestFavorisRegister::serverUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("expected");
    QTest::newRow("port added") << "10.1.2.3" << "8443" << "https://10.1.2.3:8443";
    QTest::newRow("port text inside the address") << "192.168.1.44" << "44" << "https://192.168.1.44";
    QTest::newRow("IPv6") << "fe80::10" << "8443" << "https://[fe80::10]:8443";
    QTest::newRow("IPv6 already bracketed") << "[fe80::10]" << "8443" << "https://[fe80::10]:8443";
}

void TestFavorisRegister::serverUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QTEST(FavorisRegister::make_server_url(QStringLiteral("https"), address, port), "expected");
}

// The bytes of both requests and of the key's connection URL as the server reads them.
void TestFavorisRegister::requestForm_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("vpn");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("keyUrl");
    QTest::newRow("plain session") << "SESSION77" << "" << QByteArray("key=SESSION77&wzctrl=getuserkey")
                                   << "https://[fe80::10]:8443/index.php?key=SESSION77";
    QTest::newRow("VPN domain") << "SESSION77" << "d.example"
                                << QByteArray("key=SESSION77&wzctrl=getuserkey&wzvpndomain=d.example")
                                << "https://[fe80::10]:8443/index.php?key=SESSION77";
    QTest::newRow("reserved characters") << "s&wzctrl=delete #1" << "a+b"
                                         << QByteArray("key=s%26wzctrl%3Ddelete%20%231&wzctrl=getuserkey"
                                                       "&wzvpndomain=a%2Bb")
                                         << "https://[fe80::10]:8443/index.php?key=s%26wzctrl%3Ddelete%20%231";
}

void TestFavorisRegister::requestForm()
{
    QFETCH(QString, session);
    QFETCH(QString, vpn);
    QTEST(FavorisRegister::request_body(session, QStringLiteral("getuserkey"), vpn), "body");
    QTEST(FavorisRegister::key_url(FavorisRegister::make_server_url(QStringLiteral("https"),
                                                                      QStringLiteral("fe80::10"),
                                                                      QStringLiteral("8443")),
                                   session),
          "keyUrl");
}

void TestFavorisRegister::registration_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password64");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QByteArray>("userKey");
    QTest::addColumn<int>("keyRequests");
    QTest::addColumn<bool>("asked");
    // Stored: login, connection URL (%1: the server), field "5".
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("credentials of the page") << "admin" << "cGFzcw==" << QByteArray("{\"systemversion\":\"5.2\"}")
                                             << QByteArray("{}") << 0 << true
                                             << QStringList{"admin", "%1/index.php?wzaccount64=", "cGFzcw=="};
    QTest::newRow("user key received") << "" << "" << QByteArray("{}")
                                       << QByteArray("{\"userkey\":\"UK42\",\"userlogin\":\"operateur\"}") << 1 << true
                                       << QStringList{"operateur", "%1/index.php?key=UK42", ""};
    QTest::newRow("error key in the answer") << "" << "" << QByteArray("{}")
                                             << QByteArray("{\"korvane_err\":\"pas de clé\"}") << 1 << true
                                             << QStringList{"", "%1/index.php", ""};
    QTest::newRow("server without user key") << "" << ""
                                             << QByteArray("{\"wzvpndomainname\":\"d.example\",\"www-index\":\"x\"}")
                                             << QByteArray("{}") << 0 << true << QStringList{"", "%1/x", ""};
    QTest::newRow("hub index elsewhere: the server's own page")
        << "" << "" << QByteArray("{\"wzvpndomainname\":\"d.example\",\"www-index\":\"https://ailleurs.example/x\"}")
        << QByteArray("{}") << 0 << true << QStringList{"", "%1/index.php", ""};
    QTest::newRow("hub index climbing out") << "" << ""
        << QByteArray("{\"wzvpndomainname\":\"d.example\",\"www-index\":\"../../etc/x\"}")
        << QByteArray("{}") << 0 << true << QStringList{"", "%1/index.php", ""};
    QTest::newRow("user key without login") << "" << "" << QByteArray("{}") << QByteArray("{\"userkey\":\"UK42\"}")
                                            << 1 << false << QStringList{};
    QTest::newRow("not found: one more request") << "" << "" << QByteArray("not json")
                                                 << QByteArray("<h1>404 - Not Found</h1>") << 2 << false
                                                 << QStringList{};
}

void TestFavorisRegister::registration()
{
    QFETCH(QString, login);
    QFETCH(QString, password64);
    QFETCH(QByteArray, system);
    QFETCH(QByteArray, userKey);
    m_system = system;
    m_userKey = userKey;
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    ModalAnswerer dialogs;
    QString proposed;
    dialogs.queue([&](QDialog *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        proposed = input->textValue();
        input->setTextValue(QStringLiteral("Mon enregistreur"));
        input->accept();
    });
    LogCapture log;
    QPointer<FavorisRegister> registration =
        new FavorisRegister(QStringLiteral("http"), QStringLiteral("127.0.0.1"), port(), QStringLiteral("SESSION77"),
                            QStringLiteral("d.example"), login, password64);
    connect(registration, &FavorisRegister::reload_favoris, page, &MainConnectionWidget::reloadFavoris);
    QSignalSpy reloaded(registration.data(), &FavorisRegister::reload_favoris);
    registration->get_favorite_informations();
    // The pass ends with the object.
    QTRY_VERIFY_WITH_TIMEOUT(!registration, 8000);

    const QList<SimRequest> requests = m_sim->requests(QStringLiteral("/cgi-bin/wzapictrl"));
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first().body, QByteArray("key=SESSION77&wzctrl=systemversion&wzvpndomain=d.example"));
    QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    int keyRequests = 0;
    for (const SimRequest &r : requests) {
        if (r.body.contains("wzctrl=getuserkey")) {
            QCOMPARE(r.body, QByteArray("key=SESSION77&wzctrl=getuserkey&wzvpndomain=d.example"));
            ++keyRequests;
        }
    }
    QTEST(keyRequests, "keyRequests");
    QFETCH(bool, asked);
    QCOMPARE(dialogs.seen.size(), asked ? 1 : 0);
    QCOMPARE(reloaded.count(), asked ? 1 : 0);
    QVERIFY(!log.text().contains(QLatin1String("SESSION77")));
    QVERIFY(!log.text().contains(QLatin1String("UK42")));
    QFETCH(QStringList, stored);
    const QString key = StartPageFixture::key_of(QStringLiteral("Mon enregistreur"));
    if (!asked) {
        QVERIFY(key.isEmpty());
        return;
    }
    QCOMPARE(dialogs.seen.first(), QStringLiteral("Nouvelle connexion. | Souhaitez vous l'enregistrer en favoris ?"));
    const QString address = QStringLiteral("127.0.0.1:") + port();
    QCOMPARE(proposed, address);
    const FavorisRecord record = Settings().get_favoris(key);
    QCOMPARE(record.address, address);
    QCOMPARE(record.login, stored.at(0));
    const QString url = stored.at(1).arg(server());
    if (url.endsWith(QLatin1String("wzaccount64="))) {
        // The page's credentials travel in the login token of a manual favourite.
        QVERIFY2(record.url.startsWith(url), qPrintable(record.url));
        const QString token = QString::fromUtf8(QByteArray::fromBase64(record.url.mid(url.size()).toLatin1()));
        QVERIFY2(QRegularExpression(QStringLiteral("^nonce=[0-9a-f]{32}\\|user_login=admin\\|user_password=cGFzcw==$"))
                     .match(token)
                     .hasMatch(),
                 qPrintable(token));
        QVERIFY(!log.text().contains(record.url.mid(url.size())));
    } else {
        QCOMPARE(record.url, url);
    }
    QCOMPARE(record.password, stored.at(2));
    // A favourite with an address appears on the page at once.
    if (!record.url.isEmpty())
        QVERIFY(StartPageFixture::find(m_f->table(QString()), QStringLiteral("Mon enregistreur")).isValid());
}

void TestFavorisRegister::sessionAutoKeyAsksAtOnce()
{
    ModalAnswerer dialogs;
    QString proposed;
    dialogs.queue([&](QDialog *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        proposed = input->textValue();
        input->accept();
    });
    QPointer<FavorisRegister> registration =
        new FavorisRegister(QStringLiteral("https"), QStringLiteral("10.1.2.3"), QStringLiteral("8443"),
                            QStringLiteral("SID"), QString(), QStringLiteral("AUTOKEY"),
                            QStringLiteral("enregistreur-siege"), QStringLiteral("operateur"));
    registration->ask_save_favorite();
    QTRY_VERIFY(!registration);
    QCOMPARE(m_sim->requestCount(), 0);
    QCOMPARE(proposed, QStringLiteral("enregistreur-siege"));
    const FavorisRecord record = Settings().get_favoris(StartPageFixture::key_of(QStringLiteral("enregistreur-siege")));
    QCOMPARE(record.url, QStringLiteral("https://10.1.2.3:8443/index.php?key=AUTOKEY"));
    QCOMPARE(record.login, QStringLiteral("operateur"));
    QCOMPARE(record.address, QStringLiteral("10.1.2.3:8443"));
}

void TestFavorisRegister::cancelStoresNothing()
{
    ModalAnswerer dialogs;
    dialogs.reject();
    QPointer<FavorisRegister> registration =
        new FavorisRegister(QStringLiteral("https"), QStringLiteral("10.1.2.3"), QStringLiteral("8443"),
                            QStringLiteral("SID"), QString(), QStringLiteral("AUTOKEY"), QString(),
                            QStringLiteral("operateur"));
    QSignalSpy reloaded(registration.data(), &FavorisRegister::reload_favoris);
    registration->ask_save_favorite();
    QTRY_VERIFY(!registration);
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(reloaded.count(), 0);
    QVERIFY(Settings().get_favoris_keys().isEmpty());
}

void TestFavorisRegister::manualFavourite_data()
{
    QTest::addColumn<QStringList>("form"); // name, url, login, password
    QTest::addColumn<QString>("base");     // empty: nothing stored
    QTest::newRow("address alone") << QStringList{"Manuel", "192.168.1.5", "admin", "s3cret"}
                                   << "https://192.168.1.5";
    QTest::newRow("with its scheme") << QStringList{"Manuel", "http://srv:8080", "admin", "s3cret"}
                                     << "http://srv:8080";
    QTest::newRow("blanks kept") << QStringList{"Manuel", " 10.0.0.1 ", "admin", "s3cret"} << "https:// 10.0.0.1 ";
    QTest::newRow("blank password is a password") << QStringList{"Manuel", "10.0.0.2", "admin", "   "}
                                                  << "https://10.0.0.2";
    QTest::newRow("bare IPv6") << QStringList{"Manuel", "fe80::1", "admin", "s3cret"} << "https://[fe80::1]";
    QTest::newRow("bracketed IPv6") << QStringList{"Manuel", "[::1]:8443", "admin", "s3cret"} << "https://[::1]:8443";
    QTest::newRow("no login") << QStringList{"Manuel", "10.0.0.3", "", "s3cret"} << "";
    QTest::newRow("no name") << QStringList{"", "10.0.0.3", "admin", "s3cret"} << "";
}

void TestFavorisRegister::manualFavourite()
{
    QFETCH(QStringList, form);
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    ModalAnswerer dialogs;
    dialogs.queue([form](QDialog *d) {
        const QList<QLineEdit *> edits = d->findChildren<QLineEdit *>();
        for (int i = 0; i < 4; ++i)
            edits.at(i)->setText(form.at(i));
        QCOMPARE(edits.at(3)->echoMode(), QLineEdit::Password);
        d->accept();
    });
    LogCapture log;
    QWidget window;
    FavorisPopup::register_manual_favoris(page, &window);
    QFETCH(QString, base);
    const QString key = StartPageFixture::key_of(form.at(0));
    if (base.isEmpty()) {
        QVERIFY(Settings().get_favoris_keys().isEmpty());
        QCOMPARE(dialogs.seen.size(), 1);
        return;
    }
    QCOMPARE(dialogs.seen.size(), 1);
    const FavorisRecord record = Settings().get_favoris(key);
    QCOMPARE(record.address, form.at(1));
    QCOMPARE(record.login, form.at(2));
    QVERIFY(record.password.isEmpty());
    const QString prefix = base + QStringLiteral("/index.php?wzaccount64=");
    QVERIFY2(record.url.startsWith(prefix), qPrintable(record.url));
    const QString token = record.url.mid(prefix.size());
    const QString decoded = QString::fromUtf8(QByteArray::fromBase64(token.toLatin1()));
    const QString password64 = QString::fromLatin1(form.at(3).toUtf8().toBase64());
    const QRegularExpression shape(QStringLiteral("^nonce=[0-9a-f]{32}\\|user_login=") + QRegularExpression::escape(form.at(2))
                                   + QStringLiteral("\\|user_password=") + QRegularExpression::escape(password64) + "$");
    QVERIFY2(shape.match(decoded).hasMatch(), qPrintable(decoded));
    // The settings file holds none of it in clear, and the page shows the new card.
    QVERIFY(!m_f->store().iniText().contains(token.toLatin1()));
    QVERIFY(StartPageFixture::find(m_f->table(QString()), form.at(0)).isValid());
    // Opening it logs neither the token nor the password.
    page->connectFavoris(StartPageFixture::find(m_f->table(QString()), form.at(0)),
                         StartPageFixture::model(m_f->table(QString())));
    QVERIFY(!log.text().contains(token));
    QVERIFY(!log.text().contains(password64));
}

// The token's base64 goes as the server reads it: "+", "/" and "=" unencoded.
void TestFavorisRegister::manualSuffixKeepsTheToken()
{
    QCOMPARE(FavorisPopup::login_suffix(QStringLiteral("bm9u+Y2U/PTE=")),
             QStringLiteral("/index.php?wzaccount64=bm9u+Y2U/PTE="));
}

void TestFavorisRegister::manualTokensDiffer()
{
    const QString a = FavorisPopup::make_nonce();
    const QString b = FavorisPopup::make_nonce();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(a).hasMatch());
    QVERIFY(a != b);
    QCOMPARE(FavorisPopup::login_token(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("admin"),
                                       QStringLiteral("cHc=")),
             QString::fromLatin1(QByteArray("nonce=0123456789abcdef0123456789abcdef|user_login=admin|user_password=cHc=")
                                     .toBase64()));
}

QTEST_MAIN(TestFavorisRegister)
#include "tst_favorisregister.moc"
