#pragma once

#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Certificates for the tests of the embedded-authority rule, made with the
// openssl command at test time: an authority whose common name holds
// "TESSALY", the generic "secureserver" certificate it issues, the same with
// an IP alternative name, a self-signed look-alike that copies the authority's
// names and key identifier, and an expired certificate of the authority.
class TessalyPki
{
public:
    enum class Kind {
        Authority,       // self-signed CA, CN "TESSALY Test Authority"
        SecureServer,    // issued by Authority: DNS "secureserver", no IP name
        SecureServerIp,  // issued by Authority: DNS "secureserver" and IP 127.0.0.1
        LookAlike,       // self-signed on another key: the authority's names and key identifier,
                         // DNS "secureserver"
        Expired,         // issued by Authority for "secureserver", valid in January 2020 only
    };

    TessalyPki();
    ~TessalyPki();
    TessalyPki(const TessalyPki &) = delete;
    TessalyPki &operator=(const TessalyPki &) = delete;

    bool generate();
    QString errorString() const { return m_error; }

    QString certificatePath(Kind kind) const;
    QSslCertificate certificate(Kind kind) const { return m_certificates.value(int(kind)); }
    QSslKey key(Kind kind) const { return m_keys.value(int(kind)); }

    static QString authoritySubject() { return QStringLiteral("/O=Korvane Test/CN=TESSALY Test Authority"); }
    static QString stem(Kind kind);

private:
    bool run(const QStringList &arguments, QByteArray *output = nullptr);
    bool write(const QString &name, const QByteArray &text);
    bool makeKey(Kind kind);
    bool issue(Kind kind, const QString &subject, const QString &san, const QString &start, const QString &end);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString keyPath(Kind kind) const { return path(stem(kind) + QStringLiteral(".key")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_error;
    QHash<int, QSslCertificate> m_certificates;
    QHash<int, QSslKey> m_keys;
};
