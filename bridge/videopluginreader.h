#pragma once

#include "overlaydescription.h"

#include <QJsonObject>
#include <QString>

class VideoPlugin;

// The description of the overlay a "video_overlay_load" message asks for,
// every key read leniently (a key of the wrong kind takes its default), with
// the page's session. The message's type is not looked at.
OverlayDescription read_overlay_description(const QJsonObject &message, const QString &session_id);

// The reader of "video_overlay_load" messages behind
// JSONparser::create_video_plugin: a new overlay owned by the caller, or null.
VideoPlugin *read_video_plugin(const QJsonObject &message, const QString &session_id);

// Makes read_video_plugin the core's overlay reader. The page object installs
// it when it is made; calling it again changes nothing.
void install_video_plugin_reader();
