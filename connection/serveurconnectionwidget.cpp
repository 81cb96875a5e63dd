#include "serveurconnectionwidget.h"

#include "connect.h"
#include "http_singleton.h"
#include "logger.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {
const char kErrorStyle[] = "border:0px; color:#E53935; border-image: transparent; background:transparent;";
const char kInfoStyle[] = "border:0px; color:white; border-image: transparent; background:transparent;";

QString hexColour(const QColor &colour)
{
    return colour.name(QColor::HexRgb).toLower();
}

QString withoutSpaces(const QString &text)
{
    QString copy(text);
    copy.remove(QLatin1Char(' '));
    return copy;
}
} // namespace

ServeurConnectionWidget::ServeurConnectionWidget(QWidget *parent) : QWidget(parent)
{
    setupUi();
    m_connect = new Connect(nullptr);
    m_button->setAutoDefault(true);
    m_paramsLine->hide();
    connect(m_button, &QPushButton::clicked, this, &ServeurConnectionWidget::connection);
    connect(m_connect, qOverload<QString, QString, bool>(&Connect::server_connection), this,
            [this](QString server, QString connection, bool vpn) { serverWidget(server, connection, vpn); });
    connect(m_connect, qOverload<QString, QString, bool, QString, bool>(&Connect::server_connection), this,
            [this](QString server, QString connection, bool vpn, QString domain, bool protection) {
                serverWidget(server, connection, vpn, domain, protection);
            });
    connect(m_connect, &Connect::error, this, &ServeurConnectionWidget::errorDisplay);
}

ServeurConnectionWidget::~ServeurConnectionWidget()
{
    delete m_connect;
}

void ServeurConnectionWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ServeurConnectionWidget"));
    resize(1269, 695);
    setWindowTitle(tr("Form"));

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("connectFrame"));
    m_frame->setGeometry(0, 0, 1047, 102);

    m_button = new QPushButton(m_frame);
    m_button->setObjectName(QStringLiteral("pushButton"));
    m_button->setGeometry(480, 30, 101, 27);
    m_button->setText(tr("Connect"));

    m_error = new QLabel(m_frame);
    m_error->setObjectName(QStringLiteral("label_error"));
    m_error->setGeometry(140, 62, 451, 20);
    m_error->setEnabled(true);

    m_server = new QLineEdit(m_frame);
    m_server->setObjectName(QStringLiteral("inServeur"));
    m_server->setGeometry(140, 30, 231, 27);
    m_server->setInputMask(QString());
    m_server->setPlaceholderText(tr("Here your server URL"));

    m_colon = new QLabel(m_frame);
    m_colon->setObjectName(QStringLiteral("label_2"));
    m_colon->setGeometry(365, 20, 21, 41);
    QFont font(QStringLiteral("Public Sans"));
    font.setPointSize(10);
    m_colon->setFont(font);
    m_colon->setAlignment(Qt::AlignCenter);
    m_colon->setText(tr(":"));

    m_port = new QLineEdit(m_frame);
    m_port->setObjectName(QStringLiteral("inPort"));
    m_port->setGeometry(380, 30, 71, 27);
    m_port->setLayoutDirection(Qt::LeftToRight);
    m_port->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_port->setText(QStringLiteral("443"));

    m_icon = new QLabel(m_frame);
    m_icon->setObjectName(QStringLiteral("pluslabel"));
    m_icon->setGeometry(860, 20, 47, 51);

    m_paramsLine = new QLineEdit(m_frame);
    m_paramsLine->setObjectName(QStringLiteral("paramsLine"));
    m_paramsLine->setGeometry(590, 30, 151, 31);

    setTabOrder(m_server, m_port);
    setTabOrder(m_port, m_button);
}

void ServeurConnectionWidget::start(const QString &address, const QString &port)
{
    emit beginConnect();
    showInfo(tr("Connexion en cours ..."));
    // The driver reads a typed "http://" or "https://" and drops any path.
    m_connect->goConnect(address, port, QString(), QString(), true);
}

void ServeurConnectionWidget::connection()
{
    start(withoutSpaces(m_server->text()), withoutSpaces(m_port->text()));
}

void ServeurConnectionWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        start(withoutSpaces(m_server->text()), withoutSpaces(m_port->text()));
        break;
    case Qt::Key_Escape:
        QCoreApplication::exit(0);
        break;
    default:
        break;
    }
}

void ServeurConnectionWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_frame->setGeometry(0, 0, width(), height());
}

