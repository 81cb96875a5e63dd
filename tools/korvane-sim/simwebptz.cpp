#include "simwebptz.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponse.h"

#include <QMutexLocker>

void SimWebPtz::install(KorvaneSim &sim)
{
    sim.addRoute("GET", path(), [this](const SimRequest &request) { return handle(request); });
}

QStringList SimWebPtz::gestures() const
{
    QMutexLocker lock(&m_mutex);
    return m_gestures;
}

void SimWebPtz::reset()
{
    QMutexLocker lock(&m_mutex);
    m_gestures.clear();
}

SimResponse SimWebPtz::handle(const SimRequest &request)
{
    static const char *const kinds[] = {"holdclic", "releaseclic", "clic", "rightclic", "zoom", "area"};
    const QMap<QString, QString> query = request.queryItems();
    QString line;
    for (const char *kind : kinds) {
        const QString name = QLatin1String(kind);
        if (query.contains(name)) {
            line = name + QLatin1Char('=') + query.value(name);
            break;
        }
    }
    if (line.isEmpty() || !query.contains(QStringLiteral("resolution")))
        return SimResponse::text("missing gesture", 400);
    line += QLatin1Char(' ') + query.value(QStringLiteral("resolution"));
    if (query.contains(QStringLiteral("PHPSESSID")))
        line += QStringLiteral(" PHPSESSID=") + query.value(QStringLiteral("PHPSESSID"));
    {
        QMutexLocker lock(&m_mutex);
        m_gestures.append(line);
    }
    return SimResponse::text("OK");
}
