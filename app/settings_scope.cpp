// Per-server options under a server scope (scheme "://" host ":" port "-" login):
// the camera banner's layout and window geometry, and the workspace auto-load.
#include "settings.h"

#include "logger.h"
#include "settings_internal.h"

using namespace settings_internal;

namespace {

const QString kBandeau = QStringLiteral("bandeau");
const QString kWorkspace = QStringLiteral("workspace");

QString grid_path(const QString &scope, const QString &key)
{
    return kBandeau + QLatin1Char('/') + scope + QStringLiteral("/visu_bandeau/") + key;
}

QString cell_path(const QString &scope, int cell, const QString &key)
{
    return kBandeau + QLatin1Char('/') + scope + QStringLiteral("/visu_bandeau/camera") + QString::number(cell)
           + QLatin1Char('/') + key;
}

QString geometry_path(const QString &scope, const QString &key)
{
    return kBandeau + QLatin1Char('/') + scope + QStringLiteral("/geometry/") + key;
}

QString workspace_path(const QString &scope)
{
    return kWorkspace + QLatin1Char('/') + scope + QStringLiteral("/workspace_autoload");
}

struct HostLevel
{
    QString host;
    QString port;
    QString login;
};

// Splits a host level "host:port-login" (the host may be a bracketed IPv6
// address); false when the text does not have that shape.
bool split_host_level(const QString &level, HostLevel *parts)
{
    int colon = -1;
    if (level.startsWith(QLatin1Char('['))) {
        const int close = level.indexOf(QLatin1Char(']'));
        if (close < 0 || level.mid(close + 1, 1) != QLatin1String(":"))
            return false;
        colon = close + 1;
    } else {
        colon = level.indexOf(QLatin1Char(':'));
    }
    if (colon <= 0)
        return false;
    const int dash = level.indexOf(QLatin1Char('-'), colon + 1);
    if (dash < 0)
        return false;
    parts->host = level.left(colon);
    parts->port = level.mid(colon + 1, dash - colon - 1);
    parts->login = level.mid(dash + 1);
    return true;
}

} // namespace

int Settings::read_scoped_int(const QString &key, const char *defaultText)
{
    return to_int(m_settings->value(key, QString::fromLatin1(defaultText)));
}

int Settings::get_bandeau_ActiveCams(const QString &scope)
{
    logLine(QStringLiteral("[INFO] Settings :: get_bandeau_ActiveCams + ") + scope);
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_nb_active_cam")), "0");
}

int Settings::get_bandeau_orientation(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_orientation")), "0");
}

int Settings::get_bandeau_qualite(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_qualite")), "0");
}

int Settings::get_bandeau_top(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_top")), "1");
}

int Settings::get_bandeau_overlay(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_overlay")), "1");
}

int Settings::get_bandeau_motion(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_motion")), "0");
}

int Settings::get_bandeau_grid_rows(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_grid_rows")), "0");
}

int Settings::get_bandeau_grid_cols(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_grid_cols")), "0");
}

int Settings::get_bandeau_timestamp(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_timestamp")), "0");
}

int Settings::get_bandeau_aspect(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_aspect")), "0");
}

int Settings::get_bandeau_autolaunch(const QString &scope)
{
    return read_scoped_int(grid_path(scope, QStringLiteral("bandeau_autolaunch")), "0");
}

int Settings::get_bandeau_cell_row(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_row")), "-1");
}

int Settings::get_bandeau_cell_col(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_col")), "-1");
}

int Settings::get_bandeau_cell_row_span(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_row_span")), "1");
}

int Settings::get_bandeau_cell_col_span(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_col_span")), "1");
}

int Settings::get_bandeau_camera_quality(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_camera_quality")), "-1");
}

int Settings::get_bandeau_cell_timestamp(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_timestamp")), "-1");
}

int Settings::get_bandeau_cell_aspect(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_aspect")), "-1");
}

int Settings::get_bandeau_cell_motion(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_motion")), "-1");
}

int Settings::get_bandeau_cell_overlay(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_cell_overlay")), "-1");
}

int Settings::get_bandeau_camera(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_camera_id")), "-1");
}

int Settings::get_bandeau_camera_index(const QString &scope, int cell)
{
    return read_scoped_int(cell_path(scope, cell, QStringLiteral("bandeau_camera_index")), "");
}

QRect Settings::get_bandeau_geometry(const QString &scope)
{
    return QRect(read_scoped_int(geometry_path(scope, QStringLiteral("x")), "0"),
                 read_scoped_int(geometry_path(scope, QStringLiteral("y")), "0"),
                 read_scoped_int(geometry_path(scope, QStringLiteral("width")), "-1"),
                 read_scoped_int(geometry_path(scope, QStringLiteral("height")), "-1"));
}

