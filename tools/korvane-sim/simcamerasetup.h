#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <optional>

class KorvaneSim;
struct SimRequest;
struct SimResponse;

// The recorder's camera set-up for a PTZ client: a camera-information address
// (GET, the access token in the query item "token") that answers
// {"cameras": [{"camera_native_ptz_ctrl": {...}}]}, and beside it
// "<address>/portforward" (POST, form body "token=<token>") that answers
// {"camera_port_forwarding": <port>, "camera_proto": <scheme>}. A wrong or
// missing token is 401. In legacy mode the port forward also wants the token
// in its query: without it the answer is 401. Both answers can be replaced by
// a scripted status and body. Requests are recorded by the simulator.
// Thread-safe.
class SimCameraSetup
{
public:
    static QString path() { return QStringLiteral("/api/camera_information"); }
    static QString portForwardPath() { return path() + QStringLiteral("/portforward"); }

    struct Camera
    {
        QString driver = QStringLiteral("hik");
        QString login = QStringLiteral("admin");
        QString password = QStringLiteral("camera-pass");
        QJsonValue pantilt_ratio = 1;
        QJsonValue zoom_ratio = 1;
        int forwarded_port = 0;
        QString proto = QStringLiteral("http");
    };

    void install(KorvaneSim &sim);
    void setToken(const QString &token);
    void setCamera(const Camera &camera);
    void setLegacyPortForward(bool legacy);
    // Scripted answers in place of the ones built from the camera.
    void setCameraAnswer(int status, const QByteArray &body);
    void setPortForwardAnswer(int status, const QByteArray &body);
    void reset();

    SimResponse cameraInformation(const SimRequest &request);
    SimResponse portForward(const SimRequest &request);

private:
    mutable QMutex m_mutex;
    QString m_token = QStringLiteral("server-token");
    Camera m_camera;
    bool m_legacy = false;
    std::optional<QPair<int, QByteArray>> m_cameraAnswer;
    std::optional<QPair<int, QByteArray>> m_portAnswer;
};
