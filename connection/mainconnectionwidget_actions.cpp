// A favourite's context menu on the start page and its actions: modify, mark
// for automatic connection, move to a list or a set, delete (under the PIN).
#include "mainconnectionwidget.h"

#include "externalpincode.h"
#include "favoriseditdialog.h"
#include "favorismodel.h"
#include "favoristableview.h"
#include "globalfavoritesmanagement.h"
#include "logger.h"
#include "settings.h"
#include "wztheme.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Shows the context menu of a favourite and carries out the action chosen in it.
// customMenuRequested() stores the index, key and id of the favourite under the mouse; the
// handlers run later from the menu's signals and read their target from there. They change the
// settings store, directly or through the sets manager, and the page is then reloaded. Deleting
// passes through check_favoris_delete(), which asks for the PIN if one is set and for a
// confirmation if not, before delete_selected_favoris() runs.
const char kMenuStyle[] =
    "QMenu {   background-color:#262626;   border:1px solid #3A3A3A;   border-radius:8px;   padding:6px;   "
    "color:#FFFFFF;   font-size:13px;}QMenu::item {   background-color:transparent;   padding:7px 24px 7px 30px;   "
    "border-radius:6px;}QMenu::item:selected { background-color:#2196F3; color:#FFFFFF; }QMenu::item:disabled { "
    "color:#777777; }QMenu::separator { height:1px; background:#3A3A3A; margin:5px 10px; }";
// Compared letter by letter with the stored set names, so that the menu marks this set while no
// current set is stored.
const QString kDefaultSet = QStringLiteral("D\u00e9faut");

// A name from the store as a menu text: "&" would be taken for a shortcut mark.
QString menu_text(QString text)
{
    // R&D becomes R&&D and is shown as R&D. The action's text then differs from the stored name,
    // so the handlers take the name from the action's data.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void close_box(QWidget *parent, const QString &title, const QString &text, const QString &informative)
{
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informative);
    box.addButton(MainConnectionWidget::tr("Fermer"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

// pos is in viewport coordinates, as the hit tests and mapToGlobal() below expect. A cell without
// a URL gets no menu, and the former selection then stays.
void MainConnectionWidget::customMenuRequested(QPoint pos, FavorisModel *model, FavorisTableView *view)
{
    if (!model || !view || !view->viewport()->rect().contains(pos))
        return;
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid() || model->favoris_url(index).isEmpty())
        return;
    m_selected_index = index;
    m_selected_key = model->favoris_key(index);
    m_selected_id = model->favoris_id(index);

    // popup() returns at once, so the menu lives on the heap and deletes itself on closing; one on
    // the stack would vanish at the end of this method.
    auto *menu = new QMenu(view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QLatin1String(kMenuStyle));
    connect(menu->addAction(QStringLiteral("Modifier")), &QAction::triggered, this,
            &MainConnectionWidget::favoris_modify);
    QAction *autoAction = menu->addAction(QStringLiteral("Connexion automatique"));
    autoAction->setCheckable(true);
    autoAction->setChecked(model->data(index, Qt::WhatsThisRole).toString().contains(QLatin1String("true")));
    connect(autoAction, &QAction::triggered, this, &MainConnectionWidget::favoris_auto);
    menu->addSeparator();

    Settings settings;
    QMenu *lists = menu->addMenu(QStringLiteral("Listes"));
    auto *listGroup = new QActionGroup(lists);
    listGroup->setExclusive(true);
    const QString currentList = settings.get_serv_group(m_selected_key);
    QAction *none = lists->addAction(QStringLiteral("Aucun"));
    none->setCheckable(true);
    none->setChecked(currentList.isEmpty());
    // A null QString still makes a valid QVariant, so set_list_checked() takes this data and does
    // not fall back to the text.
    none->setData(QString());
    listGroup->addAction(none);
    connect(none, &QAction::triggered, this, &MainConnectionWidget::set_list_checked);
    for (const QString &name : settings.get_group_names()) {
        QAction *action = lists->addAction(menu_text(name));
        action->setCheckable(true);
        action->setChecked(name == currentList);
        action->setData(name);
        listGroup->addAction(action);
        connect(action, &QAction::triggered, this, &MainConnectionWidget::set_list_checked);
    }

    QMenu *sets = menu->addMenu(QStringLiteral("Groupes"));
    auto *setGroup = new QActionGroup(sets);
    setGroup->setExclusive(true);
    const QString currentSet = settings.get_global_favorites_current_groupname();
    logLine(QStringLiteral("[INFO] Main connection page :: global fav current group : ") + currentSet);
    for (const QString &name : settings.get_global_favorites_groupnames()) {
        QAction *action = sets->addAction(menu_text(name));
        action->setCheckable(true);
        action->setData(name);
        action->setChecked(name == currentSet || (name == kDefaultSet && currentSet.isEmpty()));
        setGroup->addAction(action);
        connect(action, &QAction::triggered, this, &MainConnectionWidget::set_global_group_checked);
    }
    menu->addSeparator();
    connect(menu->addAction(QIcon(QStringLiteral(":/imgs/SVG/trash.svg")), QStringLiteral("Supprimer")),
            &QAction::triggered, this, &MainConnectionWidget::check_favoris_delete);
    menu->popup(view->viewport()->mapToGlobal(pos));
}

void MainConnectionWidget::favoris_auto()
{
    if (m_selected_key.isEmpty()) {
        logText("[INFO] Main connection page :: set favoris auto connect :: selected favoris is null");
        return;
    }
    logLine(QStringLiteral("[INFO] Main connection page :: set favoris auto connect :: ") + m_selected_key);
    Settings().set_favoris_auto_connect(m_selected_key);
    reloadFavoris();
}

// Puts the favourite behind the last one of the list: after a last position of 4 it gets 5. An
// empty list name stands for no list; the entry "Aucun" passes it.
void MainConnectionWidget::append_to_list(const QString &key, const QString &list)
{
    Settings settings;
    const int position = settings.get_last_group_position(list) + 1;
    settings.add_favoris_to_group(key, list, position);
}

// sender() is the chosen action only while the slot runs from that action's signal; without one
// nothing happens. The text is read just for an action that carries no data.
void MainConnectionWidget::set_list_checked(bool checked)
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!checked || !action || m_selected_key.isEmpty())
        return;
    QString list;
    if (action->data().isValid())
        list = action->data().toString();
    else if (action->text() != QLatin1String("Aucun"))
        list = action->text();
    append_to_list(m_selected_key, list);
    reloadFavoris();
}

