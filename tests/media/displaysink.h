#pragma once

#include "frame.h"
#include "new_display_thread.h"

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

extern "C" {
#include <libavutil/buffer.h>
}

// Stands where the canvas will: takes what a display thread sends, frees what
// it must (consumed Frames, buffer references) and, when painting is on,
// reports each picture painted at once.
class DisplaySink : public QObject
{
    Q_OBJECT
public:
    struct Shown
    {
        int frame_id;
        int width;
        int height;
        QString timestamp;
        bool keyframe;
        qint64 at;  // sink clock
        bool held;
        QString drawoverlay;
        QByteArray md5;  // of the picture's rows, as ffmpeg -f framemd5 sums BGRA
    };

    explicit DisplaySink(new_display_thread *display, std::function<qint64()> clock = {}, bool paint = true)
        : m_display(display), m_clock(std::move(clock)), m_paint(paint)
    {
        connect(display, &new_display_thread::set_display_frame, this, &DisplaySink::on_frame);
        connect(display, &new_display_thread::release_display_buf, this, [this](AVBufferRef *buf) {
            if (buf) {
                av_buffer_unref(&buf);
                ++released;
            }
        });
        connect(display, &new_display_thread::delete_consumed_frame, this, [this](Frame *f) {
            delete f;
            ++consumed;
        });
        connect(display, &new_display_thread::send_buffering, this,
                [this](bool on, double p) { buffering << QStringLiteral("%1 %2").arg(on ? "on" : "off").arg(p); });
        connect(display, &new_display_thread::send_displayError, this,
                [this](const QString &o, const QString &m, bool) { errors << o + QLatin1Char('|') + m; });
        connect(display, &new_display_thread::send_status_message, this,
                [this](const QString &m) { status << m; });
        connect(display, &new_display_thread::send_streamparser_stop_buffering, this,
                [this] { status << QStringLiteral("stop buffering"); });
        connect(display, &new_display_thread::set_codec_size, this,
                [this](int w, int h) { codec_sizes << QStringLiteral("%1x%2").arg(w).arg(h); });
    }

    // The view paints each picture as it is sent, before the reader goes on to
    // the next part: a direct-mode view that never falls behind, whatever the
    // load. The picture itself still arrives queued, as the canvas gets it.
    void paint_when_sent()
    {
        new_display_thread *display = m_display;
        connect(
            display, &new_display_thread::set_display_frame, this,
            [display](uint8_t *, int, int width) {
                if (width > 0)
                    display->security_unlock_display();
            },
            Qt::DirectConnection);
    }

    // Real pictures (placeholders and markers apart).
    int pictures() const
    {
        int n = 0;
        for (const Shown &s : shown)
            n += s.width > 0 ? 1 : 0;
        return n;
    }

    QList<Shown> shown;
    QStringList buffering;
    QStringList errors;
    QStringList status;
    QStringList codec_sizes;
    int released = 0;
    int consumed = 0;

private:
    void on_frame(uint8_t *data, int linesize, int width, int height, const QString &timestamp, const QString &drawoverlay, bool,
                  int frame_id, double, bool keyframe, AVBufferRef *held)
    {
        QByteArray md5;
        if (data && width > 0 && height > 0) {
            QCryptographicHash hash(QCryptographicHash::Md5);
            for (int y = 0; y < height; ++y)
                hash.addData(QByteArrayView(reinterpret_cast<const char *>(data) + qsizetype(y) * linesize, width * 4));
            md5 = hash.result().toHex();
        }
        shown.append({frame_id, width, height, timestamp, keyframe, m_clock ? m_clock() : 0, held != nullptr,
                      drawoverlay, md5});
        if (m_paint && m_display && width > 0) {
            m_display->security_unlock_display();
            m_display->get_duration(0);
        }
        if (timestamp.contains(QLatin1String("REPLAY")) && m_display)
            m_display->get_replay_frame_displayed();
    }

    QPointer<new_display_thread> m_display;  // frames queued before its end arrive after it
    std::function<qint64()> m_clock;
    bool m_paint;
};
