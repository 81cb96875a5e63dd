/*
 * Turns SOAP reply text into plain strings, token tables and one PTZ record by way of libxml2
 * trees and XPath. A reader parses its reply into a Document that lives for that call and copies
 * out what it needs, so no xmlNode leaves the class. getProfiles starts a fresh record, and
 * getNodes, getPresets and getStatus then add to it, so profiles must be read first or those
 * additions are lost. An unreadable reply gives an empty result or the record as it stands.
 */
#include "domparser.h"

#include "logger.h"
#include "onvif_preset_token.h"
#include "onvif_ptz.h"

#include <QSet>
#include <QVector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <mutex>

namespace {

std::once_flag g_xmlInit;

// Recovery keeps whatever tree can be built from malformed XML, so a non-null document does not
// prove that the reply was well formed.
const int kParseOptions = XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS
    | XML_PARSE_NONET;

// The name is pasted in unescaped, so it must not hold a single quote. Passing Service gives
// *[local-name()='Service'].
QString localName(const char *name)
{
    return QStringLiteral("*[local-name()='%1']").arg(QLatin1String(name));
}

// All nodes of a node-set result, in document order.
QVector<xmlNode *> nodeList(xmlXPathObject *result)
{
    // Only pointers are copied: the nodes still belong to the document, and the caller still has
    // to free the result object.
    QVector<xmlNode *> nodes;
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            nodes.append(result->nodesetval->nodeTab[i]);
    }
    return nodes;
}

} // namespace

void DomParser::DocFree::operator()(xmlDoc *doc) const
{
    if (doc)
        xmlFreeDoc(doc);
}

// An empty record exists from the start, so getNodes, getPresets and getStatus can write through
// m_ptz before a profiles reply has come.
DomParser::DomParser(QObject *parent) : QObject(parent), m_ptz(std::make_unique<Onvif_ptz>()) {}

DomParser::~DomParser() = default;

DomParser::Document DomParser::parseDocument(const QString &reply)
{
    std::call_once(g_xmlInit, [] { xmlInitParser(); });
    const QByteArray bytes = reply.toUtf8();
    if (bytes.isEmpty())
        return Document();
    return Document(xmlReadMemory(bytes.constData(), int(bytes.size()), "onvif.xml", nullptr, kParseOptions));
}

// An expression starting with two slashes searches the whole document even when a context node is
// given; only relative ones such as descendant:: stay below it. The caller owns the returned
// object and must free it with xmlXPathFreeObject.
xmlXPathObject *DomParser::evaluate(xmlDoc *document, xmlNode *context, const QString &expression)
{
    if (!document || expression.isEmpty())
        return nullptr;
    xmlXPathContext *ctx = xmlXPathNewContext(document);
    if (!ctx)
        return nullptr;
    if (context)
        ctx->node = context;
    const QByteArray expr = expression.toUtf8();
    xmlXPathObject *result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expr.constData()), ctx);
    xmlXPathFreeContext(ctx);
    return result;
}

// The returned node belongs to the document, not to the freed result, so it stays valid only as
// long as the caller's Document. No match and a bad expression both give null.
xmlNode *DomParser::firstNode(xmlDoc *document, xmlNode *context, const QString &expression)
{
    xmlXPathObject *result = evaluate(document, context, expression);
    xmlNode *node = nullptr;
    if (result && result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0)
        node = result->nodesetval->nodeTab[0];
    if (result)
        xmlXPathFreeObject(result);
    return node;
}

QString DomParser::nodeText(xmlNode *node)
{
    if (!node)
        return QString();
    // This joins the text of the node and everything below it. libxml2 hands over a copy, which
    // must be released with xmlFree.
    xmlChar *content = xmlNodeGetContent(node);
    if (!content)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content)).trimmed();
    xmlFree(content);
    return text;
}

