#pragma once

#include "ptzpictureinput.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class NativePTZInterface;
class QColor;
class QGraphicsEllipseItem;
class QPainter;
class PtzCtrlWeb;
class QTimer;

// The camera moves of one view: its native driver, or the server's web PTZ
// without a usable one; the hold moves with their throttling, the stops after
// a move, the page's commands and the driver's last message. The view hands it
// the gestures on its picture and says where the picture lies. Owns the
// driver, the web PTZ and the timers. GUI thread only.
class CanvasPtz : public QObject
{
    Q_OBJECT
public:
    // What the moves need from the view, read at each move.
    struct View
    {
        PtzPictureInput::Placement placement;
        QString event_url;
        // The session for event_url: the view's own on its server, else empty.
        QString session;
        QString log_name;
        double zoom_speed = 0.5;
    };
    // The driver's last message; drawn while the command and the fault are set.
    struct Message
    {
        int status = 0;
        QString command;
        QString fault;
        QString driver;
    };

    explicit CanvasPtz(std::function<View()> view, QObject *parent = nullptr);
    ~CanvasPtz() override;

    bool is_native_ptz() const { return native_ptz; }
    NativePTZInterface *get_ptz_driver() const { return ptz_driver; }
    // The camera channel as an int; 0 when it is not a base-10 int.
    int get_ptz_channel() const;
    // Takes the camera's PTZ connection; the first call with a known driver
    // type builds that driver. The password is never logged.
    void set_native_ptz(const QString &type, const QString &scheme, const QString &host,
                        const QString &port_text, const QString &user, double pantilt_speed,
                        double zoom_speed, const QString &password, const QString &channel);
    // Hands over a driver (null: none); replaces and deletes the previous one.
    void set_ptz_driver(NativePTZInterface *driver);
    // Deletes the driver; false without one.
    bool release_driver();
    // A native driver is attached, enabled and connected.
    bool native_ptz_usable() const;
    // Relays the driver's answers and messages, and reports it as starting.
    void connect_ptz_driver();

    // The gestures' state, and the area dragged on the view (null: none).
    PtzPictureInput &gestures() { return input; }
    const PtzPictureInput &gestures() const { return input; }
    QRect area() const { return area_rect; }
    void set_area(QRect area) { area_rect = area; }
    const Message &message() const { return last_message; }
    // The status line of a message and its colour (invalid: no line).
    static QString status_text(const Message &message, QColor *colour);
    // The hold arrow towards the view's centre, or the area rectangle dragged.
    void draw_ptz_overlay(QPainter *painter, QSize widget, const QGraphicsEllipseItem &centre) const;

    // The hold of a press: its timer ticks every 250 ms.
    void start_hold();
    bool is_holding() const;
    void stop_hold_timer();
    // The pointer left the view during a hold: the move stops.
    void leave();
    // A right click: the driver's, or the web PTZ's when web_allowed.
    void right_click(bool web_allowed);
    // A wheel step: a zoom move, and the wheel waits before the next.
    void wheel(bool zoom_in);
    // The area dragged is released: an area move, or a click when it is small.
    void release_area();
    // The click at the press position is posted 150 ms later, unless cancelled.
    void post_click_later();
    void cancel_click();
    void send_hold_vector(int sx, int sy);
    void stop_ptz(const QString &reason);

signals:
    // Something drawn changed.
    void changed();
    // The driver cannot move the camera: the view's gestures stop acting on it.
    void lost();

public slots:
    void get_direct_ptz_message(int status, QString command, QString fault, QString driver);
    void reset_direct_ptz_message();
    void onvif_request_finished(int code);
    void onvif_request_security();
    void onvif_request_security_stop();
    void wzptz_request_security_stop();
    void mousehold();
    void mousehold_Stop();
    void setWheelOn();
    void mouse_release_post_event();
    void pluginptz(QString action, QString type, QString sensibility);

private:
    void log_info(const QString &step) const;
    bool driver_ready() const;
    PtzCtrlWeb *web_ptz();
    void send_ptz(const QString &command, float x, float y, float z);
    void draw_ptz_arrow(QPainter *painter, int x1, int y1, int x2, int y2) const;

    std::function<View()> view;
    PtzPictureInput input;
    QRect area_rect;
    Message last_message;
    NativePTZInterface *ptz_driver = nullptr;
    bool native_ptz = false;
    // Of the camera's PTZ connection only the channel is kept: the driver holds the rest.
    QString ptz_channel;
    PtzCtrlWeb *ptz_web = nullptr;
    QTimer *hold_timer = nullptr;
    QTimer *wheel_timer = nullptr;
    QTimer *page_stop_timer = nullptr;
    QTimer *click_timer = nullptr;
};
