/*
 * Builds tab widgets and tab bars in memory, drives them through direct calls, key presses and
 * mouse clicks, and compares the outcome as plain text. Pages go in as a string of letters and are
 * read back as one, closing order is read from the log, and the bar's signals are read from a
 * recorder as "name(arguments)" lines. Tables of rows feed the tests that have many cases. Closed
 * pages are destroyed late, so tests flush pending deletions before they look at what was freed.
 * The cleanup after each test resets a prompter that is shared by the whole process.
 */
#include "browserapplication.h"
#include "centralwidget_vivezozu.h"
#include "centralwidget_wzdownload.h"
#include "centralwidget_wztranscode.h"
#include "download_presentation.h"
#include "downloadmultiitems_presentation.h"
#include "http_singleton.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "webview.h"
#include "wz_player_qmlpresentation.h"
#include "wz_transcode_presentation.h"
#include "wzdownload_log.h"

#include "../support/logcapture.h"

#include <QFile>
#include <QMenu>
#include <QMetaMethod>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineProfile>

// The tab strip's shortcuts, close buttons and menu, and the tab widget's
// close rules, on tabs described by letters: S start page, V web view,
// T transcode panel, P player panel, D download panel.
namespace {

// Test functions run outside a running event loop, so objects released with deleteLater() would
// stay alive. Their deletion events are therefore sent explicitly, and processEvents() then
// handles whatever the destructors posted.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Appends one page for the letter and returns it. An unknown letter adds nothing and gives
// nullptr, which would make kinds() come out shorter than the string the test started from.
QWidget *addPage(TabWidget *tabs, QChar kind)
{
    switch (kind.toLatin1()) {
    // A start page is just a bare widget here. What makes it special in these tests is its
    // position at index 0, not its type.
    case 'S': {
        auto *start = new QWidget;
        tabs->addTab(start, QString());
        return start;
    }
    case 'V':
        return tabs->createBackgroundTab(TabOptions());
    // Panels get their presentation by hand before they join the tab widget, so one is in place by
    // the time a test closes the tab.
    case 'T': {
        auto *panel = new CentralWidget_WZTranscode(tabs);
        panel->m_presentation = new WZ_Transcode_presentation(panel);
        tabs->addTab(panel, QStringLiteral("TRANSMISSION VIDEO"));
        return panel;
    }
    case 'P': {
        auto *panel = new Centralwidget_vivezozu(tabs);
        panel->m_player = new WZ_Player_qmlpresentation(panel);
        tabs->addTab(panel, QStringLiteral("VIVEZOZU"));
        return panel;
    }
    case 'D': {
        auto *panel = new Centralwidget_wzdownload(tabs);
        panel->download_presentation = new Download_presentation(panel);
        tabs->addTab(panel, QStringLiteral("TELECHARGEMENTS"));
        return panel;
    }
    }
    return nullptr;
}

// The inverse of addPage, in index order: pages added from "SVTPVD" read back as "SVTPVD". S is
// the fallback for a page of no known type, so a new kind of page needs a branch both here and in
// addPage.
QString kinds(const TabWidget *tabs)
{
    QString out;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget *page = tabs->widget(i);
        if (qobject_cast<WebView *>(page))
            out += QLatin1Char('V');
        else if (qobject_cast<CentralWidget_WZTranscode *>(page))
            out += QLatin1Char('T');
        else if (qobject_cast<Centralwidget_vivezozu *>(page))
            out += QLatin1Char('P');
        else if (qobject_cast<Centralwidget_wzdownload *>(page))
            out += QLatin1Char('D');
        else
            out += QLatin1Char('S');
    }
    return out;
}