void ServeurConnectionWidget::serverWidget(QString url_server, QString url_connection, bool is_vpn,
                                           QString vpn_domain, bool app_protection)
{
    clearMessage();
    const QString params = m_paramsLine->text();
    if (vpn_domain.isEmpty()) {
        emit trigger(url_server, url_connection, is_vpn);
        if (!params.isEmpty())
            emit trigger(url_server, url_connection, params, is_vpn);
    } else {
        emit trigger(url_server, url_connection, is_vpn, vpn_domain, app_protection);
        if (!params.isEmpty())
            emit trigger(url_server, url_connection, params, is_vpn, vpn_domain, app_protection);
    }
}

void ServeurConnectionWidget::errorDisplay()
{
    m_error->setStyleSheet(QLatin1String(kErrorStyle));
    m_error->setEnabled(true);
    m_error->setText(m_connect->getError());
    emit stopConnect();
}

void ServeurConnectionWidget::showError(QString text)
{
    m_error->setStyleSheet(QLatin1String(kErrorStyle));
    m_error->setEnabled(true);
    m_error->setText(text);
}

void ServeurConnectionWidget::showInfo(QString text)
{
    m_error->setStyleSheet(QLatin1String(kInfoStyle));
    m_error->setEnabled(true);
    m_error->setText(text);
}

void ServeurConnectionWidget::clearMessage()
{
    m_error->setText(QString());
    m_error->setEnabled(false);
}

void ServeurConnectionWidget::setFrameGeometry(int x, int y, int width, int height)
{
    setGeometry(x, y, width, height);

    m_icon->show();
    m_icon->setStyleSheet(QStringLiteral("border: none; background: black"));
    m_icon->setGeometry(50, (height - 64) / 2, 64, 64);
    const QString iconPath = Http_singleton::instance()->get_external_icon_path();
    if (QFile::exists(iconPath)) {
        m_icon->setStyleSheet(QStringLiteral("border: none; background: url(") + iconPath
                              + QStringLiteral(") top center no-repeat; width:64px; height:64px;"));
        m_icon->show();
    } else {
        logText("[INFO] Serveur Connection widget :: setFrameGeometry :: icon file missing");
    }

    m_frame->setGeometry(x, y, width, height);
    m_frame->setStyleSheet(QStringLiteral(
        "QFrame { border:0px; background:qlineargradient( x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,0,0,120), "
        "stop:0.6 rgba(0,0,0,0) ); }"));
    m_colon->setStyleSheet(
        QStringLiteral("border: 0px; border-image: transparent; background: transparent; color: white; font: 14px;"));

    QColor base(Http_singleton::instance()->get_line_favorite_color());
    if (!base.isValid())
        base = QColor(QStringLiteral("#FFFFFF"));
    const QString text = base.lightnessF() > 0.6 ? QStringLiteral("#1A1A1A") : QStringLiteral("#FFFFFF");
    m_button->setStyleSheet(QStringLiteral("QPushButton { background:") + hexColour(base)
                            + QStringLiteral("; color:") + text
                            + QStringLiteral("; border:0px; border-radius:6px; font-size:14px; font-weight:500; "
                                             "padding:7px 18px; }QPushButton:hover   { background:")
                            + hexColour(base.darker(112)) + QStringLiteral("; }QPushButton:pressed { background:")
                            + hexColour(base.darker(125)) + QStringLiteral("; }"));

    const QString editStyle = QStringLiteral(
        "QLineEdit { background:#1F1F1F; color:#FFFFFF; border:1px solid #555555; border-radius:6px; "
        "padding:5px 10px; }QLineEdit:focus { border:1px solid #2196F3; }");
    for (QLineEdit *edit : {m_server, m_paramsLine, m_port}) {
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);
        edit->setStyleSheet(editStyle);
        QPalette palette = edit->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::PlaceholderText, QColor(QStringLiteral("#777777")));
        edit->setPalette(palette);
    }
    m_server->setPlaceholderText(tr("Adresse du serveur"));
    m_port->setFixedWidth(70);
    m_port->setAlignment(Qt::AlignHCenter | (m_port->alignment() & Qt::AlignVertical_Mask));

    const int r = (height - 32) / 2;
    m_server->setGeometry(140, r, 231, 32);
    m_colon->setGeometry(365, r, 21, 32);
    m_port->setGeometry(380, r, 70, 32);
    m_button->setGeometry(480, r, 101, 32);
    m_paramsLine->setGeometry(590, r, 151, 32);
    m_error->setGeometry(140, r + 35, 451, 18);

    // A message on show keeps its colour: the start page lays the form out
    // again while a check is running.
    if (m_error->text().isEmpty()) {
        m_error->setStyleSheet(QLatin1String(kErrorStyle));
        m_error->setEnabled(false);
    }
}
