/*
 * Turns the answer's bytes into three parallel lists, or into an outcome that says why there are
 * none. The lists are emptied before any check, so a caller that reuses a reply object never sees
 * entries of an earlier answer.
 */
#include "applistreply.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

UpdateAsset entry_of(const QJsonObject &o)
{
    UpdateAsset e = UpdateAsset::fromJsonEntry(o);
    // The url's path stands in for a missing name, so an unnamed entry still gets a package type.
    const QString file = !e.name.isEmpty() ? e.name : QFileInfo(e.url.path(QUrl::FullyDecoded)).fileName();
    e.packageType = UpdateAsset::suffixOf(file);
    e.deriveVersionFromName();
    return e;
}

} // namespace

AppListReply::Outcome AppListReply::read(const QByteArray &bytes, bool platformFilter, AppListReply *reply)
{
    reply->entries.clear();
    reply->links.clear();
    reply->urls.clear();
    if (bytes.isEmpty())
        return Outcome::EmptyBody;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Outcome::InvalidJson;
    const QJsonObject object = document.object();
    const QJsonValue code = object.value(QStringLiteral("wzreturncode"));
    // Only a JSON number can refuse the answer: 5 does, the text "5" does not.
    if (code.isDouble() && code.toDouble() != 0)
        return Outcome::ReturnCode;

    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // QJsonObject keeps its keys in text order: "1", "10", "2".
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // This also skips "wzreturncode" itself. An object without numbered entries still ends as
        // Read, with empty lists.
        if (!digits.match(it.key()).hasMatch() || !it.value().isObject())
            continue;
        const QJsonObject o = it.value().toObject();
        const UpdateAsset e = entry_of(o);
        // Filtered before the three appends, which keeps the lists index-aligned.
        if (platformFilter && e.arch.compare(QLatin1String("linux/64"), Qt::CaseInsensitive) != 0)
            continue;
        reply->entries.append(e);
        reply->links.append(UpdateAsset::jsonText(o, "download_link"));
        reply->urls.append(e.url);
    }
    return Outcome::Read;
}
