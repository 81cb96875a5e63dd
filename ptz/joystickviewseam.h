#pragma once

#include <functional>

// What the joystick bridge asks of the web view it serves: whether the view is
// the active window, whether it is visible, and whether one of the overlay
// windows of its page is the active window. The page's relay fills the last
// from the view's overlay registry; an empty function answers false.
struct JoystickViewSeam
{
    std::function<bool()> is_active_window;
    std::function<bool()> is_visible;
    std::function<bool()> is_plugin_window_active;
};
