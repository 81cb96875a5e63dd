#include "windoweventwatcher.h"

#include "logger.h"
#include "mainwindow.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {
constexpr int kSettleMs = 500;
}

WindowEventWatcher::WindowEventWatcher(MainWindow *window) : QObject(window), m_window(window)
{
    m_resizeTimer = new QTimer(this);
    m_resizeTimer->setSingleShot(true);
    connect(m_resizeTimer, &QTimer::timeout, window, &MainWindow::event_window_resize_finished);
    m_moveTimer = new QTimer(this);
    m_moveTimer->setSingleShot(true);
    connect(m_moveTimer, &QTimer::timeout, this, &WindowEventWatcher::move_security);
    window->installEventFilter(this);
}

void WindowEventWatcher::window_resized()
{
    m_resizing = true;
    m_resizeTimer->start(kSettleMs);
}

void WindowEventWatcher::finish_move(const char *line)
{
    logText(line);
    m_moving = false;
    m_moveTimer->stop();
    emit m_window->event_window_move_finished();
}

bool WindowEventWatcher::eventFilter(QObject *object, QEvent *event)
{
    switch (event->type()) {
    case QEvent::NonClientAreaMouseButtonRelease:
        m_resizeTimer->stop();
        emit m_window->event_window_activate();
        if (m_resizing) {
            logText("[INFO] Main Window :: event filter :: resizing finished");
            m_resizing = false;
            emit m_window->event_window_resize_finished();
        }
        if (m_moving)
            finish_move("[INFO] Main Window :: event filter :: move finished");
        break;
    case QEvent::Show:
        logText("[INFO] Main Window :: event filter :: Show");
        if (!m_window->isMinimized())
            emit m_window->event_window_activate();
        break;
    case QEvent::Hide:
        logText("[INFO] Main Window :: event filter :: Hide");
        emit m_window->event_window_hide();
        break;
    case QEvent::WindowDeactivate:
        emit m_window->event_window_deactivate();
        break;
    case QEvent::WindowActivate:
        if (m_moving)
            finish_move("[INFO] Main Window :: event filter :: Window Activate during move :: move finished");
        logText("[INFO] Main Window :: event filter :: Window Activate with no move");
        if (m_resizing) {
            logText("[INFO] Main Window :: event filter :: Window Activate :: resizing finished");
            m_resizing = false;
        }
        emit m_window->event_window_activate();
        break;
    case QEvent::Move: {
        const QPoint position = m_window->mapToGlobal(m_window->contentsRect().topLeft());
        if (m_lastPosition.isNull())
            m_lastPosition = position;
        emit m_window->event_window_move(m_lastPosition, position);
        m_moving = true;
        m_lastPosition = position;
        m_moveTimer->start(kSettleMs);
        break;
    }
    case QEvent::WindowStateChange: {
        const Qt::WindowStates state = m_window->windowState();
        if (state == Qt::WindowMaximized || state == Qt::WindowNoState) {
            logText("[INFO] Main Window :: event filter :: Window Maximized");
            emit m_window->event_window_activate();
            m_resizeTimer->stop();
            if (state == Qt::WindowMaximized || m_window->isActiveWindow())
                m_resizeTimer->start();
            m_resizing = false;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        logText("[INFO] Main Window :: event filter ::  MouseButtonRelease");
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
            logText("[INFO] Main Window :: event filter :: MidButton pressed");
        break;
    default:
        break;
    }
    return QObject::eventFilter(object, event);
}

void WindowEventWatcher::resizing_done()
{
    logText("[INFO] Main Window :: resizing done");
    emit m_window->event_window_activate();
    if (m_resizing) {
        logText("[INFO] Main Window :: resizing done :: resizing finished");
        m_resizing = false;
    }
    m_moving = false;
    m_moveTimer->stop();
}

void WindowEventWatcher::move_security()
{
    logText("[INFO] Main Window :: move security");
    if (m_moving)
        finish_move("[INFO] Main Window :: move security :: set move finished");
    emit m_window->event_window_activate();
}
