/*
 * Assembles the simulated recorder from its services and cameras. The constructor wires the
 * services to m_sim and creates the cameras; start() then writes the recordings, starts the
 * cameras, hands their ports to the pages, starts m_sim and publishes an update offer. roads()
 * describes the running recorder as lines of text, so it is meaningful after a successful start().
 * news() and onvifNews() report what has arrived since their previous call, by means of counters
 * kept in the object.
 */
#include "simprogram.h"

#include "simcamera_onvif.h"
#include "simvideostream.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

namespace {

// The version of the client this recorder is built with (e.g. 3.5.0_22LTS).
QString clientVersion()
{
#ifdef KORVANE_SIM_CLIENT_VERSION
    return QStringLiteral(KORVANE_SIM_CLIENT_VERSION);
#else
    return QStringLiteral("3.5.0_22LTS");
#endif
}

// The CRC-32 that zip archives use, computed bit by bit without a table. The term 0u - (crc & 1u)
// is all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip fields are little-endian whatever the host: 0x0102 is appended as the bytes 02 01.
void put16(QByteArray &out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void put32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

// A zip archive of one stored (uncompressed) file.
QByteArray storedZip(const QByteArray &name, const QByteArray &content)
{
    const quint32 crc = crc32(content);
    // The stamp is fixed, so equal name and content give identical bytes and an identical
    // checksum. Zip packs hours from bit 11, minutes from bit 5, years since 1980 from bit 9 and
    // months from bit 5.
    const quint16 time = (10 << 11) | (0 << 5);          // 10:00
    const quint16 date = ((2024 - 1980) << 9) | (3 << 5) | 14; // 2024-03-14
    QByteArray zip;
    // Local header, followed by the name and the content. The order and width of the fields are
    // set by the zip format, so no value may be dropped even when it is 0.
    put32(zip, 0x04034b50);
    for (quint16 v : {quint16(10), quint16(0), quint16(0), time, date})
        put16(zip, v);
    // Compressed and uncompressed size are the same number because the content is stored as is.
    for (quint32 v : {crc, quint32(content.size()), quint32(content.size())})
        put32(zip, v);
    put16(zip, quint16(name.size()));
    put16(zip, 0);
    zip += name + content;
    // Offset of the central directory, which the end record needs. The local header takes 30
    // bytes, so a 12-byte name and 100 bytes of content put it at 142.
    const quint32 directory = quint32(zip.size());
    // Central directory entry; it repeats the checksum, sizes and stamp of the local header and
    // must agree with them.
    put32(zip, 0x02014b50);
    for (quint16 v : {quint16(20), quint16(10), quint16(0), quint16(0), time, date})
        put16(zip, v);
    for (quint32 v : {crc, quint32(content.size()), quint32(content.size())})
        put32(zip, v);
    for (quint16 v : {quint16(name.size()), quint16(0), quint16(0), quint16(0), quint16(0)})
        put16(zip, v);
    put32(zip, 0);
    // Offset of the local header, 0 because the archive begins with it.
    put32(zip, 0);
    zip += name;
    // Taken before the end record is appended, so it covers the directory entry alone: 46 bytes
    // plus the name.
    const quint32 directorySize = quint32(zip.size()) - directory;
    // End record: disk numbers 0, one entry on this disk and one in all, then the directory's size
    // and offset, and an empty comment.
    put32(zip, 0x06054b50);
    for (quint16 v : {quint16(0), quint16(0), quint16(1), quint16(1)})
        put16(zip, v);
    put32(zip, directorySize);
    put32(zip, directory);
    put16(zip, 0);
    return zip;
}

QString credentials(const SimRoadPages::Camera &camera)
{
    return QStringLiteral(" (") + camera.user + QStringLiteral(" / ") + camera.password + QLatin1Char(')');
}

} // namespace

// Only builds and connects the services; whatever depends on written recordings, camera ports or
// the recorder's addresses waits for start().
SimProgram::SimProgram(const Options &options)
    : m_sim(options.listeners), m_code(options.transmissionCode), m_pages(m_sim), m_bridge(m_sim),
      m_snapshots(m_sim), m_playback(m_sim), m_registration(m_sim), m_audio(m_sim), m_files(m_sim),
      m_downloads(m_sim), m_raw(m_sim), m_maker(QStringLiteral("LUMORA")), m_roads(m_sim, m_pages)
{
    SimVideoStream::install(m_sim);
    m_workspaces.install(m_sim);
    m_apps.install(m_sim);
    // The players the recorder offers beside downloaded recordings, each served here.
    const QByteArray notice = "Lecteur de démonstration de l'enregistreur simulé : ce paquet ne contient que ce texte.\n";
    // Only the Linux package is a real archive. The Windows one is the notice behind the "MZ" that
    // opens an executable, and the macOS one is the bare notice, so neither can be run.
    m_apps.setPackages({{QStringLiteral("player.zip"), QStringLiteral("linux/64"),
                         storedZip("lecteur-korvane/LISEZMOI.txt", notice)},
                        {QStringLiteral("setup.exe"), QStringLiteral("windows/64"), "MZ" + notice},
                        {QStringLiteral("Player.dmg"), QStringLiteral("macos/64"), notice}});
    // The banner takes the session of the pages, whatever it is.
    m_banner.setToken(QString());
    m_banner.install(m_sim);
    m_webPtz.install(m_sim);
    m_import.install(m_sim);
    // The same code that roads() prints for the transmission.
    m_import.acceptCode(m_code);
    m_maker.install(m_sim);
    m_crash.install(m_sim);
    m_bandwidth.install(m_sim);

    // The live page opens a session as the pages of a login do, and lists the roads.
    SimWebPages *pages = &m_pages;
    // Both functions hold a plain pointer to m_pages, so they must not be called once this object
    // is gone. Sharing the sessions lets one opened by the live page count on the other pages, and
    // the reverse.
    m_bridge.setSessions([pages](const QString &id) { return pages->sessions().contains(id); },
                         [pages] { return pages->openSession(); });

    // The ONVIF camera is kept apart from the named personalities because its port, log and page
    // are handled separately.
    m_onvif = std::make_unique<SimCamera>(std::make_unique<SimCameraOnvif>());
    for (const QString &name : SimCamera::personalities())
        m_cameras.push_back(std::make_unique<SimCamera>(name));
}

SimProgram::~SimProgram() = default;

// Stops at the first failure and puts the reason in *error, so error must point to a string.
bool SimProgram::start(QString *error)
{
    // Has to come first: the downloads, the playback range and the page data below are all read
    // from these recordings.
    if (!m_recordings.write(error))
        return false;
    m_recordings.publish(m_downloads, m_raw);
    // The recorder's identifier is the one its recordings root is named after.
    m_raw.setSystemId(QFileInfo(m_recordings.root()).fileName().mid(8));
    // Playback covers the same span as the recorded files, so both answer for the same times.
    m_playback.setRecording(m_recordings.first(), m_recordings.last(), 10);

    // The cameras start before the page data is gathered, because their ports are read there.
    if (!m_onvif->start()) {
        *error = QStringLiteral("caméra ONVIF : ") + m_onvif->errorString();
        return false;
    }
    for (const auto &camera : m_cameras) {
        if (!camera->start()) {
            *error = QStringLiteral("caméra ") + camera->personality()->name() + QStringLiteral(" : ")
                     + camera->errorString();
            return false;
        }
    }

    SimRoadPages::Roads roads;
    roads.cameras = m_recordings.cameras();
    roads.recordedFrom = m_recordings.first();
    roads.recordedTo = m_recordings.last();
    roads.fileName = m_recordings.sampleFile();
    roads.destination = QFileInfo(m_recordings.root()).fileName();
    roads.exportCamera = 1;
    roads.exportCameraName = m_recordings.cameraName(1);
    roads.exportStart = m_recordings.first().addDays(1);
    for (const SimBanner::Camera &camera : m_banner.cameras())
        roads.bannerCameras.append({camera.id, camera.name});
    // Only driver, label and port are set; user and password keep the values a Roads object starts
    // with, and roads() prints those.
    roads.onvif.driver = QStringLiteral("onvif");
    roads.onvif.label = QStringLiteral("Caméra ONVIF");
    roads.onvif.port = m_onvif->port();
    for (const auto &camera : m_cameras) {
        const QString name = camera->personality()->name();
        if (name == QLatin1String("fuji"))
            continue;  // no driver of the client speaks to it
        SimRoadPages::Camera direct;
        direct.driver = name;
        direct.label = QStringLiteral("Caméra ") + name;
        direct.port = camera->port();
        roads.direct.append(direct);
    }
    // Done before m_sim starts, so the first request already finds the pages filled in.
    m_roads.setRoads(roads);

    if (!m_sim.start()) {
        *error = m_sim.errorString();
        return false;
    }
    // The menu of every page.
    const QList<QPair<QString, QString>> menu = SimRoadPages::menu();
    // The bridge gets the menu as it is, while the other pages get it with an entry for the live
    // page in front. Their settings are read, changed and written back so that the remaining ones
    // are preserved.
    m_bridge.setMenu(menu);
    SimWebPages::Settings pages = m_pages.settings();
    pages.menu = QList<QPair<QString, QString>>{{QStringLiteral("Direct avec incrustation"), QStringLiteral("/live.php")}}
                 + menu;
    m_pages.setSettings(pages);
    // Comes after m_sim.start() because the index it publishes holds absolute addresses taken from
    // m_sim.
    offerUpdate();
    return true;
}

// The ONVIF camera first, then the personalities in creation order. The pointers are borrowed and
// stay valid only as long as this object.
QList<QPair<QString, SimCamera *>> SimProgram::cameras() const
{
    QList<QPair<QString, SimCamera *>> all{{QStringLiteral("onvif"), m_onvif.get()}};
    for (const auto &camera : m_cameras)
        all.append({camera->personality()->name(), camera.get()});
    return all;
}

// Returns the log lines added since the previous call: with 3 seen and 5 in the log, it gives the
// last 2, and nothing on the next call unless more arrive.
QStringList SimProgram::onvifNews()
{
    const QStringList log = m_onvif->personalityAs<SimCameraOnvif>()->log();
    const QStringList lines = log.mid(m_onvifSeen);
    m_onvifSeen = int(log.size());
    return lines;
}

// Offers a version one patch above the client's own, so that the client finds something newer.
// From "3.5.0_22LTS" come track "3.5", version "3.5.1" and LTS "22"; the package name then ends in
// "_22LTS.zip" and the slug is "linux-ubuntu22-amd64". Without an LTS suffix the name has none
// either and the slug is "linux-amd64".
void SimProgram::offerUpdate()
{
    const QRegularExpressionMatch version =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)")).match(clientVersion());
    const QString track = version.captured(1) + QLatin1Char('.') + version.captured(2);
    m_offered = track + QLatin1Char('.') + QString::number(version.captured(3).toInt() + 1);
    const QString lts = QRegularExpression(QStringLiteral("(\\d+)LTS")).match(clientVersion()).captured(1);
    const QString name = QStringLiteral("lumora-") + m_offered
                         + (lts.isEmpty() ? QString() : QLatin1Char('_') + lts + QStringLiteral("LTS"))
                         + QStringLiteral(".zip");
    const QByteArray package = storedZip(
        "LISEZMOI.txt", "Paquet de démonstration de l'enregistreur simulé : Lumora " + m_offered.toUtf8()
                            + " n'existe pas, ce paquet ne s'installe pas.\n");

