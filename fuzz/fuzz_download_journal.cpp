// Arbitrary download journals (".download_log.json" in the download folder)
// through the journal's own reader: every entry is either downloading or
// finished, never both, and each downloading one gives one record to resume,
// registered at its key. The reader gets the bytes directly: through the file,
// each input cost a write of the journal, a lock file flushed to disk at every
// reading and a copy of every unreadable journal.
#include "downloadfilerecord.h"
#include "wzdownload_log.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonObject journal;
    QJsonParseError error;
    if (!WZDownload_log::parse_journal(bytes, &journal, &error) && !journal.isEmpty())
        __builtin_trap();

    const QList<DownloadFileRecord> records = WZDownload_log::downloading_records(journal);
    const QStringList downloading = WZDownload_log::keys_with_state(journal, true);
    const QStringList finished = WZDownload_log::keys_with_state(journal, false);
    if (records.size() != downloading.size() || downloading.size() + finished.size() != journal.size())
        __builtin_trap();
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).get_register_path() != downloading.at(i))
            __builtin_trap();
    }
    const QSet<QString> a(downloading.begin(), downloading.end());
    for (const QString &key : finished) {
        if (a.contains(key))
            __builtin_trap();
    }
    return 0;
}
