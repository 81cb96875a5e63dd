#include "transcodeprompter.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
TranscodePrompter *g_installed = nullptr;
}

bool TranscodePrompter::confirm(const Question &question)
{
    QMessageBox box(QMessageBox::Warning, question.title, question.text);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(question.yesText, QMessageBox::YesRole);
    QPushButton *no = box.addButton(question.noText, QMessageBox::NoRole);
    box.setEscapeButton(static_cast<QAbstractButton *>(nullptr));
    Q_UNUSED(no);
    box.exec();
    // Escape or a closed box is no answer: only the yes button says yes.
    return box.clickedButton() == yes;
}

bool TranscodePrompter::run(QDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

TranscodePrompter *TranscodePrompter::current()
{
    static TranscodePrompter fallback;
    return g_installed ? g_installed : &fallback;
}

void TranscodePrompter::install(TranscodePrompter *prompter)
{
    g_installed = prompter;
}
