/*
 * Runs an HTTP and HTTPS simulation server and gives its owner one object to configure and observe
 * it. Routes, operations, faults and the request log live in m_state, which exists before the
 * server and outlives it, so they can be set up before start() and read after stop(). The server
 * exists between these two calls, on a thread of its own if the options ask for it. Calls that
 * touch the server go through onServer, which runs them on that thread and waits.
 */
#include "korvanesim.h"

#include "simserver.h"
#include "simstate.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#ifndef KORVANE_SIM_UA_PASSPHRASE
#define KORVANE_SIM_UA_PASSPHRASE ""
#endif

KorvaneSim::KorvaneSim(QObject *parent) : KorvaneSim(Options(), parent)
{
}

KorvaneSim::KorvaneSim(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_state(std::make_unique<SimState>())
{
    // Lets requestReceived carry a SimRequest from the server's thread to this one through a
    // queued connection.
    qRegisterMetaType<SimRequest>();
    m_state->setPassphrase(defaultPassphrase());
    m_tls = QSslConfiguration::defaultConfiguration();
    // Clients are not asked for a certificate.
    m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_tls.setProtocol(QSsl::TlsV1_2OrLater);

    // Captured as a pointer to a member, which stays valid because the destructor stops the server
    // before members go.
    SimServerCheck *check = &m_check;
    const SimHandler apicheck = [check](const SimRequest &request) { return check->handle(request); };
    addApiOperation(SimServerCheck::primaryPath(), QStringLiteral("apicheck"), apicheck);
    addApiOperation(SimServerCheck::fallbackPath(), QStringLiteral("apicheck"), apicheck);
}

KorvaneSim::~KorvaneSim()
{
    stop();
}

QString KorvaneSim::defaultPassphrase()
{
    return QStringLiteral(KORVANE_SIM_UA_PASSPHRASE);
}

// Blocks until function has run, so callers may capture locals by reference. Calling it from the
// server's own thread would deadlock. Without a thread it is a plain call.
template <typename F>
void KorvaneSim::onServer(F function) const
{
    if (m_thread)
        QMetaObject::invokeMethod(m_server, function, Qt::BlockingQueuedConnection);
    else
        function();
}

bool KorvaneSim::start()
{
    if (m_running)
        return true;
    m_error.clear();
    // A certificate set beforehand is kept, and then no test PKI is generated.
    if (m_options.https && !m_hasCertificate) {
        m_pki = std::make_unique<TestPki>();
        if (!m_pki->generate()) {
            m_error = m_pki->errorString();
            m_pki.reset();
            return false;
        }
        // No server exists yet, so this just stores the certificate in m_tls, which listen()
        // receives below.
        setCertificate(TestPki::Kind::IpServer);
    }

    // Created without a parent, because an object with a parent cannot move to another thread.
    m_server = new SimServer(m_state.get());
    if (m_options.ownThread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("korvane-sim"));
        m_server->moveToThread(m_thread);
        m_thread->start();
    }
    connect(m_server, &SimServer::requestRecorded, this, &KorvaneSim::requestReceived);

    bool ok = false;
    const Options o = m_options;
    const QSslConfiguration tls = m_tls;
    SimServer *server = m_server;
    onServer([&ok, &o, &tls, server] {
        ok = server->listen(o.address, o.http, o.httpPort, o.https, o.httpsPort, tls);
    });
    // Read back from the server instead of the options, so that the URLs carry the ports it
    // reports.
    m_httpPort = m_server->httpPort();
    m_httpsPort = m_server->httpsPort();
    if (!ok) {
        // The message is copied before stop() deletes the server. m_running is set because stop()
        // returns at once without it, which would leave server and thread behind.
        m_error = m_server->errorString();
        m_running = true;
        stop();
        return false;
    }
    m_running = true;
    return true;
}

void KorvaneSim::stop()
{
    if (!m_running)
        return;
    m_running = false;
    SimServer *server = m_server;
    // Deleted on its own thread, where its sockets and timers belong, and before quit() ends the
    // event loop that runs this call.
    onServer([server] { delete server; });
    m_server = nullptr;
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_httpPort = 0;
    m_httpsPort = 0;
}

QUrl KorvaneSim::httpUrl(const QString &path) const
{
    // The path is filled in last: an escape such as "%20" in it would otherwise be taken for a
    // place marker by a later arg().
    return QUrl(QStringLiteral("http://%1:%2%3").arg(m_options.address.toString()).arg(m_httpPort).arg(path));
}

QUrl KorvaneSim::httpsUrl(const QString &path) const
{
    return QUrl(QStringLiteral("https://%1:%2%3").arg(m_options.address.toString()).arg(m_httpsPort).arg(path));
}

// Works once start() has generated the test PKI, and returns false before that. The Ca kind is
// refused, as it is no server certificate.
bool KorvaneSim::setCertificate(TestPki::Kind kind)
{
    if (!m_pki || !m_pki->isValid() || kind == TestPki::Kind::Ca)
        return false;
    setCertificate(m_pki->certificate(kind), m_pki->key(kind));
    return true;
}

void KorvaneSim::setCertificate(const QSslCertificate &certificate, const QSslKey &key)
{
    m_tls.setLocalCertificate(certificate);
    m_tls.setPrivateKey(key);
    m_hasCertificate = true;
    applyTls();
}

