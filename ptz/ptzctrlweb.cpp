#include "ptzctrlweb.h"

#include "http_singleton.h"
#include "logger.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

PtzCtrlWeb::PtzCtrlWeb() : QObject(nullptr)
{
    manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &PtzCtrlWeb::request_finished);
    security_timer.setSingleShot(true);
    connect(&security_timer, &QTimer::timeout, this, &PtzCtrlWeb::security_stop);
}

PtzCtrlWeb::~PtzCtrlWeb()
{
    if (in_flight) {
        in_flight->abort();
        in_flight = nullptr;
    }
}

void PtzCtrlWeb::send(const QString &address, int picture_width, int picture_height,
                      const QString &session_id, bool hold)
{
    QString text = address + QStringLiteral("&resolution=") + QString::number(picture_width)
                   + QLatin1Char('x') + QString::number(picture_height);
    if (!session_id.isEmpty())
        text += QStringLiteral("&PHPSESSID=") + session_id;
    QNetworkRequest request{QUrl(text)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("keep-alive"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      Http_singleton::instance()->get_user_agent(QString(), false));
    in_flight_hold = hold;
    in_flight = manager->get(request);
}

int PtzCtrlWeb::post_continuous(QString event_url, bool hold, int picture_width, int picture_height,
                                QString session_id, double x, double y)
{
    if (in_flight) {
        if (x == 0 && y == 0 && in_flight_hold && !security_timer.isActive())
            security_timer.start(500);
        return -1;
    }
    const QString address = event_url
                            + (hold ? QStringLiteral("&holdclic=") : QStringLiteral("&releaseclic="))
                            + QString::number(int(x)) + QLatin1Char(',') + QString::number(int(y));
    logLine(QStringLiteral("[INFO] PTZ Ctrl Web :: post continuous :: ") + address);
    send(address, picture_width, picture_height, session_id, hold);
    return 1;
}

void PtzCtrlWeb::post_rightclic(QString event_url, int picture_width, int picture_height, QString session_id)
{
    if (in_flight) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: previous request not finished"));
        return;
    }
    send(event_url + QStringLiteral("&rightclic=1"), picture_width, picture_height, session_id, false);
}

void PtzCtrlWeb::post_zoom(QString event_url, QString in, QString out, int picture_width, int picture_height,
                           QString session_id)
{
    if (in_flight) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: previous request not finished"));
        return;
    }
    send(event_url + QStringLiteral("&zoom=") + in + QLatin1Char(',') + out, picture_width, picture_height,
         session_id, false);
}

void PtzCtrlWeb::post_area(QString event_url, QPoint top_left, QPoint bottom_right, int picture_width,
                           int picture_height, QString session_id)
{
    if (in_flight) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: previous request not finished"));
        return;
    }
    const int w = bottom_right.x() - top_left.x() + 1;
    const int h = bottom_right.y() - top_left.y() + 1;
    send(event_url + QStringLiteral("&area=") + QString::number(top_left.x()) + QLatin1Char(',')
             + QString::number(top_left.y()) + QLatin1Char(',') + QString::number(w) + QLatin1Char(',')
             + QString::number(h),
         picture_width, picture_height, session_id, false);
}

void PtzCtrlWeb::clic(QString event_url, int picture_width, int picture_height, QString session_id, double x,
                      double y)
{
    if (in_flight) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: clic :: previous request not finished"));
        return;
    }
    send(event_url + QStringLiteral("&clic=") + QString::number(int(x)) + QLatin1Char(',')
             + QString::number(int(y)),
         picture_width, picture_height, session_id, false);
}

void PtzCtrlWeb::request_finished(QNetworkReply *reply)
{
    if (reply == in_flight)
        in_flight = nullptr;
    reply->deleteLater();
}
