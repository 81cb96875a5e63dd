/*
 * Serves a fixed-size body of repeated bytes or a 404 page, chosen by a flag read on each request.
 */
#include "simbandwidth.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponse.h"

void SimBandwidth::install(KorvaneSim &sim)
{
    sim.addRoute("GET", path(), [this](const SimRequest &) {
        if (m_notFound)
            return SimResponse::text("<html><body>404 Not Found</body></html>", 404, "text/html");
        return SimResponse::text(QByteArray(kSize, 'k'), 200, "application/octet-stream");
    });
}
