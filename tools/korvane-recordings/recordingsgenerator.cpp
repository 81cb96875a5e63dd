/*
 * Turns a day plan into a folder tree of recordings and returns a RecDay describing what it
 * planned to write. For each minute and camera, add_day gets encoded blocks from RecEncoder, joins
 * them into one data file and writes one seek line per block in the same order. Pictures, camera
 * index files and tags follow, sharing the base name or folder of the recording. The journal comes
 * last, because it hashes the finished files found on disk. The static helpers also work alone,
 * for writing single lines, sound files or journals.
 */
#include "recordingsgenerator.h"

#include "encrypt.h"
#include "lumora_build_config.h"
#include "recencoder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace {

const QString kStandard = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// Creates the missing folders first, since QFile does not, and counts a short write as a failure.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Success is exactly 1 from encryptToFile; the path goes through encodeName because it is handed
// over as a plain char string.
bool write_encrypted(const QString &path, const QByteArray &plain)
{
    QDir().mkpath(QFileInfo(path).path());
    return Encrypt().encryptToFile(plain, QFile::encodeName(path).constData()) == 1;
}

// A content type set in the plan wins over the codec, even in a minute whose codec differs.
QString content_type_of(const RecCameraPlan &camera)
{
    if (!camera.content_type.isEmpty())
        return camera.content_type;
    switch (camera.codec) {
    case RecCodec::H264:
        return QStringLiteral("frame/h264");
    case RecCodec::MPEG4:
        return QStringLiteral("frame/mpeg4");
    case RecCodec::MJPEG:
        return QStringLiteral("frame/jpeg");
    }
    return QString();
}

QImage picture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The seed picks the hue, so equal seeds give equal colours: seed 1 gives 47, seed 8 gives 376
    // % 360 = 16.
    image.fill(QColor::fromHsv((seed * 47) % 360, 160, 200));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // drawRect draws its right and bottom edges one pixel beyond the rectangle's own, hence -3
    // against 2: at width 160 the edges fall on columns 2 and 157, two pixels in from either side.
    painter.drawRect(image.rect().adjusted(2, 2, -3, -3));
    painter.drawLine(0, 0, size.width(), size.height());
    return image;
}

bool write_jpeg(const QString &path, QSize size, int seed)
{
    QDir().mkpath(QFileInfo(path).path());
    return picture(size, seed).save(path, "JPG", 80);
}

} // namespace

QStringList RecDay::video_paths() const
{
    QStringList out;
    for (const RecFile &file : files) {
        if (!file.audio)
            out.append(file.data_path);
    }
    return out;
}

// Makes the root absolute, so that every path built from it, including those in the journal, is
// absolute too.
RecordingsGenerator::RecordingsGenerator(const QString &parent, const QString &root_name)
    : root_folder(QDir(parent).absoluteFilePath(root_name))
{
    QDir().mkpath(root_folder);
}

QString RecordingsGenerator::camera_name(const RecCameraPlan &camera)
{
    return camera.name.isEmpty() ? QStringLiteral("Caméra %1").arg(camera.id) : camera.name;
}

// Gives for example "20240312101500200:video1:frame/h264:160x120:0:812". The offset is not
// written: a block starts where the byte counts of the lines before it add up to, so lines must
// keep the order of the data. The byte count stays last, where RecFaults::byte_count_text replaces
// it.
QByteArray RecordingsGenerator::video_line(const RecBlock &block)
{
    return block.timestamp.toLatin1() + ':' + block.stream.toLatin1() + ':' + block.content_type.toUtf8() + ':'
           + QByteArray::number(block.size.width()) + 'x' + QByteArray::number(block.size.height()) + ':'
           + (block.key ? '1' : '0') + ':' + QByteArray::number(block.bytes) + '\n';
}

// The same fields as a picture line without size and key flag, again with the byte count last.
QByteArray RecordingsGenerator::audio_line(const RecBlock &block)
{
    return block.timestamp.toLatin1() + ':' + block.stream.toLatin1() + ':' + block.content_type.toUtf8() + ':'
           + QByteArray::number(block.bytes) + '\n';
}

