#pragma once

#include <QRect>

class QWidget;

// Where an overlay's window is and whether it shows: a frameless top-level
// window placed in screen coordinates over the page, moved with the page's
// window, shown, hidden and stacked against the other overlays. A handle on
// that window, which the overlay owns; without one every operation reports
// false (or the value for no window) and changes nothing.
class OverlayGeometry
{
public:
    explicit OverlayGeometry(QWidget *window = nullptr) : m_window(window) {}

    bool has_window() const { return m_window != nullptr; }
    bool show() const;
    bool hide() const;
    // True without a window.
    bool is_hidden() const;
    bool is_visible() const;
    bool is_active() const;
    // Empty without a window.
    QRect rect() const;
    bool place(const QRect &rect) const;
    // To (x, y), the page's width and height truncated to whole pixels; false
    // when they are none (not finite, outside int).
    bool move(int x, int y, double width, double height) const;
    // The top-left corner kept.
    bool resize(int width, int height) const;
    // Shown, then raised above the other overlays.
    bool show_raised() const;
    // Raised with the keyboard focus.
    bool bring_to_front() const;
    // Shown below every other window, front then raised above it with the
    // keyboard focus (front may have no window).
    bool show_behind(const OverlayGeometry &front) const;
    // The geometry of the screen under the window's centre; the window's own
    // rectangle when no screen is there. Empty without a window.
    QRect screen_rect() const;

private:
    QWidget *m_window;
};
