// The camera set-up of the PTZ plugin from the recording server: the camera
// information request, the port-forward request with its one legacy retry,
// the TLS report, and the token kept out of the log.
#include "ptzplugin.h"

#include "httpaddress.h"
#include "logger.h"
#include "objectthread.h"
#include "ptzpluginreplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QUrlQuery>

namespace {
void log_line(const QString &level, const QString &text)
{
    logLine(QLatin1Char('[') + level + QStringLiteral("] PtzPlugin :: ") + text);
}

// Minus one stands for no HTTP answer at all, such as a refused connection, where the attribute is
// missing and toInt gives 0.
int http_code(QNetworkReply *reply)
{
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return code == 0 ? -1 : code;
}

// The token as a query value (HttpAddress's encoding), the form the logs
// may show it in.
QString encoded_token(const QString &token)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(token));
}

// Replaces a token the address already carries: token=old&x=1 loses its old token, keeps x=1 and
// gets the new one. Without the removal the request would name two tokens.
QUrl with_token(QUrl url, const QString &token)
{
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("token"));
    if (query.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(query);
    return HttpAddress::appendQuery(url, {{QStringLiteral("token"), token}});
}

QByteArray token_form(const QString &token)
{
    return HttpAddress::query({{QStringLiteral("token"), token}}).toUtf8();
}

} // namespace

// Called from the constructor. The library found at run time and the one Qt was built against are
// logged next to each other, as a mismatch can leave HTTPS unusable.
void PtzPlugin::log_tls_support()
{
    log_line(QStringLiteral("INFO"),
             QStringLiteral("TLS :: supportsSsl=%1").arg(QSslSocket::supportsSsl() ? 1 : 0));
    log_line(QStringLiteral("INFO"), QStringLiteral("TLS :: runtime=%1").arg(QSslSocket::sslLibraryVersionString()));
    log_line(QStringLiteral("INFO"),
             QStringLiteral("TLS :: built  =%1").arg(QSslSocket::sslLibraryBuildVersionString()));
}

// Adds a relative part to the server's base address: a path of /api and one of /api/ both become
// /api/portforward. A query on the base is dropped, so a token in it does not travel along.
QUrl PtzPlugin::build_endpoint_url(const QString &base, const QString &relative)
{
    // fromUserInput also takes an address typed without a scheme and assumes http.
    QUrl url = QUrl::fromUserInput(base, QString());
    // Read decoded here and set decoded below: the two modes must match, or a%20b would be encoded
    // again to a%2520b.
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += relative;
    url.setPath(path, QUrl::DecodedMode);
    url.setQuery(QString());
    return url;
}

QString PtzPlugin::mask_secret(QString text, const QString &secret)
{
    // Replacing an empty text would put the mask around every character.
    if (secret.isEmpty())
        return text;
    // The encoded form first: the raw token may sit inside it.
    const QString encoded = encoded_token(secret);
    // A token such as a+b appears in an address as a%2Bb, which the raw search below cannot find.
    // One of plain letters and digits is the same in both forms and needs one pass.
    if (encoded != secret)
        text.replace(encoded, QStringLiteral("****"));
    text.replace(secret, QStringLiteral("****"));
    return text;
}

QString PtzPlugin::masked_url_text(const QUrl &url, const QString &secret)
{
    return mask_secret(url.toString(QUrl::FullyEncoded), secret);
}

// Takes the member by reference and empties it before aborting: abort emits finished, and the
// handlers that run then may tear the driver down and come here again, finding nothing left to
// abort. The caller may store a new reply in the member straight afterwards.
void PtzPlugin::abort_pending_reply(QPointer<QNetworkReply> &member)
{
    QPointer<QNetworkReply> reply = member;
    member = nullptr;
    if (!reply)
        return;
    run_in_thread_of(reply, [reply] {
        if (!reply)
            return;
        reply->abort();
        // The handlers run by abort may have led to the reply's deletion, hence the second look.
        if (reply)
            reply->deleteLater();
    });
}

// Starts the chain that makes a driver from the server's answers: camera information gives driver,
// login and ratios, port forward gives the port, and get_port_forward creates the driver. It
// returns once the first request is started; the outcome shows later in the status.
void PtzPlugin::create_instance_with_api_and_port_forward(QString api, QString access_token)
{
    if (run_in_object_thread(this, [=] { create_instance_with_api_and_port_forward(api, access_token); }))
        return;
    get_status_message(QStringLiteral("connecting"));
    send_camera_information_body(api, access_token);
}

bool PtzPlugin::send_get_camera_information(QString api, QString access_token)
{
    return call_in_object_thread(this, [=] { return send_camera_information_body(api, access_token) ? 1 : 0; })
           != 0;
}

