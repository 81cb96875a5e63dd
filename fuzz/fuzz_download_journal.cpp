// Arbitrary download journals (".download_log.json" in the download folder):
// every entry is either downloading or finished, never both, and each
// downloading one gives one record to resume.
#include "downloadfilerecord.h"
#include "wzdownload_log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The journal lives under $HOME, as in the program.
    static QTemporaryDir home;
    if (!home.isValid() || !qputenv("HOME", QFile::encodeName(home.path())))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QDir().mkpath(WZDownload_log::download_dir());
    QFile file(WZDownload_log::download_log_path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
    file.close();

    const QList<DownloadFileRecord> records = WZDownload_log::get_downloading_files();
    const QStringList downloading = WZDownload_log::get_downloading_keys();
    const QStringList finished = WZDownload_log::get_finished_keys();
    if (records.size() != downloading.size())
        __builtin_trap();
    const QSet<QString> a(downloading.begin(), downloading.end());
    for (const QString &key : finished) {
        if (a.contains(key))
            __builtin_trap();
    }
    return 0;
}
