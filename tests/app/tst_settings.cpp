/*
 * Checks the application-wide side of Settings: where the store is placed, how texts convert to
 * values, how the name of a favourites set becomes part of the group names, and the mode of the
 * files written. Http_singleton holds the standalone flag and external path that choose the store,
 * so init() and cleanup() reset them around the tests. Many tests write through one Settings in an
 * inner block, let its destruction flush the data, then examine the file with a plain QSettings or
 * a new Settings. The render hint is tested apart, as static functions on a file of its own.
 */
#include "http_singleton.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Each test runs in a fresh HOME that is also the working directory, so the
// standalone store is HOME/external/config.conf.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyStoreDefaults();
    void setNames_data();
    void setNames();
    void currentSetFixedAtConstruction();
    void applicationKeysRoundTrip();
    void storedTextsConvert_data();
    void storedTextsConvert();
    void setSuffix_data();
    void setSuffix();
    void setNamesAppendedUnchanged_data();
    void setNamesAppendedUnchanged();
    void setNameClashes_data();
    void setNameClashes();
    void renderHint_data();
    void renderHint();
    void renderHintWrite();
    void renderHintWriteFailure();
    void packagedInstallationUsesNativeStore();
    void externalPathChoosesTheIniFile();
    void storeFileIsPrivate_data();
    void storeFileIsPrivate();
    void existingStoreFileTightened();

private:
    QString iniPath() const { return QDir::current().absoluteFilePath(QStringLiteral("external/config.conf")); }
};

// Removes the standalone store and the render hint folder, but not the native store. Tests that
// turn standalone off therefore delete what they wrote there themselves.
void TestSettings::init()
{
    QDir(QStringLiteral("external")).removeRecursively();
    QDir(QDir::homePath() + QStringLiteral("/.Lumora")).removeRecursively();
    Http_singleton::instance()->set_standalone(true);
    Http_singleton::instance()->set_external_path(QString());
}

// Runs after a failed test too, where a failing check has returned early. This is what restores
// the flag for the tests that set standalone to false.
void TestSettings::cleanup()
{
    Http_singleton::instance()->set_standalone(true);
    Http_singleton::instance()->set_external_path(QString());
}

// With no current set the suffix is empty, so the group names are the bare "favoris" and
// "favoris_group".
void TestSettings::emptyStoreDefaults()
{
    Settings settings;
    QCOMPARE(settings.get_global_favorites_groupnames(), QStringList{QStringLiteral("Défaut")});
    QCOMPARE(settings.get_global_favorites_current_groupname(), QString());
    QCOMPARE(settings.current_set(), QString());
    QCOMPARE(settings.favoris_group(), QStringLiteral("favoris"));
    QCOMPARE(settings.favoris_group_group(), QStringLiteral("favoris_group"));
    QCOMPARE(settings.get_use_system_proxy(), false);
    QCOMPARE(settings.get_hardware_decoder(), QString());
    QCOMPARE(settings.get_main_window_geometry(), QRect(0, 0, -1, -1));
    QCOMPARE(settings.get_main_window_maximized(), true);
    // An empty group shows that the getters closed each group they opened; one left open would
    // prefix every later key.
    QCOMPARE(settings.store().group(), QString());
}

void TestSettings::setNames_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("default second stays second")
        << QStringList{"Site A", "Défaut"} << QStringList{"Site A", "Défaut"};
    QTest::newRow("default missing is put first")
        << QStringList{"Site A"} << QStringList{"Défaut", "Site A"};
    // The default set is recognised by its exact spelling. "défaut" is an ordinary name, so the
    // real one is still put in front.
    QTest::newRow("only a look-alike") << QStringList{"défaut", "Site B"}
                                       << QStringList{"Défaut", "défaut", "Site B"};
}

void TestSettings::setNames()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, read);
    {
        Settings settings;
        settings.set_global_favorites_groupnames(stored);
    }
    Settings settings;
    QCOMPARE(settings.get_global_favorites_groupnames(), read);
    // The stored list itself is not rewritten.
    settings.sync();
    // The list is read here without the getter, which adds the default set to its result and would
    // hide what is stored.
    QSettings file(iniPath(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("global_favorites/global_favorites_groupnames")).toStringList(), stored);
}

