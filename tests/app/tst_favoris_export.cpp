/*
 * Drives the Settings export and import functions between two StoreFixture stores and checks what
 * arrives, what is dropped and what stays as it was. A typical test makes favourites in the
 * source, exports them to a file in m_files, calls m_target->use() and imports that file. Settings
 * objects take no store argument: they work on the fixture activated last, so use() has to come
 * before the Settings calls meant for it. Results are checked through Settings, through a
 * QSettings opened on the file, or on the raw text where the exact layout matters. Other tests
 * write the file by hand, to cover content that an export would not produce.
 */
#include "favorisrecord.h"
#include "../support/logcapture.h"
#include "settings.h"
#include "storefixture.h"
#include "textcipher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Favourites export to ".wzfav" files and their import into another store.
class TestFavorisExport : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before each test function and each data row, and cleanup after it, even
    // when a check failed. The slots ending in _data only supply rows to the function of the same
    // name.
    void init();
    void cleanup();
    void defaultNames_data();
    void defaultNames();
    void defaultFolder();
    void dialogsAskForTheFile();
    void setRoundTrip();
    void namedSetFileLayout();
    void exportOverAnExistingFile();
    void exportNeverOverwritesTheStore();
    void listExportMatchesTheNameWhole();
    void allSetsRoundTrip();
    void importOfANamedSetTwice();
    void craftedFileBringsOnlyFavourites();
    void importedGroupsKeepLocalLists();
    void importOverALocalFavourite_data();
    void importOverALocalFavourite();
    void handWrittenFileImports_data();
    void handWrittenFileImports();
    void importRefusesAClashingSet();
    void strayLinesCostOnlyThemselves();
    void copyWithGroupMergesByName();
    void copySettingsCopiesEveryKey();

private:
    // The source installation, where favourites are made and exported.
    void fillSource();
    QString filePath(const QString &name) const { return m_files->path() + QLatin1Char('/') + name; }
    // Gives an empty array when the file cannot be opened. A check that some text is absent would
    // then pass by itself, so pair it with a check that some text is present.
    QByteArray fileText(const QString &name) const;

    std::unique_ptr<StoreFixture> m_source;
    std::unique_ptr<StoreFixture> m_target;
    // Replaced by init for each run, which deletes the previous folder with the files in it. Tests
    // can therefore reuse names such as "a.wzfav" without seeing each other's output.
    std::unique_ptr<QTemporaryDir> m_files;
};

// The source is activated last, so a test that calls no use() of its own works on the source
// store.
void TestFavorisExport::init()
{
    m_source = std::make_unique<StoreFixture>();
    m_target = std::make_unique<StoreFixture>();
    m_files = std::make_unique<QTemporaryDir>();
    m_source->use();
}

// The prompts are static state of Settings and outlive a test. Those of dialogsAskForTheFile
// capture its local variables by reference, so leaving them installed would let a later test call
// into variables that no longer exist.
void TestFavorisExport::cleanup()
{
    Settings::set_file_prompts(Settings::FilePrompt(), Settings::FilePrompt());
}

QByteArray TestFavorisExport::fileText(const QString &name) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestFavorisExport::fillSource()
{
    m_source->use();
    Settings settings;
    settings.add_favoris("Entrepôt", "192.168.1.20:443", "admin", "https://192.168.1.20:443/", "pw1");
    settings.add_favoris("Quai 3", "nvr-3.lan", "ops", "https://nvr-3.lan/", QString());
    settings.add_favoris("Bureau Nord", "10.0.0.7:8443", "ops", "https://10.0.0.7:8443/", QString());
    settings.add_favoris("Bureau Sud", "10.0.0.8", "ops", "https://10.0.0.8/", QString());
    // "Bureau" is deliberately the beginning of "Bureau 2": a search by prefix or substring would
    // mix the two lists up. They get the ids 0 and 1, in order of creation.
    settings.add_new_group("Bureau");
    settings.add_new_group("Bureau 2");
    settings.set_group_color(settings.get_group_id("Bureau"), "#00336699");
    settings.set_group_collapsed(settings.get_group_id("Bureau 2"), true);
    settings.add_favoris_to_group("2-10.0.0.7:8443-ops", "Bureau", 0);
    settings.add_favoris_to_group("3-10.0.0.8-ops", "Bureau 2", 0);
    const QString moved = settings.set_favoris_endpoint("1-nvr-3.lan-ops", "nvr-3b.lan", "443");
    // Changing the address rewrites the key but keeps the id, here 1. Inside this helper a failed
    // QCOMPARE returns only from the helper, and the calling test runs on with a half-filled
    // store.
    QCOMPARE(moved, QStringLiteral("1-nvr-3b.lan:443-ops"));
    // The auto-connection and the certificate date are marks that an import must not bring along;
    // setRoundTrip expects both to be empty on the other side.
    settings.set_favoris_auto_connect("0-192.168.1.20:443-admin");
    settings.set_favoris_ssl_expiration_date("0-192.168.1.20:443-admin", "20301231235959|AA:BB");
    // The banner grid and the proxy are not favourites. They are set so that tests can see that an
    // export leaves them out and that a refused export leaves them in the store.
    settings.set_bandeau_grid("https://192.168.1.20:443-admin", 2, 2);
    settings.set_use_system_proxy(true);
}