    // Base for the addresses in the index. A relative path replaces whatever follows the last
    // slash of the base.
    const QUrl directory = m_sim.httpsUrl(m_maker.directory());
    const QJsonObject metadata{{QStringLiteral("type"), QStringLiteral("metadata")},
                               {QStringLiteral("version"), m_offered},
                               {QStringLiteral("released_at"), QStringLiteral("2026-10-01T09:00:00Z")},
                               {QStringLiteral("changelog_url"),
                                directory.resolved(QUrl(track + QStringLiteral("/CHANGELOG.md"))).toString()}};
    const QJsonObject entry{
        {QStringLiteral("type"), QStringLiteral("package")},
        {QStringLiteral("name"), name},
        {QStringLiteral("url"), directory.resolved(QUrl(SimUpdateServer::packagePath(name))).toString()},
        {QStringLiteral("arch"), QStringLiteral("linux/64")},
        {QStringLiteral("slug"), lts.isEmpty() ? QStringLiteral("linux-amd64")
                                               : QStringLiteral("linux-ubuntu") + lts + QStringLiteral("-amd64")},
        {QStringLiteral("size"), package.size()},
        {QStringLiteral("sha256"),
         QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())}};
    // The track string is the key that ties the list of tracks, the index and the changelog
    // together, so all three calls must use the same one.
    m_maker.setTracks({track});
    m_maker.setIndex(track, QStringLiteral("STABLE"), QJsonDocument(QJsonArray{metadata, entry}).toJson());
    m_maker.setChangelog(track, "## Lumora " + m_offered.toUtf8()
                                    + " (démonstration)\n\n- Version proposée par l'enregistreur simulé\n"
                                      "- Le paquet ne contient qu'un texte : l'accepter l'enregistre, vérifie son empreinte, "
                                      "le remet au bureau et ferme Lumora\n");
    // Must be the very bytes that size and sha256 were computed from, or the download would not
    // match its index entry.
    m_maker.setPackage(name, package);
}

