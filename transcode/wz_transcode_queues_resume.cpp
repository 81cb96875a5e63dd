// Work taken up again from the transmission journal, and images made JPEG.
#include "wz_transcode_queues.h"

#include "logger.h"
#include "resumeplan.h"
#include "wz_transcode_log.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display ") + text);
}
}

void WZ_Transcode_queues::check_app_log()
{
    using Kind = ResumePlan::Step::Kind;
    log_display(QStringLiteral("::check_app_log"));
    saved(WZ_Transcode_log::json_cipher_clear_codes());
    const ResumePlan::Surroundings around{
        WZ_Transcode_log::transmission_dir(),
        [](const QString &origin) { return classify(QFileInfo(origin), false) == CardKind::Video; },
        [](const QString &path) { return QFileInfo::exists(path); }, &WZ_Transcode_log::is_generated_file};
    for (const ResumePlan::Step &step : ResumePlan::steps(WZ_Transcode_log::journal(), around)) {
        QHash<QString, QString> p;
        // The parameters as the journal holds them now: a send of the steps
        // before may have written them.
        const auto parameters = [&step] { return WZ_Transcode_log::json_get_transmission_parameters(step.origin); };
        switch (step.kind) {
        case Kind::Origin:
            log_display(QStringLiteral("::check_app_log :: file ") + step.origin);
            break;
        case Kind::StopTranscoding:
            saved(WZ_Transcode_log::json_set_video_transcoding(step.origin, 0));
            break;
        case Kind::MarkSent:
            saved(WZ_Transcode_log::json_mark_file_sent(step.origin, step.file));
            break;
        case Kind::Delete:
            QFile::remove(step.file);
            break;
        case Kind::Forget:
            saved(WZ_Transcode_log::json_remove_video_file(step.origin, step.file));
            break;
        case Kind::Transcode:
            log_display(QStringLiteral("::check_app_log :: transcode file ") + step.origin);
            p = parameters();
            transcode_file(step.origin,
                           Destination{p.value(QStringLiteral("server")), p.value(QStringLiteral("port")),
                                       p.value(QStringLiteral("transmission_key"))},
                           p.value(QStringLiteral("datetime")), p.value(QStringLiteral("quality")));
            start_transcode_head();
            break;
        case Kind::AlreadySent:
            log_display(QStringLiteral("::check_app_log :: already sent : ")
                        + (TransmissionJournal::is_image_origin(step.origin) ? step.origin : step.file));
            saved(WZ_Transcode_log::json_remove_video_file(step.origin, step.file));
            break;
        case Kind::SendImage:
            log_display(QStringLiteral("::check_app_log :: set image : ") + step.origin);
            p = parameters();
            transmit_jpeg_data(step.origin, step.file, p.value(QStringLiteral("server")),
                               p.value(QStringLiteral("port")), p.value(QStringLiteral("transmission_key")),
                               p.value(QStringLiteral("datetime")));
            break;
        case Kind::SendRecording:
            p = parameters();
            transmit_data(step.origin, step.file, p.value(QStringLiteral("server")), p.value(QStringLiteral("port")),
                          p.value(QStringLiteral("transmission_key")), p.value(QStringLiteral("datetime")));
            break;
        case Kind::StartUploads:
            start_transmit_head();
            break;
        }
    }
}

QString WZ_Transcode_queues::converted_jpeg_path(const QString &source, const QSize &size)
{
    const QFileInfo info(source);
    QString stem = info.fileName();
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        stem.truncate(dot);
    // Two "photo.png" of two folders do not meet in the transmission folder.
    const QByteArray digest = QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(8);
    return WZ_Transcode_log::transmission_dir() + stem + QLatin1Char('_') + QString::fromLatin1(digest)
         + QLatin1Char('_') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height())
         + QStringLiteral(".jpeg");
}

void WZ_Transcode_queues::convert_jpeg(const QString &origin, const QString &path, const QString &datetime,
                                       const QString &convert, const Destination &destination)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: origin   :: ") + origin);
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: path     :: ") + path);
    int width = -1;
    int height = -1;
    if (convert.contains(QLatin1Char('(')) && convert.contains(QLatin1Char(')'))) {
        const QString size = QString(convert).remove(QLatin1Char(')')).split(QLatin1Char('(')).value(1);
        if (size.contains(QLatin1Char('x'))) {
            const QStringList pieces = size.split(QLatin1Char('x'));
            if (!pieces.value(0).isEmpty())
                width = pieces.value(0).toInt();
            if (!pieces.value(1).isEmpty())
                height = pieces.value(1).toInt();
        }
    }
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: dest size     :: %1x%2").arg(width).arg(height));
    qDebug() << "image formats" << QImageReader::supportedImageFormats();

    const QImage image(path);
    if (width == -1)
        width = image.width();
    if (height == -1)
        height = image.height();
    const QImage scaled = image.isNull() || width <= 0 || height <= 0
        ? QImage()
        : image.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);

    const QString dir = WZ_Transcode_log::transmission_dir();
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        logLine(QStringLiteral("[ERROR] WZTranscode display :: convert_jpeg :: failed to create dir ") + dir);
    const QString output = converted_jpeg_path(path, scaled.size());
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_jpeg :: output_filepath     :: ") + output);
    if (scaled.isNull() || !scaled.save(output, "JPEG")) {
        logLine(QStringLiteral("[ERROR] WZTranscode display :: convert_jpeg :: failed to register temporary file ")
                + output);
        return;
    }
    if (destination.complete())
        route_upload(output, output, destination, datetime);
    else
        transmit_data(output, output, datetime);
}

QByteArray WZ_Transcode_queues::convert_HEIC_to_JPEG(const QString &filename_fullpath)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: convert_HEIC_to_JPEG :: values   :: image reader open ")
            + filename_fullpath);
    QImageReader reader(filename_fullpath);
    QImage image;
    if (reader.canRead() && reader.read(&image)) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "JPEG"))
            return bytes;
    }
    logLine(QStringLiteral("[ERROR] WZTranscode display :: convert_HEIC_to_JPEG :: could not read ")
            + filename_fullpath);
    return QByteArray();
}
