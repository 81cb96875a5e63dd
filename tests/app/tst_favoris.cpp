/*
 * Exercises the favourites kept by Settings against a store that is renewed before each test. Some
 * tests build favourites through Settings, others plant raw records or a whole ini text first, so
 * that odd states such as missing ids, shared ids or equal positions can be reached. Results are
 * then read back through Settings, its underlying store, the ini text or the captured log. Key, id
 * and position are separate things here: the number at the front of a key comes from the id at
 * creation, but a later renumbering changes the id and leaves the key.
 */
#include "favorisrecord.h"
#include "../support/logcapture.h"
#include "settings.h"
#include "storefixture.h"
#include "textcipher.h"

#include <QTest>

#include <memory>

// Favourite records of the settings store: keys, values, ids, positions, the
// change of endpoint and the removals.
class TestFavoris : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests in the order declared, except init(), which it calls
    // before each of them, and the slots ending in _data, which supply the rows of the test with
    // the same name.
    void init();
    void firstFavouritesOfASet();
    void keyComposition_data();
    void keyComposition();
    void slashInKeyEscaped_data();
    void slashInKeyEscaped();
    void addNeverWritesIntoAnotherFavourite();
    void handWrittenStoreReads_data();
    void handWrittenStoreReads();
    void undecipherableValuesReadEmpty();
    void missingPositionsArePatchedOnAdd();
    void endpoint_data();
    void endpoint();
    void endpointKeepsTheFavourite();
    void endpointRefusals();
    void removeByKey();
    void removeById_data();
    void removeById();
    void autoConnectIsExclusive();
    void labels();
    void idsRepairedWhenSeveralAreMissing();
    void duplicateIds();
    void groupListingRepairsPositions();
    void migrateFromOnlyOnExistingFavourites();

private:
    // Held for the length of a test and replaced by the next init(), so no test sees the
    // favourites of another.
    std::unique_ptr<StoreFixture> m_store;
};

// Called before each row of a data-driven test too, so the rows can all expect the same starting
// ids.
void TestFavoris::init()
{
    // The assignment builds the new fixture first and destroys the previous one afterwards. use()
    // comes after both, so the destructor of the old fixture cannot run after the new one has been
    // put in use.
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
}

void TestFavoris::firstFavouritesOfASet()
{
    Settings settings;
    // With no favourite the highest id is -1, so that highest plus one gives 0 for the first one
    // added.
    QCOMPARE(settings.get_max_favoris_id(), -1);
    settings.add_favoris("Entrepôt", "192.168.1.20:443", "admin", "https://192.168.1.20:443/", "s3cret");
    settings.add_favoris("Bureau", "nvr-2.local", "ops", "https://nvr-2.local/", QString());

    const QStringList keys = settings.get_favoris_keys();
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, and
    // the comma in the list would otherwise split the arguments of QCOMPARE.
    QCOMPARE(keys, (QStringList{"0-192.168.1.20:443-admin", "1-nvr-2.local-ops"}));

    const FavorisRecord first = settings.get_favoris(keys.at(0));
    QCOMPARE(first.id, 0);
    QCOMPARE(first.key, keys.at(0));
    QCOMPARE(first.label, QStringLiteral("Entrepôt"));
    QCOMPARE(first.address, QStringLiteral("192.168.1.20:443"));
    QCOMPARE(first.login, QStringLiteral("admin"));
    QCOMPARE(first.password, QStringLiteral("s3cret"));
    QCOMPARE(first.url, QStringLiteral("https://192.168.1.20:443/"));
    // Positions given by an add start at 1 here, while ids start at 0.
    QCOMPARE(first.group_position, 1);
    QCOMPARE(first.auto_connect, QString());
    QCOMPARE(first.https, false);

    const FavorisRecord second = settings.get_favoris(keys.at(1));
    QCOMPARE(second.id, 1);
    QCOMPARE(second.group_position, 2);
    QCOMPARE(second.password, QString());
    // A null password leaves no value 5 at all, rather than an enciphered empty text.
    QVERIFY(!settings.store().contains("favoris/1-nvr-2.local-ops/5"));
    QCOMPARE(settings.get_serv_group(keys.at(1)), QString());

    // Enciphered fields are never in the clear in the file; the key is.
    const QByteArray ini = m_store->iniText();
    QVERIFY(!ini.contains("s3cret"));
    // The login does appear in the clear inside the key, followed by a backslash. Searching for it
    // with a line end after it catches only a value written in the clear.
    QVERIFY(!ini.contains("admin\n"));
    // QSettings writes ":" in a key as %3A and separates groups with a backslash, so this is value
    // 0, the id, of the first favourite.
    QVERIFY(ini.contains("0-192.168.1.20%3A443-admin\\0=0"));
}

