#pragma once

#include <QWidget>

class Download_presentation;

// The page of the "TELECHARGEMENTS" tab.
class Centralwidget_wzdownload : public QWidget
{
    Q_OBJECT
public:
    explicit Centralwidget_wzdownload(QWidget *parent = nullptr);

    Download_presentation *download_presentation = nullptr;
};
