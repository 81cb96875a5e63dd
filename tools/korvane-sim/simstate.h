#pragma once

#include "simfault.h"
#include "simrequest.h"
#include "simresponder.h"
#include "simresponse.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

// What the simulator's thread and the test's thread share: routes, fault
// scripts, the recorded requests and the access-key settings, behind one lock.
class SimState
{
public:
    struct Match
    {
        SimStreamHandler handler;
        int status = 404;  // 0 when a handler was found, else 404 or 405
    };

    // A path ending in '*' matches every path that begins with the rest;
    // method "*" matches any method. Registering the same pair again replaces it.
    void addRoute(const QByteArray &method, const QString &path, const SimStreamHandler &handler);
    bool removeRoute(const QByteArray &method, const QString &path);
    Match match(const QByteArray &method, const QString &path) const;

    // CGI operations dispatched on the form field "wzctrl" of one path.
    void addOperation(const QString &path, const QString &wzctrl, const SimHandler &handler);
    SimHandler operation(const QString &path, const QString &wzctrl) const;

    // An empty path addresses the global script.
    void setFaults(const QString &path, const QList<SimFault> &faults);
    void appendFault(const QString &path, const SimFault &fault);
    void clearFaults();
    SimFault takeFault(const QString &path);

    quint64 record(SimRequest &request);
    void annotate(quint64 id, const QVariantMap &notes);
    QList<SimRequest> requests() const;
    void clearRequests();
    quint64 nextConnectionId();

    void setPassphrase(const QString &passphrase);
    void setDomains(const QStringList &domains);
    void checkAccessKey(SimRequest &request) const;

private:
    struct Route
    {
        QByteArray method;
        QString path;
        SimStreamHandler handler;
    };

    mutable QMutex m_mutex;
    QList<Route> m_routes;
    QHash<QString, QHash<QString, SimHandler>> m_operations;
    QHash<QString, QList<SimFault>> m_faults;
    QList<SimRequest> m_requests;
    quint64 m_nextRequestId = 1;
    quint64 m_nextConnectionId = 1;
    QString m_passphrase;
    QStringList m_domains;
};
