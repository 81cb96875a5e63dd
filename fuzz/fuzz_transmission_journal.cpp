// Arbitrary bytes as the transmission journal file, read as the program reads
// it, and the resume decided from it with made-up surroundings (which files
// exist, which the program made, which origins are videos). The resume takes
// up every origin once, in the journal's order; a video still transcoding is
// transcoded again once its listed files are forgotten, and nothing of it is
// uploaded; every other listed file is queued once or found already sent, a
// picture's as a picture; only files the program made are deleted. A journal
// the program saves reads back the same. Edits on any entry do what they say.
#include "recordinglayout.h"
#include "resumeplan.h"
#include "transmissionjournal.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {
using Kind = ResumePlan::Step::Kind;

const QString kDir = QStringLiteral("/home/op/.Lumora/WZTRANSMISSION_FILES/");

bool is_video(const QString &origin)
{
    return origin.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)
        || origin.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive);
}

void check_plan(const TransmissionJournal &journal)
{
    const ResumePlan::Surroundings around{kDir, &is_video, [](const QString &p) { return (qHash(p) & 1) != 0; },
                                          [](const QString &p) { return p.startsWith(kDir) && (qHash(p) & 2) != 0; }};
    const QList<ResumePlan::Step> steps = ResumePlan::steps(journal, around);
    const QStringList origins = journal.origins();
    QStringList begun;
    QHash<QString, int> forgotten, queued, started, transcoded;
    TransmissionJournal after = journal;
    for (const ResumePlan::Step &step : steps) {
        if (!journal.contains(step.origin))
            __builtin_trap();
        switch (step.kind) {
        case Kind::Origin:
            begun << step.origin;
            break;
        case Kind::StopTranscoding:
            after.set_transcoding(step.origin, 0);
            break;
        case Kind::MarkSent:
            after.mark_file_sent(step.origin, step.file);
            break;
        case Kind::Delete: {
            if (!around.is_generated(step.file))
                __builtin_trap();
            bool listed = false;
            for (const QString &file : journal.waiting_list(step.origin))
                listed = listed || file == step.file || RecordingLayout::seek_path(file) == step.file;
            if (!listed)
                __builtin_trap();
            break;
        }
        case Kind::Forget:
            ++forgotten[step.origin];
            after.remove_file(step.origin, step.file);
            break;
        case Kind::Transcode:
            if (!is_video(step.origin) || !journal.is_transcoding(step.origin) || transcoded[step.origin]++)
                __builtin_trap();
            if (!after.waiting_list(step.origin).isEmpty())
                __builtin_trap();
            break;
        case Kind::AlreadySent:
            ++queued[step.origin];
            after.remove_file(step.origin, step.file);
            break;
        case Kind::SendImage:
        case Kind::SendRecording:
            if ((step.kind == Kind::SendImage) != TransmissionJournal::is_image_origin(step.origin))
                __builtin_trap();
            ++queued[step.origin];
            break;
        case Kind::StartUploads:
            ++started[step.origin];
            break;
        }
    }
    if (begun != origins)
        __builtin_trap();
    for (const QString &origin : origins) {
        const int listed = int(journal.waiting_list(origin).size());
        const bool again = journal.is_transcoding(origin) && is_video(origin);
        if (transcoded.value(origin) != (again ? 1 : 0))
            __builtin_trap();
        if (forgotten.value(origin) != (again ? listed : 0) || queued.value(origin) != (again ? 0 : listed))
            __builtin_trap();
        if (started.value(origin) != (!again && listed > 0 ? 1 : 0))
            __builtin_trap();
    }
}

void check_edits(const TransmissionJournal &journal)
{
    QStringList origins = journal.origins();
    origins << QStringLiteral("/v/new.mp4");
    const QString file = kDir + QStringLiteral("s_1_h/1_20240315_142600.wzvideo");
    TransmissionJournal j = journal;
    for (const QString &origin : origins) {
        j.add_file(origin, file, QStringLiteral("srv"), QStringLiteral("443"), QStringLiteral("CODE"),
                   QStringLiteral("2024-03-15 14:26:00"));
        if (!j.waiting_list(origin).contains(file) || !j.is_file_waiting(file))
            __builtin_trap();
        const QHash<QString, QString> p = j.parameters(origin);
        if (p.value(QStringLiteral("server")) != QLatin1String("srv") || j.stored_code(origin) != QLatin1String("CODE"))
            __builtin_trap();
        j.set_transcoding(origin, 1);
        if (!j.is_transcoding(origin))
            __builtin_trap();
        j.set_accepted_minute(origin, file, QStringLiteral("202403151426"));
        j.set_in_flight(origin, file, QStringLiteral("d1"));
        j.mark_file_sent(origin, file);
        if (j.accepted_minute(origin, file) != QLatin1String("202403151426") || j.in_flight(origin, file) != QLatin1String("d1")
            || !j.sent_files(origin).contains(file))
            __builtin_trap();
        j.set_in_flight(origin, file, QString());
        if (!j.in_flight(origin, file).isEmpty())
            __builtin_trap();
        j.set_transcoding(origin, 0);
        j.remove_file(origin, file);
        if (j.waiting_list(origin).contains(file) || !j.accepted_minute(origin, file).isEmpty())
            __builtin_trap();
    }
    // Saved and read again, the journal is the same.
    bool unreadable = false;
    const QJsonDocument back = TransmissionJournal::parse(j.document().toJson(QJsonDocument::Indented), &unreadable);
    if (unreadable || TransmissionJournal(back.object()).root() != j.root())
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bool unreadable = false;
    const QJsonDocument document = TransmissionJournal::parse(bytes, &unreadable);
    if (unreadable && !document.isNull())
        __builtin_trap();
    const TransmissionJournal journal(document.object());
    check_plan(journal);
    check_edits(journal);
    return 0;
}
