#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class LiveStream;
class QTimer;

// The run state of one view and its steering: start and end of its stream,
// pause, the player's own display, the view's place in the live-canvas count,
// the first paint still to come and its retries, and the stream's picture size.
// The view hands it its stream and what it needs of the view. GUI thread only.
class CanvasRun : public QObject
{
    Q_OBJECT
public:
    // What the steering needs of the view.
    struct Hooks
    {
        // The name the view logs with.
        std::function<QString()> log_name;
        // Asks for a paint.
        std::function<void()> repaint;
        // Starts the picture state over, as for a new stream.
        std::function<void()> restart_picture;
        // Shows an error over the picture: its time text, its message, dimmed or not.
        std::function<void(QString, QString, bool)> show_error;
    };

    CanvasRun(LiveStream *live, Hooks hooks, QObject *parent = nullptr);

    bool is_paused() const { return paused; }
    // The pause flag alone, the stream untouched (a hidden or shown view).
    void mark_paused(bool value) { paused = value; }
    bool is_ending() const { return ending; }
    // Stops the ending timer, then stores the flag.
    void update_ending(bool value);
    void set_stream_start(bool start);
    void set_stream_ended(bool ended);
    void set_ending();
    bool is_stream_start() const { return stream_start != 0; }
    void set_player_display();
    bool is_player_display() const { return player_display != 0; }

    // The next paint starts the stream.
    bool is_initial_repaint() const { return initial_repaint; }
    void set_initial_repaint(bool value) { initial_repaint = value; }
    // Counts one more wait for a place in a limited kiosk; false once they are spent.
    bool take_go_retry();

    // The view's place in the live-canvas count: taken and left once.
    void raise_live_count();
    void lower_live_count();

    int get_codec_width() const { return codec_width; }
    int get_codec_height() const { return codec_height; }
    QSize codec_size() const { return QSize(codec_width, codec_height); }

signals:
    void send_status_message(QString message);
    // The stream's picture size was stored.
    void codec_size_set(QSize size);

public slots:
    void timerEnding();
    void checkEnding();
    void setPause();
    void setStart();
    void go();
    void setup_codecSize(int w, int h);
    void codec_resize(int w, int h);

private:
    void log_info(const QString &step) const;
    void stop_ending_timer();

    LiveStream *live = nullptr;
    Hooks hooks;
    QTimer *ending_timer = nullptr;
    int go_retries = 0;
    bool paused = false;
    bool initial_repaint = true;
    bool ending = false;
    unsigned char stream_start = 1;
    unsigned char player_display = 0;
    // This view is in the live-canvas count; it leaves it once.
    bool live_counted = false;
    int codec_width = -1;
    int codec_height = -1;
};