void KorvaneSim::applyTls()
{
    // Without a server nothing is lost: start() hands m_tls over.
    if (!m_server)
        return;
    const QSslConfiguration tls = m_tls;
    SimServer *server = m_server;
    onServer([server, tls] { server->setTlsConfiguration(tls); });
}

void KorvaneSim::addRoute(const QByteArray &method, const QString &path, const SimHandler &handler)
{
    m_state->addRoute(method, path, [handler](const SimRequest &request, SimResponder *responder) {
        responder->respond(handler(request));
    });
}

void KorvaneSim::addStreamRoute(const QByteArray &method, const QString &path, const SimStreamHandler &handler)
{
    m_state->addRoute(method, path, handler);
}

bool KorvaneSim::removeRoute(const QByteArray &method, const QString &path)
{
    return m_state->removeRoute(method, path);
}

// The route looks the operation up when a request arrives, so operations added later to the same
// path are found too. An unknown wzctrl gets a JSON error with status 400.
void KorvaneSim::addApiOperation(const QString &path, const QString &wzctrl, const SimHandler &handler)
{
    m_state->addOperation(path, wzctrl, handler);
    SimState *state = m_state.get();
    m_state->addRoute("*", path, [state](const SimRequest &request, SimResponder *responder) {
        const QString operation = request.value(QStringLiteral("wzctrl"));
        const SimHandler h = state->operation(request.path, operation);
        if (h) {
            responder->respond(h(request));
            return;
        }
        responder->respond(SimResponse::json(
            QJsonObject{{QStringLiteral("korvane_err"), QStringLiteral("unknown wzctrl")}}, 400));
    });
}

SimHandler KorvaneSim::apiOperation(const QString &path, const QString &wzctrl) const
{
    return m_state->operation(path, wzctrl);
}

void KorvaneSim::setFault(const QString &path, const SimFault &fault)
{
    m_state->setFaults(path, {fault});
}

void KorvaneSim::setFaultScript(const QString &path, const QList<SimFault> &script)
{
    m_state->setFaults(path, script);
}

void KorvaneSim::setGlobalFault(const SimFault &fault)
{
    // The empty path stands for faults that are tied to no single path.
    m_state->setFaults(QString(), {fault});
}

void KorvaneSim::setGlobalFaultScript(const QList<SimFault> &script)
{
    m_state->setFaults(QString(), script);
}

void KorvaneSim::clearFaults()
{
    m_state->clearFaults();
}

QList<SimRequest> KorvaneSim::requests() const
{
    return m_state->requests();
}

QList<SimRequest> KorvaneSim::requests(const QString &path) const
{
    QList<SimRequest> out;
    for (const SimRequest &r : m_state->requests()) {
        // Paths must match exactly; an empty one selects every request.
        if (path.isEmpty() || r.path == path)
            out.append(r);
    }
    return out;
}

std::optional<SimRequest> KorvaneSim::lastRequest(const QString &path) const
{
    const QList<SimRequest> list = requests(path);
    if (list.isEmpty())
        return std::nullopt;
    return list.last();
}

int KorvaneSim::requestCount(const QString &path) const
{
    return int(requests(path).size());
}

void KorvaneSim::clearRequests()
{
    m_state->clearRequests();
}

// Requests already logged count too, so the wait may end at once; clearRequests() first to wait
// for new ones. A timeout of -1 waits without limit.
bool KorvaneSim::waitForRequest(const QString &path, int timeoutMs, int count)
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount(path) < count) {
        if (deadline.hasExpired())
            return false;
        // Running an event loop delivers the signal, and keeps a server without its own thread
        // working meanwhile.
        QEventLoop loop;
        connect(this, &KorvaneSim::requestReceived, &loop, &QEventLoop::quit);
        // Checks again at least every 20 ms in case the signal came before the connection: with 50
        // ms left the waits are about 20, 20 and 10.
        QTimer::singleShot(qMin<qint64>(20, qMax<qint64>(1, deadline.remainingTime())), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

int KorvaneSim::openConnections() const
{
    if (!m_server)
        return 0;
    int n = 0;
    SimServer *server = m_server;
    onServer([&n, server] { n = server->openConnections(); });
    return n;
}

int KorvaneSim::tlsFailures() const
{
    if (!m_server)
        return 0;
    int n = 0;
    SimServer *server = m_server;
    onServer([&n, server] { n = server->tlsFailures(); });
    return n;
}

void KorvaneSim::setUserAgentPassphrase(const QString &passphrase)
{
    m_state->setPassphrase(passphrase);
}

void KorvaneSim::setUserAgentDomains(const QStringList &domains)
{
    m_state->setDomains(domains);
}

// Routes and operations stay, and a running server keeps running.
void KorvaneSim::reset()
{
    m_state->clearRequests();
    m_state->clearFaults();
    m_state->setPassphrase(defaultPassphrase());
    m_state->setDomains({});
    m_check.reset();
    // Undoes a certificate change when a test PKI exists; otherwise the caller's own certificate
    // stays.
    if (m_pki)
        setCertificate(TestPki::Kind::IpServer);
}