QString DomParser::attributeText(xmlNode *node, const char *name)
{
    if (!node)
        return QString();
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value)).trimmed();
    xmlFree(value);
    return text;
}

QString DomParser::firstText(xmlDoc *document, xmlNode *context, const QString &expression)
{
    return nodeText(firstNode(document, context, expression));
}

QString DomParser::capabilityAddress(xmlDoc *document, const QString &category)
{
    return firstText(document, nullptr,
                     QStringLiteral("//*[local-name()='Capabilities']//*[local-name()='") + category
                         + QStringLiteral("']//*[local-name()='XAddr']"));
}

// Gives the limits as one text, so Min -1 and Max 1 become "-1;1". If just one limit is present
// the separator stays, as in "-1;"; an empty result means neither was found.
QString DomParser::rangeText(xmlDoc *document, xmlNode *spaceNode, const QString &rangeName)
{
    const QString base = QStringLiteral("descendant::*[local-name()='") + rangeName + QStringLiteral("']");
    const QString min = firstText(document, spaceNode, base + QStringLiteral("/*[local-name()='Min']"));
    const QString max = firstText(document, spaceNode, base + QStringLiteral("/*[local-name()='Max']"));
    if (min.isEmpty() && max.isEmpty())
        return QString();
    return min + QLatin1Char(';') + max;
}

// Translates category names into the namespace keys that getServices reads directly. The old table
// is cleared before parsing, so an unreadable reply leaves it empty rather than stale.
QHash<QString, QString> DomParser::getCapabilities(const QString &reply)
{
    m_serviceAddresses.clear();
    Document doc = parseDocument(reply);
    if (!doc)
        return m_serviceAddresses;
    static const struct { const char *category; const char *ns[2]; } table[] = {
        {"Device", {"http://www.onvif.org/ver10/device/wsdl", nullptr}},
        {"Media", {"http://www.onvif.org/ver10/media/wsdl", nullptr}},
        {"Media2", {"http://www.onvif.org/ver20/media/wsdl", nullptr}},
        {"PTZ", {"http://www.onvif.org/ver20/ptz/wsdl", nullptr}},
        {"Events", {"http://www.onvif.org/ver10/events/wsdl", nullptr}},
        {"Imaging", {"http://www.onvif.org/ver20/imaging/wsdl", "http://www.onvif.org/ver10/imaging/wsdl"}},
        {"DeviceIO", {"http://www.onvif.org/ver10/deviceIO/wsdl", nullptr}},
    };
    for (const auto &row : table) {
        const QString address = capabilityAddress(doc.get(), QLatin1String(row.category));
        if (address.isEmpty())
            continue;
        // Imaging has two namespaces, so its one address is stored twice and a lookup by either
        // version finds it; the null entries of the other rows are skipped.
        for (const char *ns : row.ns) {
            if (ns)
                m_serviceAddresses.insert(QLatin1String(ns), address);
        }
    }
    return m_serviceAddresses;
}

QHash<QString, QString> DomParser::getServices(const QString &reply)
{
    m_serviceAddresses.clear();
    Document doc = parseDocument(reply);
    if (!doc)
        return m_serviceAddresses;
    xmlXPathObject *services = evaluate(doc.get(), nullptr, QStringLiteral("//") + localName("Service"));
    for (xmlNode *service : nodeList(services)) {
        // Both lookups start at this service, so a namespace is paired with its own address. If a
        // namespace repeats, the last address wins.
        const QString ns = firstText(doc.get(), service, QStringLiteral("descendant::") + localName("Namespace"));
        const QString address = firstText(doc.get(), service, QStringLiteral("descendant::") + localName("XAddr"));
        if (!ns.isEmpty() && !address.isEmpty())
            m_serviceAddresses.insert(ns, address);
    }
    if (services)
        xmlXPathFreeObject(services);
    return m_serviceAddresses;
}

