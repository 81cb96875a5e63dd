#include "messageboxwebcertificateprompter.h"

#include "wztheme.h"

#include <QMessageBox>
#include <QPushButton>

bool MessageBoxWebCertificatePrompter::ask(QWidget *parent, const Question &question)
{
    QMessageBox box(parent);
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setIcon(question.danger ? QMessageBox::Critical : QMessageBox::Warning);
    box.setWindowTitle(question.title);
    box.setText(question.text);
    box.setInformativeText(question.informativeText);
    box.setDetailedText(question.detailedText);
    QPushButton *accept = box.addButton(question.acceptText, QMessageBox::AcceptRole);
    QPushButton *reject = box.addButton(question.rejectText, QMessageBox::RejectRole);
    box.setDefaultButton(reject);
    // Long answers: each button (the details one too) as wide as its whole text with the sheet's padding.
    for (QAbstractButton *button : box.buttons()) {
        button->ensurePolished();
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 40);
    }
    box.exec();
    return box.clickedButton() == accept;
}
