#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <memory>

class KorvaneSim;

// The recorder's pages that drive the client's web-channel object
// "JsInterface" (loaded through "/js/qwebchannel.js"):
// - "/bridge.php?msgs=<JSON array>&gap=<ms>": once the channel is up, sends
//   each object of the array with mesg(), gap ms apart (300 by default); with
//   "&session=<id>" it also defines the global "wzusersession" holding that
//   "sessionid";
// - "/live.php": the live page, one overlay on the recorder's own SD stream
//   with the HD stream as its best stream, drawn over a frame of the page,
//   "wzusersession" naming the session of its PHPSESSID cookie;
//   it answers the client's "video_plugins_position" (the window moved) with
//   the same message holding the overlay's place, as a recorder's page does.
// In a "video_overlay_load" message without "ip", "proto" or "videoport" the
// page puts the recorder's own plain-HTTP address. Every message the client
// emits on signalmesg is posted to "/bridge/record" and kept in the order the
// page got them; GET on that path gives them back as a JSON array.
// Streams on the plain listener: streamPath(kind) with kind "sd" (640x360),
// "hd" (1280x720), "silent" (never a frame), "late" (first frame after 4 s).
class SimBridgePage
{
public:
    explicit SimBridgePage(KorvaneSim &sim);

    static QString streamPath(const QString &kind);
    // The live page's overlay placement.
    static QJsonObject liveOverlay();
    QList<QJsonObject> received() const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
