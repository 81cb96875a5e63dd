#pragma once

#include <QString>

class QWidget;

// The modal boxes of the workspace save and restore, behind an interface so
// that tests answer them. The program uses MessageBoxWorkspacePrompter.
class UserWorkspacePrompter
{
public:
    enum class Icon { Information, Warning, Question };

    struct Notice
    {
        Icon icon = Icon::Information;
        QString text;
        QString informativeText;
    };

    struct Choice
    {
        bool accepted = false; // "Enregistrer" or "Oui"
        bool checked = false;  // the box's check box
    };

    virtual ~UserWorkspacePrompter() = default;

    // The outcome of a save: one OK button, no parent; returns once closed.
    virtual void show_result(const Notice &notice) = 0;
    // "Souhaitez-vous recharger votre précédent espace de travail ?" ("Non", "Oui").
    virtual Choice ask_restore(QWidget *parent) = 0;
    // "Enregistrer l'espace de travail actuel ?" ("Annuler", "Enregistrer"), the
    // check box starting as autoload.
    virtual Choice ask_save(QWidget *parent, bool autoload) = 0;
};
