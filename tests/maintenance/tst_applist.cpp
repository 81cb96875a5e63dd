/*
 * Runs the updater against a simulated recorder over real http and https requests, and checks what
 * it sends, how it reads the reply, and what it then asks, downloads and hands to the desktop. The
 * updater's calls only start the work, so a test sets up a signal spy first, makes the call and
 * lets the event loop bring the answer. One simulator serves the whole run, with its list and its
 * request log reset before each row. Http_singleton and the static launcher belong to the whole
 * process: what a test sets there outlives it unless the test puts it back.
 */
#include "downloadbinary.h"

#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "lumora_build_config.h"
#include "simapplist.h"
#include "simfiles.h"
#include "simupdateserver.h"
#include "testupdateprompter.h"
#include "updatefixtures.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

// The recorder's application list, posted to the simulated recorder: the
// request, the reply's entries, the stage fallback and the package addresses.
class TestAppList : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other slots; when a check fails in it, Qt Test runs none of the tests.
    void initTestCase();
    // Qt Test calls this before each test function and again before each data row, so rows can't
    // see one another's requests.
    void init();
    void texts();
    void request();
    void entries_data();
    void entries();
    void failures_data();
    void failures();
    void stages_data();
    void stages();
    void tokenInTheLog();
    void recorderUpdate_data();
    void recorderUpdate();
    void recorderPackageAddresses_data();
    void recorderPackageAddresses();
    void recorderPackageNotOpened();
    void recorderUpdateWithoutPrompter();
    void stepsReturnAtOnce_data();
    void stepsReturnAtOnce();

private:
    // The list's package addresses (none: no result), its entries given to
    // entries only with a result, as the updater's signal brings them.
    std::optional<QList<QUrl>> listed(DownloadBinary &updater, const QString &url, QList<UpdateAsset> *entries,
                                      bool platformFilter, bool addToken, bool fallbackToStable, int timeoutMs);
    // The recorder-driven update, to its end.
    void recorderCheck(DownloadBinary &updater, const QUrl &url);
    // The trailing slash goes because callers append paths that begin with one: with it, base() +
    // "/dl/own.zip" would hold a double slash and match no expected address.
    QString base() const { return m_sim.httpUrl().toString(QUrl::StripTrailingSlash); }
    QString secureBase() const { return m_sim.httpsUrl().toString(QUrl::StripTrailingSlash); }
    // Computed with the updater's own profileToken(), whose formula texts() checks separately. The
    // version is fixed at 3.5 and the id is built on VIVEZOZU, so the result fits only updaters
    // made with that name and a 3.5 version. It needs m_md5, hence not before initTestCase().
    QString tokenFor(const QString &stage) const
    {
        return DownloadBinary::profileToken(QStringLiteral("%1_VIVEZOZU").arg(m_md5), QStringLiteral("3.5"), stage);
    }

    // Members are built in the order they are declared, and m_files takes m_sim in its
    // constructor, so m_sim has to stay above it.
    KorvaneSim m_sim;
    SimAppList m_apps;
    SimFiles m_files{m_sim};
    SimUpdateServer m_updates{QStringLiteral("VIVEZOZU")};
    // First five hexadecimal digits of the MD5 of VIVEZOZU, filled in by initTestCase(). With
    // "_VIVEZOZU" behind it, this is the app_id expected in the requests.
    QString m_md5;
};

// Turns the asynchronous answer into a return value. An empty answer and a missing one both give
// no result, but the missing one also marks the test as failed, so failures(), which expects no
// result, can't pass on mere silence.
std::optional<QList<QUrl>> TestAppList::listed(DownloadBinary &updater, const QString &url,
                                               QList<UpdateAsset> *entries, bool platformFilter, bool addToken,
                                               bool fallbackToStable, int timeoutMs)
{
    // The spy has to be connected before the call, or a signal sent early would be lost. It lives
    // on the stack, so each call counts its own answers only.
    QSignalSpy ready(&updater, &DownloadBinary::appPackagesReady);
    updater.fetchAppListFromUrl(url, platformFilter, addToken, fallbackToStable, timeoutMs);
    // The limit is longer than the 8000 ms the callers give the updater, so a slow reply ends by
    // the updater's own timeout first. A second signal counts as a failure too: one call must give
    // one answer.
    if (!ready.wait(20000) || ready.size() != 1) {
        // qFail() only records the failure and does not leave the function, hence the explicit
        // return after it.
        QTest::qFail("the list gave no single answer", __FILE__, __LINE__);
        return std::nullopt;
    }
    const QList<QUrl> addresses = ready.first().at(0).value<QList<QUrl>>();
    const QList<UpdateAsset> kept = ready.first().at(1).value<QList<UpdateAsset>>();
    // Callers read the two lists side by side, the address at one index belonging to the entry at
    // the same index, so their lengths must agree.
    if (addresses.size() != kept.size())
        QTest::qFail("addresses and entries are not aligned", __FILE__, __LINE__);
    // Returns before entries is written: with no address the caller's list keeps what it held,
    // which failures() checks with its "kept" entry.
    if (addresses.isEmpty())
        return std::nullopt;
    if (entries)
        *entries = kept;
    return addresses;
}

