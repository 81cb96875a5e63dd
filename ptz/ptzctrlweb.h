#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

// Hands the gestures of a view without a usable camera driver to the recording
// server: one GET of the view's event address per gesture, with the gesture,
// the picture size and the session id (omitted when empty) in the query. One
// request in flight at a time; a busy client refuses, it never queues. A zero
// release refused behind a hold in flight arms a 500 ms timer whose timeout
// emits security_stop, so that the owner repeats the stop. GUI thread only.
class PtzCtrlWeb : public QObject
{
    Q_OBJECT
public:
    PtzCtrlWeb();
    ~PtzCtrlWeb() override;

    int post_continuous(QString event_url, bool hold, int picture_width, int picture_height,
                        QString session_id, double x, double y);
    void post_rightclic(QString event_url, int picture_width, int picture_height, QString session_id);
    void post_zoom(QString event_url, QString in, QString out, int picture_width, int picture_height,
                   QString session_id);
    void post_area(QString event_url, QPoint top_left, QPoint bottom_right, int picture_width,
                   int picture_height, QString session_id);
    void clic(QString event_url, int picture_width, int picture_height, QString session_id, double x,
              double y);

    bool is_busy() const { return in_flight != nullptr; }

signals:
    void security_stop();

private slots:
    void request_finished(QNetworkReply *reply);

private:
    void send(const QString &address, int picture_width, int picture_height, const QString &session_id,
              bool hold);

    QNetworkAccessManager *manager = nullptr;
    QNetworkReply *in_flight = nullptr;
    bool in_flight_hold = false;
    QTimer security_timer;
};
