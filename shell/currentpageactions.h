#pragma once

#include <QObject>
#include <QString>

class QPrinter;
class TabWidget;

// What the tab bar's shortcuts and a page's print request do on the page of
// the current tab: find a text forwards or backwards, print it.
class CurrentPageActions : public QObject
{
    Q_OBJECT
public:
    explicit CurrentPageActions(TabWidget *tabs);
    ~CurrentPageActions() override;

public slots:
    void search_text(QString text);
    void search_next_text(QString text);
    void search_previous_text(QString text);
    // The print dialog on the printer kept from the first print.
    void print_current_page();
    void onPdfPrintingFinished(const QString &filePath, bool success);

private:
    TabWidget *m_tabs = nullptr;
    QPrinter *m_printer = nullptr;
};
