#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The recording server's answers to the PTZ plugin's camera set-up, read from
// their bodies: the camera information (the first camera's native PTZ
// settings), then the camera's port forwarding. No network, no logging.
class PtzPluginReplies
{
public:
    enum class Body { Object, Empty, NotAnObject };
    // The body as a JSON object; detail: the parse error's text.
    static Body read_object(const QByteArray &body, QJsonObject *answer, QString *detail);

    struct CameraSettings
    {
        QString driver;
        QString login;
        QString password;  // decoded from "ptz_ctrl_pass64"
        QString pantilt_ratio;  // whole numbers as text, 1 by default
        QString zoom_ratio;
    };
    enum class Camera { Read, NoCamera, NoNativeControl, MissingParameters };
    // What is read before a refusal stays in settings, as the plugin keeps it.
    static Camera read_camera_information(const QJsonObject &answer, CameraSettings *settings);

    // The forwarded port ("" when the answer has none, so the plugin keeps its
    // own) and the scheme ("http" unless the answer names one).
    static void read_port_forward(const QJsonObject &answer, QString *port, QString *proto);
};
