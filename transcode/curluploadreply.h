#pragma once

#include "streameduploadbody.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>

#include <atomic>
#include <memory>
#include <thread>

class NetworkAccessManager;

// A POST whose body is a layout over a file, sent by libcurl on a thread of
// its own: the file is read and digested straight into the transfer's
// buffer, with no hand-over between threads. Its owner sees a network reply:
// upload progress, errorOccurred, finished and the answer's bytes. The
// manager gives the headers it adds, the authorities it trusts and the log
// of a failed request; the certificates the operator accepted for the server
// hold as for every libcurl transfer.
class CurlUploadReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Whether a request of that manager to url can go this way: https with
    // no proxy on the road.
    static bool usable(const NetworkAccessManager &manager, const QUrl &url);
    // Bytes libcurl asks the body for at a time.
    static constexpr qint64 ReadBytes = 256 * 1024;

    CurlUploadReply(NetworkAccessManager *manager, const QNetworkRequest &request, const QString &file_path,
                    const StreamedUploadBody::Layout &layout, QObject *parent = nullptr);
    ~CurlUploadReply() override;

    void abort() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    // The transfer refused the server's certificate before any byte of the
    // body left: the manager's own policy has yet to decide about it.
    bool certificate_refused() const { return m_certificate_refused; }
    // The file read short: the body was cut.
    bool body_failed() const { return m_body_failed; }

protected:
    qint64 readData(char *data, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Transfer;
    struct Outcome;
    void complete(const Outcome &outcome);

    QPointer<NetworkAccessManager> m_manager;
    std::unique_ptr<Transfer> m_transfer;
    std::thread m_thread;
    QByteArray m_answer;
    qint64 m_answer_taken = 0;
    bool m_certificate_refused = false;
    bool m_body_failed = false;
};