// The current set is read once, when a Settings is built. "before" writes the new name yet keeps
// using the old groups, so switching sets takes a new object. The name is joined to the prefix
// without a separator: "favoris" and "Site A" give "favorisSite A".
void TestSettings::currentSetFixedAtConstruction()
{
    Settings before;
    QCOMPARE(before.current_set(), QString());
    before.set_global_favorites_current_groupname(QStringLiteral("Site A"));

    Settings after;
    QCOMPARE(after.current_set(), QStringLiteral("Site A"));
    QCOMPARE(after.favoris_group(), QStringLiteral("favorisSite A"));
    QCOMPARE(after.favoris_group_group(), QStringLiteral("favoris_groupSite A"));
    QCOMPARE(before.current_set(), QString());
    QCOMPARE(before.favoris_group(), QStringLiteral("favoris"));
    // A current set that is not listed is still used.
    QVERIFY(!after.get_global_favorites_groupnames().contains(QStringLiteral("Site A")));
}

void TestSettings::applicationKeysRoundTrip()
{
    {
        Settings settings;
        settings.set_use_system_proxy(true);
        settings.set_hardware_decoder(QStringLiteral("Automatique (système)"));
        settings.set_main_window_geometry(10, 20, 800, 600, false);
        Settings other; // coexisting values see each other's writes at once
        QCOMPARE(other.get_use_system_proxy(), true);
        QCOMPARE(other.get_main_window_geometry(), QRect(10, 20, 800, 600));
    }
    // Written to the INI file when the values are gone.
    QSettings file(iniPath(), QSettings::IniFormat);
    // Booleans are stored as the words true and false, which is the form the file must keep to
    // stay readable by hand and by storedTextsConvert().
    QCOMPARE(file.value(QStringLiteral("network_proxy/use_system_proxy")).toString(), QStringLiteral("true"));
    QCOMPARE(file.value(QStringLiteral("hardware_decode/hardware_decoder")).toString(),
             QStringLiteral("Automatique (système)"));
    QCOMPARE(file.value(QStringLiteral("geometry/width")).toInt(), 800);
    QCOMPARE(file.value(QStringLiteral("geometry/maximized")).toString(), QStringLiteral("false"));

    Settings settings;
    QCOMPARE(settings.get_hardware_decoder(), QStringLiteral("Automatique (système)"));
    QCOMPARE(settings.get_main_window_maximized(), false);
    QCOMPARE(settings.store().group(), QString());
}

// A row carries two unrelated cases, a text for a boolean and a text for a number, to be read by
// two getters.
void TestSettings::storedTextsConvert_data()
{
    QTest::addColumn<QString>("maximized");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<QString>("width");
    QTest::addColumn<int>("asInt");
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("zero") << "0" << false << "0" << 0;
    QTest::newRow("FALSE any case") << "FaLsE" << false << "-5" << -5;
    // As a boolean, a text is false when it is empty, "0" or "false" in any case, so even "no" is
    // true. A text that is not a number reads as 0 and not as the default -1.
    QTest::newRow("other word is true") << "no" << true << "abc" << 0;
    QTest::newRow("one") << "1" << true << "1280" << 1280;
}

void TestSettings::storedTextsConvert()
{
    QFETCH(QString, maximized);
    QFETCH(bool, asBool);
    QFETCH(QString, width);
    QFETCH(int, asInt);
    {
        // The file is written by hand because the setters take typed values and could not store a
        // text such as "abc". The block closes it before Settings reads.
        QDir().mkpath(QStringLiteral("external"));
        QSettings file(iniPath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("geometry/maximized"), maximized);
        file.setValue(QStringLiteral("geometry/width"), width);
    }
    Settings settings;
    QCOMPARE(settings.get_main_window_maximized(), asBool);
    QCOMPARE(settings.get_main_window_geometry().width(), asInt);
}

// The two reserved names are matched whole: "Défaut" gives an empty suffix and "Tous les groupes"
// gives "all", while a longer name containing either is kept as it is.
void TestSettings::setSuffix_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("default") << "Défaut" << "";
    QTest::newRow("contains default") << "Ancien Défaut" << "Ancien Défaut";
    QTest::newRow("contains all sets") << "Tous les groupes 2" << "Tous les groupes 2";
    QTest::newRow("all sets") << "Tous les groupes" << "all";
    QTest::newRow("named") << "Site A" << "Site A";
}

void TestSettings::setSuffix()
{
    QFETCH(QString, display);
    QFETCH(QString, suffix);
    QCOMPARE(Settings::favoris_set_suffix(display), suffix);
}

