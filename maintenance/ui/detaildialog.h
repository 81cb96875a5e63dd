#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTextBrowser;

// What a report will carry, shown beside the report form.
class DetailDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DetailDialog(QWidget *parent);
    void setText(const QString &text);
    QString text() const;

private:
    QTextBrowser *m_browser = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
