#include "resumeplan.h"

#include "recordinglayout.h"

#include <QSet>

QList<ResumePlan::Step> ResumePlan::steps(TransmissionJournal journal, const Surroundings &around)
{
    using Kind = Step::Kind;
    QList<Step> out;
    // Deleted by an earlier step: gone for the steps after it.
    QSet<QString> deleted;
    auto exists = [&](const QString &path) { return !deleted.contains(path) && around.exists(path); };
    auto generated = [&](const QString &path) { return !deleted.contains(path) && around.is_generated(path); };

    for (const QString &origin : journal.origins()) {
        out.append({Kind::Origin, origin, {}});
        bool transcoding = journal.is_transcoding(origin);
        const QStringList waiting = journal.waiting_list(origin);
        // Only a video is transcoded again; a recording or an image whose
        // entry was cut short before its flag went down is sent as it is.
        if (transcoding && !around.is_video(origin)) {
            out.append({Kind::StopTranscoding, origin, {}});
            journal.set_transcoding(origin, 0);
            transcoding = false;
        }
        if (transcoding) {
            const QStringList sent = journal.sent_files(origin);
            for (const QString &file : waiting) {
                if (sent.contains(file)) {
                    out.append({Kind::MarkSent, origin, file});
                    journal.mark_file_sent(origin, file);
                }
                for (const QString &made : {file, RecordingLayout::seek_path(file)}) {
                    if (!made.isEmpty() && generated(made)) {
                        out.append({Kind::Delete, origin, made});
                        deleted.insert(made);
                    }
                }
                out.append({Kind::Forget, origin, file});
                journal.remove_file(origin, file);
            }
            out.append({Kind::Transcode, origin, {}});
            continue;
        }
        if (waiting.isEmpty())
            continue;
        const bool image = TransmissionJournal::is_image_origin(origin);
        for (const QString &file : waiting) {
            // The destination took it and its files are gone; only the
            // journal had not heard yet.
            const QString made = image ? origin : file;
            if (made.startsWith(around.transmission_dir) && !exists(made)
                && (!journal.accepted_minute(origin, made).isEmpty() || !journal.in_flight(origin, made).isEmpty())) {
                out.append({Kind::AlreadySent, origin, file});
                journal.remove_file(origin, file);
                continue;
            }
            if (image) {
                out.append({Kind::SendImage, origin, file});
            } else {
                // The journal holds the file as it lies on disk, its suffix in any case.
                const QString base = RecordingLayout::file_kind(file) == RecordingLayout::FileKind::Video
                                         ? RecordingLayout::with_suffix(file, QString())
                                         : file;
                out.append({Kind::SendRecording, origin, base});
            }
        }
        out.append({Kind::StartUploads, origin, {}});
    }
    return out;
}
