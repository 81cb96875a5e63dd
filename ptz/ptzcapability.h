#pragma once

#include <QJsonArray>

// The PTZ operations the server offers for one camera, as listed in its
// "ptzcapability" array. A plain value record.
class PtzCapability
{
public:
    PtzCapability();

    // Sets every flag whose word the array holds as a string; never clears one.
    void set_from_json(const QJsonArray &words);

    bool valid = true;
    bool home = false;
    bool left = false;
    bool right = false;
    bool upper = false;
    bool lower = false;
    bool upperleft = false;
    bool upperright = false;
    bool lowerleft = false;
    bool lowerright = false;
    bool zoomtele = false;
    bool zoomwide = false;
    bool zoomtelemax = false;
    bool zoomwidemax = false;
    bool zoomstop = false;
    bool pluginclic = false;
    bool pluginarea = false;
    bool pluginrightclic = false;
    bool pluginzoom = false;
};
