#include "onvifreplies.h"

#include <QXmlStreamReader>

#include <cmath>
#include <limits>

OnvifReplies::FocusRange OnvifReplies::focusMoveRange(const QString &reply)
{
    FocusRange range;
    QXmlStreamReader xml(reply);
    bool inRelative = false, inDistance = false;
    auto schema = [&xml]() { return xml.namespaceUri().contains(QLatin1String("ver10/schema")); };
    auto is = [&xml](const char *name) {
        return xml.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (is("Relative") && schema()) {
                inRelative = true;
            } else if (inRelative && is("Distance") && schema()) {
                inDistance = true;
            } else if (inDistance && (is("Min") || is("Max"))) {
                const bool isMin = is("Min");
                bool ok = false;
                const double value = xml.readElementText().trimmed().toDouble(&ok);
                // The driver keeps them as float: a value beyond it is no value.
                if (ok && std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max()))
                    (isMin ? range.min : range.max) = value;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (is("Distance") && schema())
                inDistance = false;
            else if (is("Relative") && schema())
                inRelative = false;
        }
    }
    if (xml.hasError())
        range.xmlError = xml.errorString();
    return range;
}

QStringList OnvifReplies::videoSourceTokens(const QString &reply, QString *xmlError)
{
    QXmlStreamReader xml(reply);
    QStringList tokens;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name.compare(QLatin1String("VideoSources"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("VideoSource"), Qt::CaseInsensitive) != 0)
            continue;
        const QString token = xml.attributes().value(QLatin1String("token")).toString().trimmed();
        if (!token.isEmpty() && !tokens.contains(token))
            tokens.append(token);
    }
    if (xml.hasError())
        *xmlError = xml.errorString();
    return tokens;
}
