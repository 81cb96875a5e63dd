/*
 * Runs Settings against a store that init() renews through StoreFixture before each test. Tests
 * write favourites and groups, call the Settings method in question, then read the outcome through
 * getters, raw store paths or captured log lines. Odd data, such as a key whose leading number
 * differs from the stored id, goes in through writeRawFavourite or settings.store(). A favourite
 * is addressed by a three-part key such as 0-a-u, and a move gives it a new key, so later checks
 * use the new one. A Settings value stays on the favourites set it was built for, so the set tests
 * build another after switching.
 */
#include "favorisrecord.h"
#include "../support/logcapture.h"
#include "settings.h"
#include "storefixture.h"

#include <QTest>

#include <algorithm>
#include <memory>

// Favourite groups: ids, names, colour and fold state, positions in a list, the
// re-keying into a list and the move to another favourites set.
class TestFavorisGroups : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function, and again before each data row, so rows
    // never see each other's favourites.
    void init();
    void groupIds();
    void namesAndLookups();
    void colourAndFoldOfMissingGroups();
    // Qt Test pairs a slot with its rows by the _data suffix; renaming one without the other
    // leaves the test without its columns.
    void insertPosition_data();
    void insertPosition();
    void addToGroupRekeys();
    void addToGroupNeverOverwrites_data();
    void addToGroupNeverOverwrites();
    void addToGroupStaleOrShortKey();
    void deletingAListKeepsItsFavourites();
    void moveToSet();
    void moveToSetRefusals();
    void setsKeepTheirOwnFavourites();

private:
    // Held by pointer so that init() can replace the whole fixture between tests.
    std::unique_ptr<StoreFixture> m_store;
};

void TestFavorisGroups::init()
{
    // The new fixture is built before the assignment destroys the previous one, so two exist for a
    // moment; use() comes after both steps.
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
}

// A new group gets the highest existing id plus one. With no group the highest counts as -1, so
// the first id is 0.
void TestFavorisGroups::groupIds()
{
    Settings settings;
    QCOMPARE(settings.get_last_favoris_group(), -1);
    settings.add_new_group("Bureau");
    settings.add_new_group("Quai");
    QCOMPARE(settings.get_group_id("Bureau"), QStringLiteral("0"));
    QCOMPARE(settings.get_group_id("Quai"), QStringLiteral("1"));

    // Written past add_new_group to leave a gap after 1: the next id is 7 + 1 = 8, not the first
    // free number.
    settings.store().setValue("favoris_group/7/group_name", "Atelier");
    settings.add_new_group("Parking");
    QCOMPARE(settings.get_group_id("Parking"), QStringLiteral("8"));
    // Removing the group with the highest id frees that id: the maximum falls back to 7 and
    // Parking gets 8 again.
    settings.remove_child("Parking");
    settings.add_new_group("Parking");
    QCOMPARE(settings.get_group_id("Parking"), QStringLiteral("8"));

    // A child that is not a number counts 0.
    Settings().store().remove("favoris_group");
    // The result 0 differs from the -1 of an empty store, so a lone child x still makes the next
    // id 1.
    settings.store().setValue("favoris_group/x/group_name", "X");
    QCOMPARE(settings.get_last_favoris_group(), 0);
    // With x counted as 0 and 3 beside it the maximum is 3; the odd child is logged, not fatal.
    settings.store().setValue("favoris_group/3/group_name", "Trois");
    LogCapture log;
    QCOMPARE(settings.get_last_favoris_group(), 3);
    QVERIFY(log.has("[INFO] Settings ::get_last_favoris_group + x"));
}

