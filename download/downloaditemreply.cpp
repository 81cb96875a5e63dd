/*
 * Sorts an answer by its content type and reads the text or code sent in place of a file.
 */
#include "downloaditemreply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

DownloadItemReply::Kind DownloadItemReply::kind(const QString &contentType)
{
    if (contentType.contains(QLatin1String("html")))
        return Kind::Page;
    if (contentType.contains(QLatin1String("json")))
        return Kind::Code;
    return Kind::Data;
}

QString DownloadItemReply::page_text(const QByteArray &body)
{
    const qsizetype nul = body.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? body : body.left(nul));
}

QString DownloadItemReply::return_code(const QByteArray &body)
{
    // Cutting at the first NUL keeps trailing bytes from spoiling the parse. A body that is not a
    // JSON object gives an empty code.
    const QJsonObject object = QJsonDocument::fromJson(page_text(body).toUtf8()).object();
    const QJsonValue value = object.value(QStringLiteral("WZRETURN_CODE"));
    return value.isString() ? value.toString() : QString();
}
