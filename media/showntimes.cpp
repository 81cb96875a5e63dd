/*
 * Remembers the time texts of shown pictures and turns one back into a request that starts
 * playback there. note and note_if_new store the texts, resume_point chooses one, and all of them
 * share one mutex; rewrite_starttime is static and works on its arguments alone.
 */
#include "showntimes.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QStringList>

void ShownTimes::note(const QString &time_text, bool keyframe)
{
    QMutexLocker lock(&m_mutex);
    m_last_time_text = time_text;
    if (keyframe)
        m_last_keyframe_time_text = time_text;
}

bool ShownTimes::note_if_new(const QString &time_text, int frame_id, bool keyframe)
{
    // One lock spans the comparison and the store, so no other picture can be noted between them.
    QMutexLocker lock(&m_mutex);
    // A repeated time text is a duplicate only for the same frame: streams
    // without (or with repeated) time stamps still play.
    if (time_text == m_last_time_text && frame_id == m_last_frame_id)
        return false;
    m_last_time_text = time_text;
    if (keyframe)
        m_last_keyframe_time_text = time_text;
    m_last_frame_id = frame_id;
    return true;
}

QString ShownTimes::get_last_keyframe_time_text() const
{
    QMutexLocker lock(&m_mutex);
    return m_last_keyframe_time_text;
}

QString ShownTimes::resume_point(bool *keyframe) const
{
    QMutexLocker lock(&m_mutex);
    *keyframe = !m_last_keyframe_time_text.isEmpty();
    // Before any picture both texts are empty: the result is empty and *keyframe is false.
    if (!*keyframe && !m_last_time_text.isEmpty())
        return m_last_time_text;
    return m_last_keyframe_time_text;
}

QString ShownTimes::rewrite_starttime(const QString &request, const QString &time_text)
{
    if (time_text.isEmpty())
        return request;
    const QStringList items = request.split(QLatin1Char('&'));
    QString item;
    // No early exit: the last matching item wins.
    for (const QString &candidate : items) {
        if (candidate.contains(QLatin1String("starttime")))
            item = candidate;
    }
    if (item.isEmpty())
        return request;
    // The digits are written back as read: no time zone takes part.
    const QDateTime parsed(QDate::fromString(time_text.left(10), QStringLiteral("yyyy-MM-dd")),
                           QTime::fromString(time_text.mid(11), QStringLiteral("HH:mm:ss.zzz")), Qt::UTC);
    // Milliseconds are dropped, so 10:20:30.123 ends as 102030. A text that does not parse gives
    // no digits and leaves the request unchanged.
    const QString digits = parsed.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (digits.isEmpty())
        return request;
    QString result = request;
    result.replace(item, QStringLiteral("starttime=") + digits);
    return result.isEmpty() ? request : result;
}
