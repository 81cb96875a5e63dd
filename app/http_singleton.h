#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// The application context: one object per process, created on first use and
// never destroyed. It holds the command-line options and the flags shared while
// the program runs, answers the build constants and builds the User-Agent text.
class Http_singleton : public QObject
{
    Q_OBJECT
public:
    static Http_singleton *instance();

    int get_log_level() const { return m_log_level; }
    void set_log_level(int level) { m_log_level = level; }

    int get_remote_debug_port() const { return m_remote_debug_port; }
    void set_remote_debug_port(int port) { m_remote_debug_port = port; }

    bool is_kiosk_mode() const { return m_kiosk_mode; }
    void set_kiosk_mode(bool kiosk) { m_kiosk_mode = kiosk; }

    QString get_user_path() const { return m_user_path; }
    void set_user_path(const QString &path) { m_user_path = path; }

    QString get_external_path() const { return m_external_path; }
    void set_external_path(const QString &path) { m_external_path = path; }

    QString get_packet_type() const { return m_packet_type; }
    void set_packet_type(const QString &type) { m_packet_type = type; }

    bool is_standalone() const { return m_standalone; }
    void set_standalone(bool standalone) { m_standalone = standalone; }

    bool is_autoupdate_enabled() const { return m_autoupdate_enabled; }
    void set_autoupdate_enabled(bool enabled) { m_autoupdate_enabled = enabled; }

    bool is_update_available() const { return m_update_available; }
    void set_update_available(bool available) { m_update_available = available; }

    int get_canvas_count() const { return m_canvas_count; }
    void set_canvas_count(int count) { m_canvas_count = count < 0 ? 0 : count; }

    int get_cameras_limit() const { return m_cameras_limit; }
    void set_cameras_limit(int limit) { m_cameras_limit = limit; }

    QString get_streaming_port() const { return m_streaming_port; }
    void set_streaming_port(const QString &port) { m_streaming_port = port; }

    bool is_gpu_decode() const { return m_gpu_decode; }
    void set_gpu_decode(bool on) { m_gpu_decode = on; }

    bool is_vpn();
    void set_vpn(bool known, bool value);
    QString get_vpn_domain();

    void generate_nonce(int count);
    QString get_nonce() const { return m_nonce; }

    static QString sha256_hex(const QString &text);
    QString get_user_agent(const QString &domain, bool use) const;
    // The same text for a given local time (get_user_agent passes the clock).
    QString user_agent_at(const QDateTime &localTime, const QString &domain, bool use) const;

    // Build constants.
    static QString log_file_name();
    static QString app_version();
    static bool is_dev_build();
    static QString get_dev_build_date();
    static QString get_apps_url();
    // The maker's servers: the update server's base address and, for tests, an
    // authority trusted beside the system's (PEM file, empty: none).
    static void set_apps_url(const QString &url);
    static QString get_crash_report_url();
    static void set_crash_report_url(const QString &url);
    static QString get_maker_ca_file();
    static void set_maker_ca_file(const QString &path);
    static QString product_label();
    static QString product_name();
    static QString settings_application_name();
    // The key of the server check and of the destination check (32 lower-case
    // hexadecimal digits): the build's value unless the deployment sets another.
    static QString api_key();
    static void set_api_key(const QString &key);

    // Paths and colours derived from the external path.
    QString get_settings_directory_name() const;
    QString get_external_icon_path() const;
    QString get_external_config_path() const;
    QString get_background_color() const;
    QString get_line_favorite_color() const;

private:
    Http_singleton();

    int m_log_level = 0;
    int m_remote_debug_port = 0;
    bool m_kiosk_mode = false;
    QString m_user_path;
    QString m_external_path = QStringLiteral("");
    QString m_packet_type;
    bool m_standalone = true;
    bool m_autoupdate_enabled = true;
    bool m_update_available = false;
    int m_canvas_count = 0;
    int m_cameras_limit = 4;
    QString m_streaming_port;
    bool m_gpu_decode = true;
    bool m_vpn_known = false;
    bool m_vpn_value = false;
    QString m_vpn_domain;
    QString m_nonce;
};
