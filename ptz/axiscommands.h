#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The request texts of the Axis driver, free of any driver state: the PTZ CGI
// queries of the movement gestures and the presets, the optics control
// bodies and headers, and the lens magnification arithmetic.
class AxisCommands
{
public:
    // "continuouspantiltmove=…", "center=…", "zoom=…" or "areazoom=…" with its
    // picture size and camera, without the leading "?"; empty when the gesture
    // matches none of them. Non-finite speeds and points count as 0.
    static QString movementQuery(const QString &type, int imageWidth, int imageHeight, int camera, float x,
                                 float y, float z, const QString &panTiltSpeed, const QString &zoomSpeed);

    // A speed times its factor, limited to -100..100.
    static float scaledSpeed(float value, float factor);

    // At least 1, then at most maxMagnification when that is above 1.
    static double clampMagnification(double m, double maxMagnification);
    // The magnification one zoom gesture asks for, from the current one; none
    // when the gesture, after its zoom factor, is no move at all.
    static std::optional<double> zoomMagnification(float z, const QString &zoomSpeed, double base,
                                                   double maxMagnification);

    static QByteArray opticsRequestBody(const QString &method, const QJsonObject &params = QJsonObject());
    static QJsonObject magnificationParams(double m);
    static QList<QPair<QString, QString>> opticsHeaders();

    // The channel text as a camera number: 1 unless it is a positive 32-bit number.
    static int presetChannel(const QString &channel);
    static bool isPresetNumber(const QString &text);

    // One preset request: on the configuration CGI or the PTZ CGI, its query
    // and label, or the refusal with the command it is reported under.
    struct PresetRequest
    {
        bool refused = false;
        QString command; // the label of the request, or the command of the refusal
        QString refusal;
        bool config = false;
        QString query;
    };
    static PresetRequest presetRequest(const QString &action, const QString &token, int camera);
};
