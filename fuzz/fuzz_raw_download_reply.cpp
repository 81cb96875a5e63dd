// Arbitrary raw download replies (days, then a day's files): every day offered
// is a calendar day, every target kept stays under its folder, and every value
// goes into its request as one parameter that reads back unchanged.
#include "jsonparser.h"
#include "raw_video_files.h"
#include "rawdownloadrequest.h"
#include "rawdownloadtexts.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QUrlQuery>

#include <cstddef>
#include <cstdint>

namespace {

const QString kFolder = QStringLiteral("/srv/raw/SYS");

// The count of parameters is checked as well as the value: a raw '&' in a value such as "a&b=c"
// would split it, adding an item and leaving only "a" to read back.
void check_request(const QUrl &url, const QString &name, const QString &value, int items)
{
    const QUrlQuery query(url);
    if (query.queryItems().size() != items || query.queryItemValue(name, QUrl::FullyDecoded) != value)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only the first line feed separates the replies: "A\nB\nC" gives "A" for the days and "B\nC"
    // for the files. Without one, the files text is null.
    const qsizetype cut = bytes.indexOf('\n');
    const QString days_text = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString files_text = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    JSONparser parser;
    Raw_video_files record;
    // Both replies are read into the same record, which all later checks use.
    parser.get_raw_video_status(parser.parse_json_object(days_text), &record);
    parser.get_files(parser.parse_json_object(files_text), &record);

    const RawDownloadRequest requests(QStringLiteral("http://127.0.0.1:8080"), record.system_id(), false, QString());
    check_request(requests.days(), QStringLiteral("key"), record.system_id(), 3);
    const QMap<QString, QString> days = record.days();
    for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
        RawDownloadTexts::day_size_text(it.value());
        RawDownloadTexts::estimate_text(it.value(), int(it.value().size()) * 1000);
        // A key that is no day has still been through the two text calls above, but no files
        // request is built from it.
        if (!RawDownloadRequest::is_day(it.key()))
            continue;
        check_request(requests.files(it.key()), QStringLiteral("dataday"), it.key(), 4);
    }
    for (const QString &entry : record.files()) {
        // The request is checked for every entry, even one that gets no target below.
        check_request(requests.file(entry), QStringLiteral("idfile"), QStringLiteral("evideorec/") + entry, 2);
        const QString target = RawDownloadRequest::target_path(kFolder, entry);
        if (target.isEmpty())
            continue;
        // Cleaning resolves "..", so "/srv/raw/SYS/../x" becomes "/srv/raw/x" and traps. The slash
        // after the folder keeps a sibling such as "/srv/raw/SYS2" from matching.
        if (!QDir::cleanPath(target).startsWith(kFolder + QLatin1Char('/')) || target.contains(QLatin1Char('\\')))
            __builtin_trap();
    }
    // The check runs one way: an accepted id may hold no slash and no leading dot, which rules out
    // "..", while a refused id is not examined.
    if (RawDownloadRequest::is_safe_system_id(record.system_id())
        && (record.system_id().contains(QLatin1Char('/')) || record.system_id().startsWith(QLatin1Char('.'))))
        __builtin_trap();
    return 0;
}
