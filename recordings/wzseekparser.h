#pragma once

#include "recordinglayout.h"
#include "wzframe.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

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
// The records carry the file path and camera name they are given (none by
// default) and an in-range flag of 1: the file reader sets the window flag.
class WZSeekParser
{
public:
    static constexpr int LineBuffer = 512;

    // data_size: the data file's size, or -1 when unknown (no end check).
    explicit WZSeekParser(RecordingLayout::StreamType type, qint64 data_size = -1);

    // Stops after the current line once *stop is set.
    void set_stop_flag(const std::atomic_bool *stop) { stop_flag = stop; }
    // What the records are made with, set before the first feed:
    // the data file path and camera name of every record;
    void set_record_texts(const QString &filepath, const QString &camera_name);
    // a picture's content type given as its decoder name;
    void set_decoder_names(bool on);
    // only the records whose stream id is `stream` listed, the offsets still
    // counting every line (a null text lists every stream).
    void set_wanted_stream(const QString &stream);
    // The distinct non-empty stream ids of the blocks listed or left out by
    // the wanted stream, in the order they first came.
    const QStringList &streams() const { return stream_ids; }

    void feed(const char *data, qsizetype length);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // The last line when the file does not end with a line break.
    void finish();

    // Room for a record per line of `bytes`, taken before feeding them whole.
    void reserve_for(const QByteArray &bytes);
    QList<WZFrame> take_records();
    // Byte offsets of the records, 64-bit (a record's own offset field stops at
    // 2 GiB), kept with large files only.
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
    // Lines repeat their stream, codec, size and key flag: the last few
    // distinct runs of those fields, each with a record that holds their
    // texts, which the records of those lines share.
    struct Kind
    {
        QByteArray bytes;
        WZFrame record;
        bool wanted = false;
    };
    static constexpr int Kinds = 4;

    void take_piece();
    void take_line(const char *p, qsizetype n);
    // A line of a recent kind whose plain-digit byte count ends at a line
    // break within the n bytes at p: taken at once, its length with the break
    // returned; 0 for any other line, which take_line reads.
    qsizetype take_known_line(const char *p, qsizetype n);
    // The recent kind whose fields follow a 17-character stamp at p, and where
    // its byte count begins; null when none.
    const Kind *known_kind(const char *p, qsizetype n, const char **count_at);
    // A line that read: its block placed after the ones before (false when its
    // stamp did not read or the block lies past the end), then listed with its
    // seventeen-digit stamp.
    bool place_block(bool stamp_read, qint64 count, qint64 *block_at);
    void list_record(const Kind &kind, const char *stamp, qint64 count, qint64 block_at);
    const Kind &kind_of(const char *p, qsizetype n);
    void forget_kinds();
    bool ended() const;
    bool valid_stamp(const char *p, qsizetype n);
    // The date and time of a stamp of seventeen digits are real ones.
    bool stamp_in_range(const char *p);

    RecordingLayout::StreamType type;
    QByteArray stream_word;
    int required_fields;
    qint64 data_size;
    QString stream_type_text;
    QString filepath;
    QString camera_name;
    QString wanted_stream;
    bool decoder_names = false;
    Kind kinds[Kinds];
    int kind_count = 0;
    int next_kind = 0;
    int last_kind = 0;
    QStringList stream_ids;
    const std::atomic_bool *stop_flag = nullptr;
    QByteArray pending;
    QList<WZFrame> list;
    QList<qint64> offsets;
    bool large_files = false;
    qint64 offset = 0;
    int lines = 0;
    int past_end = 0;
    int broken_line = 0;
    // The date, hour and minute of the last stamp that read.
    char stamp_minute[12] = {};
};
