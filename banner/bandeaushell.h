#pragma once

class Bandeau_display;
class QWidget;

// What the banner needs of the application shell to show a clicked camera
// when its main window is hidden: whether a widget is a main window, a new
// main window, and that window adopting the banner. The shell installs it at
// start-up; without one any live parent counts as a main window and no new
// window is made.
class BandeauShell
{
public:
    virtual ~BandeauShell() = default;

    virtual bool is_main_window(QWidget *widget) = 0;
    // A new main window (shown by the caller), or null.
    virtual QWidget *new_main_window() = 0;
    virtual void adopt_bandeau(QWidget *window, Bandeau_display *banner) = 0;

    // Not owned; null uninstalls.
    static void install(BandeauShell *shell);
    static BandeauShell *instance();
};
