// Arbitrary "external/shortcuts.conf" files: one shortcut per element of
// "shortcuts_list", and no icon path leaves the "external/" folder.
#include "externalshortcuts.h"
#include "shortcut.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file is read relative to the working directory.
    static QTemporaryDir dir;
    // Runs once per process; the static folder outlives each call, so later inputs only rewrite
    // the file inside it.
    static const bool entered = QDir().mkpath(dir.filePath(QStringLiteral("external")))
                                && QDir::setCurrent(dir.path());
    if (!entered)
        __builtin_trap();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        // Truncating drops the tail of a longer earlier input, and the end of this block closes
        // the file, so its bytes are written out before the list is read.
        QFile file(QStringLiteral("external/shortcuts.conf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            __builtin_trap();
    }

    ExternalShortcuts shortcuts;
    const QList<Shortcut *> list = shortcuts.get_shortcuts_list();
    // Text that is not JSON, or a list that is missing or no array, counts as 0 here, so no
    // shortcut may come out.
    if (list.size() != QJsonDocument::fromJson(bytes).object().value(QLatin1String("shortcuts_list")).toArray().size())
        __builtin_trap();
    for (const Shortcut *shortcut : list) {
        const QString icon = shortcut->get_icon();
        const QString clean = QDir::cleanPath(icon);
        // Both forms are tested because "external/../x" has the right start but cleans to "x".
        // "external/" alone cleans to "external" and passes.
        if (!icon.isEmpty()
            && (!icon.startsWith(QLatin1String("external/"))
                || (clean != QLatin1String("external") && !clean.startsWith(QLatin1String("external/")))))
            __builtin_trap();
    }
    return 0;
}
