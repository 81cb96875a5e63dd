/*
 * Answers the camera banner's requests from scripted lists of cameras, zones and pages, and passes
 * stream requests on to SimVideoStream with a rewritten query. The setters replace the script
 * under m_mutex, and a handler reads it under the same lock, so a change shows from the next
 * request on. List answers are built first and then go through answerOrHold, which either sends
 * them or parks them until release. The routes capture this, so the object must live as long as
 * the simulator can call them.
 */
#include "simbanner.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponder.h"
#include "simresponse.h"
#include "simvideostream.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QUrlQuery>

namespace {
// Translates the codec names of the camera list into those of the stream query; an unknown name
// falls back to h264.
QString wire_codec(const QString &codec)
{
    if (codec == QLatin1String("MJPEG"))
        return QStringLiteral("jpeg");
    if (codec == QLatin1String("H.265"))
        return QStringLiteral("hevc");
    if (codec == QLatin1String("MPEG4"))
        return QStringLiteral("mpeg4");
    return QStringLiteral("h264");
}

// With an empty expected token a request still has to carry some token; otherwise the two must
// match exactly, case included.
bool accepted(const QString &given, const QString &expected)
{
    return expected.isEmpty() ? !given.isEmpty() : given == expected;
}

SimResponse refused(int status)
{
    return SimResponse::text("Error : session\n", status);
}
} // namespace

SimBanner::SimBanner()
{
    // The data covers the odd cases: camera 13 is offline, camera 14 belongs to no listed zone,
    // and the MOBILE profile of camera 11 names "videoproxy2", which is not the id of a listed
    // stream.
    m_cameras = {
        {11, QStringLiteral("Entrée"), 1, true,
         {{QStringLiteral("video1"), QStringLiteral("H.264"), QStringLiteral("640x360")},
          {QStringLiteral("video2"), QStringLiteral("MJPEG"), QStringLiteral("320x180")}},
         {{QStringLiteral("LAN"), QStringLiteral("video1")}, {QStringLiteral("MOBILE"), QStringLiteral("videoproxy2")}}},
        {12, QStringLiteral("Parking"), 2, true,
         {{QStringLiteral("video1"), QStringLiteral("H.264"), QStringLiteral("480x270")}},
         {{QStringLiteral("LAN"), QStringLiteral("video1")}}},
        {13, QStringLiteral("Quai"), 1, false,
         {{QStringLiteral("video1"), QStringLiteral("H.264"), QStringLiteral("640x360")}},
         {}},
        {14, QStringLiteral("Réserve"), 0, true,
         {{QStringLiteral("video1"), QStringLiteral("MJPEG"), QStringLiteral("320x240")}},
         {}},
    };
    m_zones = {{1, QStringLiteral("Accueil"), {11, 12, 13}}, {2, QStringLiteral("Extérieur"), {12}}};
    // Cameras 13 and 14 have no entry, which the page route treats like the 404 set here for 12.
    m_pages.insert(11, {200, QString()});
    m_pages.insert(12, {404, QString()});
}

void SimBanner::setToken(const QString &token)
{
    QMutexLocker lock(&m_mutex);
    m_token = token;
}

void SimBanner::setCameras(const QList<Camera> &cameras)
{
    QMutexLocker lock(&m_mutex);
    m_cameras = cameras;
}

void SimBanner::setZones(const QList<Zone> &zones)
{
    QMutexLocker lock(&m_mutex);
    m_zones = zones;
}

QList<SimBanner::Camera> SimBanner::cameras() const
{
    QMutexLocker lock(&m_mutex);
    return m_cameras;
}

void SimBanner::setCamerasStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_camerasStatus = status;
}

void SimBanner::setZonesStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_zonesStatus = status;
}

// Replaces an earlier entry for the camera. Pages are kept apart from the camera list, so
// setCameras does not change them, and an id outside that list may have a page.
void SimBanner::setPage(int cameraId, int status, const QString &location)
{
    QMutexLocker lock(&m_mutex);
    m_pages.insert(cameraId, {status, location});
}

