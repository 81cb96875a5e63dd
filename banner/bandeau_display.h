#pragma once

#include "bandeaucamera.h"
#include "bandeaulayout.h"
#include "viewconfig.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class BandeauConfig;
class Canvas;
class QMainWindow;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWidget;

// The camera banner of a main window: asks the server for its cameras, reads
// the grid configured for this server and user, and shows a frameless window
// with one live tile per cell (offline tiles for cameras that cannot be shown);
// without a configured grid it opens the configuration instead. While the
// window is open it keeps the session alive; a double click on a tile asks the
// main window to show that camera's page. The owner is a main window, passed
// as a plain widget so that this layer stays below the shell. GUI thread only.
class Bandeau_display : public QObject
{
    Q_OBJECT
public:
    Bandeau_display(QString token, QString user_login, QString base_url, QWidget *parent_window);
    ~Bandeau_display() override;

    bool has_window() const { return window != nullptr; }
    void close_window();
    void send_request(const QString &path, const QString &suffix);

    // Sets up one tile's view from the cell's flags (tile, with its motion flag
    // choosing the stream) and the camera's stream; returns it, or null after
    // deleting it when the camera has no usable stream.
    Canvas *native_display(Canvas *canvas, const BandeauCamera &camera, int width, int height, ViewConfig tile,
                           const QString &quality, const QString &scheme, const QString &host,
                           const QString &stream_port, const QString &server_port);

    QString scope() const { return base_url + QLatin1Char('-') + user_login; }
    QString base_address() const { return base_url; }
    QMainWindow *get_window() const { return window; }
    const QList<QPointer<Canvas>> &get_tiles() const { return tiles; }

    // Seams: the keep-alive period (900,000 ms) and the page-check timer (15,000 ms).
    void set_keep_alive_interval(int ms) { keep_alive_ms = ms; }

public slots:
    void rebuild();
    void get_response(QNetworkReply *reply);
    void getBandeauClick(QString id);
    void close_popup();
    void check_url_validity();
    void timeout();
    void keep_alive_timeout();

signals:
    void request_received();
    void bandeau_display_camera(QString url, QString key);
    void bandeau_closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_window(const BandeauLayout &layout);
    void place_window(int rows, int cols);
    void open_first_configuration();
    void schedule_loading_overlay();
    void show_loading_overlay();
    void hide_loading_overlay();
    void release_tiles();
    void open_configuration();
    void stop_timer(QTimer *&timer);
    QWidget *live_parent() const;

    QList<BandeauCamera> cameras;
    QString user_login;
    QString token;
    QString base_url;
    QMainWindow *window = nullptr;
    QWidget *loading_overlay = nullptr;
    QTimer *loading_timer = nullptr;
    QPointer<QWidget> parent_window;
    QTimer *click_timer = nullptr;
    QTimer *keep_alive_timer = nullptr;
    QNetworkAccessManager *manager = nullptr;
    QNetworkAccessManager *click_manager = nullptr;
    QPointer<BandeauConfig> config_dialog;
    // The configuration opened for want of a grid; while it is open a camera
    // list that still arrives opens nothing more.
    QPointer<BandeauConfig> first_config;
    QList<QPointer<Canvas>> tiles;
    int tile_count = 0;
    bool dragging = false;
    QPoint drag_offset;
    int keep_alive_ms = 900000;
    int click_timeout_ms = 15000;
};
