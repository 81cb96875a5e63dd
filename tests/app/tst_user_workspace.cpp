/*
 * Turns workspace list text into objects, and objects back into text, through the JSON parser.
 * Small helpers build the input: a list of entries, each with an identifier and a position object
 * that holds windows with their tabs. The parser takes the entry whose identifier equals that of
 * the running machine, so most inputs are made with that value. The written text has a different
 * shape from the list, and the round trip has to wrap it in an entry before it can be read again.
 */
#include "jsonparser.h"

#include "../support/logcapture.h"
#include "userworkspace.h"
#include "userworkspace_tab.h"
#include "userworkspace_window.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>
#include <QSysInfo>
#include <QTest>

#include <memory>

// Workspace list text in, workspace objects out, and back into text.
class TestUserWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void applicationUuid();
    void noWorkspace_data();
    void noWorkspace();
    void firstMatchWins();
    void positions_data();
    void positions();
    void tabAddresses_data();
    void tabAddresses();
    void entryWithoutPosition();
    void writeEmpty();
    void writeWindowWithoutTabs();
    void roundTrip();
    void ownership();
};

namespace {

QString list_text(const QJsonArray &entries)
{
    // Wraps the entries in the outer object that the reader expects; without a "workspaces" array
    // it yields no workspace.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"workspaces", entries}}).toJson());
}

QJsonObject entry(const QString &uuid, const QJsonObject &position)
{
    // The identifier stands beside the position object, not inside it; the user name, window count
    // and windows go into the position.
    return QJsonObject{{"app_uuid", uuid}, {"app_position", position}};
}

QJsonObject window_json(const QJsonValue &position, const QJsonArray &tabs = {})
{
    // tab_count is taken from the array, so it agrees with the tabs passed in. The position is any
    // JSON value, which lets a test hand over malformed ones.
    return QJsonObject{{"window_id", 1}, {"tab_count", tabs.size()}, {"maximized", 0},
                       {"position", position}, {"tabs", tabs}};
}

std::unique_ptr<UserWorkspace> parse(const QString &text)
{
    JSONparser parser;
    // The parser returns an object the caller owns, or null when no entry fits, so a test can
    // check the pointer itself.
    return std::unique_ptr<UserWorkspace>(parser.parse_user_workspace(text));
}

} // namespace

void TestUserWorkspace::applicationUuid()
{
    // The identifier is the MD5 of the machine's id as 32 lower-case hex digits, so it stays the
    // same between runs on one machine.
    const QByteArray expected = QCryptographicHash::hash(QSysInfo::machineUniqueId(),
                                                         QCryptographicHash::Md5).toHex();
    QCOMPARE(JSONparser::application_uuid(), QString::fromLatin1(expected));
    QCOMPARE(JSONparser::application_uuid(), JSONparser::application_uuid().toLower());
}

void TestUserWorkspace::noWorkspace_data()
{
    const QString own = JSONparser::application_uuid();
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << "";
    QTest::newRow("not json") << "wzworkspaces";
    QTest::newRow("no array") << R"({"workspaces":{}})";
    QTest::newRow("other machine") << list_text({entry("0123456789abcdef0123456789abcdef", {})});
    // Identifiers are compared with their case, so the same digits in capitals count as another
    // machine.
    QTest::newRow("uuid in capitals") << list_text({entry(own.toUpper(), {})});
    QTest::newRow("uuid as number") << R"({"workspaces":[{"app_uuid":5}]})";
}

void TestUserWorkspace::noWorkspace()
{
    QFETCH(QString, text);
    // An identifier made of digits alone is unchanged by toUpper() and would match, so the row has
    // no meaning there. Comparing with a QByteArray compares the characters of the tag, not its
    // address.
    if (QTest::currentDataTag() == QByteArray("uuid in capitals")
        && JSONparser::application_uuid() == JSONparser::application_uuid().toUpper())
        QSKIP("identifier without letters");
    QVERIFY(!parse(text));
}

void TestUserWorkspace::firstMatchWins()
{
    const QString own = JSONparser::application_uuid();
    // Created before the parse so that it can catch the lines logged during it.
    LogCapture log;
    auto ws = parse(list_text({entry("other", QJsonObject{{"user_name", "zero"}}),
                               entry(own, QJsonObject{{"user_name", "first"}, {"window_count", 2}}),
                               entry(own, QJsonObject{{"user_name", "second"}})}));
    QVERIFY(ws);
    // The entry for another machine is passed over and the later duplicate does not replace the
    // first match.
    QCOMPARE(ws->get_user_name(), QStringLiteral("first"));
    QCOMPARE(ws->get_window_count(), 2);
    QCOMPARE(ws->get_app_uuid(), own);
    // The number at the end is the count of entries in the list, matching or not.
    QVERIFY(log.has("[INFO] JSON Parser :: parse_user_workspace ::3"));
    QVERIFY(log.has("[INFO] JSON Parser :: parse_user_workspace :: user_id        other"));
    QVERIFY(log.has("[INFO] JSON Parser :: parse_user_workspace :: user_id_md5    " + own));
    // Two entries carry the matching identifier, yet the match is logged once.
    QCOMPARE(log.count("UUID OK"), 1);
    QVERIFY(log.has("[INFO] JSON Parser :: parse_user_workspace ::user_name       first"));
}

