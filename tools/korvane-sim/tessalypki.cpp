#include "tessalypki.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

namespace {
QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z');
}

const char kLeafExtensions[] = "basicConstraints = CA:FALSE\n"
                               "keyUsage = critical,digitalSignature,keyEncipherment\n"
                               "extendedKeyUsage = serverAuth\n"
                               "subjectKeyIdentifier = hash\n"
                               "authorityKeyIdentifier = keyid\n";
} // namespace

TessalyPki::TessalyPki() = default;
TessalyPki::~TessalyPki() = default;

QString TessalyPki::stem(Kind kind)
{
    switch (kind) {
    case Kind::Authority: return QStringLiteral("tessaly-ca");
    case Kind::SecureServer: return QStringLiteral("secureserver");
    case Kind::SecureServerIp: return QStringLiteral("secureserver-ip");
    case Kind::LookAlike: return QStringLiteral("look-alike");
    case Kind::Expired: return QStringLiteral("expired");
    }
    return QString();
}

QString TessalyPki::certificatePath(Kind kind) const
{
    return m_dir ? path(stem(kind) + QStringLiteral(".crt")) : QString();
}

bool TessalyPki::run(const QStringList &arguments, QByteArray *output)
{
    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.start(QStringLiteral("openssl"), arguments);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2 %3")
                      .arg(arguments.value(0), p.errorString(), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

bool TessalyPki::write(const QString &name, const QByteArray &text)
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
        m_error = f.fileName() + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

bool TessalyPki::makeKey(Kind kind)
{
    return run({QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("prime256v1"),
                QStringLiteral("-genkey"), QStringLiteral("-noout"), QStringLiteral("-out"), keyPath(kind)});
}

bool TessalyPki::issue(Kind kind, const QString &subject, const QString &san, const QString &start,
                       const QString &end)
{
    const QString s = stem(kind);
    return makeKey(kind)
        && write(s + QStringLiteral(".ext"), QByteArray(kLeafExtensions) + "subjectAltName = " + san.toUtf8() + "\n")
        && run({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-config"), path(QStringLiteral("req.cnf")),
                QStringLiteral("-key"), keyPath(kind), QStringLiteral("-subj"), subject, QStringLiteral("-out"),
                path(s + QStringLiteral(".csr"))})
        && run({QStringLiteral("ca"), QStringLiteral("-config"), path(QStringLiteral("ca.cnf")), QStringLiteral("-batch"),
                QStringLiteral("-notext"), QStringLiteral("-cert"), certificatePath(Kind::Authority),
                QStringLiteral("-keyfile"), keyPath(Kind::Authority), QStringLiteral("-in"),
                path(s + QStringLiteral(".csr")), QStringLiteral("-out"), certificatePath(kind),
                QStringLiteral("-startdate"), start, QStringLiteral("-enddate"), end, QStringLiteral("-extfile"),
                path(s + QStringLiteral(".ext"))});
}

bool TessalyPki::generate()
{
    m_certificates.clear();
    m_keys.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = m_dir->errorString();
        return false;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString start = stamp(now.addDays(-1));
    const QString end = stamp(now.addDays(30));

    if (!write(QStringLiteral("req.cnf"),
               "[ req ]\ndistinguished_name = dn\nprompt = no\n[ dn ]\nCN = unused\n"
               "[ ca_ext ]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
               "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n")
        || !write(QStringLiteral("ca.cnf"),
                  "[ ca ]\ndefault_ca = test_ca\n[ test_ca ]\ndatabase = index.txt\nnew_certs_dir = .\n"
                  "serial = serial.txt\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                  "[ any ]\ncommonName = supplied\n")
        || !write(QStringLiteral("index.txt"), "") || !write(QStringLiteral("serial.txt"), "2000\n"))
        return false;

    if (!makeKey(Kind::Authority)
        || !run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"), QStringLiteral("-config"),
                 path(QStringLiteral("req.cnf")), QStringLiteral("-extensions"), QStringLiteral("ca_ext"),
                 QStringLiteral("-key"), keyPath(Kind::Authority), QStringLiteral("-subj"), authoritySubject(),
                 QStringLiteral("-sha256"), QStringLiteral("-days"), QStringLiteral("365"), QStringLiteral("-out"),
                 certificatePath(Kind::Authority)}))
        return false;

    if (!issue(Kind::SecureServer, QStringLiteral("/CN=secureserver"), QStringLiteral("DNS:secureserver"), start, end)
        || !issue(Kind::SecureServerIp, QStringLiteral("/CN=secureserver"),
                  QStringLiteral("DNS:secureserver,IP:127.0.0.1"), start, end)
        || !issue(Kind::Expired, QStringLiteral("/CN=secureserver"), QStringLiteral("DNS:secureserver"),
                  QStringLiteral("20200101000000Z"), QStringLiteral("20200201000000Z")))
        return false;

    // The look-alike: the authority's subject (so also its issuer name) and key
    // identifier, signed by a key of its own.
    QByteArray ski;
    if (!run({QStringLiteral("x509"), QStringLiteral("-in"), certificatePath(Kind::Authority), QStringLiteral("-noout"),
              QStringLiteral("-ext"), QStringLiteral("subjectKeyIdentifier")}, &ski))
        return false;
    const QList<QByteArray> lines = ski.trimmed().split('\n');
    const QByteArray colonId = lines.isEmpty() ? QByteArray() : lines.last().trimmed();
    if (colonId.count(':') != 19) {
        m_error = QStringLiteral("cannot read the authority's key identifier");
        return false;
    }
    if (!write(QStringLiteral("look-alike.cnf"),
               "[ req ]\ndistinguished_name = dn\nprompt = no\n[ dn ]\nCN = unused\n"
               "[ ext ]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature,keyEncipherment\n"
               "subjectKeyIdentifier = " + colonId + "\n2.5.29.35 = DER:30:16:80:14:" + colonId + "\n"
               "subjectAltName = DNS:secureserver\n")
        || !makeKey(Kind::LookAlike)
        || !run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"), QStringLiteral("-config"),
                 path(QStringLiteral("look-alike.cnf")), QStringLiteral("-extensions"), QStringLiteral("ext"),
                 QStringLiteral("-key"), keyPath(Kind::LookAlike), QStringLiteral("-subj"), authoritySubject(),
                 QStringLiteral("-sha256"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-out"),
                 certificatePath(Kind::LookAlike)}))
        return false;

    for (Kind kind : {Kind::Authority, Kind::SecureServer, Kind::SecureServerIp, Kind::LookAlike, Kind::Expired}) {
        QFile c(certificatePath(kind));
        QFile k(keyPath(kind));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot read ") + stem(kind);
            return false;
        }
        const QSslCertificate certificate(c.readAll(), QSsl::Pem);
        const QSslKey key(k.readAll(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
        if (certificate.isNull() || key.isNull()) {
            m_error = QStringLiteral("cannot load ") + stem(kind);
            return false;
        }
        m_certificates.insert(int(kind), certificate);
        m_keys.insert(int(kind), key);
    }
    return true;
}