void TestFavorisExport::defaultNames_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    // The stamp is year, month, day, hour, minute, second and milliseconds without separators: 3
    // March 2025 at 14:05:09.123 gives 20250303140509123. A set name goes before it and a list
    // name after it.
    QTest::newRow("default set") << "" << "" << "favoris_export_20250303140509123";
    QTest::newRow("named set") << "Site A" << "" << "favoris_export_Site A_20250303140509123";
    QTest::newRow("all sets") << "all" << "" << "favoris_export_all_20250303140509123";
    QTest::newRow("one list") << "Site A" << "Bureau" << "favoris_export_Site A_20250303140509123_Bureau";
    // A "/" in the list name would make the proposed name point into a subfolder, so it is
    // replaced by an underscore.
    QTest::newRow("slash stays in the folder") << "" << "Nord/Sud" << "favoris_export_20250303140509123_Nord_Sud";
}

void TestFavorisExport::defaultNames()
{
    QFETCH(QString, suffix);
    QFETCH(QString, list);
    QFETCH(QString, name);
    const QDateTime when(QDate(2025, 3, 3), QTime(14, 5, 9, 123));
    QCOMPARE(Settings::export_default_name(suffix, list, when), name);
}

// The steps follow the order of preference backwards. With neither folder present the home folder
// itself is proposed, then the French folder once it exists, then "Downloads", which wins while
// both exist. The result ends with a slash because callers append the file name directly.
void TestFavorisExport::defaultFolder()
{
    const QString home = QDir::homePath();
    QDir(home + "/Downloads").removeRecursively();
    QDir(home + "/Téléchargements").removeRecursively();
    QCOMPARE(Settings::export_default_folder(), home + "/");
    QDir(home).mkdir("Téléchargements");
    QCOMPARE(Settings::export_default_folder(), home + "/Téléchargements/");
    QDir(home).mkdir("Downloads");
    QCOMPARE(Settings::export_default_folder(), home + "/Downloads/");
}

void TestFavorisExport::dialogsAskForTheFile()
{
    fillSource();
    QString askedTitle, askedPath, askedFilter;
    QString answer;
    // Both prompts record what they were asked and return the current value of answer. As answer
    // is captured by reference, the test can change the reply between calls without installing the
    // prompts again.
    Settings::set_file_prompts(
        [&](const QString &title, const QString &proposed, const QString &filter) {
            askedTitle = title;
            askedPath = proposed;
            askedFilter = filter;
            return answer;
        },
        [&](const QString &title, const QString &start, const QString &filter) {
            askedTitle = title;
            askedPath = start;
            askedFilter = filter;
            return answer;
        });

    // The answer is still empty here, which stands for a cancelled dialog: the proposal is
    // recorded but no file may appear in the folder.
    Settings::export_settings("Site A", "favoris", QString());
    QCOMPARE(askedTitle, QStringLiteral("Exporter les favoris"));
    // Only the beginning and the end of the proposed path are compared, since the stamp between
    // them depends on the current time.
    QVERIFY(askedPath.startsWith(Settings::export_default_folder() + "favoris_export_Site A_"));
    QVERIFY(askedPath.endsWith(".wzfav"));
    QCOMPARE(askedFilter, QStringLiteral("Favoris Lumora (*.wzfav)"));
    QVERIFY(QDir(m_files->path()).isEmpty());

    answer = filePath("chosen.wzfav");
    Settings::export_settings(QString(), "favoris", QString());
    QVERIFY(QFile::exists(answer));

    m_target->use();
    LogCapture log;
    // A cancelled import still writes its log line, with nothing after the file name, and must
    // leave the target without favourites.
    answer.clear();
    Settings::import_settings();
    QCOMPARE(askedTitle, QStringLiteral("Importer des favoris"));
    QCOMPARE(askedPath, QDir::homePath());
    QCOMPARE(askedFilter, QStringLiteral("Favoris Lumora (*.wzfav);;Tous les fichiers (*)"));
    QVERIFY(log.has("[INFO] Settings Import & Export :: import_settings + filename  "));
    QCOMPARE(Settings().get_favoris_keys(), QStringList());

    answer = filePath("chosen.wzfav");
    Settings::import_settings();
    QCOMPARE(Settings().get_favoris_keys().size(), 4);
}

void TestFavorisExport::setRoundTrip()
{
    fillSource();
    QList<FavorisRecord> exported;
    QStringList groups;
    {
        // The records are read while the source is active, and this Settings ends with the block,
        // before the target store takes over.
        Settings settings;
        for (const QString &key : settings.get_favoris_keys())
            exported.append(settings.get_favoris(key));
        groups = settings.get_group_names();
    }
    QVERIFY(Settings::export_settings_to(filePath("set.wzfav"), QString(), "favoris", QString()));
    const QByteArray text = fileText("set.wzfav");
    // The default set is written with an empty name. The line is still present, which separates a
    // whole-set file from a one-list file, where the global_favorites section is missing.
    QVERIFY(text.contains("[global_favorites]\nglobal_favorites_groupname="));
    QVERIFY(text.contains("[favoris]"));
    QVERIFY(text.contains("[favoris_group]"));
    // The password does travel, as the comparison of the records below shows, but in enciphered
    // form, so its plain text must not be found in the file.
    QVERIFY(!text.contains("pw1"));

    m_target->use();
    QVERIFY(Settings::import_settings_from(filePath("set.wzfav")));
    Settings target;
    QCOMPARE(target.get_favoris_keys().size(), exported.size());
    for (const FavorisRecord &before : exported) {
        // Looking up by the old key also proves that ids are kept when they are free in the
        // importing store.
        const FavorisRecord after = target.get_favoris(before.key);
        QCOMPARE(after.key, before.key);
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.label, before.label);
        QCOMPARE(after.address, before.address);
        QCOMPARE(after.login, before.login);
        QCOMPARE(after.password, before.password);
        QCOMPARE(after.url, before.url);
        QCOMPARE(after.group_position, before.group_position);
        // The user confirms the certificate and the auto-connection again here.
        QCOMPARE(after.ssl_expiration_date, QString());
        QCOMPARE(after.auto_connect, QString());
    }
    QCOMPARE(target.get_group_names(), groups);
    QCOMPARE(target.get_group_color(target.get_group_id("Bureau")), QStringLiteral("#00336699"));
    QCOMPARE(target.get_group_collapsed(target.get_group_id("Bureau 2")), true);
    // The group membership has to follow the renumbered key. The label check after it confirms
    // that id 4 really is the favourite first added as number 2.
    QCOMPARE(target.get_favoris_list_for_group("Bureau"), QStringList{"4-10.0.0.7:8443-ops"});
    QCOMPARE(target.get_favoris("4-10.0.0.7:8443-ops").label, QStringLiteral("Bureau Nord"));
    // Only favourites and groups came: no proxy, no banner, no stray set key.
    QCOMPARE(target.store().childGroups(), (QStringList{"favoris", "favoris_group"}));
    QCOMPARE(target.get_use_system_proxy(), false);
    // No list of sets is stored in the target at this point, so "Défaut" comes from the getter
    // itself and not from the file.
    QCOMPARE(target.get_global_favorites_groupnames(), QStringList{"Défaut"});
}

