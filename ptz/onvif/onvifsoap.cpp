#include "onvifsoap.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

namespace {
const char kCreatedFormat[] = "yyyy-MM-dd'T'HH:mm:ss'Z'";
}

QByteArray OnvifSoap::buildEnvelope(const QByteArray &header, const QByteArray &body)
{
    QByteArray out;
    out.reserve(header.size() + body.size() + 160);
    out += "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">";
    out += "<s:Header>";
    out += header;
    out += "</s:Header>";
    out += "<s:Body>";
    out += body;
    out += "</s:Body>";
    out += "</s:Envelope>";
    return out;
}

QByteArray OnvifSoap::makeNonce()
{
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < nonce.size(); ++i)
        nonce[i] = char(random->generate() >> 24);
    return nonce;
}

QString OnvifSoap::passwordDigest(const QByteArray &nonce, const QString &created, const QString &password)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(nonce);
    sha1.addData(created.toUtf8());
    sha1.addData(password.toUtf8());
    return QString::fromLatin1(sha1.result().toBase64());
}

QByteArray OnvifSoap::buildSecurityHeader(const QString &user, const QString &password, const QString &created,
                                          const QByteArray &nonce)
{
    const QString stamp = created.isEmpty() ? currentCreated() : created;
    const QByteArray n = nonce.isEmpty() ? makeNonce() : nonce;
    QByteArray out;
    out += "<wsse:Security s:mustUnderstand=\"1\" "
           "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
           "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">";
    out += "<wsse:UsernameToken>";
    out += "<wsse:Username>" + xmlEscape(user).toUtf8() + "</wsse:Username>";
    out += "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">"
        + passwordDigest(n, stamp, password).toLatin1() + "</wsse:Password>";
    out += "<wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">"
        + n.toBase64() + "</wsse:Nonce>";
    out += "<wsu:Created>" + xmlEscape(stamp).toUtf8() + "</wsu:Created>";
    out += "</wsse:UsernameToken>";
    out += "</wsse:Security>";
    return out;
}

QString OnvifSoap::formatCreated(const QDateTime &utc)
{
    return utc.toUTC().toString(QLatin1String(kCreatedFormat));
}

QString OnvifSoap::currentCreated()
{
    return formatCreated(QDateTime::currentDateTimeUtc());
}

QString OnvifSoap::deviceCreatedTime(const QString &deviceTime, qint64 elapsedMs)
{
    QDateTime time = QDateTime::fromString(deviceTime, QLatin1String(kCreatedFormat));
    if (!time.isValid())
        return QString();
    time.setTimeZone(QTimeZone::utc());
    return formatCreated(time.addMSecs(qMax<qint64>(0, elapsedMs)));
}

QString OnvifSoap::soapContentType(const QString &action)
{
    return QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1\"").arg(action);
}

QString OnvifSoap::xmlEscape(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return out;
}

QString OnvifSoap::maskedForLog(const QByteArray &request)
{
    static const QRegularExpression secret(QStringLiteral("(<wsse:(Password|Nonce)\\b[^>]*>)[^<]*(</wsse:\\2>)"));
    QString text = QString::fromUtf8(request);
    text.replace(secret, QStringLiteral("\\1****\\3"));
    return text;
}

QByteArray OnvifSoap::systemDateAndTimeRequest()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">\n"
                             "  <s:Body>\n"
                             "    <GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>\n"
                             "  </s:Body>\n"
                             "</s:Envelope>");
}
