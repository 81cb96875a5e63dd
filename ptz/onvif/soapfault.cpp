/*
 * Turns a device's answer into a SoapFault in three stages: a cheap marker search, a walk over the
 * XML elements, and a search for known fault names when the walk met no Fault element. The walk
 * keeps its place in a few flags and takes the first text it finds for each field. Afterwards the
 * collected code values are reduced to one code, and a missing reason is made up from it.
 */
#include "soapfault.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

// The reader's name() comes without its namespace prefix, so "s:Fault" and "SOAP-ENV:Fault" both
// match "Fault".
bool is(QStringView name, const char *word)
{
    return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A reply that opens a SOAP envelope is judged by its elements alone: an
// ordinary answer that happens to hold "Unauthorized" (a preset name, say)
// is no fault.
bool hasSoapEnvelope(const QString &text)
{
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        // The first element decides. Text that is not XML ends the loop with a reader error and
        // counts as no envelope.
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return is(xml.name(), "Envelope");
    }
    return false;
}

} // namespace

bool looksLikeSoapFault(const QString &text)
{
    // A hit is a hint, not proof: parseSoapFault() uses it to spare ordinary answers the XML walk.
    // ":Fault" catches the element under whatever prefix the device chose.
    return containsAny(text, {"<Fault", ":Fault", "<faultcode", "<faultstring", "NotAuthorized",
                              "Unauthorized", "ActionNotSupported", "InvalidArgVal"});
}

SoapFault parseSoapFault(const QString &text)
{
    SoapFault fault;
    if (!looksLikeSoapFault(text))
        return fault;

    bool inFault = false, inCode = false, inCodeValue = false, inReason = false, inDetail = false;
    QStringList codeValues;
    QXmlStreamReader xml(text);
    // A reader error also ends the loop, so the fields read before the break in a truncated answer
    // are kept.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (is(name, "Fault")) {
                fault.isFault = true;
                inFault = true;
            } else if (inFault && (is(name, "faultcode") || is(name, "Code"))) {
                inCode = true;
            } else if (inFault && is(name, "faultstring")) {
                inReason = true;
            } else if (inCode && is(name, "Subcode")) {
            } else if (inCode && is(name, "Value")) {
                // SOAP 1.2 nests a Value in Code and another in each Subcode; they are collected
                // in document order, from the general to the specific.
                inCodeValue = true;
            } else if (inFault && is(name, "Reason")) {
                inReason = true;
            } else if (inReason && is(name, "Text")) {
            } else if (inFault && is(name, "detail")) {
                inDetail = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            if (is(name, "Fault"))
                inFault = false;
            else if (is(name, "Value"))
                inCodeValue = false;
            else if (is(name, "Subcode")) {
            } else if (is(name, "Code") || is(name, "faultcode"))
                inCode = false;
            else if (is(name, "Reason") || is(name, "faultstring"))
                inReason = false;
            else if (is(name, "detail"))
                inDetail = false;
        } else if (token == QXmlStreamReader::Characters) {
            const QString chunk = xml.text().toString().trimmed();
            // Indentation between elements arrives as characters too and must not fill a field.
            if (chunk.isEmpty())
                continue;
            // Asked before inCode, which is also set inside a Value; the other way round the first
            // Value would land in fault.code and skip the choice below.
            if (inCodeValue)
                codeValues.append(chunk);
            else if (inCode && fault.code.isEmpty())
                fault.code = chunk;
            else if (inReason && fault.reason.isEmpty())
                fault.reason = chunk;
            else if (inDetail && fault.detail.isEmpty())
                fault.detail = chunk;
        }
    }

    if (fault.isFault && !codeValues.isEmpty()) {
        QString chosen = codeValues.first();
        // The search runs from the most specific value back. "s:Sender", "ter:NotAuthorized" gives
        // the code "ter:NotAuthorized" and, without a detail text, the detail "s:Sender ->
        // ter:NotAuthorized". If no value holds a listed name, the first one stays.
        for (int i = codeValues.size() - 1; i >= 0; --i) {
            if (containsAny(codeValues.at(i),
                            {"ActionNotSupported", "NoSuchService", "NotAuthorized", "Unauthorized"})) {
                chosen = codeValues.at(i);
                break;
            }
        }
        if (fault.code.isEmpty())
            fault.code = chosen;
        if (fault.detail.isEmpty() && codeValues.size() >= 2)
            fault.detail = codeValues.join(QStringLiteral(" -> "));
    }

    if (!fault.isFault) {
        if (hasSoapEnvelope(text))
            return SoapFault();
        struct Rule { std::initializer_list<const char *> words; const char *code; const char *reason; };
        static const Rule rules[] = {
            {{"NotAuthorized", "Unauthorized"}, "NotAuthorized",
             "Authentication failed or insufficient permissions"},
            {{"ActionNotSupported", "OperationNotSupported"}, "ActionNotSupported",
             "Requested operation is not supported by the device"},
            {{"InvalidArgVal", "InvalidArgs"}, "InvalidArgVal", "Invalid argument value"},
            {{"NoSuchService"}, "NoSuchService", "Requested service does not exist"},
        };
        // The order of the rules counts: a text naming both NotAuthorized and InvalidArgVal is
        // reported as NotAuthorized.
        for (const Rule &rule : rules) {
            if (containsAny(text, rule.words)) {
                fault.isFault = true;
                fault.code = QLatin1String(rule.code);
                fault.reason = QLatin1String(rule.reason);
                break;
            }
        }
        if (!fault.isFault)
            return SoapFault();
    }

    // A fault with a code always leaves with a reason to show.
    if (fault.reason.isEmpty() && !fault.code.isEmpty())
        fault.reason = QStringLiteral("SOAP Fault: %1").arg(fault.code);
    return fault;
}

bool mentions(const SoapFault &fault, const QString &word)
{
    return fault.code.contains(word, Qt::CaseInsensitive) || fault.reason.contains(word, Qt::CaseInsensitive)
        || fault.detail.contains(word, Qt::CaseInsensitive);
}
