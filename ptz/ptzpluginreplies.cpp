/*
 * Takes the server's JSON replies apart in two steps: read_object turns the raw body into an
 * object, and the two other readers pick their fields from it. Nothing is kept between calls;
 * results go out through the pointers, which are written without a null check.
 */
#include "ptzpluginreplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// Gives the fallback unless the value is a JSON number that is whole and fits an int: 2 gives 2,
// while 2.5 and the string "2" give the fallback.
int whole_number(const QJsonValue &value, int fallback)
{
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

} // namespace

PtzPluginReplies::Body PtzPluginReplies::read_object(const QByteArray &body, QJsonObject *answer, QString *detail)
{
    if (body.isEmpty())
        return Body::Empty;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *detail = error.errorString();
        return Body::NotAnObject;
    }
    *answer = document.object();
    return Body::Object;
}

PtzPluginReplies::Camera PtzPluginReplies::read_camera_information(const QJsonObject &answer,
                                                                   CameraSettings *settings)
{
    const QJsonValue cameras = answer.value(QStringLiteral("cameras"));
    // The emptiness check must come first, as first() needs an element. A first element that is no
    // object reads as an empty one and ends as NoNativeControl.
    if (!cameras.isArray() || cameras.toArray().isEmpty())
        return Camera::NoCamera;
    const QJsonValue value = cameras.toArray().first().toObject().value(QStringLiteral("camera_native_ptz_ctrl"));
    if (!value.isObject() || value.toObject().isEmpty())
        return Camera::NoNativeControl;
    const QJsonObject ctrl = value.toObject();
    settings->driver = ctrl.value(QStringLiteral("driver")).toString();
    settings->login = ctrl.value(QStringLiteral("ptz_ctrl_login")).toString();
    settings->password =
        QString::fromUtf8(QByteArray::fromBase64(ctrl.value(QStringLiteral("ptz_ctrl_pass64")).toString().toLatin1()));
    settings->pantilt_ratio = QString::number(whole_number(ctrl.value(QStringLiteral("pantilt_ratio")), 1));
    settings->zoom_ratio = QString::number(whole_number(ctrl.value(QStringLiteral("zoom_ratio")), 1));
    if (settings->driver.isEmpty() || settings->login.isEmpty() || settings->password.isEmpty())
        return Camera::MissingParameters;
    return Camera::Read;
}

void PtzPluginReplies::read_port_forward(const QJsonObject &answer, QString *port, QString *proto)
{
    // A port of 0, or one sent as text, counts as no forwarding.
    const int forwarded = whole_number(answer.value(QStringLiteral("camera_port_forwarding")), 0);
    *port = forwarded != 0 ? QString::number(forwarded) : QString();
    const QJsonValue scheme = answer.value(QStringLiteral("camera_proto"));
    *proto = scheme.isString() ? scheme.toString() : QStringLiteral("http");
}
