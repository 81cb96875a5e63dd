#include "simcamera.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRandomGenerator>

namespace {
KorvaneSim::Options listenerOptions(const SimCamera::Options &options)
{
    KorvaneSim::Options o;
    o.https = false;
    o.ownThread = options.ownThread;
    return o;
}

const char kRealm[] = "simcamera";

QByteArray md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The parameters of a Digest Authorization header: name=value or name="value".
QHash<QByteArray, QByteArray> digestParameters(const QByteArray &text)
{
    QHash<QByteArray, QByteArray> out;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text.at(i) == ' ' || text.at(i) == ','))
            ++i;
        const qsizetype eq = text.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray name = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray value;
        if (i < text.size() && text.at(i) == '"') {
            ++i;
            while (i < text.size() && text.at(i) != '"') {
                if (text.at(i) == '\\' && i + 1 < text.size())
                    ++i;
                value += text.at(i++);
            }
            ++i;
        } else {
            const qsizetype comma = text.indexOf(',', i);
            value = text.mid(i, comma < 0 ? -1 : comma - i).trimmed();
            i = comma < 0 ? text.size() : comma;
        }
        out.insert(name, value);
    }
    return out;
}

SimCameraRequest fromSim(const SimRequest &r)
{
    SimCameraRequest c;
    c.connectionId = r.connectionId;
    c.method = r.method;
    c.path = r.path;
    c.rawQuery = r.query;
    c.headers = r.headers;
    c.body = r.body;
    const QByteArray auth = r.header("Authorization").trimmed();
    if (!auth.isEmpty())
        c.authScheme = QString::fromLatin1(auth.left(auth.indexOf(' ')).toLower());
    c.authorized = r.notes.value(QStringLiteral("camera_authorized")).toBool();
    return c;
}
}

QByteArray SimCameraRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

SimCamera::SimCamera(const QString &personality, QObject *parent) : SimCamera(personality, Options(), parent) {}

SimCamera::SimCamera(const QString &personality, const Options &options, QObject *parent)
    : QObject(parent), m_sim(listenerOptions(options))
{
    registerBuiltins();
    const Factory factory = registry().value(personality);
    if (factory)
        m_personality = factory();
    else
        m_error = QStringLiteral("unknown camera personality ") + personality;
}

SimCamera::SimCamera(std::unique_ptr<SimCameraPersonality> personality, QObject *parent)
    : SimCamera(std::move(personality), Options(), parent)
{
}

SimCamera::SimCamera(std::unique_ptr<SimCameraPersonality> personality, const Options &options, QObject *parent)
    : QObject(parent), m_sim(listenerOptions(options)), m_personality(std::move(personality))
{
}

SimCamera::~SimCamera()
{
    m_sim.stop();
}

QHash<QString, SimCamera::Factory> &SimCamera::registry()
{
    static QHash<QString, Factory> factories;
    return factories;
}

void SimCamera::registerPersonality(const QString &name, const Factory &factory)
{
    registry().insert(name, factory);
}

QStringList SimCamera::personalities()
{
    registerBuiltins();
    QStringList names = registry().keys();
    names.sort();
    return names;
}

bool SimCamera::start()
{
    if (!m_personality) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("no camera personality");
        return false;
    }
    m_personality->install(*this);
    if (!m_sim.start()) {
        m_error = m_sim.errorString();
        return false;
    }
    return true;
}

QString SimCamera::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + path;
}

quint16 SimCamera::silentPort()
{
    if (m_silent.port() == 0)
        m_silent.start();
    return m_silent.port();
}

void SimCamera::setAuth(Auth auth, const QString &user, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_auth = auth;
    m_user = user;
    m_password = password;
}

void SimCamera::setDelay(int ms)
{
    {
        QMutexLocker lock(&m_mutex);
        m_delay = ms;
    }
    applyMode();
}

void SimCamera::setHang(bool hang)
{
    {
        QMutexLocker lock(&m_mutex);
        m_hang = hang;
    }
    applyMode();
}

