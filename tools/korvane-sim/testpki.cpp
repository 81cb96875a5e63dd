#include "testpki.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z');
}

// "X509v3 Subject Key Identifier: \n    AB:CD:…" -> "ABCD…"
QString lastHexLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromLatin1(lines.isEmpty() ? QByteArray() : lines.last().trimmed()).remove(QLatin1Char(':'));
}

const char kLeafExtensions[] = "basicConstraints = CA:FALSE\n"
                               "keyUsage = critical,digitalSignature,keyEncipherment\n"
                               "extendedKeyUsage = serverAuth\n"
                               "subjectKeyIdentifier = hash\n"
                               "authorityKeyIdentifier = keyid\n";

// What a profile puts in its certificates.
struct Names
{
    const char *caSubject;
    const char *ipServerSubject;
    const char *ipServerNames;
    const char *expiredSubject;
    const char *expiredNames;
    const char *lookAlikeNames;
    bool lookAlikeIsAuthority; // the authority's extensions and serial, or a server's extensions
};

const Names &namesOf(TestPki::Profile profile)
{
    static const Names simulator{"/O=Korvane Test/CN=Korvane Test CA",
                                 "/CN=127.0.0.1", "IP:127.0.0.1,DNS:localhost",
                                 "/CN=127.0.0.1", "IP:127.0.0.1,DNS:localhost",
                                 "IP:127.0.0.1,DNS:localhost", true};
    static const Names embedded{"/O=Korvane Test/CN=TESSALY Test Authority",
                                "/CN=secureserver", "DNS:secureserver,IP:127.0.0.1",
                                "/CN=secureserver", "DNS:secureserver",
                                "DNS:secureserver", false};
    return profile == TestPki::Profile::EmbeddedAuthority ? embedded : simulator;
}

} // namespace

TestPki::TestPki(Profile profile) : m_profile(profile) {}
TestPki::~TestPki() = default;

QString TestPki::caSubject(Profile profile)
{
    return QLatin1String(namesOf(profile).caSubject);
}

QString TestPki::fileStem(Kind kind)
{
    switch (kind) {
    case Kind::Ca: return QStringLiteral("ca");
    case Kind::NamedServer: return QStringLiteral("named-server");
    case Kind::IpServer: return QStringLiteral("ip-server");
    case Kind::LookAlike: return QStringLiteral("look-alike");
    case Kind::Expired: return QStringLiteral("expired");
    }
    return {};
}

QString TestPki::directory() const
{
    return m_dir ? m_dir->path() : QString();
}

QString TestPki::path(const QString &name) const
{
    return m_dir->filePath(name);
}

QString TestPki::certificatePath(Kind kind) const
{
    return m_dir ? path(fileStem(kind) + QStringLiteral(".crt")) : QString();
}

QString TestPki::keyPath(Kind kind) const
{
    return m_dir ? path(fileStem(kind) + QStringLiteral(".key")) : QString();
}

QSslCertificate TestPki::certificate(Kind kind) const
{
    return m_certificates.value(int(kind));
}

QSslKey TestPki::key(Kind kind) const
{
    return m_keys.value(int(kind));
}

bool TestPki::run(const QStringList &arguments, QByteArray *output)
{
    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForStarted(5000)) {
        m_error = QStringLiteral("openssl: %1").arg(p.errorString());
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2")
                      .arg(arguments.value(0), QString::fromLocal8Bit(p.readAllStandardError().trimmed()));
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

bool TestPki::writeFile(const QString &name, const QByteArray &text)
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
        m_error = QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
        return false;
    }
    return true;
}

bool TestPki::makeKey(Kind kind)
{
    return run({QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("prime256v1"),
                QStringLiteral("-genkey"), QStringLiteral("-noout"), QStringLiteral("-out"),
                keyPath(kind)});
}

bool TestPki::issue(Kind kind, const QString &subject, const QString &names, const QString &start,
                    const QString &end)
{
    const QString stem = fileStem(kind);
    if (!makeKey(kind)
        || !writeFile(stem + QStringLiteral(".ext"),
                      QByteArray(kLeafExtensions) + "subjectAltName = " + names.toUtf8() + '\n'))
        return false;
    if (!run({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-config"), path(QStringLiteral("req.cnf")),
              QStringLiteral("-key"), keyPath(kind), QStringLiteral("-subj"), subject,
              QStringLiteral("-out"), path(stem + QStringLiteral(".csr"))}))
        return false;
    return run({QStringLiteral("ca"), QStringLiteral("-config"), path(QStringLiteral("ca.cnf")),
                QStringLiteral("-batch"), QStringLiteral("-notext"),
                QStringLiteral("-cert"), certificatePath(Kind::Ca), QStringLiteral("-keyfile"), keyPath(Kind::Ca),
                QStringLiteral("-in"), path(stem + QStringLiteral(".csr")),
                QStringLiteral("-out"), certificatePath(kind),
                QStringLiteral("-startdate"), start, QStringLiteral("-enddate"), end,
                QStringLiteral("-extfile"), path(stem + QStringLiteral(".ext"))});
}

