/*
 * Carries one reply's bytes to disk and reports a single outcome. A transfer starts from a request
 * or an adopted reply; each arrival of data is checked, written, hashed and counted, and the end
 * of the reply runs the final checks before the file takes its name. Every ending of a transfer
 * goes through end(), which the m_ending flag lets through once per start. Signals are emitted
 * directly, so a slot may stop the transfer in the middle of a step, and the code tests the flag
 * again after such points.
 */
#include "filetransfer.h"

#include "downloadheaders.h"
#include "downloaditemreply.h"
#include "sha256digest.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
QString tr_row(const char *text)
{
    // The context name is part of the lookup key, as is the French text itself: changing either
    // one loses the existing translation, and the source text is shown.
    return QCoreApplication::translate("DownloadItem_Presentation", text);
}
}

QString TransferOutcome::text() const
{
    using K = Kind;
    switch (kind) {
    // Neither needs an error line, so an empty string means there is nothing to show.
    case K::Complete:
    case K::Stopped:
        return QString();
    case K::NetworkError:
        return tr_row("Erreur réseau : %1").arg(cause);
    case K::Unnamed:
    case K::OpenFailed:
        return tr_row("Erreur à l'ouverture du fichier : %1").arg(cause);
    case K::WriteFailed:
    case K::RenameFailed:
        return tr_row("Erreur à l'enregistrement : %1").arg(cause);
    case K::PageAnswer:
    case K::CodeAnswer:
    case K::ErrorStatus:
        return tr_row("Erreur de téléchargement - %1").arg(cause);
    case K::Empty:
        return tr_row("Erreur de téléchargement - %1").arg(tr_row("Fichier vide"));
    case K::Incomplete:
        // The cause holds the byte count here, but the row shows a fixed text instead.
        return tr_row("Erreur de téléchargement - %1").arg(tr_row("Fichier incomplet"));
    case K::DigestMismatch:
        return tr_row("Erreur de téléchargement - %1").arg(tr_row("Empreinte différente"));
    }
    return QString();
}

FileTransfer::FileTransfer(QString path, Policy policy, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_policy(policy)
{
}

FileTransfer::~FileTransfer()
{
    // Goes first because it disconnects the reply: its abort must not call back into an object
    // being destroyed. No ended signal is sent from here.
    drop_reply();
    if (m_output.isOpen())
        m_output.close();
    if (!m_outcome.complete() && !m_path.isEmpty() && !m_policy.in_place)
        QFile::remove(part_path(m_path));
}

void FileTransfer::set_expected_sha256(const QString &sha256)
{
    // simplified() turns tabs and line breaks into single spaces, which are then removed: " AB
    // cd\n" becomes "abcd".
    m_expected = sha256.simplified().remove(QLatin1Char(' ')).toLower();
}

void FileTransfer::drop_reply()
{
    if (!m_reply)
        return;
    // Must come before the abort, which emits finished at once and would otherwise re-enter
    // reply_finished.
    m_reply->disconnect(this);
    // A reply that met an error is ending already; one whose network access
    // object is gone (a window closing) has nobody left to stop it for.
    if (m_reply->manager() && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
        m_reply->abort();
    // This may run inside one of the reply's own signals, so deleting it directly would destroy
    // the sender while it is still emitting.
    m_reply->deleteLater();
    m_reply = nullptr;
}

void FileTransfer::begin(const QUrl &url)
{
    m_outcome = TransferOutcome();
    m_outcome.expected = m_expected;
    m_written = 0;
    // Opens the way for end() again. The path is not reset, so a name obtained from the namer
    // serves a restart too.
    m_ending = false;
    m_digest = std::make_unique<Sha256Digest>();
    m_url = url;
    m_clock.start();
}

void FileTransfer::follow(QNetworkReply *reply)
{
    m_reply = reply;
    connect(m_reply, &QNetworkReply::readyRead, this, &FileTransfer::read);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FileTransfer::progress);
    connect(m_reply, &QNetworkReply::finished, this, &FileTransfer::reply_finished);
}

void FileTransfer::start(QNetworkAccessManager *network, const QNetworkRequest &request)
{
    drop_reply();
    m_output.close();
    // In place, write_path() is the real name, so the earlier file itself is removed, not a
    // temporary one.
    if (!m_path.isEmpty())
        QFile::remove(write_path());
    begin(request.url());
    if (!network) {
        // ended is emitted before start() returns, so its receiver must be connected beforehand.
        end(TransferOutcome::Kind::NetworkError, QStringLiteral("<reply invalide>"));
        return;
    }
    follow(network->get(request));
}

void FileTransfer::adopt(QNetworkReply *reply)
{
    drop_reply();
    m_output.close();
    // Unlike start(), an in-place file is left alone here; opening it for the first bytes
    // truncates it.
    if (!m_path.isEmpty() && !m_policy.in_place)
        QFile::remove(part_path(m_path));
    begin(reply ? reply->url() : QUrl());
    if (!reply) {
        end(TransferOutcome::Kind::NetworkError, QStringLiteral("<reply invalide>"));
        return;
    }
    reply->setParent(this);
    follow(reply);
    // Handed over after its end: what it holds is read now.
    if (reply->isFinished())
        reply_finished();
}

void FileTransfer::stop()
{
    // Without a running transfer nothing happens and no ended signal follows, so a second stop is
    // silent.
    if (m_reply && !m_ending)
        end(TransferOutcome::Kind::Stopped);
}

bool FileTransfer::named()
{
    // The namer is asked only while the path is empty, and its answer is kept. An empty answer
    // leaves the transfer unnamed.
    if (m_path.isEmpty() && m_namer)
        m_path = m_namer();
    return !m_path.isEmpty();
}

qint64 FileTransfer::announced() const
{
    bool known = false;
    const qint64 length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known) : 0;
    // A missing or unreadable length gives -1, which differs from an announced 0.
    return known ? length : -1;
}

