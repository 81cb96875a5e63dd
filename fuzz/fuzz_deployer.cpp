// Arbitrary plain texts of the deployer's "wzconfiguration.bin", as the file's
// reader has them once deciphered: one server per object of "wzserverlist",
// and a text of any other JSON kind reads empty. The text goes to the reader
// directly: enciphered into a file, each input cost a write that the cipher's
// atomic save flushes to disk (fuzz_decrypt_file covers the deciphering).
// The servers live for the process, as they do once the program has read them
// at start-up: libFuzzer's leak check scans the heap after each input that
// added some, which sets this target's pace.
#include "externalconfiguration.h"
#include "externalserver.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray plain(reinterpret_cast<const char *>(data), qsizetype(size));
    ExternalConfiguration configuration;
    const int before = int(configuration.get_server_list().size());
    configuration.read_configuration(plain);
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