bool RecordingsGenerator::write_sound(const QString &path, const QList<QByteArray> &blocks,
                                      const QStringList &timestamps)
{
    QDir().mkpath(QFileInfo(path).path());
    QByteArray data;
    QByteArray seek;
    for (int i = 0; i < blocks.size(); ++i) {
        // A block without a timestamp gets an empty one, and surplus timestamps are ignored. The
        // offset is the data size before this block is appended.
        const RecBlock block{timestamps.value(i), QStringLiteral("audio1"), QStringLiteral("audio/aac"), QSize(), false,
                             data.size(), blocks.at(i).size()};
        seek += audio_line(block);
        data += blocks.at(i);
    }
    QFile d(path);
    const QFileInfo info(path);
    // completeBaseName drops just the last suffix, so a name with further dots keeps them.
    QFile s(info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".wzaudioseek"));
    return d.open(QIODevice::WriteOnly) && d.write(data) == data.size() && s.open(QIODevice::WriteOnly)
        && s.write(seek) == seek.size();
}

// Encodes text as Base64, reverses it and swaps each character for the one at the same place in
// the scrambled alphabet. Returns an empty array when no filler length gives a usable encoding.
QByteArray RecordingsGenerator::old_format_line(const QString &prefix, const QString &text)
{
    // Must hold at least as many characters as kStandard, because positions found there are used
    // as indexes here.
    static const QString scrambled = QStringLiteral(LUMORA_OLD_LINE_ALPHABET);
    // The decoding drops "+" and "/": a leading filler part moves the text
    // until its Base64 holds neither.
    for (int pad = 0; pad < 200; ++pad) {
        // Base64 works on groups of three bytes, so the filler length decides how the text is cut.
        // With pad 1 the filler is "z=z|", four bytes, and the text starts one byte into a group.
        // The filler has the form of one more key=value field before the "|" separator.
        const QString padded = pad == 0 ? text : QStringLiteral("z=") + QString(pad, QLatin1Char('z')) + QLatin1Char('|') + text;
        QString encoded = QString::fromLatin1(padded.toUtf8().toBase64(QByteArray::OmitTrailingEquals));
        if (encoded.contains(QLatin1Char('+')) || encoded.contains(QLatin1Char('/')))
            continue;
        // The order matters to a decoder, which has to swap the characters back and then reverse
        // them again.
        std::reverse(encoded.begin(), encoded.end());
        QString out;
        for (const QChar c : std::as_const(encoded))
            out.append(scrambled.at(kStandard.indexOf(c)));
        return prefix.toUtf8() + '_' + out.toLatin1() + '\n';
    }
    return QByteArray();
}

// Returns lowercase hex, or an empty string when the file cannot be opened; write_journal still
// writes an entry for such a file.
QString RecordingsGenerator::sha256_of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

bool RecordingsGenerator::write_journal_text(const QString &day_folder, const QByteArray &json)
{
    return write_encrypted(day_folder + QStringLiteral("/hash.json"), json);
}

