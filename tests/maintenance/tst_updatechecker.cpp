/*
 * Runs whole update checks of DownloadBinary against a server in the test itself and compares the
 * outcome, the paths asked and the log lines. initTestCase starts the server and points the global
 * Http_singleton at its address and certificate authority, which the later tests depend on. Each
 * test first fills m_server with tracks, indexes and markers, then creates a checker and passes it
 * to check(), which turns its signals into one line of text. init() empties the server before
 * every row, so request lists can be compared whole.
 */
#include "downloadbinary.h"

#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "simupdateserver.h"
#include "updatefixtures.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace UpdateFixtures;

// The discovery against the simulated update server on TLS: track choice,
// channels in order, the decision, the major-upgrade marker and the failures.
// A check's outcome is written as one line: "available <remote> <package>",
// "none" or "failed <text>".
class TestUpdateChecker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tracks_data();
    void tracks();
    void decision_data();
    void decision();
    void packageAddresses_data();
    void packageAddresses();
    void bounded_data();
    void bounded();
    void majorUpgrade_data();
    void majorUpgrade();
    void markerRefused();
    void unknownAuthority();
    void newCheckDropsTheOld();

private:
    // Runs one check to its end and returns the outcome; it blocks in an event loop meanwhile.
    QString check(DownloadBinary &checker);
    // The expected addresses are made by appending relative paths to this one, so it has to end
    // with a slash.
    QUrl directory() const { return m_maker.httpsUrl(m_server.directory()); }

    KorvaneSim m_maker;
    SimUpdateServer m_server{QStringLiteral("LUMORA")};
};

// Address and authority are global settings, made once for all tests. A test that changes them has
// to put them back, as unknownAuthority does. If the server does not start, Qt Test runs none of
// the tests.
void TestUpdateChecker::initTestCase()
{
    m_server.install(m_maker);
    QVERIFY2(m_maker.start(), qPrintable(m_maker.errorString()));
    Http_singleton::set_maker_ca_file(m_maker.pki()->certificatePath(TestPki::Kind::Ca));
    Http_singleton::set_apps_url(m_maker.httpsUrl(QStringLiteral("/wzapps/")).toString());
}

// Qt Test calls this before each row. Requests left from an earlier row would break the exact
// comparisons, and a fault left behind would spoil the next reply.
void TestUpdateChecker::init()
{
    m_server.reset();
    m_maker.clearFaults();
    m_maker.clearRequests();
}

QString TestUpdateChecker::check(DownloadBinary &checker)
{
    // A list and not a single string: if a check reports twice before the loop ends, the result
    // reads "none then failed ..." and matches no expected outcome.
    QStringList outcomes;
    connect(&checker, &DownloadBinary::updateAvailable, this,
            [&outcomes](QVersionNumber, QVersionNumber remote, QString notes, QUrl url, QString) {
                // The signal is expected without notes. If some come, " notes!" is added and the
                // comparison fails, so every test that expects an offer checks this as well.
                outcomes << QStringLiteral("available %1 %2%3").arg(remote.toString(), url.fileName(),
                                                                     notes.isEmpty() ? QString() : QStringLiteral(" notes!"));
            });
    connect(&checker, &DownloadBinary::noUpdateAvailable, this, [&outcomes] { outcomes << QStringLiteral("none"); });
    connect(&checker, &DownloadBinary::updateCheckFailed, this,
            [&outcomes](const QString &error) { outcomes << QStringLiteral("failed ") + error; });
    // A plain event loop, as the program's: replies are handled as soon as
    // they come, with no pause between two turns.
    QEventLoop loop;
    connect(&checker, &DownloadBinary::noUpdateAvailable, &loop, &QEventLoop::quit);
    connect(&checker, &DownloadBinary::updateAvailable, &loop, &QEventLoop::quit);
    connect(&checker, &DownloadBinary::updateCheckFailed, &loop, &QEventLoop::quit);
    // Gives up after 20 seconds, and the result is then "(no outcome)". With the loop as its
    // context, the timer does nothing once the loop is gone.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    checker.checkForUpdates();
    // A check can end inside checkForUpdates. quit() then came before exec() and had no effect,
    // and the loop would run on until the timer.
    if (outcomes.isEmpty())
        loop.exec();
    const bool ended = !outcomes.isEmpty();
    // The lambdas hold a reference to the local list, and their context object outlives this call.
    // A signal of the same checker after the return would write to a destroyed list.
    disconnect(&checker, nullptr, this, nullptr);
    return ended ? outcomes.join(QStringLiteral(" then ")) : QStringLiteral("(no outcome)");
}

