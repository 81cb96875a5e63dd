#pragma once

#include <QMainWindow>

// A main window of the program. Closing it destroys it.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};