// The indexes closeTab acted on, in order, from its log.
QString closedOrder(const LogCapture &log)
{
    QStringList order;
    const QString prefix = QStringLiteral("[INFO] Tab view :: close tab :: ");
    for (const QString &line : log.texts()) {
        // The prefix is searched for anywhere in the line, since a log line may carry other text
        // in front of it.
        const int at = line.indexOf(prefix);
        if (at < 0)
            continue;
        const QString rest = line.mid(at + prefix.size());
        bool number = false;
        // Only a line whose whole remainder is a number counts. A remainder of "3" is kept, while
        // one with further words fails the conversion and is skipped.
        rest.toInt(&number);
        if (number)
            order << rest;
    }
    return order.join(QLatin1Char(' '));
}

// Every signal of the bar, recorded as "name(arguments)", grouped by signal in
// the order the bar declares them.
class BarRecorder : public QObject
{
public:
    // Finds the signals through the meta-object, so a signal added to TabBar is recorded without a
    // change here. Starting at methodOffset() leaves out what QTabBar and its bases declare, such
    // as currentChanged, which would otherwise show up in the exact comparisons.
    explicit BarRecorder(TabBar *bar)
    {
        const QMetaObject *meta = bar->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // The leading "2" is the code that the SIGNAL() macro puts before a signature; the
            // string constructor of QSignalSpy expects it.
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.append(new QSignalSpy(bar, QByteArray("2") + method.methodSignature()));
        }
    }
    ~BarRecorder() override { qDeleteAll(m_spies); }
    // Returns what was recorded since the previous call and forgets it, so successive calls in one
    // test don't see each other's signals. The order between different signals is that of their
    // declaration, not of time; only repeats of the same signal stay in the order they were
    // emitted.
    QStringList lines()
    {
        QStringList out;
        for (QSignalSpy *spy : std::as_const(m_spies)) {
            for (const QList<QVariant> &arguments : std::as_const(*spy)) {
                QStringList values;
                for (const QVariant &value : arguments)
                    values << value.toString();
                // The signature is cut at its bracket and the recorded values are put in place of
                // the types: one argument of 2 gives "closeTab(2)", no argument gives
                // "load_toolbar()".
                out << QString::fromLatin1(spy->signal().split('(').first()) + QLatin1Char('(')
                           + values.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            spy->clear();
        }
        return out;
    }

private:
    // The spies have no parent, so the recorder owns them and its destructor deletes them.
    QList<QSignalSpy *> m_spies;
};

// Gives the first shortcut below the bar with this key, or nullptr when there is none, so callers
// must check the result before using it.
QShortcut *shortcutFor(TabBar *bar, const QString &keys)
{
    for (QShortcut *shortcut : bar->findChildren<QShortcut *>()) {
        if (shortcut->key() == QKeySequence(keys))
            return shortcut;
    }
    return nullptr;
}

// Separators are written as "--", so a comparison also fixes where they stand between the actions.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

} // namespace

// QTest runs the private slots as tests in the order declared here. A slot ending in _data fills
// the rows of the test of the same name, and cleanup() runs after each test or row, even when a
// check failed halfway.
class TestTabs : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void addTabLabels();
    void titlesShownWhole();
    void closeRules_data();
    void closeRules();
    void downloadTabAsks_data();
    void downloadTabAsks();
    void panelsStopWhenClosed();
    void barShortcuts_data();
    void barShortcuts();
    void digitShortcuts_data();
    void digitShortcuts();
    void closeButtonsFollowTheirTab();
    void contextMenu();
    void middleClickCloses();
    void pasteAddress_data();
    void pasteAddress();
    void sessionProfiles();
};

// The prompter is static and outlives the test that set it. The one from downloadTabAsks captures
// that function's locals by reference, so it must be dropped before a later test closes a download
// tab.
void TestTabs::cleanup()
{
    Download_presentation::set_cancel_prompter({});
    flushDeletes();
}