// Names come back in the text order of the ids, 10 before 2 before 4, and a group without a name
// is listed under its id.
void TestFavorisGroups::namesAndLookups()
{
    Settings settings;
    settings.store().setValue("favoris_group/2/group_name", "Deux");
    settings.store().setValue("favoris_group/10/group_name", "Dix");
    settings.store().setValue("favoris_group/4/group_color", "#00ff0000");
    QCOMPARE(settings.get_group_names(), (QStringList{"Dix", "Deux", "4"}));
    // The id shown in place of a name is for display only: looking up "4" finds no group. The
    // lookup is also case-sensitive, so "deux" does not match "Deux".
    QCOMPARE(settings.get_group_id("4"), QString());
    QCOMPARE(settings.get_group_id("deux"), QString());

    // Two groups may share a name. The lookup then answers with the later one, 5 rather than 3.
    settings.store().setValue("favoris_group/3/group_name", "Bureau");
    settings.store().setValue("favoris_group/5/group_name", "Bureau");
    QCOMPARE(settings.get_group_id("Bureau"), QStringLiteral("5"));

    // This favourite refers to its group by name, which is what the last check of this test relies
    // on.
    StoreFixture::writeRawFavourite("0-a-u", "0", "Bureau", "0");
    LogCapture log;
    settings.remove_child("Bureau");
    // One log line per removed group: remove_child takes out both 3 and 5, not just the one the
    // lookup returns.
    QCOMPARE(log.count("[INFO] Settings ::remove child + Bureau"), 2);
    QCOMPARE(settings.get_group_names(), (QStringList{"Dix", "Deux", "4"}));
    // remove_child leaves favourites alone, so they go on naming a group that is gone. Whoever
    // deletes a list has to move its favourites out first.
    QCOMPARE(settings.get_serv_group("0-a-u"), QStringLiteral("Bureau"));
}

// Colour and fold state are stored under the group's id, and setting them must not bring a group
// into being.
void TestFavorisGroups::colourAndFoldOfMissingGroups()
{
    Settings settings;
    settings.add_new_group("Bureau");
    settings.set_group_color("0", "#00112233");
    settings.set_group_collapsed("0", true);
    QCOMPARE(settings.get_group_color("0"), QStringLiteral("#00112233"));
    QCOMPARE(settings.get_group_collapsed("0"), true);
    settings.set_group_collapsed("0", false);
    QCOMPARE(settings.get_group_collapsed("0"), false);

    // Id 9 belongs to no group. Storing a colour for it would be enough to make it appear in
    // get_group_names, as group 4 does in namesAndLookups.
    settings.set_group_color("9", "#00ffffff");
    settings.set_group_collapsed("9", true);
    settings.set_group_color(QString(), "#00ffffff");
    QCOMPARE(settings.get_group_color("9"), QString());
    QCOMPARE(settings.get_group_collapsed("9"), false);
    QCOMPARE(settings.get_group_names(), QStringList{"Bureau"});
    // With an empty id the path would shrink to favoris_group/group_color, outside any group, so
    // the store is checked for exactly that entry.
    QVERIFY(!settings.store().contains("favoris_group/group_color"));
}

// Each row gives the stored positions of 0-a-u, 1-b-u and 2-c-u, the requested position for
// 9-new-u, and the keys in their final order.
void TestFavorisGroups::insertPosition_data()
{
    QTest::addColumn<QStringList>("positions");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("order");
    const QStringList ordinary{"0", "1", "2"};
    QTest::newRow("first when negative") << ordinary << -1 << QStringList{"9-new-u", "0-a-u", "1-b-u", "2-c-u"};
    // Inserting at 1 leaves 0-a-u at 0 and shifts the others: 1-b-u goes from 1 to 2, 2-c-u from 2
    // to 3.
    QTest::newRow("in the middle") << ordinary << 1 << QStringList{"0-a-u", "9-new-u", "1-b-u", "2-c-u"};
    QTest::newRow("last when far beyond") << ordinary << 50 << QStringList{"0-a-u", "1-b-u", "2-c-u", "9-new-u"};
    // Equal positions fall back to key order, and gaps close: 0, 0, 5 become 0, 1, 2, and the new
    // favourite lands at 3.
    QTest::newRow("ties in key order") << QStringList{"0", "0", "5"} << 3
                                       << QStringList{"0-a-u", "1-b-u", "2-c-u", "9-new-u"};
    // Any negative position counts as none. These favourites follow the placed ones in key order,
    // so 0-a-u at -1 comes before 2-c-u at -4, where a numeric sort would swap them.
    QTest::newRow("missing positions last") << QStringList{"", "0", "-4"} << 0
                                            << QStringList{"9-new-u", "1-b-u", "0-a-u", "2-c-u"};
}

void TestFavorisGroups::insertPosition()
{
    QFETCH(QStringList, positions);
    QFETCH(int, position);
    QFETCH(QStringList, order);
    const QStringList keys{"0-a-u", "1-b-u", "2-c-u"};
    // An empty position in a row is written as "-1".
    for (int i = 0; i < keys.size(); ++i)
        StoreFixture::writeRawFavourite(keys.at(i), QString::number(i), "Bureau", positions.at(i).isEmpty() ? "-1" : positions.at(i));
    StoreFixture::writeRawFavourite("9-new-u", "9", "Bureau");
    // Sits in another list at position 0, to show that renumbering Bureau does not reach Quai.
    StoreFixture::writeRawFavourite("5-other-u", "5", "Quai", "0");

    Settings settings;
    settings.insert_group_position("Bureau", "9-new-u", position);
    // The index in the expected order is the expected position, so this also checks that positions
    // run from 0 without gaps or repeats.
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(settings.get_favoris(order.at(i)).group_position, i);
    QCOMPARE(settings.get_favoris("5-other-u").group_position, 0);
}

