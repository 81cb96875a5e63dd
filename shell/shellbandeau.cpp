#include "shellbandeau.h"

#include "browserapplication.h"
#include "mainwindow.h"

bool ShellBandeau::is_main_window(QWidget *widget)
{
    return qobject_cast<MainWindow *>(widget) != nullptr;
}

QWidget *ShellBandeau::new_main_window()
{
    return BrowserApplication::instance()->newMainWindow(true);
}

void ShellBandeau::adopt_bandeau(QWidget *window, Bandeau_display *banner)
{
    if (auto *main = qobject_cast<MainWindow *>(window))
        main->adopt_bandeau(banner);
}
