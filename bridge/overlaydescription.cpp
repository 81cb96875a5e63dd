#include "overlaydescription.h"

int OverlayDescription::default_port(const QString &proto, int port)
{
    if (port > 0 || proto.isEmpty())
        return port;
    if (proto == QLatin1String("https"))
        return 443;
    if (proto == QLatin1String("http"))
        return 80;
    return port;
}
