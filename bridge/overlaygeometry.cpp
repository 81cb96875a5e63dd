#include "overlaygeometry.h"

#include "pageinput.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

bool OverlayGeometry::show() const
{
    if (!m_window)
        return false;
    m_window->show();
    return true;
}

bool OverlayGeometry::hide() const
{
    if (!m_window)
        return false;
    m_window->hide();
    return true;
}

bool OverlayGeometry::is_hidden() const
{
    return !m_window || m_window->isHidden();
}

bool OverlayGeometry::is_visible() const
{
    return m_window && m_window->isVisible();
}

bool OverlayGeometry::is_active() const
{
    return m_window && m_window->isActiveWindow();
}

QRect OverlayGeometry::rect() const
{
    return m_window ? m_window->geometry() : QRect();
}

bool OverlayGeometry::place(const QRect &rect) const
{
    if (!m_window)
        return false;
    m_window->setGeometry(rect);
    return true;
}

bool OverlayGeometry::move(int x, int y, double width, double height) const
{
    if (!m_window)
        return false;
    int w = 0, h = 0;
    if (!PageInput::to_int(width, &w) || !PageInput::to_int(height, &h))
        return false;
    m_window->setGeometry(x, y, w, h);
    return true;
}

bool OverlayGeometry::resize(int width, int height) const
{
    if (!m_window)
        return false;
    m_window->setGeometry(m_window->x(), m_window->y(), width, height);
    return true;
}

bool OverlayGeometry::show_raised() const
{
    if (!m_window)
        return false;
    m_window->show();
    m_window->raise();
    return true;
}

bool OverlayGeometry::bring_to_front() const
{
    if (!m_window)
        return false;
    m_window->raise();
    m_window->setFocus();
    return true;
}

bool OverlayGeometry::show_behind(const OverlayGeometry &front) const
{
    if (!m_window)
        return false;
    m_window->show();
    m_window->lower();
    front.bring_to_front();
    return true;
}

QRect OverlayGeometry::screen_rect() const
{
    if (!m_window)
        return QRect();
    const QRect g = m_window->geometry();
    const QPoint centre((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2);
    const QScreen *screen = QGuiApplication::screenAt(centre);
    return screen ? screen->geometry() : g;
}
