/*
 * Serves a camera's settings and its forwarded port as JSON to clients that present the right
 * token. install() binds the two handlers to routes, and the setters change what they answer. All
 * of them share one mutex, which a handler holds until its reply is built, so no setter can alter
 * a reply halfway.
 */
#include "simcamerasetup.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponse.h"

#include <QJsonArray>
#include <QMutexLocker>

namespace {
// A field read as a web server reads a form: '+' is a blank, %XX a byte.
QString raw_query_value(const QByteArray &encoded, const QString &name)
{
    return SimRequest::decodeForm(encoded).value(name);
}
bool has_query_item(const QByteArray &encoded, const QString &name)
{
    return SimRequest::decodeForm(encoded).contains(name);
}
} // namespace

void SimCameraSetup::install(KorvaneSim &sim)
{
    // The handlers capture this, so the object must outlive the routes it adds.
    sim.addRoute("GET", path(), [this](const SimRequest &request) { return cameraInformation(request); });
    sim.addRoute("POST", portForwardPath(), [this](const SimRequest &request) { return portForward(request); });
}

void SimCameraSetup::setToken(const QString &token)
{
    QMutexLocker lock(&m_mutex);
    m_token = token;
}

void SimCameraSetup::setCamera(const Camera &camera)
{
    QMutexLocker lock(&m_mutex);
    m_camera = camera;
}

void SimCameraSetup::setLegacyPortForward(bool legacy)
{
    QMutexLocker lock(&m_mutex);
    m_legacy = legacy;
}

void SimCameraSetup::setCameraAnswer(int status, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_cameraAnswer = qMakePair(status, body);
}

void SimCameraSetup::setPortForwardAnswer(int status, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_portAnswer = qMakePair(status, body);
}

void SimCameraSetup::reset()
{
    QMutexLocker lock(&m_mutex);
    // The token is not reset: the value last given to setToken() stays in force.
    m_camera = Camera();
    m_legacy = false;
    m_cameraAnswer.reset();
    m_portAnswer.reset();
}

SimResponse SimCameraSetup::cameraInformation(const SimRequest &request)
{
    QMutexLocker lock(&m_mutex);
    // A scripted answer comes before the token check, so even a request with a bad token gets it.
    if (m_cameraAnswer)
        return SimResponse::text(m_cameraAnswer->second, m_cameraAnswer->first, "application/json");
    if (raw_query_value(request.query, QStringLiteral("token")) != m_token)
        return SimResponse::text("{\"error\":\"bad token\"}", 401, "application/json");
    QJsonObject settings{{"driver", m_camera.driver},
                         {"ptz_ctrl_login", m_camera.login},
                         {"ptz_ctrl_pass64", QString::fromLatin1(m_camera.password.toUtf8().toBase64())},
                         {"pantilt_ratio", m_camera.pantilt_ratio},
                         {"zoom_ratio", m_camera.zoom_ratio}};
    QJsonObject camera{{"camera_native_ptz_ctrl", settings}};
    return SimResponse::json(QJsonObject{{"cameras", QJsonArray{camera}}});
}

SimResponse SimCameraSetup::portForward(const SimRequest &request)
{
    QMutexLocker lock(&m_mutex);
    const bool in_query = has_query_item(request.query, QStringLiteral("token"));
    // Checked ahead of the scripted answer, so in legacy mode a script is reached only with a
    // token in the query, whatever its value.
    if (m_legacy && !in_query)
        return SimResponse::text("{\"error\":\"token in query expected\"}", 401, "application/json");
    if (m_portAnswer)
        return SimResponse::text(m_portAnswer->second, m_portAnswer->first, "application/json");
    const QString form_token = raw_query_value(request.body, QStringLiteral("token"));
    // The body token must match in both modes; a query token is compared only if present, so a
    // right body with a wrong query is still 401.
    if (form_token != m_token || (in_query && raw_query_value(request.query, QStringLiteral("token")) != m_token))
        return SimResponse::text("{\"error\":\"bad token\"}", 401, "application/json");
    QJsonObject answer{{"camera_proto", m_camera.proto}};
    // Port 0 stands for no forwarding: the key is left out, not sent as 0.
    if (m_camera.forwarded_port != 0)
        answer.insert(QStringLiteral("camera_port_forwarding"), m_camera.forwarded_port);
    return SimResponse::json(answer);
}
