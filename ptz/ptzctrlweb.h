#pragma once

#include "httpaddress.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Hands the gestures of a view without a usable camera driver, and joystick
// vectors, to the recording server: one GET of the page's event address per
// gesture, with the gesture, the picture size and the session id appended to
// its query. One request in flight: a busy client drops gestures, it never
// queues; a zero vector it cannot send arms a 500 ms timer whose timeout emits
// security_stop, so that the owner repeats the stop. Each request ends within
// 8 s. The answers are not read: every finished request (error or not) emits
// send_request_finished(1). GUI thread only.
class PtzCtrlWeb : public QObject
{
    Q_OBJECT
public:
    PtzCtrlWeb();
    ~PtzCtrlWeb() override;

    // 1 when sent, -1 when refused.
    int post_continuous(QString event_url, bool hold, int picture_width, int picture_height,
                        QString session_id, double x, double y);
    void post_rightclic(QString event_url, int picture_width, int picture_height, QString session_id);
    void post_zoom(QString event_url, QString in, QString out, int picture_width, int picture_height,
                   QString session_id);
    void post_area(QString event_url, QPoint top_left, QPoint bottom_right, int picture_width,
                   int picture_height, QString session_id);
    void clic(QString event_url, int picture_width, int picture_height, QString session_id, double x,
              double y);
    void joystick(QString event_url, QString session_id, double x, double y, double z);

    bool is_busy() const { return !request_ready; }
    // Shorter transfer time-out for tests (8000 ms otherwise).
    void set_transfer_timeout(int ms) { transfer_timeout = ms; }

signals:
    void security_stop();
    void send_request_finished(int code);

public slots:
    void request_finished(QNetworkReply *reply);

private:
    // The event address with the items after its own query.
    static QUrl address(const QString &event_url, const HttpAddress::Items &items);
    void send(const QUrl &address);
    static HttpAddress::Items resolution(int picture_width, int picture_height, const QString &session_id);
    void arm_stop_timer();

    QNetworkAccessManager *manager = nullptr;
    QNetworkReply *current_reply = nullptr;
    bool request_ready = true;
    QTimer *stop_timer = nullptr;
    int transfer_timeout = 8000;
};
