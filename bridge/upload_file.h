#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Posts one recording to the server as multipart/form-data (part "audiofile",
// then the field PHPSESSID) with the session in the Cookie header, and removes
// the file once the server has taken it. Deletes itself with its answer.
class Upload_file : public QObject
{
    Q_OBJECT
public:
    explicit Upload_file(QObject *parent);

    void upload(const QString &file_path, const QString &url, const QString &session_id);

signals:
    void send_message(const QString &message);

public slots:
    void finished(QNetworkReply *reply);

private:
    QString upload_url;
    QString file_path;
    QNetworkAccessManager *network = nullptr;
};
