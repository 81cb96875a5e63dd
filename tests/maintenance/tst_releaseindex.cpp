/*
 * Feeds hand-written index bodies, track listings and upgrade markers to ReleaseIndex and compares
 * what comes back with expected text. Most tests come in pairs: the slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once for each row. The package choice works on
 * the output of parseIndex, so a change in parsing can show up there too. The tests of ordering
 * and of names fill UpdateAsset records directly.
 */
#include "releaseindex.h"

#include <QTest>
#include <QTimeZone>

// The update server's files read into records, and the package choice.
// Each asset is summed up as name|arch|version|stamp|distro|type.
class TestReleaseIndex : public QObject
{
    Q_OBJECT
private slots:
    void parseIndex_data();
    void parseIndex();
    void changelog_data();
    void changelog();
    void chooseAsset_data();
    void chooseAsset();
    void orderKeys();
    void listing_data();
    void listing();
    void marker_data();
    void marker();
    void deriveFromName();
};

namespace {

// One line of text per asset lets QCOMPARE on two string lists name the first differing entry and
// print both sides. A null version prints as nothing and an unknown number as -1, so
// "a.rpm|||-1|-1|rpm" has neither platform, version, stamp nor distro. The address is not part of
// the line.
QString summary(const UpdateAsset &a)
{
    return QStringList{a.name, a.arch, a.version.toString(), QString::number(a.buildStamp),
                       QString::number(a.distroRelease), a.packageType}
        .join(QLatin1Char('|'));
}

// Only the metadata object, without the array brackets: each row adds "[" and "]" itself and
// starts any further entry with a comma.
const char kMeta[] = R"({"type":"metadata","version":"3.6.0","released_at":"2026-10-01T08:00:00Z",)"
                     R"("changelog_url":"https://maker.test/3.6/CHANGELOG.md"})";

} // namespace

void TestReleaseIndex::parseIndex_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("assets");

    QTest::newRow("not JSON") << QByteArray("<html>") << QStringList();
    QTest::newRow("null") << QByteArray("null") << QStringList();
    QTest::newRow("metadata only") << QByteArray("[") + kMeta + "]" << QStringList();
    // The entry has a name and a platform but no address, which is enough to drop it.
    QTest::newRow("no valid url")
        << QByteArray("[") + kMeta + R"(,{"type":"package","name":"a.deb","arch":"linux/64"}])" << QStringList();
    // The entry itself has neither arch nor version. Its slug, matched whatever its case, gives
    // linux/64 and release 20, and the metadata gives 3.6.0. The bare number 5 and the changelog
    // entry yield no asset and do not stop the parsing.
    QTest::newRow("slug completes arch and distro, metadata gives the version")
        << QByteArray("[") + kMeta
               + R"(,{"type":"deb","name":"lumora.deb","url":"https://m.test/a.deb","slug":"LINUX-ubuntu20"},)"
                 R"(5,{"type":"Changelog","url":"https://m.test/c.md"}])"
        << QStringList{"lumora.deb|linux/64|3.6.0|-1|20|deb"};
    // The first metadata entry holds, so x.zip gets 3.6.0 and not 9.9.9. It has no type of its
    // own, and the type comes out as zip.
    QTest::newRow("second metadata ignored")
        << QByteArray("[") + kMeta
               + R"(,{"type":"metadata","version":"9.9.9"},{"name":"x.zip","url":"https://m.test/x.zip","arch":"linux/64"}])"
        << QStringList{"x.zip|linux/64|3.6.0|-1|-1|zip"};
    // The slug still gives the platform, but its "ubuntu22" does not become the distro: the first
    // name has no release part, so its field stays -1. The second name carries all three values:
    // 3.6.1, the stamp 202401051230 and 22 from "_22LTS".
    QTest::newRow("no metadata: from the name, distro from the name only")
        << QByteArray(R"([{"name":"lumora-3.6.0.zip","url":"https://m.test/z","slug":"linux-ubuntu22"},)"
                      R"({"name":"lumora-3.6.1.DEV202401051230_22LTS.deb","url":"https://m.test/d","arch":"linux/64"}])")
        << QStringList{"lumora-3.6.0.zip|linux/64|3.6.0|-1|-1|zip",
                       "lumora-3.6.1.DEV202401051230_22LTS.deb|linux/64|3.6.1|202401051230|22|deb"};
    // "3.6" is not widened to 3.6.0: the version stays empty, while the asset itself is kept.
    QTest::newRow("two-number release version")
        << QByteArray(R"([{"type":"metadata","version":"3.6"},{"name":"a.rpm","url":"https://m.test/a"}])")
        << QStringList{"a.rpm|||-1|-1|rpm"};
    // A body that is one object gives one asset even with an empty name and address, unlike an
    // array entry. The eight-digit date of the pre-release becomes a twelve-digit stamp with 0000
    // as its time: 20261001 gives 202610010000.
    QTest::newRow("object form keeps an invalid url")
        << QByteArray(R"({"name":"","url":"","sha256":"ab","version":"3.7.0-testing.20261001"})")
        << QStringList{"||3.7.0|202610010000|-1|"};
}

void TestReleaseIndex::parseIndex()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, assets);
    QStringList got;
    for (const UpdateAsset &a : ReleaseIndex::parseIndex(body))
        got << summary(a);
    QCOMPARE(got, assets);
}

