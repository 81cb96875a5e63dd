// The banner window's placement, dragging, loading overlay, configuration and
// the page of a double-clicked camera.
#include "bandeau_display.h"

#include "bandeauconfig.h"
#include "bandeaushell.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "settings.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kLog = QStringLiteral("[INFO] Bandeau Display :: ");

QRect available_area(QWidget *parent, const QSize &fallback)
{
    QScreen *screen = parent ? parent->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), fallback);
}

QPoint centre_of(const QRect &r)
{
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

bool same_origin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}
} // namespace

void Bandeau_display::place_window(int rows, int cols)
{
    Settings settings;
    const QRect stored = settings.get_bandeau_geometry(scope());
    int x = stored.x(), y = stored.y(), width = stored.width(), height = stored.height();
    logLine(kLog + QStringLiteral("get response :: geometry : ") + QString::number(x) + QLatin1Char('x')
            + QString::number(y) + QLatin1Char(' ') + QString::number(width) + QLatin1Char('x')
            + QString::number(height));
    window->setMinimumSize(100, 100);

    const QSize natural(cols * 170 + 14, rows * 170 + 46);
    QWidget *parent = live_parent();
    const QRect area = available_area(parent, natural);
    if (width == -1 || height == -1) {
        width = natural.width();
        height = natural.height();
        const QPoint centre = centre_of(parent ? parent->frameGeometry() : area);
        x = centre.x() - width / 2;
        y = centre.y() - height / 2;
    }
    width = std::min(width, area.width());
    height = std::min(height, area.height());
    x = std::max(std::min(x, area.right() - width + 1), area.left());
    y = std::max(std::min(y, area.bottom() - height + 1), area.top());

    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (settings.get_bandeau_top(scope()) > 0)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->setGeometry(x, y, width, height);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    hide_loading_overlay();
    connect(window, &QObject::destroyed, this, &Bandeau_display::close_popup);
}

