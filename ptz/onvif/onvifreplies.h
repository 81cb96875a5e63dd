#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Readers of ONVIF answers that the SOAP reader (DomParser) does not cover:
// the focus move options and the video source list. Pure, no logging.
class OnvifReplies
{
public:
    struct FocusRange
    {
        // Relative/Distance Min and Max of the schema namespace, when they are
        // finite numbers within float range.
        std::optional<double> min;
        std::optional<double> max;
        QString xmlError;  // not empty when the answer is no well-formed XML
    };
    static FocusRange focusMoveRange(const QString &reply);

    // The distinct "token" attributes of the VideoSources/VideoSource elements, in order.
    static QStringList videoSourceTokens(const QString &reply, QString *xmlError);
};