void TestReleaseIndex::changelog_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("url");
    // The address in the metadata wins although a changelog entry with a valid address follows.
    QTest::newRow("metadata decides") << QByteArray("[") + kMeta + R"(,{"type":"changelog","url":"https://o/x"}])"
                                      << "https://maker.test/3.6/CHANGELOG.md";
    // Two candidates are passed over, the empty address and the malformed one. The third entry has
    // no type and is recognised by its name, whatever the case of its ending.
    QTest::newRow("invalid changelog skipped")
        << QByteArray(R"([{"type":"metadata","changelog_url":""},{"type":"changelog","url":"http://[bad"},)"
                      R"({"name":"changelog.MD","url":"https://m.test/notes.md"}])")
        << "https://m.test/notes.md";
    QTest::newRow("none") << QByteArray(R"([{"name":"a.zip","url":"https://m.test/a"}])") << QString();
    // A single object is not searched for a changelog, even when its name and address would fit.
    QTest::newRow("object form") << QByteArray(R"({"name":"CHANGELOG.md","url":"https://m.test/c"})") << QString();
}

void TestReleaseIndex::changelog()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, url);
    const QUrl got = ReleaseIndex::changelogUrlFromIndex(body);
    // Any invalid address counts as "no changelog" and becomes a null string, which QString
    // compares as equal to an empty one.
    QCOMPARE(got.isValid() ? got.toString() : QString(), url);
}

