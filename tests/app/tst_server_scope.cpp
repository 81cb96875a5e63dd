#include "../support/logcapture.h"
#include "settings.h"
#include "storefixture.h"

#include <QTest>

#include <memory>

// Per-server options: banner layout and geometry, workspace auto-load, the search
// of the scope that belonged to a favourite and its migration to a new scope.
class TestServerScope : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void emptyStoreDefaults();
    void layoutRoundTrip();
    void scopeOccupiesTwoLevels();
    void fewerCellsLeaveOldCells();
    void findScope_data();
    void findScope();
    void findScopeLogsCandidates();
    void migrate();
    void migrateSkipsConfiguredDestination();
    void migrateRefusals();
    void addressChangeCarriesOptions();

private:
    // Replaced by init() before each test and each data row, so the scopes written by one
    // findScope() row are gone when the next one searches.
    std::unique_ptr<StoreFixture> m_store;
};

void TestServerScope::init()
{
    // The new fixture is built before the assignment destroys the previous one. use() comes after
    // both, so nothing the old destructor does can follow it.
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
}

// Layout values read 0 when unset, except top and overlay, which read 1. Cell values read -1,
// except the two spans, which read 1, and the camera index, which reads 0.
void TestServerScope::emptyStoreDefaults()
{
    Settings settings;
    const QString scope = "https://10.0.0.1:443-admin";
    QCOMPARE(settings.get_bandeau_ActiveCams(scope), 0);
    QCOMPARE(settings.get_bandeau_orientation(scope), 0);
    QCOMPARE(settings.get_bandeau_qualite(scope), 0);
    QCOMPARE(settings.get_bandeau_top(scope), 1);
    QCOMPARE(settings.get_bandeau_overlay(scope), 1);
    QCOMPARE(settings.get_bandeau_motion(scope), 0);
    QCOMPARE(settings.get_bandeau_grid_rows(scope), 0);
    QCOMPARE(settings.get_bandeau_grid_cols(scope), 0);
    QCOMPARE(settings.get_bandeau_timestamp(scope), 0);
    QCOMPARE(settings.get_bandeau_aspect(scope), 0);
    QCOMPARE(settings.get_bandeau_autolaunch(scope), 0);
    QCOMPARE(settings.get_bandeau_cell_row(scope, 0), -1);
    QCOMPARE(settings.get_bandeau_cell_col(scope, 0), -1);
    QCOMPARE(settings.get_bandeau_cell_row_span(scope, 0), 1);
    QCOMPARE(settings.get_bandeau_cell_col_span(scope, 0), 1);
    QCOMPARE(settings.get_bandeau_camera_quality(scope, 0), -1);
    // The -1 of an unset cell option differs from the 0 and 1 that a cell can store, so callers
    // can tell "not set" from "off".
    QCOMPARE(settings.get_bandeau_cell_timestamp(scope, 0), -1);
    QCOMPARE(settings.get_bandeau_cell_aspect(scope, 0), -1);
    QCOMPARE(settings.get_bandeau_cell_motion(scope, 0), -1);
    QCOMPARE(settings.get_bandeau_cell_overlay(scope, 0), -1);
    QCOMPARE(settings.get_bandeau_camera(scope, 0), -1);
    QCOMPARE(settings.get_bandeau_camera_index(scope, 0), 0);
    // A width and height of -1 make an invalid rectangle, which tells a missing geometry from a
    // saved one.
    QCOMPARE(settings.get_bandeau_geometry(scope), QRect(0, 0, -1, -1));
    QCOMPARE(settings.get_workspace_autoload(scope), 0);
    // Getters must not create keys. A scope that had gained a key by being read would count as
    // configured and refuse a later migration.
    QCOMPARE(settings.store().childGroups(), QStringList());
}

