/*
 * Plays the SOAP side of an ONVIF camera: it parses a request into an operation, its fields and
 * its credentials, checks them and builds the XML reply in the configured prefix style. handle()
 * drives this, and each path through it records one entry with a verdict before the reply goes
 * out. Settings can force a web page, an empty reply or a fault for a named operation ahead of the
 * normal answer. checkSecurity() and answer() read and change shared state (used nonces, presets,
 * focus mode) without locking, so they depend on handle() holding the mutex.
 */
#include "simcamera_onvif.h"

#include "simcamera.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

namespace {

// Requests are matched on these URIs and not on prefixes, so a client may choose its own prefixes.
// The Writer uses the same constants for the replies; the two WS-Security ones serve only to read
// the request header.
const char kEnv[] = "http://www.w3.org/2003/05/soap-envelope";
const char kDevice[] = "http://www.onvif.org/ver10/device/wsdl";
const char kMedia1[] = "http://www.onvif.org/ver10/media/wsdl";
const char kMedia2[] = "http://www.onvif.org/ver20/media/wsdl";
const char kPtz[] = "http://www.onvif.org/ver20/ptz/wsdl";
const char kImaging[] = "http://www.onvif.org/ver20/imaging/wsdl";
const char kSchema[] = "http://www.onvif.org/ver10/schema";
const char kError[] = "http://www.onvif.org/ver10/error";
const char kSecext[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char kUtility[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const char kDigestType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";

// Writer::el() inserts its content as ready markup, so free text such as a preset name or a token
// has to pass through here first, or a & or a quote in it would break the reply.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Writes the answers in one prefix style: the usual ONVIF prefixes, other
// prefixes, or every element in its own default namespace.
class Writer
{
public:
    explicit Writer(SimCameraOnvif::Prefixes style) : m_style(style) {}

    // Builds one element as text; nested elements are made by passing the result of inner calls as
    // content. With the usual prefixes, the schema namespace and "Name" give tt:Name. In the
    // Default style the element is plain Name with its own xmlns, so it needs to know nothing
    // about its parent.
    QString el(const char *ns, const QString &name, const QString &content = QString(),
               const QString &attrs = QString()) const
    {
        QString qname = name;
        QString decl;
        if (m_style == SimCameraOnvif::Prefixes::Default)
            decl = QStringLiteral(" xmlns=\"%1\"").arg(QLatin1String(ns));
        else
            qname = prefix(ns) + QLatin1Char(':') + name;
        const QString open = QLatin1Char('<') + qname + decl + (attrs.isEmpty() ? QString() : QLatin1Char(' ') + attrs);
        // Empty content gives a self-closing element, which means the same in XML as an open and
        // close pair. A preset with an empty name is written this way.
        if (content.isEmpty())
            return open + QStringLiteral("/>");
        return open + QLatin1Char('>') + content + QStringLiteral("</") + qname + QLatin1Char('>');
    }

    // Wraps the body in the SOAP envelope. The prefixed styles declare their namespaces once here,
    // on the root, because el() writes the prefix alone.
    QByteArray envelope(const QString &body) const
    {
        QString decls;
        if (m_style != SimCameraOnvif::Prefixes::Default) {
            // A namespace given to el() must be in this list, or its prefix would be undeclared
            // and the reply not well-formed for a namespace-aware parser.
            for (const char *ns : {kEnv, kDevice, kMedia1, kMedia2, kPtz, kImaging, kSchema, kError})
                decls += QStringLiteral(" xmlns:%1=\"%2\"").arg(prefix(ns), QLatin1String(ns));
        }
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        // The body is joined with + after arg() has run. Passed through arg(), a preset name
        // holding "%1" would be taken for a placeholder.
        if (m_style == SimCameraOnvif::Prefixes::Default)
            text += QStringLiteral("<Envelope xmlns=\"%1\"><Body>").arg(QLatin1String(kEnv)) + body
                + QStringLiteral("</Body></Envelope>");
        else
            text += QStringLiteral("<%1:Envelope%2>\n<%1:Body>").arg(prefix(kEnv), decls) + body
                + QStringLiteral("</%1:Body>\n</%1:Envelope>\n").arg(prefix(kEnv));
        return text.toUtf8();
    }

    bool isDefault() const { return m_style == SimCameraOnvif::Prefixes::Default; }

    // Compares the text of the URI, not the pointer. Whatever matches no line gets the prefix of
    // the error namespace, so a new namespace needs a line here and an entry in envelope().
    QString prefix(const char *ns) const
    {
        const bool usual = m_style == SimCameraOnvif::Prefixes::Usual;
        const QLatin1String n(ns);
        if (n == QLatin1String(kEnv)) return usual ? QStringLiteral("SOAP-ENV") : QStringLiteral("e");
        if (n == QLatin1String(kDevice)) return usual ? QStringLiteral("tds") : QStringLiteral("dv");
        if (n == QLatin1String(kMedia1)) return usual ? QStringLiteral("trt") : QStringLiteral("m1");
        if (n == QLatin1String(kMedia2)) return usual ? QStringLiteral("tr2") : QStringLiteral("m2");
        if (n == QLatin1String(kPtz)) return usual ? QStringLiteral("tptz") : QStringLiteral("pz");
        if (n == QLatin1String(kImaging)) return usual ? QStringLiteral("timg") : QStringLiteral("im");
        if (n == QLatin1String(kSchema)) return usual ? QStringLiteral("tt") : QStringLiteral("sc");
        return usual ? QStringLiteral("ter") : QStringLiteral("er");
    }

private:
    SimCameraOnvif::Prefixes m_style;
};

// A SOAP 1.2 fault: code env:<code>, one subcode ter:<subcode>, a reason.
QByteArray fault(const Writer &w, const QString &subcode, const QString &reason, const char *code = "Sender")
{
    // The fault codes are qualified names inside text, where a default namespace does not help:
    // the prefix has to exist. The Default style therefore declares env and ter on the Fault
    // element itself, while the other styles use what envelope() declares, for example
    // SOAP-ENV:Sender and ter:NotAuthorized.
    const QString env = w.isDefault() ? QStringLiteral("env") : w.prefix(kEnv);
    const QString err = w.isDefault() ? QStringLiteral("ter") : w.prefix(kError);
    const QString decls = w.isDefault() ? QStringLiteral("xmlns:env=\"%1\" xmlns:ter=\"%2\"")
                                              .arg(QLatin1String(kEnv), QLatin1String(kError))
                                        : QString();
    const QString body = w.el(
        kEnv, QStringLiteral("Fault"),
        w.el(kEnv, QStringLiteral("Code"),
             w.el(kEnv, QStringLiteral("Value"), env + QLatin1Char(':') + QLatin1String(code))
                 + w.el(kEnv, QStringLiteral("Subcode"),
                        w.el(kEnv, QStringLiteral("Value"), err + QLatin1Char(':') + subcode)))
            + w.el(kEnv, QStringLiteral("Reason"),
                   w.el(kEnv, QStringLiteral("Text"), escaped(reason), QStringLiteral("xml:lang=\"en\""))),
        decls);
    return w.envelope(body);
}

// The shifted clock feeds both the reported date and the check of Created, so a client that
// follows the reported time passes even with a large offset. An offset of 600 puts the camera ten
// minutes ahead.
QDateTime cameraNow(const SimCameraOnvif::Settings &s)
{
    return QDateTime::currentDateTimeUtc().addSecs(s.clockOffsetSecs);
}

// An xs:dateTime in any of its lexical forms: fractional seconds of any
// length, "Z", an offset "+hh:mm"/"-hh:mm" or no zone (taken as UTC), and
// 24:00:00 for the end of a day. Invalid: a null QDateTime.
QDateTime parseDateTime(const QString &text)
{
    // Groups 1 to 6 are year to second, 7 the digits of the fraction, 8 the zone. The pattern
    // checks the shape only; ranges are left to QDate, QTime and the tests below.
    static const QRegularExpression form(QStringLiteral(
        "^(-?\\d{4,})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?(Z|[+-]\\d{2}:\\d{2})?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    const QString fraction = m.captured(7);
    // Keeps three digits and pads on the right, since the digits are a fraction: ".5" gives 500 ms
    // and ".123456" gives 123, cut and not rounded.
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // Hour 24 counts only with zero minutes, seconds and fraction. QTime refuses hour 24, so this
    // case becomes 00:00 of the following day: 24:00:00 on the 31st is midnight on the 1st.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && fraction.count(QLatin1Char('0')) == fraction.size();
    const QTime time = endOfDay ? QTime(0, 0) : QTime(hour, minute, second, ms);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    QDateTime result(endOfDay ? date.addDays(1) : date, time, QTimeZone::utc());
    const QString zone = m.captured(8);
    // Six characters mean a signed offset; "Z" and a missing zone leave the time as UTC.
    if (zone.size() == 6) {
        const int hours = zone.mid(1, 2).toInt(), minutes = zone.mid(4, 2).toInt();
        // Offsets beyond 14 hours either way are refused: +14:00 is 840 minutes and passes, +14:01
        // does not.
        if (minutes > 59 || hours * 60 + minutes > 14 * 60)
            return QDateTime();
        const int offset = (hours * 3600 + minutes * 60) * (zone.at(0) == QLatin1Char('-') ? -1 : 1);
        // Local time is UTC plus the offset, so the offset is taken away: 12:00:00+02:00 has an
        // offset of 7200 s and becomes 10:00 UTC.
        result = result.addSecs(-offset);
    }
    return result;
}

} // namespace

// One handler serves all the service paths. The namespace of the operation decides what is
// answered; the path matters only for the imaging service when that is switched off.
void SimCameraOnvif::install(SimCamera &camera)
{
    camera.addRoute("POST", QStringLiteral("/onvif/*"), [this](const SimRequest &request) { return handle(request); });
}

// Replaces the working preset list too, so presets added, renamed or removed by requests are lost.
// The log, the used nonces, the focus mode and the preset counter carry on.
void SimCameraOnvif::setSettings(const Settings &settings)
{
    QMutexLocker lock(&m_mutex);
    m_settings = settings;
    m_presets = settings.presets;
    m_presetsSet = true;
}

QStringList SimCameraOnvif::presets() const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    // Until settings are given or a first request arrives, the working list has not been filled,
    // so the presets come from the settings.
    for (const auto &p : m_presetsSet ? m_presets : m_settings.presets)
        out << p.first + QLatin1Char('=') + p.second;
    return out;
}

QString SimCameraOnvif::focusMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_focusMode;
}

SimCameraOnvif::Settings SimCameraOnvif::settings() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

QList<SimCameraOnvif::Entry> SimCameraOnvif::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

// Locks through entries() and then works on a copy, so it must not take the mutex itself.
QStringList SimCameraOnvif::log() const
{
    QStringList lines;
    for (const Entry &e : entries())
        lines << e.operation + QLatin1Char(' ') + e.verdict;
    return lines;
}

// The nonce goes in as decoded bytes, not as Base64 text. Created goes in exactly as sent, because
// writing the same moment in another form would change the hash.
QString SimCameraOnvif::digest(const QByteArray &nonce, const QString &created, const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(nonce + created.toUtf8() + password.toUtf8(), QCryptographicHash::Sha1).toBase64());
}

// Reads the message in one pass. The first element inside Body becomes the operation, and the text
// of the elements below it goes into a flat map keyed by local name, without their path or
// attributes. A reader error ends the loop; what was read until then is kept and wellFormed is
// false.
SimCameraOnvif::Parsed SimCameraOnvif::parse(const QByteArray &body)
{
    Parsed p;
    QXmlStreamReader xml(body);
    bool inBody = false, inHeader = false;
    int depthInOperation = 0;
    QString current;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            const QString ns = xml.namespaceUri().toString();
            if (ns == QLatin1String(kEnv) && name == QLatin1String("Body")) {
                inBody = true;
            } else if (ns == QLatin1String(kEnv) && name == QLatin1String("Header")) {
                inHeader = true;
            } else if (inBody && p.operation.isEmpty()) {
                p.operation = name;
                p.operationNs = ns;
                // Depth 1 is the operation element itself and deeper levels are its parameters. It
                // falls back to 0 when the operation closes, so elements after it are not taken as
                // fields.
                depthInOperation = 1;
            } else if (inBody && depthInOperation > 0) {
                ++depthInOperation;
                // Only the innermost name is remembered: AutoFocusMode inside Focus is stored as
                // "AutoFocusMode", which is how answer() looks it up.
                current = name;
            } else if (inHeader && ns == QLatin1String(kSecext) && name == QLatin1String("Security")) {
                p.hasSecurity = true;
            } else if (inHeader) {
                current = name;
                if (name == QLatin1String("Password") && ns == QLatin1String(kSecext))
                    p.passwordType = xml.attributes().value(QLatin1String("Type")).toString();
                // The namespace is tested with the name, since Created belongs to the utility
                // namespace and the other three to the security one.
                const bool sec = ns == QLatin1String(kSecext);
                const bool util = ns == QLatin1String(kUtility);
                if ((sec && (name == QLatin1String("Username") || name == QLatin1String("Password")
                             || name == QLatin1String("Nonce")))
                    || (util && name == QLatin1String("Created"))) {
                    // readElementText() moves past the end tag, so the loop gets no EndElement for
                    // these. A child element inside one of them is a reader error and ends the
                    // parse.
                    const QString text = xml.readElementText();
                    if (name == QLatin1String("Username")) p.user = text;
                    else if (name == QLatin1String("Password")) p.password = text;
                    else if (name == QLatin1String("Nonce")) p.nonce = text;
                    else p.created = text;
                }
            }
        } else if (t == QXmlStreamReader::Characters && depthInOperation > 1 && !xml.isWhitespace()) {
            // Text may arrive in several pieces, so it is added to what is there. Two fields of
            // the same name are therefore joined: "a" and "b" give "ab". Indentation between
            // elements was filtered out by the whitespace test.
            p.fields.insert(current, p.fields.value(current) + xml.text().toString());
        } else if (t == QXmlStreamReader::EndElement) {
            if (depthInOperation > 0)
                --depthInOperation;
            if (xml.namespaceUri() == QLatin1String(kEnv) && xml.name() == QLatin1String("Header"))
                inHeader = false;
        }
    }
    p.wellFormed = !xml.hasError();
    return p;
}

