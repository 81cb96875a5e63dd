#pragma once

// A simulated ONVIF camera on loopback and a driver made for it as the canvas
// makes one, ready once discovery has ended.
#include "nativeptzinterface.h"
#include "ptzdriverfactory.h"
#include "onvif.h"
#include "simcamera.h"
#include "simcamera_onvif.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace onvifcamera {

const QString kPtzNs = QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl");
const QString kSchemaNs = QStringLiteral("http://www.onvif.org/ver10/schema");

// The PTZ operation element as the camera receives it.
inline QString ptzOp(const QString &name, const QString &content)
{
    return QStringLiteral("<%1 xmlns=\"%2\"><ProfileToken>prof_main</ProfileToken>%3</%1>").arg(name, kPtzNs, content);
}
inline QString panTilt(const QString &x, const QString &y)
{
    return QStringLiteral("<PanTilt x=\"%1\" y=\"%2\" xmlns=\"%3\"/>").arg(x, y, kSchemaNs);
}
inline QString zoom(const QString &x)
{
    return QStringLiteral("<Zoom x=\"%1\" xmlns=\"%2\"/>").arg(x, kSchemaNs);
}

struct Camera
{
    explicit Camera(const SimCameraOnvif::Settings &settings = SimCameraOnvif::Settings())
    {
        auto personality = std::make_unique<SimCameraOnvif>();
        onvif = personality.get();
        onvif->setSettings(settings);
        sim = std::make_unique<SimCamera>(std::move(personality));
    }
    bool start() { return sim->start(); }
    QString port() const { return QString::number(sim->port()); }

    // A driver as the canvas makes it; null when discovery did not end ready.
    std::unique_ptr<Onvif> driver(const QString &ratio = QStringLiteral("1"), const QString &zoomRatio = QStringLiteral("1"))
    {
        std::unique_ptr<Onvif> d(qobject_cast<Onvif *>(make_ptz_driver(
            QStringLiteral("onvif"), QStringLiteral("http"), sim->host(), port(), QStringLiteral("admin"),
            QStringLiteral("secret"), ratio, zoomRatio, QStringLiteral("1"))));
        if (!d || !QTest::qWaitFor([&d] { return d->discoveryStep() >= 8; }, 10000))
            return nullptr;
        return d;
    }
    // The requests received from index `from` on, once `count` of them have come.
    QList<SimCameraOnvif::Entry> after(int from, int count, int timeoutMs = 5000) const
    {
        QTest::qWaitFor([&] { return onvif->entries().size() >= from + count; }, timeoutMs);
        return onvif->entries().mid(from);
    }

    std::unique_ptr<SimCamera> sim;
    SimCameraOnvif *onvif = nullptr;
};

inline QList<int> codes(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &s : spy)
        out << s.at(0).toInt();
    return out;
}

} // namespace onvifcamera
