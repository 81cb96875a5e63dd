#include "bandeauconfig.h"

#include "bandeauconfigcontroller.h"
#include "bandeaustreamchoice.h"
#include "jsonparser.h"
#include "logger.h"
#include "networkaccessmanager.h"

#include <QCursor>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {
BandeauConfig::MessageBox &message_box()
{
    static BandeauConfig::MessageBox box;
    return box;
}
} // namespace

void BandeauConfig::set_message_box(MessageBox box)
{
    message_box() = std::move(box);
}

BandeauConfig::BandeauConfig(QString token, QString user_login, QString base_url, QWidget *parent)
    : QDialog(parent),
      m_token(std::move(token)),
      m_userLogin(std::move(user_login)),
      m_baseUrl(std::move(base_url))
{
    setObjectName(QStringLiteral("bandeauConfigDialog"));
    setWindowTitle(tr("Configuration du bandeau"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_engine = new QQmlEngine(this);
    // The program's network access object: its TLS policy decides certificates
    // (those accepted for this server during the run pass; no question is asked).
    auto *access = new NetworkAccessManager(this);
    access->setSslErrorsAccepted(true);
    m_manager = access;
    connect(m_manager, &QNetworkAccessManager::finished, this, &BandeauConfig::get_response);
    connect(this, &QDialog::finished, this, &BandeauConfig::closed);

    send_request(QStringLiteral("/ctrl/cameras"));
    send_request(QStringLiteral("/ctrl/zones"));
}

BandeauConfig::~BandeauConfig()
{
    logText("[INFO] Bandeau Configuration :: delete");
    // The scene goes first, while the controller it reads still exists.
    if (m_quick)
        m_quick->setSource(QUrl());
}

void BandeauConfig::send_request(const QString &path)
{
    logLine(QStringLiteral("[INFO] Bandeau Configuration :: send request :: ") + path);
    const QUrl url = bandeauServerRequest(m_baseUrl, path, m_token);
    logLine(QStringLiteral("[INFO] Bandeau Configuration :: send request :: url send :: ") + url.toString());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_manager->get(request);
}

void BandeauConfig::get_response(QNetworkReply *reply)
{
    reply->deleteLater();
    const QString body = QString::fromUtf8(reply->readAll());
    const QNetworkReply::NetworkError error = reply->error();
    JSONparser parser;

    if (reply->url().toString().contains(QLatin1String("/ctrl/zones"))) {
        if (error != QNetworkReply::NoError) {
            logText("[WARN] Bandeau Configuration :: zones :: erreur réseau (UI sans zones)");
        } else {
            m_zones = parser.parse_zones(parser.parse_json_object(body));
            logLine(QStringLiteral("[INFO] Bandeau Configuration :: zones :: count=") + QString::number(m_zones.size()));
            for (const BandeauZone &zone : std::as_const(m_zones))
                logLine(QStringLiteral("[INFO] Bandeau Configuration :: zone :: id=") + zone.zone_id
                        + QStringLiteral(" name=") + zone.zone_name + QStringLiteral(" cams=")
                        + QString::number(zone.zone_cameras_list.size()));
        }
        m_zonesReceived = true;
        build_interface();
        return;
    }

    QList<BandeauCamera> cameras;
    if (error == QNetworkReply::NoError && !body.isEmpty())
        cameras = parser.parse_cameras(parser.parse_json_object(body));
    if (cameras.isEmpty()) {
        tell(QMessageBox::Warning, tr("Erreur(s)"), tr("Problème réseau détecté, veuillez recommencer."));
        reject();
        return;
    }
    for (const BandeauCamera &camera : std::as_const(cameras))
        logLine(QStringLiteral("[INFO] Bandeau Configuration :: camera :: id=") + camera.camera_id
                + QStringLiteral(" name=") + camera.camera_name + QStringLiteral(" zone=") + camera.camera_zone_id);
    m_cameras = cameras;
    m_camerasReceived = true;
    build_interface();
}

void BandeauConfig::build_interface()
{
    if (m_interfaceBuilt || !m_camerasReceived || !m_zonesReceived)
        return;
    m_interfaceBuilt = true;

    m_controller = new BandeauConfigController(m_cameras, m_zones, m_userLogin, m_baseUrl, this);
    connect(m_controller, &BandeauConfigController::saved, this, &QDialog::accept);
    connect(m_controller, &BandeauConfigController::canceled, this, &QDialog::reject);
    connect(m_controller, &BandeauConfigController::moveBeginRequested, this,
            [this] { m_dragOffset = pos() - QCursor::pos(); });
    connect(m_controller, &BandeauConfigController::moveUpdateRequested, this,
            [this] { move(QCursor::pos() + m_dragOffset); });

    m_quick = new QQuickWidget(m_engine, this);
    m_quick->setResizeMode(QQuickWidget::SizeViewToRootObject);
    m_quick->setClearColor(Qt::transparent);
    m_quick->rootContext()->setContextProperty(QStringLiteral("bandeauConfig"), m_controller);
    m_quick->setSource(QUrl(QStringLiteral("qrc:/qml/Revovuza/Bandeau/qml/BandeauConfig.qml")));

    if (m_quick->status() == QQuickWidget::Error) {
        for (const QQmlError &e : m_quick->errors())
            logLine(QStringLiteral("[ERROR] BandeauConfig QML :: ") + e.toString());
        tell(QMessageBox::Critical, tr("Erreur"), tr("Impossible de charger l'interface de configuration du bandeau."));
        reject();
        return;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_quick);
    emit uiReady();
    show();
    raise();
    activateWindow();
}

void BandeauConfig::tell(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (message_box()) {
        message_box()(this, icon, title, text);
        return;
    }
    // Not run in a nested loop: the dialog is rejected at once and its creator
    // deletes it, so the box stands over the creator's window.
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parentWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void BandeauConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        move((frame.left() + frame.right()) / 2 - (width() - 1) / 2,
             (frame.top() + frame.bottom()) / 2 - (height() - 1) / 2);
    }
    fit_to_screen();
}

void BandeauConfig::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        fit_to_screen();
}

void BandeauConfig::fit_to_screen()
{
    QScreen *current = screen();
    if (!current)
        return;
    const QRect area = current->availableGeometry();
    int x = this->x();
    int y = this->y();
    if (height() < area.height())
        y = std::max(std::min(y, area.bottom() - height() + 1), area.top());
    else
        y = area.top();
    x = std::min(x, area.right() - width() + 1);
    if (!(width() < area.width() && x >= area.left()))
        x = area.left();
    if (QPoint(x, y) != pos())
        move(x, y);
}