// Builds a UTC stamp from six separate fields, or nothing if one is missing. Padding keeps the
// width fixed: hour 9, minute 5 and second 2 become 09:05:02. Ranges are not checked.
QString DomParser::getSystemDateAndTime(const QString &reply)
{
    Document doc = parseDocument(reply);
    if (!doc)
        return QString();
    auto part = [&](const char *group, const char *name) {
        return firstText(doc.get(), nullptr,
                         QStringLiteral("//*[local-name()='UTCDateTime']//") + localName(group)
                             + QStringLiteral("//") + localName(name));
    };
    const QString year = part("Date", "Year");
    const QString month = part("Date", "Month");
    const QString day = part("Date", "Day");
    const QString hour = part("Time", "Hour");
    const QString minute = part("Time", "Minute");
    const QString second = part("Time", "Second");
    if (year.isEmpty() || month.isEmpty() || day.isEmpty() || hour.isEmpty() || minute.isEmpty()
        || second.isEmpty())
        return QString();
    const QChar zero(QLatin1Char('0'));
    return year + QLatin1Char('-') + month.rightJustified(2, zero) + QLatin1Char('-') + day.rightJustified(2, zero)
        + QLatin1Char('T') + hour.rightJustified(2, zero) + QLatin1Char(':') + minute.rightJustified(2, zero)
        + QLatin1Char(':') + second.rightJustified(2, zero) + QLatin1Char('Z');
}

// Replaces the PTZ record and destroys the previous one, so pointers returned earlier by this
// class dangle after the call and must be taken afresh. The token tables are cleared before
// parsing too, so a bad reply leaves them empty.
Onvif_ptz *DomParser::getProfiles(const QString &reply)
{
    m_encoderTokens.clear();
    m_sourceTokens.clear();
    m_currentProfileToken.clear();
    m_ptz = std::make_unique<Onvif_ptz>();

    Document doc = parseDocument(reply);
    if (!doc)
        return m_ptz.get();
    xmlDoc *d = doc.get();
    const QString below = QStringLiteral("descendant::");
    QSet<QString> profilesSeen, nodesSeen;
    xmlXPathObject *profiles =
        evaluate(d, nullptr, QStringLiteral("//*[local-name()='Profiles' or local-name()='Profile']"));
    for (xmlNode *profile : nodeList(profiles)) {
        // Takes the token attribute first, then a Token or ProfileToken element below. A profile
        // with neither is skipped, since the tables are keyed by this token.
        QString token = attributeText(profile, "token");
        if (token.isEmpty())
            token = firstText(d, profile,
                              QStringLiteral("descendant::*[local-name()='Token' or local-name()='ProfileToken']"));
        if (token.isEmpty())
            continue;
        // Overwritten on each pass, so it ends up holding the last token in the reply, not the
        // first.
        m_currentProfileToken = token;
        if (!profilesSeen.contains(token)) {
            profilesSeen.insert(token);
            m_ptz->addProfileToken(token);
        }

        const QString encoder =
            attributeText(firstNode(d, profile, below + localName("VideoEncoderConfiguration")), "token");
        if (!encoder.isEmpty())
            m_encoderTokens.insert(token, encoder);

        // Four places are tried in turn, each only while source is still empty, so their order
        // decides which wins when a profile carries several of them.
        QString source = firstText(d, profile, below + localName("VideoSourceConfiguration") + QStringLiteral("//")
                                                   + localName("SourceToken"));
        if (source.isEmpty())
            source = firstText(d, profile, below + localName("VideoSourceToken"));
        if (source.isEmpty())
            source = firstText(d, profile, below + localName("VideoSourceConfiguration") + QStringLiteral("//")
                                               + localName("InputToken"));
        if (source.isEmpty())
            source = attributeText(firstNode(d, profile, below + localName("VideoSource")), "token");
        if (!source.isEmpty())
            m_sourceTokens.insert(token, source);

        // Profiles can share a PTZ node, so nodesSeen keeps a token from being added twice. The
        // configuration's own token attribute is used when there is no NodeToken.
        QString node = firstText(d, profile, below + localName("PTZConfiguration") + QStringLiteral("//")
                                                 + localName("NodeToken"));
        if (node.isEmpty())
            node = attributeText(firstNode(d, profile, below + localName("PTZConfiguration")), "token");
        if (!node.isEmpty() && !nodesSeen.contains(node)) {
            nodesSeen.insert(node);
            m_ptz->addNodeToken(node);
        }
    }
    if (profiles)
        xmlXPathFreeObject(profiles);

    logLine(QStringLiteral("[DEBUG] DomParser::getProfiles :: profiles count = %1")
                .arg(m_ptz->profileTokens().size()));
    logLine(QStringLiteral("[DEBUG] DomParser::getProfiles :: node count = %1").arg(m_ptz->nodeTokens().size()));
    logLine(QStringLiteral("[DEBUG] DomParser::getProfiles :: source-token map count = %1")
                .arg(m_sourceTokens.size()));
    return m_ptz.get();
}

