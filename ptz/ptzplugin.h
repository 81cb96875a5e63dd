#pragma once

#include <QJsonObject>

#include "ptzdriverfactory.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class NativePTZInterface;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Owns one camera driver (Axis, Hikvision, Hanwha or ONVIF) and drives it
// with continuous pan, tilt and zoom speeds. It works in the thread it lives
// in: every public operation may be called from any thread and runs its body
// there while the caller waits (directly when the caller is that thread). A
// caller hands it speeds at any rate with send_command; a 50 ms tick passes
// only the latest triple to the driver, once the driver has finished the
// previous one. The driver's parameters come from the caller
// (setup_nativeptz_params) or from the server's camera information and port
// forward answers (create_instance_with_api_and_port_forward). Any failure
// tears the driver down (disconnect_native_ptz); the stored parameters stay.
// It sends nothing to a page and has no signals; get_status tells its state:
// -1 unknown, 0 disconnected, 1 connecting, 2 connected, 3 disconnecting.
// Destroy it in its own thread.
class PtzPlugin : public QObject
{
    Q_OBJECT
public:
    PtzPlugin(int plugin_id, QObject *parent = nullptr);
    ~PtzPlugin() override;

    bool native_ptz_create_instance();
    void setup_nativeptz_params(QString driver, QString proto, QString ip, QString port, QString login,
                                QString password, double pantilt_ratio, double zoom_ratio, QString channel);
    void create_instance_with_api_and_port_forward(QString api_url, QString token);
    bool send_get_camera_information(QString api_url, QString token);
    bool send_port_forward(QString api_url, QString token);
    bool send_command(int pan, int tilt, int zoom);
    void disconnect_native_ptz(const QString &reason);

    NativePTZInterface *get_native_ptz() const { return native_ptz; }
    int get_plugin_id() const { return plugin_id; }
    int get_status() const { return status; }

    // Tests hand it fake drivers; the program's drivers otherwise.
    void set_driver_factory(PtzDriverFactory factory);

    // The address of a request of the camera set-up, and the log form of a
    // text with the token masked (raw and in its encoded forms).
    static QUrl build_endpoint_url(const QString &base, const QString &relative);
    static QString mask_secret(QString text, const QString &secret);
    static QString masked_url_text(const QUrl &url, const QString &secret);

public slots:
    void ptz_request_finished(int request_code);
    void get_direct_ptz_message(int status, QString command, QString fault, QString driver);
    void get_camera_information(QNetworkReply *reply);
    void get_port_forward(QNetworkReply *reply);
    bool read_json_answer(QNetworkReply *reply, const QString &stage, QJsonObject &answer);
    void get_status_message(QString message);
    void check_update();

private:
    // The bodies of the operations with a result, run in the plugin's thread.
    bool create_instance_body();
    bool send_command_body(int pan, int tilt, int zoom);
    bool send_camera_information_body(const QString &api_url, const QString &token);
    bool send_port_forward_body(const QString &api_url, const QString &token);

    void clear_pending_command();
    void release_native_driver(bool at_once);
    void abort_pending_reply(QPointer<QNetworkReply> &member);
    void log_tls_support();
    void port_forward_finished(QNetworkReply *reply, const QUrl &address, const QByteArray &body,
                               const QString &token);

    NativePTZInterface *native_ptz = nullptr;
    QNetworkAccessManager *network_manager = nullptr;
    QPointer<QNetworkReply> camera_reply;
    QPointer<QNetworkReply> port_forward_reply;
    QString proto;
    QString ip;
    QString port;
    QString login;
    QString password;
    QString pantilt_ratio;
    QString zoom_ratio;
    QString driver;
    QString api_url;
    QString token;
    QTimer *update_timer = nullptr;
    bool request_done = true;
    bool command_pending = false;
    int plugin_id = 0;
    QString channel = QStringLiteral("-1");
    int status = -1;
    int pending_pan = 0;
    int pending_tilt = 0;
    int pending_zoom = 0;

    PtzDriverFactory driver_factory;
};