// Returns the reason for a refusal, or an empty string when the request is accepted. The order of
// the checks decides which reason gets logged: a request with both a wrong digest and an old
// Created is reported as a wrong digest. Call it with the mutex held, as it changes m_nonces.
QString SimCameraOnvif::checkSecurity(const Parsed &r, const Settings &s)
{
    // A security header in which both name and password are empty is treated as if there were
    // none.
    if (!r.hasSecurity || (r.user.isEmpty() && r.password.isEmpty()))
        return QStringLiteral("no security header");
    if (r.passwordType != QLatin1String(kDigestType))
        return QStringLiteral("not a password digest");
    if (r.user != s.user)
        return QStringLiteral("unknown user");
    const QByteArray nonce = QByteArray::fromBase64(r.nonce.toLatin1());
    if (nonce.isEmpty())
        return QStringLiteral("no nonce");
    if (digest(nonce, r.created, s.password) != r.password)
        return QStringLiteral("wrong digest");
    const QDateTime created = parseDateTime(r.created);
    if (!created.isValid())
        return QStringLiteral("bad Created");
    // The tolerance works both ways and includes its limit: with 5 s, a difference of 5000 ms
    // passes and 5001 ms is refused. The cast makes the product 64-bit, so a large tolerance does
    // not overflow int.
    if (qAbs(created.msecsTo(cameraNow(s))) > qint64(s.createdToleranceSecs) * 1000)
        return QStringLiteral("Created off the camera clock");
    if (m_nonces.contains(r.nonce))
        return QStringLiteral("nonce reused");
    // Stored only once all the checks have passed, so a refused request does not use up its nonce.
    m_nonces.insert(r.nonce);
    return QString();
}

