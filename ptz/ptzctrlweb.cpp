/*
 * Turns gestures and joystick vectors into GET requests, one at a time, on one network manager.
 * Each gesture method first checks request_ready, then builds its query through address() and
 * passes it to send(), which closes that gate; request_finished() opens it again, after errors as
 * well. A stop that meets the closed gate is not stored: arm_stop_timer() has security_stop
 * emitted later, and the owner must then call again.
 */
#include "ptzctrlweb.h"

#include "http_singleton.h"
#include "httpaddress.h"
#include "logger.h"
#include "pagetext.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QUrl>

PtzCtrlWeb::PtzCtrlWeb() : QObject(nullptr)
{
    manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &PtzCtrlWeb::request_finished);
    stop_timer = new QTimer(this);
    stop_timer->setSingleShot(true);
    connect(stop_timer, &QTimer::timeout, this, &PtzCtrlWeb::security_stop);
}

PtzCtrlWeb::~PtzCtrlWeb()
{
    if (current_reply) {
        // Its finished signal must not reach a half-destroyed client.
        disconnect(manager, nullptr, this, nullptr);
        // The reply is a child of the manager, which is a child of this object, so it is deleted
        // along with them.
        current_reply->abort();
        current_reply = nullptr;
    }
}

namespace {
// Fractions are cut towards zero, not rounded: {12.9, -3.7} becomes "12,-3".
QString numbers(std::initializer_list<double> values)
{
    QStringList out;
    for (const double v : values)
        out << QString::number(int(v));
    return out.join(QLatin1Char(','));
}

HttpAddress::Item session(const QString &session_id)
{
    return {QStringLiteral("PHPSESSID"), session_id};
}
} // namespace

HttpAddress::Items PtzCtrlWeb::resolution(int picture_width, int picture_height, const QString &session_id)
{
    return {{QStringLiteral("resolution"),
             QString::number(picture_width) + QLatin1Char('x') + QString::number(picture_height)},
            session(session_id)};
}

QUrl PtzCtrlWeb::address(const QString &event_url, const HttpAddress::Items &items)
{
    // The server reads a point, a zoom pair or an area as one value of
    // comma-separated numbers: the commas go unencoded.
    return HttpAddress::appendQuery(QUrl(event_url, QUrl::TolerantMode), items, QByteArrayLiteral(","));
}

// Callers must have seen request_ready as true: a second call during a transfer would overwrite
// current_reply and lose track of the first one.
void PtzCtrlWeb::send(const QUrl &address)
{
    QNetworkRequest request{address};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("keep-alive"));
    request.setRawHeader(QByteArrayLiteral("User-Agent"),
                         Http_singleton::instance()->get_user_agent(QString(), false).toLatin1());
    // The gate opens only when a request finishes; without a time-out a silent server would have
    // all later gestures dropped.
    request.setTransferTimeout(transfer_timeout);
    current_reply = manager->get(request);
    request_ready = false;
}

void PtzCtrlWeb::arm_stop_timer()
{
    // A running timer is left alone. Were it restarted, a steady flow of refused stops would keep
    // pushing the timeout away; refusals at 0, 100 and 200 ms still fire it at 500 ms.
    if (!stop_timer->isActive())
        stop_timer->start(500);
}

int PtzCtrlWeb::post_continuous(QString event_url, bool hold, int picture_width, int picture_height,
                                QString session_id, double x, double y)
{
    if (!request_ready) {
        // The stop needs repeating when the request in flight is itself a hold, which would
        // otherwise be the last thing the server hears. Other refused calls are dropped with -1.
        if (x == 0 && y == 0 && current_reply
            && current_reply->url().toString().contains(QLatin1String("holdclic")))
            arm_stop_timer();
        return -1;
    }
    const QString gesture = hold ? QStringLiteral("holdclic") : QStringLiteral("releaseclic");
    // A hold at (120.7, 45) in a 640 x 480 picture adds holdclic with 120,45, then resolution with
    // 640x480, then the session id.
    const QUrl url = address(event_url, HttpAddress::Items{{gesture, numbers({x, y})}}
                                            + resolution(picture_width, picture_height, session_id));
    // The session id is masked up to the next "&" or "#", in a text copy for the log; the address
    // that is sent keeps it.
    static const QRegularExpression session(QStringLiteral("(PHPSESSID=)[^&#]*"));
    logLine(QStringLiteral("[INFO] PTZ Ctrl Web :: post continuous :: ")
            + PageText::for_log(url.toString(QUrl::FullyEncoded).replace(session, QStringLiteral("\\1****"))));
    send(url);
    return 1;
}

void PtzCtrlWeb::post_rightclic(QString event_url, int picture_width, int picture_height, QString session_id)
{
    if (!request_ready) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: previous request not finished"));
        return;
    }
    send(address(event_url, HttpAddress::Items{{QStringLiteral("rightclic"), QStringLiteral("1")}}
                                + resolution(picture_width, picture_height, session_id)));
}

void PtzCtrlWeb::post_zoom(QString event_url, QString in, QString out, int picture_width, int picture_height,
                           QString session_id)
{
    if (!request_ready) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: previous request not finished"));
        return;
    }
    send(address(event_url, HttpAddress::Items{{QStringLiteral("zoom"), in + QLatin1Char(',') + out}}
                                + resolution(picture_width, picture_height, session_id)));
}

void PtzCtrlWeb::post_area(QString event_url, QPoint top_left, QPoint bottom_right, int picture_width,
                           int picture_height, QString session_id)
{
    if (!request_ready) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: previous request not finished"));
        return;
    }
    // Both corners belong to the area, hence the + 1: (10,20) to (109,79) gives "10,20,100,60".
    // Nothing here sorts the corners, so top_left must be the upper left one.
    const int w = bottom_right.x() - top_left.x() + 1;
    const int h = bottom_right.y() - top_left.y() + 1;
    send(address(event_url,
                 HttpAddress::Items{{QStringLiteral("area"), numbers({double(top_left.x()), double(top_left.y()),
                                                                      double(w), double(h)})}}
                     + resolution(picture_width, picture_height, session_id)));
}

void PtzCtrlWeb::clic(QString event_url, int picture_width, int picture_height, QString session_id, double x,
                      double y)
{
    if (!request_ready) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: clic :: previous request not finished"));
        return;
    }
    send(address(event_url, HttpAddress::Items{{QStringLiteral("clic"), numbers({x, y})}}
                                + resolution(picture_width, picture_height, session_id)));
}

void PtzCtrlWeb::joystick(QString event_url, QString session_id, double x, double y, double z)
{
    if (!request_ready) {
        logLine(QStringLiteral("[WARN] PTZ Ctrl Web :: joystick :: previous request not finished. Not sending ")
                + QString::number(x) + QLatin1Char('x') + QString::number(y) + QLatin1Char('x')
                + QString::number(z));
        // Unlike in post_continuous(), the repeat is armed whatever request is in flight.
        if (x == 0 && y == 0) {
            logLine(QStringLiteral("[INFO] PTZ Ctrl Web :: send joystick security stop"));
            arm_stop_timer();
        }
        return;
    }
    send(address(event_url, {{QStringLiteral("joystick"), numbers({x, y, z})}, session(session_id)}));
}

void PtzCtrlWeb::request_finished(QNetworkReply *reply)
{
    // The gate opens before the signal goes out, so a directly connected slot can send the next
    // gesture at once.
    request_ready = true;
    if (reply) {
        if (reply == current_reply)
            current_reply = nullptr;
        // Deleted later because this slot runs inside the manager's signal, while the reply is
        // still in use.
        reply->deleteLater();
    }
    emit send_request_finished(1);
}
