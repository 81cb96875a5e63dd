#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// What the certificate question of one view remembers, without any window:
// the fingerprint accepted for each host and port in the view, and the
// certificates accepted in any view during the run. A known certificate
// passes; one accepted in another view passes and is remembered here; a
// certificate that replaced an accepted one is always a danger.
class CertificateMemory
{
public:
    enum class Step { AcceptKnown, AcceptFromOtherView, Ask };
    struct Decision
    {
        Step step = Step::Ask;
        bool danger = false;  // asked as a danger (else a warning)
        bool rotated = false; // another certificate than the one accepted here
    };

    // key: "host:port"; fingerprint: SHA-256 of the certificate, empty when
    // the error brings none; soft: an error a server update mends (old TLS,
    // weak key or signature, dates).
    Decision decide(const QString &key, const QByteArray &fingerprint, bool soft);
    void accepted(const QString &key, const QByteArray &fingerprint);
    void rejected(const QString &key, const QByteArray &fingerprint);

    // Certificates the operator accepted in a view during the run, by host,
    // port and fingerprint ("host:port|sha256 hex"); other views take them.
    static QSet<QString> &accepted_in_views();

private:
    QHash<QString, QByteArray> m_acceptedFingerprints;
};
