#pragma once

#include <QThread>
#include <QString>

#include <atomic>

// The page's live audio stream, a thread of its own. For now the thread, its
// address and its stop; decoding and playback come with the audio features.
class AudioStream : public QThread
{
    Q_OBJECT
public:
    explicit AudioStream(const QString &url, QObject *parent = nullptr);
    ~AudioStream() override;

    QString get_url() const { return m_url; }
    bool is_stop_requested() const { return m_stop; }

public slots:
    // Asks the thread to stop; a second call does nothing.
    void stop_stream();

protected:
    void run() override;

private:
    QString m_url;
    std::atomic_bool m_stop{false};
};
