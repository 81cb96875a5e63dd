#pragma once

#include <QElapsedTimer>
#include <QMetaType>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;
class Sha256Digest;

// How one file transfer ended, with the text its row shows.
struct TransferOutcome
{
    enum class Kind {
        Complete,       // the whole file under its name
        Stopped,        // stopped by the user
        NetworkError,   // the reply failed
        PageAnswer,     // an HTML page in place of the file
        CodeAnswer,     // a JSON "WZRETURN_CODE" in place of the file
        ErrorStatus,    // an error status that announced no page
        Empty,          // no byte came
        Incomplete,     // fewer bytes than announced
        Unnamed,        // bytes came for a transfer without a file name
        OpenFailed,     // the file would not open
        WriteFailed,    // a write to it failed
        RenameFailed,   // the complete file could not take its name
        DigestMismatch, // the bytes do not have the announced digest
    };
    Kind kind = Kind::Stopped;
    // The answer's summary ("HTTP 500, text/html"), the code, the status
    // ("HTTP 503") or the error text of the reply or the file.
    QString cause;
    QString page;      // a page answer's own text (for the log only)
    QString sha256;    // lower-case hex of the bytes written, when all came
    QString expected;  // the digest that was announced
    QString answer;    // what the server answered ("HTTP 503, text/html"), where it was kept
    qint64 bytes = 0;  // bytes written

    bool complete() const { return kind == Kind::Complete; }
    // What the single-file row shows for an outcome other than a stop.
    QString text() const;
};

Q_DECLARE_METATYPE(TransferOutcome)

// The retries of a failed transfer: at most five, each after twice the delay
// of the one before.
class TransferRetries
{
public:
    static constexpr int kMost = 5;
    // The delay before the next attempt (base, 2 x base, 4 x base...), or -1
    // once every retry was used.
    int next(int base_ms)
    {
        if (m_done >= kMost)
            return -1;
        return base_ms << m_done++;
    }
    // Retries used so far.
    int done() const { return m_done; }
    void reset() { m_done = 0; }

private:
    int m_done = 0;
};

// Fetches one file with a GET into "<path>.part", hashes its bytes as they
// are written and gives it its name only once it came whole (and, when a
// digest was announced, with that digest). A failed or stopped transfer
// leaves no temporary file. In place, the file is written under its own name
// and what came before a failure stays until the next start. Runs on the
// thread it was made on; no widgets.
class FileTransfer : public QObject
{
    Q_OBJECT
public:
    struct Policy
    {
        // HTML pages, JSON codes and error statuses are refused, never written.
        bool refuse_answers = true;
        // A body without a byte is a failure rather than an empty file.
        bool refuse_empty = true;
        // HTML pages are refused even where other answers are data.
        bool refuse_pages = false;
        // Written under its own name, without a temporary file.
        bool in_place = false;
    };

    FileTransfer(QString path, Policy policy, QObject *parent = nullptr);
    ~FileTransfer() override;

    static QString part_path(const QString &path) { return path + QStringLiteral(".part"); }
    QString path() const { return m_path; }
    // Names the file when its first bytes come, for a transfer made without
    // a path; without it such a transfer ends as Unnamed.
    void set_namer(std::function<QString()> namer) { m_namer = std::move(namer); }
    // Lower-case hex; case and blanks of the announced text do not count.
    void set_expected_sha256(const QString &sha256);

    // A new transfer; one still running is dropped first, and what an earlier
    // one left on disk is removed.
    void start(QNetworkAccessManager *network, const QNetworkRequest &request);
    // Takes over a reply already sent (and becomes its parent); what lies on
    // disk stays until the first bytes come.
    void adopt(QNetworkReply *reply);
    // Ends a running transfer as stopped.
    void stop();
    bool running() const { return m_reply != nullptr; }
    QUrl url() const { return m_url; }
    qint64 elapsed_ms() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

signals:
    // The file (the temporary one unless in place) was opened; the first bytes follow.
    void opened();
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    // Bytes on disk after each write, with the announced length (-1 unknown).
    void written(qint64 bytes, qint64 announced);
    void ended(const TransferOutcome &outcome);

private:
    void begin(const QUrl &url);
    void follow(QNetworkReply *reply);
    QString write_path() const { return m_policy.in_place ? m_path : part_path(m_path); }
    bool refused();
    qint64 announced() const;
    void read();
    void reply_finished();
    void end(TransferOutcome::Kind kind, const QString &cause = {});
    bool whole_body() const;
    void drop_reply();
    bool named();

    QString m_path;
    Policy m_policy;
    std::function<QString()> m_namer;
    QString m_expected;
    QUrl m_url;
    QFile m_output;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<Sha256Digest> m_digest;
    QElapsedTimer m_clock;
    qint64 m_written = 0;
    bool m_ending = false;
    TransferOutcome m_outcome;
};
