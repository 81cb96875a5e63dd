/*
 * Finds the blocks of one stream through seek files and reads them, either as raw bytes or decoded
 * into frames for a queue. read_seek_file fills frame_list with the records to read, and
 * read_frame fetches one of them by index. On the thread, run prepares the decoder with a probe
 * pass, then read_all_frames goes through the list and loads the next records when it is done.
 * read_files remembers what was consumed, so no file is listed twice. stop_flag is atomic, so stop
 * can be called from another thread while the loop runs.
 */
#include "wzaudiovideofilereader.h"

#include "exportoutcome.h"
#include "frame.h"
#include "logger.h"
#include "recordinglayout.h"
#include "videodecoder.h"
#include "wzseekfile.h"

#include <QDateTime>
#include <QFile>

namespace {
const QString Unit = QStringLiteral("WZAudioVideo file reader :: ");

void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }
void warn(const QString &text) { logLine(QStringLiteral("[WARN] ") + Unit + text); }
void fail(const QString &text) { logLine(QStringLiteral("[ERROR] ") + Unit + text); }

qint64 msecs_of(const QString &stamp)
{
    const QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmsszzz"));
    return t.isValid() ? t.toMSecsSinceEpoch() : -1;
}
} // namespace

WZAudioVideoFileReader::WZAudioVideoFileReader() = default;

WZAudioVideoFileReader::WZAudioVideoFileReader(const QList<QFileInfo> &files, const QString &stream_id)
    : files(files), stream_id(stream_id)
{
}

WZAudioVideoFileReader::WZAudioVideoFileReader(const QList<QFileInfo> &files, const QString &stream_id,
                                               const QString &begin, const QString &end)
    : files(files), stream_id(stream_id), begin(begin), end(end)
{
}

WZAudioVideoFileReader::~WZAudioVideoFileReader()
{
    info(QStringLiteral("destruct"));
    delete decoder;
}

// Keeps the atomic count in step with the list. An empty list counts as -1, so callers test for
// less than 1.
void WZAudioVideoFileReader::set_list(QList<WZFrame> list)
{
    frame_list = std::move(list);
    frame_count.store(frame_list.isEmpty() ? -1 : int(frame_list.size()));
}

WZFrame WZAudioVideoFileReader::get_frame_at(int index) const
{
    if (index < 0 || index >= frame_list.size())
        return WZFrame();
    return frame_list.at(index);
}

// Lists the records of files not read yet, in file order, and replaces frame_list with them. With
// stop_at_first it ends at the first file that gives a record, which lets the read loop take the
// window piece by piece. id is in and out: it may come back changed.
QList<WZFrame> WZAudioVideoFileReader::read_seek_file(const QList<QFileInfo> &list, QString &id,
                                                      const QString &from, const QString &to, bool stop_at_first)
{
    set_list({});
    QList<WZFrame> records;
    WZSeekFile::Window window{from, to, false};
    for (const QFileInfo &file : list) {
        if (read_files.contains(file))
            continue;
        const QString path = file.absoluteFilePath();
        info(QStringLiteral("Read Seek File :: file :: ") + path);
        const QString seek = RecordingLayout::seek_path(path);
        info(QStringLiteral("Read Seek File :: seek :: ") + seek);
        QList<WZFrame> lines;
        const WZSeekFile::Result result = WZSeekFile::read(path, &lines, &camera_names, &window, &stop_flag);
        if (result != WZSeekFile::Result::Read) {
            // Skipped, not the end of the pass: later files still cover the window.
            info(QStringLiteral("Read Seek File :: Error Opening Seek File ") + seek);
            read_files.append(file);
            continue;
        }
        QStringList ids;
        for (const WZFrame &line : lines) {
            if (!ids.contains(line.get_streamid()))
                ids.append(line.get_streamid());
        }
        // The file doesn't hold the wanted stream: fall back to its first one, less the prefix, so
        // "video1" becomes "1". Argument and member change together, because later reads select by
        // either.
        if (!ids.isEmpty() && !ids.contains(id)) {
            id = ids.first();
            id.remove(QStringLiteral("video")).remove(QStringLiteral("audio"));
            stream_id = id;
            info(QStringLiteral("Read Seek File :: ID STREAM NOT FOUND set it to ") + id);
        }
        for (const WZFrame &line : lines) {
            if (line.get_in_range() == 1 && RecordingLayout::stream_selected(line.get_streamid(), id))
                records.append(line);
        }
        info(QStringLiteral("Read Seek File :: readed file ") + path);
        read_files.append(file);
        if (stop_at_first && !records.isEmpty()) {
            info(QStringLiteral("Read Seek File :: used for init & framelist size ") + QString::number(records.size()));
            break;
        }
        if (stop_flag.load())
            break;
    }
    set_list(records);
    if (records.isEmpty())
        emit error(int(ExportOutcome::NoVideoInRange));
    else
        fps_value.store(get_fps());
    return records;
}

