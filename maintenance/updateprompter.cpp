#include "updateprompter.h"

#include "logger.h"

namespace {

// Nobody to ask: every question is answered no, and logged.
class RefusingUpdatePrompter : public UpdatePrompter
{
public:
    bool askInstall(QObject *, const InstallQuestion &q) override
    {
        logLine(QStringLiteral("[WARN] Auto Update :: no prompter installed, not installed :: ") + q.title);
        return false;
    }

    QString saveFileName(QObject *, const QString &caption, const QString &, const QString &) override
    {
        logLine(QStringLiteral("[WARN] Auto Update :: no prompter installed, not saved :: ") + caption);
        return QString();
    }

    void inform(QObject *, const QString &title, const QString &text) override
    {
        logLine(QStringLiteral("[WARN] Auto Update :: no prompter installed :: ") + title + QStringLiteral(" :: ")
                + text);
    }
};

UpdatePrompter *g_installed = nullptr;

} // namespace

std::unique_ptr<UpdatePrompter::Progress> UpdatePrompter::showProgress(QObject *, const ProgressWindow &,
                                                                       std::function<void()>)
{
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
    g_installed = prompter;
}
