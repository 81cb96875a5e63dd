#include "dialogupdateprompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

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

// Shown as exec() would show it, without its event loop: modal to the whole
// program, gone once closed.
void showModal(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

} // namespace

void DialogUpdatePrompter::askInstall(const InstallQuestion &q, Answer answer)
{
    auto *box = new QMessageBox(m_window.data());
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(q.title);
    box->setText(q.text);
    box->setInformativeText(q.informative);
    if (!q.detailed.isEmpty())
        box->setDetailedText(q.detailed);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer] {
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    showModal(box);
}

void DialogUpdatePrompter::saveFileName(const QString &caption, const QString &proposed, const QString &filter,
                                        Chosen chosen)
{
    // The proposed path opens its folder with its name selected.
    auto *dialog = new QFileDialog(m_window.data(), caption, proposed, filter);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        chosen(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
    });
    showModal(dialog);
}

void DialogUpdatePrompter::inform(const QString &title, const QString &text)
{
    showModal(new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, m_window.data()));
}

std::unique_ptr<UpdatePrompter::Progress> DialogUpdatePrompter::showProgress(const ProgressWindow &progress,
                                                                             std::function<void()> cancel)
{
    auto *dialog = new QProgressDialog(m_window.data());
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
