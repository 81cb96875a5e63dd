// The start page of tab 0 and the few calls the window makes on it. Until the
// favourites page takes this place, tab 0 shows the manual server form.
#include "mainwindow.h"

#include "logger.h"
#include "serveurconnectionwidget.h"
#include "tabwidget.h"

#include <QResizeEvent>

namespace {
constexpr int kFormHeight = 120;

class StartPagePlaceholder : public QWidget
{
public:
    explicit StartPagePlaceholder(ServeurConnectionWidget *form) : m_form(form)
    {
        setObjectName(QStringLiteral("central"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QWidget#central { background:#1B1B1B; }"));
        form->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_form->setFrameGeometry(0, 0, event->size().width(), kFormHeight);
    }

private:
    ServeurConnectionWidget *m_form;
};
} // namespace

QWidget *MainWindow::create_start_page()
{
    auto *form = new ServeurConnectionWidget();
    connect(form, qOverload<QString, QString, bool>(&ServeurConnectionWidget::trigger), this,
            qOverload<QString, QString, bool>(&MainWindow::connection));
    connect(form, qOverload<QString, QString, bool, QString, bool>(&ServeurConnectionWidget::trigger), this,
            qOverload<QString, QString, bool, QString, bool>(&MainWindow::connection));
    connect(form, &ServeurConnectionWidget::beginConnect, m_tabWidget, &TabWidget::loginLoadStarted);
    connect(form, &ServeurConnectionWidget::stopConnect, m_tabWidget, &TabWidget::loginLoadFinished);
    m_startWidget = new StartPagePlaceholder(form);
    return m_startWidget;
}

void MainWindow::start_page_set_window_size(QSize size)
{
    Q_UNUSED(size);
}

void MainWindow::start_page_show_update_banner(QString summary)
{
    Q_UNUSED(summary);
}

bool MainWindow::start_page_banner_dismissed() const
{
    return false;
}

void MainWindow::start_page_auto_connect() {}

void MainWindow::start_page_check_connect(QString server, bool isHttps)
{
    Q_UNUSED(server);
    Q_UNUSED(isHttps);
}