// The writing object is destroyed at the end of the block, so the second Settings gets these
// values from the store and not from members of the first.
void TestServerScope::layoutRoundTrip()
{
    const QString scope = "https://nvr.local:443-ops";
    {
        Settings settings;
        settings.set_bandeau_camera(scope, 0, "Entrée", "17", 3);
        // After the scope and cell number 0, the nine values are read back below as row 1, column
        // 2, row span 2, column span 1, quality 3, timestamp 0, aspect 1, motion 0 and overlay 1.
        settings.set_bandeau_camera_cell(scope, 0, 1, 2, 2, 1, 3, 0, 1, 0, 1);
        settings.set_bandeau_grid(scope, 3, 4);
        // The flags are passed as bool but read back as integers: false, true, true return as top
        // 0, overlay 1 and motion 1.
        settings.set_bandeau_config(scope, 1, 0, 2, false, true, true);
        settings.set_bandeau_timestamp(scope, 1);
        settings.set_bandeau_aspect(scope, 1);
        settings.set_bandeau_autolaunch(scope, 1);
        settings.set_bandeau_geometry(scope, 10, 20, 640, 360);
        settings.set_workspace_autoload(scope, 1);
    }
    Settings settings;
    QCOMPARE(settings.get_bandeau_ActiveCams(scope), 1);
    QCOMPARE(settings.get_bandeau_qualite(scope), 2);
    QCOMPARE(settings.get_bandeau_top(scope), 0);
    QCOMPARE(settings.get_bandeau_overlay(scope), 1);
    QCOMPARE(settings.get_bandeau_motion(scope), 1);
    QCOMPARE(settings.get_bandeau_grid_rows(scope), 3);
    QCOMPARE(settings.get_bandeau_grid_cols(scope), 4);
    QCOMPARE(settings.get_bandeau_timestamp(scope), 1);
    QCOMPARE(settings.get_bandeau_aspect(scope), 1);
    QCOMPARE(settings.get_bandeau_autolaunch(scope), 1);
    // The camera is written as the text "17" and read as a number. Its index 3 is a stored value,
    // unlike the cell number 0, which selects the group camera0.
    QCOMPARE(settings.get_bandeau_camera(scope, 0), 17);
    QCOMPARE(settings.get_bandeau_camera_index(scope, 0), 3);
    QCOMPARE(settings.get_bandeau_cell_row(scope, 0), 1);
    QCOMPARE(settings.get_bandeau_cell_col(scope, 0), 2);
    QCOMPARE(settings.get_bandeau_cell_row_span(scope, 0), 2);
    QCOMPARE(settings.get_bandeau_cell_col_span(scope, 0), 1);
    QCOMPARE(settings.get_bandeau_camera_quality(scope, 0), 3);
    QCOMPARE(settings.get_bandeau_cell_timestamp(scope, 0), 0);
    QCOMPARE(settings.get_bandeau_cell_aspect(scope, 0), 1);
    QCOMPARE(settings.get_bandeau_cell_motion(scope, 0), 0);
    QCOMPARE(settings.get_bandeau_cell_overlay(scope, 0), 1);
    QCOMPARE(settings.get_bandeau_geometry(scope), QRect(10, 20, 640, 360));
    QCOMPARE(settings.get_workspace_autoload(scope), 1);
    // Another port is another server.
    QCOMPARE(settings.get_bandeau_ActiveCams("https://nvr.local:8443-ops"), 0);
    QCOMPARE(settings.store().value("bandeau/https:/nvr.local:443-ops/visu_bandeau/camera0/bandeau_camera_name")
                 .toString(),
             QStringLiteral("Entrée"));
}

void TestServerScope::scopeOccupiesTwoLevels()
{
    Settings settings;
    settings.set_bandeau_grid("https://10.0.0.1:443-admin", 2, 2);
    settings.set_workspace_autoload("http://10.0.0.1:80-admin", 1);
    QCOMPARE(settings.store().childGroups(), (QStringList{"bandeau", "workspace"}));
    settings.store().beginGroup("bandeau");
    QCOMPARE(settings.store().childGroups(), QStringList{"https:"});
    settings.store().endGroup();
    // One beginGroup() with a slash in its name opens both levels, and one endGroup() closes both,
    // because it undoes the last call and not a single level.
    settings.store().beginGroup("bandeau/https:");
    QCOMPARE(settings.store().childGroups(), QStringList{"10.0.0.1:443-admin"});
    settings.store().endGroup();
    const QByteArray ini = m_store->iniText();
    // In the INI text "bandeau" becomes the section, so the key starts at the scheme. The levels
    // below are joined by backslashes and each colon is written as %3A.
    QVERIFY2(ini.contains("https%3A\\10.0.0.1%3A443-admin\\visu_bandeau\\bandeau_grid_rows=2"), ini.constData());
}

