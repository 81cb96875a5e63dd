#pragma once

#include <QString>

#include <functional>
#include <memory>

// The updater's questions: whether to install a recorder's newer package,
// and where to save a package; a word when the saved package could not be
// opened; and the download's progress window. The program installs the
// dialogs' prompter at start-up, which knows the window they open over;
// tests install one that answers for the user. Without one nobody is asked:
// nothing is installed, nothing saved, and the log says so.
//
// No question waits for its answer: each call returns at once and the answer
// comes through its function, inside the call or later from the event loop,
// at most once (never when the question is dropped unanswered).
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

    struct ProgressWindow
    {
        QString title;
        QString label;
        QString cancelText;  // "Annuler"
    };

    // An open progress window; it closes when its handle is destroyed.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        // percent from 0 to 100, or -1 while the size is unknown.
        virtual void set(int percent, const QString &label) = 0;
    };

    using Answer = std::function<void(bool yes)>;
    using Chosen = std::function<void(const QString &path)>;

    virtual ~UpdatePrompter() = default;

    // yes for Yes; any other answer (No, closed) is false.
    virtual void askInstall(const InstallQuestion &question, Answer answer) = 0;
    // The chosen path, empty when cancelled.
    virtual void saveFileName(const QString &caption, const QString &proposed, const QString &filter,
                              Chosen chosen) = 0;
    virtual void inform(const QString &title, const QString &text) = 0;
    // Opens the progress window; cancel runs when the user cancels it. None:
    // the download goes on without a window.
    virtual std::unique_ptr<Progress> showProgress(const ProgressWindow &progress, std::function<void()> cancel);

    // The prompter in use; none installed: one that refuses every question.
    static UpdatePrompter *current();
    // The installed prompter, or none.
    static UpdatePrompter *installed();
    static void install(UpdatePrompter *prompter);
};
