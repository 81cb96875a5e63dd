#pragma once

#include "korvanesim.h"
#include "simapplist.h"
#include "simaudio.h"
#include "simbandwidth.h"
#include "simbanner.h"
#include "simbridgepage.h"
#include "simcamera.h"
#include "simcrashendpoint.h"
#include "simdemorecordings.h"
#include "simdownloads.h"
#include "simfiles.h"
#include "simplayback.h"
#include "simrawdownloads.h"
#include "simrecimport.h"
#include "simregistration.h"
#include "simroadpages.h"
#include "simsnapshotreceiver.h"
#include "simupdateserver.h"
#include "simwebpages.h"
#include "simwebptz.h"
#include "simworkspace.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The korvane-sim program: one recorder that serves every road of the client
// (pages and bridge, live video and sound, snapshots, workspaces, favourite
// registration, application list, downloads of recordings of its own, raw
// downloads, playback exports, the banner, web PTZ, the import interface of a
// destination with a demonstration transmission code, the maker's update
// server with one newer package and its crash-report endpoint, the bandwidth
// resource) and the simulated cameras beside it, each on a port of its own.
class SimProgram
{
public:
    struct Options
    {
        KorvaneSim::Options listeners;
        QString transmissionCode = QStringLiteral("DEMO2024");
    };

    explicit SimProgram(const Options &options);
    ~SimProgram();

    // Writes the recordings, starts the cameras and the recorder.
    bool start(QString *error);
    KorvaneSim &sim() { return m_sim; }

    // One line per road: what it is and the address or code to use.
    QStringList roads() const;
    // What arrived since the last call and is worth a line: transmissions,
    // images and crash reports.
    QStringList news();

    // The cameras beside the recorder, by personality ("onvif" first).
    QList<QPair<QString, SimCamera *>> cameras() const;
    // "<operation> <verdict>" of each ONVIF request since the last call.
    QStringList onvifNews();

    QString transmissionCode() const { return m_code; }
    QString offeredVersion() const { return m_offered; }

private:
    void offerUpdate();

    KorvaneSim m_sim;
    QString m_code;
    SimDemoRecordings m_recordings;
    SimWebPages m_pages;
    SimBridgePage m_bridge;
    SimSnapshotReceiver m_snapshots;
    SimPlayback m_playback;
    SimWorkspace m_workspaces;
    SimAppList m_apps;
    SimRegistration m_registration;
    SimAudio m_audio;
    SimBanner m_banner;
    SimWebPtz m_webPtz;
    SimFiles m_files;
    SimDownloads m_downloads;
    SimRawDownloads m_raw;
    SimRecImport m_import;
    SimUpdateServer m_maker;
    SimCrashEndpoint m_crash;
    SimBandwidth m_bandwidth;
    SimRoadPages m_roads;
    std::unique_ptr<SimCamera> m_onvif;
    std::vector<std::unique_ptr<SimCamera>> m_cameras;
    QString m_offered;
    int m_uploadsSeen = 0;
    int m_imagesSeen = 0;
    int m_reportsSeen = 0;
    int m_onvifSeen = 0;
};