void TestUpdateChecker::tracks_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<QString>("index");
    // The enum travels through the table as an int and is cast back in tracks().
    const int html = int(SimUpdateServer::ListingForm::Html);
    const int store = int(SimUpdateServer::ListingForm::ObjectStore);
    // The installed version is 3.5.0 and its track is not listed, so the nearest older one, 3.4,
    // is read. The tracks are given out of order on purpose: neither the first nor the last of the
    // list is the reason for the choice.
    QTest::newRow("3.4, 3.6, 3.10 read 3.4") << html << QStringList{"3.6", "3.10", "3.4"} << "3.4/STABLE/index.json";
    QTest::newRow("object store, 3.4, 3.6, 3.10") << store << QStringList{"3.6", "3.10", "3.4"}
                                                  << "3.4/STABLE/index.json";
    // With no older track, the newer one is read.
    QTest::newRow("only 3.6") << html << QStringList{"3.6"} << "3.6/STABLE/index.json";
    QTest::newRow("3.5 listed") << store << QStringList{"3.4", "3.5", "3.6"} << "3.5/STABLE/index.json";
    // An empty listing does not end the check: the track of the installed version is tried.
    QTest::newRow("empty listing") << html << QStringList() << "3.5/STABLE/index.json";
}

// No index is set, so each check ends with "Not Found", and the error text itself shows which
// index was asked for.
void TestUpdateChecker::tracks()
{
    QFETCH(int, form);
    QFETCH(QStringList, tracks);
    QFETCH(QString, index);
    m_server.setListingForm(SimUpdateServer::ListingForm(form));
    m_server.setTracks(tracks);
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    QSignalSpy started(&checker, &DownloadBinary::updateCheckStarted);
    QCOMPARE(check(checker), QStringLiteral("failed ") + "Error transferring " + directory().toString() + index
                                 + " - server replied: Not Found");
    // Paths are relative to the product directory, so the empty one is the listing. The index is
    // the second and last request: no other track is tried after the failure.
    QCOMPARE(m_server.requests(), (QStringList{QString(), index}));
    // One signal for each request, with its address as first argument: the listing, then the
    // index.
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(0).at(0).toUrl(), directory());
    QCOMPARE(started.at(1).at(0).toUrl().toString(), directory().toString() + index);
    const std::optional<SimRequest> r = m_maker.lastRequest();
    QVERIFY(r && r->tls);
    // The version is sent as given, with its "_22LTS" ending.
    QCOMPARE(r->header("User-Agent"), QByteArray("AutoUpdate/3.5.0_22LTS"));
}

