#pragma once

#include "displayinterface.h"

#include <QWidget>

// The live video widget of one view. For now the widget and its parameter
// block; the display thread and painting come with the stream.
class Canvas : public QWidget, public DisplayInterface
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    void set_shapes(const QString &shapes) override;
    void set_video_id(const QString &video_id) override;
    void set_video_quality(int flags) override;

    // Stores the paused flag (frames are dropped while it is set) and hides the widget.
    void hideAndPause(bool pause);
    bool is_paused() const { return paused; }

private:
    QString shapes_text;
    int video_id = 0;
    int video_quality = 1024;
};