void MainConnectionWidget::set_global_group_checked(bool checked)
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!checked || !action)
        return;
    const QString target = action->data().isValid() ? action->data().toString() : action->text();
    if (target.isEmpty())
        return;
    // There is no reload in this method: the manager's refresh() signal leads to refreshUi(), so
    // the manager must exist and be connected before it is used.
    ensure_global_favorites_management();
    if (!m_selected_key.isEmpty())
        m_global_favorites_manager->set_favorite_to_group(m_selected_key, target);
}

void MainConnectionWidget::favoris_modify()
{
    logText("[INFO] Main connection page :: favoris_modify");
    if (m_selected_key.isEmpty())
        return;
    // The Settings object lives only in the block below, so this method holds none open while the
    // dialog waits for the user; the dialog gets the values copied into data.
    FavorisEditData data;
    {
        Settings settings;
        const FavorisRecord record = settings.get_favoris(m_selected_key);
        if (record.key.isEmpty() || record.url.isEmpty()) {
            logText("[ERROR] Main connection page :: favoris_modify :: favori illisible ou sans URL");
            close_box(dialog_parent(), tr("Favori incomplet"),
                      tr("Ce favori ne contient pas d'adresse de connexion valide.\nIl ne peut pas être modifié ; "
                         "supprimez-le puis reconnectez-vous au serveur."),
                      QString());
            return;
        }
        data.name = record.label;
        data.login = record.login;
        const QUrl url(record.url);
        data.login_from_key = QUrlQuery(url).hasQueryItem(QStringLiteral("key"));
        // The URL is the first source of the address; if it is invalid or has no host, the
        // separately stored fields are used. QUrl::port() is -1 when the URL names no port, which
        // leaves the text empty; port 8443 gives "8443".
        if (url.isValid() && !url.host().isEmpty()) {
            data.scheme = url.scheme();
            data.address = url.host();
            data.port = url.port() > 0 ? QString::number(url.port()) : QString();
        } else {
            data.address = record.address;
            data.port = record.port;
            data.scheme = record.https ? QStringLiteral("https") : QString();
        }
        data.auto_connect = record.auto_connect.contains(QLatin1String("true"));
        data.group = settings.get_serv_group(m_selected_key);
        data.groups = settings.get_group_names();
        data.other_names = settings.get_favoris_labels(m_selected_key);
    }

    FavorisEditDialog dialog(data, dialog_parent());
    if (dialog.exec() != QDialog::Accepted)
        return;

    // A new endpoint can give the favourite a new key, so the later steps use this copy. Name and
    // automatic connection are written under the old key first; the list follows last, under the
    // key that is then valid.
    QString key = m_selected_key;
    {
        Settings settings;
        if (dialog.nameChanged())
            settings.set_favoris_label(key, dialog.name());
        if (dialog.autoConnectChanged())
            settings.set_favoris_auto_connect(key);
        if (dialog.endpointChanged()) {
            // Has to be looked up before the endpoint changes, from the old address and login;
            // set_serv_migrate_from() then records it under the new key.
            const QString oldScope = settings.find_server_scoped_key(data.address, data.login);
            const QString newKey = settings.set_favoris_endpoint(key, dialog.address(), dialog.port());
            if (!newKey.isEmpty()) {
                key = newKey;
                if (!oldScope.isEmpty())
                    settings.set_serv_migrate_from(key, oldScope);
            } else {
                // An empty key means the new address was not stored. Changes of name and automatic
                // connection made above are kept, and key still names the old entry, so a list
                // change below still applies.
                QMessageBox box(dialog_parent());
                box.setWindowModality(Qt::ApplicationModal);
                box.setStyleSheet(WzTheme::dialogStyleSheet());
                box.setWindowTitle(tr("Adresse non enregistrée"));
                box.setText(tr("L'adresse de ce favori n'a pas pu être modifiée."));
                box.setInformativeText(tr("Un autre favori utilise peut-être déjà cette adresse avec le même "
                                          "identifiant."));
                box.addButton(tr("Fermer"), QMessageBox::AcceptRole);
                box.exec();
            }
        }
    }
    if (dialog.groupChanged() && !key.isEmpty())
        append_to_list(key, dialog.selectedGroup());
    // The selected key may have been replaced above. Once it is cleared, the handlers do nothing
    // until a favourite is selected again.
    m_selected_key.clear();
    m_selected_id.clear();
    reload_tables_favoris();
}

