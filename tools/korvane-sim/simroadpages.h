#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class KorvaneSim;
class SimWebPages;

// The pages of a recorder's menu that start the client's roads. Each is a page
// of the web channel (SimBridgePage::page) whose buttons send what a
// recorder's page sends:
// - downloadsPath(): the recordings of a period ("raw_video_download"), the
//   prepared archive ("archive_download") and one file ("wzdata_direct_download");
// - exportPath(): a period of one camera into a video file ("video_export");
// - bannerPath(): the cameras the banner shows, each with its page (over
//   plain HTTP it says that the banner's tiles need the TLS session);
// - onvifPath(): the live view of the ONVIF camera, PTZ on the picture;
// - ptzPath(): live views whose gestures drive the Axis, Hikvision and Hanwha cameras.
// A visit without a known session cookie gets a new session of the pages
// (SimWebPages) and its cookie, as a login would. Thread-safe.
class SimRoadPages
{
public:
    struct Camera
    {
        QString driver;  // "onvif", "axis", "hik", "hanwha"
        QString label;
        quint16 port = 0; // on 127.0.0.1; 0: none
        QString user = QStringLiteral("admin");
        QString password = QStringLiteral("secret");
    };

    struct Roads
    {
        QString cameras = QStringLiteral("1");  // "1,2": the cameras of the recordings
        QDateTime recordedFrom;                 // the period the recordings cover (recorder's time)
        QDateTime recordedTo;
        QString fileName;                       // one recording served under "/wzdownload/"
        // The folders the downloads make in the chosen one: named as the
        // player's folder chooser wants a recordings root.
        QString destination = QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b");
        QString archiveId = QStringLiteral("korvane_4d2e-8f1a-0b3c-6e97");
        int exportCamera = 1;
        QString exportCameraName;
        QDateTime exportStart;
        int exportSeconds = 20;
        QList<QPair<int, QString>> bannerCameras; // id, name
        Camera onvif;
        QList<Camera> direct;
    };

    SimRoadPages(KorvaneSim &sim, SimWebPages &pages);

    void setRoads(const Roads &roads);
    Roads roads() const;

    static QString downloadsPath() { return QStringLiteral("/demo/telechargements.php"); }
    static QString exportPath() { return QStringLiteral("/demo/export.php"); }
    static QString bannerPath() { return QStringLiteral("/demo/bandeau.php"); }
    static QString onvifPath() { return QStringLiteral("/demo/onvif.php"); }
    static QString ptzPath() { return QStringLiteral("/demo/ptz.php"); }
    // Label and path of every page, in menu order, on the visitor's own
    // server: a page never leads the session to another origin.
    static QList<QPair<QString, QString>> menu();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
