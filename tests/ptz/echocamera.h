#pragma once

#include "simcamera.h"
#include "simcamerapersonality.h"

// A camera that answers every request on every path: 200 "OK", or the status
// given as "/status/<n>" in the path ("/utf8bad" answers bytes that are not UTF-8).
class EchoCamera : public SimCameraPersonality
{
public:
    QString name() const override { return QStringLiteral("echo"); }
    void install(SimCamera &camera) override
    {
        camera.addRoute("*", QStringLiteral("/*"), [](const SimRequest &request) {
            if (request.path.startsWith(QLatin1String("/status/")))
                return SimResponse::text("<html>error page</html>", request.path.mid(8).toInt(), "text/html");
            if (request.path == QLatin1String("/utf8bad"))
                return SimResponse::text(QByteArray("a\xff" "b"));
            return SimResponse::text("OK");
        });
    }
};
