#pragma once

#include <QObject>
#include <QPoint>

class MainWindow;
class QTimer;

// Turns a main window's moves, resizes, activation and visibility into its
// event_window_* signals: one event_window_move per move, then one
// event_window_move_finished at the release of the title bar, at the window's
// activation or 500 ms after the last move; event_window_resize_finished
// 500 ms after the last resize and at the release of the frame.
class WindowEventWatcher : public QObject
{
    Q_OBJECT
public:
    explicit WindowEventWatcher(MainWindow *window);

    // The window's resizeEvent: a resize is in progress.
    void window_resized();

public slots:
    void resizing_done();
    void move_security();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void finish_move(const char *line);

    MainWindow *m_window = nullptr;
    QTimer *m_resizeTimer = nullptr;
    QTimer *m_moveTimer = nullptr;
    bool m_resizing = false;
    bool m_moving = false;
    QPoint m_lastPosition;
};
