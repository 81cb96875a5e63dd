#pragma once

#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "favorisrecord.h"

class QDateTime;

// The user's persistent settings. A short-lived value: build one where a setting
// is needed. The store is the INI file "external/config.conf" behind the external
// path for a standalone installation, else the native per-user store; the current
// favourites set is fixed when the value is built. Every accessor leaves the
// store at its root.
class Settings
{
public:
    Settings();
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    QString get_global_favorites_current_groupname();
    void set_global_favorites_current_groupname(const QString &name);
    QStringList get_global_favorites_groupnames();
    void set_global_favorites_groupnames(const QStringList &names);
    static QString favoris_set_suffix(const QString &displayName);

    bool get_use_system_proxy();
    void set_use_system_proxy(bool on);

    QString get_hardware_decoder();
    void set_hardware_decoder(const QString &choice);

    // The maker's servers (group "maintenance"): the update server's base
    // address and the crash-report endpoint (defaults: the build's) and an authority trusted beside the
    // system's for them (a PEM file; default none).
    QString get_apps_url();
    QString get_crash_report_url();
    QString get_maker_ca_file();

    QRect get_main_window_geometry();
    bool get_main_window_maximized();
    void set_main_window_geometry(int x, int y, int width, int height, bool maximized);

    static QString render_hint_path();
    static QString get_render_hint();
    // The hint a file's content gives.
    static QString render_hint_of(const QByteArray &content);
    static void set_render_hint(const QString &word);

    // The set this value works on, as stored (empty: the default set), and the
    // top-level groups of its favourites and of its favourite groups.
    QString current_set() const { return m_current_set; }
    QString favoris_group() const;
    QString favoris_group_group() const;

    // Set names, addresses and logins are appended to the group names unchanged,
    // so a "/" in them opens groups below. These say, in French, why a name
    // cannot be created because its keys would fall into another entry's (a set
    // "Paris" and a set "Paris/Lyon", a set "_group" and the default set's
    // groups); empty when the name may be used. An existing name is accepted.
    QString favoris_set_name_error(const QString &name);
    static QString favoris_set_name_error(const QString &name, const QStringList &existing);
    // The same for the key of a new favourite: its address and login must not
    // hold a "/", or the favourite would live inside another key's group.
    // An address or login as it stands in a favourite's key: a "/" would open a
    // group inside the store, so it is written "%2F" there (the values keep it).
    static QString favoris_key_part(const QString &text);

    // Reading rules of the store: defaults are texts, converted on reading.
    static bool to_bool(const QVariant &value);
    static int to_int(const QVariant &value);

    // For the keys of the favourites, groups and per-server options.
    QSettings &store() { return *m_settings; }
    void sync();

    // Favourites of the current set (settings_favoris.cpp).
    QStringList get_favoris_keys();
    FavorisRecord get_favoris(const QString &key);
    int get_favoris_id(const QString &key);
    int get_max_favoris_id();
    void add_favoris(const QString &label, const QString &address, const QString &login, const QString &url,
                     const QString &password);
    bool set_favoris_label(const QString &key, const QString &label);
    QString set_favoris_endpoint(const QString &key, const QString &host, const QString &port);
    bool remove_favoris(const QString &key);
    bool remove_favoris_with_id(const QString &id);
    void set_favoris_auto_connect(const QString &key);
    QString get_favoris_auto_connect(const QString &key);
    void set_favoris_ssl_expiration_date(const QString &key, const QString &date);
    void set_serv_migrate_from(const QString &key, const QString &scope);
    void remove_serv_migrate_from(const QString &key);
    QString get_serv_migrate_from(const QString &key);
    QString get_serv_group(const QString &key);
    QStringList get_favoris_labels(const QString &excludedKey);
    QStringList get_favoris_list_for_group(const QString &groupName);
    void patch_position(const QString &groupName);
    int get_last_group_position(const QString &groupName);
    bool has_duplicate_group_positions(const QString &groupName);
    bool has_duplicate_favoris_id(const QString &id);
    void renumber_favoris_ids();
    static QString encrypt_value(const QString &plain);
    static QString decrypt_value(const QString &cipher, bool *ok = nullptr);
    // Key of a new favourite: id, "-", address, "-", login.
    static QString compose_favoris_key(int id, const QString &address, const QString &login);

    // Favourite groups of the current set (settings_groups.cpp).
    int get_last_favoris_group();
    void add_new_group(const QString &name);
    QStringList get_group_names();
    QString get_group_id(const QString &name);
    void set_group_color(const QString &id, const QString &color);
    QString get_group_color(const QString &id);
    void set_group_collapsed(const QString &id, bool collapsed);
    bool get_group_collapsed(const QString &id);
    void remove_child(const QString &name);
    int count_favoris_in_group(const QString &groupName);
    void insert_group_position(const QString &groupName, const QString &key, int position);
    void add_favoris_to_group(const QString &key, const QString &groupName, int position);
    void move_favoris_to_set(const QString &key, const QString &targetSet);

