/*
 * Matches the raw query of a lens request against one strict form and logs it under the mutex that
 * commands() also takes to copy the list.
 */
#include "simcamera_fuji.h"

#include "simcamera.h"

#include <QMutexLocker>
#include <QRegularExpression>

void SimCameraFuji::install(SimCamera &camera)
{
    camera.addRoute("GET", QStringLiteral("/xaccma.cgi"), [this](const SimRequest &request) { return handle(request); });
}

QStringList SimCameraFuji::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

SimResponse SimCameraFuji::handle(const SimRequest &request)
{
    // No percent-decoding comes first: cmd="Zoom"&arg="12" is kept as "Zoom 12", while an arg of
    // -5 fails.
    static const QRegularExpression form(QStringLiteral("^cmd=\"([A-Za-z]+)\"&arg=\"([0-9]+)\"$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(request.query));
    if (!m.hasMatch())
        return SimResponse::text("NG\r\n", 400);
    QMutexLocker lock(&m_mutex);
    m_commands.append(m.captured(1) + QLatin1Char(' ') + m.captured(2));
    return SimResponse::text("OK\r\n");
}
