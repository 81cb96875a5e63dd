#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// Readers of the Axis camera's answers: the optics control JSON, the text
// error lines of the CGIs, the server preset list and the HTML error pages.
class AxisReplies
{
public:
    // The "data" object of an optics answer; false with the reason otherwise.
    static bool parseOpticsReply(const QString &response, QJsonObject *data, QString *error);
    // "maxMagnification" or "magnification" of the first optics entry.
    static bool firstOpticsValue(const QJsonObject &data, const QString &key, double *value);

    // True at the first line that reads as an error; the error is then the
    // whole trimmed answer.
    static bool replyErrorText(const QString &response, QString *error);
    // (number, name) of every "presetposnoN=name" line, in order.
    static QList<QPair<QString, QString>> parsePresetList(const QString &response);

    static bool isHtmlPage(const QString &response);
    static bool isAuthorisationPage(const QString &response);
};
