#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <sys/types.h>

class FileSlice;
class QNetworkAccessManager;
class QTimer;

// Sends one report to the maker's crash-report endpoint: a crash dump (or
// none, for a log report) with the log, the user's e-mail address and comment
// and a few facts, as one multipart POST over verified https. The dump and the
// log are streamed from their files as they were when the report was built;
// a dump is only a regular file of the crash database (never one reached
// through a link), and a file over MaxFileBytes is left out. A transfer that
// moves nothing for the transfer timeout, or is not over by the deadline, is
// given up. Only what was sent and confirmed is removed: the dump with its
// metadata file (in the crash database itself, never through a link), and the
// sent part of the log (through the logger); reportFinished says whether the
// report went, and outcome() what went and what stayed. It releases itself,
// its manager and its reply once the answer is handled.
class DumpSender : public QObject
{
    Q_OBJECT
public:
    // Above this a dump or a log is not sent.
    static constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
    // The other uploads' watchdog: no byte moved for this long ends the upload.
    static constexpr int TransferTimeoutMs = 30000;
    // The whole upload, answer included, is over by then: 64 MiB at 1 Mbit/s.
    static constexpr int DeadlineMs = 600000;

    // One file of the report: sent when refusal is empty.
    struct ReportFile
    {
        QString path;
        qint64 size = -1;
        QString refusal;
    };

    // What became of a report, and the word on it for the operator.
    struct Outcome
    {
        Q_DECLARE_TR_FUNCTIONS(DumpSender)
    public:
        bool crashReport = false;
        bool sent = false;            // its dump (crash report) or its log (log report) went
        bool deadlinePassed = false;
        bool refused = false;         // a file was left out before sending
        QStringList sentFiles;        // confirmed, hence removed or emptied
        QStringList keptFiles;        // "<path>" or "<path> (<why it was not sent>)"

        QString title() const;
        QString text() const;
    };

    explicit DumpSender(QObject *parent = nullptr);
    ~DumpSender() override;

    static QByteArray boundary() { return QByteArrayLiteral("---------------------------10757404324422"); }

    void setEmail(const QString &email) { m_email = email; }
    void setComment(const QString &comment) { m_comment = comment; }
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setDeadline(int ms) { m_deadlineMs = ms; }
    QUrl endpoint() const { return m_endpoint; }

    void sendReport(const QString &dumpPath);
    // The discard: the dump, its metadata file and the log go; nothing is sent.
    void removeDump(const QString &dumpPath);
    static void removeMetaFile(const QString &dumpPath);
    static QString logFile();
    static QString osText();
    // The dump (when a path is given) and the log, as a report would take them now.
    static QList<ReportFile> reportFiles(const QString &dumpPath);
    // Set once reportFinished is emitted.
    const Outcome &outcome() const { return m_outcome; }

    void restartApplication();
    void restartApplicationAndQuit();

signals:
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    // sent: the endpoint confirmed the report (for a crash report, its dump);
    // otherwise what was not confirmed stays for the next start.
    void reportFinished(bool sent);

private slots:
    void slot_send_request_finished();
    void slot_uploadprogress(qlonglong sent, qlonglong total);
    void slot_error(QNetworkReply::NetworkError error);
    void slot_manager_request_finished(QNetworkReply *reply);

private:
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
    };

    FileSlice *openPart(const ReportFile &file, QObject *owner, Identity *identity) const;
    // Removes a report and its metadata file from the crash database, never
    // through a link; with sent, only while it is still that file.
    static void removeFromDatabase(const QString &dumpPath, const Identity *sent);
    void finish(bool sent);
    void deadlinePassed();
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
    bool m_dumpSent = false;
    Identity m_sentDump;         // the dump's file as sent
    QList<ReportFile> m_files;   // the dump and the log as the report took them
    int m_transferTimeoutMs = TransferTimeoutMs;
    int m_deadlineMs = DeadlineMs;
    QTimer *m_deadline = nullptr;
    Outcome m_outcome;
};