// The set name is appended to the group name as it is, so the file holds the
// layout every installation reads: "/" opens a group below, "\" is a character.
void TestSettings::setNamesAppendedUnchanged_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QByteArray>("fileText");
    QTest::newRow("ordinary") << "Site A" << "favorisSite A" << QByteArray("[favorisSite%20A]\nwidth=1\n");
    // QSettings takes the part before the first slash as the section, so this set lands in
    // [favorisParis] with "Lyon\width" as its key, the same section a set named "Paris" uses.
    // setNameClashes() covers the consequence.
    QTest::newRow("slash") << "Paris/Lyon" << "favorisParis/Lyon" << QByteArray("[favorisParis]\nLyon\\width=1\n");
    // A backslash inside a name is written as %5C, which keeps it apart from the backslash that
    // separates levels in the file.
    QTest::newRow("backslash") << "a\\b" << "favorisa\\b" << QByteArray("[favorisa%5Cb]\nwidth=1\n");
    QTest::newRow("percent kept") << "50%" << "favoris50%" << QByteArray("[favoris50%25]\nwidth=1\n");
}

void TestSettings::setNamesAppendedUnchanged()
{
    QFETCH(QString, set);
    QFETCH(QString, group);
    QFETCH(QByteArray, fileText);
    {
        // The name is stored by one object and used by a second, since a Settings keeps the set it
        // found when built.
        Settings settings;
        settings.set_global_favorites_current_groupname(set);
    }
    {
        Settings settings;
        QCOMPARE(settings.current_set(), set);
        QCOMPARE(settings.favoris_group(), group);
        QCOMPARE(settings.favoris_group_group(), QStringLiteral("favoris_group") + set);
        settings.store().beginGroup(settings.favoris_group());
        settings.store().setValue(QStringLiteral("width"), 1);
        settings.store().endGroup();
    }
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains(fileText), text.constData());
    // A plain QSettings finds the value under the unescaped group name, so the escapes exist in
    // the file text alone.
    QSettings reread(iniPath(), QSettings::IniFormat);
    QCOMPARE(reread.value(group + QStringLiteral("/width")).toInt(), 1);
}

// A name is refused when its favourites or groups would share keys with those
// of a listed set; the message names that set.
void TestSettings::setNameClashes_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clashesWith"); // empty: accepted
    QTest::newRow("below a set") << QStringList{"Paris"} << "Paris/Lyon" << "Paris";
    QTest::newRow("above a set") << QStringList{"Paris/Lyon"} << "Paris" << "Paris/Lyon";
    // Repeated and trailing slashes vanish when QSettings normalises a key, so these names differ
    // as text but reach the same keys.
    QTest::newRow("same keys, doubled slash") << QStringList{"Paris/Lyon"} << "Paris//Lyon" << "Paris/Lyon";
    QTest::newRow("same keys, trailing slash") << QStringList{"Paris"} << "Paris/" << "Paris";
    // "favoris" followed by "/Paris" is a group below "favoris", which belongs to the default set.
    // That set takes part in the check even when the list is empty.
    QTest::newRow("inside the default set") << QStringList() << "/Paris" << "Défaut";
    // Appending "_group" to "favoris" gives "favoris_group", the very name under which the default
    // set keeps its groups. The next row does the same to "Site A".
    QTest::newRow("the default set's groups") << QStringList() << "_group" << "Défaut";
    QTest::newRow("another set's groups") << QStringList{"Site A"} << "_groupSite A" << "Site A";
    QTest::newRow("sibling with slash") << QStringList{"Paris"} << "Lyon/Paris" << "";
    // Names are compared by whole levels and not by leading characters: "favorisSite A" is a
    // sibling of "favorisSite", not below it.
    QTest::newRow("longer name") << QStringList{"Site"} << "Site A" << "";
    QTest::newRow("backslash") << QStringList{"Paris"} << "Paris\\Lyon" << "";
    // A name already in the list is accepted although it lies below "Paris", so existing sets
    // remain usable.
    QTest::newRow("already listed") << QStringList{"Paris", "Paris/Lyon"} << "Paris/Lyon" << "";
    QTest::newRow("default set") << QStringList() << "Défaut" << "";
}

void TestSettings::setNameClashes()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, name);
    QFETCH(QString, clashesWith);
    const QString error = Settings::favoris_set_name_error(name, listed);
    if (clashesWith.isEmpty()) {
        QCOMPARE(error, QString());
    } else {
        // Both names go into a single arg() call, which fills the two places in one pass; a "%2"
        // inside the first name would not be replaced.
        QCOMPARE(error, QStringLiteral("Le nom « %1 » ne peut pas être utilisé : les favoris de ce jeu se mêleraient "
                                       "à ceux du jeu « %2 ».").arg(name, clashesWith));
    }

    // The store's own list gives the same answer.
    {
        Settings settings;
        settings.set_global_favorites_groupnames(listed);
    }
    // This overload takes no list and reads the stored one, so the block above has to save it
    // first.
    QCOMPARE(Settings().favoris_set_name_error(name), error);
}

