// The start page's lists: their layout, the search, collapsing, drops, list
// management, favourites sets and the favourites export and import.
#include "globalfavoritesmanagement.h"
#include "modalanswerer.h"
#include "startpagefixture.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

// Checks what the start page shows against what the store holds. Each test fills the store through
// the fixture, shows the page, acts on its widgets and then reads both sides back through fresh
// Settings objects and the tables' models. Favourites have to be added before the page is shown,
// or the page told to reload. Checks that poll cover work the page does after a delay; direct
// checks pin down what has to happen at once.
class TestStartPageLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void columns_data();
    void columns();
    void gridOfLists();
    void emptyState();
    void searchHidesListsAfterItsDelay();
    void collapse();
    void drops_data();
    void drops();
    void dropWithoutFavouriteDoesNothing();
    void dragFeedback();
    void listManagement();
    void listColour();
    void sets();
    void exportAndImport();
    void ensureUiBuiltTwice();
    void updateBanner();

private:
    std::unique_ptr<StartPageFixture> m_f;
};

void TestStartPageLists::init()
{
    // Runs before each test and each data row, so every one starts with a store of its own.
    m_f = std::make_unique<StartPageFixture>();
}

void TestStartPageLists::cleanup()
{
    m_f.reset();
}

void TestStartPageLists::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // 539 and 540 stand on either side of the step from one column to two. The other tests pick
    // their window widths from this table: 520 gives one column, 800 and 900 give three.
    QTest::newRow("539") << 539 << 1;
    QTest::newRow("540") << 540 << 2;
    QTest::newRow("800") << 800 << 3;
    QTest::newRow("1100") << 1100 << 4;
}

void TestStartPageLists::columns()
{
    QFETCH(int, width);
    // A static function of the width alone, so no page has to be shown.
    QTEST(MainConnectionWidget::column_count(width), "columns");
}

void TestStartPageLists::gridOfLists()
{
    // Five favourites at three columns fill cells 0 to 4 of a two-row grid. That leaves one empty
    // cell to check.
    for (int i = 0; i < 5; ++i)
        m_f->add(QStringLiteral("Site %1").arg(i), QStringLiteral("10.0.0.%1").arg(i + 1));
    m_f->add(QStringLiteral("Nord 1"), QStringLiteral("10.0.1.1"), QStringLiteral("Nord"));
    {
        // A list without favourites has to be created by name, whereas "Nord" came with its first
        // favourite. The block ends this Settings object before the page is shown.
        Settings settings;
        settings.add_new_group(QStringLiteral("<b>Vide</b>"));
    }
    MainConnectionWidget *page = m_f->show(800, 700);
    QVERIFY(page);
    // Unnamed list first, then the lists in stored order.
    QStringList order;
    // tables() gives the order on the page. "Nord" was stored before "<b>Vide</b>", and the
    // unnamed list comes first whatever its age.
    for (FavorisTableView *t : page->tables())
        order << t->group_name();
    QCOMPARE(order, (QStringList{"", "Nord", "<b>Vide</b>"}));

    FavorisTableView *unnamed = m_f->table(QString());
    QCOMPARE(unnamed->model()->columnCount(), 3);
    QCOMPARE(unnamed->model()->rowCount(), 2);
    // 100 pixels a row plus the frame above and below: two rows with a frame width of 1 make 202.
    // The table is as high as its rows, so it needs no scroll bar of its own.
    QCOMPARE(unnamed->height(), 2 * 100 + 2 * unnamed->frameWidth());
    // The box keeps these extra 56 pixels although the unnamed list's title is not visible.
    QCOMPARE(StartPageFixture::box(unnamed)->height(), unnamed->height() + 36 + 20);
    QVERIFY(!StartPageFixture::title(unnamed)->isVisible());
    // The fourth favourite sits at (1, 0), the sixth cell is empty.
    QCOMPARE(unnamed->model()->index(1, 0).data().toString(), QStringLiteral("Site 3"));
    QVERIFY(!unnamed->model()->index(1, 2).data().isValid());

    // An empty list keeps one row of cells to drop on; its name stays text.
    FavorisTableView *empty = m_f->table(QStringLiteral("<b>Vide</b>"));
    QCOMPARE(empty->model()->rowCount(), 1);
    QCOMPARE(empty->height(), 100 + 2 * empty->frameWidth());
    QWidget *title = StartPageFixture::title(empty);
    QVERIFY(title->isVisible());
    // Set once the label is found. Without it the loop would pass without checking anything if no
    // label carried the name.
    bool nameShown = false;
    for (QLabel *label : title->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("<b>Vide</b>")) {
            // As rich text the name would lose its tags and show as a bold "Vide".
            QCOMPARE(label->textFormat(), Qt::PlainText);
            nameShown = true;
        }
    }
    QVERIFY(nameShown);

    // A narrower window: one column after the coalescing delay.
    page->set_window_size(QSize(520, 700));
    // 520 is below the step at 540, so five favourites now take five rows. The change is delayed
    // to gather several resizes into one layout pass, hence the polling.
    QTRY_COMPARE(unnamed->model()->columnCount(), 1);
    QCOMPARE(unnamed->model()->rowCount(), 5);
}

