#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

typedef void CURL;
typedef void CURLM;
struct AVIOContext;

// An http or https answer read with libcurl and handed to FFmpeg's demuxer
// through a custom AVIOContext, so that the stream gets the program's own TLS
// set-up (CurlTls: verification always on, the certificate the operator
// accepted for the server pinned by its public key). Bytes are fetched on
// demand from inside the demuxer's reads, on the caller's thread; a read ends
// with AVERROR_EXIT once `interrupted` says so, and never blocks longer than
// one 100 ms poll without asking it.
class CurlAvioInput
{
public:
    CurlAvioInput(const QString &scheme, const QString &host, int port, const QString &url,
                  std::function<bool()> interrupted);
    ~CurlAvioInput();
    CurlAvioInput(const CurlAvioInput &) = delete;
    CurlAvioInput &operator=(const CurlAvioInput &) = delete;

    // Creates the transfer and the context; false (and error()) on failure.
    bool open();
    // Owned here: hand it to AVFormatContext::pb with AVFMT_FLAG_CUSTOM_IO.
    AVIOContext *context() const { return m_avio; }
    // What ended the transfer, for the log ("" while it runs or after a clean end).
    QString error() const { return m_error; }
    qint64 received() const { return m_received; }

private:
    static int read_packet(void *opaque, unsigned char *buffer, int size);
    static size_t on_write(char *data, size_t size, size_t count, void *user);
    int read(unsigned char *buffer, int size);
    void collect_end();

    QString m_scheme;
    QString m_host;
    int m_port = 0;
    QByteArray m_url;
    std::function<bool()> m_interrupted;
    CURL *m_easy = nullptr;
    CURLM *m_multi = nullptr;
    AVIOContext *m_avio = nullptr;
    QByteArray m_pending;
    qsizetype m_offset = 0;
    bool m_done = false;
    bool m_failed = false;
    QString m_error;
    qint64 m_received = 0;
};
