#include "messageboxsslprompter.h"

#include "wztheme.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

MessageBoxSslPrompter::MessageBoxSslPrompter(ParentProvider parent) : m_parent(std::move(parent)) {}

SslPrompter::Answer MessageBoxSslPrompter::ask(const Question &question)
{
    QWidget *parent = m_parent ? m_parent() : QApplication::activeWindow();
    QMessageBox box(QMessageBox::Warning, question.title, question.text, QMessageBox::NoButton, parent);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    QPushButton *yes = box.addButton(question.yesText, QMessageBox::YesRole);
    box.addButton(question.noText, QMessageBox::NoRole);
    QPushButton *save = nullptr;
    if (question.offerSave)
        save = box.addButton(question.saveText, QMessageBox::YesRole);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == yes)
        return Answer::Accepted;
    if (clicked && save && clicked == save)
        return Answer::AcceptedAndSaved;
    return Answer::Refused;
}
