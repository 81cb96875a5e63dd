/*
 * Holds the process-wide choice of who answers the updater's questions. Callers go through
 * current(), which gives the installed prompter or else a built-in one that refuses and logs, so
 * its result is never null.
 */
#include "updateprompter.h"

#include "logger.h"

namespace {

// Nobody to ask: every question is answered no, and logged.
class RefusingUpdatePrompter : public UpdatePrompter
{
public:
    void askInstall(const InstallQuestion &q, Answer answer) override
    {
        logLine(QStringLiteral("[WARN] Auto Update :: no prompter installed, not installed :: ") + q.title);
        // Answers inside the call, so a caller must be ready for its function to run before
        // askInstall() returns.
        answer(false);
    }

    void saveFileName(const QString &caption, const QString &, const QString &, Chosen chosen) override
    {
        logLine(QStringLiteral("[WARN] Auto Update :: no prompter installed, not saved :: ") + caption);
        chosen(QString());
    }

    void inform(const QString &title, const QString &text) override
    {
        logLine(QStringLiteral("[WARN] Auto Update :: no prompter installed :: ") + title + QStringLiteral(" :: ")
                + text);
    }
};

UpdatePrompter *g_installed = nullptr;

} // namespace

std::unique_ptr<UpdatePrompter::Progress> UpdatePrompter::showProgress(const ProgressWindow &, std::function<void()>)
{
    // The cancel function is dropped here: a prompter that keeps this default offers no way to
    // cancel.
    return nullptr;
}

UpdatePrompter *UpdatePrompter::current()
{
    static RefusingUpdatePrompter refusing;
    return g_installed ? g_installed : &refusing;
}

UpdatePrompter *UpdatePrompter::installed()
{
    return g_installed;
}

void UpdatePrompter::install(UpdatePrompter *prompter)
{
    // Only the pointer is kept: the prompter must outlive its installation, and null brings the
    // refusing one back.
    g_installed = prompter;
}
