#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class Onvif_ptz;
typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;
typedef struct _xmlXPathObject xmlXPathObject;

// Reader of an ONVIF camera's SOAP replies. Every query is an XPath test on
// local names only, so prefixes and namespaces never matter. It keeps the
// service table, the profile tables and the current PTZ node record, which
// every profiles reply replaces.
class DomParser : public QObject
{
public:
    explicit DomParser(QObject *parent = nullptr);
    ~DomParser() override;

    QHash<QString, QString> getCapabilities(const QString &reply);
    QHash<QString, QString> getServices(const QString &reply);
    QString getSystemDateAndTime(const QString &reply);
    Onvif_ptz *getProfiles(const QString &reply);
    Onvif_ptz *getNodes(const QString &reply);
    Onvif_ptz *getPresets(const QString &reply);
    Onvif_ptz *getStatus(const QString &reply);
    QString faultReason(const QString &reply);
    QString elementText(const QString &reply, const QString &name);

    QHash<QString, QString> serviceAddresses() const { return m_serviceAddresses; }
    QHash<QString, QString> encoderTokenMap() const { return m_encoderTokens; }
    QHash<QString, QString> sourceTokenMap() const { return m_sourceTokens; }
    QString currentProfileToken() const { return m_currentProfileToken; }
    // The current node record (the one the last profiles reply made).
    Onvif_ptz *ptzRecord() const { return m_ptz.get(); }

private:
    struct DocFree { void operator()(xmlDoc *doc) const; };
    using Document = std::unique_ptr<xmlDoc, DocFree>;

    static Document parseDocument(const QString &reply);
    static xmlXPathObject *evaluate(xmlDoc *document, xmlNode *context, const QString &expression);
    static xmlNode *firstNode(xmlDoc *document, xmlNode *context, const QString &expression);
    static QString nodeText(xmlNode *node);
    static QString attributeText(xmlNode *node, const char *name);
    static QString firstText(xmlDoc *document, xmlNode *context, const QString &expression);
    static QString capabilityAddress(xmlDoc *document, const QString &category);
    static QString rangeText(xmlDoc *document, xmlNode *spaceNode, const QString &rangeName);

    QHash<QString, QString> m_serviceAddresses;
    std::unique_ptr<Onvif_ptz> m_ptz;
    QHash<QString, QString> m_encoderTokens;
    QString m_currentProfileToken;
    QHash<QString, QString> m_sourceTokens;
};