bool Bandeau_display::eventFilter(QObject *watched, QEvent *event)
{
    if (window && watched == window && event->type() == QEvent::Close) {
        Settings settings;
        settings.set_bandeau_geometry(scope(), window->x(), window->y(), window->geometry().width(),
                                      window->geometry().height());
        return QObject::eventFilter(watched, event);
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);

    if (event->type() == QEvent::Resize && widget->objectName() == QLatin1String("bandeauCentral")) {
        if (auto *grip = widget->findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly)) {
            grip->move(widget->width() - grip->width(), widget->height() - grip->height());
            grip->raise();
        }
    }

    const QString name = widget->objectName();
    if (window && (name == QLatin1String("bandeauHeader") || name == QLatin1String("bandeauTitle")
                   || name == QLatin1String("bandeauCount"))) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                dragging = true;
                drag_offset = window->pos() - mouse->globalPosition().toPoint();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (dragging) {
                window->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() + drag_offset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging) {
                dragging = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Bandeau_display::schedule_loading_overlay()
{
    if (loading_overlay) {
        loading_overlay->raise();
        return;
    }
    if (loading_timer)
        return;
    loading_timer = new QTimer(this);
    loading_timer->setSingleShot(true);
    connect(loading_timer, &QTimer::timeout, this, [this] {
        loading_timer->deleteLater();
        loading_timer = nullptr;
        show_loading_overlay();
    });
    loading_timer->start(150);
}

void Bandeau_display::show_loading_overlay()
{
    if (!loading_overlay) {
        loading_overlay = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
        loading_overlay->setObjectName(QStringLiteral("bandeauLoading"));
        loading_overlay->setFixedSize(260, 96);
        auto *column = new QVBoxLayout(loading_overlay);
        column->setContentsMargins(20, 18, 20, 18);
        column->setSpacing(12);
        auto *label = new QLabel(tr("Chargement en cours…"), loading_overlay);
        label->setObjectName(QStringLiteral("bandeauLoadingLabel"));
        label->setAlignment(Qt::AlignCenter);
        auto *bar = new QProgressBar(loading_overlay);
        bar->setObjectName(QStringLiteral("bandeauLoadingBar"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        column->addWidget(label);
        column->addWidget(bar);
        loading_overlay->setStyleSheet(
            QStringLiteral("#bandeauLoading { background:#141414; border:1px solid #2A2A2A; }"
                           "#bandeauLoadingLabel { color:#FFFFFF; font-size:13px; font-weight:bold; }"
                           "#bandeauLoadingBar { background:#1A1A1A; border:0; border-radius:3px; }"
                           "#bandeauLoadingBar::chunk { background:#2196F3; border-radius:3px; }"));
        QWidget *parent = live_parent();
        QPoint centre;
        if (parent) {
            centre = centre_of(parent->frameGeometry());
        } else {
            QScreen *screen = QGuiApplication::primaryScreen();
            centre = screen ? centre_of(screen->availableGeometry()) : QPoint(0, 0);
        }
        loading_overlay->move(centre - QPoint(loading_overlay->width() / 2, loading_overlay->height() / 2));
        loading_overlay->show();
    }
    loading_overlay->raise();
}

void Bandeau_display::hide_loading_overlay()
{
    stop_timer(loading_timer);
    if (loading_overlay) {
        loading_overlay->close();
        loading_overlay->deleteLater();
        loading_overlay = nullptr;
    }
}

void Bandeau_display::open_configuration()
{
    if (config_dialog) {
        config_dialog->raise();
        config_dialog->activateWindow();
        return;
    }
    auto *dialog = new BandeauConfig(token, user_login, base_url, live_parent());
    config_dialog = dialog;
    connect(dialog, &QDialog::accepted, this, &Bandeau_display::rebuild);
    connect(dialog, &QDialog::finished, this, [this] { config_dialog.clear(); });
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &BandeauConfig::uiReady, this, [this] {
        if (window)
            window->hide();
    });
    connect(dialog, &QDialog::rejected, this, [this] {
        if (window) {
            window->show();
            window->raise();
        }
    });
}

void Bandeau_display::getBandeauClick(QString id)
{
    QNetworkRequest request(QUrl(base_url + QStringLiteral("/view_k.php?idcam=") + id));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A redirect to another server is not followed; its answer is not a 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    stop_timer(click_timer);
    click_timer = new QTimer(this);
    click_timer->setSingleShot(true);
    connect(click_timer, &QTimer::timeout, this, &Bandeau_display::timeout);
    if (!click_manager) {
        auto *access = new NetworkAccessManager(this);
        access->setSslErrorsAccepted(true);
        click_manager = access;
    }
    QNetworkReply *reply = click_manager->get(request);
    click_timer->start(click_timeout_ms);
    connect(reply, &QNetworkReply::finished, this, &Bandeau_display::check_url_validity);
}

void Bandeau_display::timeout()
{
    logText("[INFO] Bandeau Display :: timeout");
    stop_timer(click_timer);
}

void Bandeau_display::check_url_validity()
{
    stop_timer(click_timer);
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        logText("[WARN] Bandeau Display :: check url validity :: reply null");
        return;
    }
    logLine(kLog + QStringLiteral("check url validity :: ") + reply->url().toString());
    // The page is always the one asked on this server; an answer that ended
    // elsewhere does not count as found.
    const QUrl asked = reply->request().url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString page;
    if (status == 200 && same_origin(reply->url(), QUrl(base_url))) {
        page = asked.toString();
    } else {
        logLine(kLog + QStringLiteral("check url validity :: status ")
                + reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        page = asked.toString().replace(QStringLiteral("view_k.php?idcam="),
                                        QStringLiteral("main.php?section=liveview&idcam="));
    }
    reply->deleteLater();
    logLine(kLog + QStringLiteral("check url validity ::") + page);

    BandeauShell *shell = BandeauShell::instance();
    QWidget *parent = live_parent();
    const bool is_main = parent && (!shell || shell->is_main_window(parent));
    if (!is_main) {
        logText("[WARN] Bandeau Display :: check url validity :: parent is null");
    } else if (parent->isVisible()) {
        parent->setWindowState(parent->windowState() & ~Qt::WindowMinimized);
        parent->raise();
        parent->activateWindow();
    } else if (shell) {
        logText("[INFO] Bandeau Display :: check url validity :: create new window");
        QWidget *fresh = shell->new_main_window();
        parent_window = fresh;
        if (fresh && shell->is_main_window(fresh)) {
            fresh->show();
            shell->adopt_bandeau(fresh, this);
            fresh->setWindowState(fresh->windowState() & ~Qt::WindowMinimized);
            fresh->raise();
            fresh->activateWindow();
        }
    }
    logText("[INFO] Bandeau Display :: check url validity :: bandeau display camera ");
    emit bandeau_display_camera(page, token);
}