void TestReleaseIndex::chooseAsset_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("packetType");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("chosen");

    // Each step of the choice has something to remove here: w.zip by platform, u20.deb by distro,
    // then zip against deb. u22.deb and u22b.deb remain with equal keys. "LINUX/64" also checks
    // that case does not matter in the platform.
    const QByteArray mixed = R"([{"type":"metadata","version":"3.6.0"},
        {"name":"w.zip","url":"https://m/w","arch":"Windows/64"},
        {"name":"u20.deb","url":"https://m/1","arch":"linux/64","slug":"linux-ubuntu20"},
        {"name":"u22.zip","url":"https://m/2","arch":"LINUX/64","slug":"linux-ubuntu22"},
        {"name":"u22.deb","url":"https://m/3","arch":"linux/64","slug":"linux-ubuntu22"},
        {"name":"u22b.deb","url":"https://m/4","arch":"linux/64","slug":"linux-ubuntu22"}])";
    // Blanks and case in the asked type are ignored. Of two equal keys the first in the index is
    // kept, so the result depends on the order of the entries.
    QTest::newRow("deb asked, first of equal keys") << mixed << " DEB " << "" << "u22.deb";
    QTest::newRow("nothing asked: zip") << mixed << "" << "" << "u22.zip";
    QTest::newRow("rpm asked, none: zip") << mixed << "rpm" << "" << "u22.zip";
    // Only u22b.deb contains "b.deb", so the filter breaks the tie that u22.deb wins in the first
    // row.
    QTest::newRow("filter") << mixed << "deb" << "b\\.deb" << "u22b.deb";
    QTest::newRow("filter matching nothing is ignored") << mixed << "deb" << "nothing" << "u22.deb";
    // The distro is a preference: with nothing for release 22, the package for 20 is still chosen.
    QTest::newRow("only Ubuntu 20: all of them")
        << QByteArray(R"([{"type":"metadata","version":"3.6.0"},{"name":"a.deb","url":"https://m/a","slug":"linux-ubuntu20"}])")
        << "deb" << "" << "a.deb";
    // With no deb and no zip to fall back on, the type is no longer a criterion and the newest
    // version wins, here 3.6.1 over 3.6.0, both read from the names.
    QTest::newRow("neither deb nor zip: all remaining")
        << QByteArray(R"([{"name":"a-3.6.0.rpm","url":"https://m/a","arch":"linux/64"},)"
                      R"({"name":"b-3.6.1.rpm","url":"https://m/b","arch":"linux/64"}])")
        << "deb" << "" << "b-3.6.1.rpm";
    // The platform, unlike distro, type and filter, is not relaxed: the result is an empty asset.
    QTest::newRow("other platforms only") << QByteArray(R"([{"name":"a.zip","url":"https://m/a","arch":"Macos/64"}])")
                                          << "" << "" << "";
    QTest::newRow("object form has no platform")
        << QByteArray(R"({"name":"a.zip","url":"https://m/a","version":"3.6.0"})") << "" << "" << "";
}

void TestReleaseIndex::chooseAsset()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, packetType);
    QFETCH(QString, filter);
    QFETCH(QString, chosen);
    // 22 is the distro release of the machine in every row, which is why the u22 packages win over
    // u20.deb.
    const UpdateAsset a = ReleaseIndex::chooseAsset(ReleaseIndex::parseIndex(body), QRegularExpression(filter), 22,
                                                    packetType);
    QCOMPARE(a.name, chosen);
    // An address must come with a choice and be absent without one, as callers can tell the two
    // apart by it.
    QCOMPARE(a.url.isValid(), !chosen.isEmpty());
}

void TestReleaseIndex::orderKeys()
{
    // Four records from strongest to weakest: late is early released 60 seconds later, bare has
    // the same version without a release time, and twoNumbers has a text that gives no full
    // version.
    UpdateAsset early, late, bare, twoNumbers;
    early.applyVersionText(QStringLiteral("3.6.0"));
    early.releasedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    late = early;
    late.releasedAt = early.releasedAt.addSecs(60);
    bare.applyVersionText(QStringLiteral("3.6.0"));
    twoNumbers.applyVersionText(QStringLiteral("3.6"));
    QVERIFY(assetKeyGreater(assetOrderKey(late), assetOrderKey(early)));
    QVERIFY(assetKeyGreater(assetOrderKey(early), assetOrderKey(bare)));
    QVERIFY(assetKeyGreater(assetOrderKey(bare), assetOrderKey(twoNumbers)));
    // The comparison is strict: a key is not greater than itself.
    QVERIFY(!assetKeyGreater(assetOrderKey(early), assetOrderKey(early)));
    // The name is set only after the key comparisons, to tell which record won. The duplicate of
    // late in the list is a tie at the top and must not disturb the result.
    late.name = QStringLiteral("late");
    QCOMPARE(ReleaseIndex::newest({early, late, late}).name, QStringLiteral("late"));
}

void TestReleaseIndex::listing_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<QString>("track");
    // Both kinds of quotes are read, and "4/" is left out because a track has two numbers.
    const QString html = R"(<a href="3.6/">3.6/</a><a href='3.4/'>x</a><a href="3.10/">3.10/</a><a href="4/">4/</a>)";
    // Tracks sort by number, so 3.10 comes after 3.6, where a text sort would put it first. With
    // 3.5 not listed, the nearest older track is taken: 3.4, not the newer 3.6.
    QTest::newRow("3.4, 3.6, 3.10 for 3.5") << html << "3.5" << QStringList{"3.4", "3.6", "3.10"} << "3.4";
    QTest::newRow("3.10 for 3.11") << html << "3.11" << QStringList{"3.4", "3.6", "3.10"} << "3.10";
    QTest::newRow("only newer") << R"(<a href="3.6/">3.6/</a>)" << "3.5" << QStringList{"3.6"} << "3.6";
    // The object store form of a listing. 3.5.1 has three numbers and is no track, and the
    // installed track is preferred to the newer 3.6.
    QTest::newRow("own listed") << R"(<Key>3.6/</Key><Key>3.5/</Key><Key>3.5.1/</Key>)" << "3.5"
                                << QStringList{"3.5", "3.6"} << "3.5";
    // With no listing to go by, the installed track itself is the answer.
    QTest::newRow("empty") << "" << "3.5" << QStringList() << "3.5";
}