// Putting a favourite into a list stores it under a new key, and everything attached to the old
// key has to follow.
void TestFavorisGroups::addToGroupRekeys()
{
    StoreFixture::writeRawFavourite("4-a-b", "4");
    // The key begins with 0 but the stored id is 9. The new key begins with 10, so the stored ids
    // count here; key numbers alone would give 5.
    StoreFixture::writeRawFavourite("0-c-d", "9", "Bureau", "0");
    Settings settings;
    settings.set_favoris_auto_connect("4-a-b");
    settings.set_favoris_ssl_expiration_date("4-a-b", "20300101000000|FF");

    LogCapture log;
    settings.add_favoris_to_group("4-a-b", "Bureau", 0);
    QVERIFY(log.has("[INFO] Settings :: add favoris to group :: position 0 // Bureau"));
    QVERIFY(log.has("le favori existe"));
    // The old key 4-a-b is gone: the favourite was moved, not copied.
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"0-c-d", "10-a-b"}));
    const FavorisRecord record = settings.get_favoris("10-a-b");
    QCOMPARE(record.id, 10);
    QCOMPARE(record.label, QStringLiteral("label 4-a-b"));
    QCOMPARE(record.auto_connect, QStringLiteral("true"));
    QCOMPARE(record.ssl_expiration_date, QStringLiteral("20300101000000|FF"));
    QCOMPARE(record.group_position, 0);
    // Inserting at 0 pushed the favourite already there from 0 to 1.
    QCOMPARE(settings.get_favoris("0-c-d").group_position, 1);
    QCOMPARE(settings.get_serv_group("10-a-b"), QStringLiteral("Bureau"));
    // The list comes in key order, not by position: 0-c-d is first although it stands at position
    // 1. Callers that show the list sort it themselves.
    QCOMPARE(settings.get_favoris_list_for_group("Bureau"), (QStringList{"0-c-d", "10-a-b"}));
    // No trace of the moved favourite stays in the ungrouped list.
    QCOMPARE(settings.get_favoris_list_for_group(QString()), QStringList());
}

void TestFavorisGroups::addToGroupNeverOverwrites_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("expected");
    // The highest id is 9, so the next key would begin with 10.
    QTest::newRow("another favourite holds the key") << "4-a-b" << "10-a-b" << "11-a-b";
    QTest::newRow("the moved favourite holds it") << "10-a-b" << "4-c-d" << "11-a-b";
}

void TestFavorisGroups::addToGroupNeverOverwrites()
{
    QFETCH(QString, moved);
    QFETCH(QString, other);
    QFETCH(QString, expected);
    // The moved favourite always has the highest stored id, 9, and the other has 2, whatever their
    // keys begin with. The first candidate is therefore 10-a-b in both rows.
    StoreFixture::writeRawFavourite(moved, "9");
    StoreFixture::writeRawFavourite(other, "2");
    Settings settings;
    settings.add_favoris_to_group(moved, "Bureau", 0);
    QVERIFY2(settings.get_favoris_keys().contains(expected), qPrintable(settings.get_favoris_keys().join(", ")));
    QCOMPARE(settings.get_favoris_keys().size(), 2);
    // The label is built from the key it was written under, so it tells which favourite now sits
    // at which key.
    QCOMPARE(settings.get_favoris(other).label, QStringLiteral("label ") + other);
    QCOMPARE(settings.get_serv_group(other), QString());
    QCOMPARE(settings.get_favoris(expected).label, QStringLiteral("label ") + moved);
    // The stored id follows the key finally chosen, 11, not the candidate 10 that was skipped.
    QCOMPARE(settings.get_favoris_id(expected), 11);
}

