#include "dialogupdateprompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace {

QWidget *widget_of(QObject *window)
{
    return qobject_cast<QWidget *>(window);
}

// The progress dialog behind a handle: closed when the handle goes.
class DialogProgress : public UpdatePrompter::Progress
{
public:
    explicit DialogProgress(QProgressDialog *dialog) : m_dialog(dialog) {}

    ~DialogProgress() override
    {
        if (QProgressDialog *dialog = m_dialog.data()) {
            dialog->hide();
            dialog->deleteLater();
        }
    }

    void set(int percent, const QString &label) override
    {
        QProgressDialog *dialog = m_dialog.data();
        if (!dialog)
            return;
        if (percent < 0) {
            dialog->setRange(0, 0);
        } else {
            dialog->setRange(0, 100);
            dialog->setValue(percent);
        }
        if (dialog->labelText() != label)
            dialog->setLabelText(label);
    }

private:
    QPointer<QProgressDialog> m_dialog;
};

} // namespace

bool DialogUpdatePrompter::askInstall(QObject *window, const InstallQuestion &q)
{
    QMessageBox box(widget_of(window));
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

QString DialogUpdatePrompter::saveFileName(QObject *window, const QString &caption, const QString &proposed,
                                           const QString &filter)
{
    return QFileDialog::getSaveFileName(widget_of(window), caption, proposed, filter);
}

void DialogUpdatePrompter::inform(QObject *window, const QString &title, const QString &text)
{
    QMessageBox::information(widget_of(window), title, text);
}

std::unique_ptr<UpdatePrompter::Progress> DialogUpdatePrompter::showProgress(QObject *window,
                                                                             const ProgressWindow &progress,
                                                                             std::function<void()> cancel)
{
    auto *dialog = new QProgressDialog(widget_of(window));
    dialog->setWindowTitle(progress.title);
    dialog->setLabelText(progress.label);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setRange(0, 100);
    dialog->setValue(0);
    dialog->setCancelButtonText(progress.cancelText);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [cancel] {
        if (cancel)
            cancel();
    });
    dialog->show();
    return std::make_unique<DialogProgress>(dialog);
}
