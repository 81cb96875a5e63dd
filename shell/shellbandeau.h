#pragma once

#include "bandeaushell.h"

// The shell side of the camera banner: main windows are MainWindow, a new
// one comes from the application object, and adopting goes through
// MainWindow::adopt_bandeau.
class ShellBandeau : public BandeauShell
{
public:
    bool is_main_window(QWidget *widget) override;
    QWidget *new_main_window() override;
    void adopt_bandeau(QWidget *window, Bandeau_display *banner) override;
};
