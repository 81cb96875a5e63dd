#pragma once

#include <QWidget>

class WZ_Transcode_presentation;

// The page of the "TRANSMISSION VIDEO" tab.
class CentralWidget_WZTranscode : public QWidget
{
    Q_OBJECT
public:
    explicit CentralWidget_WZTranscode(QWidget *parent = nullptr);

    WZ_Transcode_presentation *transcode_presentation = nullptr;
};
