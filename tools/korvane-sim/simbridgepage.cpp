/*
 * Builds recorder-like pages whose script talks to the client over a Qt web channel, and collects
 * what the client sends back. A page gets its outgoing messages as script variables, sends them
 * one by one through JsInterface, and posts each message it receives to "/bridge/record" with the
 * time it arrived. That route sorts the messages by this time into the shared State, from which
 * received() and the GET route read. "/bridge.php" takes its messages from the query, while
 * "/live.php" builds one overlay message and also handles the session cookie. The handlers share
 * State by pointer, so it outlives the SimBridgePage object if need be.
 */
#include "simbridgepage.h"

#include "korvanesim.h"
#include "simvideostream.h"

#include <QJsonDocument>
#include <QMutex>
#include <QThread>
#include <QUrl>

#include <algorithm>

// The mutex guards all fields. The two callbacks are copied out under it and called after it is
// released.
struct SimBridgePage::State
{
    mutable QMutex mutex;
    // In the order the pages got them: each post carries the page's time of
    // the message, and posts in flight side by side may arrive in any order.
    QList<QPair<double, QJsonObject>> received;
    QList<QPair<QString, QString>> menu;
    std::function<bool(const QString &)> known;
    std::function<QString()> open;
};

namespace {

// Turns a value into script text. A JSON document holds an array or object at its top, so the
// value is wrapped in an array and the brackets are cut off again: 5 becomes [5], then 5. The
// escaped slash keeps a text inside the value from closing the script element, and means the same
// to JavaScript.
QByteArray js_value(const QJsonValue &v)
{
    QByteArray out = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    out = out.mid(1, out.size() - 2);
    out.replace("</", "<\\/");
    return out;
}

// Cuts the port off the Host header: "recorder:8080" gives "recorder", and a header without a
// colon is kept whole.
QString request_host(const SimRequest &r)
{
    const QByteArray h = r.header("Host");
    const int colon = h.lastIndexOf(':');
    return QString::fromLatin1(colon > 0 ? h.left(colon) : h);
}

// Names and links are escaped, so the result can go straight into a page body. Without links there
// is no menu block at all.
QByteArray menu_html(const QList<QPair<QString, QString>> &links)
{
    if (links.isEmpty())
        return QByteArray();
    QByteArray html = "<nav class=\"menu\"><h2>Menu de l'enregistreur</h2><ul>\n";
    for (const auto &link : links)
        html += "<li><a href=\"" + link.second.toHtmlEscaped().toUtf8() + "\">" + link.first.toHtmlEscaped().toUtf8()
                + "</a></li>\n";
    return html + "</ul></nav>\n";
}

} // namespace

