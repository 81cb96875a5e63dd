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
    enum class Kind {
        Ca,           // the test authority
        NamedServer,  // CN "secureserver", DNS name only, no IP address
        IpServer,     // CN "127.0.0.1", IP address 127.0.0.1 (and DNS localhost)
        LookAlike,    // self-signed, other key, the authority's names, serial and key identifiers
        Expired,      // issued by the authority for 127.0.0.1, valid in January 2020 only
    };

    TestPki();
    ~TestPki();
    TestPki(const TestPki &) = delete;
    TestPki &operator=(const TestPki &) = delete;

    // Runs openssl; false with errorString() when it is missing or fails.
    bool generate();
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString directory() const;

    QString certificatePath(Kind kind) const;
    QString keyPath(Kind kind) const;
    QSslCertificate certificate(Kind kind) const;
    QSslKey key(Kind kind) const;
    QSslCertificate caCertificate() const { return certificate(Kind::Ca); }

    static QString caSubject() { return QStringLiteral("/O=Korvane Test/CN=Korvane Test CA"); }
    static QString fileStem(Kind kind);

private:
    bool run(const QStringList &arguments, QByteArray *output = nullptr);
    bool writeFile(const QString &name, const QByteArray &text);
    bool makeKey(Kind kind);
    bool issue(Kind kind, const QString &subject, const QString &extensions, const QString &start,
               const QString &end);
    QString path(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_valid = false;
    QString m_error;
    QHash<int, QSslCertificate> m_certificates;
    QHash<int, QSslKey> m_keys;
};