void TestUserWorkspace::positions_data()
{
    QTest::addColumn<QJsonValue>("position");
    QTest::addColumn<QList<int>>("geometry");
    // The order is x, y, width, height. Four numbers are needed and further ones are ignored; with
    // fewer, all four fields stay at -1 and none is filled in part.
    QTest::newRow("four") << QJsonValue(QJsonArray{10, 20, 800, 600}) << QList<int>{10, 20, 800, 600};
    QTest::newRow("five") << QJsonValue(QJsonArray{10, 20, 800, 600, 9}) << QList<int>{10, 20, 800, 600};
    QTest::newRow("three") << QJsonValue(QJsonArray{10, 20, 800}) << QList<int>{-1, -1, -1, -1};
    QTest::newRow("not array") << QJsonValue("10,20,800,600") << QList<int>{-1, -1, -1, -1};
    // Here each value is judged by itself: a string, a fraction and a number beyond int give -1,
    // while -5 is a whole number and is kept.
    QTest::newRow("wrong kinds") << QJsonValue(QJsonArray{"10", 20.5, 1e12, -5})
                                 << QList<int>{-1, -1, -1, -5};
}

void TestUserWorkspace::positions()
{
    QFETCH(QJsonValue, position);
    QFETCH(QList<int>, geometry);
    auto ws = parse(list_text({entry(JSONparser::application_uuid(),
                                     QJsonObject{{"windows", QJsonArray{window_json(position)}}})}));
    QVERIFY(ws);
    // Checked before the first window is taken from the list.
    QCOMPARE(ws->get_windows().size(), 1);
    const UserWorkspace_Window *w = ws->get_windows()[0];
    QCOMPARE((QList<int>{w->get_x(), w->get_y(), w->get_width(), w->get_height()}), geometry);
}

// Only web addresses come back as tabs.
void TestUserWorkspace::tabAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("kept");
    // An address without a scheme is kept, and its query comes back unchanged, with %20 not
    // decoded.
    QTest::newRow("relative") << "/ui/live.php?cam=1&x=%20y" << true;
    QTest::newRow("http") << "http://10.0.0.1/ui" << true;
    // The scheme is recognised in any case, but the address is returned as it was written.
    QTest::newRow("https capitals") << "HTTPS://10.0.0.1/ui" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // Browsers drop a leading blank and a tab within an address, so this would still act as a
    // script address; it has to be refused like the plain form.
    QTest::newRow("javascript with blanks") << " java\tscript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("qrc") << "qrc:/files/tessalyca.crt" << false;
}

void TestUserWorkspace::tabAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, kept);
    // The first tab is acceptable in every row. It shows that a refused address costs only its own
    // tab, not the window or its neighbours.
    const QJsonArray tabs{QJsonObject{{"tab_id", 0}, {"tab_url", "/first"}},
                          QJsonObject{{"tab_id", 1}, {"tab_url", url}}};
    auto ws = parse(list_text({entry(JSONparser::application_uuid(),
                                     QJsonObject{{"windows", QJsonArray{window_json(QJsonArray{0, 0, 1, 1}, tabs)}}})}));
    QVERIFY(ws);
    const QList<UserWorkspace_Tab *> got = ws->get_windows()[0]->get_tabs();
    // Two tabs when the address is kept, one when it is refused.
    QCOMPARE(got.size(), kept ? 2 : 1);
    QCOMPARE(got[0]->get_tab_url(), QStringLiteral("/first"));
    if (kept)
        QCOMPARE(got[1]->get_tab_url(), url);
}

void TestUserWorkspace::entryWithoutPosition()
{
    // A matching identifier is enough for a workspace object; without a position it has a null
    // name, a count of -1 and no windows.
    auto ws = parse(list_text({QJsonObject{{"app_uuid", JSONparser::application_uuid()}}}));
    QVERIFY(ws);
    QCOMPARE(ws->get_user_name(), QString());
    QCOMPARE(ws->get_window_count(), -1);
    QVERIFY(ws->get_windows().isEmpty());
}