// Title and body are inserted as given, so the caller must escape what it puts there; the other
// values pass through js_value. With empty positions the page does not answer a position message.
QByteArray SimBridgePage::page(const QString &title, const QByteArray &body, const QString &session,
                               const QJsonArray &messages, int gap, const QJsonArray &positions)
{
    QByteArray html;
    html += "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" + title.toUtf8()
            + "</title>\n<script src=\"/js/qwebchannel.js\"></script>\n<script>\n";
    // The globals every page of a recorder defines, each a JSON text: the
    // session (an empty object without one) and the user's saved workspaces
    // (an empty text: none saved).
    QJsonObject user;
    if (!session.isEmpty())
        user.insert(QStringLiteral("sessionid"), session);
    // Encoded twice on purpose: the global is a text holding JSON, which the reader has to parse,
    // not an object. Without a session that text is "{}".
    html += "var wzusersession = " + js_value(QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)))
            + ";\nvar wzworkspaces = \"\";\n";
    html += "var wzMessages = " + js_value(messages) + ";\nvar wzGap = " + QByteArray::number(gap) + ";\n";
    // A recorder's page places its overlays again when the client says the window moved.
    html += "var wzPositions = " + js_value(positions) + ";\n";
    // wzRecord stamps each message in milliseconds, at least 0.001 above the previous stamp, so
    // two messages at 1000.000 are sent as 1000.000 and 1000.001 and keep their order; toFixed(3)
    // preserves just that step. Outside a Qt web view the typeof test fails and the page is shown
    // without a bridge. The queued messages start one gap after the channel is ready and follow
    // one gap apart.
    html += "window.wzReceived = [];\n"
            "var wzLastAt = 0;\n"
            "function wzRecord(m) {\n"
            "  window.wzReceived.push(m);\n"
            "  var at = Math.max(performance.timeOrigin + performance.now(), wzLastAt + 0.001);\n"
            "  wzLastAt = at;\n"
            "  var x = new XMLHttpRequest();\n"
            "  x.open('POST', '/bridge/record');\n"
            "  x.setRequestHeader('Content-Type', 'application/json');\n"
            "  x.setRequestHeader('X-Received-At', at.toFixed(3));\n"
            "  x.send(JSON.stringify(m));\n"
            "}\n"
            "if (typeof qt !== 'undefined' && qt.webChannelTransport) {\n"
            "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
            "    var js = channel.objects.JsInterface;\n"
            "    window.wzBridge = js;\n"
            "    js.signalmesg.connect(function (m) {\n"
            "      wzRecord(m);\n"
            "      if (m && m.mesg_type === 'video_plugins_position' && wzPositions.length)\n"
            "        js.mesg({mesg_type: 'video_plugins_position', video_plugins: wzPositions});\n"
            "    });\n"
            "    js.log('bridge page ready ' + location.pathname);\n"
            "    var i = 0;\n"
            "    function next() {\n"
            "      if (i >= wzMessages.length) return;\n"
            "      js.mesg(wzMessages[i++]);\n"
            "      setTimeout(next, wzGap);\n"
            "    }\n"
            "    setTimeout(next, wzGap);\n"
            "  });\n"
            "}\n</script>\n";
    html += "<style>body{background:#1B1B1B;color:#E0E0E0;font-family:sans-serif;margin:0;}"
            "h1{color:#2196F3;font-size:20px;margin:8px 16px;}"
            ".slot{position:absolute;border:2px solid #2196F3;color:#707070;}"
            "a{color:#2196F3;}button{background:#2A2A2A;color:#E0E0E0;border:1px solid #3A3A3A;border-radius:6px;"
            "padding:7px 14px;margin:4px 0;font-family:inherit;font-size:14px;cursor:pointer;}button:hover{border-color:#2196F3;}"
            "section{margin:8px 16px;}p{margin:6px 0;}p.nav{margin:4px 16px;}"
            ".menu{position:absolute;left:720px;top:60px;width:300px;}.menu h2{font-size:16px;color:#B0B0B0;margin:0 0 8px;}"
            ".menu li{margin:6px 0;}</style></head><body>\n";
    html += body;
    html += "</body></html>\n";
    return html;
}

// Completes overlay messages with the address by which the client reached the simulator, so their
// stream paths lead back to it. Messages of another type pass unchanged, and the given array is
// not modified.
QJsonArray SimBridgePage::withRecorderAddress(const QJsonArray &sent, const SimRequest &request, int httpPort)
{
    const QString host = request_host(request);
    QJsonArray messages = sent;
    for (int i = 0; i < messages.size(); ++i) {
        QJsonObject m = messages.at(i).toObject();
        if (m.value(QStringLiteral("mesg_type")) != QLatin1String("video_overlay_load"))
            continue;
        // Fields already present win, so a message can point to another host, protocol or port.
        if (!m.contains(QStringLiteral("ip")))
            m.insert(QStringLiteral("ip"), host);
        if (!m.contains(QStringLiteral("proto")))
            m.insert(QStringLiteral("proto"), QStringLiteral("http"));
        if (!m.contains(QStringLiteral("videoport")))
            m.insert(QStringLiteral("videoport"), httpPort);
        messages[i] = m;
    }
    return messages;
}

