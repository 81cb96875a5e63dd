#include "simwebptz.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponder.h"
#include "simresponse.h"

#include <QMutexLocker>
#include <QTimer>

void SimWebPtz::install(KorvaneSim &sim)
{
    sim.addStreamRoute("GET", path(), [this](const SimRequest &request, SimResponder *responder) {
        const SimResponse response = handle(request);
        int delay;
        {
            QMutexLocker lock(&m_mutex);
            if (m_hold && response.status == 200) {
                m_held.append(responder);
                return;
            }
            delay = m_delay;
        }
        if (delay > 0) {
            QPointer<SimResponder> r(responder);
            QTimer::singleShot(delay, responder, [r, response] {
                if (r)
                    r->respond(response);
            });
            return;
        }
        responder->respond(response);
    });
}

QStringList SimWebPtz::gestures() const
{
    QMutexLocker lock(&m_mutex);
    return m_gestures;
}

QStringList SimWebPtz::rawQueries() const
{
    QMutexLocker lock(&m_mutex);
    return m_raw;
}

void SimWebPtz::reset()
{
    QMutexLocker lock(&m_mutex);
    m_gestures.clear();
    m_raw.clear();
}

void SimWebPtz::setDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delay = ms;
}

void SimWebPtz::setHold(bool hold)
{
    QMutexLocker lock(&m_mutex);
    m_hold = hold;
}

void SimWebPtz::release()
{
    QList<QPointer<SimResponder>> held;
    {
        QMutexLocker lock(&m_mutex);
        held.swap(m_held);
    }
    for (const QPointer<SimResponder> &r : held) {
        if (r)
            QMetaObject::invokeMethod(r, [r] {
                if (r)
                    r->respond(SimResponse::text("OK"));
            });
    }
}

int SimWebPtz::held() const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const QPointer<SimResponder> &r : m_held)
        n += r ? 1 : 0;
    return n;
}

SimResponse SimWebPtz::handle(const SimRequest &request)
{
    static const char *const kinds[] = {"holdclic", "releaseclic", "clic", "rightclic", "zoom", "area", "joystick"};
    const QMap<QString, QString> query = request.queryItems();
    QString line;
    for (const char *kind : kinds) {
        const QString name = QLatin1String(kind);
        if (query.contains(name)) {
            line = name + QLatin1Char('=') + query.value(name);
            break;
        }
    }
    const bool joystick = line.startsWith(QLatin1String("joystick="));
    if (line.isEmpty() || (!joystick && !query.contains(QStringLiteral("resolution"))))
        return SimResponse::text("missing gesture", 400);
    if (!joystick)
        line += QLatin1Char(' ') + query.value(QStringLiteral("resolution"));
    if (!query.value(QStringLiteral("PHPSESSID")).isEmpty())
        line += QStringLiteral(" PHPSESSID=") + query.value(QStringLiteral("PHPSESSID"));
    {
        QMutexLocker lock(&m_mutex);
        m_gestures.append(line);
        m_raw.append(QString::fromLatin1(request.query));
    }
    return SimResponse::text("OK");
}