void MainConnectionWidget::check_favoris_delete()
{
    if (m_selected_key.isEmpty())
        return;
    const FavorisRecord record = Settings().get_favoris(m_selected_key);
    const QString display = record.label.trimmed().isEmpty()
        ? tr("ce favori")
        : QStringLiteral("\u00ab ") + record.label + QStringLiteral(" \u00bb");
    // The unreadable case is tested first, so that it cannot pass for an empty PIN, which leads to
    // a mere confirmation. A set PIN has to be typed, and that branch returns before the
    // confirmation box.
    const ExternalPincode pin;
    if (pin.is_unreadable()) {
        // A PIN file that cannot be read still protects: nothing is deleted.
        logText("[WARN] Main connection page :: check_favoris_delete :: code de sécurité illisible");
        close_box(dialog_parent(), tr("Suppression protégée"), tr("Le code de sécurité ne peut pas être lu."),
                  tr("Contactez votre administrateur."));
        return;
    }
    if (!pin.get_pincode().isEmpty()) {
        QInputDialog dialog(dialog_parent());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setStyleSheet(WzTheme::dialogStyleSheet());
        dialog.setWindowTitle(tr("Suppression protégée"));
        dialog.setLabelText(tr("Saisissez le code de sécurité pour supprimer %1.").arg(display));
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setOkButtonText(tr("Supprimer"));
        dialog.setCancelButtonText(tr("Annuler"));
        // The label shows the stored name; as plain text, a name with angle brackets is not read
        // as markup. The loop comes after setLabelText() because the label must exist by then.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        if (dialog.exec() == QDialog::Accepted)
            check_pin_code(dialog.textValue());
        return;
    }
    logText("[INFO] Main connection page :: demande de confirmation de suppression");
    QMessageBox box(dialog_parent());
    box.setWindowModality(Qt::ApplicationModal);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setWindowTitle(tr("Supprimer le favori"));
    box.setTextFormat(Qt::PlainText);
    box.setText(tr("Supprimer %1 ?").arg(display));
    box.setInformativeText(tr("Cette action est définitive."));
    QPushButton *cancel = box.addButton(tr("Annuler"), QMessageBox::RejectRole);
    QPushButton *remove = box.addButton(tr("Supprimer"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("danger"));
    // Makes Enter cancel; Escape does the same through the reject role. Deleting takes a
    // deliberate choice of the other button.
    box.setDefaultButton(cancel);
    box.exec();
    if (box.clickedButton() == remove)
        delete_selected_favoris();
}

// Reads the PIN again and does not rely on the caller, as this is a public slot. With no PIN set
// it returns without deleting, since that case belongs to the confirmation box. The comparison is
// exact: case and spaces count.
void MainConnectionWidget::check_pin_code(QString code)
{
    const ExternalPincode pin;
    if (pin.is_unreadable()) {
        logText("[WARN] Main connection page :: check_pin_code :: code de sécurité illisible");
        close_box(dialog_parent(), tr("Suppression protégée"), tr("Le code de sécurité ne peut pas être lu."),
                  tr("Contactez votre administrateur."));
        return;
    }
    if (pin.get_pincode().isEmpty())
        return;
    if (code != pin.get_pincode()) {
        logText("[INFO] Main connection page :: check_pin_code :: code non valide");
        close_box(dialog_parent(), tr("Code incorrect"), tr("Le code de sécurité est incorrect."),
                  tr("Contactez votre administrateur."));
        return;
    }
    delete_selected_favoris();
}

// Tries the key first, and the id if there is no key or the removal by key fails. The page is
// reloaded only after a removal that succeeded, and the temporary Settings is destroyed before the
// reload starts.
void MainConnectionWidget::delete_selected_favoris()
{
    logText("[INFO] Main connection page :: favoris delete");
    if (!m_selected_key.isEmpty() && Settings().remove_favoris(m_selected_key)) {
        reloadFavoris();
        return;
    }
    if (!m_selected_id.isEmpty()) {
        logLine(QStringLiteral("[INFO] Main connection page ::delete at :: ") + m_selected_id);
        if (Settings().remove_favoris_with_id(m_selected_id))
            reloadFavoris();
    }
}