// Returns the first PHPSESSID value, or an empty string if the cookie is absent.
QString SimBridgePage::cookieSession(const SimRequest &request)
{
    for (const QByteArray &part : request.header("Cookie").split(';')) {
        // Cookies are separated by a semicolon and a space; without the trim, a session that is
        // not the first cookie would be missed.
        const QByteArray item = part.trimmed();
        // The prefix is 10 characters long, hence mid(10).
        if (item.startsWith("PHPSESSID="))
            return QString::fromLatin1(item.mid(10));
    }
    return QString();
}

void SimBridgePage::setMenu(const QList<QPair<QString, QString>> &links)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->menu = links;
}

// Either function may be empty: without open, "/live.php" starts no session, and without known it
// starts a new one for each request.
void SimBridgePage::setSessions(const std::function<bool(const QString &)> &known, const std::function<QString()> &open)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->known = known;
    m_state->open = open;
}

// The kind appears in the path and also selects the query. An unknown kind, such as "sd", gets the
// plain 640x360 stream.
QString SimBridgePage::streamPath(const QString &kind)
{
    const QString base = SimVideoStream::defaultPath() + QStringLiteral("/") + kind;
    if (kind == QLatin1String("hd"))
        return base + QStringLiteral("?codec=h264&fps=25&size=1280x720");
    if (kind == QLatin1String("silent"))
        return base + QStringLiteral("?codec=h264&fps=25&size=640x360&stall=0");
    if (kind == QLatin1String("late"))
        return base + QStringLiteral("?codec=h264&fps=25&size=640x360&late=4000");
    return base + QStringLiteral("?codec=h264&fps=25&size=640x360");
}

// The one rectangle behind the overlay message, the drawn slot and the position reply of the live
// page, so the three agree.
QJsonObject SimBridgePage::liveOverlay()
{
    return QJsonObject{{QStringLiteral("left"), 40}, {QStringLiteral("top"), 60},
                       {QStringLiteral("width"), 640}, {QStringLiteral("height"), 360}};
}