// The same call gives different labels by position: an empty title stays empty at index 0, where
// an icon stands for it, but becomes the loading text at index 1. A title that isn't empty is kept
// as given.
void TestTabs::addTabLabels()
{
    TabWidget tabs;
    auto *start = new QWidget;
    QCOMPARE(tabs.addTab(start, QString()), 0);
    QCOMPARE(tabs.tabText(0), QString());
    QVERIFY(!tabs.tabIcon(0).isNull());
    QCOMPARE(tabs.addTab(new QWidget, QString()), 1);
    QCOMPARE(tabs.tabText(1), QStringLiteral("Loading... (0%)"));
    QCOMPARE(tabs.addTab(new QWidget, QStringLiteral("VIVEZOZU")), 2);
    QCOMPARE(tabs.tabText(2), QStringLiteral("VIVEZOZU"));
}

// The title a tab shows, as the tab bar elides it for drawing.
struct OptionBar : QTabBar
{
    using QTabBar::initStyleOption;
};

// A using-declaration doesn't change the class a member belongs to, so the pointer taken through
// OptionBar has a QTabBar type. It can thus be applied to a bar that is not an OptionBar, and the
// bar's own style and tab sizes decide how the title is cut.
QString shownTitle(const QTabBar *bar, int index)
{
    // initStyleOption is protected: reached through a pointer to the member, on the bar itself.
    void (QTabBar::*init)(QStyleOptionTab *, int) const = &OptionBar::initStyleOption;
    QStyleOptionTab option;
    (bar->*init)(&option, index);
    return option.text;
}

void TestTabs::titlesShownWhole()
{
    TabWidget tabs;
    // Wide enough for the start tab and the four titled ones, so a cut title here can't be blamed
    // on lack of space.
    tabs.resize(1400, 300);
    addPage(&tabs, QLatin1Char('S'));
    for (const char *title : {"VIVEZOZU", "TRANSMISSION VIDEO", "TELECHARGEMENTS", "Direct \u2014 Korvane 12"})
        tabs.addTab(new QWidget, QString::fromUtf8(title));
    tabs.setCurrentIndex(1);
    // Laid out and styled as shown; nothing needs painting.
    tabs.setAttribute(Qt::WA_DontShowOnScreen);
    tabs.show();
    QCoreApplication::processEvents();
    // Starts at 1 because the start tab has no text that could be cut.
    for (int i = 1; i < tabs.count(); ++i)
        QCOMPARE(shownTitle(tabs.tabBar(), i), tabs.tabText(i));
    // Without room the titles are still cut, at the right.
    tabs.resize(300, 300);
    // With scroll buttons QTabBar can keep its tabs wide and scroll them; without, it has to
    // squeeze them into the 300 pixels, which forces the cut.
    tabs.tabBar()->setUsesScrollButtons(false);
    QCoreApplication::processEvents();
    // Index 3 is "TELECHARGEMENTS", and U+2026 is the single ellipsis character that Qt puts where
    // it cut the text.
    QVERIFY(shownTitle(tabs.tabBar(), 3).endsWith(QChar(0x2026)));
    flushDeletes();
}

// In each row, tabs and left are page letters before and after, and order lists the indexes
// closed, as closedOrder gives them. The index column has no effect for the action "all".
void TestTabs::closeRules_data()
{
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("order");

    QTest::newRow("first tab never closes") << "SVV" << 1 << "close" << 0 << "SVV" << "";
    // For closing, -1 means the current tab. Here that is index 0, so the rule for the first tab
    // still applies and nothing is logged.
    QTest::newRow("current first tab") << "SVV" << 0 << "close" << -1 << "SVV" << "";
    QTest::newRow("current view") << "SVV" << 2 << "close" << -1 << "SV" << "2";
    // Three tabs have indexes 0 to 2, so 3 is the first one out of range.
    QTest::newRow("index past the end") << "SVV" << 1 << "close" << 3 << "SVV" << "";
    QTest::newRow("one view") << "SVVV" << 1 << "close" << 2 << "SVV" << "2";
    // Closing runs from the highest index down, so the indexes still to be closed don't shift.
    QTest::newRow("all tabs") << "SVVV" << 1 << "all" << 0 << "S" << "3 2 1";
    QTest::newRow("all tabs with panels") << "SVTPVD" << 1 << "all" << 0 << "S" << "5 4 3 2 1";
    // From 4 down: 4 and 3 close, 2 is kept, 1 closes, and 0 is the protected first tab. That
    // leaves S and the kept view.
    QTest::newRow("others of 2") << "SVVVV" << 1 << "others" << 2 << "SV" << "4 3 1";
    // Unlike the close action, -1 isn't taken as the current tab here: nothing closes.
    QTest::newRow("others of -1") << "SVVV" << 1 << "others" << -1 << "SVVV" << "";
}