void TestFavorisGroups::addToGroupStaleOrShortKey()
{
    // A key of two parts only; the move is refused and the favourite stays ungrouped under its old
    // key.
    StoreFixture::writeRawFavourite("4-a", "4");
    StoreFixture::writeRawFavourite("5-b-u", "5");
    Settings settings;
    LogCapture log;
    settings.add_favoris_to_group("4-a", "Bureau", 0);
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"4-a", "5-b-u"}));
    QCOMPARE(settings.get_serv_group("4-a"), QString());

    // A key that names no favourite makes no favourite.
    settings.add_favoris_to_group("3-gone-u", "Bureau", 2);
    // A negative position is tried as well, since neither value may create an entry for a key that
    // is gone.
    settings.add_favoris_to_group("3-gone-u", "Bureau", -1);
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"4-a", "5-b-u"}));
    QCOMPARE(settings.count_favoris_in_group("Bureau"), 0);
    QVERIFY(log.has("favori introuvable"));
    // The positioning method has the same duty when called directly: writing a position would be
    // enough to create a favourite.
    settings.insert_group_position(QString(), "3-gone-u", 0);
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"4-a", "5-b-u"}));
}

void TestFavorisGroups::deletingAListKeepsItsFavourites()
{
    Settings settings;
    for (const char *name : {"a", "b", "c", "d", "e"})
        settings.add_favoris(name, name, "u", "https://h/", QString());
    // Gives the five ungrouped favourites positions 0 to 4, on which the 5 expected below depends.
    settings.patch_position(QString());
    settings.add_new_group("Bureau");
    for (const char *name : {"x", "y", "z"}) {
        settings.add_favoris(name, name, "u", "https://h/", QString());
        // Keys are sorted as text, so last() finds the newest favourite only while its leading
        // number sorts last; one beginning with 10 would come before one beginning with 2.
        const QString key = settings.get_favoris_keys().last();
        settings.add_favoris_to_group(key, "Bureau", settings.get_last_group_position("Bureau") + 1);
    }
    QCOMPARE(settings.count_favoris_in_group("Bureau"), 3);

    // What the start page does: favourites go to the ungrouped list in the order
    // it shows them, by position.
    QStringList list = settings.get_favoris_list_for_group("Bureau");
    std::sort(list.begin(), list.end(), [&](const QString &a, const QString &b) {
        return settings.get_favoris(a).group_position < settings.get_favoris(b).group_position;
    });
    // Read once before the moves and then counted up, so the three favourites go to 5, 6 and 7
    // behind the existing five.
    int position = settings.get_last_group_position(QString()) + 1;
    QCOMPARE(position, 5);
    QStringList labels;
    for (const QString &key : list) {
        // The label is read before the move, because the move changes the key and this one then
        // names nothing.
        labels.append(settings.get_favoris(key).label);
        settings.add_favoris_to_group(key, QString(), position++);
    }
    // Comes after the moves, since remove_child does not touch favourites still in the list.
    settings.remove_child("Bureau");
    QCOMPARE(labels, (QStringList{"x", "y", "z"}));
    QCOMPARE(settings.get_group_names(), QStringList());
    QCOMPARE(settings.get_favoris_keys().size(), 8);
    const QStringList ungrouped = settings.get_favoris_list_for_group(QString());
    QCOMPARE(ungrouped.size(), 8);
    QStringList tail;
    for (const QString &key : ungrouped) {
        const FavorisRecord record = settings.get_favoris(key);
        if (record.group_position >= 5)
            tail.append(QString::number(record.group_position) + record.label);
    }
    // The favourites were visited in key order, so the position-and-label strings are sorted
    // before comparing.
    tail.sort();
    QCOMPARE(tail, (QStringList{"5x", "6y", "7z"}));
}

