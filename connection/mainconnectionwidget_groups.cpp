// The start page's list management (create, colour, delete, export a list)
// and the favourites export and import of the bottom bar.
#include "mainconnectionwidget.h"

#include "logger.h"
#include "settings.h"
#include "wztheme.h"

#include <QColorDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

QString MainConnectionWidget::stored_group_color(const QColor &color)
{
    QString name = color.name(QColor::HexRgb).toLower();
    return name.replace(0, 1, QStringLiteral("#00"));
}

void MainConnectionWidget::create_new_group()
{
    logText("[INFO] Main connection page ::create_new_group");
    QInputDialog dialog(dialog_parent());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setStyleSheet(WzTheme::dialogStyleSheet());
    dialog.setWindowTitle(tr("Nouvelle liste"));
    dialog.setLabelText(tr("Nom de la liste"));
    dialog.setTextValue(QString());
    if (dialog.exec() == QDialog::Accepted)
        add_new_group(dialog.textValue());
}

void MainConnectionWidget::add_new_group(QString value)
{
    logLine(QStringLiteral("[INFO] Main connection page ::add_new_group + ") + value);
    if (value.isEmpty())
        return;
    {
        Settings settings;
        if (settings.get_group_names().contains(value)) {
            QMessageBox box(dialog_parent());
            box.setWindowModality(Qt::ApplicationModal);
            box.setStyleSheet(WzTheme::dialogStyleSheet());
            box.setWindowTitle(tr("Nom déjà utilisé"));
            box.setText(tr("Une liste porte déjà ce nom."));
            box.setStandardButtons(QMessageBox::Ok);
            box.exec();
            return;
        }
        settings.add_new_group(value);
        settings.set_group_color(settings.get_group_id(value), stored_group_color(QColor(0, 0, 0)));
    }
    rebuild_groups();
    reloadFavoris();
}

void MainConnectionWidget::color_group()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    auto *dialog = new QColorDialog(dialog_parent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(button->objectName());
    connect(dialog, &QColorDialog::colorSelected, this, &MainConnectionWidget::set_color_to_group);
    dialog->show();
}

void MainConnectionWidget::set_color_to_group(QColor color)
{
    auto *dialog = qobject_cast<QColorDialog *>(sender());
    if (!dialog)
        return;
    const QString list = dialog->objectName();
    logLine(QStringLiteral("[INFO] Main connection page ::set_color_to_group + ") + list);
    logLine(QStringLiteral("[INFO] Main connection page ::set_color_to_group + ") + color.name());
    {
        Settings settings;
        settings.set_group_color(settings.get_group_id(list), stored_group_color(color));
    }
    rebuild_groups();
    reloadFavoris();
}

void MainConnectionWidget::delete_group()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString list = button->objectName();
    logLine(QStringLiteral("[INFO] Main connection page :: delete group ") + list);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"),
                    QStringLiteral("Souhaitez-vous vraiment supprimer la liste \"") + list + QStringLiteral("\" ?"),
                    QMessageBox::Yes | QMessageBox::No, dialog_parent());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes || list.isEmpty())
        return;
    {
        Settings settings;
        logLine(QStringLiteral("[INFO] Main connection page :: delete group :: group_id ")
                + settings.get_group_id(list));
        // In their order in the list: the store hands the keys in stored order.
        QList<QPair<int, QString>> members;
        for (const QString &key : settings.get_favoris_list_for_group(list))
            members.append({settings.get_favoris(key).group_position, key});
        std::stable_sort(members.begin(), members.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        int position = settings.get_last_group_position(QString()) + 1;
        for (const auto &member : members)
            settings.add_favoris_to_group(member.second, QString(), position++);
        settings.remove_child(list);
    }
    rebuild_groups();
    reloadFavoris();
}

void MainConnectionWidget::export_group()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString list = button->objectName();
    logLine(QStringLiteral("[INFO] Main connection page :: export group :: ") + list);
    QString suffix;
    {
        Settings settings;
        suffix = Settings::favoris_set_suffix(settings.get_global_favorites_current_groupname());
    }
    Settings::export_settings(suffix, QStringLiteral("favoris"), list);
}

void MainConnectionWidget::favoris_export()
{
    logText("[INFO] Main connection page :: favoris export");
    QStringList items{QStringLiteral("Tous les groupes")};
    items += Settings().get_global_favorites_groupnames();
    QInputDialog dialog(dialog_parent());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setStyleSheet(WzTheme::dialogStyleSheet());
    dialog.setWindowTitle(QStringLiteral("Sélectionnez un groupe à exporter"));
    dialog.setLabelText(QStringLiteral("Groupes disponibles :"));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = dialog.textValue();
    if (chosen.isEmpty())
        return;
    Settings::export_settings(Settings::favoris_set_suffix(chosen), QStringLiteral("favoris"), QString());
}

void MainConnectionWidget::favoris_import()
{
    logText("[INFO] Main connection page :: favoris import");
    Settings::import_settings();
    Settings().patch_position(QString());
    rebuild_groups();
    reloadFavoris();
}
