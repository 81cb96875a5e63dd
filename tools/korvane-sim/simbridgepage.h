#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class KorvaneSim;
struct SimRequest;

// The recorder's pages that drive the client's web-channel object
// "JsInterface" (loaded through "/js/qwebchannel.js"):
// - "/bridge.php?msgs=<JSON array>&gap=<ms>": once the channel is up, sends
//   each object of the array with mesg(), gap ms apart (300 by default); with
//   "&session=<id>" its global "wzusersession" holds that "sessionid";
// - "/live.php": the live page, one overlay on the recorder's own SD stream
//   with the HD stream as its best stream, drawn over a frame of the page,
//   "wzusersession" naming the session of its PHPSESSID cookie;
//   it answers the client's "video_plugins_position" (the window moved) with
//   the same message holding the overlay's place, as a recorder's page does.
// Every such page defines the globals a recorder's pages define for the
// client's web view: "wzusersession" (an empty object without a session) and
// "wzworkspaces" (an empty text: no saved workspace), each a JSON text.
// In a "video_overlay_load" message without "ip", "proto" or "videoport" the
// page puts the recorder's own plain-HTTP address. Every message the client
// emits on signalmesg is posted to "/bridge/record" and kept in the order the
// page got them; GET on that path gives them back as a JSON array.
// Streams on the plain listener: streamPath(kind) with kind "sd" (640x360),
// "hd" (1280x720), "silent" (never a frame), "late" (first frame after 4 s).
// The live page lists the links of setMenu beside its overlay, as a
// recorder's menu does; with a session opener, a visit without a known
// session cookie gets a new session and its cookie.
class SimBridgePage
{
public:
    explicit SimBridgePage(KorvaneSim &sim);

    static QString streamPath(const QString &kind);
    // The live page's overlay placement.
    static QJsonObject liveOverlay();

    // A page of the recorder that loads the web channel, sends `messages`
    // gap ms apart once it is up (window.wzBridge is the client's object),
    // answers "video_plugins_position" with `positions` and posts what the
    // client emits to "/bridge/record"; `session` fills "wzusersession".
    static QByteArray page(const QString &title, const QByteArray &body, const QString &session = QString(),
                           const QJsonArray &messages = QJsonArray(), int gap = 300,
                           const QJsonArray &positions = QJsonArray());
    // Overlay loads without "ip", "proto" or "videoport" get the recorder's
    // plain address, as the request reached it.
    static QJsonArray withRecorderAddress(const QJsonArray &messages, const SimRequest &request, int httpPort);
    // The PHPSESSID of the request's Cookie header (empty without one).
    static QString cookieSession(const SimRequest &request);

    // Links (label, path) shown on the live page.
    void setMenu(const QList<QPair<QString, QString>> &links);
    // Tells whether a session id is known and opens a new one.
    void setSessions(const std::function<bool(const QString &)> &known, const std::function<QString()> &open);
    QList<QJsonObject> received() const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