void TestFavoris::keyComposition_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("key");
    QTest::newRow("address and port") << "192.168.1.20:443" << "admin" << "3-192.168.1.20:443-admin";
    // The dash separates the parts of a key but is not escaped inside them, so a key cannot be
    // split back into address and login. That is why both are compared below as values of the
    // record.
    QTest::newRow("host name with dashes") << "nvr-01.site-a.lan" << "ops-min" << "3-nvr-01.site-a.lan-ops-min";
    QTest::newRow("bracketed IPv6") << "[fe80::1]:8443" << "admin" << "3-[fe80::1]:8443-admin";
    QTest::newRow("accents and spaces") << "caméra est" << "opérateur 2" << "3-caméra est-opérateur 2";
    QTest::newRow("percent stays") << "h%2Fx" << "a%b" << "3-h%2Fx-a%b";
    QTest::newRow("backslash in login") << "10.0.0.1" << "DOMAINE\\jean" << "3-10.0.0.1-DOMAINE\\jean";
    // The separator stays when the login is empty, so the key ends with a dash.
    QTest::newRow("empty login") << "10.0.0.1" << "" << "3-10.0.0.1-";
}

void TestFavoris::keyComposition()
{
    QFETCH(QString, address);
    QFETCH(QString, login);
    QFETCH(QString, key);
    // The composition is checked alone first, so a failure here is told apart from one in storing
    // or reading.
    QCOMPARE(Settings::compose_favoris_key(3, address, login), key);

    // Stored under that one child group, and read back unchanged.
    Settings settings;
    // The three fillers take the ids 0, 1 and 2, so the favourite under test gets 3, the number at
    // the front of the expected keys.
    for (int i = 0; i < 3; ++i)
        settings.add_favoris("x", QStringLiteral("filler%1").arg(i), "f", "https://f/", QString());
    settings.add_favoris("Serveur", address, login, "https://h/", QString());
    QVERIFY2(settings.get_favoris_keys().contains(key), qPrintable(settings.get_favoris_keys().join(", ")));
    QCOMPARE(settings.get_favoris_keys().size(), 4);
    const FavorisRecord record = settings.get_favoris(key);
    QCOMPARE(record.address, address);
    QCOMPARE(record.login, login);
    // A key that broke out of its group would show up as a second top-level group.
    QCOMPARE(settings.store().childGroups(), QStringList{"favoris"});
}

// A "/" in the key would put the favourite inside another key's group: the
// favourite "3-10.0.0.1-site" would read the values of login "site/admin".
// The key holds "%2F" instead; the values keep the texts as typed.
void TestFavoris::slashInKeyEscaped_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("key");
    QTest::newRow("slash in login") << "10.0.0.1" << "site/admin" << "2-10.0.0.1-site%2Fadmin";
    QTest::newRow("trailing slash in login") << "10.0.0.1" << "site/" << "2-10.0.0.1-site%2F";
    QTest::newRow("address with its scheme") << "http://srv:8080" << "admin" << "2-http:%2F%2Fsrv:8080-admin";
    // Left as typed, the slashes would spread this address over several group levels. Escaped, the
    // text is a single group name, dots included.
    QTest::newRow("climbing address") << "h/../network_proxy" << "u" << "2-h%2F..%2Fnetwork_proxy-u";
    QTest::newRow("backslash kept") << "10.0.0.1" << "DOMAINE\\jean" << "2-10.0.0.1-DOMAINE\\jean";
}