bool RecordingsGenerator::write_journal(const QString &day_folder, const QStringList &files)
{
    const QString day = QDir(day_folder).absolutePath();
    // The date is the name of the day folder, as add_day forms it: "2024-03-12".
    const QString date = QFileInfo(day).fileName();
    QJsonArray entries;
    for (const QString &path : files) {
        const QString relative = QDir(day).relativeFilePath(path);
        // The first folder below the day is the time: "101500/1_20240312_101500.wzvideo" gives
        // "101500". A file directly in the day folder gets an empty time.
        const QString time = relative.contains(QLatin1Char('/')) ? relative.section(QLatin1Char('/'), 0, 0) : QString();
        entries.append(QJsonObject{{QStringLiteral("file"), QFileInfo(path).fileName()},
                                   {QStringLiteral("date"), date},
                                   {QStringLiteral("time"), time},
                                   {QStringLiteral("absolutepath"), path},
                                   {QStringLiteral("path"), relative},
                                   {QStringLiteral("sha256"), sha256_of(path)}});
    }
    return write_journal_text(day, QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

// Camera ids must differ within a plan, since they alone tell apart the files of one time folder.
// Results of the single writes are not passed on: the returned RecDay lists a path whether or not
// its write succeeded.
RecDay RecordingsGenerator::add_day(const RecDayPlan &plan)
{
    RecDay day;
    day.date = plan.date;
    day.folder = root_folder + QLatin1Char('/') + plan.date.toString(QStringLiteral("yyyy-MM-dd"));
    QDir().mkpath(day.folder);
    const QString date_text = plan.date.toString(QStringLiteral("yyyyMMdd"));
    const int frames = plan.fps * plan.seconds;

    for (int m = 0; m < plan.minutes; ++m) {
        // The plan has to end before midnight: QTime wraps round there, while the date stays that
        // of the plan.
        const QTime start = plan.start.addSecs(60 * m);
        const QString time_text = start.toString(QStringLiteral("HHmmss"));
        const QString folder = day.folder + QLatin1Char('/') + time_text;
        const QDateTime begin(plan.date, start);

        for (const RecCameraPlan &camera : plan.cameras) {
            day.cameras.insert(camera.id, camera_name(camera));
            const QString base = folder + QStringLiteral("/%1_%2_%3").arg(camera.id).arg(date_text, time_text);

            // Pictures of every stream, interleaved frame by frame.
            RecFile video;
            video.data_path = base + QStringLiteral(".wzvideo");
            video.seek_path = base + QStringLiteral(".wzseek");
            video.camera = camera.id;
            // Overrides are looked up by minute index; a minute without one falls back to the
            // camera's own codec and streams.
            const RecCodec codec = camera.codec_at.value(m, camera.codec);
            const QList<int> stream_ids = camera.streams_at.value(m, camera.streams);
            // A copy with this minute's codec, so that content_type_of names the codec really used
            // without changing the plan.
            RecCameraPlan minute_camera = camera;
            minute_camera.codec = codec;
            video.codec = codec;
            QList<QList<RecEncoder::Picture>> streams;
            QList<QSize> sizes;
            for (int s = 0; s < stream_ids.size(); ++s) {
                // Dividing before multiplying keeps both sides of the smaller streams even:
                // 160x120 gives 80x60, and a width of 162 gives 80, not 81.
                const QSize size = s == 0 ? plan.size : QSize(plan.size.width() / 4 * 2, plan.size.height() / 4 * 2);
                sizes.append(size);
                streams.append(RecEncoder::pictures(codec, size, plan.fps, frames, plan.gop));
            }
            QByteArray data;
            QByteArray seek;
            for (int i = 0; i < frames; ++i) {
                // Counted from the start of the minute, so rounding does not add up: at 30 fps the
                // pictures lie at 0, 33, 66 and 100 ms. Streams share the stamp of a picture
                // number.
                const QString stamp = begin.addMSecs(qint64(i) * 1000 / plan.fps).toString(QStringLiteral("yyyyMMddHHmmsszzz"));
                for (int s = 0; s < streams.size(); ++s) {
                    // A stream with fewer pictures than asked for ends early while the others go
                    // on.
                    if (i >= streams.at(s).size())
                        continue;
                    const RecEncoder::Picture &p = streams.at(s).at(i);
                    // Built before the bytes are appended, because data.size() is then this
                    // block's offset.
                    RecBlock block{stamp, QStringLiteral("video%1").arg(stream_ids.at(s)), content_type_of(minute_camera),
                                   sizes.at(s), p.key, data.size(), p.bytes.size()};
                    data += p.bytes;
                    seek += video_line(block);
                    video.blocks.append(block);
                }
            }
            write_file(video.data_path, data);
            write_file(video.seek_path, seek);
            day.files.append(video);

            if (camera.audio) {
                RecFile audio;
                audio.data_path = base + QStringLiteral(".wzaudio");
                audio.seek_path = base + QStringLiteral(".wzaudioseek");
                audio.camera = camera.id;
                audio.audio = true;
                QByteArray sound;
                QByteArray sound_seek;
                const QList<QByteArray> pieces =
                    plan.sound == RecSound::Beeps ? RecEncoder::beeps(plan.seconds) : RecEncoder::sound(plan.seconds);
                for (int k = 0; k < pieces.size(); ++k) {
                    // Each piece holds one second of sound, so its index is also its distance in
                    // seconds from the start.
                    RecBlock block{begin.addSecs(k).toString(QStringLiteral("yyyyMMddHHmmsszzz")), QStringLiteral("audio1"),
                                   QStringLiteral("audio/aac"), QSize(), false, sound.size(), pieces.at(k).size()};
                    sound += pieces.at(k);
                    sound_seek += audio_line(block);
                    audio.blocks.append(block);
                }
                write_file(audio.data_path, sound);
                write_file(audio.seek_path, sound_seek);
                day.files.append(audio);
            }

            if (plan.previews) {
                // Both previews take the camera id as seed, which gives a camera the same colour
                // in every time folder.
                for (const char *suffix : {"_preview.jpg", "_videopreview.jpg"}) {
                    const QString path = base + QLatin1String(suffix);
                    write_jpeg(path, QSize(64, 48), camera.id);
                    day.previews.append(path);
                }
            }
            for (int a = 0; a < camera.alarms; ++a) {
                // Alarms lie one second apart and are numbered from 100: with alarm_second 5,
                // camera 1 gets 1_100 at second 5 and 1_101 at second 6.
                const QString alarm = folder + QStringLiteral("/%1_%2_%3_%4").arg(camera.id).arg(100 + a).arg(date_text,
                                          start.addSecs(plan.alarm_second + a).toString(QStringLiteral("HHmmss")));
                write_jpeg(alarm + QStringLiteral(".jpg"), plan.size, camera.id + a);
                // Uses the seed of the full picture, so the two match in colour; 160x120 shrinks
                // to 40x30.
                write_jpeg(alarm + QStringLiteral("-thumb.jpg"), plan.size / 4, camera.id + a);
                day.alarms.append(alarm + QStringLiteral(".jpg"));
                day.thumbnails.append(alarm + QStringLiteral("-thumb.jpg"));
            }
            if (plan.nfo == RecNfoForm::Camera || plan.nfo == RecNfoForm::Both) {
                // nfo_id can make the id inside the file differ from the one in its name. The day
                // index and the old form ignore it.
                const QJsonObject object{{QStringLiteral("cam_id"), camera.nfo_id == -1 ? camera.id : camera.nfo_id},
                                         {QStringLiteral("cam_name"), camera_name(camera)}};
                const QString path = base + QStringLiteral(".wznfo");
                write_encrypted(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
                day.nfo_files.append(path);
            } else if (plan.nfo == RecNfoForm::Old) {
                const QString path = base + QStringLiteral(".wznfo");
                // Written as it is, without the encryption that the JSON forms get.
                write_file(path, old_format_line(QStringLiteral("nfo"), QStringLiteral("id=%1|name=%2").arg(camera.id).arg(camera_name(camera))));
                day.nfo_files.append(path);
            }
            if (plan.tags) {
                const QJsonObject tag{{QStringLiteral("tag_id"), QStringLiteral("t%1%2").arg(camera.id).arg(time_text)},
                                      {QStringLiteral("tag_cam_id"), camera.id},
                                      {QStringLiteral("tag_user_id"), QStringLiteral("7")},
                                      {QStringLiteral("tag_datetime"), begin.toString(plan.tag_time_format)},
                                      {QStringLiteral("tag_name"), QStringLiteral("Repère %1").arg(camera.id)},
                                      {QStringLiteral("tag_description"), QStringLiteral("Passage devant la caméra")},
                                      {QStringLiteral("tag_created_at"), begin.toString(Qt::ISODate)},
                                      {QStringLiteral("file_encoded_at"), begin.toString(Qt::ISODate)}};
                const QString path = base + QStringLiteral(".wztag");
                write_encrypted(path, QJsonDocument(tag).toJson(QJsonDocument::Compact));
                day.tag_files.append(path);
            }
        }
    }

    if (plan.nfo == RecNfoForm::Day || plan.nfo == RecNfoForm::Both) {
        QJsonArray cameras;
        for (const RecCameraPlan &camera : plan.cameras)
            cameras.append(QJsonObject{{QStringLiteral("cam_id"), camera.id}, {QStringLiteral("cam_name"), camera_name(camera)}});
        const QString path = day.folder + QStringLiteral("/index.wznfo");
        write_encrypted(path, QJsonDocument(QJsonObject{{QStringLiteral("cameras"), cameras}}).toJson(QJsonDocument::Compact));
        day.nfo_files.append(path);
    }

    if (plan.journal) {
        // Every downloaded file: what lies in the time folders.
        QStringList files;
        // Read from disk rather than from the RecDay, so files left in this day folder by an
        // earlier call are journalled as well.
        QDirIterator it(day.folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Skips files directly in the day folder, such as index.wznfo and an earlier
            // hash.json.
            if (QFileInfo(path).path() != day.folder)
                files.append(path);
        }
        // The iterator promises no order; sorting makes the journal and journalled repeatable.
        files.sort();
        write_journal(day.folder, files);
        day.journal = day.folder + QStringLiteral("/hash.json");
        day.journalled = files;
    }
    return day;
}