// Decides by the content type under the policy. True means the transfer has already ended and the
// reply is gone, so the caller must return at once.
bool FileTransfer::refused()
{
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    switch (DownloadItemReply::kind(type)) {
    case DownloadItemReply::Kind::Page:
        // With refuse_pages alone, an HTML page is refused while a JSON code is still written as
        // data.
        if (m_policy.refuse_answers || m_policy.refuse_pages) {
            const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Read and stored before end(), which drops the reply and sends out a copy of the
            // outcome.
            m_outcome.page = DownloadItemReply::page_text(m_reply->readAll());
            end(TransferOutcome::Kind::PageAnswer, DownloadHeaders::summary_of(status, type));
            return true;
        }
        break;
    case DownloadItemReply::Kind::Code:
        if (m_policy.refuse_answers) {
            end(TransferOutcome::Kind::CodeAnswer, DownloadItemReply::return_code(m_reply->readAll()));
            return true;
        }
        break;
    case DownloadItemReply::Kind::Data:
        break;
    }
    return false;
}

void FileTransfer::read()
{
    if (!m_reply || m_ending || refused())
        return;
    // The body of a failure answer is never written: its error follows.
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400) {
        // Emptied so that the failure's body does not pile up in the reply's buffer.
        m_reply->readAll();
        return;
    }
    if (!named()) {
        // Nobody named the file: ended rather than kept in memory.
        QFile unnamed;
        // Opening a file without a name fails on purpose: it provides the error text used as the
        // cause.
        unnamed.open(QIODevice::WriteOnly);
        end(TransferOutcome::Kind::Unnamed, unnamed.errorString());
        return;
    }
    if (!m_output.isOpen()) {
        // Under a temporary name unless in place: a stop or a crash never
        // leaves a partial file under the real one.
        m_output.setFileName(write_path());
        if (!m_output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            end(TransferOutcome::Kind::OpenFailed, m_output.errorString());
            return;
        }
        emit opened();
        // A slot of opened() may have called stop(); the reply is then null and the file closed.
        if (m_ending)
            return;
    }
    const QByteArray data = m_reply->readAll();
    // A partial write counts as a failure just like -1.
    if (m_output.write(data) != data.size()) {
        end(TransferOutcome::Kind::WriteFailed, m_output.errorString());
        return;
    }
    // Hashed and counted only after the write succeeded, so digest, count and file cover the same
    // bytes.
    m_digest->add(data);
    m_written += data.size();
    // The reply's own progress is throttled and may miss the last bytes
    // before a pause: this one counts what is on disk.
    if (!data.isEmpty())
        emit written(m_written, announced());
}

