/*
 * Holds the simulator's shared tables and answers lookups on them. A request can be matched to a
 * route or an operation, given a scripted fault, recorded under a fresh id and annotated later
 * through that id. Public methods take the mutex themselves and hand out copies, so none may call
 * another while holding it. Handlers are returned, not run, which keeps them outside the lock.
 */
#include "simstate.h"

#include "simaccesskey.h"

#include <QMutexLocker>

void SimState::addRoute(const QByteArray &method, const QString &path, const SimStreamHandler &handler)
{
    QMutexLocker lock(&m_mutex);
    for (Route &r : m_routes) {
        if (r.method == method && r.path == path) {
            // Replaced in place, so the route keeps its position, which decides ties in match().
            r.handler = handler;
            return;
        }
    }
    m_routes.append({method, path, handler});
}

bool SimState::removeRoute(const QByteArray &method, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        if (m_routes.at(i).method == method && m_routes.at(i).path == path) {
            m_routes.removeAt(i);
            return true;
        }
    }
    return false;
}

SimState::Match SimState::match(const QByteArray &method, const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    Match result;
    // Below zero so that a bare "*", whose prefix has length 0, can still match.
    qsizetype bestPrefix = -1;
    const Route *prefixRoute = nullptr;
    bool prefixPathOnly = false;
    for (const Route &r : m_routes) {
        const bool methodOk = r.method == "*" || r.method == method
                              || (method == "HEAD" && r.method == "GET");
        if (!r.path.endsWith(QLatin1Char('*'))) {
            if (r.path != path)
                continue;
            if (methodOk) {
                result.handler = r.handler;
                result.status = 0;
                return result;
            }
            result.status = 405;
            continue;
        }
        const QString prefix = r.path.left(r.path.size() - 1);
        // Only shorter prefixes are skipped, so of two equally long ones the later registered
        // wins.
        if (!path.startsWith(prefix) || prefix.size() < bestPrefix)
            continue;
        if (methodOk) {
            bestPrefix = prefix.size();
            prefixRoute = &r;
            prefixPathOnly = false;
        } else if (!prefixRoute) {
            prefixPathOnly = true;
        }
    }
    // An exact path known only for other methods gives 405 even if a prefix route would take the
    // request.
    if (result.status == 405)
        return result;
    if (prefixRoute) {
        result.handler = prefixRoute->handler;
        result.status = 0;
    } else if (prefixPathOnly) {
        result.status = 405;
    }
    return result;
}

void SimState::addOperation(const QString &path, const QString &wzctrl, const SimHandler &handler)
{
    QMutexLocker lock(&m_mutex);
    m_operations[path].insert(wzctrl, handler);
}

SimHandler SimState::operation(const QString &path, const QString &wzctrl) const
{
    QMutexLocker lock(&m_mutex);
    // Yields an empty handler when the path or the operation is unknown; the caller has to test
    // it.
    return m_operations.value(path).value(wzctrl);
}

void SimState::setFaults(const QString &path, const QList<SimFault> &faults)
{
    QMutexLocker lock(&m_mutex);
    m_faults.insert(path, faults);
}

void SimState::appendFault(const QString &path, const SimFault &fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults[path].append(fault);
}

void SimState::clearFaults()
{
    QMutexLocker lock(&m_mutex);
    m_faults.clear();
}

// The path's own script comes first, the global one only when that has nothing left. A fault with
// times = 2 is returned twice and then removed, a negative count never runs out, and 0 is
// discarded unused.
SimFault SimState::takeFault(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    for (const QString &key : {path, QString()}) {
        auto it = m_faults.find(key);
        if (it == m_faults.end())
            continue;
        QList<SimFault> &script = *it;
        while (!script.isEmpty() && script.first().times == 0)
            script.removeFirst();
        if (script.isEmpty())
            continue;
        // Copied before the count drops, so the caller sees the value as it was before this use.
        SimFault fault = script.first();
        if (script.first().times > 0 && --script.first().times == 0)
            script.removeFirst();
        return fault;
    }
    return SimFault::none();
}

quint64 SimState::record(SimRequest &request)
{
    QMutexLocker lock(&m_mutex);
    // Set before the copy is stored, so the caller's request and the recorded one carry the same
    // id for annotate().
    request.id = m_nextRequestId++;
    m_requests.append(request);
    return request.id;
}

// Merges the notes, overwriting equal keys. An id that is no longer recorded is ignored.
void SimState::annotate(quint64 id, const QVariantMap &notes)
{
    QMutexLocker lock(&m_mutex);
    for (SimRequest &r : m_requests) {
        if (r.id == id) {
            for (auto it = notes.constBegin(); it != notes.constEnd(); ++it)
                r.notes.insert(it.key(), it.value());
            return;
        }
    }
}

QList<SimRequest> SimState::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void SimState::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    // The id counter runs on, so a late annotate() for a cleared request cannot hit a newer one.
    m_requests.clear();
}

quint64 SimState::nextConnectionId()
{
    QMutexLocker lock(&m_mutex);
    return m_nextConnectionId++;
}

void SimState::setPassphrase(const QString &passphrase)
{
    QMutexLocker lock(&m_mutex);
    m_passphrase = passphrase;
}

void SimState::setDomains(const QStringList &domains)
{
    QMutexLocker lock(&m_mutex);
    m_domains = domains;
}

void SimState::checkAccessKey(SimRequest &request) const
{
    QString passphrase;
    QStringList domains;
    {
        // Only the settings are copied under the lock; the check itself runs without it and does
        // not hold up other threads.
        QMutexLocker lock(&m_mutex);
        passphrase = m_passphrase;
        domains = m_domains;
    }
    if (!request.hasHeader("User-Agent")) {
        request.accessKey = SimRequest::AccessKey::Absent;
        return;
    }
    const SimAccessKey::Result r = SimAccessKey::check(request.header("User-Agent"), passphrase, domains);
    request.accessKey = r.status;
    request.accessKeyDomain = r.domain;
}
