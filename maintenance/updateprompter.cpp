#include "updateprompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class DialogUpdatePrompter : public UpdatePrompter
{
public:
    bool askInstall(QWidget *parent, const InstallQuestion &q) override
    {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(q.title);
        box.setText(q.text);
        box.setInformativeText(q.informative);
        if (!q.detailed.isEmpty())
            box.setDetailedText(q.detailed);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }

    QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    }

    void inform(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::information(parent, title, text);
    }
};

UpdatePrompter *g_installed = nullptr;

} // namespace

UpdatePrompter *UpdatePrompter::current()
{
    static DialogUpdatePrompter fallback;
    return g_installed ? g_installed : &fallback;
}

void UpdatePrompter::install(UpdatePrompter *prompter)
{
    g_installed = prompter;
}
