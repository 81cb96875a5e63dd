// A favourite's context menu: modify, automatic connection, lists, sets and
// deletion under the deployment's PIN.
#include "favoriseditdialog.h"
#include "modalanswerer.h"
#include "startpagefixture.h"
#include "textcipher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>

namespace {

// The menu of a card, opened the way a right click opens it.
QMenu *open_menu(MainConnectionWidget *page, FavorisTableView *table, const QString &label)
{
    // A label that is not in the table gives null, as does a request that leaves no menu visible.
    const QModelIndex cell = StartPageFixture::find(table, label);
    if (!cell.isValid())
        return nullptr;
    page->customMenuRequested(table->visualRect(cell).center(), StartPageFixture::model(table), table);
    QMenu *menu = nullptr;
    // Menus from earlier calls may still be children of the table, so only a visible one counts.
    // The search runs after the request has returned, which works because opening the menu does
    // not block.
    for (QMenu *m : table->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        if (m->isVisible())
            menu = m;
    return menu;
}

// Searches depth first and returns the first exact match, or null. An entry is compared before its
// submenu is entered, so "Listes" gives the entry that owns the submenu, while "Nord" is found
// inside it. Texts are compared as stored: a list called "Nord & Est" has to be asked for as "Nord
// && Est".
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *found = action(a->menu(), text))
                return found;
    }
    return nullptr;
}

} // namespace

class TestStartPageActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuContents();
    void autoConnectMark();
    void moveToList();
    void deletion_data();
    void deletion();
    void modify();
    void modifyRefusedAddress();

private:
    void writePin(const QByteArray &content);
    QTemporaryDir m_work;
    QString m_previous;
    // Built anew by init() for each test and each data row and dropped by cleanup(), so no page or
    // favourite is carried over.
    std::unique_ptr<StartPageFixture> m_f;
};

void TestStartPageActions::initTestCase()
{
    // "external/pin.conf" is read relative to the working folder.
    m_previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_work.path()));
}

void TestStartPageActions::init()
{
    // init() runs before every data row. Without this a row that expects no PIN would find the
    // file written by an earlier row.
    QFile::remove(m_work.filePath(QStringLiteral("external/pin.conf")));
    m_f = std::make_unique<StartPageFixture>();
}

void TestStartPageActions::cleanup()
{
    // Dropped here and not left to the next init(): assigning a new fixture there would build it
    // while the old one still existed.
    m_f.reset();
}

// The file lands under m_work, which initTestCase() made the working folder, so the relative path
// used by the page leads to it. The QFile destructor closes the file on return, so the content is
// complete before the page is shown.
void TestStartPageActions::writePin(const QByteArray &content)
{
    QDir(m_work.path()).mkpath(QStringLiteral("external"));
    QFile file(m_work.filePath(QStringLiteral("external/pin.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestStartPageActions::menuContents()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"), QStringLiteral("Nord & Est"));
    {
        Settings settings;
        // Adds a list without favourites, to show that empty lists are offered as targets too.
        settings.add_new_group(QStringLiteral("Sud"));
        settings.set_global_favorites_groupnames({QStringLiteral("Défaut"), QStringLiteral("Site B")});
    }
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    FavorisTableView *table = m_f->table(QStringLiteral("Nord & Est"));
    // An empty cell gives no menu.
    page->customMenuRequested(StartPageFixture::cell(table, 0, 2), StartPageFixture::model(table), table);
    QVERIFY(table->findChildren<QMenu *>().isEmpty());
    QMenu *menu = open_menu(page, table, QStringLiteral("Alpha"));
    QVERIFY(menu);
    QStringList items;
    for (QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"Modifier", "Connexion automatique", "-", "Listes", "Groupes", "-", "Supprimer"}));
    QMenu *lists = action(menu, QStringLiteral("Listes"))->menu();
    QStringList listItems;
    for (QAction *a : lists->actions())
        listItems << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
    // A "&" in a list name is shown, not taken for a shortcut.
    QCOMPARE(listItems, (QStringList{"Aucun", "Nord && Est *", "Sud"}));
    QMenu *sets = action(menu, QStringLiteral("Groupes"))->menu();
    QCOMPARE(sets->actions().first()->text(), QStringLiteral("Défaut"));
    QVERIFY(sets->actions().first()->isChecked());
    // Opening the menu is enough to select the favourite; no action has been triggered yet.
    QCOMPARE(page->selected_key(), StartPageFixture::key_of(QStringLiteral("Alpha")));
    // Another set: the favourite leaves this one and its list.
    action(sets, QStringLiteral("Site B"))->trigger();
    QCOMPARE(StartPageFixture::labels(QStringLiteral("Nord & Est")), QStringList());
    {
        Settings settings;
        // The labels are read from the current set, so the moved favourite shows up only after
        // switching to "Site B". It arrives there outside any list, which the empty list name
        // stands for.
        settings.set_global_favorites_current_groupname(QStringLiteral("Site B"));
    }
    QCOMPARE(StartPageFixture::labels(QString()), QStringList{"Alpha"});
}

