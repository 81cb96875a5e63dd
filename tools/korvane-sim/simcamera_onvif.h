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
// checked against the camera's clock (any xs:dateTime form: fractional
// seconds, a zone offset) and whose nonce may not come back, else
// the answer is a SOAP 1.2 fault with subcode ter:NotAuthorized (HTTP 400).
// The PTZ service lists its node (GetNode, GetNodes), takes moves and stops, keeps presets (GotoPreset,
// SetPreset with a new token, RemovePreset, GetPresets as they are now) and
// faults on a move kind its node lacks; the imaging service (ver20) keeps the
// focus mode and answers the focus moves and move options, or is a "404 Not
// Found" page on a camera without imaging.
// Each request is recorded with its operation, verdict, body and times.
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
        QString faultFor;                    // this operation is answered with a ter:InvalidArgVal fault
        int clockOffsetSecs = 0;             // the camera's clock minus the workstation's
        int createdToleranceSecs = 300;
        Prefixes prefixes = Prefixes::Usual;
        // Continuous velocity ranges of the node ("min;max").
        QString continuousPan = QStringLiteral("-1;1");
        QString continuousTilt = QStringLiteral("-1;1");
        QString continuousZoom = QStringLiteral("-1;1");
        QStringList lackingMoves;            // e.g. "RelativeMove": answered with a fault
        bool imaging = true;                 // false: /onvif/imaging_service is a 404 page
        bool moveOptions = true;             // GetMoveOptions names a Relative Distance range
        double focusDistanceMin = -10;
        double focusDistanceMax = 5;
        QString videoSource = QStringLiteral("src0");
        // Token and name of the presets at start.
        QList<QPair<QString, QString>> presets = {{"1", "Home"}, {"2", "Unauthorized"}, {"3", "Preset 3"}};
    };

    struct Entry
    {
        QString operation;
        QString verdict; // "open", "ok", "unsupported", "html", "empty", "not found" or "refused: <why>"
        QString body;    // the operation element as received (the SOAP Body's content)
        QHash<QString, QString> fields; // local name of each element below the operation: its text
        qint64 arrivedMs = 0;  // ms since the epoch: the request was read
        qint64 answeredMs = 0; // the answer was handed to the connection
    };

    static QString name_() { return QStringLiteral("onvif"); }
    QString name() const override { return name_(); }
    void install(SimCamera &camera) override;

    void setSettings(const Settings &settings);
    Settings settings() const;
    QList<Entry> entries() const;
    // "<operation> <verdict>" per request, in arrival order.
    QStringList log() const;
    // The presets as the camera keeps them now ("token=name").
    QStringList presets() const;
    QString focusMode() const;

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
    QList<QPair<QString, QString>> m_presets;
    bool m_presetsSet = false;
    int m_nextPreset = 100;
    QString m_focusMode = QStringLiteral("AUTO");
};
