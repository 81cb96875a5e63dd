#pragma once

#include "boundedqueue.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

class Frame;
class WZAudioVideoFileReader;

// Re-encodes a time window of one camera's recordings into a video file: a
// decoding reader fills a queue of at most 30 pictures, the encoder starts on
// the first key picture, and the recorded AAC sound is copied when asked.
// Every run ends with the thread's finished signal, after exactly one of
// endingsignal() (pictures were written, or the user stopped after some) and
// error(code). The file is written under a temporary name in its folder and
// takes its own name only once complete; a failed run leaves nothing behind.
// The first write that fails ends the run: write_failed(cause), then error.
// The owner releases the object on finished; by then the reader
// has been joined on the export thread, so the destructor never blocks.
class ff_export : public QThread
{
    Q_OBJECT
public:
    static constexpr int MaxQueue = 30;

    ff_export();
    ~ff_export() override;

    void set_files(const QList<QFileInfo> &list) { files = list; }
    QList<QFileInfo> get_files() const { return files; }
    QString get_begin_time() const { return begin; }
    bool get_audio_export() const { return audio_flag; }
    void set_begin_time(const QString &text) { begin = text; }
    void set_end_time(const QString &text) { end = text; }
    void set_camera_names(const QHash<int, QString> &names) { camera_names = names; }
    void set_stream_id(const QString &id) { stream_id = id; }
    bool set_parameters(const QString &path, const QString &codec, qint32 encoder_value, bool overlay,
                        const QString &size_word);
    void set_audio_export(bool audio) { audio_flag = audio; }

    QString output_path() const { return output; }
    int encoded_count() const { return encoded.load(); }
    // "h264" -> "libx264", "h265" -> "hevc", then lower case.
    static QString encoder_name(const QString &codec);

public slots:
    void readerFinished();
    void set_stop();

signals:
    void frame_downloaded_encoded(QString time, QString end);
    void valueChanged(int value);
    void endingsignal();
    // An ExportOutcome.
    void error(int code);
    // Just before error(): the file could not be written, and why (the system's text).
    void write_failed(QString cause);

protected:
    void run() override;

private:
    void drop_queue();
    void finish_reader();
    // The window in milliseconds since the epoch, left alone when unknown.
    void window_bounds(qint64 *from, qint64 *to) const;

    WZAudioVideoFileReader *reader = nullptr;
    // Filled by the reader, emptied here; it closes at the reader's end.
    BoundedQueue<Frame *> frame_queue{MaxQueue};
    std::atomic_bool stop_flag{false};
    bool overlay = false;
    std::atomic_bool reader_finished{false};
    bool audio_flag = false;
    std::atomic_bool user_stop{false};
    QString output;
    QString codec_name;
    QString size_word;
    qint32 encoder_value = 0;
    QList<QFileInfo> files;
    QString begin;
    QString end;
    QString stream_id;
    QHash<int, QString> camera_names;
    std::atomic_int encoded{0};
    QMutex reader_mutex;
    int reader_result = 0;
};