// The order of the steps is part of the behaviour: the missing imaging service, the web page, the
// empty reply and the clock are answered without credentials, while the scripted fault and the
// rest come after the security check.
SimResponse SimCameraOnvif::handle(const SimRequest &request)
{
    // Parsing comes before the lock, so a long message does not hold up the threads that read the
    // log or the settings.
    const Parsed r = parse(request.body);
    QMutexLocker lock(&m_mutex);
    const Settings s = m_settings;
    const Writer w(s.prefixes);
    // Service addresses in the replies use the configured host or, without one, the Host header,
    // which is the name the client itself used.
    const QString host = !s.advertisedHost.isEmpty() ? s.advertisedHost : QString::fromLatin1(request.header("Host"));
    const QString operation = r.operation.isEmpty() ? QStringLiteral("(none)") : r.operation;
    // Fills the working list once, for the case that setSettings() was not called. Without the
    // flag, a list emptied by RemovePreset would fill up again at the next request.
    if (!m_presetsSet) {
        m_presets = s.presets;
        m_presetsSet = true;
    }
    // Takes the raw text inside Body for the log, with any prefix or none. The dot has to match
    // line breaks too, as messages may span several lines.
    static const QRegularExpression bodyPattern(QStringLiteral("<(?:[\\w.-]+:)?Body[^>]*>(.*)</(?:[\\w.-]+:)?Body>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    const QString inner = bodyPattern.match(QString::fromUtf8(request.body)).captured(1).trimmed();
    // A request that carries no valid time of receipt is stamped with the present moment.
    const qint64 arrived = request.received.isValid() ? request.received.toMSecsSinceEpoch()
                                                      : QDateTime::currentMSecsSinceEpoch();
    // Writes to m_entries, so it runs under the lock taken above. The last value is the time of
    // recording, which together with the arrival time shows how long the request waited.
    auto record = [&](const QString &verdict) {
        m_entries.append({operation, verdict, inner, r.fields, arrived, QDateTime::currentMSecsSinceEpoch()});
    };
    if (request.path == QLatin1String("/onvif/imaging_service") && !s.imaging) {
        record(QStringLiteral("not found"));
        return SimResponse::text("404 Not Found\r\n", 404, "text/plain");
    }
    auto soap = [](const QByteArray &body, int status) {
        return SimResponse::text(body, status, "application/soap+xml; charset=utf-8");
    };

    // Compares the local name alone, whatever the namespace. The page comes with status 200, so a
    // client has to notice the content type or the body to tell it from a SOAP reply.
    if (operation == s.htmlFor) {
        record(QStringLiteral("html"));
        return SimResponse::text("<!DOCTYPE html>\n<html><head><title>Login</title></head><body>Please log in"
                                 "</body></html>",
                                 200, "text/html");
    }
    if (operation == s.emptyFor) {
        record(QStringLiteral("empty"));
        return soap(QByteArray(), 200);
    }
    // Answered without credentials, because a client needs the camera's time before it can send a
    // Created within the tolerance. The forced replies above still take precedence over it.
    if (r.operation == QLatin1String("GetSystemDateAndTime") && r.operationNs == QLatin1String(kDevice)) {
        record(QStringLiteral("open"));
        int status = 200;
        return soap(answer(r, s, host, &status), status);
    }
    // The client gets the same fault for each reason; the reason itself goes only into the log
    // entry.
    const QString refusal = checkSecurity(r, s);
    if (!refusal.isEmpty()) {
        record(QStringLiteral("refused: ") + refusal);
        return soap(fault(w, QStringLiteral("NotAuthorized"), QStringLiteral("Sender not Authorized")), 400);
    }
    // Comes after the security check, so the fault is seen only by an accepted request, whose
    // nonce is then used up.
    if (operation == s.faultFor) {
        record(QStringLiteral("fault"));
        return soap(fault(w, QStringLiteral("InvalidArgVal"), QStringLiteral("Scripted fault")), 400);
    }
    int status = 200;
    const QByteArray body = answer(r, s, host, &status);
    // The verdict knows just two cases here: a 400 for a bad argument is recorded as
    // "unsupported", like the 500 for an unknown operation.
    record(status == 200 ? QStringLiteral("ok") : QStringLiteral("unsupported"));
    return soap(body, status);
}

// Chooses the reply by namespace, operation name and the switches in the settings. A service that
// is switched off fails its condition and falls through to the fault at the end. status is written
// only on failure, so the caller must set it to 200 first. SetPreset, RemovePreset and
// SetImagingSettings change members, which is why the mutex must be held.
QByteArray SimCameraOnvif::answer(const Parsed &r, const Settings &s, const QString &host, int *status)
{
    const Writer w(s.prefixes);
    const QString op = r.operation;
    const QString &ns = r.operationNs;
    // Blames the receiver with status 500, whereas badArgument() below blames the sender with 400.
    auto unsupported = [&]() {
        *status = 500;
        return fault(w, QStringLiteral("ActionNotSupported"), QStringLiteral("Optional Action Not Implemented"),
                     "Receiver");
    };
    auto xaddr = [&](const char *path) { return QStringLiteral("http://%1/onvif/%2").arg(host, QLatin1String(path)); };

    if (ns == QLatin1String(kDevice) && op == QLatin1String("GetSystemDateAndTime")) {
        // Read once, so that both dates in the reply describe the same moment.
        const QDateTime now = cameraNow(s);
        // The numbers are written without padding: seven minutes past is "7", not "07".
        auto dt = [&](const char *which, const QDateTime &t) {
            const QString date = w.el(kSchema, QStringLiteral("Year"), QString::number(t.date().year()))
                + w.el(kSchema, QStringLiteral("Month"), QString::number(t.date().month()))
                + w.el(kSchema, QStringLiteral("Day"), QString::number(t.date().day()));
            const QString time = w.el(kSchema, QStringLiteral("Hour"), QString::number(t.time().hour()))
                + w.el(kSchema, QStringLiteral("Minute"), QString::number(t.time().minute()))
                + w.el(kSchema, QStringLiteral("Second"), QString::number(t.time().second()));
            return w.el(kSchema, QLatin1String(which),
                        w.el(kSchema, QStringLiteral("Time"), time) + w.el(kSchema, QStringLiteral("Date"), date));
        };
        // The local time is a fixed hour ahead of UTC, so a client that reads LocalDateTime in
        // place of UTCDateTime ends up 3600 s off.
        return w.envelope(w.el(
            kDevice, QStringLiteral("GetSystemDateAndTimeResponse"),
            w.el(kDevice, QStringLiteral("SystemDateAndTime"),
                 w.el(kSchema, QStringLiteral("DateTimeType"), QStringLiteral("NTP"))
                     + dt("LocalDateTime", now.addSecs(3600)) + dt("UTCDateTime", now))));
    }
    if (ns == QLatin1String(kDevice) && op == QLatin1String("GetServices")) {
        // Refusing this leaves GetCapabilities as the other way to find the services.
        if (!s.servicesSupported)
            return unsupported();
        auto service = [&](const char *nsUri, const char *path) {
            return w.el(kDevice, QStringLiteral("Service"),
                        w.el(kDevice, QStringLiteral("Namespace"), QLatin1String(nsUri))
                            + w.el(kDevice, QStringLiteral("XAddr"), xaddr(path))
                            + w.el(kDevice, QStringLiteral("Version"),
                                   w.el(kSchema, QStringLiteral("Major"), QStringLiteral("2"))
                                       + w.el(kSchema, QStringLiteral("Minor"), QStringLiteral("40"))));
        };
        QString list = service(kDevice, "device_service");
        if (s.media1)
            list += service(kMedia1, "media_service");
        if (s.media2)
            list += service(kMedia2, "media2_service");
        // advertisePtz affects the listing only: with ptz on and advertisePtz off, PTZ requests
        // are still answered although no list names the service.
        if (s.ptz && s.advertisePtz)
            list += service(kPtz, "ptz_service");
        if (s.imaging)
            list += service(kImaging, "imaging_service");
        return w.envelope(w.el(kDevice, QStringLiteral("GetServicesResponse"), list));
    }
    if (ns == QLatin1String(kDevice) && op == QLatin1String("GetCapabilities")) {
        auto cap = [&](const char *name, const char *path) {
            return w.el(kSchema, QLatin1String(name), w.el(kSchema, QStringLiteral("XAddr"), xaddr(path)));
        };
        // This older list has no entry for the second media service or for imaging, even when they
        // are switched on; those appear in GetServices alone.
        QString caps = cap("Device", "device_service");
        if (s.media1)
            caps += cap("Media", "media_service");
        if (s.ptz && s.advertisePtz)
            caps += cap("PTZ", "ptz_service");
        return w.envelope(w.el(kDevice, QStringLiteral("GetCapabilitiesResponse"),
                               w.el(kDevice, QStringLiteral("Capabilities"), caps)));
    }
    if (ns == QLatin1String(kMedia1) && op == QLatin1String("GetProfiles") && s.media1) {
        QString inner = w.el(kSchema, QStringLiteral("Name"), QStringLiteral("main"));
        // With videoSourceInProfiles off, the source token is left out and a client has to ask
        // GetVideoSources, which gives the same "src0".
        inner += w.el(kSchema, QStringLiteral("VideoSourceConfiguration"),
                      w.el(kSchema, QStringLiteral("Name"), QStringLiteral("vsc"))
                          + (s.videoSourceInProfiles ? w.el(kSchema, QStringLiteral("SourceToken"), QStringLiteral("src0"))
                                                     : QString()),
                      QStringLiteral("token=\"vsc0\""));
        inner += w.el(kSchema, QStringLiteral("VideoEncoderConfiguration"),
                      w.el(kSchema, QStringLiteral("Encoding"), QStringLiteral("H264")), QStringLiteral("token=\"enc0\""));
        // A profile carries a PTZ configuration whenever ptz is on, advertised or not. Its node
        // token is the one GetNodes reports, so the two must be changed together.
        if (s.ptz)
            inner += w.el(kSchema, QStringLiteral("PTZConfiguration"),
                          w.el(kSchema, QStringLiteral("NodeToken"), QStringLiteral("node0")),
                          QStringLiteral("token=\"ptzc0\""));
        return w.envelope(w.el(kMedia1, QStringLiteral("GetProfilesResponse"),
                               w.el(kMedia1, QStringLiteral("Profiles"), inner,
                                    QStringLiteral("token=\"prof_main\" fixed=\"true\""))));
    }
    // The same camera seen through the second media service. The profile token differs from the
    // one above (m2_main, not prof_main), so it shows which service a client took its profile
    // from.
    if (ns == QLatin1String(kMedia2) && op == QLatin1String("GetProfiles") && s.media2) {
        // With both the video source and PTZ left out, conf stays empty and Configurations is
        // written as an empty element.
        QString conf = s.videoSourceInProfiles
            ? w.el(kMedia2, QStringLiteral("VideoSource"),
                   w.el(kSchema, QStringLiteral("SourceToken"), QStringLiteral("src0")), QStringLiteral("token=\"vsc0\""))
            : QString();
        if (s.ptz)
            conf += w.el(kMedia2, QStringLiteral("PTZ"), w.el(kSchema, QStringLiteral("NodeToken"), QStringLiteral("node0")),
                         QStringLiteral("token=\"ptzc0\""));
        return w.envelope(w.el(kMedia2, QStringLiteral("GetProfilesResponse"),
                               w.el(kMedia2, QStringLiteral("Profiles"),
                                    w.el(kSchema, QStringLiteral("Name"), QStringLiteral("main"))
                                        + w.el(kMedia2, QStringLiteral("Configurations"), conf),
                                    QStringLiteral("token=\"m2_main\" fixed=\"true\""))));
    }
    if (ns == QLatin1String(kMedia1) && op == QLatin1String("GetVideoSources") && s.media1) {
        return w.envelope(w.el(kMedia1, QStringLiteral("GetVideoSourcesResponse"),
                               w.el(kMedia1, QStringLiteral("VideoSources"),
                                    w.el(kSchema, QStringLiteral("Framerate"), QStringLiteral("25")),
                                    QStringLiteral("token=\"src0\""))));
    }
    if (ns == QLatin1String(kPtz) && s.ptz && (op == QLatin1String("GetNode") || op == QLatin1String("GetNodes"))) {
        // Ranges are kept as "min;max": "-1;1" gives Min -1 and Max 1. value() returns an empty
        // string for a part that is not there, so a range without a semicolon gives an empty Max
        // and no out-of-range access.
        auto range = [&](const char *name, const QString &minMax) {
            const QStringList b = minMax.split(QLatin1Char(';'));
            return w.el(kSchema, QLatin1String(name),
                        w.el(kSchema, QStringLiteral("Min"), b.value(0)) + w.el(kSchema, QStringLiteral("Max"), b.value(1)));
        };
        auto space = [&](const char *name, const char *uri, const QString &x, const QString &y) {
            QString ranges = range("XRange", x);
            // Zoom has a single axis, so an empty second range leaves YRange out altogether.
            if (!y.isEmpty())
                ranges += range("YRange", y);
            return w.el(kSchema, QLatin1String(name), w.el(kSchema, QStringLiteral("URI"), QLatin1String(uri)) + ranges);
        };
        // The continuous ranges come from the settings, so that a node with unusual limits can be
        // played; the absolute pan and tilt range is fixed.
        const QString spaces =
            space("ContinuousPanTiltVelocitySpace", "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace",
                  s.continuousPan, s.continuousTilt)
            + space("ContinuousZoomVelocitySpace", "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace",
                    s.continuousZoom, QString())
            + space("AbsolutePanTiltPositionSpace", "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
                    QStringLiteral("-1;1"), QStringLiteral("-0.5;0.5"));
        // GetNode echoes the token asked; GetNodes lists the one node the profiles name.
        const QString token = op == QLatin1String("GetNodes") ? QStringLiteral("node0")
                                                              : r.fields.value(QStringLiteral("NodeToken"));
        // The token may come straight from the request, hence the escaping before it goes into an
        // attribute.
        const QString node = w.el(kPtz, QStringLiteral("PTZNode"),
                                  w.el(kSchema, QStringLiteral("Name"), QStringLiteral("PTZ"))
                                      + w.el(kSchema, QStringLiteral("SupportedPTZSpaces"), spaces)
                                      + w.el(kSchema, QStringLiteral("MaximumNumberOfPresets"), QStringLiteral("128"))
                                      + w.el(kSchema, QStringLiteral("HomeSupported"), QStringLiteral("true")),
                                  QStringLiteral("token=\"%1\"").arg(escaped(token)));
        return w.envelope(w.el(kPtz, op + QStringLiteral("Response"), node));
    }
    // A field that was not sent reads as an empty string, the same as one sent empty.
    auto field = [&](const char *name) { return r.fields.value(QLatin1String(name)); };
    auto badArgument = [&](const char *subcode, const QString &reason) {
        *status = 400;
        return fault(w, QLatin1String(subcode), reason);
    };
    // Returns the position in the list, or -1 for an unknown token. The position holds only until
    // the list changes, so it is used at once.
    auto presetIndex = [&](const QString &token) {
        for (int i = 0; i < m_presets.size(); ++i) {
            if (m_presets.at(i).first == token)
                return i;
        }
        return -1;
    };
    if (ns == QLatin1String(kPtz) && s.ptz && op == QLatin1String("GetPresets")) {
        // A preset may bear any name, "Unauthorized" included.
        QString list;
        for (const auto &p : m_presets)
            list += w.el(kPtz, QStringLiteral("Preset"), w.el(kSchema, QStringLiteral("Name"), escaped(p.second)),
                         QStringLiteral("token=\"%1\"").arg(escaped(p.first)));
        return w.envelope(w.el(kPtz, QStringLiteral("GetPresetsResponse"), list));
    }
    // Both need an existing preset and share the check. Going to a preset changes nothing in the
    // model, as GetStatus reports a fixed position; only removal touches the list.
    if (ns == QLatin1String(kPtz) && s.ptz && (op == QLatin1String("GotoPreset") || op == QLatin1String("RemovePreset"))) {
        const int i = presetIndex(field("PresetToken"));
        if (i < 0)
            return badArgument("NoToken", QStringLiteral("No such preset"));
        if (op == QLatin1String("RemovePreset"))
            m_presets.removeAt(i);
        return w.envelope(w.el(kPtz, op + QStringLiteral("Response")));
    }
    if (ns == QLatin1String(kPtz) && s.ptz && op == QLatin1String("SetPreset")) {
        QString token = field("PresetToken");
        // There are three cases: no token makes a new preset, a known token renames that preset in
        // place, and an unknown token is refused.
        const int i = token.isEmpty() ? -1 : presetIndex(token);
        if (!token.isEmpty() && i < 0)
            return badArgument("NoToken", QStringLiteral("No such preset"));
        if (i >= 0) {
            m_presets[i].second = field("PresetName");
        } else {
            // The new token is the counter's value before it goes up: at 5 the preset gets "5" and
            // the counter moves to 6. The counter does not go back, so it does not hand out the
            // number of a removed preset again.
            token = QString::number(m_nextPreset++);
            m_presets.append({token, field("PresetName")});
        }
        return w.envelope(w.el(kPtz, QStringLiteral("SetPresetResponse"),
                               w.el(kPtz, QStringLiteral("PresetToken"), escaped(token))));
    }
    if (ns == QLatin1String(kPtz) && s.ptz && op == QLatin1String("GetStatus")) {
        // A fixed position: moves and preset recalls do not show up in it.
        const QString position = w.el(kSchema, QStringLiteral("PanTilt"), QString(),
                                      QStringLiteral("x=\"0.25\" y=\"-0.5\""))
            + w.el(kSchema, QStringLiteral("Zoom"), QString(), QStringLiteral("x=\"0.1\""));
        return w.envelope(w.el(kPtz, QStringLiteral("GetStatusResponse"),
                               w.el(kPtz, QStringLiteral("PTZStatus"),
                                    w.el(kSchema, QStringLiteral("Position"), position))));
    }
    // Moves and stops are taken as they come, but for a kind the node lacks.
    static const char *const taken[] = {"ContinuousMove", "RelativeMove", "AbsoluteMove", "Stop"};
    // PTZ operations that match none of the names leave the loop and end in the unsupported fault
    // below.
    if (ns == QLatin1String(kPtz) && s.ptz) {
        for (const char *name : taken) {
            if (op != QLatin1String(name))
                continue;
            // An operation named in lackingMoves is refused as a bad argument with 400 rather than
            // as unsupported, so the client learns that the node lacks this kind of move.
            if (s.lackingMoves.contains(op))
                return badArgument("InvalidArgVal", QStringLiteral("No such PTZ space on this node"));
            return w.envelope(w.el(kPtz, op + QStringLiteral("Response")));
        }
    }
    if (ns == QLatin1String(kImaging) && s.imaging) {
        // Checked ahead of the operation name, so a wrong source token gives NoSource even for an
        // operation that is not handled here.
        if (field("VideoSourceToken") != s.videoSource)
            return badArgument("NoSource", QStringLiteral("No such video source"));
        if (op == QLatin1String("SetImagingSettings")) {
            const QString mode = field("AutoFocusMode");
            // The comparison is case-sensitive, and a missing mode is refused too. The stored mode
            // changes only after this test.
            if (mode != QLatin1String("AUTO") && mode != QLatin1String("MANUAL"))
                return badArgument("InvalidArgVal", QStringLiteral("Bad focus mode"));
            m_focusMode = mode;
            return w.envelope(w.el(kImaging, QStringLiteral("SetImagingSettingsResponse")));
        }
        if (op == QLatin1String("Move")) {
            bool ok = false;
            // Speed is preferred when both are sent, so a relative move with a distance and a
            // speed is judged by its speed alone.
            const QString value = r.fields.contains(QStringLiteral("Speed")) ? field("Speed") : field("Distance");
            // Only the success flag is of use here. An empty string does not convert, so a move
            // with neither field is refused as well.
            value.toDouble(&ok);
            if (!ok)
                return badArgument("InvalidArgVal", QStringLiteral("No focus move"));
            return w.envelope(w.el(kImaging, QStringLiteral("MoveResponse")));
        }
        if (op == QLatin1String("Stop"))
            return w.envelope(w.el(kImaging, QStringLiteral("StopResponse")));
        // Reports the mode last accepted by SetImagingSettings, or the initial one.
        if (op == QLatin1String("GetImagingSettings"))
            return w.envelope(w.el(kImaging, QStringLiteral("GetImagingSettingsResponse"),
                                   w.el(kImaging, QStringLiteral("ImagingSettings"),
                                        w.el(kSchema, QStringLiteral("Focus"),
                                             w.el(kSchema, QStringLiteral("AutoFocusMode"), m_focusMode)))));
        if (op == QLatin1String("GetMoveOptions")) {
            auto minMax = [&](double min, double max) {
                return w.el(kSchema, QStringLiteral("Min"), QString::number(min))
                    + w.el(kSchema, QStringLiteral("Max"), QString::number(max));
            };
            QString options = w.el(kSchema, QStringLiteral("Continuous"),
                                   w.el(kSchema, QStringLiteral("Speed"), minMax(-1, 1)));
            // The continuous range is offered in any case. With moveOptions on, the relative range
            // is put in front of it, with the distance limits from the settings and a speed from 0
            // to 1.
            if (s.moveOptions)
                options = w.el(kSchema, QStringLiteral("Relative"),
                               w.el(kSchema, QStringLiteral("Distance"), minMax(s.focusDistanceMin, s.focusDistanceMax))
                                   + w.el(kSchema, QStringLiteral("Speed"), minMax(0, 1)))
                    + options;
            return w.envelope(w.el(kImaging, QStringLiteral("GetMoveOptionsResponse"),
                                   w.el(kImaging, QStringLiteral("MoveOptions"), options)));
        }
    }
    // Reached by unknown namespaces and operations, and by known ones whose service is switched
    // off.
    return unsupported();
}