void TestSettings::renderHint_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("hint");
    QTest::newRow("spaces and line end") << QByteArray("  OpenGL \n") << "OpenGL";
    // The bytes c3 a8 are "è" in UTF-8. The escape ends at the "m" because that is not a
    // hexadecimal digit.
    QTest::newRow("utf-8") << QByteArray("Automatique (syst\xc3\xa8me)") << "Automatique (système)";
    QTest::newRow("empty") << QByteArray("") << "";
}

void TestSettings::renderHint()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, hint);
    QCOMPARE(Settings::render_hint_path(), QDir::homePath() + QStringLiteral("/.Lumora/render_backend.conf"));
    // A missing file gives an empty hint, the same answer as an empty file.
    QCOMPARE(Settings::get_render_hint(), QString());
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Lumora"));
    QFile file(Settings::render_hint_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the buffered bytes; the getter opens the file separately and might otherwise
    // see nothing.
    file.close();
    QCOMPARE(Settings::get_render_hint(), hint);
}

void TestSettings::renderHintWrite()
{
    // The folder is made when missing; the file holds the word alone, owner only.
    Settings::set_render_hint(QStringLiteral("Software"));
    QFile file(Settings::render_hint_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Software"));
    // Qt also reports the rights of the current user, which repeat the owner's here, so they are
    // masked out. Any group or other bit would still make the comparison fail.
    QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.close();
    // The second word is shorter than the first. Without truncation the file would read
    // "OpenGLre", the last two letters being left from "Software".
    Settings::set_render_hint(QStringLiteral("OpenGL"));
    QCOMPARE(Settings::get_render_hint(), QStringLiteral("OpenGL"));
}

void TestSettings::renderHintWriteFailure()
{
    Http_singleton::instance()->set_log_level(1);
    // A folder where the file should be: the write fails and is logged.
    QVERIFY(QDir().mkpath(Settings::render_hint_path()));
    // ignoreMessage() must come before the call and fails the test if the message does not arrive,
    // so it checks the log text. The inner quotes are those QDebug puts around a QString.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("\"[WARN] Settings :: render hint :: ECHEC ecriture : ")
                                                + Settings::render_hint_path() + QLatin1Char('"')));
    Settings::set_render_hint(QStringLiteral("OpenGL"));
    // The failed write must leave the folder in place and not replace it.
    QVERIFY(QFileInfo(Settings::render_hint_path()).isDir());
    Http_singleton::instance()->set_log_level(0);
}

void TestSettings::packagedInstallationUsesNativeStore()
{
    Http_singleton::instance()->set_standalone(false);
    {
        Settings settings;
        settings.set_hardware_decoder(QStringLiteral("OpenGL"));
    }
    // The fallback applies when XDG_CONFIG_HOME is not set, as the platform's convention has it.
    const QString native = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))
                           + QStringLiteral("/Lumora/DaDaz.conf");
    QVERIFY2(QFileInfo::exists(native), qPrintable(native));
    QVERIFY(!QFileInfo::exists(iniPath()));
    // On Unix the native format of QSettings is INI text, so the file can be opened by path as an
    // INI file.
    QSettings file(native, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("hardware_decode/hardware_decoder")).toString(), QStringLiteral("OpenGL"));
    // init() does not clear this folder, and a leftover value would be read by the next test that
    // uses the native store.
    QFile::remove(native);
}

void TestSettings::externalPathChoosesTheIniFile()
{
    QTemporaryDir deploy;
    QVERIFY(deploy.isValid());
    Http_singleton::instance()->set_external_path(deploy.path() + QLatin1Char('/'));
    {
        Settings settings;
        settings.set_use_system_proxy(true);
    }
    QVERIFY(QFileInfo::exists(deploy.path() + QStringLiteral("/external/config.conf")));
    QVERIFY(!QFileInfo::exists(iniPath()));

    // Without an external path, the working directory picks the file.
    Http_singleton::instance()->set_external_path(QString());
    const QString home = QDir::currentPath();
    // With no external path the same file is reached through the working directory, so the value
    // saved above is read again.
    QVERIFY(QDir::setCurrent(deploy.path()));
    {
        Settings settings;
        QCOMPARE(settings.get_use_system_proxy(), true);
    }
    QVERIFY(QDir::setCurrent(home));
    // Built after the return to the home folder. It reads false, the default, which shows that the
    // earlier write went to the other file.
    Settings settings;
    QCOMPARE(settings.get_use_system_proxy(), false);
}