void TestTabs::closeRules()
{
    QFETCH(QString, tabs);
    QFETCH(int, current);
    QFETCH(QString, action);
    QFETCH(int, index);
    QFETCH(QString, left);
    QFETCH(QString, order);

    TabWidget widget;
    for (QChar kind : tabs)
        addPage(&widget, kind);
    widget.setCurrentIndex(current);
    // The capture starts once the tabs are built, so the order read below comes from the closing
    // alone.
    LogCapture log;
    if (action == QLatin1String("close"))
        widget.closeTab(index);
    else if (action == QLatin1String("all"))
        widget.closeAllTabs();
    else
        widget.closeOtherTabs(index);
    flushDeletes();
    QCOMPARE(kinds(&widget), left);
    QCOMPARE(closedOrder(log), order);
}

// The answer matters only in rows with an active download. In the first row nobody is asked, and
// the journal entry must survive the closing.
void TestTabs::downloadTabAsks_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("journalKept");

    QTest::newRow("no active download") << false << false << "S" << false << true;
    QTest::newRow("active, Non") << true << false << "SD" << true << true;
    QTest::newRow("active, Oui") << true << true << "S" << true << false;
}

// With active downloads the operator is asked; "Oui" also empties the journal.
void TestTabs::downloadTabAsks()
{
    QFETCH(bool, active);
    QFETCH(bool, answer);
    QFETCH(QString, left);
    QFETCH(bool, asked);
    QFETCH(bool, journalKept);

    QDir().mkpath(WZDownload_log::download_dir());
    QFile journal(WZDownload_log::download_log_path());
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // One journal entry marked as downloading, written for every row. Since the row without an
    // active item must not ask, the question depends on the panel's items and not on this mark.
    // The key is the folder "/r" joined with the file name, matching the item added below.
    journal.write(R"({"/r/a.wzvideo":{"file_name":"a.wzvideo","is_downloading":true}})");
    journal.close();

    TabWidget widget;
    addPage(&widget, QLatin1Char('S'));
    auto *panel = static_cast<Centralwidget_wzdownload *>(addPage(&widget, QLatin1Char('D')));
    if (active) {
        DownloadFileRecord record;
        record.set_file_name(QStringLiteral("a.wzvideo"));
        panel->download_presentation->add_item(new DownloadMultiItems_Presentation({record}, QStringLiteral("/r")));
    }
    int questions = 0;
    // Stands in for the operator's dialog: it counts the questions and gives the row's answer,
    // true for "Oui". Both variables are captured by reference, which holds only while this
    // function runs.
    Download_presentation::set_cancel_prompter([&](QWidget *) {
        ++questions;
        return answer;
    });
    widget.closeTab(1);
    flushDeletes();
    QCOMPARE(kinds(&widget), left);
    QCOMPARE(questions, asked ? 1 : 0);
    // The single entry written above is either still listed or gone, hence 1 or 0.
    QCOMPARE(WZDownload_log::get_downloading_files().size(), journalKept ? 1 : 0);
}

