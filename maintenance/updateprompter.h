#pragma once

#include <QString>

class QWidget;

// The updater's two modal questions: whether to install a recorder's newer
// package, and where to save a package; and a word when the saved package
// could not be opened. The default asks with a message box and a save-file
// dialog; tests install one that answers for the user.
class UpdatePrompter
{
public:
    struct InstallQuestion
    {
        QString title;       // "Mise à jour disponible"
        QString text;        // versions, file, size, platform
        QString informative; // "Télécharger et installer maintenant ?"
        QString detailed;    // "SHA-256 : ...", empty when no digest
    };

    virtual ~UpdatePrompter() = default;

    // True for Yes; any other answer (No, closed) is false.
    virtual bool askInstall(QWidget *parent, const InstallQuestion &question) = 0;
    // The chosen path, empty when cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                 const QString &filter) = 0;
    virtual void inform(QWidget *parent, const QString &title, const QString &text) = 0;

    // The prompter in use; none installed: the message box and file dialog one.
    static UpdatePrompter *current();
    static void install(UpdatePrompter *prompter);
};
