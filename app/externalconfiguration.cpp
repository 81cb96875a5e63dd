#include "externalconfiguration.h"

#include "encrypt.h"
#include "externalserver.h"
#include "http_singleton.h"
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The servers live until the end of the process; this list owns them and frees
// them when the process ends.
struct ServerOwner
{
    ~ServerOwner() { qDeleteAll(servers); }
    QList<ExternalServer *> servers;
};

ExternalServer *keepForProcess(ExternalServer *server)
{
    static ServerOwner owner;
    owner.servers.append(server);
    return server;
}

QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
}

ExternalConfiguration::ExternalConfiguration()
{
    const QFileInfo file = search_and_get_configuration_file();
    if (!file.filePath().isEmpty() && file.exists() && file.isFile())
        get_configuration_array(file.absoluteFilePath());
}

QFileInfo ExternalConfiguration::search_and_get_configuration_file()
{
    logText("[INFO] External Configuration :: search and get configuration file");
    const QString name = QStringLiteral("wzconfiguration.bin");
    const QStringList candidates = {
        QStringLiteral("external/") + name,
        QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label() + QLatin1Char('/') + name,
        name,
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate);
    }
    logText("[INFO] External Configuration :: search and get configuration file :: no configuration file detected");
    return QFileInfo();
}

void ExternalConfiguration::get_configuration_array(const QString &path)
{
    logLine(QStringLiteral("[INFO] External Configuration :: get configuration array ")
            + QFileInfo(path).absoluteFilePath());
    read_configuration(Encrypt().decryptFile(QFile::encodeName(path).constData()));
}

void ExternalConfiguration::read_configuration(const QByteArray &plain)
{
    if (plain.isEmpty()) {
        logText("[WARN] External Configuration :: get configuration array :: decrypted values empty :: ");
        return;
    }
    // The plain text holds the servers: only its size is logged.
    logLine(QStringLiteral("[INFO] External Configuration :: get configuration array :: decrypted values :: ")
            + QString::number(plain.size()) + QStringLiteral(" bytes"));

    const QJsonObject root = QJsonDocument::fromJson(plain).object();
    const QJsonArray options = root.value(QLatin1String("wzconfiguration")).toArray();
    for (const QJsonValue &option : options) {
        const bool usbOnly = option.toObject().value(QLatin1String("display_only_usb_device_in_transmission")).toBool(false);
        logLine(QStringLiteral("[INFO] External Configuration :: get configuration array :: "
                               "is display_only_usb_device_in_transmission_active active :: ")
                + QString::number(usbOnly ? 1 : 0));
    }
    const QJsonArray servers = root.value(QLatin1String("wzserverlist")).toArray();
    for (const QJsonValue &entry : servers) {
        const QJsonObject server = entry.toObject();
        m_servers.append(keepForProcess(
            new ExternalServer(textOf(server, "name"), textOf(server, "address"), textOf(server, "port"))));
        logLine(QStringLiteral("[INFO] External Configuration :: get configuration array :: server :: #")
                + QString::number(m_servers.size()));
    }
}