// Closes the player at index 2 first, so that the transcode panel keeps index 1 for the second
// call.
void TestTabs::panelsStopWhenClosed()
{
    TabWidget widget;
    addPage(&widget, QLatin1Char('S'));
    addPage(&widget, QLatin1Char('T'));
    auto *player = static_cast<Centralwidget_vivezozu *>(addPage(&widget, QLatin1Char('P')));
    // Shown first, otherwise the later check that it is hidden would pass without the closing
    // having done anything.
    player->m_player->show();
    QSignalSpy playerGone(player->m_player, &QObject::destroyed);
    LogCapture log;
    widget.closeTab(2);
    // The panel pointer is still read after closeTab, which works only because the page is
    // destroyed later, by flushDeletes(). A direct delete in closeTab would leave this pointer
    // dangling.
    QVERIFY(!player->m_player->isVisible());
    widget.closeTab(1);
    QCOMPARE(log.count(QStringLiteral("[INFO] WZTranscode display ::close")), 1);
    flushDeletes();
    QCOMPARE(playerGone.size(), 1);
    QCOMPARE(kinds(&widget), QStringLiteral("S"));
}

// The emitted column uses the format of BarRecorder::lines(). F5 and Ctrl+R share one signal,
// whose -1 means no particular tab was named.
void TestTabs::barShortcuts_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("emitted");

    QTest::newRow("F5") << "F5" << "reloadTab(-1)";
    QTest::newRow("Ctrl+R") << "Ctrl+R" << "reloadTab(-1)";
    QTest::newRow("Ctrl+Shift+T") << "Ctrl+Shift+T" << "load_toolbar()";
    QTest::newRow("Ctrl+F") << "Ctrl+F" << "display_search_toolbar()";
    QTest::newRow("Ctrl+P") << "Ctrl+P" << "tabbar_print_current_page()";
    QTest::newRow("Ctrl+Shift+D") << "Ctrl+Shift+D" << "tabbar_raw_download()";
    QTest::newRow("Ctrl+Shift+B") << "Ctrl+Shift+B" << "tabbar_wz_transcode()";
    QTest::newRow("Ctrl+Shift+V") << "Ctrl+Shift+V" << "tabbar_show_vivezozu()";
    QTest::newRow("Ctrl+Shift+U") << "Ctrl+Shift+U" << "tabbar_show_hidden_textbox()";
    QTest::newRow("Ctrl+Shift+F") << "Ctrl+Shift+F" << "tabbar_register_manual_favoris()";
    QTest::newRow("Ctrl+Shift+S") << "Ctrl+Shift+S" << "tabbar_send_wzlog()";
    QTest::newRow("Ctrl+Shift+A") << "Ctrl+Shift+A" << "tabbar_analyse_tab()";
}

// Each key of the window gives exactly one signal of the bar.
void TestTabs::barShortcuts()
{
    QFETCH(QString, keys);
    QFETCH(QString, emitted);

    QWidget window;
    auto *bar = new TabBar(&window);
    bar->addTab(QStringLiteral("a"));
    bar->addTab(QStringLiteral("b"));
    window.show();
    window.activateWindow();
    // Shortcuts with window context fire only in the active window, so keys sent before activation
    // would be lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Looked up before any key is sent, so a missing shortcut fails here and isn't mistaken for
    // one that fires without a signal.
    QShortcut *shortcut = shortcutFor(bar, keys);
    QVERIFY(shortcut);
    QCOMPARE(shortcut->context(), Qt::WindowShortcut);
    // Created after the tabs are added, so nothing from the set-up is recorded.
    BarRecorder recorder(bar);
    QTest::keySequence(&window, QKeySequence(keys));
    // The whole list is compared, so a second signal fired by the same key fails the test as well.
    QCOMPARE(recorder.lines(), QStringList{emitted});
}

