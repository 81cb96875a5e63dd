// The bridge's handlers of the recording download messages: recordings over a
// time range, a prepared archive and a single file.
#include "jsinterface.h"

#include "bridgeshell.h"
#include "downloadbinary.h"
#include "downloadmanager.h"
#include "jsonparser.h"
#include "logger.h"
#include "packagelist.h"
#include "pagedialogs.h"
#include "pagehost.h"
#include "pageinput.h"
#include "safeurl.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// Reads a camera number given as a JSON number or as decimal text and tells whether it found one.
// Text is trimmed first and must be a number as a whole: " 12 " gives 12, "12a" gives false. On
// false, out keeps its old value, so callers must test the result.
bool camera_number(const QJsonValue &v, int *out)
{
    if (v.isDouble()) {
        *out = JSONparser::to_int(v, 0);
        return true;
    }
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok, 10);
        if (ok)
            *out = n;
        return ok;
    }
    return false;
}

// Takes an array or comma-separated text and skips entries that are no number: [1,"2","x"] gives
// 1, 2 and "3, 4,,5" gives 3, 4, 5. Order and duplicates are kept; any other JSON type gives an
// empty list.
QList<int> camera_list(const QJsonValue &list)
{
    QList<int> cameras;
    int n = 0;
    if (list.isArray()) {
        for (const QJsonValue &v : list.toArray()) {
            if (camera_number(v, &n))
                cameras.append(n);
        }
    } else if (list.isString()) {
        for (const QString &part : list.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (camera_number(QJsonValue(part), &n))
                cameras.append(n);
        }
    }
    return cameras;
}

// A download request of the server's control script: the session key,
// "wzctrl=wzdownload", the data type, then more; every value percent-encoded.
QString download_request(const QString &base, const QString &session, const QString &data_type,
                         const SafeUrl::Items &more = {})
{
    // These three items are always present, so a caller may append further parts with "&", as
    // raw_video_download does.
    SafeUrl::Items items{{QStringLiteral("key"), session},
                         {QStringLiteral("wzctrl"), QStringLiteral("wzdownload")},
                         {QStringLiteral("data_type"), data_type}};
    items += more;
    return SafeUrl::withQuery(base + QStringLiteral("/cgi-bin/wzapictrl"), items);
}

