#pragma once

#include "korvanesim.h"
#include "simcamerapersonality.h"
#include "simsilentlistener.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// One request as the simulated camera received it.
struct SimCameraRequest
{
    quint64 connectionId = 0; // one value per kept-alive connection
    QByteArray method;
    QString path;        // percent-decoded, without the query
    QByteArray rawQuery; // exactly as sent, without '?'
    SimHeaders headers;
    QByteArray body;
    QString authScheme;  // "basic", "digest", or empty without an Authorization header
    bool authorized = false; // the credentials matched (always true without authentication)
    QByteArray header(const QByteArray &name) const;
};

// A simulated network camera on loopback: an HTTP listener that speaks one
// vendor's interface (its personality), with optional Basic and/or Digest
// authentication, delay and hang modes, a second listener that never accepts
// (silent connect), and a record of every request.
//
// Personalities are registered by name (registerPersonality; the built-in
// ones are listed in simcamerapersonalities.cpp) or handed over directly.
// Runs on the thread that creates it unless Options::ownThread.
class SimCamera : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<SimCameraPersonality>()>;

    // What the camera offers in its 401 challenge; requests without valid
    // credentials get that challenge.
    enum class Auth { None, Basic, Digest, DigestOrBasic };

    struct Options
    {
        bool ownThread = false;
    };

    explicit SimCamera(const QString &personality, QObject *parent = nullptr);
    SimCamera(const QString &personality, const Options &options, QObject *parent = nullptr);
    explicit SimCamera(std::unique_ptr<SimCameraPersonality> personality, QObject *parent = nullptr);
    SimCamera(std::unique_ptr<SimCameraPersonality> personality, const Options &options,
              QObject *parent = nullptr);
    ~SimCamera() override;

    static void registerPersonality(const QString &name, const Factory &factory);
    static QStringList personalities();

    // Listens on 127.0.0.1; false when the personality is unknown or no port.
    bool start();
    QString errorString() const { return m_error; }
    quint16 port() const { return m_sim.httpPort(); }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString &path = {}) const;
    // A port on which connection attempts are never answered (made on first use).
    quint16 silentPort();

    SimCameraPersonality *personality() const { return m_personality.get(); }
    template <typename T>
    T *personalityAs() const { return dynamic_cast<T *>(m_personality.get()); }

    void setAuth(Auth auth, const QString &user = QStringLiteral("admin"),
                 const QString &password = QStringLiteral("secret"));
    // Every answer waits `ms` first (0: none).
    void setDelay(int ms);
    // Every request is recorded and never answered (false: answers again).
    void setHang(bool hang);

    // For personalities: a route behind the camera's authentication.
    void addRoute(const QByteArray &method, const QString &path, const SimHandler &handler);

    QList<SimCameraRequest> requests(const QString &path = {}) const;
    std::optional<SimCameraRequest> lastRequest(const QString &path = {}) const;
    int requestCount(const QString &path = {}) const;
    void clearRequests();
    bool waitForRequest(const QString &path, int timeoutMs = 5000, int count = 1);

    // The underlying listener, for anything else (faults, open connections).
    KorvaneSim &sim() { return m_sim; }

private:
    SimResponse authorize(const SimRequest &request, bool *ok);
    bool checkDigest(const SimRequest &request, const QByteArray &credentials);
    void applyMode();
    static QHash<QString, Factory> &registry();
    static void registerBuiltins();

    KorvaneSim m_sim;
    std::unique_ptr<SimCameraPersonality> m_personality;
    SimSilentListener m_silent;
    QString m_error;
    mutable QMutex m_mutex; // guards the members below (handlers may run on the camera's thread)
    Auth m_auth = Auth::None;
    QString m_user;
    QString m_password;
    QSet<QByteArray> m_nonces;
    int m_delay = 0;
    bool m_hang = false;
};