void TestUpdateChecker::decision_data()
{
    QTest::addColumn<QString>("version");     // the installed build's text
    QTest::addColumn<QStringList>("indexes"); // "<channel>=<version>|<released>|<package>,<package>" or "<channel>=!<raw>"
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("asked");   // index paths, in order

    const QString rel = QStringLiteral("3.5.0_22LTS");
    // The time of the installed build has to lie between these two dates: the same 3.5.0 is an
    // update with the first and none with the second.
    const QString after = QStringLiteral("2026-10-01T00:00:00Z");
    const QString before = QStringLiteral("2026-01-01T00:00:00Z");
    auto s = [](const QString &c) { return QStringLiteral("3.5/%1/index.json").arg(c); };
    QTest::newRow("newer version") << rel << QStringList{"STABLE=3.6.0||a.zip@linux/64"} << "available 3.6.0 a.zip"
                                   << QStringList{s("STABLE")};
    // With equal versions the release time decides. Without one, two rows further down, nothing is
    // offered.
    QTest::newRow("same version released after the build")
        << rel << QStringList{"STABLE=3.5.0|" + after + "|a.zip@linux/64"} << "available 3.5.0 a.zip"
        << QStringList{s("STABLE")};
    QTest::newRow("same version released before the build")
        << rel << QStringList{"STABLE=3.5.0|" + before + "|a.zip@linux/64"} << "none" << QStringList{s("STABLE")};
    QTest::newRow("same version without release time")
        << rel << QStringList{"STABLE=3.5.0||a.zip@linux/64"} << "none" << QStringList{s("STABLE")};
    // The final 3.5.0 replaces a pre-release of 3.5.0 even though its release date is the early
    // one, which offers nothing to a final build.
    QTest::newRow("pre-release: final release of the same version")
        << "3.5.0-testing.20260101" << QStringList{"STABLE=3.5.0|" + before + "|a.zip@linux/64"}
        << "available 3.5.0 a.zip" << QStringList{s("STABLE")};
    // STABLE has only the older 3.4.0 and TESTING answers "Not Found"; neither ends the check, and
    // DEV then offers 3.5.1. The final build in the other rows asks for STABLE alone, even when it
    // finds nothing there.
    QTest::newRow("dev build walks the channels in order")
        << "3.5.0-dev.20261001.1200"
        << QStringList{"STABLE=3.4.0||a.zip@linux/64", "TESTING=!", "DEV=3.5.1-dev.20261002||d.zip@linux/64"}
        << "available 3.5.1 d.zip" << QStringList{s("STABLE"), s("TESTING"), s("DEV")};
    // An index without any asset has its own message, distinct from one whose packages are all for
    // other platforms.
    QTest::newRow("empty index") << rel << QStringList{"STABLE=![]"}
                                 << "failed JSON vide ou invalide (aucun asset)." << QStringList{s("STABLE")};
    QTest::newRow("not JSON") << rel << QStringList{"STABLE=!<html>"}
                              << "failed JSON vide ou invalide (aucun asset)." << QStringList{s("STABLE")};
    // The version 3.6.0 would be newer, but an entry without platform is not taken for a Linux
    // one.
    QTest::newRow("object form has no platform")
        << rel << QStringList{R"(STABLE=!{"name":"a.zip","url":"https://x.test/a.zip","version":"3.6.0"})"}
        << "failed Aucun binaire compatible pour cette plateforme." << QStringList{s("STABLE")};
    QTest::newRow("other platforms only") << rel << QStringList{"STABLE=3.6.0||w.zip@Windows/64"}
                                          << "failed Aucun binaire compatible pour cette plateforme."
                                          << QStringList{s("STABLE")};
    // Another platform's newer build offers nothing here, nor lends its version.
    QTest::newRow("newer only on another platform")
        << rel << QStringList{"STABLE=||w-3.7.0.zip@Windows/64,l-3.5.0.zip@linux/64"} << "none"
        << QStringList{s("STABLE")};
    // The version field is empty, so each package goes by its name. The offer reads 3.6.0 from
    // l-3.6.0.zip, not 3.7.0 from the Windows package.
    QTest::newRow("offer labelled by its own package")
        << rel << QStringList{"STABLE=||w-3.7.0.zip@Windows/64,l-3.6.0.zip@linux/64"} << "available 3.6.0 l-3.6.0.zip"
        << QStringList{s("STABLE")};
}

void TestUpdateChecker::decision()
{
    QFETCH(QString, version);
    QFETCH(QStringList, indexes);
    QFETCH(QString, outcome);
    QFETCH(QStringList, asked);
    m_server.setTracks({QStringLiteral("3.5")});
    // Turns the short plans of the table into server content. Only the first "=" separates, so raw
    // JSON after it may contain more of them.
    for (const QString &plan : indexes) {
        const QString channel = plan.section(QLatin1Char('='), 0, 0);
        const QString rest = plan.section(QLatin1Char('='), 1);
        // "!" alone sets nothing and leaves the channel answering "Not Found"; with text behind
        // it, that text is served as it is.
        if (rest.startsWith(QLatin1Char('!'))) {
            if (rest.size() > 1)
                m_server.setIndex(QStringLiteral("3.5"), channel, rest.mid(1).toUtf8());
            continue;
        }
        // Both bars must be present even around empty fields, since f.at(2) needs three parts.
        // "3.6.0||a.zip@linux/64" gives the version, an empty release time and one package.
        const QStringList f = rest.split(QLatin1Char('|'));
        m_server.setIndex(QStringLiteral("3.5"), channel,
                          index(directory(), f.at(0), f.at(1), f.at(2).split(QLatin1Char(','))));
    }
    DownloadBinary checker(version);
    QCOMPARE(check(checker), outcome);
    // The first request is the listing, which the table leaves out.
    QCOMPARE(m_server.requests().mid(1), asked);
    // Only an offer is pending: "none" and failures leave nothing to install.
    QCOMPARE(checker.hasPendingUpdate(), outcome.startsWith(QLatin1String("available")));
}

void TestUpdateChecker::packageAddresses_data()
{
    QTest::addColumn<QString>("address"); // the package's address in the index
    QTest::addColumn<bool>("offered");
    // One path for all the server's addresses, so that these rows differ in scheme and host and
    // not in the file. The server is already running: Qt Test calls the _data slots after
    // initTestCase.
    const QString path = m_server.directory() + QStringLiteral("packages/a.zip");
    QTest::newRow("the index's own host") << m_maker.httpsUrl(path).toString() << true;
    QTest::newRow("file:") << QStringLiteral("file:///tmp/a.zip") << false;
    QTest::newRow("plain http") << m_maker.httpUrl(path).toString() << false;
    QUrl other = m_maker.httpsUrl(path);
    other.setHost(QStringLiteral("localhost"));
    QTest::newRow("other host") << other.toString() << false;
}

// The index is verified; its packages are fetched only over https from its
// own host or the maker's server, whatever digest it gives them.
void TestUpdateChecker::packageAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, offered);
    m_server.setTracks({QStringLiteral("3.5")});
    // The package is a normal one for this platform with only its address replaced, so a refusal
    // can come from nothing else.
    QJsonObject p = package(directory(), QStringLiteral("a.zip"), QStringLiteral("linux/64"));
    p.insert(QStringLiteral("url"), address);
    const QJsonArray index{QJsonObject{{"type", "metadata"}, {"version", "3.6.0"}}, p};
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"), QJsonDocument(index).toJson());
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    LogCapture log;
    // A refused address takes the package out of the choice. The user-visible outcome is therefore
    // the same as for an index without a Linux package, and only the log tells the two apart.
    QCOMPARE(check(checker), offered ? QStringLiteral("available 3.6.0 a.zip")
                                     : QStringLiteral("failed Aucun binaire compatible pour cette plateforme."));
    QCOMPARE(checker.hasPendingUpdate(), offered);
    const QString refused = QStringLiteral("[WARN] Auto Update :: 1 package address(es) refused, https from 127.0.0.1 only :: ")
                            + address;
    // Checks both ways: the line must be there on a refusal and must be absent for an accepted
    // address.
    QCOMPARE(log.texts().contains(refused), !offered);
}

