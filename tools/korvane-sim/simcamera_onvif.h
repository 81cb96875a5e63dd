#pragma once

#include "simcamerapersonality.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

struct SimRequest;
struct SimResponse;

// An ONVIF camera: the device service, Media1 (ver10), Media2 (ver20) and PTZ
// (ver20) information requests, SOAP 1.2 over HTTP POST under /onvif/.
// GetSystemDateAndTime needs no authentication; every other request carries a
// WS-Security UsernameToken whose digest is recomputed here, whose Created is
// checked against the camera's clock and whose nonce may not come back, else
// the answer is a SOAP 1.2 fault with subcode ter:NotAuthorized (HTTP 400).
// Each request is recorded with its operation and verdict.
class SimCameraOnvif : public SimCameraPersonality
{
public:
    enum class Prefixes { Usual, Other, Default };

    struct Settings
    {
        QString user = QStringLiteral("admin");
        QString password = QStringLiteral("secret");
        bool media1 = true;
        bool media2 = false;
        bool ptz = true;
        bool advertisePtz = true;            // false: profiles name a PTZ node, the services list no PTZ
        bool servicesSupported = true;       // false: GetServices is a ter:ActionNotSupported fault
        bool videoSourceInProfiles = true;   // false: only GetVideoSources names it
        QString advertisedHost;              // host:port in the XAddrs; empty: the Host header
        QString htmlFor;                     // this operation is answered with an HTML page
        QString emptyFor;                    // this operation is answered with an empty body
        int clockOffsetSecs = 0;             // the camera's clock minus the workstation's
        int createdToleranceSecs = 300;
        Prefixes prefixes = Prefixes::Usual;
    };

    struct Entry
    {
        QString operation;
        QString verdict; // "open", "ok", "unsupported", "html", "empty", or "refused: <why>"
    };

    static QString name_() { return QStringLiteral("onvif"); }
    QString name() const override { return name_(); }
    void install(SimCamera &camera) override;

    void setSettings(const Settings &settings);
    Settings settings() const;
    QList<Entry> entries() const;
    // "<operation> <verdict>" per request, in arrival order.
    QStringList log() const;

    SimResponse handle(const SimRequest &request);

    // The WS-Security digest as the camera computes it.
    static QString digest(const QByteArray &nonce, const QString &created, const QString &password);

private:
    struct Parsed
    {
        QString operation;
        QString operationNs;
        QHash<QString, QString> fields; // local name of each element below the operation: its text
        QString user, password, passwordType, nonce, created;
        bool hasSecurity = false;
        bool wellFormed = true;
    };

    static Parsed parse(const QByteArray &body);
    QString checkSecurity(const Parsed &request, const Settings &s);
    QByteArray answer(const Parsed &request, const Settings &s, const QString &host, int *status);

    mutable QMutex m_mutex;
    Settings m_settings;
    QList<Entry> m_entries;
    QSet<QString> m_nonces;
};