// Turns one extra parameter of the page into query text: true becomes "1", 2.50 becomes "2.5", and
// [1, 2] becomes the compact "[1,2]". Null gives the empty text, which the caller leaves out of
// the URL.
QString extra_value(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
        // Up to 15 significant digits, so 123456789012345 stays in full, while 1000000000000000
        // turns into "1e+15".
        return QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

QString absolute_folder(const QString &path)
{
    // A relative path is taken from the working directory, and "." and ".." parts are then
    // resolved as text: "/data//a/../b" becomes "/data/b".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The operator's choice in the export options dialog; packages only when it asked for them.
struct ExportChoice
{
    bool accepted = false;
    QString folder;
    bool add_packages = false;
    QHash<QString, QString> packages;
    // Package name -> SHA-256 the server gave, for the download to check.
    QHash<QString, QString> sha256;
};

// Shows the dialog and copies its answer. When it was not accepted, the returned choice has only
// its defaults, so callers test accepted before they use the folder. The base address is where the
// package loader and the fallback probe are set up for.
ExportChoice ask_export_options(QWidget *parent, const QString &base, bool options_enabled)
{
    PageDialogs::ExportQuestion question;
    question.parent = parent;
    question.options_enabled = options_enabled;
    question.loader = PackageList::loader(base);
    question.probe = PackageList::fallback_probe(base);
    const PageDialogs::ExportAnswer answer = PageDialogs::ask_export(question);
    ExportChoice choice;
    if (!answer.accepted)
        return choice;
    choice.accepted = true;
    choice.folder = answer.folder;
    choice.add_packages = answer.add_packages;
    if (answer.add_packages) {
        for (const PageDialogs::Package &p : answer.packages) {
            // The URL passes through maskToken first, so that its token is not written to the log.
            logLine(QStringLiteral("DL: ")
                    + PageInput::log_text(DownloadBinary::maskToken(p.url) + QStringLiteral(" name= ") + p.name
                                          + QStringLiteral(" arch= ") + p.arch + QStringLiteral(" os= ") + p.os
                                          + QStringLiteral(" sha256= ") + p.sha256));
            choice.packages.insert(p.name, p.url);
            // When two packages share a name, the later one replaces the URL, and its checksum
            // must follow. Without the remove, a later package with no checksum would be checked
            // against the earlier one's.
            if (p.sha256.isEmpty())
                choice.sha256.remove(p.name);
            else
                choice.sha256.insert(p.name, p.sha256);
        }
    }
    return choice;
}

} // namespace

// Works on the UTF-8 bytes, so "a b" gives "a%20b" and "é" gives "%C3%A9". The result is plain
// ASCII, which is why fromLatin1 is enough.
QString JsInterface::percent_encode(const QString &text)
{
    // Qt leaves exactly the unreserved characters as they are, with upper-case digits.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString JsInterface::default_download_folder()
{
    const QString home = QDir::homePath();
    // isDir is false for a missing entry and for a plain file of that name, so both fall through
    // to the next candidate. The final "/" lets callers append a file name directly.
    if (QFileInfo(home + QStringLiteral("/Downloads/")).isDir())
        return home + QStringLiteral("/Downloads/");
    if (QFileInfo(home + QStringLiteral("/Téléchargements/")).isDir())
        return home + QStringLiteral("/Téléchargements/");
    return home + QLatin1Char('/');
}

// "../x" fails on its slash and ".." on the comparison, while "..x" is an ordinary name. A zero
// character is refused too, since C file functions would end the name there. The empty name
// passes: callers that need a name must test for it themselves.
bool JsInterface::is_one_component(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".")
           && name != QLatin1String("..") && !name.contains(QChar(0));
}

// Checks the sub-folder name, asks the operator, then works out time range and cameras, creates
// the target folder and finally hands the URL to the download manager. A return on the way means
// no download is started.
void JsInterface::raw_video_download(const QJsonObject &m)
{
    // -1 stands for "no camera given", so camera 0 remains a valid choice.
    const int cam_id = JSONparser::read_int(m, QStringLiteral("cam_id"), -1);
    const int alarms = JSONparser::read_int(m, QStringLiteral("is_alarms_export"), 0);
    const int activity = JSONparser::read_int(m, QStringLiteral("is_only_video_activity"), 0);
    QString date = JSONparser::read_text(m, QStringLiteral("date"));
    const QString start_text = JSONparser::read_text(m, QStringLiteral("datetime_start"));
    const QString end_text = JSONparser::read_text(m, QStringLiteral("datetime_end"));
    const QString destination = JSONparser::read_text(m, QStringLiteral("destination_dir"));
    const QJsonObject extra = JSONparser::read_object(m, QStringLiteral("extra_params"));
    const QList<int> cameras = camera_list(m.value(QStringLiteral("cameras_list")));

    // The sub-folder stays inside the folder the operator chooses.
    if (!is_one_component(destination)) {
        logText("[ERROR] JSInterface :: rawvideo download :: directory null or empty");
        return;
    }

    const QString base = server_base();
    const ExportChoice choice = ask_export_options(m_view->host_widget(), base, true);
    if (!choice.accepted)
        return;

    QString starttime;
    QString endtime;
    bool one_day = true;
    if (!start_text.isEmpty() && !end_text.isEmpty()) {
        const QString format = QStringLiteral("yyyyMMddHHmmss");
        // Text that does not fit the format gives an invalid time, whose toString is empty; the
        // parameter check further down then stops the download.
        const QDateTime start = QDateTime::fromString(start_text, format);
        const QDateTime end = QDateTime::fromString(end_text, format);
        // Calendar days count, not hours. 08:00 to 09:30 on one day is 0 days apart and is sent as
        // a date with "080000" and "093000". 23:00 to 01:00 on the next day is 1 day apart and is
        // sent as two full timestamps, although it lasts two hours.
        if (start.date().daysTo(end.date()) < 1) {
            starttime = start.toString(QStringLiteral("HHmmss"));
            endtime = end.toString(QStringLiteral("HHmmss"));
            // A date sent by the page takes precedence over the one taken from the start time.
            if (date.isEmpty())
                date = start.toString(QStringLiteral("yyyyMMdd"));
        } else {
            one_day = false;
            starttime = start_text;
            endtime = end_text;
        }
    }

    QString selection;
    // The list wins over the single camera: cameras 1 and 2 give "camlist=1,2" even if cam_id is
    // set. With neither, the selection stays empty and the request is refused below.
    if (!cameras.isEmpty()) {
        QStringList numbers;
        for (int c : cameras)
            numbers << QString::number(c);
        selection = QStringLiteral("camlist=") + numbers.join(QLatin1Char(','));
    } else if (cam_id != -1) {
        selection = QStringLiteral("camid=") + QString::number(cam_id);
    }

    if (choice.folder.isEmpty()) {
        logText("[ERROR] JSInterface :: rawvideo download :: directory null or empty");
        return;
    }
    // An empty destination means the chosen folder itself; absolute_folder later removes the
    // trailing "/".
    const QString target = choice.folder + QLatin1Char('/') + destination;
    // mkdir creates one level only, which is enough because the destination is a single name
    // inside the chosen folder.
    if (!QFileInfo::exists(target))
        QDir().mkdir(target);

    if (selection.isEmpty() || starttime.isEmpty() || endtime.isEmpty()) {
        logText("[ERROR] JSInterface :: rawvideo download :: params null or empty");
        return;
    }

    SafeUrl::Items rest;
    if (one_day)
        rest = {{QStringLiteral("date"), date}, {QStringLiteral("starttime"), starttime},
                {QStringLiteral("endtime"), endtime}};
    else
        rest = {{QStringLiteral("datetimestart"), starttime}, {QStringLiteral("datetimeend"), endtime}};
    rest.append({QStringLiteral("noalarms"), QString::number(alarms)});
    rest.append({QStringLiteral("onlyonvideoactivity"), QString::number(activity)});
    // The page's own extra parameters come after the fixed ones, in key order, as QJsonObject
    // keeps its keys sorted.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        const QString value = extra_value(it.value());
        if (!value.isEmpty())
            rest.append({it.key(), value});
    }
    // The selection is numbers and "," of our own, sent as the recorder reads it.
    const QString url = download_request(base, m_view->get_session_id(), QStringLiteral("wzrawvideo"))
                        + QLatin1Char('&') + selection
                        + QLatin1Char('&') + QString::fromLatin1(SafeUrl::query(rest));

    logText("[INFO] JSInterface :: rawvideo download :: download_archive");
    BridgeShell *shell = BridgeShell::instance();
    // Without a shell or a manager the request ends here without a message.
    if (DownloadManager *manager = shell ? shell->download_manager() : nullptr)
        manager->download_archive(base, url, absolute_folder(target), false, QString(), choice.add_packages,
                                  choice.packages, choice.sha256);
}

