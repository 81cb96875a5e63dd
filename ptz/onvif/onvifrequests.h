#pragma once

#include <QByteArray>
#include <QString>

// One request of the catalogue: its SOAP action and body element. Every text
// placed in a body is XML-escaped.
struct OnvifRequest
{
    bool valid = false;
    QString action;
    QByteArray body;
};

// The ONVIF request catalogue, by command name.
class OnvifRequests
{
public:
    static const QString deviceNs;
    static const QString media1Ns;
    static const QString media2Ns;
    static const QString ptz20Ns;
    static const QString ptz10Ns;
    static const QString imaging20Ns;
    static const QString imaging10Ns;
    static const QString schemaNs;

    // GetSystemDateAndTime, GetCapabilities, GetServices, GetDeviceInformation,
    // GetVideoSources, GetProfiles (Media2 under flavour 2), GetNodes, GetScopes.
    static OnvifRequest parameterless(const QString &command, int mediaFlavor);
    // GetNodes (the singular GetNode), GetPresets, GetStatus,
    // GetVideoEncoderConfiguration, GetVideoEncoderConfigurationOptions.
    static OnvifRequest withToken(const QString &command, const QString &token);
    // GotoPreset, RemovePreset, SetPreset.
    static OnvifRequest preset(const QString &action, const QString &profileToken, const QString &presetTokenOrName);
    // The moves and stops.
    static OnvifRequest move(const QString &command, const QString &profileToken, const QString &x, const QString &y,
                             const QString &z);

    // The focus requests of the imaging service (always its ver20 messages),
    // addressed to a video source; values are already written as text.
    static OnvifRequest focusSetMode(const QString &sourceToken, const QString &mode);
    static OnvifRequest focusContinuous(const QString &sourceToken, const QString &speed);
    static OnvifRequest focusStep(const QString &sourceToken, const QString &distance);
    static OnvifRequest focusStop(const QString &sourceToken);
    static OnvifRequest focusStatus(const QString &sourceToken);
    static OnvifRequest focusMoveOptions(const QString &sourceToken);
};
