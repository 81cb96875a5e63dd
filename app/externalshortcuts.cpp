#include "externalshortcuts.h"

#include "logger.h"
#include "shortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// "external/" and the icon name; a name that would leave that folder gives no icon.
QString iconPath(const QString &name)
{
    const QString path = QStringLiteral("external/") + name;
    if (QDir::isAbsolutePath(name) || !QDir::cleanPath(path).startsWith(QLatin1String("external/")))
        return QString();
    return path;
}
}

ExternalShortcuts::ExternalShortcuts() = default;

QList<Shortcut *> ExternalShortcuts::get_shortcuts_list()
{
    parse_shortcuts_file();
    return m_shortcuts;
}

void ExternalShortcuts::parse_shortcuts_file()
{
    logText("[INFO] ExternalShortcuts :: parse_shortcuts_file");
    QFile file(QStringLiteral("external/shortcuts.conf"));
    if (!file.open(QIODevice::ReadOnly)) {
        logText("[INFO] ExternalShortcuts :: parse_shortcuts_file :: failed");
        return;
    }
    const QByteArray data = file.readAll();
    // The addresses may hold logins: the path and size are logged, not the text.
    logLine(QStringLiteral("[INFO] ExternalShortcuts :: parse_shortcuts_file :: data ")
            + QFileInfo(file).absoluteFilePath() + QStringLiteral(" (") + QString::number(data.size())
            + QStringLiteral(" bytes)"));

    const QJsonArray list = QJsonDocument::fromJson(data).object().value(QLatin1String("shortcuts_list")).toArray();
    logLine(QStringLiteral("[INFO] ExternalShortcuts :: parse_shortcuts_file :: shortcut_array size ")
            + QString::number(list.size()));
    for (const QJsonValue &entry : list) {
        const QJsonObject object = entry.toObject();
        logLine(QStringLiteral("ExternalShortcuts:: name :: ") + object.value(QLatin1String("name")).toString());
        auto *shortcut = new Shortcut(this);
        if (object.contains(QLatin1String("name")))
            shortcut->set_name(object.value(QLatin1String("name")).toString());
        if (object.contains(QLatin1String("icon")))
            shortcut->set_icon(iconPath(object.value(QLatin1String("icon")).toString()));
        if (object.contains(QLatin1String("url")))
            shortcut->set_url(object.value(QLatin1String("url")).toString());
        if (object.contains(QLatin1String("type")))
            shortcut->set_type(object.value(QLatin1String("type")).toString());
        if (object.contains(QLatin1String("software")))
            shortcut->set_software(object.value(QLatin1String("software")).toString());
        m_shortcuts.append(shortcut);
    }
}
