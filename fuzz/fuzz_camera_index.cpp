// Decrypted camera index files (.wznfo) in the day and camera forms, and the
// same bytes as the old line format, read into a camera table as the
// recording store reads them. A table only ever gains entries; the current
// reader adds neither camera -1 nor an empty name; and a table written as a
// day's index reads back the same.
#include "wzfile.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

namespace {
const QHash<int, QString> kBefore{{3, QStringLiteral("Entrée")}, {-1, QStringLiteral("ancienne")}};

void check_gained(const QHash<int, QString> &table)
{
    for (auto it = kBefore.constBegin(); it != kBefore.constEnd(); ++it) {
        if (table.value(it.key()) != it.value())
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // What WZFile::decrypt_file hands on.
    const QString plain = QString::fromUtf8(bytes);
    for (const char *name : {"index.wznfo", "7_20240312_101500.wznfo", "camera.wznfo", "12_index.wznfo", "_x.wznfo"}) {
        const QHash<int, QString> table = WZFile::parse_nfo_text(QLatin1String(name), plain, kBefore);
        check_gained(table);
        QHash<int, QString> added;
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            if (kBefore.contains(it.key()))
                continue;
            if (it.key() == -1 || it.value().isEmpty())
                __builtin_trap();
            added.insert(it.key(), it.value());
        }
        const QString written = QString::fromUtf8(WZFile::wznfo_index_text(added));
        if (WZFile::parse_nfo_text(QStringLiteral("index.wznfo"), written, {}) != added)
            __builtin_trap();
    }

    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly | QIODevice::Text))
        __builtin_trap();
    QTextStream stream(&buffer);
    const QHash<int, QString> old = WZFile::parse_nfo_lines_old_format(stream, kBefore);
    check_gained(old);
    for (const QString &name : old) {
        if (name.isEmpty())
            __builtin_trap();
    }
    return 0;
}