void TestUserWorkspace::writeEmpty()
{
    JSONparser parser;
    // A null workspace is accepted and written as an empty object.
    QCOMPARE(parser.build_user_workspace(nullptr), QStringLiteral("{}"));
    // The count given here is 5, but 0 is written: the writer counts the windows actually added.
    UserWorkspace ws("abc", "jean", 5);
    // Parsing the text again makes the comparison independent of key order and spacing.
    const QJsonObject o = QJsonDocument::fromJson(parser.build_user_workspace(&ws).toUtf8()).object();
    QCOMPARE(o, (QJsonObject{{"app_id", "abc"}, {"user_name", "jean"}, {"window_count", 0}}));
}

void TestUserWorkspace::writeWindowWithoutTabs()
{
    UserWorkspace ws("abc", "jean", 1);
    // The arguments are the id, x, y, width, height and the maximized flag, as the expected object
    // below shows. The workspace takes over the window, which is therefore created on the heap.
    ws.add_window(new UserWorkspace_Window(7, 1, 2, 3, 4, 1));
    JSONparser parser;
    const QString text = parser.build_user_workspace(&ws);
    // The text has to be compact JSON on a single line.
    QVERIFY(!text.contains('\n'));
    const QJsonObject w = QJsonDocument::fromJson(text.toUtf8()).object()["windows"].toArray()[0].toObject();
    // Comparing whole objects also proves that no "tabs" key is written for a window without tabs.
    QCOMPARE(w, (QJsonObject{{"window_id", 7}, {"position", QJsonArray{1, 2, 3, 4}},
                             {"maximized", 1}, {"tab_count", 0}}));
}

void TestUserWorkspace::roundTrip()
{
    UserWorkspace ws(JSONparser::application_uuid(), QString::fromUtf8("Émile"), 2);
    auto *w1 = new UserWorkspace_Window(0, 10, 20, 1280, 720, 0);
    w1->add_tab(new UserWorkspace_Tab(0, "/ui/live.php?cam=1"));
    w1->add_tab(new UserWorkspace_Tab(1, "/ui/archive.php?d=2024-03-05"));
    // A negative x, as on a screen to the left of the main one, has to survive; it must not be
    // mistaken for a missing value.
    auto *w2 = new UserWorkspace_Window(1, -1920, 0, 1920, 1080, 1);
    w2->add_tab(new UserWorkspace_Tab(0, "https://10.0.0.1/ui/map"));
    ws.add_window(w1);
    ws.add_window(w2);

    JSONparser parser;
    const QJsonObject saved = QJsonDocument::fromJson(parser.build_user_workspace(&ws).toUtf8()).object();
    // The writer names the identifier app_id, while the reader looks for app_uuid beside the
    // position. The saved text therefore cannot be read by itself and goes into entry() below.
    QVERIFY(!saved.contains("app_uuid"));
    QCOMPARE(saved["app_id"].toString(), JSONparser::application_uuid());

    auto back = parse(list_text({entry(JSONparser::application_uuid(), saved)}));
    QVERIFY(back);
    QCOMPARE(back->get_user_name(), QString::fromUtf8("Émile"));
    QCOMPARE(back->get_window_count(), 2);
    // Makes sure both windows are there before the loop indexes them; the tab counts are checked
    // the same way before the inner loop.
    QCOMPARE(back->get_windows().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const UserWorkspace_Window *a = ws.get_windows()[i];
        const UserWorkspace_Window *b = back->get_windows()[i];
        // The window id is written and read back, unlike the tab ids further down.
        QCOMPARE(b->get_window_id(), a->get_window_id());
        QCOMPARE(b->get_x(), a->get_x());
        QCOMPARE(b->get_y(), a->get_y());
        QCOMPARE(b->get_width(), a->get_width());
        QCOMPARE(b->get_height(), a->get_height());
        QCOMPARE(b->get_maximized(), a->get_maximized());
        QCOMPARE(b->get_tabs().size(), a->get_tabs().size());
        for (int t = 0; t < a->get_tabs().size(); ++t) {
            QCOMPARE(b->get_tabs()[t]->get_tab_url(), a->get_tabs()[t]->get_tab_url());
            QCOMPARE(b->get_tabs()[t]->get_tab_id(), -1); // ids are not written
        }
    }
}

void TestUserWorkspace::ownership()
{
    // Created on the heap so that the test can delete it and then look at what it owned.
    auto *ws = new UserWorkspace("a", "b", 1);
    // A QPointer turns null when its object is destroyed, so it can be examined after the delete
    // where a plain pointer would dangle.
    QPointer<UserWorkspace_Window> w = new UserWorkspace_Window(0, 0, 0, 1, 1, 0);
    QPointer<UserWorkspace_Tab> t = new UserWorkspace_Tab(0, "/x");
    w->add_tab(t);
    ws->add_window(w);
    QVERIFY(!ws->parent());
    // Deleting the workspace has to take the window with it, and the window its tab; nothing else
    // in the test deletes them.
    delete ws;
    QVERIFY(!w);
    QVERIFY(!t);
}

QTEST_APPLESS_MAIN(TestUserWorkspace)
#include "tst_user_workspace.moc"