// Fills the existing record with the movement modes and ranges of the first SupportedPTZSpaces
// element. Nothing is reset, so a mode or range missing from this reply keeps its earlier value.
Onvif_ptz *DomParser::getNodes(const QString &reply)
{
    Document doc = parseDocument(reply);
    if (!doc)
        return m_ptz.get();
    xmlDoc *d = doc.get();
    xmlNode *spaces = firstNode(d, nullptr, QStringLiteral("//") + localName("SupportedPTZSpaces"));
    if (!spaces)
        return m_ptz.get();

    enum Mode { Continuous, Relative, Absolute };
    Onvif_ptz *ptz = m_ptz.get();
    static const struct { const char *name; Mode mode; bool panTilt; } table[] = {
        {"ContinuousPanTiltVelocitySpace", Continuous, true},
        {"ContinuousZoomVelocitySpace", Continuous, false},
        {"RelativePanTiltTranslationSpace", Relative, true},
        {"RelativeZoomTranslationSpace", Relative, false},
        {"AbsolutePanTiltPositionSpace", Absolute, true},
        {"AbsoluteZoomPositionSpace", Absolute, false},
    };
    for (const auto &row : table) {
        xmlNode *space = firstNode(d, spaces, QStringLiteral("descendant::") + localName(row.name));
        if (!space)
            continue;
        xmlNode *uriNode = firstNode(d, space, QStringLiteral("descendant::") + localName("URI"));
        // A space with a URI counts only if it names one of the generic spaces; an empty or other
        // URI skips the row before its flag or ranges are set. A space with no URI element is
        // accepted.
        if (uriNode) {
            const QString uri = nodeText(uriNode);
            if (uri.isEmpty()
                || !(uri.contains(QLatin1String("VelocityGenericSpace"), Qt::CaseInsensitive)
                     || uri.contains(QLatin1String("TranslationGenericSpace"), Qt::CaseInsensitive)
                     || uri.contains(QLatin1String("PositionGenericSpace"), Qt::CaseInsensitive)))
                continue;
        }
        switch (row.mode) {
        case Continuous: ptz->setContinuousSupported(true); break;
        case Relative: ptz->setRelativeSupported(true); break;
        case Absolute: ptz->setAbsoluteSupported(true); break;
        }
        const QString x = rangeText(d, space, QStringLiteral("XRange"));
        const QString y = row.panTilt ? rangeText(d, space, QStringLiteral("YRange")) : QString();
        if (row.panTilt) {
            if (!x.isEmpty()) {
                if (row.mode == Continuous) ptz->setContinuousPanRange(x);
                else if (row.mode == Relative) ptz->setRelativePanRange(x);
                else ptz->setAbsolutePanRange(x);
            }
            if (!y.isEmpty()) {
                if (row.mode == Continuous) ptz->setContinuousTiltRange(y);
                else if (row.mode == Relative) ptz->setRelativeTiltRange(y);
                else ptz->setAbsoluteTiltRange(y);
            }
        } else if (!x.isEmpty()) {
            if (row.mode == Continuous) ptz->setContinuousZoomRange(x);
            else if (row.mode == Relative) ptz->setRelativeZoomRange(x);
            else ptz->setAbsoluteZoomRange(x);
        }
    }
    return ptz;
}