// Describes each way into the recorder as a French label followed by its address. The camera ports
// and the offered version are filled in by start().
QStringList SimProgram::roads() const
{
    const auto http = [this](const QString &path) { return m_sim.httpUrl(path).toString(); };
    const auto https = [this](const QString &path) { return m_sim.httpsUrl(path).toString(); };
    const SimRoadPages::Roads roads = m_roads.roads();
    QStringList lines;
    lines << m_sim.httpsUrl().toString() + QStringLiteral(" et ") + m_sim.httpUrl().toString()
          << QStringLiteral("flux vidéo ") + http(SimVideoStream::defaultPath()) + QStringLiteral("?codec=h264&fps=25")
          << QStringLiteral("page en direct avec son incrustation ") + https(QStringLiteral("/live.php"))
          << QStringLiteral("son en direct ") + https(SimAudio::livePath())
          << QStringLiteral("autorité de test ") + m_sim.pki()->certificatePath(TestPki::Kind::Ca)
          << QStringLiteral("enregistrements de démonstration ") + m_recordings.root() + QStringLiteral(" (")
                 + QString::number(m_recordings.days().size()) + QStringLiteral(" jours, caméras ") + roads.cameras
                 + QLatin1Char(')')
          << QStringLiteral("téléchargements (période, archive, fichier) ") + https(SimRoadPages::downloadsPath())
          << QStringLiteral("export vidéo d'une période ") + https(SimRoadPages::exportPath())
          << QStringLiteral("enregistrements bruts jour par jour ")
                 + http(QStringLiteral("/cgi-bin/wzapictrl?key=rawkey&wzctrl=wzdownload&datatype=evideorec"))
          << QStringLiteral("bandeau des caméras ") + https(SimRoadPages::bannerPath())
          << QStringLiteral("caméra ONVIF ") + m_onvif->url(QStringLiteral("/onvif/device_service"))
                 + credentials(roads.onvif) + QStringLiteral(", page ") + https(SimRoadPages::onvifPath());
    for (const SimRoadPages::Camera &camera : roads.direct)
        lines << QStringLiteral("caméra ") + camera.driver + QStringLiteral(" http://127.0.0.1:")
                     + QString::number(camera.port) + credentials(camera) + QStringLiteral(", page ")
                     + https(SimRoadPages::ptzPath());
    // start() leaves this camera out of the direct list, so it gets its own line here although it
    // runs like the others.
    for (const auto &camera : m_cameras) {
        if (camera->personality()->name() == QLatin1String("fuji"))
            lines << QStringLiteral("caméra fuji ") + camera->url() + QStringLiteral(" (aucun pilote ne la crée)");
    }
    lines << QStringLiteral("transmission : serveur 127.0.0.1, port ") + QString::number(m_sim.httpsPort())
                 + QStringLiteral(", code ") + m_code
          << QStringLiteral("mises à jour ") + https(QStringLiteral("/wzapps/")) + QStringLiteral(" (version ")
                 + m_offered + QStringLiteral(" proposée)")
          << QStringLiteral("rapports de plantage ") + https(SimCrashEndpoint::path())
          << QStringLiteral("test de débit ") + http(SimBandwidth::path());
    return lines;
}