// Like the raw video download, but for an archive the server already holds: no time range or
// cameras, just its id, which also names the local folder. The dialog is opened with its options
// disabled, and no package checksums are passed on.
void JsInterface::archive_download(const QJsonObject &m)
{
    const QString archive_id = JSONparser::read_text(m, QStringLiteral("archive_id"));
    // The archive's folder stays inside the folder the operator chooses.
    if (!is_one_component(archive_id)) {
        logText("[ERROR] JSInterface :: wzarchive download :: directory null or empty");
        return;
    }
    const QString base = server_base();
    const ExportChoice choice = ask_export_options(m_view->host_widget(), base, false);
    if (!choice.accepted)
        return;
    // is_one_component lets an empty id through, so it is caught here. Otherwise the files would
    // go straight into the chosen folder and the request would carry no id.
    if (choice.folder.isEmpty() || archive_id.isEmpty()) {
        logText("[ERROR] JSInterface :: wzarchive download :: directory null or empty");
        return;
    }
    const QString target = choice.folder + QLatin1Char('/') + archive_id;
    if (!QFileInfo::exists(target))
        QDir().mkdir(target);
    logLine(QStringLiteral("[INFO] JSInterface :: wzarchive download :: dirPath + ")
            + PageInput::log_text(absolute_folder(target)));

    const QString url = download_request(base, m_view->get_session_id(), QStringLiteral("wzarchive"),
                                         {{QStringLiteral("archive_id"), archive_id}});
    BridgeShell *shell = BridgeShell::instance();
    if (DownloadManager *manager = shell ? shell->download_manager() : nullptr)
        manager->download_archive(base, url, absolute_folder(target), false, QString(), choice.add_packages,
                                  QHash<QString, QString>());
}

// Saves a single file under a path the operator picks. The page only proposes the name, and the
// URI is handed to the manager together with the server's base address.
void JsInterface::wzdata_direct_download(const QJsonObject &m)
{
    const QString default_name = JSONparser::read_text(m, QStringLiteral("default_name"));
    const QString uri = JSONparser::read_text(m, QStringLiteral("download_uri"));
    logLine(QStringLiteral("[INFO] JSInterface :: type :: wzdata_direct_download // default name ")
            + PageInput::log_text(default_name) + QStringLiteral(" // download uri : ") + PageInput::log_text(uri));
    // The proposed name is one entry of the download folder.
    if (!is_one_component(default_name)) {
        logText("[ERROR] JSInterface :: wzdata download :: default name refused");
        return;
    }
    const QString path =
        PageDialogs::ask_save_file(m_view->host_widget(), tr("Save File"), default_download_folder() + default_name);
    BridgeShell *shell = BridgeShell::instance();
    // An empty path means there is nowhere to save. The shell must also have its main window
    // before a download is started.
    if (path.isEmpty() || !shell || !shell->has_main_window())
        return;
    if (DownloadManager *manager = shell->download_manager())
        manager->download_wzdata(server_base(), uri, path, default_name);
}
