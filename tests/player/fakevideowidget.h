/*
 * Records what the scenes ask of the player controller and returns canned answers, so a test can
 * check both directions without an engine. A test fills the data properties, emits signals such as
 * dataChanged by hand, then reads `calls` or argsOf. Commands go through log(), which appends one
 * line and emits callsChanged. The const queries answer straight from the members and leave no
 * line.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>

// Stands in for the player controller under the scenes: answers with the data
// a test gives it and writes every call it receives, with its argument, to
// `calls` ("set_wzstream_reader_read_timestamp 120000"). Its signals are
// those of the controller; a test emits them by calling them.
class FakeVideoWidget : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
    Q_PROPERTY(QVariantList timestamps MEMBER m_timestamps)
    Q_PROPERTY(QVariantList tags MEMBER m_tags)
    Q_PROPERTY(QVariantList alarms MEMBER m_alarms)
    Q_PROPERTY(QVariantList previews MEMBER m_previews)
    Q_PROPERTY(QStringList streams MEMBER m_streams)
    Q_PROPERTY(QStringList days MEMBER m_days)
    Q_PROPERTY(QString selectedDate MEMBER m_selectedDate)
    Q_PROPERTY(QString selectedCamera MEMBER m_selectedCamera)
    Q_PROPERTY(int readMs MEMBER m_readMs)
    Q_PROPERTY(QString thumbnail MEMBER m_thumbnail)
public:
    using QObject::QObject;

    QStringList calls() const { return m_calls; }
    Q_INVOKABLE void clearCalls() { m_calls.clear(); emit callsChanged(); }
    // The calls whose name is name, as their arguments.
    Q_INVOKABLE QStringList argsOf(const QString &name) const
    {
        // One entry comes out per matching call, in call order, so the size of the list is also
        // the number of calls.
        QStringList out;
        for (const QString &c : m_calls) {
            // The blank after the name keeps longer names out: "set_selected" does not match
            // "set_selected_date 2024-03-12". A call without argument yields an empty string,
            // since mid() then starts past the end.
            if (c == name || c.startsWith(name + QLatin1Char(' ')))
                out << c.mid(name.size() + 1);
        }
        return out;
    }

    Q_INVOKABLE QStringList get_available_days(QString root) { log("get_available_days", root); return m_days; }
    Q_INVOKABLE QString selected_date() const { return m_selectedDate; }
    Q_INVOKABLE QString selected_camera() const { return m_selectedCamera; }
    Q_INVOKABLE void set_selected_date(QString date) { log("set_selected_date", date); m_selectedDate = date; }
    // Only the request is noted. The answer comes when the test emits camerasForDateReady or
    // camerasForDateError, which lets it choose the moment and the outcome.
    Q_INVOKABLE void get_cameras_for_date_async(QString date) { log("get_cameras_for_date_async", date); }
    Q_INVOKABLE void set_selected_camera(QString camera)
    {
        // The line is logged before the member changes, so a handler of callsChanged still reads
        // the previous camera from selected_camera().
        log("set_selected_camera", camera);
        m_selectedCamera = camera;
    }
    Q_INVOKABLE QList<qint64> day_timestamp_list() const
    {
        QList<qint64> out;
        // Values set from QML arrive as variants of various types; one that does not convert to a
        // number becomes 0.
        for (const QVariant &v : m_timestamps)
            out << v.toLongLong();
        return out;
    }
    Q_INVOKABLE QVariantList day_alarm_list_string() const { return m_alarms; }
    Q_INVOKABLE QVariantList day_tags_list_string() const { return m_tags; }
    Q_INVOKABLE QVariantList day_preview_list_string() const { return m_previews; }
    Q_INVOKABLE void set_wzstream_reader_read_timestamp(QString timestamp)
    {
        log("set_wzstream_reader_read_timestamp", timestamp);
    }
    Q_INVOKABLE int get_current_read_time_is_ms() const { return m_readMs; }
    Q_INVOKABLE void pause_button() { log("pause_button"); }
    Q_INVOKABLE void start_button() { log("start_button"); }
    Q_INVOKABLE void snapshot_full_button() { log("snapshot_full_button"); }
    Q_INVOKABLE void previous_frame_button() { log("previous_frame_button"); }
    Q_INVOKABLE void next_frame_button() { log("next_frame_button"); }
    Q_INVOKABLE void set_playback_rate(int rate) { log("set_playback_rate", QString::number(rate)); }
    Q_INVOKABLE void check_integrity() { log("check_integrity"); }
    Q_INVOKABLE void video_export() { log("video_export"); }
    Q_INVOKABLE QString get_alarm_thumbnail_path(QString datetime) const
    {
        // The property is a pattern with a %1 marker: "/tmp/%1.jpg" and "101500" give
        // "/tmp/101500.jpg". An empty pattern means no thumbnail and skips arg(), which would warn
        // about a missing marker.
        return m_thumbnail.isEmpty() ? QString() : m_thumbnail.arg(datetime);
    }
    Q_INVOKABLE QStringList get_videostreams_list() const { return m_streams; }
    Q_INVOKABLE void set_selected_videostream(int id) { log("set_selected_videostream", QString::number(id)); }
    Q_INVOKABLE void open_alarm_popup(QString path) { log("open_alarm_popup", path); }
    Q_INVOKABLE void regenerate_index() { log("regenerate_index"); }
    Q_INVOKABLE bool is_korvane_directory(QString directory) const
    {
        // Only the last path component counts: "/data/korvane_0a1b" passes, while
        // "/data/korvane_0a1b/" fails because its last section is empty.
        return directory.section(QLatin1Char('/'), -1).startsWith(QLatin1String("korvane_"));
    }

signals:
    void callsChanged();
    // From here on the class itself emits nothing; these signals fire only when a test calls them.
    void dataChanged();
    void timeChanged();
    void startRead();
    void updateStreams();
    void camerasForDateReady(QStringList cameras);
    void camerasForDateError(QString message);
    void startIndexGeneration();
    void indexGenerated();
    void indexFailed();
    void openExportRequested();

private:
    void log(const QString &name)
    {
        m_calls << name;
        emit callsChanged();
    }
    void log(const QString &name, const QString &arg)
    {
        // Just the first blank separates name and argument, so an argument with blanks, such as
        // "Entrée Nord", comes back whole from argsOf.
        m_calls << name + QLatin1Char(' ') + arg;
        emit callsChanged();
    }

    QStringList m_calls;
    // Their properties have no NOTIFY signal: a binding on them does not refresh by itself, so
    // they are best set before dataChanged is emitted.
    QVariantList m_timestamps, m_tags, m_alarms, m_previews;
    QStringList m_streams, m_days;
    QString m_selectedDate, m_selectedCamera, m_thumbnail;
    int m_readMs = 0;
};