// Saving a smaller layout overwrites the first cells and lowers the count, but removes nothing.
// Cells 0 to 4 first hold cameras 10 to 14; then cells 0 to 2 become 20 to 22 and the count 3,
// while cell 4 still answers 14. A reader must stop at get_bandeau_ActiveCams() and not probe
// cells until one is unset.
void TestServerScope::fewerCellsLeaveOldCells()
{
    const QString scope = "https://h:443-u";
    Settings settings;
    for (int i = 0; i < 5; ++i)
        settings.set_bandeau_camera(scope, i, "c", QString::number(10 + i), i);
    settings.set_bandeau_config(scope, 5, 0, 0, true, true, false);
    for (int i = 0; i < 3; ++i)
        settings.set_bandeau_camera(scope, i, "d", QString::number(20 + i), i);
    settings.set_bandeau_config(scope, 3, 0, 0, true, true, false);
    QCOMPARE(settings.get_bandeau_ActiveCams(scope), 3);
    QCOMPARE(settings.get_bandeau_camera(scope, 2), 22);
    QCOMPARE(settings.get_bandeau_camera(scope, 4), 14);
}

// An empty "found" means that the search must give up, either because no scope matches or because
// several do. An empty "port" accepts any port.
void TestServerScope::findScope_data()
{
    QTest::addColumn<QStringList>("scopes");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("found");
    const QStringList one{"https://10.0.0.1:443-admin"};
    QTest::newRow("exact") << one << "10.0.0.1" << "admin" << "" << "https://10.0.0.1:443-admin";
    QTest::newRow("with its port") << one << "10.0.0.1" << "admin" << "443" << "https://10.0.0.1:443-admin";
    QTest::newRow("other port") << one << "10.0.0.1" << "admin" << "8443" << "";
    QTest::newRow("host ignores case") << QStringList{"https://NVR.local:443-admin"} << "nvr.LOCAL" << "admin" << ""
                                       << "https://NVR.local:443-admin";
    QTest::newRow("login keeps case") << one << "10.0.0.1" << "Admin" << "" << "";
    QTest::newRow("login is not a suffix") << QStringList{"https://h:443-ops-min"} << "h" << "min" << "" << "";
    QTest::newRow("login is not a prefix") << QStringList{"https://h:443-admin"} << "h" << "min" << "" << "";
    QTest::newRow("login with a dash") << QStringList{"https://h:443-ops-min"} << "h" << "ops-min" << ""
                                       << "https://h:443-ops-min";
    QTest::newRow("host is not a prefix") << QStringList{"https://10.0.0.12:443-admin"} << "10.0.0.1" << "admin"
                                          << "" << "";
    // The host may hold dashes too, so cutting at the first dash fails as well: it would end the
    // host at "nvr".
    QTest::newRow("host with dashes") << QStringList{"https://nvr-01.site:443-admin"} << "nvr-01.site" << "admin"
                                      << "" << "https://nvr-01.site:443-admin";
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("IPv6 host") << QStringList{"https://[fe80::1]:443-admin"} << "[fe80::1]" << "admin" << "443"
                               << "https://[fe80::1]:443-admin";
    // Ports 443 and 8443 both fit when none is given, and the search returns nothing rather than
    // picking one. The next row settles it by naming the port.
    QTest::newRow("two ports, none given") << QStringList{"https://h:443-u", "https://h:8443-u"} << "h" << "u" << ""
                                           << "";
    QTest::newRow("two ports, one given") << QStringList{"https://h:443-u", "https://h:8443-u"} << "h" << "u"
                                          << "8443" << "https://h:8443-u";
    // The port does not settle this one: both schemes match h, 443 and u, so the result stays
    // empty.
    QTest::newRow("two schemes") << QStringList{"https://h:443-u", "http://h:443-u"} << "h" << "u" << "443" << "";
    QTest::newRow("empty host") << one << "" << "admin" << "" << "";
    QTest::newRow("empty login") << one << "10.0.0.1" << "" << "" << "";
    QTest::newRow("workspace only is not searched") << QStringList{} << "10.0.0.1" << "admin" << "" << "";
}