void TestStartPageLists::emptyState()
{
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    // With no favourite stored there is not even an unnamed table, just the hint looked up next by
    // its object name.
    QVERIFY(page->tables().isEmpty());
    auto *state = page->central()->findChild<QWidget *>(QStringLiteral("favEmptyState"));
    QVERIFY(state);
    QStringList texts;
    for (QLabel *label : state->findChildren<QLabel *>())
        texts << label->text();
    QCOMPARE(texts, (QStringList{"Aucun serveur enregistré",
                                 "Connectez-vous à un serveur ci-dessus pour créer votre premier favori."}));
    // The first favourite (a registration, say) replaces it with the unnamed list.
    m_f->add(QStringLiteral("Premier"), QStringLiteral("10.0.0.1"));
    // The favourite went straight into the store, behind the page's back, so the page has to be
    // told to read it again.
    page->reloadFavoris();
    QCOMPARE(page->tables().size(), 1);
    // The table is there at once, but the old hint may go only when the event loop runs.
    QTRY_VERIFY(!page->central()->findChild<QWidget *>(QStringLiteral("favEmptyState")));
}

void TestStartPageLists::searchHidesListsAfterItsDelay()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"), QStringLiteral("Nord"));
    m_f->add(QStringLiteral("Bravo"), QStringLiteral("10.0.0.2"), QStringLiteral("Sud"));
    m_f->add(QStringLiteral("Charlie"), QStringLiteral("10.0.0.3"));
    {
        // Stored before the page is shown; the check that "Nord" is hidden below proves that the
        // page takes it over.
        Settings settings;
        settings.set_group_collapsed(settings.get_group_id(QStringLiteral("Nord")), true);
    }
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    FavorisTableView *nord = m_f->table(QStringLiteral("Nord"));
    FavorisTableView *sud = m_f->table(QStringLiteral("Sud"));
    QWidget *unnamedBox = StartPageFixture::box(m_f->table(QString()));
    QVERIFY(!nord->isVisible());

    // The blanks are trimmed from the filter at once and the capitals kept. "ALPHA" still finds
    // "Alpha", so the match ignores case.
    QTest::keyClicks(page->search_edit(), QStringLiteral(" ALPHA "));
    QCOMPARE(page->filter_text(), QStringLiteral("ALPHA"));
    // Nothing moves before the delay.
    QTest::qWait(100);
    QVERIFY(StartPageFixture::box(sud)->isVisible());
    // The search takes effect between 100 ms, where "Sud" was still visible, and about one second
    // later.
    QTRY_VERIFY_WITH_TIMEOUT(!StartPageFixture::box(sud)->isVisible(), 1000);
    QVERIFY(!unnamedBox->isVisible());
    // The matching list is shown expanded while searching.
    QVERIFY(StartPageFixture::box(nord)->isVisible());
    QVERIFY(nord->isVisible());

    // Emptying the field goes through the same delay, so the first check polls. The two after it
    // are direct, because the lists change in one pass.
    page->search_edit()->clear();
    QTRY_VERIFY_WITH_TIMEOUT(StartPageFixture::box(sud)->isVisible(), 1000);
    QVERIFY(unnamedBox->isVisible());
    // "Nord" is collapsed again: the search opened it for its own duration and did not change its
    // stored state.
    QVERIFY(!nord->isVisible());
}

void TestStartPageLists::collapse()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"), QStringLiteral("Nord"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    FavorisTableView *nord = m_f->table(QStringLiteral("Nord"));
    // The button is kept on the table as a dynamic property. The QPointer turns null if the button
    // is deleted, which the next line would catch.
    auto *chevron = nord->property("chevronBtn").value<QPointer<QPushButton>>().data();
    QVERIFY(chevron);
    QCOMPARE(chevron->toolTip(), QStringLiteral("Replier la liste"));
    chevron->click();
    QVERIFY(!nord->isVisible());
    QCOMPARE(chevron->toolTip(), QStringLiteral("Déplier la liste"));
    QWidget *box = StartPageFixture::box(nord);
    // The margins are read from the layout: a collapsed box is the 36 pixel title bar plus its
    // margins, with no room left for the hidden table.
    const QMargins m = box->layout()->contentsMargins();
    QCOMPARE(box->height(), 36 + m.top() + m.bottom());
    {
        // The state is stored under the list's id, so it has to be looked up from the name first.
        Settings settings;
        QVERIFY(settings.get_group_collapsed(settings.get_group_id(QStringLiteral("Nord"))));
    }
    chevron->click();
    QVERIFY(nord->isVisible());
}

