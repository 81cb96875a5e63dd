/*
 * Sends one file in a multipart POST and reports the outcome as a message. The upload call checks
 * its input, builds the body in memory and starts the request; the rest happens in the finished
 * slot, which gets the URL and path through members. An object serves one upload, because that
 * slot also schedules its deletion.
 */
#include "upload_file.h"

#include "curltls.h"
#include "logger.h"
#include "pagetext.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

Upload_file::Upload_file(QObject *parent) : QObject(parent) {}

void Upload_file::upload(const QString &path, const QString &url, const QString &session_id)
{
    if (url.isEmpty()) {
        logText("[ERROR] Upload file :: upload url not found ");
        return;
    }
    if (path.isEmpty()) {
        logText("[ERROR] Upload file :: output file path not found ");
        return;
    }
    upload_url = url;
    file_path = path;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Cookie", QStringLiteral("PHPSESSID=%1").arg(session_id).toUtf8());
    if (request.url().scheme() == QLatin1String("https")) {
        // Verified against the system store and the embedded authority.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The embedded authorities are added to the default list instead of replacing it, so a
        // server certified by either is accepted. Plain http skips this step.
        QList<QSslCertificate> authorities = tls.caCertificates();
        authorities += QSslCertificate::fromPath(CurlTls::authority_file());
        tls.setCaCertificates(authorities);
        request.setSslConfiguration(tls);
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logText("[ERROR] Upload_file :: File not found ");
        return;
    }
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file_part;
    file_part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("video/mpeg4"));
    // The server's own name form, given the base name only: no local path leaves the machine.
    file_part.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"audiofile\"; filename=\"%1.mp4\";")
                            .arg(QFileInfo(path).fileName()));
    // Read whole into memory: the request runs on after this method returns, when the local QFile
    // is already closed. The memory needed therefore grows with the recording.
    file_part.setBody(file.readAll());
    body->append(file_part);
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("PHPSESSID"), session_id}};
    for (const auto &field : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(field.first));
        part.setBody(field.second.toLatin1());
        body->append(part);
    }
    network = new QNetworkAccessManager(this);
    QNetworkReply *reply = network->post(request, body);
    // The body must outlive the transfer, so the reply owns it and takes it along when it is
    // deleted in the finished slot.
    body->setParent(reply);
    // Connecting after the post is early enough, as the answer is delivered later, from the event
    // loop.
    connect(network, &QNetworkAccessManager::finished, this, &Upload_file::finished);
}

void Upload_file::finished(QNetworkReply *reply)
{
    // Reads 0 when no HTTP answer came at all, for instance when the connection failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    logLine(QStringLiteral("[INFO] Upload_file :: Finished ") + PageText::for_log(reply->url().toString())
            + QStringLiteral(" :: HTTP ") + QString::number(status));
    // A substring test on the URL text: if the reply's URL does not contain the one asked for, the
    // file stays and no message is sent.
    if (reply->url().toString().contains(upload_url)) {
        // The file is removed only on this branch, so a failed upload leaves the recording on
        // disk.
        if (reply->error() == QNetworkReply::NoError) {
            logLine(QStringLiteral("[INFO] Upload_file + del_file ") + file_path);
            if (QFile::exists(file_path) && QFile::remove(file_path))
                logLine(QStringLiteral("[INFO] Upload_file :: remove ") + file_path);
            emit send_message(QStringLiteral("Upload finished."));
        } else {
            logLine(QStringLiteral("[ERROR] Upload_file :: upload failed :: ")
                    + PageText::for_log(reply->errorString()));
            emit send_message(QStringLiteral("Failed to upload : ") + reply->errorString());
        }
    }
    // Both deletions are deferred: this slot runs inside a signal of the network manager, which is
    // a child of this object.
    reply->deleteLater();
    deleteLater();
}
