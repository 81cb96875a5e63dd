#include "simbridgepage.h"

#include "korvanesim.h"
#include "simvideostream.h"

#include <QJsonDocument>
#include <QMutex>
#include <QThread>
#include <QUrl>

#include <algorithm>

struct SimBridgePage::State
{
    mutable QMutex mutex;
    // In the order the pages got them: each post carries the page's time of
    // the message, and posts in flight side by side may arrive in any order.
    QList<QPair<double, QJsonObject>> received;
};

namespace {

QByteArray js_value(const QJsonValue &v)
{
    QByteArray out = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    out = out.mid(1, out.size() - 2);
    out.replace("</", "<\\/");
    return out;
}

QByteArray bridge_page(const QJsonArray &messages, int gap, const QString &title, const QByteArray &body,
                       const QString &session = QString(), const QJsonArray &positions = QJsonArray())
{
    QByteArray html;
    html += "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" + title.toUtf8()
            + "</title>\n<script src=\"/js/qwebchannel.js\"></script>\n<script>\n";
    if (!session.isEmpty()) {
        const QJsonObject user{{QStringLiteral("sessionid"), session}};
        html += "var wzusersession = "
                + js_value(QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact))) + ";\n";
    }
    html += "var wzMessages = " + js_value(messages) + ";\nvar wzGap = " + QByteArray::number(gap) + ";\n";
    // A recorder's page places its overlays again when the client says the window moved.
    html += "var wzPositions = " + js_value(positions) + ";\n";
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
            ".slot{position:absolute;border:2px solid #2196F3;color:#707070;}</style></head><body>\n";
    html += body;
    html += "</body></html>\n";
    return html;
}

// Fills the recorder's plain address into overlay loads that lack it.
QJsonArray with_address(QJsonArray messages, const QString &host, int http_port)
{
    for (int i = 0; i < messages.size(); ++i) {
        QJsonObject m = messages.at(i).toObject();
        if (m.value(QStringLiteral("mesg_type")) != QLatin1String("video_overlay_load"))
            continue;
        if (!m.contains(QStringLiteral("ip")))
            m.insert(QStringLiteral("ip"), host);
        if (!m.contains(QStringLiteral("proto")))
            m.insert(QStringLiteral("proto"), QStringLiteral("http"));
        if (!m.contains(QStringLiteral("videoport")))
            m.insert(QStringLiteral("videoport"), http_port);
        messages[i] = m;
    }
    return messages;
}

QString request_host(const SimRequest &r)
{
    const QByteArray h = r.header("Host");
    const int colon = h.lastIndexOf(':');
    return QString::fromLatin1(colon > 0 ? h.left(colon) : h);
}

} // namespace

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
        const QJsonArray messages = QJsonDocument::fromJson(q.value(QStringLiteral("msgs")).toUtf8()).array();
        bool ok = false;
        int gap = q.value(QStringLiteral("gap")).toInt(&ok);
        if (!ok || gap < 0)
            gap = 300;
        const QJsonArray sent = with_address(messages, request_host(r), owner->httpUrl().port());
        return SimResponse::text(bridge_page(sent, gap, QStringLiteral("Pont Korvane simulé"),
                                             "<h1>Page de test du pont</h1>\n",
                                             q.value(QStringLiteral("session"))),
                                 200, "text/html; charset=utf-8");
    });

    sim.addRoute("GET", QStringLiteral("/live.php"), [owner](const SimRequest &r) {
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
        const QJsonArray sent = with_address(QJsonArray{load}, request_host(r), owner->httpUrl().port());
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
        QString session;
        for (const QByteArray &part : r.header("Cookie").split(';')) {
            const QByteArray item = part.trimmed();
            if (item.startsWith("PHPSESSID="))
                session = QString::fromLatin1(item.mid(10));
        }
        return SimResponse::text(bridge_page(sent, 300, QStringLiteral("Direct — Korvane simulé"),
                                             "<h1>Direct — caméra 1</h1>\n" + slot, session,
                                             QJsonArray{position}),
                                 200, "text/html; charset=utf-8");
    });

    sim.addRoute("POST", QStringLiteral("/bridge/record"), [state](const SimRequest &r) {
        const QJsonObject m = QJsonDocument::fromJson(r.body).object();
        {
            QMutexLocker lock(&state->mutex);
            bool timed = false;
            double at = r.header("X-Received-At").toDouble(&timed);
            if (!timed)
                at = state->received.isEmpty() ? 0 : state->received.last().first;
            auto place = std::upper_bound(state->received.begin(), state->received.end(), at,
                                          [](double t, const QPair<double, QJsonObject> &e) { return t < e.first; });
            state->received.insert(place, {at, m});
        }
        return SimResponse::text("ok", 200, "text/plain");
    });
    sim.addRoute("GET", QStringLiteral("/bridge/record"), [state](const SimRequest &) {
        QJsonArray all;
        QMutexLocker lock(&state->mutex);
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

void SimBridgePage::clear()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->received.clear();
}
