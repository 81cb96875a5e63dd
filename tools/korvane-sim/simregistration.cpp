/*
 * Serves two registration operations from one Answer that the object and both handlers share under
 * a mutex. Each handler copies it through current() when a request comes in, so setAnswer()
 * changes later replies without registering the operations again, and no reply mixes fields of two
 * answers.
 */
#include "simregistration.h"

#include "korvanesim.h"

#include <QJsonObject>
#include <QMutex>

struct SimRegistration::State
{
    mutable QMutex mutex;
    Answer answer;

    Answer current() const
    {
        QMutexLocker lock(&mutex);
        return answer;
    }
};

SimRegistration::SimRegistration(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    // The handlers capture this pointer by value, not the object, so their state stays alive if
    // the SimRegistration is destroyed first.
    std::shared_ptr<State> state = m_state;
    sim.addApiOperation(path(), QStringLiteral("systemversion"), [state](const SimRequest &) {
        const Answer a = state->current();
        QJsonObject reply{{QStringLiteral("systemversion"), a.systemVersion},
                          {QStringLiteral("systemos"), a.systemOs}};
        if (!a.vpnDomainName.isEmpty())
            reply.insert(QStringLiteral("wzvpndomainname"), a.vpnDomainName);
        if (!a.wwwIndex.isEmpty())
            reply.insert(QStringLiteral("www-index"), a.wwwIndex);
        return SimResponse::json(reply);
    });
    sim.addApiOperation(path(), QStringLiteral("getuserkey"), [state](const SimRequest &r) {
        const Answer a = state->current();
        // An absent key also reads as an empty string, so it gets the same error as an empty one.
        if (r.value(QStringLiteral("key")).isEmpty())
            return SimResponse::json(QJsonObject{{QStringLiteral("korvane_err"), QStringLiteral("session inconnue")}});
        return SimResponse::json(QJsonObject{{QStringLiteral("userkey"), a.userKey},
                                             {QStringLiteral("userlogin"), a.userLogin}});
    });
}

void SimRegistration::setAnswer(const Answer &answer)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->answer = answer;
}

SimRegistration::Answer SimRegistration::answer() const
{
    return m_state->current();
}
