/*
 * Turns the server's camera and zone lists and the stored settings into the start values of the
 * editing scene, and writes the edited layout back. The constructor first sorts the cameras into
 * zone groups, then reads the layout. Both directions refer to a camera by its position in
 * m_cameras, so that list has to keep its order while the object lives. Numbers are brought into
 * range on load and again on save, and cancelling and window moves are passed on as plain signals.
 */
#include "bandeauconfigcontroller.h"

#include "loadbandeaulayout.h"
#include "logger.h"
#include "settings.h"

#include <QHash>
#include <QJsonObject>
#include <QVariantMap>

#include <algorithm>

namespace {
// Ids arrive as text; one that is not a whole number, empty text included, becomes 0, which is
// also the id of the unclassified group.
int int_of(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// Reduces a stored switch to its sign: 5 gives 1, -7 gives -1, 0 stays 0.
int sign_of(int value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// A map value as an int; `fallback` when the key is missing or not a number.
int read(const QVariantMap &map, const char *key, int fallback, bool *present = nullptr)
{
    // ok stays false for a missing key as well as for a failed conversion, so both end in the
    // fallback with *present false.
    const auto it = map.constFind(QLatin1String(key));
    bool ok = false;
    const int value = it == map.constEnd() ? 0 : it->toInt(&ok);
    if (present)
        *present = ok;
    return ok ? value : fallback;
}

// Unlike sign_of(), this does not squeeze a value into range: 5 gives -1 here but 1 there.
int tri_state(int value)
{
    return value >= -1 && value <= 1 ? value : -1;
}
} // namespace

// Both calls in the body depend on the initialisers: build_tree() reads the two lists,
// load_layout() matches cells against m_cameras and reads the settings under m_scope. save() uses
// the same m_scope, so it writes where load_layout() reads.
BandeauConfigController::BandeauConfigController(QList<BandeauCamera> cameras, QList<BandeauZone> zones,
                                                 const QString &user_login, const QString &base_url,
                                                 QObject *parent)
    : QObject(parent),
      m_cameras(std::move(cameras)),
      m_zones(std::move(zones)),
      m_scope(base_url + QLatin1Char('-') + user_login)
{
    for (const BandeauCamera &camera : std::as_const(m_cameras))
        m_cameraNames << camera.camera_name;
    build_tree();
    load_layout();
}

// Puts each camera into one group. A zone that lists the camera wins over the camera's own
// camera_zone_id, and an unknown zone turns into 0. A camera listed by zone 2 with camera_zone_id
// 5 goes to 2; listed nowhere, it goes to 5 if that zone exists, else to 0.
void BandeauConfigController::build_tree()
{
    QHash<int, QString> names;
    // QHash has no dependable order, so this list keeps the zones as the server sent them. A
    // repeated id keeps its first place but takes the last name.
    QList<int> order;
    QHash<int, int> zone_of_camera;
    for (const BandeauZone &zone : std::as_const(m_zones)) {
        const int id = int_of(zone.zone_id);
        names.insert(id, zone.zone_name);
        if (id != 0 && !order.contains(id))
            order << id;
        // insert() overwrites, so a camera listed by several zones ends up in the last of them.
        for (const QJsonValue &element : zone.zone_cameras_list)
            zone_of_camera.insert(element.toObject().value(QStringLiteral("camera_id")).toInt(), id);
    }

    QHash<int, QVariantList> groups;
    for (int i = 0; i < m_cameras.size(); ++i) {
        const BandeauCamera &camera = m_cameras.at(i);
        const int id = int_of(camera.camera_id);
        int zone = zone_of_camera.value(id, -1);
        if (zone < 0)
            zone = int_of(camera.camera_zone_id);
        if (!names.contains(zone))
            zone = 0;
        QVariantMap entry;
        // Position in m_cameras, the number save() expects back as cameraIndex.
        entry.insert(QStringLiteral("index"), i);
        entry.insert(QStringLiteral("id"), id);
        entry.insert(QStringLiteral("name"), camera.camera_name);
        entry.insert(QStringLiteral("connected"), camera.camera_isconnected > 0);
        groups[zone].append(entry);
    }

    const auto group = [](int id, const QString &name, const QVariantList &list) {
        QVariantMap map;
        map.insert(QStringLiteral("id"), id);
        map.insert(QStringLiteral("name"), name);
        map.insert(QStringLiteral("cameras"), list);
        return QVariant(map);
    };
    for (int id : std::as_const(order)) {
        if (!groups.value(id).isEmpty())
            m_cameraTree << group(id, names.value(id), groups.value(id));
    }
    // Id 0 was kept out of order above, so this group comes last and bears this name even if the
    // server sends a zone 0 with another one.
    if (!groups.value(0).isEmpty())
        m_cameraTree << group(0, tr("Non classées"), groups.value(0));
    logLine(QStringLiteral("[INFO] Bandeau Configuration :: cameraTree :: groupes=")
            + QString::number(m_cameraTree.size()) + QStringLiteral(" cams=") + QString::number(m_cameras.size()));
}

void BandeauConfigController::load_layout()
{
    Settings settings;
    m_initQuality = std::clamp(settings.get_bandeau_qualite(m_scope), 0, 3);
    m_initOnTop = settings.get_bandeau_top(m_scope) > 0;
    m_initOverlay = settings.get_bandeau_overlay(m_scope) > 0;
    m_initMotion = settings.get_bandeau_motion(m_scope) > 0;
    m_initTimestamp = settings.get_bandeau_timestamp(m_scope) > 0;
    m_initAspect = settings.get_bandeau_aspect(m_scope) > 0;
    m_initAutoLaunch = settings.get_bandeau_autolaunch(m_scope) > 0;

    const BandeauLayout layout = loadBandeauLayout(settings, m_scope);
    m_initGridRows = std::clamp(layout.rows, 1, kMaxGridDim);
    m_initGridCols = std::clamp(layout.cols, 1, kMaxGridDim);
    const int count = int(m_cameras.size());
    for (const BandeauCell &cell : layout.cells) {
        // The id is tried first because positions shift when the server's list changes. Failing
        // that, the stored position is used if still in range, else 0: with 3 cameras, an unknown
        // id and stored position 5 give 0.
        int index = -1;
        for (int i = 0; i < count && index < 0; ++i) {
            if (int_of(m_cameras.at(i).camera_id) == cell.camera_id)
                index = i;
        }
        if (index < 0)
            index = cell.camera_index >= 0 && cell.camera_index < count ? cell.camera_index : 0;
        QVariantMap tile;
        tile.insert(QStringLiteral("row"), std::max(0, cell.row));
        tile.insert(QStringLiteral("col"), std::max(0, cell.col));
        tile.insert(QStringLiteral("rowSpan"), std::max(1, cell.row_span));
        tile.insert(QStringLiteral("colSpan"), std::max(1, cell.col_span));
        tile.insert(QStringLiteral("cameraIndex"), index);
        // A cell may hold -1, below the banner-wide range of 0 to 3. A stored 7 becomes 3 here,
        // whereas save() turns a 7 into -1.
        tile.insert(QStringLiteral("quality"), std::clamp(cell.quality, -1, 3));
        tile.insert(QStringLiteral("timestamp"), sign_of(cell.timestamp));
        tile.insert(QStringLiteral("aspect"), sign_of(cell.aspect));
        tile.insert(QStringLiteral("motion"), sign_of(cell.motion));
        tile.insert(QStringLiteral("overlay"), sign_of(cell.overlay));
        m_initTiles << tile;
    }
    // Without tiles the editor opens on a 3x3 grid, whatever dimensions were read above.
    if (m_initTiles.isEmpty())
        m_initGridRows = m_initGridCols = 3;
}

// k numbers the tiles written, not those received, so a skipped tile leaves no gap: with 3
// cameras, cameraIndex values 0, 9 and 2 fill slots 0 and 1. The final k is handed to
// set_bandeau_config(); an empty list gives 0.
void BandeauConfigController::save(int gridRows, int gridCols, int quality, bool onTop, bool overlay, bool motion,
                                   bool timestamp, bool aspect, bool autoLaunch, const QVariantList &tiles)
{
    Settings settings;
    int k = 0;
    for (const QVariant &element : tiles) {
        if (k >= kMaxCams)
            break;
        const QVariantMap tile = element.toMap();
        bool present = false;
        const int index = read(tile, "cameraIndex", -1, &present);
        // Guards m_cameras.at() below, which needs a valid position.
        if (!present || index < 0 || index >= m_cameras.size())
            continue;
        const int row = std::max(0, read(tile, "row", 0));
        const int col = std::max(0, read(tile, "col", 0));
        const int rowSpan = std::max(1, read(tile, "rowSpan", 0));
        const int colSpan = std::max(1, read(tile, "colSpan", 0));
        int cellQuality = read(tile, "quality", -1);
        if (cellQuality < -1 || cellQuality > 3)
            cellQuality = -1;
        const BandeauCamera &camera = m_cameras.at(index);
        // Name, id and position are handed over together, as load_layout() looks for the id and
        // falls back on the position.
        settings.set_bandeau_camera(m_scope, k, camera.camera_name, camera.camera_id, index);
        settings.set_bandeau_camera_cell(m_scope, k, row, col, rowSpan, colSpan, cellQuality,
                                         tri_state(read(tile, "timestamp", -1)), tri_state(read(tile, "aspect", -1)),
                                         tri_state(read(tile, "motion", -1)), tri_state(read(tile, "overlay", -1)));
        ++k;
    }
    settings.set_bandeau_grid(m_scope, std::clamp(gridRows, 1, kMaxGridDim), std::clamp(gridCols, 1, kMaxGridDim));
    settings.set_bandeau_config(m_scope, k, 0, std::clamp(quality, 0, 3), onTop, overlay, motion);
    settings.set_bandeau_timestamp(m_scope, timestamp ? 1 : 0);
    settings.set_bandeau_aspect(m_scope, aspect ? 1 : 0);
    settings.set_bandeau_autolaunch(m_scope, autoLaunch ? 1 : 0);
    settings.set_bandeau_geometry(m_scope, -1, -1, -1, -1);
    logLine(QStringLiteral("[INFO] Bandeau Configuration :: save :: grid=") + QString::number(gridRows)
            + QLatin1Char('x') + QString::number(gridCols) + QStringLiteral(" tiles=") + QString::number(k));
    // Comes last, so a directly connected slot runs after the settings calls above.
    emit saved();
}

void BandeauConfigController::cancel()
{
    emit canceled();
}

void BandeauConfigController::windowMoveBegin()
{
    emit moveBeginRequested();
}

void BandeauConfigController::windowMoveUpdate()
{
    emit moveUpdateRequested();
}