void TestFavorisExport::namedSetFileLayout()
{
    m_source->use();
    {
        Settings settings;
        settings.set_global_favorites_groupnames({"Défaut", "Site A"});
        settings.set_global_favorites_current_groupname("Site A");
    }
    {
        // The favourite and the group are added through a Settings created after the current set
        // was changed; the checks on the file show that they landed in "Site A". Ids start again
        // at 0 in this set.
        Settings siteA;
        siteA.add_favoris("Quai", "10.1.1.1", "u", "https://10.1.1.1/", QString());
        siteA.add_new_group("Atelier");
    }
    QVERIFY(Settings::export_settings_to(filePath("a.wzfav"), "Site A", "favoris", QString()));
    QSettings file(filePath("a.wzfav"), QSettings::IniFormat);
    // The set name is appended to the section name without a separator, so "Site A" gives
    // "favorisSite A" and "favoris_groupSite A".
    QCOMPARE(file.childGroups(), (QStringList{"favorisSite A", "favoris_groupSite A", "global_favorites"}));
    QCOMPARE(file.value("global_favorites/global_favorites_groupname").toString(), QStringLiteral("Site A"));
    QVERIFY(file.contains("favorisSite A/0-10.1.1.1-u/0"));
    QCOMPARE(file.value("favoris_groupSite A/0/group_name").toString(), QStringLiteral("Atelier"));
    // The raw text is needed here because QSettings decodes section names: on disk the space is
    // written as %20, which the check through childGroups cannot show.
    QVERIFY(fileText("a.wzfav").contains("[favorisSite%20A]"));
}