// A failed QVERIFY leaves this helper only, not the test that called it. The caller therefore goes
// on to its next line, which is where the launcher is taken down, and the failure is still
// recorded.
void TestAppList::recorderCheck(DownloadBinary &updater, const QUrl &url)
{
    QSignalSpy ended(&updater, &DownloadBinary::serverAppUpdateEnded);
    updater.checkServerAppUpdate(url);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.size(), 1);
}

void TestAppList::initTestCase()
{
    // Both simulated services are installed on the simulator before it starts to listen, so they
    // are there for the first request.
    m_apps.install(m_sim);
    m_updates.install(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    // The simulator's certificates come from its own test authority. The https tests need the
    // client to know that authority, otherwise their connections would be refused before a list is
    // ever read.
    Http_singleton::set_maker_ca_file(m_sim.pki()->certificatePath(TestPki::Kind::Ca));
    m_md5 = QString::fromLatin1(QCryptographicHash::hash("VIVEZOZU", QCryptographicHash::Md5).toHex().left(5));
}

// Puts the list service back to its defaults and empties the simulator's request log. Tests that
// look at the first or last request, or that expect none, depend on it. Faults and the update
// server's index are not reset here: failures() and stepsReturnAtOnce() see to their own.
void TestAppList::init()
{
    m_apps.reset();
    m_sim.clearRequests();
}

void TestAppList::texts()
{
    // The spaces must be gone before the hash is taken and not only from the visible part: "VIVE
    // ZO ZU" gives the same five digits as VIVEZOZU. The version keeps its first two numbers,
    // 3.5.0_22LTS becoming 3.5, and a lone 4 is filled up to 4.0.
    DownloadBinary named(QStringLiteral("3.5.0_22LTS"), QStringLiteral("VIVE ZO ZU"));
    QCOMPARE(named.appIdText(), m_md5 + QStringLiteral("_VIVEZOZU"));
    QCOMPARE(named.appVersionText(), QStringLiteral("3.5"));
    // With an empty name the id falls back to the product name, again without its spaces. The
    // recorder update tests build their updater without a name and so work with this id.
    DownloadBinary bare(QStringLiteral("4"), QString());
    QCOMPARE(bare.appVersionText(), QStringLiteral("4.0"));
    QVERIFY(bare.appIdText().endsWith(QLatin1Char('_') + QString(Http_singleton::product_name()).remove(' ')));
    // Spells out the token: SHA-256 in hexadecimal over the salt, the id, the version and the
    // stage, joined with no separator. The stage being part of it, a token made for STABLE does
    // not fit a TESTING request.
    const QString token = DownloadBinary::profileToken("a", "b", "STABLE");
    QCOMPARE(token, QString::fromLatin1(QCryptographicHash::hash(
                                            QByteArray(LUMORA_APPS_SALT) + "abSTABLE", QCryptographicHash::Sha256)
                                            .toHex()));
    QVERIFY(token != DownloadBinary::profileToken("a", "b", "TESTING"));
}

void TestAppList::request()
{
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"), QStringLiteral("VIVEZOZU"));
    QList<UpdateAsset> entries;
    // The address already has a query of its own, lang=fr. It must survive and stay in front of
    // the added fields.
    QVERIFY(listed(updater, base() + QStringLiteral("/cgi-bin/dadaz?lang=fr"), &entries, false, true,
                                        true, 8000));
    const std::optional<SimRequest> r = m_sim.lastRequest(SimAppList::path());
    QVERIFY(r);
    QCOMPARE(r->method, QByteArray("POST"));
    QCOMPARE(r->header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(r->header("User-Agent"), QByteArray("AutoUpdate/3.5.0_22LTS"));
    const QString fields = QStringLiteral("app_id=%1_VIVEZOZU&app_version=3.5&app_stage=STABLE&token=%2")
                               .arg(m_md5, tokenFor(QStringLiteral("STABLE")));
    // The same text goes out twice, in the address and as the form body: the caller's own query
    // first, then app_id, app_version, app_stage and token in this order.
    QCOMPARE(QString::fromUtf8(r->query), QStringLiteral("lang=fr&") + fields);
    QCOMPARE(QString::fromUtf8(r->body), QStringLiteral("lang=fr&") + fields);
    // The simulator's own record of the request: stage, id, version and its verdict on the token,
    // which it has checked with its salt.
    QCOMPARE(m_apps.requests(), QStringList{QStringLiteral("STABLE %1_VIVEZOZU 3.5 token=ok").arg(m_md5)});
}

void TestAppList::entries_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("platformFilter");
    QTest::addColumn<bool>("addToken");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("addresses"); // $BASE: the recorder, $T: the token

    // Keys compare as text, so 10 comes before 2 and the order is a, c, b. The key x1 is no number
    // and the value of 3 is no object, so neither becomes an entry.
    QTest::newRow("text order of the keys")
        << R"({"2":{"name":"b.zip","download_link":"/b"},"10":{"name":"c.zip","download_link":"/c"},
              "1":{"name":"a.zip","download_link":"/a"},"x1":{"name":"x","download_link":"/x"},"3":"text"})"
        << false << false << QStringList{"a.zip", "c.zip", "b.zip"} << QStringList{"$BASE/a", "$BASE/c", "$BASE/b"};
    // Upper case in arch does not matter: LINUX/64 passes. With the filter on, an entry without
    // arch is dropped like one for another platform.
    QTest::newRow("platform filter")
        << R"({"1":{"name":"a","arch":"LINUX/64","download_link":"/a"},"2":{"name":"b","arch":"linux/32","download_link":"/b"},
              "3":{"name":"c","download_link":"/c"}})"
        << true << false << QStringList{"a"} << QStringList{"$BASE/a"};
    QTest::newRow("no filter keeps every arch")
        << R"({"1":{"name":"a","arch":"linux/32","download_link":"/a"},"2":{"name":"b","download_link":"/b"}})"
        << false << false << QStringList{"a", "b"} << QStringList{"$BASE/a", "$BASE/b"};
    // Entry 4 has no address, 5 repeats the address of 1 and 7 has no scheme, so these three
    // vanish and the first of the duplicates wins. Own.zip keeps the token it came with. The
    // others get the request's token when the address is https or on the recorder itself;
    // plain.zip, over http on another host, stays without one. Entry 8 stands before 7 in the
    // text, which changes nothing since keys are sorted.
    QTest::newRow("links, urls and tokens")
        << R"({"1":{"name":"player.zip","download_link":"/dl/player.zip"},
              "2":{"name":"abs.zip","download_link":"https://10.0.0.5:8443/dl/abs.zip"},
              "3":{"name":"url.dmg","url":"https://apps.example.net/p/url.dmg"},
              "4":{"name":"none"},
              "5":{"name":"again.zip","download_link":"/dl/player.zip"},
              "6":{"name":"own.zip","download_link":"/dl/own.zip?token=mine"},
              "8":{"name":"plain.zip","download_link":"http://other.example.net/dl/plain.zip"},
              "7":{"name":"noscheme","url":"just/a/path"}})"
        << false << true << QStringList{"player.zip", "abs.zip", "url.dmg", "own.zip", "plain.zip"}
        << QStringList{"$BASE/dl/player.zip?token=$T", "https://10.0.0.5:8443/dl/abs.zip?token=$T",
                       "https://apps.example.net/p/url.dmg?token=$T", "$BASE/dl/own.zip?token=mine",
                       "http://other.example.net/dl/plain.zip"};
    // A code given as text does not count as a failure, even with a 3 in it, and its key is not
    // mistaken for an entry: only entry 1 comes out.
    QTest::newRow("code as text counts as success")
        << R"({"wzreturncode":"3","1":{"name":"a","download_link":"/a"}})" << false << false << QStringList{"a"}
        << QStringList{"$BASE/a"};
}