void TestServerScope::findScope()
{
    QFETCH(QStringList, scopes);
    QFETCH(QString, host);
    QFETCH(QString, login);
    QFETCH(QString, port);
    QFETCH(QString, found);
    Settings settings;
    for (const QString &scope : scopes)
        settings.set_bandeau_grid(scope, 1, 1);
    // Written for every row, so the last row, which has no banner scope, proves that a workspace
    // entry alone is not found even though its host and login match.
    settings.set_workspace_autoload("https://10.0.0.1:443-admin", 1);
    QCOMPARE(settings.find_server_scoped_key(host, login, port), found);
}

// No match and an ambiguous match both return an empty string, so the logged count, 0 or 2 here,
// is what tells them apart.
void TestServerScope::findScopeLogsCandidates()
{
    Settings settings;
    LogCapture log;
    QCOMPARE(settings.find_server_scoped_key("h", "u"), QString());
    QVERIFY(log.has("[INFO] Settings :: find server scoped key :: 0 candidat(s), aucune reprise"));
    settings.set_bandeau_grid("https://h:443-u", 1, 1);
    settings.set_bandeau_grid("https://h:8443-u", 1, 1);
    QCOMPARE(settings.find_server_scoped_key("h", "u"), QString());
    QVERIFY(log.has("[INFO] Settings :: find server scoped key :: 2 candidat(s), aucune reprise"));
    // The count is taken before a search with an empty host and compared after it: such a search
    // returns early and logs nothing.
    const int lines = log.count("find server scoped key");
    QCOMPARE(settings.find_server_scoped_key("", "u"), QString());
    QCOMPARE(log.count("find server scoped key"), lines);
}

// Migration copies and does not move: the source still reads 2 rows afterwards.
void TestServerScope::migrate()
{
    const QString from = "https://old:443-u";
    const QString to = "https://new:8443-u";
    Settings settings;
    settings.set_bandeau_grid(from, 2, 3);
    settings.set_bandeau_camera(from, 0, "c", "5", 0);

    LogCapture log;
    QVERIFY(settings.migrate_server_scoped(from, to));
    // The 5 keys are the rows and columns from set_bandeau_grid() plus the name, camera and index
    // from set_bandeau_camera(). The source has no workspace option, so that family logs no line.
    QVERIFY(log.has("[INFO] Settings :: migrate server scoped :: bandeau :: 5 clés reprises"));
    QVERIFY(!log.has(":: workspace ::"));
    QCOMPARE(settings.get_bandeau_grid_rows(to), 2);
    QCOMPARE(settings.get_bandeau_camera(to, 0), 5);
    QCOMPARE(settings.get_bandeau_grid_rows(from), 2);
    QVERIFY(m_store->iniText().contains("new%3A8443-u"));

    // Both scopes are now configured: a second migration writes nothing.
    settings.set_workspace_autoload(from, 1);
    settings.set_workspace_autoload(to, 2);
    QVERIFY(!settings.migrate_server_scoped(from, to));
    // One line comes from the banner family and one from the workspace family, both refused in the
    // second call.
    QCOMPARE(log.count("destination"), 2);
    QCOMPARE(settings.get_workspace_autoload(to), 2);
}

