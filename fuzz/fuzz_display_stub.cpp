// The page-message target builds overlays that never get a canvas.
#include "displayinterface.h"
#include "videoplugin.h"

void VideoPlugin::release_display() {}
void DisplayInterface::set_plugin_id(const QString &) {}
void DisplayInterface::set_proto(const QString &) {}
void DisplayInterface::set_ip(const QString &) {}
void DisplayInterface::set_port(const QString &) {}
