/*
 * Forwards search and print requests to the web view of the current tab. The view is looked up at
 * each call and never stored, so the actions follow tab changes and do nothing when there is no
 * view.
 */
#include "currentpageactions.h"

#include "logger.h"
#include "tabwidget.h"
#include "webview.h"

#include <QPrintDialog>
#include <QPrinter>

CurrentPageActions::CurrentPageActions(TabWidget *tabs) : QObject(tabs), m_tabs(tabs) {}

CurrentPageActions::~CurrentPageActions()
{
    // QPrinter is no QObject, so no parent would delete it.
    delete m_printer;
}

void CurrentPageActions::search_text(QString text)
{
    if (WebView *view = m_tabs->current_web_view())
        view->findText(text);
}

void CurrentPageActions::search_next_text(QString text)
{
    if (WebView *view = m_tabs->current_web_view())
        view->findText(text);
}

void CurrentPageActions::search_previous_text(QString text)
{
    if (WebView *view = m_tabs->current_web_view())
        view->findText(text, QWebEnginePage::FindBackward);
}

void CurrentPageActions::print_current_page()
{
    logText("[INFO] Tab view :: print_current_page");
    // Created at the first print and kept, so the next dialog opens on the same printer object.
    if (!m_printer)
        m_printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(m_printer, m_tabs);
    dialog.setWindowTitle(QStringLiteral("Print Document"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Looked up only after the dialog, whose event loop may have let the current tab change.
    if (WebView *view = m_tabs->current_web_view())
        view->print(m_printer);
}

void CurrentPageActions::onPdfPrintingFinished(const QString &filePath, bool success)
{
    logLine(QStringLiteral("[INFO] Tab view :: pdf printing finished ") + filePath + QLatin1String(" :: ")
            + (success ? QStringLiteral("1") : QStringLiteral("0")));
}