void SimCamera::applyMode()
{
    int delay;
    bool hang;
    {
        QMutexLocker lock(&m_mutex);
        delay = m_delay;
        hang = m_hang;
    }
    m_sim.clearFaults();
    if (hang)
        m_sim.setGlobalFault(SimFault::stall());
    else if (delay > 0)
        m_sim.setGlobalFault(SimFault::delay(delay));
}

void SimCamera::addRoute(const QByteArray &method, const QString &path, const SimHandler &handler)
{
    m_sim.addRoute(method, path, [this, handler](const SimRequest &request) {
        bool ok = false;
        SimResponse refusal = authorize(request, &ok);
        SimResponse response = ok ? handler(request) : refusal;
        response.notes.insert(QStringLiteral("camera_authorized"), ok);
        return response;
    });
}

SimResponse SimCamera::authorize(const SimRequest &request, bool *ok)
{
    QMutexLocker lock(&m_mutex);
    *ok = true;
    if (m_auth == Auth::None)
        return SimResponse();
    const QByteArray header = request.header("Authorization").trimmed();
    const qsizetype space = header.indexOf(' ');
    const QByteArray scheme = header.left(space).toLower();
    const QByteArray credentials = space < 0 ? QByteArray() : header.mid(space + 1).trimmed();
    const bool basicOffered = m_auth == Auth::Basic || m_auth == Auth::DigestOrBasic;
    const bool digestOffered = m_auth == Auth::Digest || m_auth == Auth::DigestOrBasic;
    if (scheme == "basic" && basicOffered
        && QByteArray::fromBase64(credentials) == (m_user + QLatin1Char(':') + m_password).toUtf8())
        return SimResponse();
    if (scheme == "digest" && digestOffered && checkDigest(request, credentials))
        return SimResponse();
    *ok = false;
    SimResponse refusal = SimResponse::text("<html><body>401 Unauthorized</body></html>", 401, "text/html");
    if (digestOffered) {
        const QByteArray nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        m_nonces.insert(nonce);
        refusal.setHeader("WWW-Authenticate", QByteArray("Digest realm=\"") + kRealm
                                                  + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce + '"');
    }
    if (basicOffered) {
        // Two challenges: SimResponse keeps headers as a list, so both go out.
        refusal.headers.append({"WWW-Authenticate", QByteArray("Basic realm=\"") + kRealm + '"'});
    }
    return refusal;
}

bool SimCamera::checkDigest(const SimRequest &request, const QByteArray &credentials)
{
    const QHash<QByteArray, QByteArray> p = digestParameters(credentials);
    const QByteArray nonce = p.value("nonce");
    if (!m_nonces.contains(nonce) || p.value("username") != m_user.toUtf8() || p.value("realm") != kRealm
        || p.value("uri") != request.target)
        return false;
    const QByteArray ha1 = md5(m_user.toUtf8() + ':' + kRealm + ':' + m_password.toUtf8());
    const QByteArray ha2 = md5(request.method + ':' + p.value("uri"));
    QByteArray expected;
    if (p.contains("qop"))
        expected = md5(ha1 + ':' + nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ':' + p.value("qop")
                       + ':' + ha2);
    else
        expected = md5(ha1 + ':' + nonce + ':' + ha2);
    return p.value("response").toLower() == expected;
}

QList<SimCameraRequest> SimCamera::requests(const QString &path) const
{
    QList<SimCameraRequest> out;
    const QList<SimRequest> all = path.isEmpty() ? m_sim.requests() : m_sim.requests(path);
    for (const SimRequest &r : all)
        out.append(fromSim(r));
    return out;
}

std::optional<SimCameraRequest> SimCamera::lastRequest(const QString &path) const
{
    const std::optional<SimRequest> r = m_sim.lastRequest(path);
    if (!r)
        return std::nullopt;
    return fromSim(*r);
}

int SimCamera::requestCount(const QString &path) const
{
    return m_sim.requestCount(path);
}

void SimCamera::clearRequests()
{
    m_sim.clearRequests();
}

bool SimCamera::waitForRequest(const QString &path, int timeoutMs, int count)
{
    return m_sim.waitForRequest(path, timeoutMs, count);
}
