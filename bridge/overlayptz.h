#pragma once

#include <QList>
#include <QString>

class Canvas;
struct OverlayDescription;

// The native PTZ an overlay's view is given from the page's two PTZ sets: the
// ONVIF set, then the vendor's, each when its address and port are given
// (an absent port reads "-1", so the address alone decides); none at all when
// the view has shape zones. The view builds its driver from the first set of
// a kind it knows, so with both sets the ONVIF driver is the one in use.
class OverlayPtz
{
public:
    // One set as the view takes it. The user and password are never logged.
    struct Driver
    {
        // Which of the page's sets it comes from.
        enum class Set { Onvif, Direct } set = Set::Onvif;
        // The driver kind, lower case.
        QString type;
        QString proto;
        QString ip;
        QString port;
        QString user;
        QString password;
        double speed_ratio = 0;
        double zoomspeed_ratio = 0;
        QString channel;
    };

    // The sets to hand over, in order.
    static QList<Driver> drivers(const OverlayDescription &description);
    // Logs each set (address, port and speeds) and hands it to view.
    static void set_up(const OverlayDescription &description, Canvas &view);
};