SimResponse SimBanner::camerasAnswer(const SimRequest &request) const
{
    QMutexLocker lock(&m_mutex);
    // The token comes first: a wrong one gets 401 even while another status is scripted.
    if (!accepted(request.queryItems().value(QStringLiteral("token")), m_token))
        return refused(401);
    if (m_camerasStatus != 200)
        return SimResponse::text(QByteArray(), m_camerasStatus);
    QJsonArray list;
    for (const Camera &camera : std::as_const(m_cameras)) {
        QJsonArray streams, profiles;
        for (const Stream &s : camera.streams)
            streams.append(QJsonObject{{QStringLiteral("video_stream_id"), s.id},
                                       {QStringLiteral("video_stream_codec"), s.codec},
                                       {QStringLiteral("video_stream_codec_size"), s.size}});
        for (const Profile &p : camera.profiles)
            profiles.append(QJsonObject{{QStringLiteral("video_profile_id"), p.id},
                                        {QStringLiteral("video_stream_id"), p.streamId}});
        list.append(QJsonObject{{QStringLiteral("camera_id"), camera.id},
                                {QStringLiteral("camera_name"), camera.name},
                                {QStringLiteral("camera_isconnected"), camera.connected ? 1 : 0},
                                {QStringLiteral("camera_zone_id"), camera.zone},
                                {QStringLiteral("camera_videostreams"), streams},
                                {QStringLiteral("camera_videoprofiles"), profiles}});
    }
    return SimResponse::json(QJsonObject{{QStringLiteral("cameras"), list}});
}

SimResponse SimBanner::zonesAnswer(const SimRequest &request) const
{
    QMutexLocker lock(&m_mutex);
    if (!accepted(request.queryItems().value(QStringLiteral("token")), m_token))
        return refused(401);
    // As for the cameras, a scripted status is seen only by a request with the right token.
    if (m_zonesStatus != 200)
        return SimResponse::text(QByteArray(), m_zonesStatus);
    QJsonArray list;
    for (const Zone &zone : std::as_const(m_zones)) {
        QJsonArray members;
        for (int id : zone.cameras)
            members.append(QJsonObject{{QStringLiteral("camera_id"), id}});
        list.append(QJsonObject{{QStringLiteral("zone_id"), zone.id},
                                {QStringLiteral("zone_name"), zone.name},
                                {QStringLiteral("zone_cameras_list"), members}});
    }
    return SimResponse::json(QJsonObject{{QStringLiteral("zones"), list}});
}

// The response is already complete here, so a held one shows the script as it was when the request
// came in, not as it is at release. The lock ends before respond, so that code reached from there
// can take m_mutex, which is not recursive.
void SimBanner::answerOrHold(const QString &path, const SimResponse &response, SimResponder *responder)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_holding.contains(path)) {
            // The guarded pointer turns null if the responder is deleted while its answer waits.
            m_held.append({path, QPointer<SimResponder>(responder), response});
            return;
        }
    }
    responder->respond(response);
}

// Affects later requests only; holding a path twice is the same as holding it once, and one
// release undoes it.
void SimBanner::hold(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_holding.insert(path);
}

// Ends the hold and takes out the waiting answers under the lock, then sends them without it. The
// result leaves out answers whose responder is gone, so it can be lower than heldCount was.
int SimBanner::release(const QString &path)
{
    QList<Held> due;
    {
        QMutexLocker lock(&m_mutex);
        m_holding.remove(path);
        // Walking backwards keeps takeAt from shifting entries not yet visited, and prepend
        // restores arrival order: with A1, B, A2 held, releasing A takes A2, then A1, and due
        // becomes A1, A2.
        for (int i = int(m_held.size()) - 1; i >= 0; --i) {
            if (m_held.at(i).path == path)
                due.prepend(m_held.takeAt(i));
        }
    }
    int answered = 0;
    for (const Held &h : std::as_const(due)) {
        if (h.responder) {
            h.responder->respond(h.response);
            ++answered;
        }
    }
    return answered;
}

// Counts waiting entries even if their responder has been deleted since.
int SimBanner::heldCount(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Held &h : m_held)
        n += h.path == path ? 1 : 0;
    return n;
}