// An empty list gives 0. When the times are unreadable or don't advance, the record count itself
// is returned. Otherwise n records span n - 1 gaps: 26 records over 1000 ms give 25 fps.
double WZAudioVideoFileReader::fps_of(const QList<WZFrame> &records)
{
    const qsizetype n = records.size();
    if (n == 0)
        return 0.0;
    const qint64 first = msecs_of(records.first().get_timestamp());
    const qint64 last = msecs_of(records.last().get_timestamp());
    if (first < 0 || last <= first)
        return double(n);
    return double(n - 1) * 1000.0 / double(last - first);
}

double WZAudioVideoFileReader::get_fps() const
{
    const double value = fps_of(frame_list);
    info(QStringLiteral("Get FPS :: ") + QString::number(value, 'f', 2));
    return value;
}

// Replaces the decoder, dropping the old one's state, and opens the new one for the content type
// of the first listed record, so the list must be filled before. The second open runs only if the
// first fails.
bool WZAudioVideoFileReader::init_decoder_for_stream(const QString &id)
{
    info(QStringLiteral("init decoder for stream ") + id);
    delete decoder;
    decoder = new VideoDecoder();
    if (stop_flag.load() || frame_list.isEmpty())
        return false;
    const WZFrame &first = frame_list.first();
    if (!RecordingLayout::stream_selected(first.get_streamid(), id))
        return false;
    const QString name = RecordingLayout::decoder_name(first.get_content_type());
    if (name.isEmpty())
        return false;
    const std::string codec = name.toStdString();
    return decoder->open(codec) || decoder->open(codec);
}

bool WZAudioVideoFileReader::init_displayer_for_stream(const QString &id)
{
    info(QStringLiteral("init displayer for stream ") + id + QStringLiteral(" :: list size ") +
         QString::number(files.size()) + QStringLiteral(" :: interval ") + begin + QStringLiteral(" - ") + end);
    stream_id = id;
    // stream_id goes in by reference, so a fallback found in the seek file is what the decoder,
    // the probe and the later loop all use.
    if (read_seek_file(files, stream_id, begin, end, true).isEmpty()) {
        fail(QStringLiteral("init displayer for stream :: failed to read SEEK file"));
        return false;
    }
    if (!init_decoder_for_stream(stream_id)) {
        fail(QStringLiteral("init displayer for stream :: failed to init decoder"));
        return false;
    }
    // Blocks that can't be read are passed over here. The probe ends at the first block read, even
    // if the decoder gives no picture for it yet.
    for (int i = 0; i < frame_list.size(); ++i) {
        if (read_frame(true, i, stream_id)) {
            // The loop reads from block 0 again: a fresh decoder, so that the
            // probe's pictures neither come out twice nor swallow the first key.
            return init_decoder_for_stream(stream_id);
        }
    }
    fail(QStringLiteral("init displayer for stream :: failed to read first frame"));
    return false;
}