bool PtzPlugin::send_camera_information_body(const QString &api, const QString &access_token)
{
    // Kept for the answer's handler, which takes the camera's host from api_url and uses both for
    // the port-forward request.
    api_url = api;
    token = access_token;
    // The old request goes before the new one is made: its finished handler can call
    // disconnect_native_ptz, which would abort whatever camera_reply holds by then.
    abort_pending_reply(camera_reply);
    const QUrl address = with_token(QUrl::fromUserInput(api_url, QString()), token);
    log_line(QStringLiteral("INFO"),
             QStringLiteral("send get camera information :: ") + masked_url_text(address, token));
    QNetworkReply *reply = network_manager->get(QNetworkRequest(address));
    camera_reply = reply;
    QPointer<QNetworkReply> guard(reply);
    // deleteLater waits for the event loop, so the finished handler below, connected after it, can
    // still read the reply.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // Only logs: finished follows the error, and the teardown is done there.
    connect(reply, &QNetworkReply::errorOccurred, this, [guard] {
        if (guard)
            log_line(QStringLiteral("ERROR"),
                     QStringLiteral("get camera information :: error occured :: ") + guard->errorString());
    });
    connect(reply, &QNetworkReply::finished, this, [this, guard] {
        log_line(QStringLiteral("INFO"), QStringLiteral("get camera information :: request finished"));
        if (guard)
            get_camera_information(guard);
        // A newer request may have taken the member meanwhile; only this reply's own entry is
        // cleared.
        if (camera_reply == guard)
            camera_reply = nullptr;
    });
    return true;
}

// The JSON object a set-up answer carries; a network error, an empty body or
// anything but an object tears the driver down with the stage's reason.
bool PtzPlugin::read_json_answer(QNetworkReply *reply, const QString &stage, QJsonObject &answer)
{
    const int code = http_code(reply);
    // Qt reports HTTP statuses of 400 and above as errors too, so a 404 with a JSON body ends here
    // and its body is not read.
    if (reply->error() != QNetworkReply::NoError) {
        log_line(QStringLiteral("ERROR"), stage + QStringLiteral("HTTP %1 - %2").arg(code).arg(reply->errorString()));
        disconnect_native_ptz(stage + QStringLiteral("network error"));
        return false;
    }
    QString detail;
    switch (PtzPluginReplies::read_object(reply->readAll(), &answer, &detail)) {
    case PtzPluginReplies::Body::Object:
        return true;
    case PtzPluginReplies::Body::Empty:
        log_line(QStringLiteral("WARN"), stage + QStringLiteral("empty response (HTTP %1)").arg(code));
        disconnect_native_ptz(stage + QStringLiteral("empty response"));
        return false;
    case PtzPluginReplies::Body::NotAnObject:
        break;
    }
    log_line(QStringLiteral("WARN"), stage + QStringLiteral("invalid JSON: %1").arg(detail));
    disconnect_native_ptz(stage + QStringLiteral("invalid json"));
    return false;
}

void PtzPlugin::get_camera_information(QNetworkReply *reply)
{
    const QString stage = QStringLiteral("get camera information :: ");
    if (!reply) {
        log_line(QStringLiteral("ERROR"), stage + QStringLiteral("null reply"));
        disconnect_native_ptz(stage + QStringLiteral("null reply"));
        return;
    }
    QJsonObject document;
    if (!read_json_answer(reply, stage, document))
        return;
    PtzPluginReplies::CameraSettings settings;
    const PtzPluginReplies::Camera read = PtzPluginReplies::read_camera_information(document, &settings);
    if (read == PtzPluginReplies::Camera::NoCamera) {
        log_line(QStringLiteral("WARN"), stage + QStringLiteral("no camera found"));
        disconnect_native_ptz(stage + QStringLiteral("no camera found"));
        return;
    }
    if (read == PtzPluginReplies::Camera::NoNativeControl) {
        log_line(QStringLiteral("WARN"), stage + QStringLiteral("no camera native ptz ctrl found"));
        disconnect_native_ptz(stage + QStringLiteral("no native ptz ctrl"));
        return;
    }
    driver = settings.driver;
    login = settings.login;
    password = settings.password;
    // The camera is reached through the server: its ip is the host of api_url, and the port comes
    // from the port-forward answer.
    ip = QUrl::fromUserInput(api_url, QString()).host(QUrl::FullyDecoded);
    pantilt_ratio = settings.pantilt_ratio;
    zoom_ratio = settings.zoom_ratio;
    if (read == PtzPluginReplies::Camera::MissingParameters) {
        log_line(QStringLiteral("WARN"), stage + QStringLiteral("failed to get native ptz ctrl param"));
        disconnect_native_ptz(stage + QStringLiteral("missing ptz params"));
        return;
    }
    log_line(QStringLiteral("INFO"),
             stage + QStringLiteral("camera_native_ptz_ctrl :: driver :: ") + driver + QStringLiteral(" / ") + login);
    send_port_forward_body(api_url, token);
}

