#pragma once

#include "recordinglayout.h"
#include "wzframe.h"

#include <QByteArray>
#include <QList>

#include <atomic>

// The seek index line reader, fed with bytes in pieces of any size. Lines are
// cut as a 512-byte line buffer cuts them: a line longer than 511 bytes comes
// out in pieces, each taken as a line.
//
// A line is "timestamp:streamN:content type:WxH:key:bytes" for pictures and
// "timestamp:audioN:content type:bytes" for sound. Block k of the data file
// begins at the sum of the byte counts of the lines before it, so:
// - a line whose byte count does not read (missing, "abc", negative, too big)
//   ends the list: every later offset would be wrong;
// - a line rejected for its timestamp still moves the offset by its count;
// - a block that ends past the data file's end or past 2 GiB is not listed.
// The records carry no file path, camera name nor window flag: the file reader
// fills those.
class WZSeekParser
{
public:
    static constexpr int LineBuffer = 512;

    // data_size: the data file's size, or -1 when unknown (no end check).
    explicit WZSeekParser(RecordingLayout::StreamType type, qint64 data_size = -1);

    // Stops after the current line once *stop is set.
    void set_stop_flag(const std::atomic_bool *stop) { stop_flag = stop; }

    void feed(const char *data, qsizetype length);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // The last line when the file does not end with a line break.
    void finish();

    QList<WZFrame> take_records();
    // Byte offsets of the records, 64-bit (a record's own offset field stops at 2 GiB).
    QList<qint64> take_offsets();
    // Lists blocks past 2 GiB too (their records' 32-bit offset fields are then 0).
    void set_large_files(bool large) { large_files = large; }
    const QList<WZFrame> &records() const { return list; }

    // The list ended at a line whose byte count does not read.
    bool broken() const { return broken_line > 0; }
    // 1-based number of that line, 0 when none.
    int broken_line_number() const { return broken_line; }
    // Blocks left out past the data's end.
    int past_end_count() const { return past_end; }
    qint64 next_offset() const { return offset; }

private:
    // The last few distinct texts of one field, with the bytes they came from.
    struct Texts
    {
        static constexpr int Size = 4;
        const QString &of(const char *p, qsizetype n, const QByteArray &removed = QByteArray());
        QByteArray bytes[Size];
        QString text[Size];
        bool used[Size] = {};
        int next = 0;
        int last = 0;
    };

    void take_piece();
    void take_line(const char *p, qsizetype n);
    bool ended() const;

    RecordingLayout::StreamType type;
    QByteArray stream_word;
    int required_fields;
    qint64 data_size;
    QString stream_type_text;
    Texts stream_texts;
    Texts codec_texts;
    Texts size_texts;
    Texts key_texts;
    const std::atomic_bool *stop_flag = nullptr;
    QByteArray pending;
    QList<WZFrame> list;
    QList<qint64> offsets;
    bool large_files = false;
    qint64 offset = 0;
    int lines = 0;
    int past_end = 0;
    int broken_line = 0;
};
