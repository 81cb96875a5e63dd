// Arbitrary archive download replies: no record may name a path outside its
// folder, and no two records of a list may share a name.
#include "downloadfilerecord.h"
#include "jsonparser.h"

#include <QByteArray>
#include <QJsonParseError>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void check(const QList<DownloadFileRecord> &records)
{
    QSet<QString> names;
    for (const DownloadFileRecord &r : records) {
        const QString name = r.get_file_name();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name.contains(QChar(0)) || names.contains(name))
            __builtin_trap();
        names.insert(name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    JSONparser parser;
    QJsonParseError error;
    const QJsonObject reply = parser.parse_json_object(text, &error);
    parser.get_download_nbfiles(reply);
    parser.get_download_datasize(reply);
    check(parser.get_download_files(reply));
    check(parser.get_download_tar_files(reply));
    return 0;
}