void TestFavoris::slashInKeyEscaped()
{
    QFETCH(QString, address);
    QFETCH(QString, login);
    QFETCH(QString, key);

    // Planted with the id 1 so that the added favourite gets 2. Its key is also the beginning of
    // the keys in the "slash in login" rows, which is where an unescaped slash would mix the two.
    StoreFixture::writeRawFavourite("1-10.0.0.1-site", "1");
    Settings settings;
    settings.add_favoris("Serveur", address, login, "https://h/", QString());
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"1-10.0.0.1-site", key}));
    QCOMPARE(settings.store().childGroups(), QStringList{"favoris"});
    const FavorisRecord record = settings.get_favoris(key);
    QCOMPARE(record.address, address);
    QCOMPARE(record.login, login);
    // The other favourite is untouched.
    QCOMPARE(settings.get_favoris("1-10.0.0.1-site").label, QStringLiteral("label 1-10.0.0.1-site"));
    // A new endpoint keeps the same rule.
    const QString moved = settings.set_favoris_endpoint(key, QStringLiteral("10.0.0.9"), QStringLiteral("8443"));
    QCOMPARE(moved, QStringLiteral("2-10.0.0.9:8443-") + Settings::favoris_key_part(login));
    QCOMPARE(settings.get_favoris(moved).login, login);
}

void TestFavoris::addNeverWritesIntoAnotherFavourite()
{
    // After a renumbering the key "1-h-u" carries the id 0: the next id is 1 and
    // the composed key for the same server would be that favourite's.
    StoreFixture::writeRawFavourite("1-h-u", "0");
    Settings settings;
    settings.add_favoris("Nouveau", "h", "u", "https://h/", QString());

    // The number is raised until the key is free: 1 is taken by "1-h-u", so 2 is used. The id
    // follows the number in the key, hence 2 below and not the 1 that comes after the highest id.
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"1-h-u", "2-h-u"}));
    QCOMPARE(settings.get_favoris("1-h-u").label, QStringLiteral("label 1-h-u"));
    QCOMPARE(settings.get_favoris("1-h-u").id, 0);
    QCOMPARE(settings.get_favoris("2-h-u").label, QStringLiteral("Nouveau"));
    QCOMPARE(settings.get_favoris("2-h-u").id, 2);
}

// A store as an earlier installation wrote it: the set name appended to the
// group names unchanged, a "/" in it opening a group below its first part.
void TestFavoris::handWrittenStoreReads_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QByteArray>("setText");
    QTest::addColumn<QByteArray>("favorisSection");
    QTest::addColumn<QByteArray>("groupSection");
    QTest::addColumn<QByteArray>("below");
    // No slash in the name, so the whole of it goes into the section names, the space written as
    // %20, and nothing precedes the keys.
    QTest::newRow("Site A") << "Site A" << QByteArray("Site A") << QByteArray("favorisSite%20A")
                            << QByteArray("favoris_groupSite%20A") << QByteArray();
    // QSettings uses the first part of a path as the section and puts the rest in front of the
    // key. The group "favorisParis/Lyon" is therefore the section [favorisParis] with keys that
    // begin with Lyon and a backslash.
    QTest::newRow("Paris/Lyon") << "Paris/Lyon" << QByteArray("Paris/Lyon") << QByteArray("favorisParis")
                                << QByteArray("favoris_groupParis") << QByteArray("Lyon\\");
}

