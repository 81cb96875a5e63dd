/*
 * Creates, selects and removes named sets of favourites and moves favourites between them. The
 * list of names and the current name live in Settings, not in this object; a change is written
 * there first and then announced with refresh(), so listeners read the new state. The default set
 * is stored as an empty current name and cannot be removed.
 */
#include "globalfavoritesmanagement.h"

#include "dialogplacement.h"

#include "logger.h"
#include "settings.h"
#include "wztheme.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {
const QString kDefaultSet = QStringLiteral("D\u00e9faut");
}

GlobalFavoritesManagement::GlobalFavoritesManagement() = default;

// Accepts the stored empty name and both labels, so a set carrying either label is treated as the
// default one.
bool GlobalFavoritesManagement::is_default_set(const QString &name)
{
    return name.isEmpty() || name == QLatin1String("Default") || name == kDefaultSet;
}

void GlobalFavoritesManagement::create_new_group()
{
    logText("[INFO] Global favorites management :: create new group");
    QInputDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(tr("Nouveau jeu de favoris"));
    dialog.setLabelText(tr("Nom du jeu de favoris"));
    dialog.setTextValue(QString());
    dialog.setStyleSheet(WzTheme::dialogStyleSheet());
    DialogPlacement::over_main_window(&dialog);
    if (dialog.exec() == QDialog::Accepted)
        add_new_group(dialog.textValue());
}

void GlobalFavoritesManagement::add_new_group(QString name)
{
    Settings settings;
    QStringList names = settings.get_global_favorites_groupnames();
    // A name already in the list changes nothing, not even the selection.
    if (names.contains(name))
        return;
    // A name whose keys would mix with another set's favourites is refused.
    const QString reason = settings.favoris_set_name_error(name);
    if (!reason.isEmpty()) {
        logLine(QStringLiteral("[WARN] Global favorites management :: set refused :: ") + reason);
        QMessageBox box;
        box.setWindowModality(Qt::ApplicationModal);
        box.setStyleSheet(WzTheme::dialogStyleSheet());
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Nom refusé"));
        // Plain text, so that markup inside the reason is shown and not interpreted.
        box.setTextFormat(Qt::PlainText);
        box.setText(reason);
        box.addButton(tr("Fermer"), QMessageBox::AcceptRole);
        DialogPlacement::over_main_window(&box);
        box.exec();
        return;
    }
    names.append(name);
    settings.set_global_favorites_groupnames(names);
    settings.set_global_favorites_current_groupname(name);
    emit refresh();
}

void GlobalFavoritesManagement::set_selected_group(QString name)
{
    logLine(QStringLiteral("[INFO] Global favorites management :: set selected group : ") + name);
    Settings settings;
    settings.set_global_favorites_current_groupname(is_default_set(name) ? QString() : name);
    emit refresh();
}

void GlobalFavoritesManagement::remove_current_group()
{
    // The name is read in its own block so that this method holds no Settings instance while the
    // question waits.
    QString name;
    {
        Settings settings;
        name = settings.get_global_favorites_current_groupname();
    }
    if (is_default_set(name))
        return;
    logLine(QStringLiteral("[INFO] Global favorites management :: remove current group ") + name);
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(tr("Supprimer le jeu de favoris"));
    box.setTextFormat(Qt::PlainText);
    box.setText(tr("Supprimer le jeu \u00ab %1 \u00bb ?").arg(name));
    box.setInformativeText(tr("Les favoris qu'il contient ne seront plus accessibles depuis cette page."));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    DialogPlacement::over_main_window(&box);
    if (box.exec() != QMessageBox::Yes)
        return;
    Settings settings;
    // Read again after the question, since the list may have changed while it was open; a name
    // already gone ends the removal.
    QStringList names = settings.get_global_favorites_groupnames();
    if (!names.contains(name))
        return;
    // Only the name goes, and the default set becomes current; the favourites stored under it are
    // not deleted here.
    names.removeAll(name);
    settings.set_global_favorites_groupnames(names);
    settings.set_global_favorites_current_groupname(QString());
    emit refresh();
}

void GlobalFavoritesManagement::set_favorite_to_group(QString key, QString target)
{
    {
        Settings settings;
        logLine(QStringLiteral("[INFO] Global favorites management :: move favorite from ")
                + settings.get_global_favorites_current_groupname() + QStringLiteral(" to ") + target);
        // The block ends before refresh(), which is emitted whatever the move did.
        settings.move_favoris_to_set(key, target);
    }
    emit refresh();
}
