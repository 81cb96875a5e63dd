#pragma once

#include "transmissionjournal.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// What the transmission tab takes up again from the journal when it is built,
// step by step in the order the steps are to be done. Decided from the journal
// and from what the surroundings tell of the files, before anything runs; the
// journal edits of the steps are followed on a copy, so that a step reads the
// journal as the steps before it left it.
class ResumePlan
{
public:
    struct Step
    {
        enum class Kind {
            Origin,          // an origin of the journal begins (logged)
            StopTranscoding, // its flag stayed up, but it is not a video: sent as it is
            MarkSent,        // the destination holds this minute file whole
            Delete,          // a file that the transcode makes again
            Forget,          // the file leaves the origin's entry
            Transcode,       // the origin is transcoded again from its start
            AlreadySent,     // its upload ended just before the stop; forgotten
            SendImage,       // queued for upload as a picture
            SendRecording,   // queued for upload; file is the base path, without ".wzvideo"
            StartUploads,    // the head of the upload queue starts
        };
        Kind kind;
        QString origin;
        QString file;
    };

    struct Surroundings
    {
        QString transmission_dir;
        // A source that the transcode queue takes as a video.
        std::function<bool(const QString &origin)> is_video;
        std::function<bool(const QString &path)> exists;
        // A file the program made for upload (only those are ever deleted).
        std::function<bool(const QString &path)> is_generated;
    };

    static QList<Step> steps(TransmissionJournal journal, const Surroundings &around);
};
