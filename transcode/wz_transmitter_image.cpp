/*
 * Takes one picture from its time stamp to the end of its upload as a JPEG inside a form post. The
 * time stamp, the encoded bytes and their digest live in members, which have to be filled before
 * send_jpeg builds the body from them. Once the request is posted, the two slots carry on:
 * progress reports gather byte counts and speeds, and the finish handler reads the answer, reports
 * it and ends the job. Both slots look at the running and stop flags first or before reporting, so
 * a stopped job ends silently.
 */
#include "wz_transmitter.h"

#include "logger.h"
#include "networkaccessmanager.h"
#include "pagetext.h"
#include "transmitanswer.h"
#include "wz_transcode_log.h"
#include "wz_transcode_test_connection.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

// A stamp already in file_datetime is kept. Otherwise it is built from the file name, or from the
// modification time when the name has no underscore. A name with underscores that gives no valid
// date leaves file_datetime empty; it does not fall back to the modification time.
void WZ_Transmitter::check_datetime_for_wzalarm()
{
    logLine(masked("[INFO] WZ_Transmitter :: check datetime for wzalarm :: filepath " + picture_path));
    logLine("[INFO] WZ_Transmitter :: check datetime for wzalarm :: datetime " + file_datetime);
    QString name = QFileInfo(picture_path).fileName();
    logLine("[INFO] WZ_Transmitter :: check datetime for wzalarm :: filename " + name);
    // ".tiff" has to come before ".tif": the other way round, "a.tiff" would be cut to "af" and
    // the stray letter would end up in the time part.
    for (const char *ext : {".jpg", ".jpeg", ".tiff", ".tif", ".png"})
        name.remove(QLatin1String(ext), Qt::CaseSensitive);
    if (!file_datetime.isEmpty())
        return;
    if (name.contains(QLatin1Char('_'))) {
        const QStringList parts = name.split(QLatin1Char('_'));
        if (parts.size() <= 2)
            return;
        // Four parts hold the date third and the time fourth; any other count from three up uses
        // the second and third. "cam_20240131_101530" gives "20240131" and "101530", and the short
        // time gets "000" for its milliseconds, so the candidate is "20240131101530000".
        const QString date = parts.size() == 4 ? parts.at(2) : parts.at(1);
        QString time = parts.size() == 4 ? parts.at(3) : parts.at(2);
        if (time.size() <= 6)
            time += QStringLiteral("000");
        const QString candidate = date + time;
        logLine("[INFO] WZ_Transmitter :: check datetime for wzalarm :: jpeg datetime " + candidate);
        if (QDateTime::fromString(candidate, QStringLiteral("yyyyMMddHHmmsszzz")).isValid()) {
            file_datetime = candidate;
            logLine("[INFO] WZ_Transmitter :: check datetime for wzalarm :: set new datetime for JPEG " + candidate);
        } else {
            logLine("[ERROR] WZ_Transmitter :: check datetime for wzalarm :: datetime " + candidate + " not valid");
        }
        return;
    }
    file_datetime = QFileInfo(picture_path).lastModified().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    logLine("[INFO] WZ_Transmitter :: check datetime for wzalarm :: set new datetime for non WZJPEG " + file_datetime);
}

// An empty result stands for a picture that could not be read or encoded, and send_jpeg turns an
// empty jpeg_payload into an error.
QByteArray WZ_Transmitter::image_payload(const QString &path, const QString &datetime)
{
    // The picture, whatever its format, goes as JPEG; one that does not decode is not sent.
    QImageReader reader(path);
    // The content decides the format, so a picture with a misleading extension still decodes.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    QByteArray jpeg;
    if (!image.isNull()) {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // A failed write can leave part of a JPEG in the buffer; clearing it makes the failure
        // look the same as an unreadable picture.
        if (!writer.write(image))
            jpeg.clear();
    }
    if (jpeg.isEmpty())
        return QByteArray();
    // Content-Length counts the JPEG bytes alone, without the newline that closes the part. The
    // empty line after Timestamp ends the headers.
    return "--myboundary\nContent-Type: image/jpeg\nContent-Length: " + QByteArray::number(jpeg.size())
         + "\nTimestamp: " + datetime.toUtf8() + "\n\n" + jpeg + "\n";
}

// True means the job has already been ended here as finished, so nothing is left to send. An empty
// payload is ruled out first, so an undecodable picture is never reported as sent.
bool WZ_Transmitter::image_sent_before()
{
    // The destination may hold these very bytes: the program stopped after
    // they left and before the journal heard the answer. Never a second copy.
    if (jpeg_payload.isEmpty() || WZ_Transcode_log::json_get_in_flight(origin_file, picture_path) != jpeg_digest)
        return false;
    logLine(masked("[INFO] WZ_Transmitter :: send jpeg file :: already on its way before the stop " + picture_path));
    WZ_Transcode_log::appendTextLog(log_dir, masked("Jpeg file " + picture_path
                                                    + " not sent again :: on its way when the program stopped"));
    show(shown_name() + QStringLiteral(" - Envoyé avant l'arrêt du programme, non renvoyé"));
    remove_generated(picture_path, QStringLiteral("video"));
    end_job(End::Finished);
    return true;
}

