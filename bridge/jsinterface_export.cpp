// The bridge's handler of the time-range export into a video file.
#include "jsinterface.h"

#include "bridgeshell.h"
#include "downloadmanager.h"
#include "jsonparser.h"
#include "logger.h"
#include "pageinput.h"
#include "pagedialogs.h"
#include "pagehost.h"
#include "videoformat.h"

#include <QRandomGenerator>
#include <QUrl>

QString JsInterface::random_name()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(alphabet[QRandomGenerator::global()->generate() % 62]);
    return name;
}

void JsInterface::video_export(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: video export");
    const QUrl server(server_base());
    const QString scheme = server.scheme();
    const QString host = server.host(QUrl::FullyDecoded);
    const QString port = QString::number(server.port());
    const QString session = m_view->get_session_id();
    logLine(QStringLiteral("[INFO] JSInterface :: video export :: url scheme ") + scheme);
    logLine(QStringLiteral("[INFO] JSInterface :: video export :: url port   ") + port);
    logLine(QStringLiteral("[INFO] JSInterface :: video export :: url host   ") + host);

    auto text = [&m](const char *key) { return JSONparser::read_text(m, QLatin1String(key)); };
    auto number = [&m](const char *key) { return JSONparser::read_int(m, QLatin1String(key), -1); };
    const QString start = text("datetime_start");
    const QString export_name = text("export_name");
    const QString format = text("export_video_format");
    const QString stream_id = text("video_stream_id");
    const QString cam_name = text("cam_name");
    const int cam_id = number("cam_id");
    const int pretime = number("export_pretime");
    const int overlay = number("is_time_overlay");
    const int export_time = number("export_time");
    const QString export_file_name = text("export_file_name");
    const QString archive_name = text("archive_file_name");
    const QString descriptor_name = text("descriptor_file_name");
    const QString descriptor64 = text("descriptor_file_content64");

    if (scheme.isEmpty() || host.isEmpty() || port.isEmpty() || session.isEmpty()) {
        logText("[ERROR] JSInterface :: video export :: url not defined");
        return;
    }
    if (start.isEmpty() || export_name.isEmpty() || format.isEmpty() || stream_id.isEmpty()) {
        logText("[ERROR] JSInterface :: video export :: video parameters not defined");
        return;
    }
    if (cam_id < 0 || pretime < 0 || overlay < 0 || export_time < 0) {
        logText("[ERROR] JSInterface :: video export :: parameters not defined");
        return;
    }
    const QString codec = VideoFormat::get_codec(format);
    const QString extension = VideoFormat::get_extension(format);
    if (codec.isEmpty() || extension.isEmpty()) {
        logText("[ERROR] JSInterface :: video export :: video format not valid");
        return;
    }

    QString file_name = export_file_name;
    if (file_name.isEmpty()) {
        const QString hash = random_name();
        if (hash.isEmpty()) {
            logText("[ERROR] JSInterface :: video export :: hash empty");
            return;
        }
        file_name = export_name + QStringLiteral("_CAM") + QString::number(cam_id) + QLatin1Char('_') + start
                    + QLatin1Char('_') + hash.toUpper() + QLatin1Char('_') + codec.toUpper() + QLatin1Char('.')
                    + extension;
    }
    // Every name the page gives becomes one entry of the chosen folder.
    if (file_name.isEmpty() || !is_one_component(file_name) || !is_one_component(archive_name)
        || !is_one_component(descriptor_name)) {
        logText("[ERROR] JSInterface :: video export :: filename empty");
        return;
    }

    const QString title = tr("Choix du répertoire d'enregistrement");
    QString export_path;
    QString folder;
    if (export_file_name.isEmpty() && archive_name.isEmpty()) {
        export_path = PageDialogs::ask_save_file(m_view->host_widget(), title, default_download_folder() + file_name);
    } else {
        const QString chosen = PageDialogs::ask_folder(m_view->host_widget(), title, default_download_folder());
        if (!chosen.isEmpty())
            folder = chosen + QLatin1Char('/');
        if (!folder.isEmpty()) {
            export_path = folder + file_name;
            logLine(QStringLiteral("[INFO] JSInterface :: video_export :: register in directory :: ")
                    + PageInput::log_text(export_path));
        }
    }
    if (export_path.isEmpty())
        return;

    const QString archive_path = !folder.isEmpty() && !archive_name.isEmpty() ? folder + archive_name : QString();
    const QString descriptor_path =
        !folder.isEmpty() && !descriptor_name.isEmpty() ? folder + descriptor_name : QString();

    BridgeShell *shell = BridgeShell::instance();
    if (DownloadManager *manager = shell ? shell->download_manager() : nullptr)
        manager->download_encode_data(scheme, host, port, session, start, export_path, codec, stream_id, cam_name,
                                      cam_id, pretime, overlay, export_time, QString(), archive_path,
                                      descriptor_path, descriptor64);
}