void TestStartPageLists::drops_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("target"); // "table:<list>:row:col", "title:<list>", "area"
    QTest::addColumn<QString>("group");  // serv_group of the moved favourite afterwards
    QTest::addColumn<QStringList>("unnamed");
    QTest::addColumn<QStringList>("nord");
    // Before: unnamed A, B, C; Nord N1, N2. Three columns at 900 pixels.
    QTest::newRow("on a card of its own list") << "C" << "table::0:0" << "" << QStringList{"C", "A", "B"}
                                               << QStringList{"N1", "N2"};
    // The favourite must neither vanish nor move to the end when it is inserted before itself.
    QTest::newRow("on itself") << "B" << "table::0:1" << "" << QStringList{"A", "B", "C"}
                               << QStringList{"N1", "N2"};
    // Cell (0, 1) of "Nord" holds N2, so A takes that place and N2 moves one on.
    QTest::newRow("before a card of another list") << "A" << "table:Nord:0:1" << "Nord" << QStringList{"B", "C"}
                                                   << QStringList{"N1", "A", "N2"};
    // N1 and N2 fill cells 0 and 1 of three, so (0, 2) is free. There is no card to insert before,
    // and B goes to the end.
    QTest::newRow("on an empty cell appends") << "B" << "table:Nord:0:2" << "Nord" << QStringList{"A", "C"}
                                              << QStringList{"N1", "N2", "B"};
    QTest::newRow("on a list's title appends") << "A" << "title:Nord" << "Nord" << QStringList{"B", "C"}
                                               << QStringList{"N1", "N2", "A"};
    // The title appends within the same list too: N1 is taken out and put back behind N2.
    QTest::newRow("on the title of its own list") << "N1" << "title:Nord" << "Nord" << QStringList{"A", "B", "C"}
                                                  << QStringList{"N2", "N1"};
    // The area around the lists stands for the unnamed list and inserts at its front, unlike a
    // title, which appends.
    QTest::newRow("beside the lists") << "N2" << "area" << "" << QStringList{"N2", "A", "B", "C"}
                                      << QStringList{"N1"};
}

void TestStartPageLists::drops()
{
    for (const QString &l : {"A", "B", "C"})
        m_f->add(l, QStringLiteral("10.0.0.") + l);
    m_f->add(QStringLiteral("N1"), QStringLiteral("10.0.1.1"), QStringLiteral("Nord"));
    m_f->add(QStringLiteral("N2"), QStringLiteral("10.0.1.2"), QStringLiteral("Nord"));
    // 900 pixels give three columns, which the cell positions in the data rows rely on.
    MainConnectionWidget *page = m_f->show(900, 800);
    QVERIFY(page);
    QFETCH(QString, moved);
    QFETCH(QString, target);
    const QString key = StartPageFixture::key_of(moved);
    QVERIFY(!key.isEmpty());
    // A press on the card tells the page what a drag carries.
    FavorisTableView *source = m_f->table(Settings().get_serv_group(key));
    QVERIFY(source);
    const QModelIndex pressed = StartPageFixture::find(source, moved);
    QVERIFY(pressed.isValid());
    // Does what a press on the card does, without a real mouse drag: the table hands the key on to
    // the page, where the drop targets look for it.
    source->set_dragged_key(StartPageFixture::model(source)->favoris_key(pressed));
    QCOMPARE(page->dragged_favoris(), key);

    QSignalSpy spy(page, &MainConnectionWidget::stopConnect); // unrelated: drops never connect
    // Empty parts are kept: "table::0:0" splits into "table", "", "0" and "0", and the empty
    // second part names the unnamed list. "area" gives a single part.
    const QStringList parts = target.split(QLatin1Char(':'));
    if (parts.first() == QStringLiteral("table")) {
        FavorisTableView *table = m_f->table(parts.at(1));
        StartPageFixture::drop(table->viewport(), StartPageFixture::cell(table, parts.at(2).toInt(),
                                                                         parts.at(3).toInt()));
    } else if (parts.first() == QStringLiteral("title")) {
        QWidget *title = StartPageFixture::title(m_f->table(parts.at(1)));
        StartPageFixture::drop(title, title->rect().center());
    } else {
        auto *area = page->central()->findChild<QScrollArea *>();
        // Five pixels above the bottom edge. The two lists have one row each, so in a window 800
        // pixels high this point lies below them.
        StartPageFixture::drop(area->viewport(), QPoint(10, area->viewport()->height() - 5));
    }
    QFETCH(QString, group);
    // The key is looked up again by label, so the check does not depend on the key staying the
    // same when a favourite changes lists.
    QCOMPARE(Settings().get_serv_group(StartPageFixture::key_of(moved)), group);
    QTEST(StartPageFixture::labels(QString()), "unnamed");
    QTEST(StartPageFixture::labels(QStringLiteral("Nord")), "nord");
    // The tables show the store, and the drag slot is empty again.
    QCOMPARE(StartPageFixture::model(m_f->table(QStringLiteral("Nord")))->index(0, 0).data().toString(),
             StartPageFixture::labels(QStringLiteral("Nord")).value(0));
    // A drop uses up the key; otherwise a later drop could move the same favourite again.
    QCOMPARE(page->dragged_favoris(), QString());
    QCOMPARE(spy.count(), 0);
}

