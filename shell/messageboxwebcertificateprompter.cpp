#include "messageboxwebcertificateprompter.h"

#include "wztheme.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
    // Long answers: each button as wide as its whole text with the sheet's padding.
    // The box renames its details button when it shows and when it toggles it,
    // so the widths are set again once it is shown and after each toggle.
    auto fit = [&box] {
        const QStringList detailTexts{QMessageBox::tr("Show Details..."), QMessageBox::tr("Hide Details...")};
        for (QAbstractButton *button : box.findChildren<QAbstractButton *>()) {
            button->ensurePolished();
            int text_width = button->fontMetrics().horizontalAdvance(button->text());
            if (box.buttonRole(button) == QMessageBox::ActionRole || detailTexts.contains(button->text())) {
                for (const QString &text : detailTexts)
                    text_width = qMax(text_width, button->fontMetrics().horizontalAdvance(text));
            }
            button->setMinimumWidth(text_width + 40);
        }
    };
    fit();
    QTimer::singleShot(0, &box, fit);
    for (QAbstractButton *button : box.buttons()) {
        if (box.buttonRole(button) == QMessageBox::ActionRole)
            QObject::connect(button, &QAbstractButton::clicked, &box, [&box, fit] { QTimer::singleShot(0, &box, fit); });
    }
    box.exec();
    return box.clickedButton() == accept;
}