// Reads the block of one record and handles it by mode: kept as bytes, or decoded and queued. True
// means the block was read in full, not that a picture came out, since a decoder may need more
// blocks first. A record of another stream gives false.
bool WZAudioVideoFileReader::read_frame(bool probe, int index, const QString &id)
{
    if (index < 0) {
        warn(QStringLiteral("read frame :: invalid index"));
        return false;
    }
    if (frame_list.isEmpty()) {
        warn(QStringLiteral("read frame :: framelist empty"));
        return false;
    }
    if (index >= frame_list.size()) {
        warn(QStringLiteral("read frame :: index out of bounds"));
        return false;
    }
    const WZFrame &record = frame_list.at(index);
    if (!RecordingLayout::stream_selected(record.get_streamid(), id))
        return false;
    QFile data(record.get_filepath());
    if (!data.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("read frame :: Error Opening Video File ") + record.get_filepath());
        return false;
    }
    // Offset and size come from the index, so they are checked against the data file before memory
    // is taken. A block that ends exactly at the file's end passes. The upper limit also lets size
    // fit the int cast below.
    const qint64 offset = record.get_offset();
    const qint64 size = record.get_size();
    if (offset < 0 || size <= 0 || size > MaxBlockSize || offset + size > data.size() || !data.seek(offset)) {
        warn(QStringLiteral("read frame :: block outside the data file ") + record.get_filepath());
        return false;
    }
    QByteArray bytes = data.read(size);
    if (bytes.size() != size) {
        warn(QStringLiteral("read frame :: short read ") + record.get_filepath());
        return false;
    }
    if (raw_mode) {
        // Holds until the next raw read; a failed read leaves the previous block here.
        raw = std::move(bytes);
        return true;
    }
    if (!decoder)
        return true;
    AVFrame *picture = decoder->decode_frame(reinterpret_cast<const uint8_t *>(bytes.constData()), int(size), false);
    if (!picture)
        return true;
    if (probe) {
        info(QStringLiteral("read frame :: codecsize :") + QString::number(decoder->get_width()) + QStringLiteral("x") +
             QString::number(decoder->get_height()));
        return true;
    }
    auto *frame = new Frame();
    // Numbers follow blocks, not pictures: a block without a picture leaves a gap.
    frame->set_frame_id(next_frame_number);
    frame->set_avframe(picture);
    frame->set_width(decoder->get_width());
    frame->set_height(decoder->get_height());
    frame->set_pix_fmt(decoder->get_pix_fmt());
    frame->set_keyframe(decoder->is_keyframe());
    frame->set_frametag(record.get_timestamp().left(128));
    frame->set_time_text(record.get_camera_name().toUtf8().constData());
    frame->set_fps(-1.0);
    frame->set_drawoverlay(QString());
    // Refused only once stopped: the frame is nobody else's then.
    if (!frame_queue || !frame_queue->push(frame))
        delete frame;
    return true;
}

// Gives 1 at the end or after a stop, -1 when a block can't be read, and 0 when decoding has no
// queue. A failed block ends the loop, unlike in the probe.
int WZAudioVideoFileReader::read_all_frames()
{
    info(QStringLiteral("read all frames"));
    if (!frame_queue && !raw_mode) {
        fail(QStringLiteral("read all frames :: buffer is null"));
        return 0;
    }
    if (stop_flag.load())
        return 1;
    int i = 0;
    for (;;) {
        // No block is decoded before there is room for its picture.
        if (!raw_mode && !frame_queue->wait_for_room())
            return 1;
        if (i < frame_list.size()) {
            if (!read_frame(false, i, stream_id)) {
                fail(QStringLiteral("read all frames :: failed to read frame ") + QString::number(i));
                return -1;
            }
            ++next_frame_number;
            ++i;
        }
        if (stop_flag.load())
            return 1;
        if (i < frame_list.size())
            continue;
        // This list is done: the next files of the window, if any.
        if (read_files.size() >= files.size())
            return 1;
        if (read_seek_file(files, stream_id, begin, end, true).isEmpty()) {
            warn(QStringLiteral("read all frames :: failed to read seek & get frames"));
            return 1;
        }
        // The list now holds other records, so the index restarts; the frame numbers go on.
        i = 0;
        if (stop_flag.load())
            return 1;
    }
}

void WZAudioVideoFileReader::run()
{
    init_displayer_for_stream(stream_id);
    // The result is stored before the queue is closed, so whoever finds the queue closed can
    // already read it.
    result.store(read_all_frames());
    if (frame_queue)
        frame_queue->close();
}

// The flag ends the loops between blocks; stopping the queue is for a thread that waits for room
// in it. Nothing in this class clears the flag, so a stopped reader stays stopped.
void WZAudioVideoFileReader::stop()
{
    info(QStringLiteral("stop"));
    stop_flag.store(true);
    if (frame_queue)
        frame_queue->stop();
}