// A digit n from 1 to 9 selects index n - 1, and 0 stands for the tenth tab. With 3 tabs, Ctrl+3
// gives index 2, while Ctrl+4 and Ctrl+0 point past the end and leave the selection at 1, where
// the test puts it.
void TestTabs::digitShortcuts_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("selected");

    QTest::newRow("Ctrl+1 of 3") << 3 << "Ctrl+1" << 0;
    QTest::newRow("Ctrl+3 of 3") << 3 << "Ctrl+3" << 2;
    QTest::newRow("Ctrl+4 of 3") << 3 << "Ctrl+4" << 1;
    QTest::newRow("Ctrl+0 of 3") << 3 << "Ctrl+0" << 1;
    QTest::newRow("Ctrl+0 of 10") << 10 << "Ctrl+0" << 9;
    QTest::newRow("Ctrl+9 of 10") << 10 << "Ctrl+9" << 8;
}

void TestTabs::digitShortcuts()
{
    QFETCH(int, tabs);
    QFETCH(QString, keys);
    QFETCH(int, selected);

    QWidget window;
    auto *bar = new TabBar(&window);
    for (int i = 0; i < tabs; ++i)
        bar->addTab(QString::number(i));
    // Starts on index 1 so that an ignored key, which leaves 1, can be told from one that selects
    // the first tab.
    bar->setCurrentIndex(1);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, QKeySequence(keys));
    QCOMPARE(bar->currentIndex(), selected);
}

// A close button closes its own tab, whatever was removed before it; the first
// tab has none.
void TestTabs::closeButtonsFollowTheirTab()
{
    TabBar bar;
    for (const char *text : {"start", "a", "b", "c"})
        bar.addTab(QString::fromLatin1(text));
    // Tabs are never reordered, and Qt's own close buttons stay off.
    QVERIFY(!bar.isMovable());
    QVERIFY(!bar.tabsClosable());
    QVERIFY(!bar.tabButton(0, QTabBar::RightSide));
    // The button is held by pointer across the changes below, so the test follows the button
    // itself and not whatever sits at index 2.
    auto *buttonOfB = qobject_cast<QToolButton *>(bar.tabButton(2, QTabBar::RightSide));
    QVERIFY(buttonOfB);
    QCOMPARE(buttonOfB->toolTip(), QStringLiteral("Fermer l'onglet"));
    BarRecorder recorder(&bar);
    buttonOfB->click();
    // Nothing is connected to the signal here, so the click only reports an index and the bar
    // keeps its tabs.
    QCOMPARE(recorder.lines(), QStringList{"closeTab(2)"});
    // Removing "a" moves "b" from index 2 to 1. The same button must now report 1, so its index
    // has to be worked out at the click and not stored when the button was made.
    bar.removeTab(1);
    buttonOfB->click();
    QCOMPARE(recorder.lines(), QStringList{"closeTab(1)"});
    // The rule follows the position: a tab inserted at the front has no button either.
    bar.insertTab(0, QStringLiteral("front"));
    QVERIFY(!bar.tabButton(0, QTabBar::RightSide));
}

void TestTabs::contextMenu()
{
    QWidget window;
    window.resize(800, 100);
    auto *bar = new TabBar(&window);
    for (const char *text : {"start", "a", "b", "c"})
        bar->addTab(QString::fromLatin1(text));
    bar->setCurrentIndex(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList serverTab{"Ouvrir une nouvelle fenêtre", "Ouvrir dans un onglet", "Fermer l'onglet", "--",
                                "Recharger l'onglet"};
    // The menu belongs to the caller, here the unique_ptr. The point lies on tab 3 while tab 1 is
    // current, so the 3 in the signals below shows that the tab under the pointer counts.
    std::unique_ptr<QMenu> menu(bar->build_context_menu(bar->tabRect(3).center()));
    QCOMPARE(menuTexts(menu.get()), serverTab);
    BarRecorder recorder(bar);
    // Triggers the separator too, which must add no signal.
    for (QAction *action : menu->actions())
        action->trigger();
    QCOMPARE(recorder.lines(),
             (QStringList{"cloneTabinNewWindow(3)", "cloneTabinTab(3)", "closeTab(3)", "reloadTab(3)"}));

    menu.reset(bar->build_context_menu(bar->tabRect(0).center()));
    QCOMPARE(menuTexts(menu.get()), QStringList{"--"});
    // A point beyond the last tab gets the same bare menu as the start tab.
    menu.reset(bar->build_context_menu(QPoint(790, 5)));
    QCOMPARE(menuTexts(menu.get()), QStringList{"--"});
}

void TestTabs::middleClickCloses()
{
    QWidget window;
    window.resize(800, 100);
    auto *bar = new TabBar(&window);
    for (const char *text : {"start", "a", "b"})
        bar->addTab(QString::fromLatin1(text));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BarRecorder recorder(bar);
    QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(2).center());
    // A click that hits no tab is still reported, with -1 as the index.
    QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, QPoint(790, 5));
    QCOMPARE(recorder.lines(), (QStringList{"closeTab(2)", "closeTab(-1)"}));
}