void TestAppList::entries()
{
    QFETCH(QString, reply);
    QFETCH(bool, platformFilter);
    QFETCH(bool, addToken);
    QFETCH(QStringList, names);
    QFETCH(QStringList, addresses);
    m_apps.setEntries(QJsonDocument::fromJson(reply.toUtf8()).object());
    // Malformed JSON parses to an empty object, so a typing error in a row's reply shows up here
    // and not as a puzzling difference further down.
    QVERIFY(!QJsonDocument::fromJson(reply.toUtf8()).object().isEmpty());
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"), QStringLiteral("VIVEZOZU"));
    QList<UpdateAsset> entries;
    const std::optional<QList<QUrl>> urls =
        listed(updater, base() + QStringLiteral("/cgi-bin/dadaz"), &entries, platformFilter, addToken,
                                    true, 8000);
    QVERIFY(urls);
    QStringList got;
    for (const QUrl &u : *urls)
        got << u.toString();
    // The simulator's address and the token are known only at run time, so the rows carry marks
    // that are filled in here. STABLE is the right stage because this updater has no build stamp
    // set.
    for (QString &a : addresses)
        a.replace("$BASE", base()).replace("$T", tokenFor(QStringLiteral("STABLE")));
    QCOMPARE(got, addresses);
    QStringList gotNames;
    for (const UpdateAsset &e : entries)
        gotNames << e.name;
    QCOMPARE(gotNames, names);
}