void TestStartPageLists::dropWithoutFavouriteDoesNothing()
{
    m_f->add(QStringLiteral("A"), QStringLiteral("10.0.0.1"));
    m_f->add(QStringLiteral("N1"), QStringLiteral("10.0.1.1"), QStringLiteral("Nord"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    // The whole store as text, so a stray write is noticed even where the order of the cards stays
    // the same.
    const QByteArray before = m_f->store().iniText();
    // Blanks only: the title bar stays plain and refuses; the table and the area find no key.
    page->set_dragged_favoris(QStringLiteral("   "));
    QWidget *title = StartPageFixture::title(m_f->table(QStringLiteral("Nord")));
    StartPageFixture::drop(title, title->rect().center());
    // The blank key was tried on the title; the table and the area are tried with no key at all.
    page->set_dragged_favoris(QString());
    FavorisTableView *table = m_f->table(QStringLiteral("Nord"));
    StartPageFixture::drop(table->viewport(), StartPageFixture::cell(table, 0, 0));
    StartPageFixture::drop(page->central()->findChild<QScrollArea *>()->viewport(), QPoint(5, 5));
    QCOMPARE(m_f->store().iniText(), before);
    // A drag from another program after a press on a card moves nothing.
    page->set_dragged_favoris(StartPageFixture::key_of(QStringLiteral("A")));
    // The last argument false makes the drop come from outside. The page still holds A's key from
    // the press, so the key alone must not be enough to move a favourite.
    StartPageFixture::drop(title, title->rect().center(), false);
    StartPageFixture::drop(table->viewport(), StartPageFixture::cell(table, 0, 0), false);
    StartPageFixture::drop(page->central()->findChild<QScrollArea *>()->viewport(), QPoint(5, 5), false);
    QCOMPARE(m_f->store().iniText(), before);
}

void TestStartPageLists::dragFeedback()
{
    // Four cards at three columns: the second row holds one card at (1, 0), and its first free
    // cell is (1, 1).
    for (int i = 0; i < 4; ++i)
        m_f->add(QStringLiteral("F%1").arg(i), QStringLiteral("10.0.0.%1").arg(i + 1));
    // Two full rows here, together with a window just 420 pixels high, make the column long enough
    // to scroll.
    for (int i = 0; i < 6; ++i)
        m_f->add(QStringLiteral("N%1").arg(i), QStringLiteral("10.0.1.%1").arg(i + 1), QStringLiteral("Nord"));
    MainConnectionWidget *page = m_f->show(900, 420);
    QVERIFY(page);
    FavorisTableView *table = m_f->table(QString());
    // The drag picture: the card at 105 %, 10 pixels in, over its shadow.
    const QPixmap pixmap = table->drag_pixmap(table->model()->index(0, 0));
    // Compared in logical pixels, so the display's scale factor drops out. Height: 100 at 105 % is
    // 105, plus 10 on each side makes 125. Width: 293 less the same 20 is 273, which is 105 % of
    // 260.
    QCOMPARE(pixmap.size() / pixmap.devicePixelRatio(), QSize(293, 125));

    // Over any empty cell the first free one lights up.
    page->set_dragged_favoris(StartPageFixture::key_of(QStringLiteral("N0")));
    QMimeData mime;
    // The format Qt's item views use for their own drags. The payload can stay empty because the
    // key comes from the page.
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    // The enter event goes first, as in a real drag, and both go to the viewport, which is where
    // item views receive drag events.
    QDragEnterEvent enter(StartPageFixture::cell(table, 1, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &enter);
    QDragMoveEvent move(StartPageFixture::cell(table, 1, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    // The pointer is over (1, 2), but a dropped card would be appended, so the cell right behind
    // the last card is marked.
    QCOMPARE(QModelIndex(table->drop_target()), table->model()->index(1, 1));
    // Over a card the target is that card itself, since the drop would insert before it.
    QDragMoveEvent onCard(StartPageFixture::cell(table, 0, 1), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &onCard);
    QCOMPARE(QModelIndex(table->drop_target()), table->model()->index(0, 1));

    // Near the top of the scrolled area the column scrolls up by 18 pixels a tick.
    auto *area = page->central()->findChild<QScrollArea *>();
    QScrollBar *bar = area->verticalScrollBar();
    // Makes sure there is room for at least two steps of 18 pixels; without it the scroll checks
    // would prove nothing.
    QVERIFY(bar->maximum() > 40);
    FavorisTableView *nord = m_f->table(QStringLiteral("Nord"));
    // Starts at the bottom, because the column can scroll up only from a lower position.
    bar->setValue(bar->maximum());
    const int start = bar->value();
    // The position is chosen 20 pixels below the top edge of the visible area and then mapped into
    // the list, since the list receives the event.
    const QPoint top = nord->viewport()->mapFrom(area->viewport(), QPoint(100, 20));
    QDragEnterEvent enterNord(top, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(nord->viewport(), &enterNord);
    QDragMoveEvent nearTop(top, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(nord->viewport(), &nearTop);
    QCOMPARE(nord->scroll_step(), -18);
    // Polled, because the step is carried out by a timer and not by the move event itself.
    QTRY_VERIFY(bar->value() <= start - 18);
    // Mapped anew: the scrolling has moved the list under the pointer, so the earlier coordinates
    // no longer point to the same place in the visible area.
    const QPoint middle = nord->viewport()->mapFrom(area->viewport(), QPoint(100, area->viewport()->height() / 2));
    QDragMoveEvent inMiddle(middle, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(nord->viewport(), &inMiddle);
    QCOMPARE(nord->scroll_step(), 0);
    const int stopped = bar->value();
    // Long enough for a timer that was still running to move the bar, which the next line would
    // notice.
    QTest::qWait(100);
    QCOMPARE(bar->value(), stopped);
    // Leaving hands the key back to the page.
    QDragLeaveEvent leave;
    QApplication::sendEvent(nord->viewport(), &leave);
    QCOMPARE(page->dragged_favoris(), StartPageFixture::key_of(QStringLiteral("N0")));
}

void TestStartPageLists::listManagement()
{
    for (const QString &l : {"A", "B"})
        m_f->add(l, QStringLiteral("10.0.0.") + l);
    for (const QString &l : {"N1", "N2", "N3"})
        m_f->add(l, QStringLiteral("10.0.1.") + l, QStringLiteral("Nord"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    // Has to exist before a dialog opens. A modal dialog holds up the click that opened it, so its
    // answer is queued first.
    ModalAnswerer answers;
    // Created from the bottom bar, as typed (blanks kept).
    answers.type(QStringLiteral(" Sud "));
    QPushButton *create = nullptr;
    // Found by its visible text, in which the two leading blanks count.
    for (QPushButton *b : page->central()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("  Créer une liste..."))
            create = b;
    QVERIFY(create);
    create->click();
    // The new list goes behind "Nord", and its blanks belong to the name, so lookups have to use "
    // Sud " exactly.
    QCOMPARE(Settings().get_group_names(), (QStringList{"Nord", " Sud "}));
    QVERIFY(m_f->table(QStringLiteral(" Sud ")));
    {
        Settings settings;
        // A new list gets this value as its colour; listColour() shows how it is drawn.
        QCOMPARE(settings.get_group_color(settings.get_group_id(QStringLiteral(" Sud "))), QStringLiteral("#00000000"));
    }
    // A name already used in this set.
    answers.click(QStringLiteral("OK"));
    // The refusal opens a message box, for which the "OK" above was queued. The empty name below
    // is dropped without a list being added, so the count stays at two.
    page->add_new_group(QStringLiteral("Nord"));
    QCOMPARE(answers.seen.last(), QStringLiteral("Nom déjà utilisé | Une liste porte déjà ce nom. | "));
    page->add_new_group(QString());
    QCOMPARE(Settings().get_group_names().size(), 2);

    // Deleting a list: "Non" keeps it; "Oui" moves its favourites after A and B.
    QPushButton *remove = nullptr;
    // Searched within the title bar of "Nord", so that the button of another list cannot be
    // picked.
    for (QPushButton *b : StartPageFixture::title(m_f->table(QStringLiteral("Nord")))->findChildren<QPushButton *>())
        if (b->toolTip() == QStringLiteral("Supprimer la liste"))
            remove = b;
    QVERIFY(remove);
    // The answer goes to the button by its role, so the test does not depend on the button's
    // caption.
    answers.queue([](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        box->button(QMessageBox::No)->click();
    });
    remove->click();
    QCOMPARE(answers.seen.last(),
             QStringLiteral("Confirmation | Souhaitez-vous vraiment supprimer la liste \"Nord\" ? | "));
    QVERIFY(Settings().get_group_names().contains(QStringLiteral("Nord")));
    answers.queue([](QDialog *d) { qobject_cast<QMessageBox *>(d)->button(QMessageBox::Yes)->click(); });
    remove->click();
    // Polled, as the list may go only after the click has returned. Its favourites are kept: they
    // join the unnamed list at the end, in their old order.
    QTRY_VERIFY(!Settings().get_group_names().contains(QStringLiteral("Nord")));
    QCOMPARE(StartPageFixture::labels(QString()), (QStringList{"A", "B", "N1", "N2", "N3"}));
    QVERIFY(!m_f->table(QStringLiteral("Nord")));
}

void TestStartPageLists::listColour()
{
    m_f->add(QStringLiteral("N1"), QStringLiteral("10.0.1.1"), QStringLiteral("Nord"));
    {
        Settings settings;
        settings.set_group_color(settings.get_group_id(QStringLiteral("Nord")), QStringLiteral("#00000000"));
    }
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    // The default colour: a tinted box with a black border, the cards keep their accent.
    QCOMPARE(m_f->table(QStringLiteral("Nord"))->accent_color(QModelIndex()), QColor(33, 150, 243));
    QVERIFY(StartPageFixture::box(m_f->table(QStringLiteral("Nord")))->styleSheet().contains(
        QStringLiteral("border-left:3px solid #000000")));

    QPushButton *colour = nullptr;
    for (QPushButton *b : StartPageFixture::title(m_f->table(QStringLiteral("Nord")))->findChildren<QPushButton *>())
        if (b->toolTip() == QStringLiteral("Coloriser la liste"))
            colour = b;
    QVERIFY(colour);
    // Returns while the dialog is still open, so no answer is queued; the dialog is found as a
    // child of the page instead.
    colour->click();
    auto *dialog = page->findChild<QColorDialog *>();
    QVERIFY(dialog);
    // The dialog carries the list's name as its object name.
    QCOMPARE(dialog->objectName(), QStringLiteral("Nord"));
    // Sends the dialog's own signal, which stands for a colour picked and confirmed by the user.
    emit dialog->colorSelected(QColor(255, 128, 0));
    {
        Settings settings;
        // The store keeps eight digits with a zero pair in front: 255, 128, 0 gives ff, 80, 00 and
        // so "#00ff8000".
        QCOMPARE(settings.get_group_color(settings.get_group_id(QStringLiteral("Nord"))), QStringLiteral("#00ff8000"));
    }
    dialog->close();
    // Fetched again, since a change of colour may rebuild the lists and leave an older pointer
    // dangling.
    FavorisTableView *nord = m_f->table(QStringLiteral("Nord"));
    QVERIFY(nord);
    QCOMPARE(nord->accent_color(nord->model()->index(0, 0)), QColor(255, 128, 0));
    // The pair in front is the opacity, which Qt style sheets read first: 33 is 51 of 255, a tint
    // of 20 %. The border uses the same colour without that pair, fully opaque.
    QCOMPARE(StartPageFixture::box(nord)->styleSheet(),
             QStringLiteral("QWidget#favGroupBox { background:#33ff8000; border:0px; border-left:3px solid #ff8000; "
                            "border-radius:8px; }"));
}

void TestStartPageLists::sets()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"));
    m_f->add(QStringLiteral("Bravo"), QStringLiteral("10.0.0.2"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    QComboBox *combo = page->sets_combo();
    QCOMPARE(combo->currentText(), QStringLiteral("Défaut"));
    ModalAnswerer answers;

    QPushButton *createSet = nullptr;
    QPushButton *removeSet = nullptr;
    // Both buttons are found by tooltip. The check below stops the test before a null pointer is
    // clicked.
    for (QPushButton *b : page->central()->findChildren<QPushButton *>()) {
        if (b->toolTip() == QStringLiteral("Créer un nouveau groupe"))
            createSet = b;
        if (b->toolTip() == QStringLiteral("Supprimer le groupe"))
            removeSet = b;
    }
    QVERIFY(createSet && removeSet);
    // Removing the default set asks nothing.
    removeSet->click();
    QVERIFY(answers.seen.isEmpty());

    answers.type(QStringLiteral("Site B"));
    createSet->click();
    QCOMPARE(answers.seen.last(), QStringLiteral("Nouveau jeu de favoris | Nom du jeu de favoris"));
    QCOMPARE(Settings().get_global_favorites_groupnames(), (QStringList{"Défaut", "Site B"}));
    // A set just created becomes the current one, so the lists are empty until a favourite is
    // added to it.
    QCOMPARE(combo->currentText(), QStringLiteral("Site B"));
    QTRY_VERIFY(page->tables().isEmpty()); // the new set has no favourite
    // The same name again changes nothing.
    GlobalFavoritesManagement sets;
    // The spy watches this separate object, not the page's own; what the two have in common is the
    // store.
    QSignalSpy refreshed(&sets, &GlobalFavoritesManagement::refresh);
    sets.add_new_group(QStringLiteral("Site B"));
    QCOMPARE(refreshed.count(), 0);
    // A name whose favourites would fall among another set's is refused with its reason.
    answers.click(QStringLiteral("Fermer"));
    sets.add_new_group(QStringLiteral("Site B/Lyon"));
    QCOMPARE(refreshed.count(), 0);
    // Just the beginning is compared, since the reason follows in the same message.
    QVERIFY(answers.seen.last().startsWith(QStringLiteral("Nom refusé | Le nom « Site B/Lyon » ne peut pas être utilisé")));
    QCOMPARE(Settings().get_global_favorites_groupnames(), (QStringList{"Défaut", "Site B"}));

    // Back to the default set through the combo; the search is cleared.
    page->search_edit()->setText(QStringLiteral("alp"));
    combo->setCurrentText(QStringLiteral("Défaut"));
    // The default set is stored as an empty name; "Défaut" is what the combo shows for it.
    QCOMPARE(Settings().get_global_favorites_current_groupname(), QString());
    QTRY_COMPARE(page->tables().size(), 1);
    QCOMPARE(page->search_edit()->text(), QString());

    // A favourite moved to the other set leaves this one.
    sets.set_favorite_to_group(StartPageFixture::key_of(QStringLiteral("Alpha")), QStringLiteral("Site B"));
    // labels() reads the current set, which is still the default one, so Alpha is missing here and
    // appears after the switch below.
    QCOMPARE(StartPageFixture::labels(QString()), (QStringList{"Bravo"}));
    sets.set_selected_group(QStringLiteral("Site B"));
    QCOMPARE(StartPageFixture::labels(QString()), (QStringList{"Alpha"}));
    // To the set it is in: nothing moves, refresh all the same.
    refreshed.clear();
    sets.set_favorite_to_group(StartPageFixture::key_of(QStringLiteral("Alpha")), QStringLiteral("Site B"));
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(StartPageFixture::labels(QString()), (QStringList{"Alpha"}));

    // Removal: "Non" keeps it, "Oui" removes the name only.
    page->refreshUi();
    // The set was switched through the other object, so the combo follows only after refreshUi().
    QCOMPARE(combo->currentText(), QStringLiteral("Site B"));
    answers.queue([](QDialog *d) { qobject_cast<QMessageBox *>(d)->button(QMessageBox::No)->click(); });
    removeSet->click();
    QCOMPARE(answers.seen.last(), QStringLiteral("Supprimer le jeu de favoris | Supprimer le jeu « Site B » ? | "
                                                 "Les favoris qu'il contient ne seront plus accessibles depuis cette "
                                                 "page."));
    QCOMPARE(Settings().get_global_favorites_groupnames().size(), 2);
    answers.queue([](QDialog *d) { qobject_cast<QMessageBox *>(d)->button(QMessageBox::Yes)->click(); });
    removeSet->click();
    QCOMPARE(Settings().get_global_favorites_groupnames(), (QStringList{"Défaut"}));
    QCOMPARE(Settings().get_global_favorites_current_groupname(), QString());
    QCOMPARE(combo->currentText(), QStringLiteral("Défaut"));
    // Alpha belonged to the removed set and is not moved back to the default one.
    QCOMPARE(StartPageFixture::labels(QString()), (QStringList{"Bravo"}));
    // The stored current set is missing: the default set is taken.
    {
        Settings settings;
        settings.set_global_favorites_current_groupname(QStringLiteral("Disparu"));
    }
    page->refreshUi();
    QCOMPARE(combo->currentText(), QStringLiteral("Défaut"));
    // The page does more than show the default: it also replaces the unknown name in the store.
    QCOMPARE(Settings().get_global_favorites_current_groupname(), QString());
}

void TestStartPageLists::exportAndImport()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"));
    m_f->add(QStringLiteral("N1"), QStringLiteral("10.0.1.1"), QStringLiteral("Nord"));
    // Deletes the exported file with the directory when the test ends.
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("favoris.wzfav"));
    QStringList asked;
    // Takes the place of the file dialogs. Both prompts return the same path, so the import reads
    // what the export wrote, and the titles are kept to show which prompt was used. The lambdas
    // hold references to local variables.
    Settings::set_file_prompts([&](const QString &title, const QString &, const QString &) {
        asked << title;
        return file;
    }, [&](const QString &title, const QString &, const QString &) {
        asked << title;
        return file;
    });
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    ModalAnswerer answers;
    // Queued before the export starts, because the question holds up favoris_export() until it is
    // answered. "Tous les groupes" is offered ahead of the sets.
    answers.queue([](QDialog *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        QCOMPARE(input->comboBoxItems(), (QStringList{"Tous les groupes", "Défaut"}));
        input->setTextValue(QStringLiteral("Défaut"));
        input->accept();
    });
    page->favoris_export();
    QCOMPARE(answers.seen.last(), QStringLiteral("Sélectionnez un groupe à exporter | Groupes disponibles :"));
    QCOMPARE(asked, QStringList{"Exporter les favoris"});
    QVERIFY(QFileInfo::exists(file));

    // Into an empty store: the favourites and the list come back.
    page->close();
    // A second fixture brings a store of its own, and Settings and the static helpers read that
    // one from here on.
    StartPageFixture other;
    MainConnectionWidget *fresh = other.show();
    QVERIFY(fresh);
    // Shows that nothing of the first store is left, so what appears below comes from the file.
    QVERIFY(fresh->tables().isEmpty());
    fresh->favoris_import();
    QCOMPARE(asked.last(), QStringLiteral("Importer des favoris"));
    QCOMPARE(StartPageFixture::labels(QString()), QStringList{"Alpha"});
    QCOMPARE(StartPageFixture::labels(QStringLiteral("Nord")), QStringList{"N1"});
    // The page shows the imported lists, unnamed and "Nord", without being told to reload.
    QCOMPARE(fresh->tables().size(), 2);
    // Removes the prompts before the local variables they refer to go out of scope.
    Settings::set_file_prompts({}, {});
}

void TestStartPageLists::ensureUiBuiltTwice()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    // Counts widgets at every depth, while the layout count below covers the top level. A second
    // build that added widgets or layout items would raise one of them.
    const int children = page->central()->findChildren<QWidget *>().size();
    const int items = page->central()->layout()->count();
    page->ensureUiBuilt(-1, -1, false);
    // A call with a real size must not build anything again either.
    page->ensureUiBuilt(900, 700, false);
    QCOMPARE(page->central()->layout()->count(), items);
    QCOMPARE(page->central()->findChildren<QWidget *>().size(), children);
}

void TestStartPageLists::updateBanner()
{
    MainConnectionWidget *page = m_f->show(900, 700);
    QVERIFY(page);
    QFrame *banner = page->update_banner();
    // The banner exists from the start and stays hidden until there is something to announce.
    QVERIFY(banner && !banner->isVisible());
    QSignalSpy clicked(page, &MainConnectionWidget::update_banner_clicked);
    page->show_update_banner(QStringLiteral("version 2.1 stable"));
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->y(), 14);
    // The right edge is checked, since the width depends on the text: with 900 pixels to fill, the
    // banner has to end at 886.
    QCOMPARE(banner->x() + banner->width(), page->central()->width() - 14);
    auto *sub = banner->findChild<QLabel *>(QStringLiteral("bannerSub"));
    QCOMPARE(sub->text(), QStringLiteral("version 2.1 stable"));
    page->show_update_banner(QString());
    // Without a text just the second line goes; the buttons below still work.
    QVERIFY(!sub->isVisible());
    banner->findChild<QPushButton *>(QStringLiteral("bannerUpdate"))->click();
    QCOMPARE(clicked.count(), 1);
    banner->findChild<QPushButton *>(QStringLiteral("bannerClose"))->click();
    // The dismissal is noted at once, while the banner may take a moment to disappear, hence the
    // polling below.
    QVERIFY(page->banner_dismissed());
    QTRY_VERIFY(!banner->isVisible());
}

QTEST_MAIN(TestStartPageLists)
#include "tst_startpagelists.moc"