void TestFavorisExport::exportOverAnExistingFile()
{
    fillSource();
    QFile old(filePath("over.wzfav"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old groups use ids 0 and 1, the same as the exported ones. If the export merged into the
    // file instead of starting afresh, "Ancien" and "Autre" would take those ids or the new groups
    // would end up under others. The proxy section must vanish too.
    old.write("[favoris]\n9-old.lan-x\\0=9\n\n"
              "[favoris_group]\n0\\group_name=Ancien\n1\\group_name=Autre\n\n"
              "[network_proxy]\nuse_system_proxy=true\n");
    old.close();

    QVERIFY(Settings::export_settings_to(filePath("over.wzfav"), QString(), "favoris", QString()));
    QSettings file(filePath("over.wzfav"), QSettings::IniFormat);
    QCOMPARE(file.childGroups(), (QStringList{"favoris", "favoris_group", "global_favorites"}));
    QVERIFY(!file.contains("favoris/9-old.lan-x/0"));
    file.beginGroup("favoris_group");
    QCOMPARE(file.childGroups(), (QStringList{"0", "1"}));
    QCOMPARE(file.value("0/group_name").toString(), QStringLiteral("Bureau"));
    QCOMPARE(file.value("1/group_name").toString(), QStringLiteral("Bureau 2"));
    file.endGroup();
}

// The same store file is given in three spellings: directly, through a ".." detour and through a
// link. A plain comparison of path strings would catch just the first, so the count of three
// refusals in the log matters as much as the return values.
void TestFavorisExport::exportNeverOverwritesTheStore()
{
    fillSource();
    const QString storeFile = m_source->iniPath();
    QVERIFY(QFile::exists(storeFile));
    QFile::link(storeFile, filePath("link.wzfav"));
    LogCapture log;
    for (const QString &name : {storeFile, m_source->folder() + "/external/../external/config.conf",
                                filePath("link.wzfav")}) {
        QVERIFY2(!Settings::export_settings_to(name, QString(), "favoris", QString()), qPrintable(name));
        Settings settings;
        // The proxy and the banner grid are not part of a favourites export, so they would be the
        // first to disappear if the file had been rewritten.
        QCOMPARE(settings.get_use_system_proxy(), true);
        QCOMPARE(settings.get_favoris_keys().size(), 4);
        QCOMPARE(settings.get_bandeau_grid_rows("https://192.168.1.20:443-admin"), 2);
    }
    QCOMPARE(log.count("export_settings :: fichier des réglages refusé : "), 3);
    // Opens the file separately, so that the result does not rest on the Settings used in the
    // loop.
    QVERIFY(QSettings(storeFile, QSettings::IniFormat).contains("network_proxy/use_system_proxy"));
}

void TestFavorisExport::listExportMatchesTheNameWhole()
{
    fillSource();
    {
        Settings settings;
        // The group "a" gets id 2. The new favourite starts as 6, because 4 and 5 were used up by
        // the moves in fillSource, and becomes 7 once it is in the group.
        settings.add_new_group("a");
        settings.add_favoris("Atelier", "10.0.0.9", "a", "https://10.0.0.9/", QString());
        settings.add_favoris_to_group("6-10.0.0.9-a", "a", 0);
    }
    LogCapture log;
    QVERIFY(Settings::export_settings_to(filePath("list.wzfav"), QString(), "favoris", "Bureau"));
    QSettings file(filePath("list.wzfav"), QSettings::IniFormat);
    // A one-list file has no global_favorites section, so it names no set. The import at the end
    // of this test depends on that.
    QCOMPARE(file.childGroups(), (QStringList{"favoris", "favoris_group"}));
    file.beginGroup("favoris");
    QCOMPARE(file.childGroups(), QStringList{"4-10.0.0.7:8443-ops"});
    file.endGroup();
    file.beginGroup("favoris_group");
    QCOMPARE(file.childGroups(), QStringList{"0"});
    file.endGroup();
    // Enciphered fields are named in the log without their values.
    QVERIFY(log.has("copy_settings with 2 group :: keys : 2 : \""));
    QVERIFY(log.has("copy_settings with 2 group :: keys : serv_group : Bureau"));

    // A list named "a": neither the fold state "false" nor "Bureau" match it.
    QVERIFY(Settings::export_settings_to(filePath("a.wzfav"), QString(), "favoris", "a"));
    QSettings small(filePath("a.wzfav"), QSettings::IniFormat);
    small.beginGroup("favoris_group");
    QCOMPARE(small.childGroups(), QStringList{"2"});
    small.endGroup();
    small.beginGroup("favoris");
    QCOMPARE(small.childGroups(), QStringList{"7-10.0.0.9-a"});
    small.endGroup();

    // A one-list file lands in the default set of the importing store.
    m_target->use();
    {
        Settings target;
        target.set_global_favorites_groupnames({"Défaut", "Site B"});
        target.set_global_favorites_current_groupname("Site B");
    }
    QVERIFY(Settings::import_settings_from(filePath("list.wzfav")));
    QCOMPARE(Settings().current_set(), QStringLiteral("Site B"));
    // The keys are read from the store itself because the current set is "Site B": the favourites
    // getters would look there, while the list was imported into the default set, under "favoris"
    // without a suffix.
    QCOMPARE(Settings().store().value("favoris/4-10.0.0.7:8443-ops/0").toInt(), 4);
    QCOMPARE(Settings().store().value("favoris_group/0/group_name").toString(), QStringLiteral("Bureau"));
}

void TestFavorisExport::allSetsRoundTrip()
{
    fillSource();
    {
        Settings settings;
        // "Ancien Défaut" contains the name shown for the default set. It must be handled as an
        // ordinary named set, with its own sections, and not be taken for the default one.
        settings.set_global_favorites_groupnames({"Défaut", "Ancien Défaut", "Site A"});
        settings.set_global_favorites_current_groupname("Ancien Défaut");
    }
    {
        Settings old;
        old.add_favoris("Vieux", "old.lan", "u", "https://old.lan/", QString());
        old.add_new_group("Archives");
        old.set_global_favorites_current_groupname("Site A");
    }
    {
        Settings siteA;
        siteA.add_favoris("Site", "a.lan", "u", "https://a.lan/", QString());
    }

    QVERIFY(Settings::export_settings_to(filePath("all.wzfav"), "all", "favoris", QString()));
    QSettings file(filePath("all.wzfav"), QSettings::IniFormat);
    // "Site A" has a favourite but no group, so no "favoris_groupSite A" section is expected.
    QCOMPARE(file.childGroups(), (QStringList{"favoris", "favorisAncien Défaut", "favorisSite A", "favoris_group",
                                              "favoris_groupAncien Défaut", "global_favorites"}));
    QVERIFY(file.contains("favorisAncien Défaut/0-old.lan-u/0"));

    m_target->use();
    {
        Settings target;
        target.set_global_favorites_groupnames({"Défaut", "Local"});
        target.set_global_favorites_current_groupname("Local");
        Settings local;
        local.add_favoris("Local", "l.lan", "u", "https://l.lan/", QString());
    }
    QVERIFY(Settings::import_settings_from(filePath("all.wzfav")));
    Settings target;
    // Sets already known keep their place, and the new ones from the file are added after them.
    // "Défaut" occurs on both sides and is listed once.
    QCOMPARE(target.get_global_favorites_groupnames(), (QStringList{"Défaut", "Local", "Ancien Défaut", "Site A"}));
    // Importing all sets does not change the current one, unlike the import of a single new named
    // set in importOfANamedSetTwice.
    QCOMPARE(target.current_set(), QStringLiteral("Local"));
    QCOMPARE(target.get_favoris_keys(), QStringList{"0-l.lan-u"});
    QCOMPARE(target.store().value("favorisAncien Défaut/0-old.lan-u/0").toInt(), 0);
    QCOMPARE(target.store().value("favoris_groupAncien Défaut/0/group_name").toString(), QStringLiteral("Archives"));
    QVERIFY(target.store().contains("favorisSite A/0-a.lan-u/2"));
    QCOMPARE(target.store().value("favoris/5-10.0.0.8-ops/0").toInt(), 5);
}

void TestFavorisExport::importOfANamedSetTwice()
{
    m_source->use();
    {
        Settings settings;
        settings.set_global_favorites_groupnames({"Site A"});
        settings.set_global_favorites_current_groupname("Site A");
        Settings siteA;
        siteA.add_favoris("Quai", "10.1.1.1", "u", "https://10.1.1.1/", QString());
    }
    QVERIFY(Settings::export_settings_to(filePath("a.wzfav"), "Site A", "favoris", QString()));
    const QByteArray before = fileText("a.wzfav");

    m_target->use();
    QVERIFY(Settings::import_settings_from(filePath("a.wzfav")));
    QCOMPARE(Settings().get_global_favorites_groupnames(), (QStringList{"Défaut", "Site A"}));
    // The imported set was unknown to this store and becomes the current one.
    QCOMPARE(Settings().current_set(), QStringLiteral("Site A"));
    QCOMPARE(Settings().get_favoris_keys(), QStringList{"0-10.1.1.1-u"});
    QVERIFY(!Settings().store().childGroups().contains("favoris"));
    // The set name in the file is an instruction to the import. It must not be copied into the
    // store as a setting.
    QVERIFY(!Settings().store().contains("global_favorites/global_favorites_groupname"));
    // An import only reads: the file has to be byte for byte what it was.
    QCOMPARE(fileText("a.wzfav"), before);

    // Again, after the user went back to the default set: nothing moves.
    Settings().set_global_favorites_current_groupname(QString());
    QVERIFY(Settings::import_settings_from(filePath("a.wzfav")));
    QCOMPARE(Settings().get_global_favorites_groupnames(), (QStringList{"Défaut", "Site A"}));
    QCOMPARE(Settings().current_set(), QString());
}

// A file may hold any section or key, and the import has to take only what belongs to favourites
// and groups of the sets that the file declares. "favorisSite%20A" is accepted because "Site A" is
// in the list of names, whereas "favorisPiege" is dropped because no declared set bears that name.
void TestFavorisExport::craftedFileBringsOnlyFavourites()
{
    // Text fields are stored enciphered with the settings key, so a hand-written file has to use
    // the same key for its label to be readable after the import.
    const TextCipher cipher(TextCipher::settingsKey());
    QFile crafted(filePath("crafted.wzfav"));
    QVERIFY(crafted.open(QIODevice::WriteOnly));
    crafted.write("[global_favorites]\n"
                  "global_favorites_groupname=\n"
                  "global_favorites_current_groupname=Piège\n"
                  "global_favorites_groupnames=Défaut, Site A\n"
                  "\n"
                  "[network_proxy]\nuse_system_proxy=true\n\n"
                  "[hardware_decode]\nhardware_decoder=Software\n\n"
                  "[geometry]\nx=5000\n\n"
                  "[bandeau]\nhttps%3A\\evil%3A443-admin\\visu_bandeau\\bandeau_autolaunch=1\n\n"
                  "[workspace]\nhttps%3A\\evil%3A443-admin\\workspace_autoload=1\n\n"
                  "[proxy]\nhost=10.9.9.9\n\n"
                  "[favorisPiege]\n0-x-u\\0=0\n\n"
                  "[favoris]\n"
                  "0-evil.lan-admin\\0=0\n"
                  "0-evil.lan-admin\\2=" + cipher.encryptToBase64("Piège").toLatin1() + "\n"
                  "0-evil.lan-admin\\4=" + cipher.encryptToBase64("https://evil.lan/").toLatin1() + "\n"
                  "0-evil.lan-admin\\serv_auto_connect=true\n"
                  "0-evil.lan-admin\\serv_ssl_expiration_date=20991231235959|00:11\n"
                  "0-evil.lan-admin\\serv_migrate_from=https://victim:443-admin\n"
                  "0-evil.lan-admin\\serv_group=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6QRect\\0\\0\\0\\0\\0)\n"
                  "0-evil.lan-admin\\extra\\deep=1\n"
                  "nodash\\0=4\n"
                  "\n"
                  "[favorisSite%20A]\n1-a.lan-u\\0=1\n\n"
                  "[favoris_group]\n"
                  "0\\group_name=Liste\n"
                  "0\\group_script=rm\n"
                  "x\\group_name=Sans numéro\n");
    crafted.close();

    m_target->use();
    {
        Settings target;
        // This local grid is the reason why "bandeau" is expected among the groups below; the
        // banner section of the file must add nothing to it. Its name is also the one that
        // serv_migrate_from points to, a field the import has to drop.
        target.set_bandeau_grid("https://victim:443-admin", 3, 3);
    }
    LogCapture log;
    QVERIFY(Settings::import_settings_from(filePath("crafted.wzfav")));
    Settings target;
    QCOMPARE(target.store().childGroups(),
             (QStringList{"bandeau", "favoris", "favorisSite A", "favoris_group", "global_favorites"}));
    QCOMPARE(target.get_use_system_proxy(), false);
    QCOMPARE(target.get_hardware_decoder(), QString());
    QCOMPARE(target.get_main_window_geometry(), QRect(0, 0, -1, -1));
    QCOMPARE(target.get_bandeau_autolaunch("https://evil:443-admin"), 0);
    QCOMPARE(target.get_workspace_autoload("https://evil:443-admin"), 0);
    // The file names "Piège" as the current set, but that choice belongs to the importing store
    // and is left alone.
    QCOMPARE(target.current_set(), QString());
    QCOMPARE(target.get_global_favorites_groupnames(), (QStringList{"Défaut", "Site A"}));
    QVERIFY(log.has("groupe ignor"));

    // "nodash" does not have the id-address-login form of a key and is skipped as a whole.
    QCOMPARE(target.get_favoris_keys(), QStringList{"0-evil.lan-admin"});
    const FavorisRecord record = target.get_favoris("0-evil.lan-admin");
    QCOMPARE(record.label, QStringLiteral("Piège"));
    QCOMPARE(record.auto_connect, QString());
    QCOMPARE(record.ssl_expiration_date, QString());
    QCOMPARE(target.get_serv_migrate_from("0-evil.lan-admin"), QString());
    QCOMPARE(target.get_serv_group("0-evil.lan-admin"), QString());
    target.store().beginGroup("favoris/0-evil.lan-admin");
    // What remains are plain numbered fields. The marks, the group value that is not text and the
    // nested "extra/deep" key are all gone.
    QCOMPARE(target.store().allKeys(), (QStringList{"0", "2", "4"}));
    // While the group is open, lookups through this QSettings are relative to it, so it must be
    // closed before the following checks use the store.
    target.store().endGroup();

    QCOMPARE(target.get_group_names(), (QStringList{"Liste", "Sans numéro"}));
    // "x" is not a number, so the list gets the next free id instead, 1 after "Liste" at 0. The
    // list itself is kept because its name is usable.
    QCOMPARE(target.get_group_id("Sans numéro"), QStringLiteral("1"));
    QVERIFY(!target.store().contains("favoris_group/0/group_script"));
}

void TestFavorisExport::importedGroupsKeepLocalLists()
{
    QFile file(filePath("groups.wzfav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Ids in the file clash with local ones on purpose. Locally "Quai" is 0 and "Bureau" is 1,
    // while the file has "Bureau" at 0 and "Atelier" at 1.
    file.write("[global_favorites]\nglobal_favorites_groupname=\n\n"
               "[favoris_group]\n"
               "0\\group_name=Bureau\n0\\group_color=#00ff0000\n"
               "1\\group_name=Atelier\n1\\group_collapsed=true\n"
               "5\\group_name=Parking\n");
    file.close();

    m_target->use();
    {
        Settings target;
        target.add_new_group("Quai");
        target.add_new_group("Bureau");
        target.set_group_color("1", "#00000000");
        target.add_favoris("Q", "q", "u", "https://q/", QString());
        target.add_favoris_to_group("0-q-u", "Quai", 0);
    }
    QVERIFY(Settings::import_settings_from(filePath("groups.wzfav")));
    Settings target;
    // The local list "Quai" keeps its id and its favourite; "Bureau" stays local.
    QCOMPARE(target.get_group_names(), (QStringList{"Quai", "Bureau", "Atelier", "Parking"}));
    QCOMPARE(target.get_group_id("Quai"), QStringLiteral("0"));
    // Groups are matched by name and the local one wins: "Bureau" keeps its own colour, not
    // #00ff0000 from the file.
    QCOMPARE(target.get_group_color("1"), QStringLiteral("#00000000"));
    // Id 1 is taken by the local "Bureau", so "Atelier" moves to 2 and its fold state moves with
    // it. Id 5 is free, so "Parking" keeps it.
    QCOMPARE(target.get_group_id("Atelier"), QStringLiteral("2"));
    QCOMPARE(target.get_group_collapsed("2"), true);
    QCOMPARE(target.get_group_id("Parking"), QStringLiteral("5"));
    // The favourite became 1-q-u when it was put in the group, before the import, which must not
    // renumber it again.
    QCOMPARE(target.get_favoris_list_for_group("Quai"), QStringList{"1-q-u"});
}

void TestFavorisExport::importOverALocalFavourite_data()
{
    QTest::addColumn<QString>("fileUrl");
    QTest::addColumn<bool>("marksKept");
    QTest::newRow("same server") << "https://h/" << true;
    // The key 0-h-u is the same in both rows, so only the address in field 4 tells whether the
    // favourite still leads to the same server.
    QTest::newRow("sent elsewhere") << "https://elsewhere/" << false;
}

void TestFavorisExport::importOverALocalFavourite()
{
    QFETCH(QString, fileUrl);
    QFETCH(bool, marksKept);
    const TextCipher cipher(TextCipher::settingsKey());
    QFile file(filePath("one.wzfav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds just the label (2) and the address to open (4). It says nothing about the
    // marks, so their fate is decided by the import alone.
    file.write("[global_favorites]\nglobal_favorites_groupname=\n\n[favoris]\n0-h-u\\2="
               + cipher.encryptToBase64("Nouveau nom").toLatin1() + "\n0-h-u\\4="
               + cipher.encryptToBase64(fileUrl).toLatin1() + "\n");
    file.close();

    m_target->use();
    {
        Settings target;
        target.add_favoris("Ancien nom", "h", "u", "https://h/", "pw");
        target.set_favoris_auto_connect("0-h-u");
        target.set_favoris_ssl_expiration_date("0-h-u", "20301231235959|AA");
    }
    QVERIFY(Settings::import_settings_from(filePath("one.wzfav")));
    const FavorisRecord record = Settings().get_favoris("0-h-u");
    QCOMPARE(record.label, QStringLiteral("Nouveau nom"));
    QCOMPARE(record.url, fileUrl);
    QCOMPARE(record.password, QStringLiteral("pw"));
    // The user gave the auto-connection and the certificate confirmation for the old address. They
    // survive a new label but are cleared when the file sends the favourite elsewhere.
    QCOMPARE(record.auto_connect, marksKept ? QStringLiteral("true") : QString());
    QCOMPARE(record.ssl_expiration_date, marksKept ? QStringLiteral("20301231235959|AA") : QString());
}

// A file in the documented layout, as another installation writes it: the set
// name appended unchanged, a "/" in it opening a group below its first part.
void TestFavorisExport::handWrittenFileImports_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QByteArray>("favorisSection");
    QTest::addColumn<QByteArray>("groupSection");
    QTest::addColumn<QByteArray>("below");
    QTest::newRow("Site Nord") << "Site Nord" << QByteArray("favorisSite%20Nord")
                               << QByteArray("favoris_groupSite%20Nord") << QByteArray();
    // The full key is favorisParis/Lyon/3-..., of which an ini file uses the first part as the
    // section and writes the rest with backslashes. Hence the section "favorisParis" and the
    // prefix "Lyon\" on each line below it.
    QTest::newRow("Paris/Lyon") << "Paris/Lyon" << QByteArray("favorisParis") << QByteArray("favoris_groupParis")
                                << QByteArray("Lyon\\");
}

void TestFavorisExport::handWrittenFileImports()
{
    QFETCH(QString, set);
    QFETCH(QByteArray, favorisSection);
    QFETCH(QByteArray, groupSection);
    QFETCH(QByteArray, below);
    const TextCipher cipher(TextCipher::settingsKey());
    auto enc = [&](const char *text) { return cipher.encryptToBase64(QString::fromUtf8(text)).toLatin1(); };
    // The colon of the address is written as %3A, the form that QSettings uses for it in keys. The
    // export at the end of the test must produce the same text.
    const QByteArray fav = below + "3-192.168.10.4%3A443-exploitation\\";
    QFile file(filePath("hand.wzfav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The checks below show what the numbered fields hold: 0 the id, 1 the login, 2 the label, 3
    // the address with its port. Fields 1 to 4 are enciphered, the others are plain text. The
    // literal "Entrées" is cut in two after \xa9 because the next letter, "e", is a hexadecimal
    // digit and would otherwise be read as part of the escape.
    file.write("[global_favorites]\n"
               "global_favorites_groupname=" + set.toUtf8() + "\n"
               "\n"
               "[" + favorisSection + "]\n"
               + fav + "0=3\n"
               + fav + "1=" + enc("exploitation") + "\n"
               + fav + "2=" + enc("Poste de garde") + "\n"
               + fav + "3=" + enc("192.168.10.4:443") + "\n"
               + fav + "4=" + enc("https://192.168.10.4:443/") + "\n"
               + fav + "serv_group=Entr\xc3\xa9" "es\n"
               + fav + "serv_group_position=0\n"
               + fav + "serv_ishttps=true\n"
               + fav + "serv_port=443\n"
               "\n"
               "[" + groupSection + "]\n"
               + below + "0\\group_collapsed=false\n"
               + below + "0\\group_color=#00ff8800\n"
               + below + "0\\group_name=Entr\xc3\xa9" "es\n");
    file.close();

    m_target->use();
    LogCapture log;
    QVERIFY(Settings::import_settings_from(filePath("hand.wzfav")));
    // With "Paris/Lyon" the section is called "favorisParis", which is not the full name of the
    // set. It must still be recognised as belonging to it and not be reported as foreign.
    QVERIFY(!log.has("groupe ignoré"));
    Settings target;
    QCOMPARE(target.get_global_favorites_groupnames(), (QStringList{"Défaut", set}));
    QCOMPARE(target.current_set(), set);
    QCOMPARE(target.get_favoris_keys(), QStringList{"3-192.168.10.4:443-exploitation"});
    QCOMPARE(target.get_group_names(), QStringList{"Entrées"});
    QCOMPARE(target.get_group_color("0"), QStringLiteral("#00ff8800"));
    QCOMPARE(target.get_favoris_list_for_group("Entrées"), QStringList{"3-192.168.10.4:443-exploitation"});
    const FavorisRecord record = target.get_favoris("3-192.168.10.4:443-exploitation");
    QCOMPARE(record.id, 3);
    QCOMPARE(record.label, QStringLiteral("Poste de garde"));
    QCOMPARE(record.login, QStringLiteral("exploitation"));
    QCOMPARE(record.address, QStringLiteral("192.168.10.4:443"));
    QCOMPARE(record.port, QStringLiteral("443"));
    QCOMPARE(record.https, true);

    // Exported again, the same layout comes out.
    QVERIFY(Settings::export_settings_to(filePath("again.wzfav"), set, "favoris", QString()));
    const QByteArray again = fileText("again.wzfav");
    // The id line directly follows the section header, so this single check covers the section
    // name, the encoded key and the first field together.
    QVERIFY2(again.contains("[" + favorisSection + "]\n" + fav + "0=3\n"), again.constData());
    QVERIFY(again.contains(below + "0\\group_name=Entr\xc3\xa9" "es\n"));
}

// A set whose favourites would fall into those of a set already here is not
// imported: the store keeps its sets as they were.
void TestFavorisExport::importRefusesAClashingSet()
{
    m_target->use();
    {
        Settings target;
        target.set_global_favorites_groupnames({"Défaut", "Paris"});
        target.set_global_favorites_current_groupname("Paris");
    }
    Settings().add_favoris("Gare", "10.0.0.9", "ops", "https://10.0.0.9/", QString());
    // The whole text is kept, so a change to the list of sets or to the current set would show as
    // well as a change to the favourites.
    const QByteArray before = m_target->iniText();

    QFile file(filePath("lyon.wzfav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Set "Paris" keeps its favourites below "favorisParis", and "Paris/Lyon" would keep its own
    // below "favorisParis/Lyon", that is, inside the former.
    file.write("[global_favorites]\nglobal_favorites_groupname=Paris/Lyon\n\n"
               "[favorisParis]\nLyon\\0-h-u\\0=0\nLyon\\0-h-u\\2=" + Settings::encrypt_value("Quai").toLatin1() + "\n");
    file.close();
    LogCapture log;
    QVERIFY(!Settings::import_settings_from(filePath("lyon.wzfav")));
    QVERIFY(log.has("[WARN] Settings Import & Export :: import_settings :: Le nom « Paris/Lyon » ne peut pas être "
                    "utilisé : les favoris de ce jeu se mêleraient à ceux du jeu « Paris »."));
    QCOMPARE(m_target->iniText(), before);
    QCOMPARE(Settings().get_favoris_keys(), QStringList{"0-10.0.0.9-ops"});
}

void TestFavorisExport::strayLinesCostOnlyThemselves()
{
    QFile file(filePath("edited.wzfav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The last line opens a section without closing the bracket. It is reported in the log, but
    // the import still succeeds and the favourite before it is kept.
    file.write("[global_favorites]\nglobal_favorites_groupname=\n\n"
               "[favoris]\n0-h-u\\0=0\n0-h-u\\2="
               + Settings::encrypt_value("Quai").toLatin1() + "\n[notes de l'équipe\n");
    file.close();

    m_target->use();
    LogCapture log;
    // The missing file is tried first, while the store is still empty, so that allKeys can show
    // that the failed import wrote nothing.
    QVERIFY(!Settings::import_settings_from(filePath("absent.wzfav")));
    QVERIFY(log.has("import_settings :: fichier illisible : "));
    QVERIFY(Settings().store().allKeys().isEmpty());
    QVERIFY(Settings::import_settings_from(filePath("edited.wzfav")));
    QVERIFY(log.has("import_settings :: lignes illisibles ignorées : "));
    QCOMPARE(Settings().get_favoris_keys(), QStringList{"0-h-u"});
    QCOMPARE(Settings().get_favoris("0-h-u").label, QStringLiteral("Quai"));
}

void TestFavorisExport::copyWithGroupMergesByName()
{
    QSettings src(filePath("src.ini"), QSettings::IniFormat);
    QSettings dst(filePath("dst.ini"), QSettings::IniFormat);
    const QStringList names{"Bureau", "Bureau 2", "Atelier", "Quai"};
    for (int i = 0; i < names.size(); ++i)
        src.setValue(QStringLiteral("favoris_group/%1/group_name").arg(i), names.at(i));
    src.setValue("favoris_group/2/group_color", "#00123456");
    dst.setValue("favoris_group/0/group_name", "Bureau");
    dst.setValue("favoris_group/1/group_name", "Bureau 2");
    // The fold state exists only in the destination. It must survive, since a group found by name
    // is not replaced by that of the source.
    dst.setValue("favoris_group/1/group_collapsed", true);

    LogCapture log;
    Settings::copy_settings_with_group(QString(), dst, src, "favoris_group", "favoris_group");
    QVERIFY(log.has("source group contains 0"));
    dst.beginGroup("favoris_group");
    // Two of the four names are already present, so two groups are added: four in all, without a
    // second "Bureau" or "Bureau 2".
    QCOMPARE(dst.childGroups(), (QStringList{"0", "1", "2", "3"}));
    QCOMPARE(dst.value("1/group_collapsed").toBool(), true);
    QCOMPARE(dst.value("2/group_name").toString(), QStringLiteral("Atelier"));
    QCOMPARE(dst.value("2/group_color").toString(), QStringLiteral("#00123456"));
    QCOMPARE(dst.value("3/group_name").toString(), QStringLiteral("Quai"));
    dst.endGroup();

    // Without a clash the groups are copied as they are.
    QSettings empty(filePath("empty.ini"), QSettings::IniFormat);
    Settings::copy_settings_with_group(QString(), empty, src, "favoris_group", "favoris_group");
    QCOMPARE(empty.value("favoris_group/3/group_name").toString(), QStringLiteral("Quai"));
}

void TestFavorisExport::copySettingsCopiesEveryKey()
{
    QSettings src(filePath("src.ini"), QSettings::IniFormat);
    QSettings dst(filePath("dst.ini"), QSettings::IniFormat);
    src.setValue("top", "1");
    src.setValue("favoris/0-a-u/2", "label");
    // QSettings reduces repeated slashes in a key to one, so an address inside a key is spelled
    // "https:/". The long key also checks that copying goes down through several levels.
    src.setValue("bandeau/https:/h:443-u/visu_bandeau/camera0/bandeau_cell_row", 3);
    dst.setValue("favoris/0-a-u/2", "old");
    dst.setValue("favoris/0-a-u/5", "kept");
    dst.setValue("geometry/x", 7);

    LogCapture log;
    Settings::copy_settings(dst, src);
    QVERIFY(log.has("[INFO] Settings Import & Export :: copy_settings "));
    // Three keys come from the source, one of them replacing "old", and the destination had two
    // others of its own: five in total. The copy adds and overwrites but removes nothing.
    QCOMPARE(dst.allKeys().size(), 5);
    QCOMPARE(dst.value("top").toString(), QStringLiteral("1"));
    QCOMPARE(dst.value("favoris/0-a-u/2").toString(), QStringLiteral("label"));
    QCOMPARE(dst.value("favoris/0-a-u/5").toString(), QStringLiteral("kept"));
    QCOMPARE(dst.value("bandeau/https:/h:443-u/visu_bandeau/camera0/bandeau_cell_row").toInt(), 3);
    QCOMPARE(dst.value("geometry/x").toInt(), 7);
}

// Runs the tests with a QCoreApplication, so no widgets and no real file dialogs are available;
// this is why dialogsAskForTheFile installs its own prompts. The .moc include that follows is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFavorisExport)
#include "tst_favoris_export.moc"
