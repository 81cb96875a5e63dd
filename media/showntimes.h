#pragma once

#include <QMutex>
#include <QString>

// The time texts of the pictures a view was given: the last one, and the last
// key frame's, where a playback stream resumes when it starts again. Written
// on the thread that hands the pictures over, read on the GUI thread.
class ShownTimes
{
public:
    // A picture given to the view.
    void note(const QString &time_text, bool keyframe);
    // A paced picture about to be given: false for a duplicate (the same time
    // text for the same frame id as the last one), which is not noted.
    bool note_if_new(const QString &time_text, int frame_id, bool keyframe);
    QString get_last_keyframe_time_text() const;
    // Where a playback resumes: the last key frame's text when there is one
    // (*keyframe true), otherwise the last text.
    QString resume_point(bool *keyframe) const;

    // The request with its "starttime" item set to the time text's 14 digits.
    static QString rewrite_starttime(const QString &request, const QString &time_text);

private:
    mutable QMutex m_mutex;
    QString m_last_time_text;
    QString m_last_keyframe_time_text;
    int m_last_frame_id = -1;
};
