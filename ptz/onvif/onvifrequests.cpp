#include "onvifrequests.h"

#include "onvifsoap.h"

const QString OnvifRequests::deviceNs = QStringLiteral("http://www.onvif.org/ver10/device/wsdl");
const QString OnvifRequests::media1Ns = QStringLiteral("http://www.onvif.org/ver10/media/wsdl");
const QString OnvifRequests::media2Ns = QStringLiteral("http://www.onvif.org/ver20/media/wsdl");
const QString OnvifRequests::ptz20Ns = QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl");
const QString OnvifRequests::ptz10Ns = QStringLiteral("http://www.onvif.org/ver10/ptz/wsdl");
const QString OnvifRequests::imaging20Ns = QStringLiteral("http://www.onvif.org/ver20/imaging/wsdl");
const QString OnvifRequests::imaging10Ns = QStringLiteral("http://www.onvif.org/ver10/imaging/wsdl");
const QString OnvifRequests::schemaNs = QStringLiteral("http://www.onvif.org/ver10/schema");

namespace {

QString esc(const QString &text)
{
    return OnvifSoap::xmlEscape(text);
}

QString element(const QString &name, const QString &escapedContent)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + escapedContent + QLatin1String("</") + name
        + QLatin1Char('>');
}

// An operation element in its namespace as default namespace; empty content
// gives the short form.
OnvifRequest operation(const QString &ns, const QString &name, const QString &content = QString())
{
    OnvifRequest r;
    r.valid = true;
    r.action = ns + QLatin1Char('/') + name;
    QString body = QLatin1Char('<') + name + QLatin1String(" xmlns=\"") + ns + QLatin1Char('"');
    if (content.isEmpty())
        body += QLatin1String("/>");
    else
        body += QLatin1Char('>') + content + QLatin1String("</") + name + QLatin1Char('>');
    r.body = body.toUtf8();
    return r;
}

OnvifRequest prefixed(const QString &ns, const QString &prefix, const QString &name, const QString &content)
{
    OnvifRequest r;
    r.valid = true;
    r.action = ns + QLatin1Char('/') + name;
    const QString qname = prefix + QLatin1Char(':') + name;
    QString body = QLatin1Char('<') + qname + QLatin1String(" xmlns:") + prefix + QLatin1String("=\"") + ns
        + QLatin1Char('"');
    if (content.isEmpty())
        body += QLatin1String("/>");
    else
        body += QLatin1Char('>') + content + QLatin1String("</") + qname + QLatin1Char('>');
    r.body = body.toUtf8();
    return r;
}

QString panTilt(const QString &x, const QString &y)
{
    return QLatin1String("<PanTilt x=\"") + esc(x) + QLatin1String("\" y=\"") + esc(y) + QLatin1String("\" xmlns=\"")
        + OnvifRequests::schemaNs + QLatin1String("\"/>");
}

QString zoom(const QString &z)
{
    return QLatin1String("<Zoom x=\"") + esc(z) + QLatin1String("\" xmlns=\"") + OnvifRequests::schemaNs
        + QLatin1String("\"/>");
}

} // namespace

OnvifRequest OnvifRequests::parameterless(const QString &command, int mediaFlavor)
{
    if (command == QLatin1String("GetSystemDateAndTime"))
        return operation(deviceNs, command);
    if (command == QLatin1String("GetCapabilities"))
        return operation(deviceNs, command, element(QStringLiteral("Category"), QStringLiteral("All")));
    if (command == QLatin1String("GetServices"))
        return operation(deviceNs, command, element(QStringLiteral("IncludeCapability"), QStringLiteral("false")));
    if (command == QLatin1String("GetDeviceInformation"))
        return operation(deviceNs, command);
    if (command == QLatin1String("GetVideoSources"))
        return operation(media1Ns, command);
    if (command == QLatin1String("GetProfiles"))
        return mediaFlavor == 2 ? prefixed(media2Ns, QStringLiteral("tr2"), command, QString())
                                : operation(media1Ns, command);
    if (command == QLatin1String("GetNodes"))
        return operation(ptz20Ns, command);
    if (command == QLatin1String("GetScopes"))
        return operation(deviceNs, command);
    return OnvifRequest();
}

OnvifRequest OnvifRequests::withToken(const QString &command, const QString &token)
{
    if (command == QLatin1String("GetNodes"))
        return operation(ptz20Ns, QStringLiteral("GetNode"), element(QStringLiteral("NodeToken"), esc(token)));
    if (command == QLatin1String("GetPresets") || command == QLatin1String("GetStatus"))
        return operation(ptz20Ns, command, element(QStringLiteral("ProfileToken"), esc(token)));
    if (command == QLatin1String("GetVideoEncoderConfiguration")
        || command == QLatin1String("GetVideoEncoderConfigurationOptions"))
        return prefixed(media1Ns, QStringLiteral("trt"), command,
                        element(QStringLiteral("trt:ConfigurationToken"), esc(token)));
    return OnvifRequest();
}

OnvifRequest OnvifRequests::preset(const QString &action, const QString &profileToken,
                                   const QString &presetTokenOrName)
{
    const QString profile = element(QStringLiteral("ProfileToken"), esc(profileToken));
    if (action == QLatin1String("GotoPreset") || action == QLatin1String("RemovePreset"))
        return operation(ptz20Ns, action,
                         profile + element(QStringLiteral("PresetToken"), esc(presetTokenOrName)));
    if (action == QLatin1String("SetPreset"))
        return operation(ptz20Ns, action, profile + element(QStringLiteral("PresetName"), esc(presetTokenOrName)));
    return OnvifRequest();
}