void TestReleaseIndex::listing()
{
    QFETCH(QString, body);
    QFETCH(QString, own);
    QFETCH(QStringList, sorted);
    QFETCH(QString, track);
    const QStringList tracks = ReleaseIndex::sortedTracks(ReleaseIndex::parseTrackListing(body));
    QCOMPARE(tracks, sorted);
    QCOMPARE(ReleaseIndex::chooseTrack(tracks, own), track);
}

void TestReleaseIndex::marker_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("target");
    // Blanks around the number are trimmed; the rows below are refused and give an empty string.
    QTest::newRow("accepted with blanks") << QByteArray(R"({"upgrade_to":" 3.6 "})") << "3.6";
    QTest::newRow("three numbers") << QByteArray(R"({"upgrade_to":"3.6.1"})") << "";
    QTest::newRow("letter in front") << QByteArray(R"({"upgrade_to":"v3.6"})") << "";
    QTest::newRow("not listed") << QByteArray(R"({"upgrade_to":"3.7"})") << "";
    QTest::newRow("not newer") << QByteArray(R"({"upgrade_to":"3.4"})") << "";
    QTest::newRow("not an object") << QByteArray(R"(["3.6"])") << "";
    QTest::newRow("not JSON") << QByteArray("upgrade_to=3.6") << "";
}

void TestReleaseIndex::marker()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, target);
    // The installed track is 3.5 among 3.4, 3.5 and 3.6, so only 3.6 is both listed and newer. 3.7
    // fails the first condition and 3.4 the second.
    QCOMPARE(ReleaseIndex::readUpgradeMarker(body, {"3.4", "3.5", "3.6"}, QStringLiteral("3.5")), target);
}

void TestReleaseIndex::deriveFromName()
{
    UpdateAsset a;
    // The version text keeps the build suffix while the version holds only the three numbers. The
    // stamp 202401051230 is too large for 32 bits.
    a.name = QStringLiteral("Lumora-3.6.1.DEV202401051230_22LTS.deb");
    a.deriveVersionFromName();
    QCOMPARE(a.versionText, QStringLiteral("3.6.1.DEV202401051230"));
    QCOMPARE(a.version, QVersionNumber(3, 6, 1));
    QCOMPARE(a.buildStamp, 202401051230);
    QVERIFY(a.stamped);
    QCOMPARE(a.distroRelease, 22);
    // The name "player.zip" has no version, so the id supplies it. The 20 set beforehand does not
    // survive: the distro is derived anew and, with no release in either text, ends at -1.
    UpdateAsset b;
    b.id = QStringLiteral("lumora-3.6.1");
    b.name = QStringLiteral("player.zip");
    b.distroRelease = 20;
    b.deriveVersionFromName();
    QCOMPARE(b.version, QVersionNumber(3, 6, 1));
    QCOMPARE(b.buildStamp, -1);
    QCOMPARE(b.distroRelease, -1);
}

// No application object is created; none of these tests waits for events.
QTEST_APPLESS_MAIN(TestReleaseIndex)
#include "tst_releaseindex.moc"
