/*
 * Serves the recorder's pages for downloads, video export, the camera banner and ONVIF and PTZ
 * control. Each request copies the shared Roads under the mutex into a Visit, from which a page
 * function builds HTML and, for the camera pages, the video overlays to load. The route then
 * attaches a web session and wraps the result with SimBridgePage. Button pages send their JSON
 * messages through window.wzBridge, while camera pages hand their messages over as loads with
 * matching positions. Changes made by setRoads() show from the next request on.
 */
#include "simroadpages.h"

#include "korvanesim.h"
#include "simbridgepage.h"
#include "simwebpages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <functional>

// Owned jointly by the object and its routes. The mutex guards roads, and both sides only copy it
// in or out while holding the lock.
struct SimRoadPages::State
{
    mutable QMutex mutex;
    Roads roads;
};

namespace {

using Roads = SimRoadPages::Roads;

// One visit of a page: the pages' settings, the menu, whether the page came
// over TLS and, when the recorder has a TLS listener, its live page there.
struct Visit
{
    // A private copy, so one page never mixes old and new settings while setRoads() runs on
    // another thread.
    Roads roads;
    QList<QPair<QString, QString>> menu;
    bool tls = false;
    QString tlsLive;
};

// The compact form used in messages: 5 March 2024, 14:07:09 becomes "20240305140709". The time is
// written in the zone the QDateTime carries, and an invalid one gives an empty string.
QString stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The same moment for the reader of the page, "05/03/2024 14:07:09". Both forms come from the same
// field, so text and message agree.
QString shown(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Double quotes are escaped too, which lets the result stand inside double-quoted attributes as
// well as in text. Apply it once, to raw text, or entities show up literally on the page.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The links of the menu, on top of every page.
QByteArray nav(const Visit &v)
{
    // The live page is linked here by hand because menu() lists only the pages of this class.
    QByteArray html = "<p class=\"nav\"><a href=\"/live.php\">Direct</a>";
    for (const auto &link : v.menu)
        html += " · <a href=\"" + escaped(link.second) + "\">" + escaped(link.first) + "</a>";
    return html + "</p>\n";
}

// Buttons that each send one message through the client's object.
QByteArray buttons(const QList<QPair<QString, QJsonObject>> &entries)
{
    // All messages sit in one script object keyed by button id, so the onclick attribute carries
    // only a generated id such as "route1" and no message data needs quoting there. Labels are
    // escaped below, so callers pass them raw. Call this once per page: the ids, wzRoads and
    // wzSend would otherwise be defined twice.
    QJsonObject messages;
    QByteArray html;
    int n = 0;
    for (const auto &entry : entries) {
        const QString id = QStringLiteral("route%1").arg(++n);
        messages.insert(id, entry.second);
        html += "<p><button id=\"" + id.toUtf8() + "\" onclick=\"wzSend('" + id.toUtf8() + "')\">"
                + escaped(entry.first) + "</button></p>\n";
    }
    QByteArray json = QJsonDocument(messages).toJson(QJsonDocument::Compact);
    // A "</script>" inside a value would end the script element early. In a JavaScript string "\/"
    // means "/", so the client still receives the original text.
    json.replace("</", "<\\/");
    html += "<p id=\"etat\"></p>\n<script>\nvar wzRoads = " + json
            + ";\nfunction wzSend(id) {\n"
              "  var state = document.getElementById('etat');\n"
              "  if (!window.wzBridge) { state.textContent = 'Le poste client n\\'est pas relié à la page.'; return; }\n"
              "  window.wzBridge.mesg(wzRoads[id]);\n"
              "  state.textContent = 'Demande envoyée au poste client.';\n"
              "}\n</script>\n";
    return html;
}

// Describes the configured period in words and offers the same period as a message, next to the
// prepared archive and, when one is named, a single file.
QByteArray downloads(const Visit &v)
{
    const Roads &roads = v.roads;
    const QJsonObject period{{QStringLiteral("mesg_type"), QStringLiteral("raw_video_download")},
                             {QStringLiteral("cameras_list"), roads.cameras},
                             {QStringLiteral("datetime_start"), stamp(roads.recordedFrom)},
                             {QStringLiteral("datetime_end"), stamp(roads.recordedTo)},
                             {QStringLiteral("destination_dir"), roads.destination},
                             {QStringLiteral("is_alarms_export"), 0},
                             {QStringLiteral("is_only_video_activity"), 0}};
    const QJsonObject archive{{QStringLiteral("mesg_type"), QStringLiteral("archive_download")},
                              {QStringLiteral("archive_id"), roads.archiveId}};
    // A file name of "clip.mp4" gives the URI "/wzdownload/clip.mp4?digest=1". The message is
    // built even without a name, but is then not offered.
    const QJsonObject file{{QStringLiteral("mesg_type"), QStringLiteral("wzdata_direct_download")},
                           {QStringLiteral("default_name"), roads.fileName},
                           {QStringLiteral("download_uri"), QStringLiteral("/wzdownload/") + roads.fileName
                                                                + QStringLiteral("?digest=1")}};
    QByteArray html = "<h1>Téléchargements</h1>\n" + nav(v) + "<section>\n<p>Enregistrements des caméras "
                      + escaped(roads.cameras) + " du " + escaped(shown(roads.recordedFrom)) + " au "
                      + escaped(shown(roads.recordedTo))
                      + ". Le poste demande le dossier où les ranger (il y crée le dossier "
                      + escaped(roads.destination) + ", que son lecteur ouvre, ou " + escaped(roads.archiveId)
                      + " pour l'archive), puis les suit dans son onglet TELECHARGEMENTS.</p>\n";
    QList<QPair<QString, QJsonObject>> entries{{QStringLiteral("Télécharger les enregistrements de la période"), period},
                                               {QStringLiteral("Télécharger l'archive préparée"), archive}};
    if (!roads.fileName.isEmpty())
        entries.append({QStringLiteral("Télécharger le fichier ") + roads.fileName, file});
    return html + buttons(entries) + "</section>\n";
}

QByteArray video_export(const Visit &v)
{
    const Roads &roads = v.roads;
    QList<QPair<QString, QJsonObject>> entries;
    // One button per container format, with messages that differ only in export_video_format.
    for (const char *format : {"H264_MP4", "H264_AVI"}) {
        const QJsonObject message{{QStringLiteral("mesg_type"), QStringLiteral("video_export")},
                                  {QStringLiteral("datetime_start"), stamp(roads.exportStart)},
                                  {QStringLiteral("export_name"), QStringLiteral("Export")},
                                  {QStringLiteral("export_video_format"), QLatin1String(format)},
                                  {QStringLiteral("video_stream_id"), QStringLiteral("1")},
                                  {QStringLiteral("cam_name"), roads.exportCameraName},
                                  {QStringLiteral("cam_id"), roads.exportCamera},
                                  {QStringLiteral("export_pretime"), 0},
                                  {QStringLiteral("is_time_overlay"), 1},
                                  {QStringLiteral("export_time"), roads.exportSeconds}};
        // The label takes what follows the first underscore, so "H264_MP4" reads "Exporter en
        // MP4".
        entries.append({QStringLiteral("Exporter en ") + QString::fromLatin1(format).section(QLatin1Char('_'), 1),
                        message});
    }
    return "<h1>Export vidéo</h1>\n" + nav(v) + "<section>\n<p>" + QByteArray::number(roads.exportSeconds)
           + " secondes de " + escaped(roads.exportCameraName) + " à partir du " + escaped(shown(roads.exportStart))
           + ", lues sur l'enregistreur et écrites dans un fichier vidéo que le poste propose d'enregistrer.</p>\n"
           + buttons(entries) + "</section>\n";
}

QByteArray banner(const Visit &v)
{
    const Roads &roads = v.roads;
    QByteArray html = "<h1>Bandeau des caméras</h1>\n" + nav(v)
                      + "<section>\n<p>Le bouton « Bandeau (clic droit pour configurer) » de la barre d'outils du "
                        "poste ouvre le bandeau de ces caméras (son clic droit le configure) ; un double clic sur "
                        "une vignette ouvre la page de la caméra dans un onglet.</p>\n<ul>\n";
    // The first member of the pair is the camera number used in the link, the second its displayed
    // name.
    for (const auto &camera : roads.bannerCameras)
        html += "<li><a href=\"/view_k.php?idcam=" + QByteArray::number(camera.first) + "\">" + escaped(camera.second)
                + "</a></li>\n";
    html += "</ul>\n";
    // Over plain HTTP the banner reads its tiles on port 79, a recorder's
    // stream port: the session has to be the recorder's TLS one.
    if (!v.tls && !v.tlsLive.isEmpty())
        html += "<p>Sur une adresse HTTP, le bandeau lit ses vignettes sur le port 79, celui des flux d'un "
                "enregistreur : connectez le poste à l'adresse HTTPS de l'enregistreur, "
                + escaped(v.tlsLive) + " (ce que fait <code>make run</code>), en acceptant son certificat.</p>\n";
    return html + "</section>\n";
}

// The common part of a video message, to which onvif() and ptz() add their control fields. The id
// has to differ between overlays of one page, since position() passes it on to identify the video.
// The geometry is also read back by position() and slot(), so it is set only here.
QJsonObject overlay(int id, int left, int top, int width, int height)
{
    return QJsonObject{{QStringLiteral("mesg_type"), QStringLiteral("video_overlay_load")},
                       {QStringLiteral("video_id"), id},
                       {QStringLiteral("codec"), QStringLiteral("h264")},
                       {QStringLiteral("url"), SimBridgePage::streamPath(QStringLiteral("sd"))},
                       {QStringLiteral("eventtype"), QStringLiteral("holdclic,rightclic,zoom,area")},
                       {QStringLiteral("left"), left},
                       {QStringLiteral("top"), top},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height}};
}

// Repeats the geometry of a load under the key "id" instead of "video_id". Copying the values from
// the message keeps the two from drifting apart.
QJsonObject position(const QJsonObject &load)
{
    QJsonObject place{{QStringLiteral("id"), load.value(QStringLiteral("video_id"))}};
    for (const char *key : {"left", "top", "width", "height"})
        place.insert(QLatin1String(key), load.value(QLatin1String(key)));
    return place;
}

// The placeholder starts 2 pixels above and to the left of the video but keeps its width and
// height: a video at 40, 120 gets "left:38px;top:118px".
QByteArray slot(const QJsonObject &load, const QString &label)
{
    return "<div class=\"slot\" style=\"left:" + QByteArray::number(load.value(QStringLiteral("left")).toInt() - 2)
           + "px;top:" + QByteArray::number(load.value(QStringLiteral("top")).toInt() - 2)
           + "px;width:" + QByteArray::number(load.value(QStringLiteral("width")).toInt())
           + "px;height:" + QByteArray::number(load.value(QStringLiteral("height")).toInt()) + "px;\">"
           + escaped(label) + "</div>\n";
}

// What a page function returns. Each overlay adds one entry to loads and one to positions, in the
// same order; pages without video leave both empty.
struct Live
{
    QByteArray body;
    QJsonArray loads;
    QJsonArray positions;
};

Live onvif(const Visit &v)
{
    const Roads &roads = v.roads;
    Live live;
    live.body = "<h1>Caméra ONVIF</h1>\n" + nav(v);
    // Port 0 means no camera is configured. The page is still served with its title and menu, so
    // the menu link keeps working.
    if (roads.onvif.port == 0)
        return live;
    // The camera fields go into the same message as the video, so the client gets the stream and
    // the camera's address and login together.
    QJsonObject load = overlay(1, 40, 120, 640, 360);
    load.insert(QStringLiteral("onvif_proto"), QStringLiteral("http"));
    load.insert(QStringLiteral("onvif_ip"), QStringLiteral("127.0.0.1"));
    load.insert(QStringLiteral("onvif_port"), int(roads.onvif.port));
    load.insert(QStringLiteral("onvif_user"), roads.onvif.user);
    load.insert(QStringLiteral("onvif_password"), roads.onvif.password);
    load.insert(QStringLiteral("direct_ptz_channel"), 1);
    live.body += "<section><p>Un clic sur l'image tourne la caméra ONVIF du port " + QByteArray::number(roads.onvif.port)
                 + " vers ce point, la molette zoome.</p></section>\n" + slot(load, roads.onvif.label);
    live.loads.append(load);
    live.positions.append(position(load));
    return live;
}

Live ptz(const Visit &v)
{
    const Roads &roads = v.roads;
    Live live;
    live.body = "<h1>Caméras PTZ</h1>\n" + nav(v)
                + "<section><p>Chaque vue pilote directement sa caméra : clic, molette, sélection d'une zone.</p>"
                  "</section>\n";
    // Counts only the cameras shown, so one with port 0 takes neither an id nor a place in the
    // row.
    int id = 0;
    for (const SimRoadPages::Camera &camera : roads.direct) {
        if (camera.port == 0)
            continue;
        // Uses id before it is incremented below: the first view is at 40, the second at 380, the
        // third at 720. The step of 340 leaves 20 pixels between views 320 wide. With ports 8001,
        // 0 and 8003, the third camera becomes id 2 at 380.
        const int left = 40 + id * 340;
        QJsonObject load = overlay(++id, left, 120, 320, 180);
        load.insert(QStringLiteral("direct_ptz_driver"), camera.driver);
        load.insert(QStringLiteral("direct_ptz_proto"), QStringLiteral("http"));
        load.insert(QStringLiteral("direct_ptz_ip"), QStringLiteral("127.0.0.1"));
        load.insert(QStringLiteral("direct_ptz_port"), int(camera.port));
        load.insert(QStringLiteral("direct_ptz_user"), camera.user);
        load.insert(QStringLiteral("direct_ptz_password"), camera.password);
        load.insert(QStringLiteral("direct_ptz_channel"), 1);
        live.body += slot(load, camera.label);
        live.loads.append(load);
        live.positions.append(position(load));
    }
    return live;
}

} // namespace

