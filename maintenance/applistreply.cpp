#include "applistreply.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString text_of(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

qint64 size_of(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d >= -9.2e18 && d <= 9.2e18 ? qint64(d) : 0;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

UpdateAsset entry_of(const QJsonObject &o)
{
    UpdateAsset e;
    e.name = text_of(o, "name");
    const QString url = text_of(o, "url");
    if (!url.isEmpty())
        e.url = QUrl(url, QUrl::TolerantMode);
    e.size = size_of(o.value(QLatin1String("size")));
    e.arch = text_of(o, "arch");
    e.sha256 = text_of(o, "sha256");
    e.id = text_of(o, "id");
    e.idSha256 = text_of(o, "id_sha256");
    const QString file = !e.name.isEmpty() ? e.name : QFileInfo(e.url.path(QUrl::FullyDecoded)).fileName();
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    e.packageType = dot < 0 ? QString() : file.mid(dot + 1).toLower();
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
    if (code.isDouble() && code.toDouble() != 0)
        return Outcome::ReturnCode;

    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // QJsonObject keeps its keys in text order: "1", "10", "2".
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!digits.match(it.key()).hasMatch() || !it.value().isObject())
            continue;
        const QJsonObject o = it.value().toObject();
        const UpdateAsset e = entry_of(o);
        if (platformFilter && e.arch.compare(QLatin1String("linux/64"), Qt::CaseInsensitive) != 0)
            continue;
        reply->entries.append(e);
        reply->links.append(text_of(o, "download_link"));
        reply->urls.append(e.url);
    }
    return Outcome::Read;
}