void TestStartPageActions::autoConnectMark()
{
    const QString a = m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"));
    const QString b = m_f->add(QStringLiteral("Bravo"), QStringLiteral("10.0.0.2"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    FavorisTableView *table = m_f->table(QString());
    // The mark is stored as the text "true", not as a bool.
    action(open_menu(page, table, QStringLiteral("Alpha")), QStringLiteral("Connexion automatique"))->trigger();
    QCOMPARE(Settings().get_favoris(a).auto_connect, QStringLiteral("true"));
    QMenu *menu = open_menu(page, table, QStringLiteral("Bravo"));
    // This menu is opened after Alpha was marked and must show the state of Bravo, not that of the
    // last change.
    QVERIFY(!action(menu, QStringLiteral("Connexion automatique"))->isChecked());
    action(menu, QStringLiteral("Connexion automatique"))->trigger();
    // One favourite of a set at most.
    QVERIFY(!Settings().get_favoris(a).auto_connect.contains(QLatin1String("true")));
    QCOMPARE(Settings().get_favoris(b).auto_connect, QStringLiteral("true"));
    // The favourites fill the row from left to right, Alpha at column 0 and Bravo at column 1. The
    // cell keeps the mark under WhatsThisRole, so this checks that the table follows the store.
    QCOMPARE(StartPageFixture::model(table)->index(0, 1).data(Qt::WhatsThisRole).toString(), QStringLiteral("true"));
}

void TestStartPageActions::moveToList()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"));
    m_f->add(QStringLiteral("N1"), QStringLiteral("10.0.1.1"), QStringLiteral("Nord"));
    m_f->add(QStringLiteral("N2"), QStringLiteral("10.0.1.2"), QStringLiteral("Nord"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    // The table is asked for again at each step, because a move may change what the page shows.
    // The target is appended to: N1, N2 becomes N1, N2, Alpha.
    action(open_menu(page, m_f->table(QString()), QStringLiteral("Alpha")), QStringLiteral("Nord"))->trigger();
    QCOMPARE(StartPageFixture::labels(QStringLiteral("Nord")), (QStringList{"N1", "N2", "Alpha"}));
    // Its own list again: to the end of it.
    action(open_menu(page, m_f->table(QStringLiteral("Nord")), QStringLiteral("N1")), QStringLiteral("Nord"))
        ->trigger();
    // Choosing the list a favourite is already in takes it out and appends it, so N1 goes from
    // first to last.
    QCOMPARE(StartPageFixture::labels(QStringLiteral("Nord")), (QStringList{"N2", "Alpha", "N1"}));
    action(open_menu(page, m_f->table(QStringLiteral("Nord")), QStringLiteral("N2")), QStringLiteral("Aucun"))
        ->trigger();
    // "Aucun" takes the favourite out of its list. Alpha left this place in the first step, so N2
    // stands alone.
    QCOMPARE(StartPageFixture::labels(QString()), QStringList{"N2"});
}

void TestStartPageActions::deletion_data()
{
    QTest::addColumn<QByteArray>("pin");   // content of external/pin.conf; "-" for no file
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("replies"); // button to click, or "type:<text>", or "cancel"
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("deleted");
    // Encrypted with the deployer key, so the row holds what a deployed PIN file would contain and
    // the page has to decrypt it before comparing.
    const QByteArray pin = TextCipher(TextCipher::deployerKey()).encryptToBase64(QStringLiteral("Abc123")).toUtf8();
    const QString confirm = QStringLiteral("Supprimer le favori | Supprimer « Alpha » ? | Cette action est définitive.");
    // Texts of a dialog are joined with " | " in the order title, text, further text; "(password)"
    // stands for a masked input field.
    const QString ask = QStringLiteral("Suppression protégée | Saisissez le code de sécurité pour supprimer « Alpha ». "
                                       "| (password)");
    QTest::newRow("no PIN, confirmed") << QByteArray("-") << "Alpha" << QStringList{"Supprimer"}
                                       << QStringList{confirm} << true;
    QTest::newRow("no PIN, cancelled") << QByteArray("-") << "Alpha" << QStringList{"Annuler"}
                                       << QStringList{confirm} << false;
    QTest::newRow("no label") << QByteArray("-") << "" << QStringList{"Supprimer"}
                              << QStringList{"Supprimer le favori | Supprimer ce favori ? | Cette action est "
                                             "définitive."}
                              << true;
    // The tags must appear literally in the question, so a label is not rendered as rich text.
    QTest::newRow("label shown as typed") << QByteArray("-") << "<i>Alpha</i>" << QStringList{"Annuler"}
                                          << QStringList{"Supprimer le favori | Supprimer « <i>Alpha</i> » ? | Cette "
                                                         "action est définitive."}
                                          << false;
    QTest::newRow("right PIN") << pin << "Alpha" << QStringList{"type:Abc123"} << QStringList{ask} << true;
    // The comparison respects case: "abc123" does not match "Abc123". A second dialog then reports
    // the wrong code, so this row needs two replies.
    QTest::newRow("PIN in other case") << pin << "Alpha" << QStringList{"type:abc123", "Fermer"}
                                       << QStringList{ask, "Code incorrect | Le code de sécurité est incorrect. | "
                                                           "Contactez votre administrateur."}
                                       << false;
    QTest::newRow("PIN dialog cancelled") << pin << "Alpha" << QStringList{"cancel"} << QStringList{ask} << false;
    // A PIN file that cannot be decrypted blocks the deletion instead of counting as no PIN. The
    // code is not even asked for, so the notice is the only dialog.
    QTest::newRow("PIN file unreadable") << QByteArray("not a cipher text\n") << "Alpha" << QStringList{"Fermer"}
                                         << QStringList{"Suppression protégée | Le code de sécurité ne peut pas être "
                                                        "lu. | Contactez votre administrateur."}
                                         << false;
}

void TestStartPageActions::deletion()
{
    QFETCH(QByteArray, pin);
    QFETCH(QString, label);
    // "-" writes nothing, and init() has already removed any older file.
    if (pin != "-")
        writePin(pin);
    const QString key = m_f->add(label, QStringLiteral("10.0.0.1"));
    // A second favourite that must survive in every row, so that deleting too much is noticed as
    // well.
    m_f->add(QStringLiteral("Autre"), QStringLiteral("10.0.0.2"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    ModalAnswerer dialogs;
    QFETCH(QStringList, replies);
    // Replies are queued before the action is triggered, because a modal dialog may hold up
    // trigger() until it is answered. "type:Abc123" loses its five-character prefix and types
    // "Abc123"; any other word except "cancel" is the text of a button.
    for (const QString &reply : replies) {
        if (reply.startsWith(QLatin1String("type:")))
            dialogs.type(reply.mid(5));
        else if (reply == QLatin1String("cancel"))
            dialogs.reject();
        else
            dialogs.click(reply);
    }
    QMenu *menu = open_menu(page, m_f->table(QString()), label);
    QVERIFY(menu);
    action(menu, QStringLiteral("Supprimer"))->trigger();
    QTRY_COMPARE(dialogs.seen.size(), replies.size());
    // Leaves time for a dialog too many to open, so that it would appear in the exact comparison
    // that follows.
    QTest::qWait(50);
    QTEST(dialogs.seen, "shown");
    QFETCH(bool, deleted);
    QCOMPARE(Settings().get_favoris_keys().contains(key), !deleted);
    QCOMPARE(StartPageFixture::labels(QString()).contains(QStringLiteral("Autre")), true);
    QCOMPARE(StartPageFixture::model(m_f->table(QString()))->rowCount() * 3 > 0, true);
    // The store was checked above; this checks that the table on the page agrees with it.
    QCOMPARE(StartPageFixture::find(m_f->table(QString()), label).isValid(), !deleted);
}

// Fills the edit dialog: name, address, port, list and the auto-connect box.
static ModalAnswerer::Answer edit(const QString &name, const QString &address, const QString &port,
                                  const QString &list, bool autoConnect)
{
    // Captures by value, because the function runs only when the dialog opens, long after the
    // arguments of edit() are gone.
    return [=](QDialog *d) {
        auto *dialog = qobject_cast<FavorisEditDialog *>(d);
        // A dialog of another kind is closed rather than left open, which would keep the test
        // waiting.
        if (!dialog) {
            d->reject();
            return;
        }
        dialog->nameEdit()->setText(name);
        // setText() emits textChanged but not textEdited, so the signal is sent by hand to make
        // the dialog react as it does to typing.
        emit dialog->nameEdit()->textEdited(name);
        dialog->addressEdit()->setText(address);
        emit dialog->addressEdit()->textEdited(address);
        dialog->portEdit()->setText(port);
        emit dialog->portEdit()->textEdited(port);
        // The box entries carry the list name as data, with an empty name for no list. For an
        // unknown name findData() gives -1, which selects nothing.
        dialog->groupBox()->setCurrentIndex(dialog->groupBox()->findData(list));
        dialog->autoConnectBox()->setChecked(autoConnect);
        // click() does nothing on a disabled button, so the edits above must have enabled it;
        // otherwise the dialog stays open.
        dialog->saveButton()->click();
    };
}

void TestStartPageActions::modify()
{
    const QString key = m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"), QString(),
                                 QStringLiteral("https://10.0.0.1:8443/index.php?key=k"));
    m_f->add(QStringLiteral("N1"), QStringLiteral("10.0.1.1"), QStringLiteral("Nord"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    ModalAnswerer dialogs;
    QString subtitle;
    // Capturing by reference works here because the dialog is answered while trigger() is still
    // running, within the life of these locals.
    dialogs.queue([&](QDialog *d) {
        auto *dialog = qobject_cast<FavorisEditDialog *>(d);
        QVERIFY(dialog);
        subtitle = dialog->subtitleLabel()->text();
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Alpha"));
        QCOMPARE(dialog->portEdit()->text(), QStringLiteral("8443"));
        // Nothing has been changed yet, so there is nothing to save.
        QVERIFY(!dialog->saveButton()->isEnabled());
        edit(QStringLiteral("Alpha 2"), QStringLiteral("10.0.0.9"), QStringLiteral("8443"), QStringLiteral("Nord"),
             true)(d);
    });
    action(open_menu(page, m_f->table(QString()), QStringLiteral("Alpha")), QStringLiteral("Modifier"))->trigger();
    QCOMPARE(dialogs.seen.size(), 1);
    // The subtitle shows scheme, host and port followed by the login; the path and the query of
    // the stored URL are left out.
    QCOMPARE(subtitle, QStringLiteral("https://10.0.0.1:8443 — admin"));
    const QString moved = StartPageFixture::key_of(QStringLiteral("Alpha 2"));
    QVERIFY(!moved.isEmpty());
    QVERIFY(!Settings().get_favoris_keys().contains(key));
    const FavorisRecord record = Settings().get_favoris(moved);
    QCOMPARE(record.auto_connect, QStringLiteral("true"));
    QVERIFY(record.url.contains(QLatin1String("10.0.0.9:8443")));
    QCOMPARE(StartPageFixture::labels(QStringLiteral("Nord")), (QStringList{"N1", "Alpha 2"}));
    // The selected key was the old one, so the selection is emptied rather than left pointing at a
    // missing record.
    QCOMPARE(page->selected_key(), QString());
    // Only the list: the key stays as it was after the move.
    dialogs.queue(edit(QStringLiteral("Alpha 2"), QStringLiteral("10.0.0.9"), QStringLiteral("8443"), QString(),
                       true));
    action(open_menu(page, m_f->table(QStringLiteral("Nord")), QStringLiteral("Alpha 2")),
           QStringLiteral("Modifier"))->trigger();
    QCOMPARE(StartPageFixture::labels(QString()), QStringList{"Alpha 2"});
}

void TestStartPageActions::modifyRefusedAddress()
{
    m_f->add(QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"));
    m_f->add(QStringLiteral("Bravo"), QStringLiteral("10.0.0.2"));
    MainConnectionWidget *page = m_f->show();
    QVERIFY(page);
    ModalAnswerer dialogs;
    // An address the store cannot take: refused, the new name kept.
    dialogs.queue(edit(QStringLiteral("Alpha bis"), QStringLiteral("mauvaise adresse"), QString(), QString(), false));
    // Answers the notice that follows the edit dialog; replies are used in the order they were
    // queued.
    dialogs.click(QStringLiteral("Fermer"));
    action(open_menu(page, m_f->table(QString()), QStringLiteral("Alpha")), QStringLiteral("Modifier"))->trigger();
    QTRY_COMPARE(dialogs.seen.size(), 2);
    QCOMPARE(dialogs.seen.at(1), QStringLiteral("Adresse non enregistrée | L'adresse de ce favori n'a pas pu être "
                                                "modifiée. | Un autre favori utilise peut-être déjà cette adresse "
                                                "avec le même identifiant."));
    // The name is saved even though the address was refused, and the favourite keeps its place
    // before Bravo.
    QCOMPARE(StartPageFixture::labels(QString()), (QStringList{"Alpha bis", "Bravo"}));
}

QTEST_MAIN(TestStartPageActions)
#include "tst_startpageactions.moc"