OnvifRequest OnvifRequests::move(const QString &command, const QString &profileToken, const QString &x,
                                 const QString &y, const QString &z)
{
    const QString profile = element(QStringLiteral("ProfileToken"), esc(profileToken));
    if (command == QLatin1String("PanTilt_RelativeMove"))
        return operation(ptz20Ns, QStringLiteral("RelativeMove"),
                         profile + element(QStringLiteral("Translation"), panTilt(x, y)));
    if (command == QLatin1String("Zoom_RelativeMove"))
        return operation(ptz20Ns, QStringLiteral("RelativeMove"),
                         profile + element(QStringLiteral("Translation"), zoom(z)));
    if (command == QLatin1String("AbsoluteMove"))
        return operation(ptz20Ns, QStringLiteral("AbsoluteMove"),
                         profile + element(QStringLiteral("Position"), panTilt(x, y) + zoom(z)));
    if (command == QLatin1String("PanTilt_ContinuousMove"))
        return operation(ptz20Ns, QStringLiteral("ContinuousMove"),
                         profile + element(QStringLiteral("Velocity"), panTilt(x, y)));
    if (command == QLatin1String("Zoom_ContinuousMove"))
        return operation(ptz20Ns, QStringLiteral("ContinuousMove"),
                         profile + element(QStringLiteral("Velocity"), zoom(z)));
    if (command == QLatin1String("Joystick_ContinuousMove"))
        return operation(ptz20Ns, QStringLiteral("ContinuousMove"),
                         profile + element(QStringLiteral("Velocity"), panTilt(x, y) + zoom(z)));
    if (command == QLatin1String("STOP_PanTilt_ContinuousMove"))
        return operation(ptz20Ns, QStringLiteral("Stop"),
                         profile + element(QStringLiteral("PanTilt"), QStringLiteral("true"))
                             + element(QStringLiteral("Zoom"), QStringLiteral("true")));
    if (command == QLatin1String("STOP_Zoom_ContinuousMove"))
        return operation(ptz20Ns, QStringLiteral("Stop"),
                         profile + element(QStringLiteral("PanTilt"), QStringLiteral("false"))
                             + element(QStringLiteral("Zoom"), QStringLiteral("true")));
    return OnvifRequest();
}

namespace {

OnvifRequest imaging(const char *name, const QString &body)
{
    OnvifRequest r;
    r.valid = true;
    r.action = OnvifRequests::imaging20Ns + QLatin1Char('/') + QLatin1String(name);
    r.body = body.toUtf8();
    return r;
}

const QString kTimgOpen = QStringLiteral("xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\"");
const QString kTtNs = QStringLiteral("xmlns:tt=\"http://www.onvif.org/ver10/schema\"");

QString source(const QString &token)
{
    return QStringLiteral("<timg:VideoSourceToken>") + esc(token) + QStringLiteral("</timg:VideoSourceToken>");
}

QString focusMove(const QString &token, const QString &focus)
{
    return QStringLiteral("<timg:Move ") + kTimgOpen + QLatin1Char(' ') + kTtNs + QLatin1Char('>') + source(token)
        + QStringLiteral("<timg:Focus>") + focus + QStringLiteral("</timg:Focus></timg:Move>");
}

} // namespace

OnvifRequest OnvifRequests::focusSetMode(const QString &sourceToken, const QString &mode)
{
    return imaging("SetImagingSettings",
                   QStringLiteral("<tr2:SetImagingSettings xmlns:tr2=\"http://www.onvif.org/ver20/imaging/wsdl\" ")
                       + kTtNs + QStringLiteral("><tr2:VideoSourceToken>") + esc(sourceToken)
                       + QStringLiteral("</tr2:VideoSourceToken><tr2:ImagingSettings><tt:Focus><tt:AutoFocusMode>")
                       + esc(mode)
                       + QStringLiteral("</tt:AutoFocusMode></tt:Focus></tr2:ImagingSettings>"
                                        "<tr2:ForcePersistence>true</tr2:ForcePersistence></tr2:SetImagingSettings>"));
}

OnvifRequest OnvifRequests::focusContinuous(const QString &sourceToken, const QString &speed)
{
    return imaging("Move", focusMove(sourceToken, QStringLiteral("<tt:Continuous><tt:Speed>") + esc(speed)
                                                      + QStringLiteral("</tt:Speed></tt:Continuous>")));
}

OnvifRequest OnvifRequests::focusStep(const QString &sourceToken, const QString &distance)
{
    return imaging("Move", focusMove(sourceToken, QStringLiteral("<tt:Relative><tt:Distance>") + esc(distance)
                                                      + QStringLiteral("</tt:Distance></tt:Relative>")));
}

OnvifRequest OnvifRequests::focusStop(const QString &sourceToken)
{
    return imaging("Stop", QStringLiteral("<timg:Stop ") + kTimgOpen + QLatin1Char('>') + source(sourceToken)
                               + QStringLiteral("<timg:Focus>true</timg:Focus></timg:Stop>"));
}

OnvifRequest OnvifRequests::focusStatus(const QString &sourceToken)
{
    return imaging("GetImagingSettings", QStringLiteral("<timg:GetImagingSettings ") + kTimgOpen + QLatin1Char('>')
                                             + source(sourceToken) + QStringLiteral("</timg:GetImagingSettings>"));
}

OnvifRequest OnvifRequests::focusMoveOptions(const QString &sourceToken)
{
    return imaging("GetMoveOptions", QStringLiteral("<timg:GetMoveOptions ") + kTimgOpen + QLatin1Char('>')
                                         + source(sourceToken) + QStringLiteral("</timg:GetMoveOptions>"));
}