void TestFavoris::handWrittenStoreReads()
{
    QFETCH(QString, set);
    QFETCH(QByteArray, setText);
    QFETCH(QByteArray, favorisSection);
    QFETCH(QByteArray, groupSection);
    QFETCH(QByteArray, below);
    // Built with the key of the settings themselves, so that Settings can decipher what this test
    // writes by hand.
    const TextCipher cipher(TextCipher::settingsKey());
    auto enc = [&](const char *text) { return cipher.encryptToBase64(QString::fromUtf8(text)).toLatin1(); };
    // Start of each line of the favourite: the lower part of the set name if there is one, then
    // the key as QSettings escapes it, then the group separator.
    const QByteArray fav = below + "7-10.1.2.3%3A8443-admin\\";
    // The text literals are cut after \xa9 and \xb0 because a hexadecimal escape takes in all the
    // hex digits that follow: the "fa" of "faut" and the "3" would become part of the escape.
    // Values 1 to 5 (login, label, address, URL, password) are enciphered; the id and the serv_
    // values are plain.
    m_store->writeIni("[global_favorites]\n"
                      "global_favorites_current_groupname=" + setText + "\n"
                      "global_favorites_groupnames=" + setText + ", D\xc3\xa9" "faut\n"
                      "\n"
                      "[" + favorisSection + "]\n"
                      + fav + "0=7\n"
                      + fav + "1=" + enc("admin") + "\n"
                      + fav + "2=" + enc("Quai n\xc2\xb0" "3") + "\n"
                      + fav + "3=" + enc("10.1.2.3:8443") + "\n"
                      + fav + "4=" + enc("https://10.1.2.3:8443/index.php?a=1") + "\n"
                      + fav + "5=" + enc("mdp") + "\n"
                      + fav + "serv_auto_connect=true\n"
                      + fav + "serv_group=Quais\n"
                      + fav + "serv_group_position=4\n"
                      + fav + "serv_ishttps=true\n"
                      + fav + "serv_port=8443\n"
                      + fav + "serv_ssl_expiration_date=20271231235959|AB:CD\n"
                      "\n"
                      "[" + groupSection + "]\n"
                      + below + "2\\group_name=Quais\n"
                      + below + "2\\group_color=#00ff8800\n"
                      + below + "2\\group_collapsed=true\n");
    Settings settings;
    QCOMPARE(settings.current_set(), set);
    QCOMPARE(settings.get_favoris_keys(), QStringList{"7-10.1.2.3:8443-admin"});
    const FavorisRecord record = settings.get_favoris("7-10.1.2.3:8443-admin");
    QCOMPARE(record.id, 7);
    QCOMPARE(record.login, QStringLiteral("admin"));
    QCOMPARE(record.label, QStringLiteral("Quai n°3"));
    QCOMPARE(record.address, QStringLiteral("10.1.2.3:8443"));
    QCOMPARE(record.url, QStringLiteral("https://10.1.2.3:8443/index.php?a=1"));
    QCOMPARE(record.password, QStringLiteral("mdp"));
    QCOMPARE(record.auto_connect, QStringLiteral("true"));
    QCOMPARE(record.port, QStringLiteral("8443"));
    QCOMPARE(record.https, true);
    QCOMPARE(record.group_position, 4);
    QCOMPARE(record.ssl_expiration_date, QStringLiteral("20271231235959|AB:CD"));
    QCOMPARE(settings.get_serv_group(record.key), QStringLiteral("Quais"));
    QCOMPARE(settings.get_group_names(), QStringList{"Quais"});
    QCOMPARE(settings.get_group_id("Quais"), QStringLiteral("2"));
    QCOMPARE(settings.get_group_color("2"), QStringLiteral("#00ff8800"));
    QCOMPARE(settings.get_group_collapsed("2"), true);
    // The group is found by its name, "Quais", which is what the favourite stores; the id 2 only
    // leads to the colour and the collapsed state.
    QCOMPARE(settings.get_favoris_list_for_group("Quais"), QStringList{record.key});
}

void TestFavoris::undecipherableValuesReadEmpty()
{
    StoreFixture::writeRawFavourite("0-h-u", "0");
    Settings settings;
    // Both texts are written straight into the store, past the encryption, to stand for a label
    // and a URL that cannot be deciphered.
    settings.store().setValue("favoris/0-h-u/2", "bm90IGEgY2lwaGVy");
    settings.store().setValue("favoris/0-h-u/4", "garbage");
    const FavorisRecord record = settings.get_favoris("0-h-u");
    QCOMPARE(record.label, QString());
    QCOMPARE(record.url, QString());

    LogCapture log;
    // The new URL is made from the old one, so an unreadable URL refuses the whole change: the
    // result is an empty key and an error is logged.
    QCOMPARE(settings.set_favoris_endpoint("0-h-u", "k", "443"), QString());
    QVERIFY(log.has("[ERROR] Settings :: set favoris endpoint :: URL d'auto-connexion illisible"));

    // Starts as true so that the false below can only come from the call. The second call has to
    // turn it back to true in the same way.
    bool ok = true;
    QCOMPARE(Settings::decrypt_value(QString(), &ok), QString());
    QCOMPARE(ok, false);
    QCOMPARE(Settings::decrypt_value(Settings::encrypt_value("x"), &ok), QStringLiteral("x"));
    QCOMPARE(ok, true);

    // A key without "-" is not a favourite key: nothing is read.
    const FavorisRecord none = Settings().get_favoris("nodash");
    QCOMPARE(none.key, QString());
    QCOMPARE(none.url, QString());
}

