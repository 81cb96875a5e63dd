/*
 * Turns SDL's event queue and axis state into Qt signals. open_all fills the handle list, and poll
 * does nothing until it holds an entry. Each poll first drains the queue, where the buttons of
 * every opened device count, then reads the axes of the first device alone. Axis values pass
 * through scaling, the dead zone and a change filter before update is emitted. Signals are emitted
 * in the middle of a poll, so slots run while busy is set.
 */
#include "qjoystick.h"

#include "logger.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
void log_info(const QString &text)
{
    logLine(QStringLiteral("[INFO] Joystick Driver :: ") + text);
}
} // namespace

QJoystick::QJoystick() : QObject(nullptr)
{
    log_info(QStringLiteral("Init Done"));
}

QJoystick::~QJoystick()
{
    log_info(QStringLiteral("destroy"));
    // After SDL_Quit (the program's end) SDL has closed and freed them itself.
    const bool open = SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
    for (SDL_Joystick *handle : std::as_const(joysticks)) {
        if (handle && open)
            SDL_JoystickClose(handle);
    }
    joysticks.clear();
}

void QJoystick::open_all()
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // A device that fails to open is kept as a null entry, so list positions match SDL's
        // device indexes; its name is then logged empty and its counts as -1.
        SDL_Joystick *handle = SDL_JoystickOpen(i);
        log_info(QStringLiteral("Joystick name ") + joystick_name(handle));
        log_info(QStringLiteral("Joystick nb axes ") + QString::number(axis_count(handle)));
        log_info(QStringLiteral("Joystick nb buttons ") + QString::number(button_count(handle)));
        log_info(QStringLiteral("Joystick nb hats ") + QString::number(hat_count(handle)));
        log_info(QStringLiteral("Joystick nb balls ") + QString::number(ball_count(handle)));
        joysticks.append(handle);
    }
    // SDL answers a negative count when its joystick subsystem is down.
    log_info(QStringLiteral("Joystick numbers ") + QString::number(count < 0 ? 0 : count));
}

void QJoystick::poll()
{
    if (joysticks.isEmpty())
        return;
    busy = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Tested for each event because a slot called from this loop may have called stop.
        if (stopped) {
            busy = false;
            return;
        }
        switch (event.type) {
        case SDL_QUIT:
            stopped = true;
            log_info(QStringLiteral("SDL quit"));
            busy = false;
            return;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            const QString type = event.type == SDL_JOYBUTTONDOWN ? QStringLiteral("PRESSED")
                                                                 : QStringLiteral("RELEASED");
            // Copied: a slot may spin an event loop while the list is walked.
            const QList<SDL_Joystick *> handles = joysticks;
            for (SDL_Joystick *handle : handles) {
                // The event names the device by instance id, not by list position.
                if (handle && SDL_JoystickInstanceID(handle) == event.jbutton.which)
                    emit send_button(joystick_guid_text(handle), int(event.jbutton.button), type);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            log_info(QStringLiteral("device added"));
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            log_info(QStringLiteral("device removed"));
            break;
        default:
            break;
        }
    }
    SDL_JoystickUpdate();
    SDL_Joystick *handle = first_joystick();
    if (!handle) {
        busy = false;
        return;
    }
    read_axes(handle);
    busy = false;
}

void QJoystick::read_axes(SDL_Joystick *handle)
{
    const int n = SDL_JoystickNumAxes(handle);
    int a = 0;
    int b = 0;
    if (n >= 2) {
        a = scale_axis(SDL_JoystickGetAxis(handle, 0));
        // SDL's vertical axis grows downwards, so the sign is turned to make up positive. Raw
        // -32768 becomes 32768 and still scales to 100.
        b = scale_axis(-int(SDL_JoystickGetAxis(handle, 1)));
    } else if (n == 1) {
        a = scale_axis(SDL_JoystickGetAxis(handle, 0));
    }
    int out_a = 0;
    int out_b = 0;
    apply_radial_deadzone(a, b, &out_a, &out_b);
    x = float(out_a);
    y = float(out_b);
    if (n >= 3)
        z = float(apply_axial_deadzone(scale_axis(SDL_JoystickGetAxis(handle, 2))));

    const int ix = int(x);
    const int iy = int(y);
    const int iz = int(z);
    // Compared with the last emitted value, not the last reading, so slow drift adds up: after 40,
    // a 41 is held back and a 42 goes out. A 1 falling to 0 is let through, as it is the stop.
    const auto moved = [](int now, int last) { return std::abs(now - last) > 1 || (now == 0 && last != 0); };
    if (moved(ix, last_x) || moved(iy, last_y) || moved(iz, last_z)) {
        last_x = ix;
        last_y = iy;
        last_z = iz;
        emit update(x, y, z);
    }
}