void TestFavorisGroups::moveToSet()
{
    StoreFixture::writeRawFavourite("0-a-u", "0", QString(), QString(), "Site A");
    StoreFixture::writeRawFavourite("2-b-u", "1", QString(), QString(), "Site A");
    // In Site A the stored ids end at 2 but the key numbers end at 5. The favourite moved in
    // becomes 6-h-admin, so numbering there passes the key numbers.
    StoreFixture::writeRawFavourite("5-c-u", "2", QString(), QString(), "Site A");
    StoreFixture::writeRawFavourite("3-h-admin", "3", "Bureau", "0");
    Settings settings;
    settings.set_favoris_auto_connect("3-h-admin");
    settings.set_favoris_ssl_expiration_date("3-h-admin", "20300101000000|FF");

    settings.move_favoris_to_set("3-h-admin", "Site A");
    QCOMPARE(settings.get_favoris_keys(), QStringList());

    settings.set_global_favorites_current_groupname("Site A");
    // Built after the switch, because a Settings value keeps to the set that was current at its
    // construction.
    Settings siteA;
    QCOMPARE(siteA.get_favoris_keys(), (QStringList{"0-a-u", "2-b-u", "5-c-u", "6-h-admin"}));
    const FavorisRecord record = siteA.get_favoris("6-h-admin");
    QCOMPARE(record.id, 6);
    QCOMPARE(record.group_position, 6);
    // Automatic connection and list membership are dropped on a move to another set, while the
    // label and certificate expiry date travel along.
    QCOMPARE(record.auto_connect, QString());
    QCOMPARE(record.ssl_expiration_date, QStringLiteral("20300101000000|FF"));
    QCOMPARE(record.label, QStringLiteral("label 3-h-admin"));
    QCOMPARE(siteA.get_serv_group("6-h-admin"), QString());
    // The getter would also return an empty string for an empty entry; this checks that none was
    // written.
    QVERIFY(!siteA.store().contains("favorisSite A/6-h-admin/serv_auto_connect"));

    // Back to the default set by its display name; an empty set starts at 0.
    siteA.move_favoris_to_set("6-h-admin", "Défaut");
    settings.set_global_favorites_current_groupname(QString());
    QCOMPARE(Settings().get_favoris_keys(), QStringList{"0-h-admin"});
}

void TestFavorisGroups::moveToSetRefusals()
{
    StoreFixture::writeRawFavourite("0-a-u", "0");
    StoreFixture::writeRawFavourite("1-b-u", "1");
    Settings settings;
    // The first three targets, two names and the empty string, all mean the default set the
    // favourite is already in, so nothing moves.
    settings.move_favoris_to_set("0-a-u", "Défaut");
    settings.move_favoris_to_set("0-a-u", "Default");
    settings.move_favoris_to_set("0-a-u", "");
    settings.move_favoris_to_set("nodash", "Site A");
    settings.move_favoris_to_set("", "Site A");
    settings.move_favoris_to_set("7-gone-u", "Site A");
    QCOMPARE(settings.get_favoris_keys(), (QStringList{"0-a-u", "1-b-u"}));
    // A refused move must not leave an empty Site A group in the store either.
    QCOMPARE(settings.store().childGroups(), QStringList{"favoris"});

    // A set whose name holds a slash keeps its name in the group path as it is.
    settings.move_favoris_to_set("1-b-u", "Nord/Sud");
    // The store splits paths at the slash, so favorisNord/Sud shows up as a top-level group
    // favorisNord with Sud inside it.
    QCOMPARE(settings.store().childGroups(), (QStringList{"favoris", "favorisNord"}));
    settings.set_global_favorites_current_groupname("Nord/Sud");
    QCOMPARE(Settings().get_favoris_keys(), QStringList{"0-b-u"});
    QVERIFY(settings.store().contains("favorisNord/Sud/0-b-u/2"));
}

// Two sets may hold the same key and id, because the set's name is part of the store path.
void TestFavorisGroups::setsKeepTheirOwnFavourites()
{
    {
        Settings settings;
        settings.add_favoris("Défaut 1", "a", "u", "https://a/", QString());
        settings.add_new_group("Bureau");
        settings.set_global_favorites_groupnames({"Défaut", "Site A"});
        settings.set_global_favorites_current_groupname("Site A");
        // The value built earlier still works on its set.
        settings.add_favoris("Défaut 2", "b", "u", "https://b/", QString());
    }
    Settings siteA;
    QCOMPARE(siteA.current_set(), QStringLiteral("Site A"));
    QCOMPARE(siteA.get_favoris_keys(), QStringList());
    QCOMPARE(siteA.get_group_names(), QStringList());
    siteA.add_favoris("Site 1", "a", "u", "https://a/", QString());
    siteA.add_new_group("Quai");
    // Numbering starts at 0 in each set, so 0-a-u exists here and in the default set without a
    // clash.
    QCOMPARE(siteA.get_favoris_keys(), QStringList{"0-a-u"});
    QVERIFY(siteA.store().contains("favorisSite A/0-a-u/0"));
    QVERIFY(siteA.store().contains("favoris_groupSite A/0/group_name"));
    // Field 0 holds the id. The second favourite went to the default set with id 1, although Site
    // A was current when it was added.
    QCOMPARE(siteA.store().value("favoris/1-b-u/0").toInt(), 1);
}

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFavorisGroups)
#include "tst_favoris_groups.moc"