void TestFavoris::missingPositionsArePatchedOnAdd()
{
    StoreFixture::writeRawFavourite("0-a-u", "0");
    StoreFixture::writeRawFavourite("1-b-u", "1");
    Settings settings;
    settings.add_favoris("c", "c", "u", "https://c/", QString());
    // Missing positions are filled from 0 in the order of the keys: 0 for "0-a-u", 1 for "1-b-u".
    QCOMPARE(settings.get_favoris("0-a-u").group_position, 0);
    QCOMPARE(settings.get_favoris("1-b-u").group_position, 1);
    // The new favourite took part in the patch (position 2), then went after it.
    QCOMPARE(settings.get_favoris("2-c-u").group_position, 3);
    QCOMPARE(settings.get_max_favoris_id(), 2);
}

void TestFavoris::endpoint_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");
    // Only host and port are replaced in the URL; its scheme, path and query stay. An empty port
    // leaves the colon out of key, address and URL alike.
    QTest::newRow("host and port") << "10.0.0.5" << "8443" << "0-10.0.0.5:8443-admin" << "10.0.0.5:8443"
                                   << "https://10.0.0.5:8443/live/?cam=2";
    QTest::newRow("no port") << "nvr.local" << "" << "0-nvr.local-admin" << "nvr.local" << "https://nvr.local/live/?cam=2";
    QTest::newRow("lowest port") << "h" << "1" << "0-h:1-admin" << "h:1" << "https://h:1/live/?cam=2";
    QTest::newRow("highest port") << "h" << "65535" << "0-h:65535-admin" << "h:65535" << "https://h:65535/live/?cam=2";
    // The valid range is 1 to 65535. From here on the rows lie outside it or are not numbers, and
    // an empty key means the change is refused.
    QTest::newRow("port 0") << "h" << "0" << "" << "" << "";
    QTest::newRow("port too high") << "h" << "65536" << "" << "" << "";
    QTest::newRow("negative port") << "h" << "-5" << "" << "" << "";
    QTest::newRow("port not a number") << "h" << "443a" << "" << "" << "";
    // This is 2^32 + 443. Cut down to 32 bits it would read as 443 and pass, so the range must be
    // checked on the full value.
    QTest::newRow("huge port") << "h" << "4294967739" << "" << "" << "";
}

void TestFavoris::endpoint()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, key);
    QFETCH(QString, address);
    QFETCH(QString, url);
    Settings settings;
    settings.add_favoris("Site", "192.168.1.20:443", "admin", "https://192.168.1.20:443/live/?cam=2", "pw");
    const QString oldKey = "0-192.168.1.20:443-admin";

    QCOMPARE(settings.set_favoris_endpoint(oldKey, host, port), key);
    // A refusal must leave the favourite as it was, under its old key and with its old address.
    if (key.isEmpty()) {
        QCOMPARE(settings.get_favoris_keys(), QStringList{oldKey});
        QCOMPARE(settings.get_favoris(oldKey).address, QStringLiteral("192.168.1.20:443"));
        return;
    }
    // The favourite is moved, not copied: the old key is gone and the id stays 0.
    QCOMPARE(settings.get_favoris_keys(), QStringList{key});
    const FavorisRecord record = settings.get_favoris(key);
    QCOMPARE(record.address, address);
    QCOMPARE(record.url, url);
    QCOMPARE(record.label, QStringLiteral("Site"));
    QCOMPARE(record.password, QStringLiteral("pw"));
    QCOMPARE(record.id, 0);
}

void TestFavoris::endpointKeepsTheFavourite()
{
    Settings settings;
    settings.add_favoris("Site", "h", "admin", "https://h/", QString());
    const QString key = "0-h-admin";
    // These values are set before the favourite joins the group, so they have to survive two
    // changes of key, the grouping and then the new endpoint.
    settings.set_favoris_auto_connect(key);
    settings.set_favoris_ssl_expiration_date(key, "20300101000000|FF");
    settings.store().setValue("favoris/0-h-admin/serv_port", "443");
    settings.add_favoris_to_group(key, "Bureau", 0);
    // Joining a group gives the favourite a new key with the front number 1, so the key has to be
    // read again; the earlier one no longer names it.
    const QString grouped = settings.get_favoris_keys().first();

    // Same address: the same key, values rewritten in place.
    QCOMPARE(settings.set_favoris_endpoint(grouped, "h", ""), grouped);
    const QString moved = settings.set_favoris_endpoint(grouped, "k", "8443");
    QCOMPARE(moved, QStringLiteral("1-k:8443-admin"));
    QCOMPARE(settings.get_favoris_keys(), QStringList{moved});
    const FavorisRecord record = settings.get_favoris(moved);
    QCOMPARE(record.auto_connect, QStringLiteral("true"));
    QCOMPARE(record.ssl_expiration_date, QStringLiteral("20300101000000|FF"));
    // The stored serv_port is carried over like the other values. It is not taken from the new
    // port, 8443, which goes into the key.
    QCOMPARE(record.port, QStringLiteral("443"));
    QCOMPARE(settings.get_serv_group(moved), QStringLiteral("Bureau"));
}

