#pragma once

class QWidget;

// Places a box that has no parent window of its own over the program's
// active main window (else the first one shown), as Qt does for a box with a
// parent; a window manager would otherwise put it wherever it likes.
class DialogPlacement
{
public:
    static void over_main_window(QWidget *dialog);
};
