// Arbitrary ".wzfav" files imported into an empty standalone store: the store
// it leaves exports, and that export imports again into an empty store.
#include "http_singleton.h"
#include "settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
// Installed as Qt's message handler, so that whatever the settings code logs about arbitrary input
// is dropped instead of printed on each run.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Truncates and rewrites the file whole. A short write traps, because the run would otherwise go
// on with contents it did not mean to test.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Being static, the folder and the setup below are made once per process and shared by later
    // runs; rewriting the store is what separates one run from the next.
    static QTemporaryDir dir;
    static const bool ready = [] {
        qInstallMessageHandler(quiet);
        Http_singleton::instance()->set_standalone(true);
        Http_singleton::instance()->set_external_path(dir.path() + QLatin1Char('/'));
        return QDir(dir.path()).mkpath(QStringLiteral("external"));
    }();
    if (!ready)
        __builtin_trap();
    const QString store = dir.filePath(QStringLiteral("external/config.conf"));
    const QString input = dir.filePath(QStringLiteral("in.wzfav"));
    const QString output = dir.filePath(QStringLiteral("out.wzfav"));

    write(store, QByteArray());
    write(input, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The result is ignored, since arbitrary bytes may well be refused; the store must export
    // either way.
    Settings::import_settings_from(input);
    Settings().get_favoris_labels(QString());

    // A store with nothing to export leaves no file.
    QFile::remove(output);
    if (!Settings::export_settings_to(output, QStringLiteral("all"), QStringLiteral("favoris"), QString()))
        __builtin_trap();
    // Emptied again, so that the second import starts without what the first one left.
    write(store, QByteArray());
    if (QFileInfo::exists(output) && !Settings::import_settings_from(output))
        __builtin_trap();
    return 0;
}
