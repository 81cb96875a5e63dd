/*
 * Checks an ISAPI PTZ request in steps (path, method, body) and keeps it as a log line once all of
 * them pass. The body is searched for plain tags rather than run through an XML parser, so its
 * layout has to be close to the expected one. The mutex is taken just for storing the result,
 * after parsing is done.
 */
#include "simcamera_hik.h"

#include "simcamera.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace {
// http is the status of the reply and code the one inside the document; they vary apart, as both
// 400 and 404 carry code 4 here.
SimResponse status(const QString &url, int http, int code, const QByteArray &text)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<ResponseStatus version=\"2.0\" xmlns=\"http://www.hikvision.com/ver20/XMLSchema\">\n"
                            "<requestURL>"
                            + url.toUtf8() + "</requestURL>\n<statusCode>" + QByteArray::number(code)
                            + "</statusCode>\n<statusString>" + text + "</statusString>\n</ResponseStatus>\n";
    return SimResponse::text(body, http, "application/xml; charset=\"UTF-8\"");
}

// The integer between <tag> and </tag>, or nothing when absent or not a number.
std::optional<int> element(const QByteArray &body, const QByteArray &tag)
{
    // Finds the first tag written without attributes. For "zoom" the value starts 6 characters
    // after the opening bracket, and spaces around the number are trimmed.
    const qsizetype open = body.indexOf("<" + tag + ">");
    if (open < 0)
        return std::nullopt;
    const qsizetype from = open + tag.size() + 2;
    const qsizetype close = body.indexOf("</" + tag + ">", from);
    if (close < 0)
        return std::nullopt;
    bool ok = false;
    const int v = body.mid(from, close - from).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}
}

void SimCameraHik::install(SimCamera &camera)
{
    // The route takes any method, so that handle() can answer a wrong one itself, after the path
    // has been checked.
    camera.addRoute("*", QStringLiteral("/ISAPI/PTZCtrl/channels/*"),
                    [this](const SimRequest &request) { return handle(request); });
}

QStringList SimCameraHik::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

bool SimCameraHik::moving(int channel) const
{
    QMutexLocker lock(&m_mutex);
    return m_moving.value(channel, false);
}

SimResponse SimCameraHik::handle(const SimRequest &request)
{
    static const QRegularExpression pattern(QStringLiteral("^/ISAPI/PTZCtrl/channels/(\\d+)/(continuous|position3D)$"));
    const QRegularExpressionMatch m = pattern.match(request.path);
    if (!m.hasMatch())
        return status(request.path, 404, 4, "Invalid Operation");
    if (request.method != "PUT")
        return SimResponse::methodNotAllowed();
    const int channel = m.captured(1).toInt();
    const QByteArray &body = request.body;
    QString line;
    if (m.captured(2) == QLatin1String("continuous")) {
        const auto zoom = element(body, "zoom");
        const auto pan = element(body, "pan");
        const auto tilt = element(body, "tilt");
        // Pan and tilt come as a pair or not at all, and zoom is required. The optional tells an
        // absent axis from one sent as 0.
        if (!body.startsWith("<PTZData>") || !zoom || pan.has_value() != tilt.has_value())
            return status(request.path, 400, 4, "Invalid XML Content");
        line = QString::number(channel) + QStringLiteral(" continuous");
        if (pan)
            line += QStringLiteral(" pan=%1 tilt=%2").arg(*pan).arg(*tilt);
        line += QStringLiteral(" zoom=%1").arg(*zoom);
        QMutexLocker lock(&m_mutex);
        // Each continuous command replaces the flag as a whole: a zoom-only command with zoom 0
        // marks the channel as stopped, whatever pan and tilt were before.
        m_moving[channel] = (pan && *pan != 0) || (tilt && *tilt != 0) || *zoom != 0;
        m_commands.append(line);
    } else {
        // Both points use the same tag names, so the body is cut at the end point: the part before
        // it gives the start, the rest gives the end.
        const qsizetype end = body.indexOf("<EndPoint>");
        if (!body.startsWith("<Position3D>") || end < 0)
            return status(request.path, 400, 4, "Invalid XML Content");
        const auto sx = element(body.left(end), "positionX");
        const auto sy = element(body.left(end), "positionY");
        const auto ex = element(body.mid(end), "positionX");
        const auto ey = element(body.mid(end), "positionY");
        if (!sx || !sy || !ex || !ey)
            return status(request.path, 400, 4, "Invalid XML Content");
        line = QStringLiteral("%1 position3D %2,%3 %4,%5").arg(channel).arg(*sx).arg(*sy).arg(*ex).arg(*ey);
        QMutexLocker lock(&m_mutex);
        m_commands.append(line);
    }
    return status(request.path, 200, 1, "OK");
}
