// Arbitrary settings stores ("external/config.conf" of a standalone
// installation) read through the store's accessors as the program reads them
// at start-up, on the start page, for the favourites and their groups and for
// the per-server options. The set names always hold the default set; no
// reading ends the run. Each input is written over the store with a time of
// its own, so that the store is read again and not taken from Qt's cache, and
// the store lies in memory (/dev/shm) where there is one: on a disk, writing
// it cost milliseconds an input.
#include "http_singleton.h"
#include "settings.h"
#include "settings_internal.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
// Removed at the run's end, like the store in it.
std::unique_ptr<QTemporaryDir> g_dir;
QString g_store;
qint64 g_count = 0;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void read_scope(Settings &settings, const QString &scope)
{
    const int cells = settings.get_bandeau_ActiveCams(scope);
    settings.get_bandeau_orientation(scope);
    settings.get_bandeau_qualite(scope);
    settings.get_bandeau_top(scope);
    settings.get_bandeau_overlay(scope);
    settings.get_bandeau_motion(scope);
    settings.get_bandeau_grid_rows(scope);
    settings.get_bandeau_grid_cols(scope);
    settings.get_bandeau_timestamp(scope);
    settings.get_bandeau_aspect(scope);
    settings.get_bandeau_autolaunch(scope);
    settings.get_bandeau_geometry(scope);
    settings.get_workspace_autoload(scope);
    for (int cell = 0; cell < cells && cell < 16; ++cell) {
        settings.get_bandeau_cell_row(scope, cell);
        settings.get_bandeau_cell_col(scope, cell);
        settings.get_bandeau_cell_row_span(scope, cell);
        settings.get_bandeau_cell_col_span(scope, cell);
        settings.get_bandeau_camera_quality(scope, cell);
        settings.get_bandeau_cell_timestamp(scope, cell);
        settings.get_bandeau_cell_aspect(scope, cell);
        settings.get_bandeau_cell_motion(scope, cell);
        settings.get_bandeau_cell_overlay(scope, cell);
        settings.get_bandeau_camera(scope, cell);
        settings.get_bandeau_camera_index(scope, cell);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    g_dir = shm.isDir() && shm.isWritable()
                ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/lumora-fuzz-XXXXXX"))
                : std::make_unique<QTemporaryDir>();
    if (!g_dir->isValid() || !QDir(g_dir->path()).mkpath(QStringLiteral("external")))
        __builtin_trap();
    g_store = g_dir->filePath(QStringLiteral("external/config.conf"));
    Http_singleton::instance()->set_standalone(true);
    Http_singleton::instance()->set_external_path(g_dir->path() + QLatin1Char('/'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(g_store);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)
            || !file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++g_count), QFileDevice::FileModificationTime))
            __builtin_trap();
    }
    {
        Settings settings;
        if (!settings.get_global_favorites_groupnames().contains(QStringLiteral("D\u00e9faut")))
            __builtin_trap();
        settings.get_use_system_proxy();
        settings.get_hardware_decoder();
        settings.get_apps_url();
        settings.get_crash_report_url();
        settings.get_maker_ca_file();
        settings.get_main_window_geometry();
        settings.get_main_window_maximized();

        const QStringList keys = settings.get_favoris_keys();
        for (qsizetype i = 0; i < keys.size() && i < 32; ++i) {
            settings.get_favoris(keys.at(i));
            settings.get_serv_migrate_from(keys.at(i));
            settings.get_serv_group(keys.at(i));
        }
        settings.get_max_favoris_id();
        settings.get_favoris_labels(QString());
        settings.get_last_favoris_group();
        const QStringList groups = settings.get_group_names();
        for (qsizetype i = 0; i < groups.size() && i < 16; ++i) {
            const QString id = settings.get_group_id(groups.at(i));
            settings.get_group_color(id);
            settings.get_group_collapsed(id);
            settings.get_favoris_list_for_group(groups.at(i));
            settings.count_favoris_in_group(groups.at(i));
            settings.get_last_group_position(groups.at(i));
            settings.has_duplicate_group_positions(groups.at(i));
        }

        // The per-server scopes, as the banner finds its own.
        QSettings &store = settings.store();
        int scopes = 0;
        for (const QString &scheme : settings_internal::child_groups(store, QStringLiteral("bandeau"))) {
            for (const QString &level :
                 settings_internal::child_groups(store, QStringLiteral("bandeau/") + scheme)) {
                if (++scopes > 8)
                    break;
                read_scope(settings, scheme + QStringLiteral("//") + level);
                settings.find_server_scoped_key(level.section(QLatin1Char(':'), 0, 0), level.section(QLatin1Char('-'), -1));
            }
        }
    }
    return 0;
}