int Settings::get_workspace_autoload(const QString &scope)
{
    return read_scoped_int(workspace_path(scope), "0");
}

void Settings::set_bandeau_config(const QString &scope, int cells, int orientation, int quality, bool onTop,
                                  bool overlay, bool motion)
{
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_nb_active_cam")), cells);
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_orientation")), orientation);
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_qualite")), quality);
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_top")), onTop ? 1 : 0);
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_overlay")), overlay ? 1 : 0);
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_motion")), motion ? 1 : 0);
}

void Settings::set_bandeau_grid(const QString &scope, int rows, int columns)
{
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_grid_rows")), rows);
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_grid_cols")), columns);
}

void Settings::set_bandeau_timestamp(const QString &scope, int value)
{
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_timestamp")), value);
}

void Settings::set_bandeau_aspect(const QString &scope, int value)
{
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_aspect")), value);
}

void Settings::set_bandeau_autolaunch(const QString &scope, int value)
{
    m_settings->setValue(grid_path(scope, QStringLiteral("bandeau_autolaunch")), value);
}

void Settings::set_bandeau_camera(const QString &scope, int cell, const QString &name, const QString &cameraId,
                                  int index)
{
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_camera_name")), name);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_camera_id")), cameraId);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_camera_index")), index);
}

void Settings::set_bandeau_camera_cell(const QString &scope, int cell, int row, int column, int rowSpan,
                                       int columnSpan, int quality, int timestamp, int aspect, int motion,
                                       int overlay)
{
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_row")), row);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_col")), column);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_row_span")), rowSpan);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_col_span")), columnSpan);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_camera_quality")), quality);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_timestamp")), timestamp);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_aspect")), aspect);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_motion")), motion);
    m_settings->setValue(cell_path(scope, cell, QStringLiteral("bandeau_cell_overlay")), overlay);
}

void Settings::set_bandeau_geometry(const QString &scope, int x, int y, int width, int height)
{
    m_settings->setValue(geometry_path(scope, QStringLiteral("x")), x);
    m_settings->setValue(geometry_path(scope, QStringLiteral("y")), y);
    m_settings->setValue(geometry_path(scope, QStringLiteral("width")), width);
    m_settings->setValue(geometry_path(scope, QStringLiteral("height")), height);
}

void Settings::set_workspace_autoload(const QString &scope, int value)
{
    m_settings->setValue(workspace_path(scope), value);
}

QString Settings::find_server_scoped_key(const QString &host, const QString &login, const QString &port)
{
    if (host.isEmpty() || login.isEmpty())
        return QString();

    // Host, port and login are taken apart and compared whole: a suffix test
    // would take the scope of "ops-min" for the login "min".
    QStringList candidates;
    const QStringList schemes = child_groups(*m_settings, kBandeau);
    for (const QString &scheme : schemes) {
        const QStringList levels = child_groups(*m_settings, path(kBandeau, scheme));
        for (const QString &level : levels) {
            HostLevel parts;
            if (!split_host_level(level, &parts))
                continue;
            if (parts.login != login || parts.host.compare(host, Qt::CaseInsensitive) != 0)
                continue;
            if (!port.isEmpty() && parts.port != port)
                continue;
            candidates.append(scheme + QStringLiteral("//") + level);
        }
    }
    if (candidates.size() == 1)
        return candidates.first();
    logLine(QStringLiteral("[INFO] Settings :: find server scoped key :: ") + QString::number(candidates.size())
            + QStringLiteral(" candidat(s), aucune reprise"));
    return QString();
}

bool Settings::migrate_server_scoped(const QString &oldScope, const QString &newScope)
{
    if (oldScope.isEmpty() || newScope.isEmpty() || oldScope == newScope)
        return false;

    bool copied = false;
    for (const QString &root : {kBandeau, kWorkspace}) {
        const auto entries = read_group(*m_settings, path(root, oldScope));
        if (entries.empty())
            continue;
        const QString destination = path(root, newScope);
        if (!all_keys(*m_settings, destination).isEmpty()) {
            logLine(QStringLiteral("[INFO] Settings :: migrate server scoped :: ") + root
                    + QStringLiteral(" :: destination déjà configurée, reprise ignorée"));
            continue;
        }
        for (const auto &entry : entries)
            m_settings->setValue(path(destination, entry.first), entry.second);
        logLine(QStringLiteral("[INFO] Settings :: migrate server scoped :: ") + root + QStringLiteral(" :: ")
                + QString::number(entries.size()) + QStringLiteral(" clés reprises"));
        copied = true;
    }
    if (copied)
        sync();
    return copied;
}