void TestUpdateChecker::bounded_data()
{
    QTest::addColumn<QString>("path"); // below the product directory; empty: the listing
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    const QString indexPath = QStringLiteral("3.5/STABLE/index.json");
    // The shift turns MiB into bytes: 200 << 20 is 209715200. The inner parentheses are needed
    // because << also adds values to the row, and qint64 has to match the type of the column.
    QTest::newRow("200 MB listing") << QString() << (qint64(200) << 20) << true;
    QTest::newRow("200 MB index") << indexPath << (qint64(200) << 20) << true;
    // Small enough to be whole in the client before its first progress report.
    QTest::newRow("5 MiB listing, fast") << QString() << (qint64(5) << 20) << true;
    QTest::newRow("5 MiB index, fast") << indexPath << (qint64(5) << 20) << true;
    // The bound is 4194304 bytes, so this reply of 4194305 is refused, while the next row with
    // exactly 4194304 is accepted.
    QTest::newRow("index one byte over") << indexPath << DownloadBinary::MaxIndexBytes + 1 << true;
    QTest::newRow("index at the bound") << indexPath << DownloadBinary::MaxIndexBytes << false;
}

// A listing or an index over the bound is refused, however fast it came; it
// is neither read whole nor offered.
void TestUpdateChecker::bounded()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    m_server.setTracks({QStringLiteral("3.5")});
    // A newer version is on offer in every row, so where none is reported the size is the cause,
    // and the row at the bound can end with an offer.
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"),
                      index(directory(), QStringLiteral("3.6.0"), QString(), {QStringLiteral("a.zip@linux/64")}));
    // With an empty path the fault falls on the listing itself, otherwise on the index below it.
    m_maker.setFault(m_server.directory() + path, SimFault::oversize(size));
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    LogCapture log;
    QCOMPARE(check(checker), refused ? QStringLiteral("failed Réponse du serveur trop volumineuse (plus de 4.00 Mo).")
                                     : QStringLiteral("available 3.6.0 a.zip"));
    QCOMPARE(checker.hasPendingUpdate(), !refused);
    const QString line = QStringLiteral("[WARN] Auto Update :: reply refused, over 4194304 bytes :: ")
                         + directory().toString() + path;
    // The comparison with refused also requires that the line is absent when the reply is
    // accepted. The text names the address, so it shows which of the two replies was refused.
    QVERIFY2(log.texts().contains(line) == refused, qPrintable(log.text()));
}

