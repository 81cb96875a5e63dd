/*
 * Asks the workspace questions and shows the workspace results in modal message boxes. Each method
 * builds its box on the stack, blocks in exec() and, for a question, returns the pressed button
 * and the check box state as a Choice. Nothing is stored between calls.
 */
#include "messageboxworkspaceprompter.h"

#include "dialogplacement.h"

#include "wztheme.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

void MessageBoxWorkspacePrompter::show_result(const Notice &notice)
{
    QMessageBox box;
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    // An icon other than Warning is shown as Information.
    box.setIcon(notice.icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setText(notice.text);
    box.setInformativeText(notice.informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    DialogPlacement::over_main_window(&box);
    box.exec();
}

UserWorkspacePrompter::Choice MessageBoxWorkspacePrompter::ask_restore(QWidget *parent)
{
    QMessageBox box(parent);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    // Set before the box is shown, because changing the window flags of a visible widget hides it.
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("Espace de travail utilisateur"));
    box.setInformativeText(QStringLiteral("Souhaitez-vous recharger votre précédent espace de travail ?"));
    box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    QPushButton *yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    auto *always = new QCheckBox(QStringLiteral("Toujours charger cet espace de travail automatiquement"));
    always->setChecked(false);
    // The box takes ownership of the check box, so its state must be read before the box goes out
    // of scope.
    box.setCheckBox(always);
    // The flag above makes it a window of its own, which Qt no longer centres over its parent.
    DialogPlacement::over_main_window(&box);
    box.exec();
    Choice choice;
    // Closing the box without pressing "Oui" counts as a refusal. The check mark is reported
    // separately, so accepted can be false while checked is true.
    choice.accepted = box.clickedButton() == yes;
    choice.checked = always->isChecked();
    return choice;
}

UserWorkspacePrompter::Choice MessageBoxWorkspacePrompter::ask_save(QWidget *parent, bool autoload)
{
    QMessageBox box(parent);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setIcon(QMessageBox::Question);
    box.setText(QStringLiteral("Espace de travail"));
    box.setInformativeText(QStringLiteral("Enregistrer l'espace de travail actuel ?"));
    auto *check = new QCheckBox(QStringLiteral("Charger cet espace de travail automatiquement à la connexion"));
    // The caller's autoload value is the starting state, so an untouched box hands the same value
    // back in checked.
    check->setChecked(autoload);
    box.setCheckBox(check);
    box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    QPushButton *save = box.addButton(QStringLiteral("Enregistrer"), QMessageBox::AcceptRole);
    box.exec();
    Choice choice;
    choice.accepted = box.clickedButton() == save;
    choice.checked = check->isChecked();
    return choice;
}
