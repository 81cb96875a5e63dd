#pragma once

#include "simresponse.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>

class KorvaneSim;
class SimResponder;
struct SimRequest;

// The recorder's side of the camera banner. Every request checks the session
// token ("token" for "/ctrl/*", "key" for the streams) and answers 401/403
// with another.
//   GET /ctrl/cameras?token=T   {"cameras":[{camera_id, camera_name, camera_isconnected,
//                               camera_zone_id, camera_videostreams:[{video_stream_id,
//                               video_stream_codec, video_stream_codec_size}],
//                               camera_videoprofiles:[{video_profile_id, video_stream_id}]}]}
//   GET /ctrl/zones?token=T     {"zones":[{zone_id, zone_name, zone_cameras_list:[{camera_id}]}]}
//   GET /ctrl/auth/usersession?token=T   {"wzreturncode":0}
//   GET /view_k.php?idcam=N     200 page, 404, or a redirect, per camera (no token)
//   GET /cgi-bin/camera?key=T&id=N&wzmultipart=1&wztextoverlay=1&resolution=S[&onlyobjframes=1]
//                               the multipart stream of that camera's stream S, in its codec and size
// The scripted list: four cameras (one offline), two zones, camera 12 in both.
// Thread-safe.
class SimBanner
{
public:
    struct Stream
    {
        QString id;
        QString codec; // "H.264", "MJPEG", "H.265", "MPEG4"
        QString size;  // "640x360"
    };
    struct Profile
    {
        QString id;       // "LAN", "WAN", "MOBILE"
        QString streamId; // may carry "proxy"
    };
    struct Camera
    {
        int id = 0;
        QString name;
        int zone = 0;
        bool connected = true;
        QList<Stream> streams;
        QList<Profile> profiles;
    };
    struct Zone
    {
        int id = 0;
        QString name;
        QList<int> cameras;
    };

    SimBanner();
    void install(KorvaneSim &sim);

    // The session token every request must carry; empty accepts any non-empty one.
    void setToken(const QString &token);
    void setCameras(const QList<Camera> &cameras);
    void setZones(const QList<Zone> &zones);
    QList<Camera> cameras() const;
    // A status other than 200 answers that list with it and an empty body.
    void setCamerasStatus(int status);
    void setZonesStatus(int status);
    // The page check of one camera: 200, 404, or 302 to `location` (another host).
    void setPage(int cameraId, int status, const QString &location = {});

    // Holds the answers to "/ctrl/cameras" or "/ctrl/zones" until release(),
    // which sends them and returns how many went out.
    void hold(const QString &path);
    int release(const QString &path);
    int heldCount(const QString &path) const;

private:
    struct Held
    {
        QString path;
        QPointer<SimResponder> responder;
        SimResponse response;
    };
    SimResponse camerasAnswer(const SimRequest &request) const;
    SimResponse zonesAnswer(const SimRequest &request) const;
    void answerOrHold(const QString &path, const SimResponse &response, SimResponder *responder);

    mutable QMutex m_mutex;
    QSet<QString> m_holding;
    QList<Held> m_held;
    QString m_token = QStringLiteral("banner-session");
    QList<Camera> m_cameras;
    QList<Zone> m_zones;
    int m_camerasStatus = 200;
    int m_zonesStatus = 200;
    QMap<int, QPair<int, QString>> m_pages;
};