bool FileTransfer::whole_body() const
{
    // A connection closed early can end the reply without an error: the
    // announced length tells (it counts the coded bytes when the body is coded).
    if (!m_reply || !m_reply->rawHeader("Content-Encoding").isEmpty())
        return true;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // With 1000 bytes announced and 600 written the body is not whole. Without an announced length
    // there is nothing to compare, and it passes.
    return !length.isValid() || length.toLongLong() == m_written;
}

void FileTransfer::reply_finished()
{
    if (!m_reply || m_ending)
        return;
    using K = TransferOutcome::Kind;
    const QNetworkReply::NetworkError error = m_reply->error();
    // A reply cancelled from elsewhere is reported as a stop, not as a network failure.
    if (error == QNetworkReply::OperationCanceledError) {
        end(K::Stopped);
        return;
    }
    if (error != QNetworkReply::NoError) {
        end(K::NetworkError, m_reply->errorString());
        return;
    }
    // Bytes that came with the end of the reply.
    if (m_reply->bytesAvailable() > 0)
        read();
    // The read above may have ended the transfer and cleared the reply. The flag is tested first
    // because refused() uses the reply unchecked.
    if (m_ending || refused())
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_policy.refuse_answers && status >= 400) {
        end(K::ErrorStatus, tr_row("HTTP %1").arg(status));
        return;
    }
    if (m_written == 0 && m_policy.refuse_empty) {
        end(K::Empty);
        return;
    }
    if (!m_output.isOpen()) {
        // An empty body is an empty file.
        const bool has_name = named();
        m_output.setFileName(has_name ? write_path() : QString());
        if (!m_output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            end(has_name ? K::OpenFailed : K::Unnamed, m_output.errorString());
            return;
        }
    }
    if (!whole_body()) {
        end(K::Incomplete, QString::number(m_written));
        return;
    }
    // QFile buffers its writes, so a full disk may show only now. close() returns no result, hence
    // the explicit flush.
    if (!m_output.flush()) {
        end(K::WriteFailed, m_output.errorString());
        return;
    }
    m_output.close();
    m_outcome.sha256 = QString::fromLatin1(m_digest->hex());
    // An empty digest means hashing gave no result, which fails even when no digest was announced.
    // Otherwise the two are compared only if one was.
    if (m_outcome.sha256.isEmpty() || (!m_expected.isEmpty() && m_expected != m_outcome.sha256)) {
        end(K::DigestMismatch);
        return;
    }
    // Replaces a file of that name in one step.
    if (!m_policy.in_place
        && std::rename(QFile::encodeName(part_path(m_path)).constData(), QFile::encodeName(m_path).constData()) != 0) {
        // The error text is built before end() runs, whose file operations could change errno.
        end(K::RenameFailed, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    end(K::Complete);
}

void FileTransfer::end(TransferOutcome::Kind kind, const QString &cause)
{
    if (m_ending)
        return;
    // Set before the clean-up and the signal, so whatever they trigger cannot end the transfer
    // twice.
    m_ending = true;
    m_outcome.kind = kind;
    m_outcome.cause = cause;
    m_outcome.bytes = m_written;
    // A mismatch keeps the computed digest, so the receiver can set it beside the expected one.
    if (kind != TransferOutcome::Kind::Complete && kind != TransferOutcome::Kind::DigestMismatch)
        m_outcome.sha256.clear();
    // From here running() is false and the file gets closed, so a slot of ended() can start the
    // next attempt directly.
    drop_reply();
    m_output.close();
    if (kind != TransferOutcome::Kind::Complete && !m_path.isEmpty() && !m_policy.in_place)
        QFile::remove(part_path(m_path));
    // A slot may call start(), which resets m_outcome while later slots still hold the reference;
    // the local copy stays unchanged for them.
    const TransferOutcome outcome = m_outcome;
    emit ended(outcome);
}
