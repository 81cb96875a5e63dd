#pragma once

#include "joystickviewseam.h"
#include "ptzdriverfactory.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class NativePTZInterface;
class PtzCtrlWeb;
class QJoystick;
class QTimer;

// Joins the SDL joystick driver to the page and to a camera. A hidden widget
// without parent, one per web view: it polls the joystick every 10 ms, sends
// the joystick's state, vector and buttons to the page (send_mesg) and moves
// the camera with each new vector, through a native driver it builds itself
// or, without one, through the server's web PTZ at the page's joystick URL.
// One PTZ request in flight; the newest vector is sent when it ends. Vectors
// count only while the view (or one of its overlay windows) is the active
// window and visible; a return to zero after a sent move is never dropped.
// stop() ends polling, sends the camera's stop when it moves and emits
// quit_done once no request is in flight. GUI thread only.
class WZJoystick : public QWidget
{
    Q_OBJECT
public:
    explicit WZJoystick(QWidget *view);
    ~WZJoystick() override;

    void start();
    void stop();
    void set_event_url(QString url);
    void set_sens(double value);
    void set_deadzone(double fraction);
    void set_native_ptz(QString type, QString proto, QString ip, QString port, QString user,
                        double pan_tilt_ratio, double zoom_ratio, QString password, QString channel);

    int joystick_count() const;
    QString joystick_name(int index) const;
    QString joystick_uuid(int index) const;
    bool has_joystick() const;
    bool is_polling() const;

    void send_current_joystick_name_to_js(QString state);
    void send_state_to_js(QString state, bool loaded);
    void send_vector_to_js(int p, int t, int z);

    // Seams, set by the relay (the view's overlay registry) and by tests.
    void set_view_seam(const JoystickViewSeam &seam);
    void set_driver_factory(PtzDriverFactory factory);

    NativePTZInterface *get_native_ptz() const { return native_ptz; }
    QJoystick *get_joystick_driver() const { return joystick_driver; }
    double get_sensitivity() const { return sensitivity; }
    QString get_event_url() const { return event_url; }
    bool is_ptz_ready() const { return ptz_ready; }

signals:
    void send_mesg(QJsonObject message);
    void quit_done();

public slots:
    void updateJoystick(float x, float y, float z);
    void send_button(QString controler_uuid, int id, QString type);
    void ptz_request_finished(int request_code);
    void onvif_request_security_stop();
    void get_direct_ptz_message(int status, QString command, QString fault, QString driver);
    void getJoystickEvents();
    void wzptz_request_security_stop();
    void enable_send_to_js();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool view_allows_moves() const;
    bool sdl_reports_joystick() const;
    bool native_usable() const;
    void send_ptz_move();
    void ensure_web_ptz();
    void web_joystick(double x, double y, double z);
    void send_quit_stop();
    void release_poll_timer();
    void release_joystick_driver();
    void release_native_driver();
    bool sent_is_zero() const { return sent_p == 0 && sent_t == 0 && sent_z == 0; }
    bool current_is_sent() const { return current_p == sent_p && current_t == sent_t && current_z == sent_z; }
    int channel_number() const;

    QJoystick *joystick_driver = nullptr;
    QPointer<QWidget> view;
    QTimer *poll_timer = nullptr;
    PtzCtrlWeb *web_ptz = nullptr;
    QString event_url;
    double sensitivity = 1.0;
    bool native_ptz_enabled = false;
    bool quit_requested = false;
    bool send_to_js_enabled = true;
    NativePTZInterface *native_ptz = nullptr;
    int current_p = 0;
    int current_t = 0;
    int current_z = 0;
    int sent_p = 0;
    int sent_t = 0;
    int sent_z = 0;
    bool move_pending = false;
    QString channel;
    bool ptz_ready = true;
    // stop() met a request in flight that refused the camera's stop.
    bool stop_pending = false;
    // stop() queued the camera's stop behind a request in flight.
    bool stop_queued = false;

    JoystickViewSeam view_seam;
    PtzDriverFactory driver_factory;
    int fault_mute_ms = 1000;
};
