/*
 * Builds the widget and sets its geometry together with an expanding size policy; close writes a
 * log line.
 */
#include "wz_transcode_presentation.h"

#include "logger.h"

WZ_Transcode_presentation::WZ_Transcode_presentation(QWidget *parent) : QWidget(parent) {}

void WZ_Transcode_presentation::set_geometry(QRect rect)
{
    setGeometry(rect);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WZ_Transcode_presentation::close()
{
    logText("[INFO] WZTranscode display ::close");
}