// The two families are decided separately. The banner is refused because its destination is
// configured, the workspace is copied, and one copied family is enough for the call to return
// true.
void TestServerScope::migrateSkipsConfiguredDestination()
{
    const QString from = "https://old:443-u";
    const QString to = "https://new:443-u";
    Settings settings;
    settings.set_bandeau_grid(from, 2, 3);
    settings.set_workspace_autoload(from, 1);
    // This single key makes the whole banner destination count as configured. Nothing is merged
    // into it, so its row count stays 0 below.
    settings.set_bandeau_autolaunch(to, 1);

    LogCapture log;
    QVERIFY(settings.migrate_server_scoped(from, to));
    QVERIFY(log.has("[INFO] Settings :: migrate server scoped :: bandeau :: destination"));
    QVERIFY(log.has("[INFO] Settings :: migrate server scoped :: workspace :: 1 cl"));
    QCOMPARE(settings.get_bandeau_grid_rows(to), 0);
    QCOMPARE(settings.get_bandeau_autolaunch(to), 1);
    QCOMPARE(settings.get_workspace_autoload(to), 1);
}

// Returns false for identical scopes, an empty source, an empty destination and a source without
// options. The final check shows that the refused calls left no rows at the destination.
void TestServerScope::migrateRefusals()
{
    Settings settings;
    settings.set_bandeau_grid("https://h:443-u", 2, 3);
    QVERIFY(!settings.migrate_server_scoped("https://h:443-u", "https://h:443-u"));
    QVERIFY(!settings.migrate_server_scoped("", "https://k:443-u"));
    QVERIFY(!settings.migrate_server_scoped("https://h:443-u", ""));
    QVERIFY(!settings.migrate_server_scoped("https://gone:443-u", "https://k:443-u"));
    QCOMPARE(settings.get_bandeau_grid_rows("https://k:443-u"), 0);
}

void TestServerScope::addressChangeCarriesOptions()
{
    // The start page's edit, then the main window's session-ready step.
    Settings settings;
    settings.add_favoris("Site", "old.lan:443", "ops", "https://old.lan:443/", QString());
    settings.add_favoris("Autre", "other.lan", "ops-min", "https://other.lan/", QString());
    settings.set_bandeau_grid("https://old.lan:443-ops", 2, 2);
    // The login "ops-min" on the same host and port is a decoy. If the search for "ops" matched it
    // too, there would be two candidates and no scope to carry over.
    settings.set_bandeau_grid("https://old.lan:443-ops-min", 4, 4);
    settings.set_bandeau_autolaunch("https://old.lan:443-ops", 1);

    const QString scope = settings.find_server_scoped_key("old.lan", "ops", "443");
    QCOMPARE(scope, QStringLiteral("https://old.lan:443-ops"));
    // The favourite's key contains its address, so the edit changes the key. The note about the
    // old scope must be stored under the returned key, or the loop below would not find it.
    const QString key = settings.set_favoris_endpoint("0-old.lan:443-ops", "new.lan", "8443");
    QCOMPARE(key, QStringLiteral("0-new.lan:8443-ops"));
    settings.set_serv_migrate_from(key, scope);

    const QString sessionScope = "https://new.lan:8443-ops";
    for (const QString &favourite : settings.get_favoris_keys()) {
        const QString from = settings.get_serv_migrate_from(favourite);
        // Skips a favourite without a note, one whose noted scope is already the session's, and
        // one with another login. "Autre" has no note and its key does not end in "-ops".
        if (from.isEmpty() || from == sessionScope || !favourite.endsWith("-ops"))
            continue;
        QVERIFY(settings.migrate_server_scoped(from, sessionScope));
        // The note is dropped after the migration has succeeded, so the next session does not try
        // again.
        settings.remove_serv_migrate_from(favourite);
    }
    QCOMPARE(settings.get_bandeau_autolaunch(sessionScope), 1);
    // The value 2 comes from the scope of "ops"; 4 would mean the options of "ops-min" had been
    // taken.
    QCOMPARE(settings.get_bandeau_grid_rows(sessionScope), 2);
    QCOMPARE(settings.get_serv_migrate_from(key), QString());
}

QTEST_GUILESS_MAIN(TestServerScope)
#include "tst_server_scope.moc"
