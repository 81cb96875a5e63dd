#include "detaildialog.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

DetailDialog::DetailDialog(QWidget *parent) : QDialog(parent)
{
    resize(460, 380);
    auto *layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    layout->addWidget(m_browser);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setStyleSheet(QStringLiteral(
        "QDialog { background: #262626; }"
        "QTextBrowser { background: #1F1F1F; color: #FFFFFF; border: 1px solid #3A3A3A; border-radius: 6px; }"
        "QPushButton { background: #2A2A2A; color: #E0E0E0; border: 1px solid #3A3A3A; border-radius: 6px;"
        " font-size: 13px; font-weight: 500; padding: 6px 16px; }"
        "QPushButton:hover { background: #333333; border: 1px solid #2196F3; color: #FFFFFF; }"));
}

void DetailDialog::setText(const QString &text)
{
    m_browser->setPlainText(text);
}

QString DetailDialog::text() const
{
    return m_browser->toPlainText();
}