void TestFavoris::endpointRefusals()
{
    Settings settings;
    settings.add_favoris("A", "a", "u", "https://a/", QString());
    settings.add_favoris("B", "b", "u", "https://b/", QString());
    // Written after the two adds: an id of 5 already in the store would push the ids of A and B,
    // and the front of their keys, beyond 5.
    StoreFixture::writeRawFavourite("0-c-u", "5");

    LogCapture log;
    QCOMPARE(settings.set_favoris_endpoint(QString(), "x", ""), QString());
    QCOMPARE(settings.set_favoris_endpoint("0-a-u", QString(), ""), QString());
    QCOMPARE(settings.set_favoris_endpoint("9-none-u", "x", ""), QString());
    // Same front number, address and login as another favourite.
    QCOMPARE(settings.set_favoris_endpoint("0-a-u", "c", ""), QString());
    QVERIFY(log.has("un favori occupe"));
    QCOMPARE(settings.get_favoris("0-c-u").label, QStringLiteral("label 0-c-u"));
    QCOMPARE(settings.get_favoris("0-a-u").label, QStringLiteral("A"));
    QCOMPARE(settings.set_favoris_endpoint("0-a-u", "bad host name", ""), QString());
    // Keys are listed in their sorted order, not in the order of creation: "0-c-u" comes before
    // "1-b-u" though it was written last.
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"0-a-u", "0-c-u", "1-b-u"}));
}

void TestFavoris::removeByKey()
{
    Settings settings;
    settings.add_favoris("A", "a", "u", "https://a/", QString());
    settings.add_favoris("B", "b", "u", "https://b/", QString());
    // An empty key must be refused before it reaches the store: as a path it would mean the group
    // that holds all the favourites.
    QVERIFY(!settings.remove_favoris(QString()));
    QVERIFY(!settings.remove_favoris("9-none-u"));
    QCOMPARE(settings.get_favoris_keys().size(), 2);
    QVERIFY(settings.remove_favoris("0-a-u"));
    QCOMPARE(settings.get_favoris_keys(), QStringList{"1-b-u"});
    QVERIFY(!settings.store().contains("favoris/0-a-u/0"));
}

void TestFavoris::removeById_data()
{
    QTest::addColumn<QString>("idText");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("left");
    const QStringList all{"0-a-u", "1-b-u", "2-c-u", "3-d-u"};
    // The id decides, not the front of the key: 7 belongs to "2-c-u".
    QTest::newRow("single id") << "7" << true << QStringList{"0-a-u", "1-b-u", "3-d-u"};
    QTest::newRow("id with spaces") << " 7 " << true << QStringList{"0-a-u", "1-b-u", "3-d-u"};
    // The text asked for is not read as 0 when it is no number. Otherwise "abc" would remove
    // "0-a-u", whose unreadable id counts as 0.
    QTest::newRow("not a number") << "abc" << false << all;
    QTest::newRow("empty text") << "" << false << all;
    QTest::newRow("id of nobody") << "9" << false << all;
    // Two favourites carry the id 4, so the text does not single one out and neither is removed.
    QTest::newRow("shared id") << "4" << false << all;
    QTest::newRow("unreadable id counts 0") << "0" << true << QStringList{"1-b-u", "2-c-u", "3-d-u"};
}

void TestFavoris::removeById()
{
    QFETCH(QString, idText);
    QFETCH(bool, removed);
    QFETCH(QStringList, left);
    StoreFixture::writeRawFavourite("0-a-u", "x");
    StoreFixture::writeRawFavourite("1-b-u", "4");
    StoreFixture::writeRawFavourite("2-c-u", "7");
    StoreFixture::writeRawFavourite("3-d-u", "4");
    Settings settings;
    QCOMPARE(settings.remove_favoris_with_id(idText), removed);
    QCOMPARE(settings.get_favoris_keys(), left);
}