SimBridgePage::SimBridgePage(KorvaneSim &sim) : m_state(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_state;
    KorvaneSim *owner = &sim;

    sim.addRoute("GET", QStringLiteral("/bridge.php"), [owner](const SimRequest &r) {
        const QMap<QString, QString> q = r.queryItems();
        // Text that is not a JSON array yields an empty list, and the page then sends nothing.
        const QJsonArray messages = QJsonDocument::fromJson(q.value(QStringLiteral("msgs")).toUtf8()).array();
        bool ok = false;
        int gap = q.value(QStringLiteral("gap")).toInt(&ok);
        // A missing, non-numeric or negative gap becomes 300 ms; 0 is accepted.
        if (!ok || gap < 0)
            gap = 300;
        const QJsonArray sent = withRecorderAddress(messages, r, owner->httpUrl().port());
        return SimResponse::text(page(QStringLiteral("Pont Korvane simulé"), "<h1>Page de test du pont</h1>\n",
                                      q.value(QStringLiteral("session")), sent, gap),
                                 200, "text/html; charset=utf-8");
    });

    sim.addRoute("GET", QStringLiteral("/live.php"), [owner, state](const SimRequest &r) {
        const QJsonObject place = liveOverlay();
        QJsonObject load{{QStringLiteral("mesg_type"), QStringLiteral("video_overlay_load")},
                         {QStringLiteral("video_id"), 1},
                         {QStringLiteral("codec"), QStringLiteral("h264")},
                         {QStringLiteral("url"), streamPath(QStringLiteral("sd"))},
                         {QStringLiteral("best_videostream_url"), streamPath(QStringLiteral("hd"))},
                         {QStringLiteral("best_stream_codec"), QStringLiteral("h264")},
                         {QStringLiteral("best_stream_resolution"), QStringLiteral("1280x720")},
                         {QStringLiteral("send_timestamp"), true},
                         {QStringLiteral("wztextoverlay"), QStringLiteral("small")},
                         {QStringLiteral("videoinfos"), true}};
        for (auto it = place.begin(); it != place.end(); ++it)
            load.insert(it.key(), it.value());
        const QJsonArray sent = withRecorderAddress(QJsonArray{load}, r, owner->httpUrl().port());
        // The slot has a 2 px border outside its width and height, so it starts 2 px earlier: left
        // 40 - 2 = 38, and its inside begins at 40, exactly where the overlay lies.
        const QByteArray slot = QByteArray("<div class=\"slot\" style=\"left:")
                                + QByteArray::number(place.value(QStringLiteral("left")).toInt() - 2) + "px;top:"
                                + QByteArray::number(place.value(QStringLiteral("top")).toInt() - 2) + "px;width:"
                                + QByteArray::number(place.value(QStringLiteral("width")).toInt()) + "px;height:"
                                + QByteArray::number(place.value(QStringLiteral("height")).toInt())
                                + "px;\">Caméra 1 — flux natif</div>\n";
        QJsonObject position{{QStringLiteral("id"), 1}};
        for (auto it = place.begin(); it != place.end(); ++it)
            position.insert(it.key(), it.value());
        // As every page of a recorder, the live page names the session of its cookie.
        QString session = cookieSession(r);
        QList<QPair<QString, QString>> menu;
        std::function<bool(const QString &)> known;
        std::function<QString()> open;
        {
            // Copies are taken so that known and open run without the lock; a callback that used
            // this object again would otherwise deadlock.
            QMutexLocker lock(&state->mutex);
            menu = state->menu;
            known = state->known;
            open = state->open;
        }
        // A session is opened when the cookie's one is unknown or absent; a known one is kept.
        const bool opened = open && !(known && known(session));
        if (opened)
            session = open();
        SimResponse response = SimResponse::text(page(QStringLiteral("Direct — Korvane simulé"),
                                                      "<h1>Direct — caméra 1</h1>\n" + slot + menu_html(menu), session,
                                                      sent, 300, QJsonArray{position}),
                                                 200, "text/html; charset=utf-8");
        // Sent only for a new session, and with the same id that the page script names, so that
        // cookie and page match.
        if (opened)
            response.setHeader("Set-Cookie", "PHPSESSID=" + session.toLatin1() + "; Path=/; HttpOnly");
        return response;
    });

    sim.addRoute("POST", QStringLiteral("/bridge/record"), [state](const SimRequest &r) {
        // A body that is not a JSON object is recorded as an empty object.
        const QJsonObject m = QJsonDocument::fromJson(r.body).object();
        {
            QMutexLocker lock(&state->mutex);
            bool timed = false;
            double at = r.header("X-Received-At").toDouble(&timed);
            // Without a readable time the message takes that of the latest one, which places it at
            // the end.
            if (!timed)
                at = state->received.isEmpty() ? 0 : state->received.last().first;
            // The list stays sorted by time, which the binary search relies on. With times 10 and
            // 30 stored, 20 goes between them, and another 30 goes after the first, so equal times
            // keep their order of arrival.
            auto place = std::upper_bound(state->received.begin(), state->received.end(), at,
                                          [](double t, const QPair<double, QJsonObject> &e) { return t < e.first; });
            state->received.insert(place, {at, m});
        }
        return SimResponse::text("ok", 200, "text/plain");
    });
    sim.addRoute("GET", QStringLiteral("/bridge/record"), [state](const SimRequest &) {
        QJsonArray all;
        QMutexLocker lock(&state->mutex);
        // The times serve for sorting only and are left out of the answer.
        for (const auto &e : std::as_const(state->received))
            all.append(e.second);
        return SimResponse::text(QJsonDocument(all).toJson(QJsonDocument::Compact), 200, "application/json");
    });
}

QList<QJsonObject> SimBridgePage::received() const
{
    QMutexLocker lock(&m_state->mutex);
    QList<QJsonObject> out;
    for (const auto &e : std::as_const(m_state->received))
        out.append(e.second);
    return out;
}

// A post still on its way is recorded after this, so a message sent before the call can show up
// later.
void SimBridgePage::clear()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->received.clear();
}
