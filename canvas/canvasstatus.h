#pragma once

#include "canvasptz.h"
#include "viewconfig.h"

#include <QGraphicsEllipseItem>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

class QPainter;
class QRectF;

// The texts a view shows over its picture and the state behind them: the
// time text, the header strip (time, frame and byte rates, loading, buffering), the error
// text, the PTZ status line, the centre mark and the snapshot label; the
// rates it counts and the frame times it publishes to the page. It reads the
// view through the function it is built with and paints with the painter it
// is handed. GUI thread only.
class CanvasStatus : public QObject
{
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // What the texts need of the view, read as they are made or drawn.
    struct View
    {
        const ViewConfig *config = nullptr;  // never null
        QSize widget;
        QRect picture;                       // where the last paint drew the picture
    };

    struct HeaderTexts
    {
        QString left;
        QString right;
        bool full_band = false;
    };

    explicit CanvasStatus(std::function<View()> view, QObject *parent = nullptr);

    // The time text shown: the last picture's, an error's or the snapshot
    // label; and the time of the last key picture.
    QString get_timestamp() const { return time_text; }
    void set_timestamp(const QString &text) { time_text = text; }
    QString get_keyframe_timestamp() const { return keyframe_time_text; }
    void set_keyframe_timestamp(const QString &text) { keyframe_time_text = text; }

    // The texts of the state.
    HeaderTexts status_header_texts() const;
    int osd_point_size() const;
    // A message made of words joined by '_' reads with spaces.
    static QString status_error_text(const QString &message);

    // The error text over the picture, dimmed or over black.
    void show_error(const QString &message, bool is_opacity);
    void clear_error() { error_on = false; }
    bool error_shown() const { return error_on; }
    const QString &error_text() const { return error_message; }
    bool error_background_black() const { return error_black; }
    // The text shown, empty without an error.
    QString get_error_text() const { return error_on ? error_message : QString(); }

    bool buffering_active() const { return buffering_on; }
    int buffering_percent() const { return buffered_percent; }
    // A picture arrived: buffering is over, its percentage stays.
    void clear_buffering() { buffering_on = false; }

    // The rates: bytes per second as the stream reports them, frames per
    // second as the pictures carry them, shown once per window.
    const QString &stream_speed() const { return speed_text; }
    QString published_speed() const;
    void receive_fps(double fps);
    double fps_received() const { return received_fps; }
    double fps_shown() const { return shown_fps; }
    double display_updates() const { return update_count; }
    // Outside a pause, a window of 1.101 s over takes the received rate as shown.
    void roll_fps_window(TimePoint now, bool paused);
    void restart_fps_window(TimePoint now) { fps_window_start = now; }

    // The time of a picture, published (time_published) when it changed as
    // the view's flags say; the time of an error text when it is one.
    void publish_time(const QString &previous, const QString &current);
    void publish_error_time(const QString &error);

    // Painting.
    void draw_status_header(QPainter *painter);
    void draw_ptz_status(QPainter *painter, const CanvasPtz::Message &message);
    void draw_error_text(QPainter *painter);
    void draw_centre_mark(QPainter *painter, bool native_ptz_usable, bool hold_started);
    // The circle of the last centre mark drawn for a usable native driver.
    const QGraphicsEllipseItem &centre_circle() const { return circle; }
    void draw_snapshot_label(QPainter *painter, int width);
    // Text anchored at a point by the alignment flags, bottom by default.
    static void draw_text_at(QPainter *painter, QPointF point, int flags, const QString &text,
                             QRectF *bounding = nullptr);
    static void draw_text_at(QPainter *painter, double x, double y, int flags, const QString &text,
                             QRectF *bounding = nullptr);

signals:
    // Something drawn changed.
    void changed();
    void time_published(QString timestamp, QString fps, QString speed);

public slots:
    void speed_receive(double speed);
    void buffering(bool is_buffering, double percentage);
    void display_update();

private:
    std::function<View()> view;
    QString time_text;
    QString keyframe_time_text;
    bool error_on = false;
    QString error_message;
    bool error_black = false;
    bool buffering_on = false;
    int buffered_percent = -1;
    double received_fps = 0;
    double shown_fps = 0;
    double update_count = 0;
    QString speed_text = QStringLiteral("0");
    TimePoint fps_window_start{};
    QGraphicsEllipseItem circle;
};