void TestAppList::failures_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<qint64>("size"); // the answer padded to this size; 0: as it is
    QTest::addColumn<QString>("line");
    // Start of the expected warnings. They name the stage asked, so these rows also show that the
    // failure belongs to the STABLE request.
    const QString w = QStringLiteral("[WARN] Download Binary :: wzapps list :: POST STABLE :: ");
    QTest::newRow("return code") << int(SimAppList::Mode::ReturnCode) << QString() << qint64(0) << w + "wzreturncode != 0";
    QTest::newRow("invalid JSON") << int(SimAppList::Mode::InvalidJson) << QString() << qint64(0) << w + "invalid JSON";
    QTest::newRow("empty body") << int(SimAppList::Mode::EmptyBody) << QString() << qint64(0) << w + "empty body";
    // In this row and the next the reply is well formed but yields nothing: x is no numeric key,
    // and entry 1 has no address. The line is left empty, so only the missing result is checked.
    QTest::newRow("no entry") << int(SimAppList::Mode::List) << R"({"x":{"name":"a"}})" << qint64(0) << QString();
    QTest::newRow("no address") << int(SimAppList::Mode::List) << R"({"1":{"name":"a"}})" << qint64(0) << QString();
    // The word salt is a mark for failures() and not a reply: it changes the simulator's salt,
    // after which the token sent no longer fits and the list is refused through its return code.
    QTest::newRow("bad token") << int(SimAppList::Mode::List) << "salt" << qint64(0) << w + "wzreturncode != 0";
    // The entry itself is valid; the size alone must make the reply fail. 5 shifted by 20 is
    // 5242880 bytes, above the 4 MiB limit that the message gives as 4.00 Mo. The brackets around
    // the shift matter, since a bare << would add another column value.
    QTest::newRow("5 MiB list, fast") << int(SimAppList::Mode::List)
                                      << R"({"1":{"name":"a.zip","download_link":"/a.zip"}})" << (qint64(5) << 20)
                                      << w + "error Réponse du serveur trop volumineuse (plus de 4.00 Mo).";
}

void TestAppList::failures()
{
    QFETCH(int, mode);
    QFETCH(QString, reply);
    QFETCH(qint64, size);
    QFETCH(QString, line);
    m_apps.setMode(SimAppList::Mode(mode), 3);
    if (reply == QLatin1String("salt"))
        m_apps.setSalt(QString(64, QLatin1Char('0')));
    else if (!reply.isEmpty())
        m_apps.setEntries(QJsonDocument::fromJson(reply.toUtf8()).object());
    // Faults outlive init(), so they are cleared before one is set and again as soon as the answer
    // is in; otherwise the padding would also hit the lists of later tests.
    m_sim.clearFaults();
    if (size > 0)
        m_sim.setFault(SimAppList::path(), SimFault::oversize(size));
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"), QStringLiteral("VIVEZOZU"));
    // A marked entry is put in beforehand. Finding it alone and unchanged afterwards shows that a
    // failed list does not overwrite what the caller already had.
    UpdateAsset kept;
    kept.name = QStringLiteral("kept");
    QList<UpdateAsset> entries{kept};
    LogCapture log;
    QVERIFY(!listed(updater, base() + QStringLiteral("/cgi-bin/dadaz"), &entries, false, true, true,
                                         8000));
    m_sim.clearFaults();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().name, QStringLiteral("kept"));
    if (!line.isEmpty())
        QVERIFY2(log.texts().contains(line), qPrintable(log.text()));
}

void TestAppList::stages_data()
{
    QTest::addColumn<qint64>("stamp");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QStringList>("emptyStages");
    QTest::addColumn<QStringList>("stages");
    QTest::addColumn<bool>("found");
    // A stamp of -1 or 0 counts as a release, which asks for STABLE only. In the second row STABLE
    // is empty and is still asked just once: the fallback does not repeat a stage.
    QTest::newRow("release build") << qint64(-1) << true << QStringList() << QStringList{"STABLE"} << true;
    QTest::newRow("stamp 0") << qint64(0) << true << QStringList{"STABLE"} << QStringList{"STABLE"} << false;
    // A positive stamp makes the build a pre-release, which asks for TESTING first. STABLE follows
    // only if TESTING gave nothing and the caller allowed the fallback, as the next two rows show.
    QTest::newRow("pre-release answered") << qint64(20240105) << true << QStringList() << QStringList{"TESTING"}
                                          << true;
    QTest::newRow("pre-release falls back") << qint64(20240105) << true << QStringList{"TESTING"}
                                            << QStringList{"TESTING", "STABLE"} << true;
    QTest::newRow("no fallback asked") << qint64(20240105) << false << QStringList{"TESTING"}
                                       << QStringList{"TESTING"} << false;
}

void TestAppList::stages()
{
    QFETCH(qint64, stamp);
    QFETCH(bool, fallback);
    QFETCH(QStringList, emptyStages);
    QFETCH(QStringList, stages);
    QFETCH(bool, found);
    m_apps.setEmptyStages(emptyStages);
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"), QStringLiteral("VIVEZOZU"));
    updater.setCurrentBuildStamp(stamp);
    const std::optional<QList<QUrl>> urls =
        listed(updater, base() + QStringLiteral("/cgi-bin/dadaz"), nullptr, false, true, fallback, 8000);
    QCOMPARE(bool(urls), found);
    QStringList expected;
    for (const QString &s : stages)
        expected << QStringLiteral("%1 %2_VIVEZOZU 3.5 token=ok").arg(s, m_md5);
    // Compares the whole request log, so an extra, missing or swapped request fails as well. Each
    // request must also carry a token fitting its own stage, or the simulator would not note
    // token=ok.
    QCOMPARE(m_apps.requests(), expected);
    // Each address carries the token of the request that found it.
    if (found)
        QVERIFY(urls->first().toString().endsWith(QStringLiteral("token=") + tokenFor(stages.last())));
}