// Each of the three lists has a counter of entries already reported: with 2 seen and 3 present,
// only index 2 is printed. This relies on the lists growing at the end; a shorter list prints
// nothing and lowers its counter.
QStringList SimProgram::news()
{
    QStringList lines;
    const QList<SimRecImport::Upload> uploads = m_import.uploads();
    for (int i = m_uploadsSeen; i < uploads.size(); ++i) {
        const SimRecImport::Upload &u = uploads.at(i);
        lines << QStringLiteral("transmission reçue : code ") + u.code + QStringLiteral(", minute ") + u.datetime
                     + QStringLiteral(", ") + QString::number(u.frames) + QStringLiteral(" images, réponse ")
                     + u.answer;
    }
    // Counts the copy that was just printed, not a fresh call, so an upload arriving in the
    // meantime is reported next time.
    m_uploadsSeen = int(uploads.size());
    const QList<SimRecImport::Image> images = m_import.images();
    for (int i = m_imagesSeen; i < images.size(); ++i)
        lines << QStringLiteral("photo reçue : code ") + images.at(i).code + QStringLiteral(", ")
                     + images.at(i).datetime;
    m_imagesSeen = int(images.size());
    const QList<SimCrashEndpoint::Report> reports = m_crash.reports();
    for (int i = m_reportsSeen; i < reports.size(); ++i) {
        const SimCrashEndpoint::Report &r = reports.at(i);
        QStringList files = r.fileNames.values();
        // Keeps the part after the last slash, "a/b.dmp" becoming "b.dmp"; a name without a slash
        // is unchanged.
        for (QString &file : files)
            file = file.section(QLatin1Char('/'), -1);
        lines << QStringLiteral("rapport de plantage reçu : ")
                     + (files.isEmpty() ? QStringLiteral("sans fichier") : files.join(QStringLiteral(", ")))
                     + QStringLiteral(", ") + QString::number(r.bodySize) + QStringLiteral(" octets, sommes ")
                     + (r.shaDumpMatches ? QStringLiteral("justes") : QStringLiteral("fausses"));
    }
    m_reportsSeen = int(reports.size());
    return lines;
}