int QJoystick::scale_axis(int raw)
{
    return raw * 100 / 32765;
}

int QJoystick::deadzone_int() const
{
    // Truncated, so a fraction of 0.29, held as 28.999..., counts as 28.
    const int d = int(deadzone);
    return d < 0 ? 0 : d;
}

void QJoystick::apply_radial_deadzone(int a, int b, int *out_a, int *out_b) const
{
    *out_a = 0;
    *out_b = 0;
    const int d = deadzone_int();
    // A dead zone of 100 would divide by zero below; from there on both axes read as 0.
    if (d > 99)
        return;
    const double m = std::sqrt(double(a) * a + double(b) * b);
    // Also catches the zero vector with no dead zone, where s / m would be 0 / 0.
    if (d >= m)
        return;
    // Stretches what lies beyond the dead zone back to 0..100 and keeps the direction. With d 5,
    // (30, 40) has length 50, s is 47.37 and the result is (28, 37). A corner of (100, 100) is
    // capped to (70, 70).
    const double s = std::min(100.0, (m - d) * 100.0 / (100.0 - d));
    const double f = s / m;
    *out_a = std::clamp(int(std::trunc(a * f)), -100, 100);
    *out_b = std::clamp(int(std::trunc(b * f)), -100, 100);
}

int QJoystick::apply_axial_deadzone(int v) const
{
    const int d = deadzone_int();
    if (d > 99)
        return 0;
    const int magnitude = std::abs(v);
    if (magnitude <= d)
        return 0;
    // With d 5, 50 gives 45 * 100 / 95 = 47, and 6, just outside the zone, gives 1.
    const int r = std::min(100, (magnitude - d) * 100 / (100 - d));
    return v > 0 ? r : -r;
}

void QJoystick::set_deadzone(double fraction)
{
    deadzone = fraction * 100.0;
    log_info(QStringLiteral("set deadzone ") + QString::number(deadzone, 'g', 6));
}

void QJoystick::stop()
{
    log_info(QStringLiteral("Stop"));
    stopped = true;
}

SDL_Joystick *QJoystick::joystick_at(int index) const
{
    return index >= 0 && index < joysticks.size() ? joysticks.at(index) : nullptr;
}

// Null too when the first device failed to open.
SDL_Joystick *QJoystick::first_joystick() const
{
    return joysticks.isEmpty() ? nullptr : joysticks.first();
}

QString QJoystick::joystick_name(SDL_Joystick *handle)
{
    const char *name = handle ? SDL_JoystickName(handle) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

QString QJoystick::joystick_guid_text(SDL_Joystick *handle)
{
    SDL_JoystickGUID guid;
    SDL_zero(guid);
    if (handle)
        guid = SDL_JoystickGetGUID(handle);
    // Room for 32 hexadecimal digits and the terminator.
    char text[33] = {};
    SDL_JoystickGetGUIDString(guid, text, sizeof text);
    return QString::fromLatin1(text);
}

int QJoystick::axis_count(SDL_Joystick *handle)
{
    return handle ? SDL_JoystickNumAxes(handle) : -1;
}

int QJoystick::button_count(SDL_Joystick *handle)
{
    return handle ? SDL_JoystickNumButtons(handle) : -1;
}

int QJoystick::hat_count(SDL_Joystick *handle)
{
    return handle ? SDL_JoystickNumHats(handle) : -1;
}

int QJoystick::ball_count(SDL_Joystick *handle)
{
    return handle ? SDL_JoystickNumBalls(handle) : -1;
}