void TestUpdateChecker::majorUpgrade_data()
{
    QTest::addColumn<QString>("own");   // version of the 3.5 index
    QTest::addColumn<QString>("major"); // version of the 3.6 index
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("majorOption");
    QTest::addColumn<QString>("summary");
    // The update within the installed track is the one announced; the major one is kept beside it
    // as a second option.
    QTest::newRow("both phases find one") << "3.5.2" << "3.6.0" << "available 3.5.2 own.zip" << true
                                          << "version 3.5.2 stable";
    // The 3.5 index holds only the installed version, so the major version becomes the offer
    // itself and there is no second option.
    QTest::newRow("only the major one") << "3.5.0" << "3.6.0" << "available 3.6.0 major.zip" << false
                                        << "version 3.6.0 stable";
    QTest::newRow("neither") << "3.5.0" << "3.5.0" << "none" << false << "version 3.5.0 stable";
}

void TestUpdateChecker::majorUpgrade()
{
    QFETCH(QString, own);
    QFETCH(QString, major);
    QFETCH(QString, outcome);
    QFETCH(bool, majorOption);
    QFETCH(QString, summary);
    m_server.setTracks({QStringLiteral("3.5"), QStringLiteral("3.6")});
    // Both indexes come without a release time, so a version equal to the installed 3.5.0 counts
    // as no update.
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"),
                      index(directory(), own, QString(), {QStringLiteral("own.zip@linux/64")}, QStringLiteral("3.5")));
    m_server.setIndex(QStringLiteral("3.6"), QStringLiteral("STABLE"),
                      index(directory(), major, QString(), {QStringLiteral("major.zip@linux/64")}, QStringLiteral("3.6")));
    m_server.setMarker(QStringLiteral("3.5"), R"({"upgrade_to":"3.6"})");
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    // Set before the check starts; without it the marker is not asked for, as markerRefused shows.
    checker.setMajorUpgradeProbe(true);
    LogCapture log;
    QCOMPARE(check(checker), outcome);
    // The order is the same in all rows: listing, own index, marker, then the index the marker
    // leads to. The major track is looked at even when the own one already has an update.
    QCOMPARE(m_server.requests(), (QStringList{"", "3.5/STABLE/index.json", "3.5/upgrade.json", "3.6/STABLE/index.json"}));
    QVERIFY(log.texts().contains("[INFO] Auto Update :: sonde marqueur :: GET " + directory().toString()
                                 + "3.5/upgrade.json"));
    QVERIFY(log.texts().contains("[INFO] Auto Update :: montée majeure autorisée :: 3.5 -> 3.6"));
    // A shortcut that holds for these rows: where the two versions differ, the major one is newer
    // than the installed 3.5.0, and where they are equal, both are the installed one.
    QCOMPARE(checker.majorFound(), major != own);
    // A choice between two updates exists only if both phases found one and the major package has
    // a usable address. In the second row the first condition fails, although a major version was
    // found.
    const bool hasMajor = checker.latestFound() && checker.majorFound() && checker.majorAsset()
                          && checker.majorAsset()->url.isValid();
    QCOMPARE(hasMajor, majorOption);
    if (majorOption)
        QCOMPARE(checker.majorChangelogUrl().fileName(), QStringLiteral("CHANGELOG.md"));
    QCOMPARE(checker.updateSummary(), summary);
}