void TestAppList::tokenInTheLog()
{
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"), QStringLiteral("VIVEZOZU"));
    LogCapture log;
    QVERIFY(listed(updater, base() + QStringLiteral("/cgi-bin/dadaz"), nullptr, false, true, true, 8000));
    const QString token = tokenFor(QStringLiteral("STABLE"));
    const QStringList sent = log.texts().filter(QStringLiteral("[INFO] Download Binary :: wzapps list :: send POST STABLE :: "));
    QCOMPARE(sent.size(), 1);
    // The mark is found twice because the request carries its fields in the address and in the
    // body. Each time the log shows the first eight digits followed by an ellipsis.
    QCOMPARE(sent.first().count(QStringLiteral("token=") + token.left(8) + QChar(0x2026)), 2);
    // Nine digits in a row would already be one more than the mask lets through. This looks at the
    // whole log and not only at the line of the request.
    QVERIFY(!log.text().contains(token.left(9)));
    // The mask ends where the hexadecimal digits end: of 0123456789abcdefXYZ the first eight stay,
    // 89abcdef becomes the ellipsis and XYZ is left alone. The second token, abc, has nothing
    // beyond eight digits and stays as it is.
    QCOMPARE(DownloadBinary::maskToken(QStringLiteral("a?token=0123456789abcdefXYZ&token=abc")),
             QStringLiteral("a?token=01234567") + QChar(0x2026) + QStringLiteral("XYZ&token=abc"));
}

void TestAppList::recorderUpdate_data()
{
    QTest::addColumn<QString>("entries"); // $SHA: the digest of the served package
    QTest::addColumn<bool>("answer");
    // Main text and details joined by a bar, as recorderUpdate() puts them together. A lone star
    // means that the question must be asked but its wording is not compared.
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<QString>("launched"); // the file handed to the desktop
    QTest::addColumn<QString>("line");

    const QString skip = QStringLiteral("[INFO] Auto Update :: wzapps :: remote <= current ") + QChar(0x2192) + " skip";
    // Three entries of which only the first may be offered: the second is for Windows, the third
    // is older than 3.5.0. Its 4096 bytes appear in the question as 4.00 Ko.
    const QString newer = R"({"1":{"name":"lumora-3.6.0_22LTS.deb","arch":"linux/64","sha256":"$SHA","size":4096,
                              "download_link":"/files/plain/lumora-3.6.0_22LTS.deb"},
                              "2":{"name":"lumora-3.6.0.exe","arch":"Windows/64","download_link":"/files/plain/w.exe"},
                              "3":{"name":"lumora-3.4.0.deb","arch":"linux/64","download_link":"/files/plain/old.deb"}})";
    QTest::newRow("newer entry, yes") << newer << true
                                      << "Version actuelle : 3.5.0\nVersion disponible : 3.6.0\nFichier : "
                                         "lumora-3.6.0_22LTS.deb\nTaille : 4.00 Ko\nPlateforme : linux/64|SHA-256 : $SHA"
                                      << "lumora-3.6.0_22LTS.deb" << "";
    QTest::newRow("newer entry, no") << newer << false << "*" << "" << "";
    // The list promises a digest that the served file does not have. The question is asked and the
    // download made, but the package is neither kept nor opened, and the log names both digests.
    QTest::newRow("digest of the list is checked")
        << QString(newer).replace("$SHA", QString(64, QLatin1Char('e'))) << true << "*" << ""
        << "[WARN] Auto Update :: package digest :: expected " + QString(64, QLatin1Char('e')) + " :: got $SHA";
    // Same version number as the running 3.5.0, so the stamp decides. The twelve digits after DEV
    // read as year, month, day, hour and minute, and the question shows them. Without a size in
    // the list it says "inconnue". The file is served as n.zip, not under the entry's name, which
    // is why launched differs from it.
    QTest::newRow("stamped entry after the build time")
        << R"({"1":{"name":"lumora-3.5.0.DEV202610011200.zip","arch":"linux/64","sha256":"$SHA",
               "download_link":"/files/plain/n.zip"}})"
        << true
        << "Version actuelle : 3.5.0\nVersion disponible : 3.5.0 ( 2026-10-01 12:00)\nFichier : "
           "lumora-3.5.0.DEV202610011200.zip\nTaille : inconnue\nPlateforme : linux/64|SHA-256 : $SHA"
        << "n.zip" << "";
    QTest::newRow("older entry") << R"({"1":{"name":"lumora-3.4.0.deb","arch":"linux/64","download_link":"/a"}})"
                                 << true << "" << "" << skip;
    // With equal versions and no stamp in the name there is nothing to show that the entry is
    // newer, so it is skipped like an older one.
    QTest::newRow("same version without stamp")
        << R"({"1":{"name":"lumora-3.5.0.deb","arch":"linux/64","download_link":"/a"}})" << true << "" << "" << skip;
    // Ends with another line than the two rows above: no entry is left for this platform, so no
    // version is ever compared.
    QTest::newRow("nothing for this platform")
        << R"({"1":{"name":"lumora-3.6.0.exe","arch":"Windows/64","download_link":"/a"}})" << true << "" << ""
        << "[INFO] Auto Update :: no update available (wzapps)";
}

