// The workspace worker's reading of the server's answer to a save.
#include "userworkspace_utility.h"

#include "jsonparser.h"

#include <QJsonDocument>
#include <QJsonObject>

int UserWorkspace_utility::return_code(const QByteArray &body)
{
    QByteArray bytes = body;
    // Keeps what precedes the first NUL byte: the JSON parser rejects anything but white space
    // after the closing brace.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // The round trip through QString replaces invalid UTF-8 bytes, which would make the parser
    // refuse the whole body. A body that is no JSON object gives an empty object, hence -10.
    const QJsonObject object = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8()).object();
    return JSONparser::read_int(object, QStringLiteral("wzreturncode"), -10);
}

UserWorkspacePrompter::Notice UserWorkspace_utility::result_notice(const QByteArray &body)
{
    QByteArray bytes = body;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QJsonObject object = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8()).object();
    const int rc = JSONparser::read_int(object, QStringLiteral("wzreturncode"), -10);
    const QString message = JSONparser::read_text(object, QStringLiteral("wzerrmesg"));

    UserWorkspacePrompter::Notice notice;
    if (rc == 0) {
        notice.icon = UserWorkspacePrompter::Icon::Information;
        notice.informativeText = QStringLiteral("Espace de travail enregistré.");
        return notice;
    }
    notice.icon = UserWorkspacePrompter::Icon::Warning;
    notice.text = QStringLiteral("Attention");
    // Tested before the message, so a text sent along with -10 is not shown. Code 5 with the
    // message "disk full" gives "Erreur : disk full", and without a message "Erreur numéro : 5".
    if (rc == -10)
        notice.informativeText = QStringLiteral("Erreur lors de l'enregistrement de l'espace de travail");
    else if (!message.isEmpty())
        notice.informativeText = QStringLiteral("Erreur : ") + message;
    else
        notice.informativeText = QStringLiteral("Erreur numéro : ") + QString::number(rc);
    return notice;
}