// Without the probe, or with a marker it must refuse, one phase only.
void TestUpdateChecker::markerRefused()
{
    m_server.setTracks({QStringLiteral("3.5"), QStringLiteral("3.6")});
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"),
                      index(directory(), QStringLiteral("3.5.0"), QString(), {QStringLiteral("own.zip@linux/64")}));
    // 3.7 is newer but not among the listed tracks. The marker is read and then dropped, so no
    // index of 3.7 appears in the requests.
    m_server.setMarker(QStringLiteral("3.5"), R"({"upgrade_to":"3.7"})");
    DownloadBinary probing(QStringLiteral("3.5.0_22LTS"));
    probing.setMajorUpgradeProbe(true);
    QCOMPARE(check(probing), QStringLiteral("none"));
    QCOMPARE(m_server.requests(), (QStringList{"", "3.5/STABLE/index.json", "3.5/upgrade.json"}));

    // The marker would now be accepted, so only the absent probe setting can keep the second
    // checker from following it.
    m_server.setMarker(QStringLiteral("3.5"), R"({"upgrade_to":"3.6"})");
    DownloadBinary plain(QStringLiteral("3.5.0_22LTS"));
    QCOMPARE(check(plain), QStringLiteral("none"));
    // The server still counts the three requests of the first checker. The second adds two, the
    // listing and its own index, and no marker.
    QCOMPARE(m_server.requests().size(), 5);
}

// A server whose authority is not trusted ends the check at once.
void TestUpdateChecker::unknownAuthority()
{
    // A second simulator with an authority of its own, while the trusted certificate file stays
    // that of m_maker.
    KorvaneSim impostor;
    SimUpdateServer copy{QStringLiteral("LUMORA")};
    copy.install(impostor);
    QVERIFY2(impostor.start(), qPrintable(impostor.errorString()));
    copy.setTracks({QStringLiteral("3.5")});
    const QString trusted = Http_singleton::get_apps_url();
    Http_singleton::set_apps_url(impostor.httpsUrl(QStringLiteral("/wzapps/")).toString());
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    const QString outcome = check(checker);
    // Restored before any assertion: a failing QVERIFY2 returns at once, and the tests that follow
    // would then ask the wrong server.
    Http_singleton::set_apps_url(trusted);
    // Only the beginning is compared, since the rest is the text of the TLS error.
    QVERIFY2(outcome.startsWith(QLatin1String("failed Erreur SSL: ")), qPrintable(outcome));
    // The connection ends before a request is sent, so not even the listing was asked for.
    QVERIFY(copy.requests().isEmpty());
}

// A second check drops the first one's request without any signal of it.
void TestUpdateChecker::newCheckDropsTheOld()
{
    m_server.setTracks({QStringLiteral("3.5")});
    m_server.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"),
                      index(directory(), QStringLiteral("3.6.0"), QString(), {QStringLiteral("a.zip@linux/64")}));
    DownloadBinary checker(QStringLiteral("3.5.0_22LTS"));
    QSignalSpy available(&checker, &DownloadBinary::updateAvailable);
    QSignalSpy failed(&checker, &DownloadBinary::updateCheckFailed);
    // No event loop runs between the two calls, so the first request has no reply yet when the
    // second call comes. check() is not used here because it starts only one check.
    checker.checkForUpdates();
    checker.checkForUpdates();
    QVERIFY(available.wait(10000));
    // The dropped request must show neither as a second offer nor as a failure, which is how an
    // aborted reply could surface.
    QCOMPARE(available.size(), 1);
    QCOMPARE(failed.size(), 0);
    QVERIFY(checker.hasPendingUpdate());
}

// The checks need an application object for their events and sockets, but no display.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