bool TestPki::makeLookAlike()
{
    const Names &names = namesOf(m_profile);
    QByteArray ski;
    QByteArray serial;
    if (!run({QStringLiteral("x509"), QStringLiteral("-in"), certificatePath(Kind::Ca), QStringLiteral("-noout"),
              QStringLiteral("-ext"), QStringLiteral("subjectKeyIdentifier")}, &ski)
        || !run({QStringLiteral("x509"), QStringLiteral("-in"), certificatePath(Kind::Ca), QStringLiteral("-noout"),
                 QStringLiteral("-serial")}, &serial))
        return false;
    const QString keyId = lastHexLine(ski);
    const QString serialHex = QString::fromLatin1(serial.trimmed()).section(QLatin1Char('='), 1);
    if (keyId.size() != 40 || serialHex.isEmpty()) {
        m_error = QStringLiteral("cannot read the authority's key identifier");
        return false;
    }
    QString colonId;
    for (int i = 0; i < keyId.size(); i += 2)
        colonId += (i ? QStringLiteral(":") : QString()) + keyId.mid(i, 2);
    const QString usage = names.lookAlikeIsAuthority
                              ? QStringLiteral("basicConstraints = critical,CA:TRUE\n"
                                               "keyUsage = critical,digitalSignature,keyCertSign,cRLSign\n")
                              : QStringLiteral("basicConstraints = CA:FALSE\n"
                                               "keyUsage = critical,digitalSignature,keyEncipherment\n");
    QStringList arguments{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                          QStringLiteral("-config"), path(QStringLiteral("look-alike.cnf")),
                          QStringLiteral("-extensions"), QStringLiteral("ext"),
                          QStringLiteral("-key"), keyPath(Kind::LookAlike), QStringLiteral("-subj"), caSubject(m_profile),
                          QStringLiteral("-sha256"), QStringLiteral("-days"), QStringLiteral("365"),
                          QStringLiteral("-out"), certificatePath(Kind::LookAlike)};
    if (names.lookAlikeIsAuthority)
        arguments << QStringLiteral("-set_serial") << QStringLiteral("0x") + serialHex;
    return writeFile(QStringLiteral("look-alike.cnf"),
                     QStringLiteral("[ req ]\ndistinguished_name = dn\nprompt = no\n[ dn ]\nCN = unused\n"
                                    "[ ext ]\n%1"
                                    "subjectKeyIdentifier = %2\n"
                                    "2.5.29.35 = DER:30:16:80:14:%2\n"
                                    "subjectAltName = %3\n")
                         .arg(usage, colonId, QLatin1String(names.lookAlikeNames))
                         .toUtf8())
        && makeKey(Kind::LookAlike) && run(arguments);
}

bool TestPki::generate()
{
    m_valid = false;
    m_certificates.clear();
    m_keys.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = m_dir->errorString();
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        m_error = QStringLiteral("openssl not found");
        return false;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString start = stamp(now.addDays(-1));
    const QString end = stamp(now.addDays(30));

    // Our own configuration files, so the system's openssl.cnf adds nothing.
    if (!writeFile(QStringLiteral("req.cnf"),
                   "[ req ]\ndistinguished_name = dn\nprompt = no\n[ dn ]\nCN = unused\n"
                   "[ ca_ext ]\nbasicConstraints = critical,CA:TRUE\n"
                   "keyUsage = critical,keyCertSign,cRLSign\n"
                   "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n")
        || !writeFile(QStringLiteral("ca.cnf"),
                      "[ ca ]\ndefault_ca = test_ca\n"
                      "[ test_ca ]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial.txt\n"
                      "default_md = sha256\npolicy = any\nunique_subject = no\n"
                      "[ any ]\ncommonName = supplied\n")
        || !writeFile(QStringLiteral("index.txt"), "")
        || !writeFile(QStringLiteral("serial.txt"), "1000\n"))
        return false;

    // The authority.
    if (!makeKey(Kind::Ca)
        || !run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                 QStringLiteral("-config"), path(QStringLiteral("req.cnf")),
                 QStringLiteral("-extensions"), QStringLiteral("ca_ext"),
                 QStringLiteral("-key"), keyPath(Kind::Ca), QStringLiteral("-subj"), caSubject(m_profile),
                 QStringLiteral("-sha256"), QStringLiteral("-days"), QStringLiteral("365"),
                 QStringLiteral("-out"), certificatePath(Kind::Ca)}))
        return false;

    const Names &names = namesOf(m_profile);
    if (!issue(Kind::NamedServer, QStringLiteral("/CN=secureserver"), QStringLiteral("DNS:secureserver"), start, end)
        || !issue(Kind::IpServer, QLatin1String(names.ipServerSubject), QLatin1String(names.ipServerNames), start, end)
        || !issue(Kind::Expired, QLatin1String(names.expiredSubject), QLatin1String(names.expiredNames),
                  QStringLiteral("20200101000000Z"), QStringLiteral("20200201000000Z")))
        return false;

    // The impostor: the authority's names and key identifiers on another key.
    if (!makeLookAlike())
        return false;

    for (Kind kind : {Kind::Ca, Kind::NamedServer, Kind::IpServer, Kind::LookAlike, Kind::Expired}) {
        QFile c(certificatePath(kind));
        QFile k(keyPath(kind));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot read %1").arg(fileStem(kind));
            return false;
        }
        const QSslCertificate cert(c.readAll(), QSsl::Pem);
        const QSslKey key(k.readAll(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
        if (cert.isNull() || key.isNull()) {
            m_error = QStringLiteral("cannot load %1").arg(fileStem(kind));
            return false;
        }
        m_certificates.insert(int(kind), cert);
        m_keys.insert(int(kind), key);
    }
    m_valid = true;
    return true;
}