// A page's server offers a newer client: asked, downloaded from the recorder,
// checked against the list's digest, handed to the desktop.
void TestAppList::recorderUpdate()
{
    QFETCH(QString, entries);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QString, launched);
    QFETCH(QString, line);
    // The simulator serves the same 4096 bytes under the plain paths, so this digest is the one a
    // correct download must have.
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(SimFiles::content(4096), QCryptographicHash::Sha256).toHex());
    entries.replace("$SHA", sha);
    question.replace("$SHA", sha).replace("\\n", "\n");
    line.replace("$SHA", sha);
    m_apps.setEntries(QJsonDocument::fromJson(entries.toUtf8()).object());
    QVERIFY(!m_apps.requests().size());

    QTemporaryDir dir;
    TestUpdatePrompter prompter;
    prompter.answerYes = answer;
    // When nothing is to be launched the path still points to a name in the fresh directory, so
    // that the check below can show that no file was left there.
    prompter.savePath = dir.filePath(launched.isEmpty() ? QStringLiteral("x.deb") : launched);
    QList<QUrl> opened;
    DownloadBinary::setLauncher([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // The flag sits in the singleton and would still be set from an earlier row. Cleared here, it
    // can only have been set by this check.
    Http_singleton::instance()->set_update_available(false);
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"));
    // The test program has to outlive the hand-over to the desktop, since the checks come after
    // it.
    updater.setQuitAfterLaunch(false);
    LogCapture log;
    recorderCheck(updater, QUrl(secureBase() + QStringLiteral("/cgi-bin/dadaz")));
    // The launcher holds a reference to the local list opened. It is taken down here, before the
    // first check that could leave the function, so that no later call reaches a list that is
    // gone.
    DownloadBinary::setLauncher(nullptr);

    // Expected in every row, also where the entry is older or for another platform: the flag
    // follows the server's notice and not the outcome of the list.
    QVERIFY(Http_singleton::instance()->is_update_available());
    QCOMPARE(m_apps.requests().first().section(QLatin1Char(' '), 0, 0), QStringLiteral("STABLE"));
    if (question.isEmpty()) {
        QVERIFY(prompter.questions.isEmpty());
    } else {
        QCOMPARE(prompter.questions.size(), 1);
        const UpdatePrompter::InstallQuestion &q = prompter.questions.first();
        QCOMPARE(q.title, QStringLiteral("Mise à jour disponible"));
        QCOMPARE(q.informative, QStringLiteral("Télécharger et installer maintenant ?"));
        if (question != QLatin1String("*"))
            QCOMPARE(q.text + QLatin1Char('|') + q.detailed, QString(question).replace("\\n", "\n"));
    }
    QCOMPARE(opened, launched.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(prompter.savePath)});
    QCOMPARE(QFileInfo::exists(prompter.savePath), !launched.isEmpty());
    if (!launched.isEmpty()) {
        // From the recorder itself, with the token of the list's request.
        const std::optional<SimRequest> r = m_sim.lastRequest(SimFiles::plainPath(launched));
        QVERIFY(r);
        // This updater was built without a name, so the token is computed from its own id;
        // tokenFor() would give the one for VIVEZOZU.
        QCOMPARE(r->queryItems().value(QStringLiteral("token")),
                 DownloadBinary::profileToken(updater.appIdText(), QStringLiteral("3.5"), QStringLiteral("STABLE")));
    }
    if (!line.isEmpty())
        QVERIFY2(log.texts().contains(line), qPrintable(log.text()));
}

void TestAppList::recorderPackageAddresses_data()
{
    QTest::addColumn<bool>("secureList"); // the list itself over https
    QTest::addColumn<QString>("link");    // $HTTPS: the recorder's https address
    QTest::addColumn<bool>("offered");
    QTest::newRow("recorder over https") << true << "/files/plain/lumora-3.6.0_22LTS.deb" << true;
    QTest::newRow("plain http recorder") << false << "/files/plain/lumora-3.6.0_22LTS.deb" << false;
    QTest::newRow("file: link") << true << "file:///tmp/lumora-3.6.0_22LTS.deb" << false;
    QTest::newRow("http link from an https list") << true << "$HTTP/files/plain/lumora-3.6.0_22LTS.deb" << false;
    QTest::newRow("another host") << true << "$OTHER/files/plain/lumora-3.6.0_22LTS.deb" << false;
}