void TestFavoris::autoConnectIsExclusive()
{
    Settings settings;
    settings.add_favoris("A", "a", "u", "https://a/", QString());
    settings.add_favoris("B", "b", "u", "https://b/", QString());
    settings.set_favoris_auto_connect("0-a-u");
    QCOMPARE(settings.get_favoris_auto_connect("0-a-u"), QStringLiteral("true"));
    settings.set_favoris_auto_connect("1-b-u");
    QCOMPARE(settings.get_favoris_auto_connect("0-a-u"), QString());
    QCOMPARE(settings.get_favoris("1-b-u").auto_connect, QStringLiteral("true"));
    // A second call on the same favourite switches it off again: the call toggles, it does not
    // merely set.
    settings.set_favoris_auto_connect("1-b-u");
    QCOMPARE(settings.get_favoris_auto_connect("1-b-u"), QString());
    settings.set_favoris_auto_connect("0-a-u");
    // An unknown key still clears the mark of the others, but writes nothing for itself, so the
    // number of favourites stays 2.
    settings.set_favoris_auto_connect("9-none-u");
    QCOMPARE(settings.get_favoris_auto_connect("0-a-u"), QString());
    QCOMPARE(settings.get_favoris_keys().size(), 2);

    // Only the exact text "true" counts as on; with a capital it reads as not set.
    settings.store().setValue("favoris/0-a-u/serv_auto_connect", "True");
    QCOMPARE(settings.get_favoris_auto_connect("0-a-u"), QString());
}

void TestFavoris::labels()
{
    Settings settings;
    settings.add_favoris("A", "a", "u", "https://a/", QString());
    settings.add_favoris("B", "b", "u", "https://b/", QString());
    QCOMPARE(settings.get_favoris_labels(QString()), (QStringList{"A", "B"}));
    // The key passed in is left out of the list, its own label not being among the others.
    QCOMPARE(settings.get_favoris_labels("0-a-u"), QStringList{"B"});

    LogCapture log;
    // An empty label is refused without a log line, whereas an unknown key is refused with a
    // warning.
    QVERIFY(!settings.set_favoris_label("0-a-u", QString()));
    QCOMPARE(log.count("set favoris label"), 0);
    QVERIFY(!settings.set_favoris_label("9-none-u", "Z"));
    QVERIFY(log.has("[WARN] Settings :: set favoris label :: favori introuvable dans le jeu courant"));
    QCOMPARE(settings.get_favoris_keys().size(), 2);
    QVERIFY(settings.set_favoris_label("0-a-u", "Quai"));
    QCOMPARE(settings.get_favoris("0-a-u").label, QStringLiteral("Quai"));
}

void TestFavoris::idsRepairedWhenSeveralAreMissing()
{
    StoreFixture::writeRawFavourite("5-a-u", QString());
    StoreFixture::writeRawFavourite("6-b-u", "3");
    {
        // A single favourite without an id is left alone.
        Settings settings;
        // Called for its effect on the store, not for its result: listing the keys is where
        // missing ids may be repaired.
        settings.get_favoris_keys();
        QCOMPARE(settings.get_favoris_id("5-a-u"), -1);
        QCOMPARE(settings.get_max_favoris_id(), 3);
    }
    // Now two ids are missing, which sets off the repair. All favourites are renumbered from 0 in
    // key order, so "6-b-u" goes from 3 to 1 although it had a valid id. The keys keep their old
    // front numbers.
    StoreFixture::writeRawFavourite("7-c-u", QString());
    Settings settings;
    settings.get_favoris_keys();
    QCOMPARE(settings.get_favoris_id("5-a-u"), 0);
    QCOMPARE(settings.get_favoris_id("6-b-u"), 1);
    QCOMPARE(settings.get_favoris_id("7-c-u"), 2);

    // Removing while exactly one other lacks an id: the removed one counts too.
    Settings().store().remove("favoris/6-b-u/0");
    QVERIFY(Settings().remove_favoris("7-c-u"));
    QCOMPARE(Settings().get_favoris_id("5-a-u"), 0);
    QCOMPARE(Settings().get_favoris_id("6-b-u"), 1);

    // A removal by an unreadable id removes nothing, and still repairs.
    Settings().store().remove("favoris/5-a-u/0");
    Settings().store().remove("favoris/6-b-u/0");
    QVERIFY(!Settings().remove_favoris_with_id("abc"));
    QCOMPARE(Settings().get_favoris_id("5-a-u"), 0);
    QCOMPARE(Settings().get_favoris_id("6-b-u"), 1);
    QCOMPARE(Settings().get_favoris_keys(), (QStringList{"5-a-u", "6-b-u"}));
}

