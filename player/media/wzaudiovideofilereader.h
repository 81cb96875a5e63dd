#pragma once

#include "boundedqueue.h"
#include "wzframe.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>

class Frame;
class VideoDecoder;

// Reads downloaded recordings through their seek indexes, one block at a time
// in index order. Decode mode (run as a thread): decodes every picture of the
// wanted stream into a Frame handed to the owner's queue, waiting while the
// queue is full, and closes the queue when its thread ends; a stop stops the
// queue too. Pass-through mode (never started): the caller walks the list and
// takes each block's bytes from raw_block().
// The owner deletes the reader only after its thread has ended.
class WZAudioVideoFileReader : public QThread
{
    Q_OBJECT
public:
    // Blocks larger than this are refused: their size comes from the file.
    static constexpr qint32 MaxBlockSize = 64 * 1024 * 1024;

    WZAudioVideoFileReader();
    WZAudioVideoFileReader(const QList<QFileInfo> &files, const QString &stream_id);
    WZAudioVideoFileReader(const QList<QFileInfo> &files, const QString &stream_id, const QString &begin,
                           const QString &end);
    ~WZAudioVideoFileReader() override;

    using FrameQueue = BoundedQueue<Frame *>;
    // Its capacity is the most frames waiting.
    void set_frame_queue(FrameQueue *queue) { frame_queue = queue; }
    void set_camera_names(const QHash<int, QString> &names) { camera_names = names; }
    void set_raw_mode(bool raw) { raw_mode = raw; }
    const QByteArray &raw_block() const { return raw; }
    void set_stream_id(const QString &id) { stream_id = id; }

    double fps() const { return fps_value.load(); }
    int get_frame_count() const { return frame_count.load(); }
    WZFrame get_frame_at(int index) const;

    QList<WZFrame> read_seek_file(const QList<QFileInfo> &files, QString &id, const QString &begin,
                                  const QString &end, bool stop_at_first);
    double get_fps() const;
    // The estimate over records: (n - 1) pictures between the first and last time.
    static double fps_of(const QList<WZFrame> &records);
    bool init_decoder_for_stream(const QString &id);
    bool init_displayer_for_stream(const QString &id);
    bool read_frame(bool probe, int index, const QString &id);
    int read_all_frames();
    void stop();
    bool stopped() const { return stop_flag.load(); }
    int frame_number() const { return next_frame_number; }
    // The decode loop's result once the thread has ended: 1 done, -1 a block failed.
    int loop_result() const { return result.load(); }

signals:
    // An ExportOutcome: no record to read.
    void error(int code);
    void valueChanged(int value);
    void endingsignal();

protected:
    void run() override;

private:
    void set_list(QList<WZFrame> list);

    FrameQueue *frame_queue = nullptr;
    QByteArray raw;
    bool raw_mode = false;
    QList<QFileInfo> files;
    QList<QFileInfo> read_files;
    QList<WZFrame> frame_list;
    QHash<int, QString> camera_names;
    VideoDecoder *decoder = nullptr;
    QString stream_id;
    QString begin;
    QString end;
    std::atomic_bool stop_flag{false};
    std::atomic<double> fps_value{-1.0};
    std::atomic_int frame_count{-1};
    int next_frame_number = 0;
    std::atomic_int result{0};
};
