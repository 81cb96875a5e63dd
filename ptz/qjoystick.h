#pragma once

#include <QList>
#include <QObject>
#include <QString>

struct _SDL_Joystick;
typedef struct _SDL_Joystick SDL_Joystick;

// Reads the joysticks and keypads opened once through SDL: a pan, tilt and zoom
// vector in -100..100 after the dead zone (update, only when an axis moved by 2
// or more or came back to 0) and button presses and releases tagged with the
// device's GUID text. It has no timer: the owner calls poll every 10 ms on the
// GUI thread. SDL must already be initialised with its joystick subsystem.
// Devices plugged in after open_all are never opened.
class QJoystick : public QObject
{
    Q_OBJECT
public:
    QJoystick();
    ~QJoystick() override;

    void open_all();
    void poll();
    void set_deadzone(double fraction);
    void stop();

    SDL_Joystick *joystick_at(int index) const;
    SDL_Joystick *first_joystick() const;
    int joystick_list_size() const { return joysticks.size(); }
    static QString joystick_name(SDL_Joystick *handle);
    static QString joystick_guid_text(SDL_Joystick *handle);
    static int axis_count(SDL_Joystick *handle);
    static int button_count(SDL_Joystick *handle);
    static int hat_count(SDL_Joystick *handle);
    static int ball_count(SDL_Joystick *handle);

    // A raw axis value in -100..100: r * 100 / 32765, truncated toward zero.
    static int scale_axis(int raw);
    // The dead zone applied to pan and tilt together (the vector's length is
    // at most 100) and to zoom alone, with the current dead zone.
    void apply_radial_deadzone(int a, int b, int *out_a, int *out_b) const;
    int apply_axial_deadzone(int v) const;

    bool is_busy() const { return busy; }
    bool is_stopped() const { return stopped; }
    double get_deadzone() const { return deadzone; }

    float x = 0;
    float y = 0;
    float z = 0;

signals:
    void update(float x, float y, float z);
    void send_button(QString controler_uuid, int id, QString type);

private:
    int deadzone_int() const;
    void read_axes(SDL_Joystick *handle);

    double deadzone = 5.0;
    bool busy = false;
    QList<SDL_Joystick *> joysticks;
    int last_x = 0;
    int last_y = 0;
    int last_z = 0;
    bool stopped = false;
};