namespace {
// Returns the permission bits without the file type, so a regular file of mode 0100600 gives 0600.
// lstat() describes a link itself and not its target. A missing path gives -1, which no expected
// mode equals.
int mode_of(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString native_store_folder()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}
} // namespace

void TestSettings::storeFileIsPrivate_data()
{
    QTest::addColumn<bool>("standalone");
    QTest::addColumn<bool>("deferred"); // written by the store's own flush from the event loop
    QTest::newRow("config.conf") << true << false;
    QTest::newRow("config.conf, deferred write") << true << true;
    QTest::newRow("native store") << false << false;
    QTest::newRow("native store, deferred write") << false << true;
}

// In a fresh HOME the store that holds the favourites' logins is created 0600,
// and every folder Lumora creates for it 0700, whatever the umask.
void TestSettings::storeFileIsPrivate()
{
    QFETCH(bool, standalone);
    QFETCH(bool, deferred);
    const QString lumoraFolder = native_store_folder() + QStringLiteral("/Lumora");
    // Left by an earlier row, this folder would keep its old mode and the test would not see one
    // being created.
    QDir(lumoraFolder).removeRecursively();
    Http_singleton::instance()->set_standalone(standalone);
    QStringList folders; // the ones Lumora has to create
    if (standalone) {
        folders << QDir::current().absoluteFilePath(QStringLiteral("external"));
    } else {
        // A configuration folder that already exists is not created by the store, so its mode is
        // not checked.
        if (!QFileInfo::exists(native_store_folder()))
            folders << native_store_folder();
        folders << lumoraFolder;
    }
    const QString file = standalone ? iniPath() : lumoraFolder + QStringLiteral("/DaDaz.conf");
    QVERIFY(!QFileInfo::exists(folders.last()));

    // With this umask, a file requested as 0666 would become 0644 and a folder 0755. Modes 0600
    // and 0700 must therefore come from the store code itself.
    const mode_t before = ::umask(022);
    {
        Settings settings;
        QVERIFY(!QFileInfo::exists(file)); // reading creates nothing
        settings.set_use_system_proxy(true);
        if (deferred) {
            // Waiting here runs the event loop, so the store's delayed flush creates the file
            // while the object is still alive. Its mode must be right at that moment, not just
            // after destruction.
            QTRY_VERIFY(QFileInfo::exists(file));
            QCOMPARE(mode_of(file), 0600);
        }
        // In the deferred rows this is a second write to an existing file, and the mode checked
        // after the block must have survived it.
        settings.add_favoris("Entrepôt", "10.0.0.1", "admin", "https://10.0.0.1/", "s3cret");
    }
    ::umask(before);
    QCOMPARE(mode_of(file), 0600);
    for (const QString &folder : folders)
        QCOMPARE(mode_of(folder), 0700);
    QCOMPARE(Settings().get_favoris("0-10.0.0.1-admin").password, QStringLiteral("s3cret"));
    QDir(lumoraFolder).removeRecursively();
}

// A store left readable by others by an earlier installation is closed at the
// next write; what it held stays, and a folder Lumora did not create is left alone.
void TestSettings::existingStoreFileTightened()
{
    QVERIFY(QDir().mkpath(QStringLiteral("external")));
    // The modes are set explicitly because those given at creation depend on the umask of whoever
    // runs the test.
    QVERIFY(::chmod("external", 0755) == 0);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[network_proxy]\nuse_system_proxy=true\n");
    file.close();
    QVERIFY(::chmod(QFile::encodeName(iniPath()).constData(), 0644) == 0);
    {
        Settings settings;
        // Opening and reading the store works on the old mode. The write that follows is what
        // triggers the change.
        QVERIFY(settings.get_use_system_proxy());
        settings.set_hardware_decoder(QStringLiteral("OpenGL"));
        settings.sync();
        QCOMPARE(mode_of(iniPath()), 0600);
    }
    // Checked again because destroying the object may write once more, and that must not bring
    // back 0644.
    QCOMPARE(mode_of(iniPath()), 0600);
    // The folder existed before the store was opened, so it keeps 0755, unlike the 0700 of a
    // folder the store creates.
    QCOMPARE(mode_of(QStringLiteral("external")), 0755);
    Settings settings;
    QVERIFY(settings.get_use_system_proxy());
    QCOMPARE(settings.get_hardware_decoder(), QStringLiteral("OpenGL"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