// Leads to a driver on its own only when driver, login, password and ip are already stored: the
// answer brings the port and perhaps the protocol.
bool PtzPlugin::send_port_forward(QString api, QString access_token)
{
    return call_in_object_thread(this, [=] { return send_port_forward_body(api, access_token) ? 1 : 0; }) != 0;
}

bool PtzPlugin::send_port_forward_body(const QString &api, const QString &access_token)
{
    abort_pending_reply(port_forward_reply);
    const QUrl address = build_endpoint_url(api, QStringLiteral("portforward"));
    const QByteArray body = token_form(access_token);
    log_line(QStringLiteral("INFO"), QStringLiteral("port forward :: ") + masked_url_text(address, access_token)
                                         + QStringLiteral(" / ")
                                         + mask_secret(QString::fromUtf8(body), access_token));
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = network_manager->post(request, body);
    port_forward_reply = reply;
    QPointer<QNetworkReply> guard(reply);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::errorOccurred, this, [guard] {
        if (guard)
            log_line(QStringLiteral("ERROR"),
                     QStringLiteral("port forward :: HTTP %1 - %2").arg(http_code(guard)).arg(guard->errorString()));
    });
    // Address, body and token are copied into the handler because a 401 sends them a second time,
    // after this method has returned.
    connect(reply, &QNetworkReply::finished, this, [this, guard, address, body, access_token] {
        port_forward_finished(guard, address, body, access_token);
    });
    return true;
}

// A 401 gets one second try with the token in the query as well as in the body. Other outcomes,
// errors included, go to get_port_forward as final.
void PtzPlugin::port_forward_finished(QNetworkReply *reply, const QUrl &address, const QByteArray &body,
                                      const QString &access_token)
{
    if (!reply)
        return;
    if (http_code(reply) != 401) {
        get_port_forward(reply);
        if (port_forward_reply == reply)
            port_forward_reply = nullptr;
        return;
    }
    const QUrl legacy = with_token(address, access_token);
    log_line(QStringLiteral("WARN"),
             QStringLiteral("port forward :: HTTP 401, retry legacy :: ") + masked_url_text(legacy, access_token));
    if (port_forward_reply == reply)
        port_forward_reply = nullptr;
    QNetworkRequest request(legacy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *retry = network_manager->post(request, body);
    port_forward_reply = retry;
    QPointer<QNetworkReply> guard(retry);
    connect(retry, &QNetworkReply::finished, retry, &QObject::deleteLater);
    connect(retry, &QNetworkReply::errorOccurred, this, [guard] {
        if (guard)
            log_line(QStringLiteral("ERROR"), QStringLiteral("port forward :: legacy - HTTP %1 - %2")
                                                  .arg(http_code(guard))
                                                  .arg(guard->errorString()));
    });
    // Goes straight to get_port_forward, so a second 401 is an ordinary network error and tears
    // the driver down instead of starting another retry.
    connect(retry, &QNetworkReply::finished, this, [this, guard] {
        if (guard)
            get_port_forward(guard);
        if (port_forward_reply == guard)
            port_forward_reply = nullptr;
    });
}

void PtzPlugin::get_port_forward(QNetworkReply *reply)
{
    const QString stage = QStringLiteral("get port forward :: ");
    if (!reply) {
        disconnect_native_ptz(stage + QStringLiteral("null reply"));
        return;
    }
    QJsonObject answer;
    if (!read_json_answer(reply, stage, answer))
        return;
    QString forwarded;
    // An answer without a port leaves the stored one in use: with 8000 stored, an empty result
    // keeps 8000. proto is handed over by pointer and may be changed by the call.
    PtzPluginReplies::read_port_forward(answer, &forwarded, &proto);
    if (!forwarded.isEmpty())
        port = forwarded;
    if (ip.isEmpty() || port.isEmpty()) {
        log_line(QStringLiteral("WARN"), stage + QStringLiteral("failed to get camera data"));
        disconnect_native_ptz(stage + QStringLiteral("failed to get camera data"));
        return;
    }
    log_line(QStringLiteral("INFO"), stage + QStringLiteral("camera value ") + proto + QStringLiteral(" / ") + ip
                                         + QStringLiteral(" / ") + port);
    // create_instance_body still checks driver, login and password, so the status can end as
    // disconnected even though the answer was good.
    get_status_message(create_instance_body() ? QStringLiteral("connected") : QStringLiteral("disconnected"));
}
