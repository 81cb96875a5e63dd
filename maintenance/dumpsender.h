#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Sends one report to the maker's crash-report endpoint: a crash dump (or
// none, for a log report) with the log, the user's e-mail address and comment
// and a few facts, as one multipart POST over verified https. What the
// endpoint confirms is removed: the dump with its metadata file, and the sent
// part of the log (through the logger). It releases itself, its manager and
// its reply once the answer is handled.
class DumpSender : public QObject
{
    Q_OBJECT
public:
    explicit DumpSender(QObject *parent = nullptr);
    ~DumpSender() override;

    static QByteArray boundary() { return QByteArrayLiteral("---------------------------10757404324422"); }

    void setEmail(const QString &email) { m_email = email; }
    void setComment(const QString &comment) { m_comment = comment; }
    QUrl endpoint() const { return m_endpoint; }

    void sendReport(const QString &dumpPath);
    // The discard: the dump, its metadata file and the log go; nothing is sent.
    void removeDump(const QString &dumpPath);
    static void removeMetaFile(const QString &dumpPath);
    static QString logFile();
    static QString osText();

    void restartApplication();
    void restartApplicationAndQuit();

signals:
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

private slots:
    void slot_send_request_finished();
    void slot_uploadprogress(qlonglong sent, qlonglong total);
    void slot_error(QNetworkReply::NetworkError error);
    void slot_manager_request_finished(QNetworkReply *reply);

private:
    void removeConfirmedDump();
    void emptyLog();

    QUrl m_endpoint;
    QString m_dumpPath;
    QString m_applicationPath;
    QString m_email;
    QString m_comment;
    QNetworkReply *m_reply = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    qint64 m_sentLogBytes = -1;  // the log's size as sent
};