// An empty opened column means the text is refused. Accepted text comes back trimmed and with its
// scheme in lower case.
void TestTabs::pasteAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");

    QTest::newRow("https address") << "https://10.0.0.1:8443/index.php" << "https://10.0.0.1:8443/index.php";
    QTest::newRow("http address") << "http://recorder.local/" << "http://recorder.local/";
    QTest::newRow("blanks around") << "  https://h/x \n" << "https://h/x";
    QTest::newRow("capital scheme") << "HTTPS://h/" << "https://h/";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
    QTest::newRow("ftp") << "ftp://h/f" << "";
    QTest::newRow("plain words") << "bonjour tout le monde" << "";
    QTest::newRow("empty") << "" << "";
    // The scheme alone isn't enough: three slashes leave the host empty, and the address is
    // refused.
    QTest::newRow("no host") << "https:///path" << "";
}

// A middle-click paste opens only web addresses.
void TestTabs::pasteAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    // A refused text gives a QUrl whose string is empty, so refused and accepted rows share this
    // one comparison.
    QCOMPARE(TabWidget::paste_address(text).toString(), opened);
}

// Each session tab has a profile of its own: off the record without a session,
// else stored under a name derived from the session, never the id itself.
void TestTabs::sessionProfiles()
{
    TabWidget widget;
    addPage(&widget, QLatin1Char('S'));
    WebView *anonymous = widget.createBackgroundTab(TabOptions());
    TabOptions ofSession;
    // A recognisable id, so that a part of it can be searched for in the storage name below.
    ofSession.session_id = QStringLiteral("s3cr3t-session");
    WebView *session = widget.createTab(ofSession);
    QVERIFY(anonymous->get_profile() && session->get_profile());
    QVERIFY(anonymous->get_profile() != session->get_profile());
    QVERIFY(anonymous->get_profile()->isOffTheRecord());
    QVERIFY(!session->get_profile()->isOffTheRecord());
    QVERIFY(!session->get_profile()->storageName().isEmpty());
    QVERIFY(!session->get_profile()->storageName().contains(QStringLiteral("s3cr3t")));
    // The page must run on the same profile object that the view hands out, or the separation
    // checked above would not reach what the page stores.
    QCOMPARE(session->page()->profile(), session->get_profile());
    QCOMPARE(widget.currentWidget(), session);
    // Index 2, after the start page and the anonymous view; unlike the empty titles in
    // addTabLabels, this tab is already past its loading text.
    QCOMPARE(widget.tabText(2), QStringLiteral("(Untitled)"));
    // The tab widget stands alone here, so code that asks it for a main window has to cope with
    // null.
    QCOMPARE(widget.get_main_window(), nullptr);
}

int main(int argc, char *argv[])
{
    // Qt requires this attribute to be set before the application object exists, so it can't move
    // below the constructor. The test object comes last, since its slots create widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestTabs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabs.moc"
