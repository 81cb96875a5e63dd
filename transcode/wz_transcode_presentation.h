#pragma once

#include <QRect>
#include <QWidget>

// The window that queues transcodes and transmissions of recordings.
class WZ_Transcode_presentation : public QWidget
{
    Q_OBJECT
public:
    explicit WZ_Transcode_presentation(QWidget *parent = nullptr);

    void set_geometry(QRect rect);
    // Asks every transcode and transmission to stop.
    void close();
};