// A recorder's newer client is fetched only over https from the recorder
// itself (or the maker's server): the list's digest decides only then.
void TestAppList::recorderPackageAddresses()
{
    QFETCH(bool, secureList);
    QFETCH(QString, link);
    QFETCH(bool, offered);
    QUrl other = m_sim.httpsUrl();
    other.setHost(QStringLiteral("localhost"));
    // $HTTP becomes the recorder's plain http address, $OTHER its https address under the name
    // localhost. A link starting with a slash has no mark and is resolved against the list's own
    // address, so its scheme follows secureList.
    link.replace(QLatin1String("$HTTP"), base()).replace(QLatin1String("$OTHER"), other.toString(QUrl::StripTrailingSlash));
    // The digest is right in every row, so a refusal can only come from the address.
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(SimFiles::content(4096), QCryptographicHash::Sha256).toHex());
    m_apps.setEntries(QJsonObject{{"1", QJsonObject{{"name", "lumora-3.6.0_22LTS.deb"}, {"arch", "linux/64"},
                                                    {"sha256", sha}, {"download_link", link}}}});
    QTemporaryDir dir;
    TestUpdatePrompter prompter;
    prompter.savePath = dir.filePath(QStringLiteral("lumora-3.6.0_22LTS.deb"));
    QList<QUrl> opened;
    DownloadBinary::setLauncher([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"));
    updater.setQuitAfterLaunch(false);
    LogCapture log;
    recorderCheck(updater, QUrl((secureList ? secureBase() : base()) + QStringLiteral("/cgi-bin/dadaz")));
    DownloadBinary::setLauncher(nullptr);
    // Refusal comes before the question: the operator is not asked about a package that would not
    // be fetched. The run then ends like one that found nothing, with a single warning that gives
    // the reason.
    QCOMPARE(prompter.questions.size(), offered ? 1 : 0);
    QCOMPARE(opened.size(), offered ? 1 : 0);
    const QStringList refused =
        log.texts().filter(QStringLiteral("[WARN] Auto Update :: package address refused, https from 127.0.0.1 only :: "));
    QCOMPARE(refused.size(), offered ? 0 : 1);
    QCOMPARE(log.texts().contains(QStringLiteral("[INFO] Auto Update :: no update available (wzapps)")), !offered);
}

// A verified package that no program opens: the operator is told where it is.
void TestAppList::recorderPackageNotOpened()
{
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(SimFiles::content(4096), QCryptographicHash::Sha256).toHex());
    m_apps.setEntries(QJsonObject{{"1", QJsonObject{{"name", "lumora-3.6.0_22LTS.deb"}, {"arch", "linux/64"},
                                                    {"sha256", sha},
                                                    {"download_link", "/files/plain/lumora-3.6.0_22LTS.deb"}}}});
    QTemporaryDir dir;
    TestUpdatePrompter prompter;
    prompter.savePath = dir.filePath(QStringLiteral("lumora-3.6.0_22LTS.deb"));
    // Returning false is how the launcher reports that nothing could open the file. The package
    // must then stay on disk, because the message sends the operator to that path.
    DownloadBinary::setLauncher([](const QUrl &) { return false; });
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"));
    updater.setQuitAfterLaunch(false);
    recorderCheck(updater, QUrl(secureBase() + QStringLiteral("/cgi-bin/dadaz")));
    DownloadBinary::setLauncher(nullptr);
    QCOMPARE(prompter.told, QStringList{QStringLiteral("Mise à jour téléchargée|Impossible d’ouvrir le fichier téléchargé.\n"
                                                       "Le paquet vérifié est enregistré ici : ")
                                        + prompter.savePath});
    QVERIFY(QFileInfo::exists(prompter.savePath));
}

// Without a prompter nobody is asked: the recorder's newer package is not
// fetched, and the log says why.
void TestAppList::recorderUpdateWithoutPrompter()
{
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(SimFiles::content(4096), QCryptographicHash::Sha256).toHex());
    m_apps.setEntries(QJsonObject{{"1", QJsonObject{{"name", "lumora-3.6.0_22LTS.deb"}, {"arch", "linux/64"},
                                                    {"sha256", sha},
                                                    {"download_link", "/files/plain/lumora-3.6.0_22LTS.deb"}}}});
    // Prompters of earlier tests were locals and must have withdrawn themselves on destruction.
    // One still installed would be asked here and the test would prove nothing.
    QVERIFY(!UpdatePrompter::installed());
    QList<QUrl> opened;
    DownloadBinary::setLauncher([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"));
    updater.setQuitAfterLaunch(false);
    LogCapture log;
    recorderCheck(updater, QUrl(secureBase() + QStringLiteral("/cgi-bin/dadaz")));
    DownloadBinary::setLauncher(nullptr);
    QVERIFY(opened.isEmpty());
    // Earlier tests download this same path; only because init() empties the request log does a
    // missing request mean that nothing was fetched now.
    QVERIFY(!m_sim.lastRequest(SimFiles::plainPath(QStringLiteral("lumora-3.6.0_22LTS.deb"))));
    QCOMPARE(log.texts().filter(QStringLiteral("no prompter installed")),
             QStringList{QStringLiteral("[WARN] Auto Update :: no prompter installed, not installed :: Mise à jour disponible")});
}

void TestAppList::stepsReturnAtOnce_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("answerLater"); // the operator takes his time
    QTest::newRow("application list") << "list" << false;
    QTest::newRow("online list") << "online" << false;
    QTest::newRow("recorder update") << "recorder" << false;
    QTest::newRow("recorder update, operator answers later") << "recorder" << true;
}