// Adds to the presets already in the record, so reading the same reply twice adds nothing new.
// Seeding the set with known tokens and extending it after each addition catches repeats both
// across replies and within one.
Onvif_ptz *DomParser::getPresets(const QString &reply)
{
    Document doc = parseDocument(reply);
    if (!doc)
        return m_ptz.get();
    xmlDoc *d = doc.get();
    QSet<QString> tokens;
    for (const Onvif_preset_token *preset : m_ptz->presets())
        tokens.insert(preset->token());
    xmlXPathObject *presets = evaluate(d, nullptr, QStringLiteral("//") + localName("Preset"));
    for (xmlNode *preset : nodeList(presets)) {
        const QString token = attributeText(preset, "token");
        if (token.isEmpty() || tokens.contains(token))
            continue;
        const QString name = firstText(d, preset, QStringLiteral("descendant::") + localName("Name"));
        // A name containing "Preset" in any case is left out, so "preset 12" is skipped while
        // "Gate" and an unnamed preset are kept.
        if (name.contains(QLatin1String("Preset"), Qt::CaseInsensitive))
            continue;
        m_ptz->addPreset(new Onvif_preset_token(token, name));
        tokens.insert(token);
    }
    if (presets)
        xmlXPathFreeObject(presets);
    return m_ptz.get();
}

// Updates only the coordinates that are present: a reply with just a Zoom element leaves pan and
// tilt as they were. Zoom sits in the x attribute of its element.
Onvif_ptz *DomParser::getStatus(const QString &reply)
{
    Document doc = parseDocument(reply);
    if (!doc)
        return m_ptz.get();
    const QString position = QStringLiteral("//*[local-name()='PTZStatus']//*[local-name()='Position']//");
    xmlNode *panTilt = firstNode(doc.get(), nullptr, position + localName("PanTilt"));
    const QString x = attributeText(panTilt, "x");
    const QString y = attributeText(panTilt, "y");
    if (!x.isEmpty())
        m_ptz->setPanPosition(x);
    if (!y.isEmpty())
        m_ptz->setTiltPosition(y);
    const QString zoom = attributeText(firstNode(doc.get(), nullptr, position + localName("Zoom")), "x");
    if (!zoom.isEmpty())
        m_ptz->setZoomPosition(zoom);
    return m_ptz.get();
}

// Looks for Text under Reason first, then for a Text anywhere in the Fault. An empty result can
// mean no fault, a fault without text or an unreadable reply.
QString DomParser::faultReason(const QString &reply)
{
    Document doc = parseDocument(reply);
    if (!doc)
        return QString();
    const QString reason =
        firstText(doc.get(), nullptr, QStringLiteral("//*[local-name()='Fault']//*[local-name()='Reason']//")
                                          + localName("Text"));
    if (!reason.isEmpty())
        return reason;
    return firstText(doc.get(), nullptr, QStringLiteral("//*[local-name()='Fault']//") + localName("Text"));
}

QString DomParser::elementText(const QString &reply, const QString &name)
{
    // Drops a prefix because the query compares local names: tds:Model searches for Model.
    QString local = name;
    const int colon = local.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        local = local.mid(colon + 1);
    // A name that would break out of the quoted test finds nothing.
    if (local.contains(QLatin1Char('\'')))
        return QString();
    Document doc = parseDocument(reply);
    if (!doc)
        return QString();
    return firstText(doc.get(), nullptr, QStringLiteral("//*[local-name()='") + local + QStringLiteral("']"));
}
