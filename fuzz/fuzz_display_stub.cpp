// The page-message target builds overlays that never get a canvas.
#include "videoplugin.h"

void VideoPlugin::release_display() {}
