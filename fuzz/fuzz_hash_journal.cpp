// Arbitrary download hash journals. The first byte chooses the form: odd, the
// rest is the file as found on disk; even, it is the plain text enciphered as
// the writer does. The reader never fails on it, and a journal entry written
// over it is in the journal once afterwards, unless the journal was refused.
#include "downloadfilerecord.h"
#include "encrypt.h"
#include "jsonparser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir dir;
    static const QString day = dir.filePath(QStringLiteral("2026-03-14"));
    static const QString journal = day + QStringLiteral("/hash.json");
    static const bool made = QDir().mkpath(day);
    if (!made)
        __builtin_trap();

    const bool raw = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    {
        // The writer's cipher without its atomic save, whose flush to disk
        // costs more than the rest of the input; the journal entry's write
        // below saves as the program does (fuzz/run.sh keeps these files in
        // memory).
        QByteArray content = bytes;
        if (!raw) {
            unsigned char key[Encrypt::KeyLength];
            unsigned char iv[Encrypt::IvLength];
            Encrypt::primaryKeySet(key, iv);
            QByteArray cipher(bytes.size() + Encrypt::BlockLength, Qt::Uninitialized);
            const int length = Encrypt::encryptBuffer(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                      int(bytes.size()), key, iv,
                                                      reinterpret_cast<unsigned char *>(cipher.data()));
            if (length <= 0)
                __builtin_trap();
            content = cipher.left(length);
        }
        QFile file(journal);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            __builtin_trap();
    }

    JSONparser parser;
    parser.get_json_array(journal);

    DownloadFileRecord record;
    record.set_archive_path(dir.path());
    record.set_date(QStringLiteral("2026-03-14"));
    record.set_time(QStringLiteral("10:00:00"));
    record.set_file_name(QStringLiteral("cam1.mp4"));
    record.set_register_path(day + QStringLiteral("/cam1.mp4"));
    record.set_sha256(QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
    const QByteArray before = contentOf(journal);
    if (parser.log_file_hash(record)) {
        int found = 0;
        for (const QJsonValue &entry : parser.get_json_array(journal)) {
            if (entry.toObject().value(QLatin1String("absolutepath")).toString() == record.get_register_path())
                ++found;
        }
        if (found != 1)
            __builtin_trap();
    } else if (contentOf(journal) != before) {
        __builtin_trap();
    }
    return 0;
}