// The paths come from the same functions that the constructor uses for its routes, so a renamed
// path changes link and route together.
QList<QPair<QString, QString>> SimRoadPages::menu()
{
    return {{QStringLiteral("Téléchargements"), downloadsPath()},
            {QStringLiteral("Export vidéo"), exportPath()},
            {QStringLiteral("Bandeau des caméras"), bannerPath()},
            {QStringLiteral("Caméra ONVIF"), onvifPath()},
            {QStringLiteral("Caméras PTZ"), ptzPath()}};
}

SimRoadPages::SimRoadPages(KorvaneSim &sim, SimWebPages &pages) : m_state(std::make_shared<State>())
{
    // Routes hold the state itself and not this object, so they go on working after the
    // SimRoadPages is destroyed. The simulator and the session pages are held as plain pointers
    // and must live as long as requests are served.
    std::shared_ptr<State> state = m_state;
    SimWebPages *sessions = &pages;
    KorvaneSim *owner = &sim;
    using Page = std::function<Live(const Visit &)>;
    // This helper may capture by reference because it is called only inside the constructor. The
    // route handler it registers outlives the constructor and therefore captures copies.
    const auto add = [&](const QString &path, const QString &title, const Page &make) {
        sim.addRoute("GET", path, [state, sessions, owner, title, make](const SimRequest &r) {
            Visit visit;
            {
                // The lock covers the copy alone, so building the page and opening a session do
                // not hold up setRoads() or other requests.
                QMutexLocker lock(&state->mutex);
                visit.roads = state->roads;
            }
            visit.tls = r.tls;
            visit.menu = menu();
            // Asked at each request rather than once at construction, so the page follows the
            // listener's present state; port 0 leaves the link empty.
            if (owner->httpsPort() != 0) {
                const QByteArray host = r.header("Host");
                const int colon = host.lastIndexOf(':');
                visit.tlsLive = QStringLiteral("https://%1:%2/live.php")
                                    .arg(QString::fromLatin1(colon > 0 ? host.left(colon) : host))
                                    .arg(owner->httpsPort());
            }
            QString session = SimBridgePage::cookieSession(r);
            // A known cookie is reused, so moving between pages stays in one session. A missing
            // cookie, or one the session list does not contain, gets a new session.
            const bool opened = session.isEmpty() || !sessions->sessions().contains(session);
            if (opened)
                session = sessions->openSession();
            const Live live = make(visit);
            // Only the loads pass through the address step; the positions hold geometry and ids
            // and go to the page as built.
            const QJsonArray loads = SimBridgePage::withRecorderAddress(live.loads, r, owner->httpUrl().port());
            SimResponse response =
                SimResponse::text(SimBridgePage::page(title, live.body, session, loads, 300, live.positions), 200,
                                  "text/html; charset=utf-8");
            // Sent only for a session opened just now, because a client with a valid cookie
            // already has it.
            if (opened)
                response.setHeader("Set-Cookie", "PHPSESSID=" + session.toLatin1() + "; Path=/; HttpOnly");
            return response;
        });
    };
    // Adapts a function that returns only HTML to the Page signature, with no loads or positions.
    // The function pointer is captured by value because the returned lambda outlives this call.
    const auto still = [](QByteArray (*make)(const Visit &)) {
        return [make](const Visit &visit) { return Live{make(visit), {}, {}}; };
    };
    add(downloadsPath(), QStringLiteral("Téléchargements — Korvane simulé"), still(&downloads));
    add(exportPath(), QStringLiteral("Export vidéo — Korvane simulé"), still(&video_export));
    add(bannerPath(), QStringLiteral("Bandeau — Korvane simulé"), still(&banner));
    // These two return a Live themselves, overlays included, so they need no adapter.
    add(onvifPath(), QStringLiteral("Caméra ONVIF — Korvane simulé"), &onvif);
    add(ptzPath(), QStringLiteral("Caméras PTZ — Korvane simulé"), &ptz);
}

// Replaces all settings at once; pages already built keep the old ones until they are requested
// again.
void SimRoadPages::setRoads(const Roads &roads)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->roads = roads;
}

SimRoadPages::Roads SimRoadPages::roads() const
{
    QMutexLocker lock(&m_state->mutex);
    // The copy is made before the lock is released, so the caller gets a consistent set it can
    // change freely.
    return m_state->roads;
}
