#pragma once

#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Certificates for TLS tests, made with the openssl command in a temporary
// folder that goes with the object: a test authority, server certificates it
// issued, a self-signed impostor of the authority and an expired certificate.
// Keys are P-256; nothing here is ever meant to be kept.
class TestPki
{
public:
    // Which names the certificates carry.
    enum class Profile {
        // The simulator's own: authority "Korvane Test CA", servers for 127.0.0.1.
        Simulator,
        // For the embedded-authority rule: authority "TESSALY Test Authority",
        // every server certificate for "secureserver".
        EmbeddedAuthority,
    };

    enum class Kind {
        Ca,           // the test authority
        NamedServer,  // CN "secureserver", DNS name only, no IP address
        IpServer,     // Simulator: CN "127.0.0.1", IP 127.0.0.1 and DNS localhost;
                      // EmbeddedAuthority: CN "secureserver", DNS secureserver and IP 127.0.0.1
        LookAlike,    // self-signed on another key, the authority's names and key identifiers;
                      // Simulator: an authority with its serial, IP 127.0.0.1 and DNS localhost;
                      // EmbeddedAuthority: a server certificate, DNS secureserver, no IP address
        Expired,      // issued by the authority, valid in January 2020 only; for 127.0.0.1 and
                      // DNS localhost (Simulator) or CN and DNS "secureserver" (EmbeddedAuthority)
    };

    explicit TestPki(Profile profile = Profile::Simulator);
    ~TestPki();
    TestPki(const TestPki &) = delete;
    TestPki &operator=(const TestPki &) = delete;

    // Runs openssl; false with errorString() when it is missing or fails.
    bool generate();
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString directory() const;
    Profile profile() const { return m_profile; }

    QString certificatePath(Kind kind) const;
    QString keyPath(Kind kind) const;
    QSslCertificate certificate(Kind kind) const;
    QSslKey key(Kind kind) const;
    QSslCertificate caCertificate() const { return certificate(Kind::Ca); }

    static QString caSubject(Profile profile = Profile::Simulator);
    static QString fileStem(Kind kind);

private:
    bool run(const QStringList &arguments, QByteArray *output = nullptr);
    bool writeFile(const QString &name, const QByteArray &text);
    bool makeKey(Kind kind);
    bool issue(Kind kind, const QString &subject, const QString &names, const QString &start, const QString &end);
    bool makeLookAlike();
    QString path(const QString &name) const;

    Profile m_profile;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_valid = false;
    QString m_error;
    QHash<int, QSslCertificate> m_certificates;
    QHash<int, QSslKey> m_keys;
};