    // Per-server options under a scope "scheme://host:port-login" (settings_scope.cpp).
    int get_bandeau_ActiveCams(const QString &scope);
    int get_bandeau_orientation(const QString &scope);
    int get_bandeau_qualite(const QString &scope);
    int get_bandeau_top(const QString &scope);
    int get_bandeau_overlay(const QString &scope);
    int get_bandeau_motion(const QString &scope);
    int get_bandeau_grid_rows(const QString &scope);
    int get_bandeau_grid_cols(const QString &scope);
    int get_bandeau_timestamp(const QString &scope);
    int get_bandeau_aspect(const QString &scope);
    int get_bandeau_autolaunch(const QString &scope);
    int get_bandeau_cell_row(const QString &scope, int cell);
    int get_bandeau_cell_col(const QString &scope, int cell);
    int get_bandeau_cell_row_span(const QString &scope, int cell);
    int get_bandeau_cell_col_span(const QString &scope, int cell);
    int get_bandeau_camera_quality(const QString &scope, int cell);
    int get_bandeau_cell_timestamp(const QString &scope, int cell);
    int get_bandeau_cell_aspect(const QString &scope, int cell);
    int get_bandeau_cell_motion(const QString &scope, int cell);
    int get_bandeau_cell_overlay(const QString &scope, int cell);
    int get_bandeau_camera(const QString &scope, int cell);
    int get_bandeau_camera_index(const QString &scope, int cell);
    QRect get_bandeau_geometry(const QString &scope);
    int get_workspace_autoload(const QString &scope);
    void set_bandeau_config(const QString &scope, int cells, int orientation, int quality, bool onTop, bool overlay,
                            bool motion);
    void set_bandeau_grid(const QString &scope, int rows, int columns);
    void set_bandeau_timestamp(const QString &scope, int value);
    void set_bandeau_aspect(const QString &scope, int value);
    void set_bandeau_autolaunch(const QString &scope, int value);
    void set_bandeau_camera(const QString &scope, int cell, const QString &name, const QString &cameraId, int index);
    void set_bandeau_camera_cell(const QString &scope, int cell, int row, int column, int rowSpan, int columnSpan,
                                 int quality, int timestamp, int aspect, int motion, int overlay);
    void set_bandeau_geometry(const QString &scope, int x, int y, int width, int height);
    void set_workspace_autoload(const QString &scope, int value);
    // The one banner scope of that host and login (and port, when given); empty
    // when there is none or more than one.
    QString find_server_scoped_key(const QString &host, const QString &login, const QString &port = QString());
    bool migrate_server_scoped(const QString &oldScope, const QString &newScope);

    // Favourites export to ".wzfav" files and import (settings_export.cpp). The
    // file dialogs are handed in by the user interface: (title, proposed path,
    // filter) -> chosen path, empty when cancelled.
    using FilePrompt = std::function<QString(const QString &, const QString &, const QString &)>;
    static void set_file_prompts(FilePrompt save, FilePrompt open);
    static void export_settings(const QString &suffix, const QString &prefix, const QString &listName);
    static void import_settings();
    static bool export_settings_to(const QString &fileName, const QString &suffix, const QString &prefix,
                                   const QString &listName);
    static bool import_settings_from(const QString &fileName);
    static QString export_default_name(const QString &suffix, const QString &listName, const QDateTime &when);
    static QString export_default_folder();
    static void copy_settings(QSettings &dst, QSettings &src);
    static void copy_settings_with_group(const QString &suffix, QSettings &dst, QSettings &src,
                                         const QString &srcPath, const QString &dstPath);
    static void copy_settings_with_2_group(const QString &suffix, QSettings &dst, QSettings &src,
                                           const QString &srcPath, const QString &dstPath, const QString &filter);

private:
    // The store holds logins and passwords: before the file is written it is
    // made the user's alone (created 0600 in folders created 0700; a wider mode
    // of the user's own file is tightened).
    void secure_store_file();

    bool has_favoris(const QString &key);
    bool has_group_id(const QString &id);
    void repair_favoris_ids(const QStringList &keys);
    QString free_favoris_key(const QString &group, int *id, const QString &rest);
    QStringList favoris_in_position_order(const QString &groupName, const QString &excludedKey);
    int read_scoped_int(const QString &key, const char *defaultText);
    static void import_favoris(QSettings &file, QSettings &store, const QString &setGroup);
    static void import_groups(QSettings &file, QSettings &store, const QString &setGroup);

    std::unique_ptr<QSettings> m_settings;
    QString m_current_set;
    // Sees the store's deferred write coming and secures the file first.
    std::unique_ptr<QObject> m_write_guard;
};
