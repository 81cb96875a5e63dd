#pragma once

#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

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

    QRect get_main_window_geometry();
    bool get_main_window_maximized();
    void set_main_window_geometry(int x, int y, int width, int height, bool maximized);

    static QString render_hint_path();
    static QString get_render_hint();
    static void set_render_hint(const QString &word);

    // The set this value works on, as stored (empty: the default set), and the
    // top-level groups of its favourites and of its favourite groups.
    QString current_set() const { return m_current_set; }
    QString favoris_group() const;
    QString favoris_group_group() const;

    // One group-path component made from outside text (a set name, an address,
    // a login): "/" and "\" would open other groups, so they are replaced by
    // "%2F" and "%5C". Any text without them comes back unchanged.
    static QString escape_group_name(const QString &text);

    // Reading rules of the store: defaults are texts, converted on reading.
    static bool to_bool(const QVariant &value);
    static int to_int(const QVariant &value);

    // For the keys of the favourites, groups and per-server options.
    QSettings &store() { return *m_settings; }
    void sync() { m_settings->sync(); }

private:
    std::unique_ptr<QSettings> m_settings;
    QString m_current_set;
};