// Every step returns before anything else of the program runs: no event is
// handled inside the call (a nested event loop would run the timer queued
// before it), and the outcome comes later from the event loop.
void TestAppList::stepsReturnAtOnce()
{
    QFETCH(QString, step);
    QFETCH(bool, answerLater);
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(SimFiles::content(4096), QCryptographicHash::Sha256).toHex());
    m_apps.setEntries(QJsonObject{{"1", QJsonObject{{"name", "lumora-3.6.0_22LTS.zip"}, {"arch", "linux/64"},
                                                    {"sha256", sha},
                                                    {"download_link", "/files/plain/lumora-3.6.0_22LTS.zip"}}}});
    // The online list's address is a process-wide setting. It is kept here and put back after the
    // answer, so that later code finds the former one.
    const QString appsUrl = Http_singleton::get_apps_url();
    Http_singleton::set_apps_url(m_sim.httpsUrl(QStringLiteral("/wzapps/")).toString());
    m_updates.reset();
    m_updates.setTracks({QStringLiteral("3.5")});
    // The index offers 3.5.2 to a 3.5.0 client, with one package for linux/64, so the online step
    // has exactly one entry to deliver. The other steps don't read it.
    m_updates.setIndex(QStringLiteral("3.5"), QStringLiteral("STABLE"),
                       UpdateFixtures::index(m_sim.httpsUrl(m_updates.directory()), QStringLiteral("3.5.2"), QString(),
                                             {QStringLiteral("player-3.5.2.zip@linux/64")}));
    QTemporaryDir dir;
    TestUpdatePrompter prompter;
    prompter.later = answerLater;
    prompter.savePath = dir.filePath(QStringLiteral("lumora-3.6.0_22LTS.zip"));
    QList<QUrl> opened;
    DownloadBinary::setLauncher([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    DownloadBinary updater(QStringLiteral("3.5.0_22LTS"), QStringLiteral("VIVEZOZU"));
    updater.setQuitAfterLaunch(false);
    // Each step reports its end through a signal of its own. The spy is chosen and connected
    // before the call, which also lets the check right after it show that the signal was not sent
    // from inside the call.
    std::unique_ptr<QSignalSpy> end;
    if (step == QLatin1String("list"))
        end = std::make_unique<QSignalSpy>(&updater, &DownloadBinary::appPackagesReady);
    else if (step == QLatin1String("online"))
        end = std::make_unique<QSignalSpy>(&updater, &DownloadBinary::onlineListReady);
    else
        end = std::make_unique<QSignalSpy>(&updater, &DownloadBinary::serverAppUpdateEnded);

    bool turned = false;
    // A timer of 0 ms fires as soon as any event loop runs. It has to be queued before the step
    // starts and checked before the test itself runs a loop, or it would prove nothing.
    QTimer::singleShot(0, this, [&turned] { turned = true; });
    if (step == QLatin1String("list"))
        updater.fetchAppListFromUrl(base() + QStringLiteral("/cgi-bin/dadaz"), false, true, true, 8000);
    else if (step == QLatin1String("online"))
        updater.fetchOnlineList();
    else
        updater.checkServerAppUpdate(QUrl(secureBase() + QStringLiteral("/cgi-bin/dadaz")));
    QVERIFY2(!turned, "an event was handled inside the call");
    QVERIFY(end->isEmpty());

    if (answerLater) {
        // The question and the save dialog wait for the operator; the
        // program goes on meanwhile.
        QTRY_COMPARE(prompter.questions.size(), 1);
        // The timer has run while the question was open and the outcome is still pending, so the
        // event loop was not held up by the waiting question.
        QVERIFY(turned);
        QVERIFY(end->isEmpty());
        // The answer brings up the save dialog directly, without a turn of the event loop. No
        // package has been requested at this point: the download starts only once a place to save
        // it has been given.
        prompter.answerInstall();
        QCOMPARE(prompter.saves.size(), 1);
        QVERIFY(!m_sim.lastRequest(SimFiles::plainPath(QStringLiteral("lumora-3.6.0_22LTS.zip"))));
        prompter.answerSave();
    }
    // wait() looks for a signal arriving from now on. No event loop may run between the last
    // answer and this line, or the signal could come too early and the wait would time out.
    QVERIFY(end->wait(20000));
    QCOMPARE(end->size(), 1);
    DownloadBinary::setLauncher(nullptr);
    Http_singleton::set_apps_url(appsUrl);

    if (step == QLatin1String("list")) {
        QCOMPARE(end->first().at(0).value<QList<QUrl>>().size(), 1);
    } else if (step == QLatin1String("online")) {
        const QList<UpdateAsset> assets = end->first().at(0).value<QList<UpdateAsset>>();
        QCOMPARE(assets.size(), 1);
        QCOMPARE(assets.first().name, QStringLiteral("player-3.5.2.zip"));
    } else {
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(prompter.savePath)});
    }
}

QTEST_MAIN(TestAppList)
#include "tst_applist.moc"
