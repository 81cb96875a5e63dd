// Arbitrary plain texts of the deployer's "wzconfiguration.bin", enciphered as
// the deployer would: one server per object of "wzserverlist", and a text of
// any other JSON kind reads empty.
#include "encrypt.h"
#include "externalconfiguration.h"
#include "externalserver.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("wzconfiguration.bin"));
    const QByteArray plain(reinterpret_cast<const char *>(data), qsizetype(size));
    if (Encrypt().encryptToFile(plain, QFile::encodeName(path).constData()) != 1)
        __builtin_trap();

    ExternalConfiguration configuration;
    const int before = int(configuration.get_server_list().size());
    configuration.get_configuration_array(path);
    const QList<ExternalServer *> servers = configuration.get_server_list().mid(before);

    const QJsonArray list = QJsonDocument::fromJson(plain).object().value(QLatin1String("wzserverlist")).toArray();
    if (servers.size() != (plain.isEmpty() ? 0 : list.size()))
        __builtin_trap();
    for (qsizetype i = 0; i < servers.size(); ++i) {
        const QJsonValue port = list.at(i).toObject().value(QLatin1String("port"));
        if (servers.at(i)->get_port() != (port.isString() ? port.toString() : QString()))
            __builtin_trap();
    }
    return 0;
}