void WZ_Transmitter::send_jpeg()
{
    logLine("[INFO] WZ_Transmitter :: send jpeg file :: server        :: " + server);
    logLine("[INFO] WZ_Transmitter :: send jpeg file :: port          :: " + port);
    logText("[INFO] WZ_Transmitter :: send jpeg file :: transmit_code :: ***");

    if (jpeg_payload.isEmpty()) {
        logLine(masked("[ERROR] WZ_Transmitter :: send jpeg file :: cannot decode " + picture_path));
        fail(shown_name() + QStringLiteral(" - Image illisible"),
             "Jpeg file " + picture_path + " transmit ERROR :: image illisible");
        return;
    }
    logLine(masked("[INFO] WZ_Transmitter :: send jpeg file " + picture_path));

    const QByteArray &payload = jpeg_payload;
    const QByteArray when = file_datetime.toUtf8();
    // Both time fields carry the same stamp. The buffer size is that of jpeg_payload, while the
    // request is sized from the whole body, which also holds the form fields.
    const QList<QPair<QByteArray, QByteArray>> fields{
        {"key", code.toUtf8()},
        {"datetime", when},
        {"format", "JPEG"},
        {"buffertime", when},
        {"buffersize", QByteArray::number(payload.size())},
        {"sha", jpeg_digest.toLatin1()}};
    const QByteArray body = envelope("Content-Disposition: form-data; name=\"wzframe\"; filename=\"wzframe.jpg\"\r\n"
                                     "Content-Type: application/octet-stream\r\n\r\n",
                                     payload, fields);
    const QNetworkRequest request = upload_request(body.size());
    logLine(QStringLiteral("[INFO] WZ_Transmitter :: send_jpeg :: SENDING DATA SIZE %1").arg(body.size()));
    // The call to post passes no body, so the member is set before it.
    last_body = body;
    // The old manager is released before the pointer is overwritten, as its address would be lost
    // afterwards.
    release_network();
    network = new NetworkAccessManager();
    WZ_Transcode_test_connection::prepare(network, request.url());
    network->setUserAgentVpn(vpn_exception);
    logLine("[INFO] WZ_Transmitter :: send_jpeg :: manager->post to " + request.url().toString());
    post(request, true);
}

void WZ_Transmitter::slot_jpeg_uploadProgress(qlonglong sent, qlonglong total)
{
    if (!running_flag || stop_flag) {
        logText("[INFO] WZ_Transmitter :: slot_jpeg_uploadProgress + stop progress");
        end_job(End::Silent);
        return;
    }
    bytes_sent = sent;
    const qint64 ms = batch_timer.elapsed();
    // A report with a zero total leaves bytes_total alone, because slot_jpeg_finished still needs
    // the last real size to work out the speed.
    if (total != 0) {
        ++speed_samples;
        bytes_total = total;
        // Bytes per second since batch_timer started: 500000 bytes after 250 ms add 2000000. The
        // check on ms avoids a division by zero.
        if (ms > 0)
            speed_sum += double(sent) * 1000.0 / double(ms);
    }
    arm_watchdog();
}

void WZ_Transmitter::slot_jpeg_finished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A late signal from a reply that is no longer the current one must not end the job now
    // running.
    if (!reply || reply != current_reply)
        return;
    const QByteArray bytes = reply->readAll();
    const QString address = reply->url().toString();
    const TransmitAnswer::Upload upload = TransmitAnswer::upload(bytes, address);
    const QString &answer = upload.code;
    const QString &error_text = upload.error_text;
    logLine("[INFO] WZ_Transmitter :: send jpeg finished :: reply url :: " + address);
    logLine("[INFO] WZ_Transmitter :: send jpeg finished :: reply :: "
            + PageText::for_log(masked(QString::fromUtf8(bytes))));
    // Dropped before the outcome is examined, so the stopped, refused and accepted paths all leave
    // without a watchdog.
    drop_watchdog();
    logLine("[INFO] WZ_Transmitter :: send jpeg finished :: " + PageText::for_log(masked(answer)));
    if (!running_flag || stop_flag) {
        end_job(End::Silent);
        return;
    }
    const QString name = shown_name();
    if (!upload.accepted()) {
        fail(name + " - " + (error_text.isEmpty() ? QStringLiteral("ERREUR DE TRANSMISSION") : error_text),
             "Jpeg file " + picture_path + " transmit ERROR :: " + PageText::for_log(masked(error_text)));
        return;
    }
    const qint64 ms = batch_timer.elapsed();
    // In bytes per second; format_size turns it into bits. 1500000 bytes in 2000 ms give 750000,
    // shown as 5.72 Mbits. The speed is timed by batch_timer, whereas duration_text reads
    // job_timer.
    image_speed = ms > 0 ? double(bytes_total) * 1000.0 / double(ms) : 0.0;
    speed_sum += image_speed;
    logLine("[INFO] WZ_Transmitter ::speed index     " + tr("(%1/sec)").arg(format_size(image_speed, true)));
    logLine("[INFO] WZ_Transmitter ::avg speed total "
            + tr("(%1/sec)").arg(format_size(speed_samples ? speed_sum / speed_samples : 0.0, true)));
    logLine(QStringLiteral("[INFO] WZ_Transmitter ::time elapsed    %1").arg(ms));
    show(name + " - Transfert terminé " + duration_text() + tr(" (%1/sec)").arg(format_size(image_speed, true)));
    WZ_Transcode_log::appendTextLog(log_dir, masked("Video file transmit finished :: " + picture_path + " in "
                                                    + duration_text() + " - average speed "
                                                    + tr("(%1/sec)").arg(format_size(image_speed, true))));
    // Its in-flight mark stays until the window drops the entry: a restart
    // in between does not send it again.
    remove_generated(picture_path, QStringLiteral("video"));
    end_job(End::Finished);
}