void SimBanner::install(KorvaneSim &sim)
{
    sim.addStreamRoute("GET", QStringLiteral("/ctrl/cameras"), [this](const SimRequest &request,
                                                                      SimResponder *responder) {
        // camerasAnswer takes and releases the lock before answerOrHold takes it again; calling it
        // with the lock held would deadlock.
        answerOrHold(QStringLiteral("/ctrl/cameras"), camerasAnswer(request), responder);
    });
    sim.addStreamRoute("GET", QStringLiteral("/ctrl/zones"), [this](const SimRequest &request,
                                                                    SimResponder *responder) {
        answerOrHold(QStringLiteral("/ctrl/zones"), zonesAnswer(request), responder);
    });

    sim.addRoute("GET", QStringLiteral("/ctrl/auth/usersession"), [this](const SimRequest &request) {
        QMutexLocker lock(&m_mutex);
        if (!accepted(request.queryItems().value(QStringLiteral("token")), m_token))
            return refused(401);
        return SimResponse::json(QJsonObject{{QStringLiteral("wzreturncode"), 0}});
    });

    sim.addRoute("GET", QStringLiteral("/view_k.php"), [this](const SimRequest &request) {
        QMutexLocker lock(&m_mutex);
        const int id = request.queryItems().value(QStringLiteral("idcam")).toInt();
        // A missing or non-numeric idcam becomes 0, and an id without an entry gets 404.
        const QPair<int, QString> page = m_pages.value(id, {404, QString()});
        if (page.first == 200)
            // A camera's page defines the globals every page of a recorder does
            // (no session of its own, no saved workspace).
            return SimResponse::text("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Caméra "
                                         + QByteArray::number(id)
                                         + "</title><script>\nvar wzusersession = \"{}\";\nvar wzworkspaces = \"\";\n"
                                           "</script></head><body>camera "
                                         + QByteArray::number(id) + "</body></html>",
                                     200, "text/html; charset=UTF-8");
        // Redirects carry the scripted target in Location; the remaining statuses share the plain
        // text answer below.
        if (page.first >= 300 && page.first < 400) {
            SimResponse response = SimResponse::text(QByteArray(), page.first);
            response.setHeader("Location", page.second.toUtf8());
            return response;
        }
        return SimResponse::text("not found\n", page.first);
    });

    sim.addStreamRoute("GET", QStringLiteral("/cgi-bin/camera"), [this](const SimRequest &request,
                                                                        SimResponder *responder) {
        const QMap<QString, QString> query = request.queryItems();
        // Codec and size are copied out under the lock, so that the stream starts after the lock
        // is released.
        QString codec, size;
        bool found = false;
        {
            QMutexLocker lock(&m_mutex);
            if (!accepted(query.value(QStringLiteral("key")), m_token)) {
                responder->respond(refused(403));
                return;
            }
            const int id = query.value(QStringLiteral("id")).toInt();
            const QString wanted = query.value(QStringLiteral("resolution"));
            for (const Camera &camera : std::as_const(m_cameras)) {
                // An offline camera is skipped, so its streams get the same 404 as an unknown
                // camera or resolution.
                if (camera.id != id || !camera.connected)
                    continue;
                for (const Stream &stream : camera.streams) {
                    if (stream.id == wanted) {
                        codec = wire_codec(stream.codec);
                        size = stream.size;
                        found = true;
                    }
                }
            }
        }
        if (!found) {
            responder->respond(SimResponse::notFound());
            return;
        }
        // The stream server gets a copy of the request whose query is replaced, so key, id and the
        // display options are not passed on. For id=11 and resolution=video2 the new query is
        // codec=jpeg&size=320x180&fps=10.
        SimRequest stream = request;
        QUrlQuery wire;
        wire.addQueryItem(QStringLiteral("codec"), codec);
        wire.addQueryItem(QStringLiteral("size"), size);
        wire.addQueryItem(QStringLiteral("fps"), QStringLiteral("10"));
        stream.query = wire.toString(QUrl::FullyEncoded).toLatin1();
        SimVideoStream::serve(stream, responder);
    });
}