void TestFavoris::duplicateIds()
{
    StoreFixture::writeRawFavourite("0-a-u", "2");
    StoreFixture::writeRawFavourite("1-b-u", "3");
    Settings settings;
    QVERIFY(!settings.has_duplicate_favoris_id(QString()));
    StoreFixture::writeRawFavourite("2-c-u", "3");
    QVERIFY(settings.has_duplicate_favoris_id(QString()));
    QVERIFY(settings.has_duplicate_favoris_id("3"));
    // With an id given, only that one is looked at: 2 belongs to a single favourite, even though 3
    // is shared.
    QVERIFY(!settings.has_duplicate_favoris_id("2"));
    // Listing the favourites of a group also repairs duplicate ids. The checks above only report
    // them, which is why the duplicate was still there.
    settings.get_favoris_list_for_group(QString());
    QVERIFY(!settings.has_duplicate_favoris_id(QString()));
    QCOMPARE(settings.get_favoris_id("2-c-u"), 2);
}

void TestFavoris::groupListingRepairsPositions()
{
    StoreFixture::writeRawFavourite("0-a-u", "0", "Bureau", "1");
    StoreFixture::writeRawFavourite("1-b-u", "1", "Bureau", "1");
    StoreFixture::writeRawFavourite("2-c-u", "2", "Bureau", "0");
    // Its group name starts with "Bureau" as well, which shows that names are compared whole: it
    // is neither listed nor moved.
    StoreFixture::writeRawFavourite("3-d-u", "3", "Bureau 2", "0");
    Settings settings;
    QVERIFY(settings.has_duplicate_group_positions("Bureau"));
    QCOMPARE(settings.get_last_group_position("Bureau"), 1);

    LogCapture log;
    // The list comes back in key order, not in order of position. The positions are renumbered by
    // their old value, equal ones by key: 0 for "2-c-u", then 1 for "0-a-u" and 2 for "1-b-u".
    QCOMPARE(settings.get_favoris_list_for_group("Bureau"), (QStringList{"0-a-u", "1-b-u", "2-c-u"}));
    QVERIFY(log.has("[INFO] Settings :: get favoris list for group Bureau :: patch position"));
    QCOMPARE(settings.get_favoris("2-c-u").group_position, 0);
    QCOMPARE(settings.get_favoris("0-a-u").group_position, 1);
    QCOMPARE(settings.get_favoris("1-b-u").group_position, 2);
    QCOMPARE(settings.get_favoris("3-d-u").group_position, 0);
    QCOMPARE(settings.count_favoris_in_group("Bureau"), 3);

    // An empty list is patched (and logged) each time, and stays empty.
    QCOMPARE(settings.get_favoris_list_for_group("Vide"), QStringList());
    QCOMPARE(log.count("get favoris list for group Vide :: patch position"), 1);
    QCOMPARE(settings.get_favoris_keys().size(), 4);
}

void TestFavoris::migrateFromOnlyOnExistingFavourites()
{
    Settings settings;
    settings.add_favoris("A", "a", "u", "https://a/", QString());
    settings.set_serv_migrate_from("0-a-u", "https://old:443-u");
    QCOMPARE(settings.get_serv_migrate_from("0-a-u"), QStringLiteral("https://old:443-u"));
    settings.remove_serv_migrate_from("0-a-u");
    QCOMPARE(settings.get_serv_migrate_from("0-a-u"), QString());

    // A value written under an unknown key would create its group, and the key list would then
    // show a favourite without id or address. Both setters must therefore write nothing here.
    settings.set_serv_migrate_from("9-stale-u", "https://old:443-u");
    settings.set_favoris_ssl_expiration_date("9-stale-u", "20300101000000|FF");
    QCOMPARE(settings.get_favoris_keys(), QStringList{"0-a-u"});
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// at the end because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFavoris)
#include "tst_favoris.moc"
