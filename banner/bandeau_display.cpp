#include "bandeau_display.h"

#include "bandeauconfig.h"
#include "bandeaustreamchoice.h"
#include "bandeautile.h"
#include "canvas.h"
#include "jsonparser.h"
#include "loadbandeaulayout.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "settings.h"
#include "streamaddress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSizeGrip>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kLog = QStringLiteral("[INFO] Bandeau Display :: ");

const char *kWindowStyle = "QMainWindow { background:#141414; }"
                           "#bandeauCentral { background:#141414; }"
                           "#bandeauHeader { background:#1A1A1A; border-bottom:1px solid #2A2A2A; }"
                           "#bandeauTitle { color:#FFFFFF; font-weight:bold; font-size:13px; }"
                           "#bandeauCount { color:#7A7A7A; font-size:12px; }"
                           "#bandeauCfg { background:transparent; border:0; color:#B0B0B0; font-size:16px; padding:0px 8px; }"
                           "#bandeauCfg:hover { color:#2196F3; }"
                           "#bandeauClose { background:transparent; border:0; color:#B0B0B0; font-size:15px; padding:0px 8px; }"
                           "#bandeauClose:hover { color:#FFFFFF; }";

int id_of(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

bool resolve(int cell_value, bool banner_value)
{
    return cell_value >= 0 ? cell_value > 0 : banner_value;
}
} // namespace

Bandeau_display::Bandeau_display(QString token_, QString user_login_, QString base_url_, QWidget *parent_window_)
    : QObject(parent_window_),
      user_login(std::move(user_login_)),
      token(std::move(token_)),
      base_url(std::move(base_url_)),
      parent_window(parent_window_)
{
    logLine(kLog + QStringLiteral("construct ") + base_url);
    // The program's network access object: its TLS policy decides certificates
    // (those accepted for this server during the run pass; no question is asked).
    auto *access = new NetworkAccessManager(this);
    access->setSslErrorsAccepted(true);
    manager = access;
    connect(manager, &QNetworkAccessManager::finished, this, &Bandeau_display::get_response);
    schedule_loading_overlay();
    send_request(QStringLiteral("/ctrl/cameras"), QString());
}

Bandeau_display::~Bandeau_display()
{
    logText("[INFO] Bandeau Display :: destructor");
    hide_loading_overlay();
    if (window) {
        disconnect(window, nullptr, this, nullptr);
        window->removeEventFilter(this);
        window->deleteLater();
        window = nullptr;
    }
    release_tiles();
    stop_timer(click_timer);
    stop_timer(keep_alive_timer);
}

void Bandeau_display::stop_timer(QTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

QWidget *Bandeau_display::live_parent() const
{
    return parent_window.data();
}

void Bandeau_display::close_window()
{
    if (window)
        window->close();
}

void Bandeau_display::send_request(const QString &path, const QString &suffix)
{
    logLine(kLog + QStringLiteral("send request :: ") + base_url + QStringLiteral(" / ") + path + QLatin1Char(' ')
            + suffix);
    const QUrl url = bandeauServerRequest(base_url, path, token, suffix);
    logLine(kLog + QStringLiteral("send request :: url :: ") + url.toString());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    manager->get(request);
}

void Bandeau_display::get_response(QNetworkReply *reply)
{
    logLine(kLog + QStringLiteral("get response :: url :: ") + reply->url().toString());
    const QString body = QString::fromUtf8(reply->readAll());
    const bool camera_list = reply->url().toString().contains(QLatin1String("/ctrl/cameras"));
    reply->deleteLater();
    if (window || !camera_list)
        return;
    if (first_config) {
        logText("[INFO] Bandeau Display :: get response :: configuration already open");
        return;
    }

    JSONparser parser;
    cameras = parser.parse_cameras(parser.parse_json_object(body));

    Settings settings;
    const BandeauLayout layout = loadBandeauLayout(settings, scope());
    if (layout.cells.isEmpty()) {
        open_first_configuration();
        return;
    }
    build_window(layout);
}

void Bandeau_display::open_first_configuration()
{
    auto *dialog = new BandeauConfig(token, user_login, base_url, live_parent());
    first_config = dialog;
    connect(dialog, &QDialog::accepted, this, &Bandeau_display::rebuild);
    connect(dialog, &QDialog::rejected, this, &Bandeau_display::bandeau_closed);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::finished, this, [this] { first_config.clear(); });
    connect(dialog, &BandeauConfig::uiReady, this, &Bandeau_display::hide_loading_overlay);
    connect(dialog, &QDialog::rejected, this, &Bandeau_display::hide_loading_overlay);
}

void Bandeau_display::build_window(const BandeauLayout &layout)
{
    window = new QMainWindow();
    window->setWindowTitle(QStringLiteral("Visualisation"));

    auto *grid = new QGridLayout();
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(10);
    for (int c = 0; c < layout.cols; ++c)
        grid->setColumnStretch(c, 1);
    for (int r = 0; r < layout.rows; ++r)
        grid->setRowStretch(r, 1);

    tile_count = int(layout.cells.size());
    tiles = QList<QPointer<Canvas>>(tile_count);

    Settings settings;
    const QString where = scope();
    const bool overlay = settings.get_bandeau_overlay(where) > 0;
    const bool timestamp = settings.get_bandeau_timestamp(where) > 0;
    const bool aspect = settings.get_bandeau_aspect(where) > 0;
    const bool motion = settings.get_bandeau_motion(where) > 0;

    const BandeauServer server = bandeauServer(base_url);
    const QString &scheme = server.scheme;
    const QString &host = server.host;
    const QString &port = server.port;

    for (int i = 0; i < tile_count; ++i) {
        const BandeauCell &cell = layout.cells.at(i);
        BandeauCamera camera;
        for (const BandeauCamera &candidate : std::as_const(cameras)) {
            if (id_of(candidate.camera_id) == cell.camera_id)
                camera = candidate;
        }
        const int code = cell.quality >= 0 ? cell.quality : layout.quality;
        const QString quality = bandeauQualityText(code);
        const bool name_shown = resolve(cell.overlay, overlay);
        const bool cell_motion = resolve(cell.motion, motion);

        ViewConfig tile;
        tile.motion_mode = cell_motion;
        tile.text_overlay = false;
        tile.tile_timestamp = resolve(cell.timestamp, timestamp);
        tile.aspect_ratio = resolve(cell.aspect, aspect);
        Canvas *canvas = nullptr;
        if (camera.camera_isconnected == 1) {
            canvas = native_display(new Canvas(nullptr), camera, 160, 160, tile, quality, scheme, host,
                                    bandeauStreamPort(scheme, port), port);
        }
        if (!canvas) {
            grid->addWidget(BandeauTile::createOfflineTile(camera.camera_name, name_shown), cell.row, cell.col,
                            cell.row_span, cell.col_span);
            continue;
        }
        tiles[i] = canvas;
        connect(canvas, &Canvas::emitBandeau, this, &Bandeau_display::getBandeauClick);
        grid->addWidget(new BandeauTile(canvas, camera.camera_name, name_shown, true), cell.row, cell.col,
                        cell.row_span, cell.col_span);
        canvas->run_control()->go();
    }
    auto *container = new QWidget();
    container->setLayout(grid);

    auto *header = new QWidget();
    header->setObjectName(QStringLiteral("bandeauHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 5, 8, 5);
    row->setSpacing(8);
    auto *title = new QLabel(tr("Visualisation"), header);
    title->setObjectName(QStringLiteral("bandeauTitle"));
    auto *count = new QLabel(tr("· %1 caméras").arg(tile_count), header);
    count->setObjectName(QStringLiteral("bandeauCount"));
    auto *configure = new QPushButton(QString(QChar(0x2699)), header);
    configure->setObjectName(QStringLiteral("bandeauCfg"));
    configure->setCursor(Qt::PointingHandCursor);
    configure->setToolTip(tr("Configurer le bandeau"));
    auto *close = new QPushButton(QString(QChar(0x2715)), header);
    close->setObjectName(QStringLiteral("bandeauClose"));
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(tr("Fermer"));
    row->addWidget(title);
    row->addWidget(count);
    row->addStretch(1);
    row->addWidget(configure);
    row->addWidget(close);
    connect(configure, &QPushButton::clicked, this, &Bandeau_display::open_configuration);
    connect(close, &QPushButton::clicked, window, &QWidget::close);

    auto *central = new QWidget(window);
    central->setObjectName(QStringLiteral("bandeauCentral"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(container, 1);
    window->setCentralWidget(central);
    window->setStyleSheet(QLatin1String(kWindowStyle));
    auto *grip = new QSizeGrip(central);
    grip->resize(grip->sizeHint());
    grip->raise();
    for (QObject *watched : {static_cast<QObject *>(header), static_cast<QObject *>(title),
                             static_cast<QObject *>(count), static_cast<QObject *>(central),
                             static_cast<QObject *>(window)})
        watched->installEventFilter(this);

    place_window(layout.rows, layout.cols);

    keep_alive_timer = new QTimer(this);
    connect(keep_alive_timer, &QTimer::timeout, this, &Bandeau_display::keep_alive_timeout);
    keep_alive_timer->start(keep_alive_ms);
}

Canvas *Bandeau_display::native_display(Canvas *canvas, const BandeauCamera &camera, int width, int height,
                                        ViewConfig tile, const QString &quality, const QString &scheme,
                                        const QString &host, const QString &stream_port,
                                        const QString &server_port)
{
    logLine(kLog + QStringLiteral("Native display :: camera          :: ") + camera.camera_name);
    logLine(kLog + QStringLiteral("Native display :: quality         :: ") + quality);
    logLine(kLog + QStringLiteral("Native display :: Profile count   :: ")
            + QString::number(camera.camera_videoprofiles.size()));
    const BandeauStreamChoice choice = chooseBandeauStream(camera, quality, tile.motion_mode, token);
    if (camera.camera_videostreams.isEmpty()) {
        delete canvas;
        return nullptr;
    }
    const StreamAddress address(scheme, host, stream_port.isEmpty() ? QStringLiteral("80") : stream_port,
                                choice.request);
    const QString address_text = QString::fromLatin1(address.encoded());
    logLine(kLog + QStringLiteral("Native plugin url + ") + address_text);

    tile.bandeau_mode = true;
    tile.url = address_text;
    tile.set_plugin_id(camera.camera_id);
    tile.setup_stream(address, server_port);
    if (!choice.usable) {
        delete canvas;
        return nullptr;
    }
    tile.events_enabled = false;
    tile.set_text_size(QStringLiteral("auto"));
    tile.draw_overlay = false;
    tile.zoom_enabled = false;
    tile.codec = choice.codec_name;
    tile.camera_name = camera.camera_name;
    tile.buffer_size_in_ms = 500;
    canvas->set_config(tile);
    canvas->run_control()->setup_codecSize(choice.width, choice.height);
    canvas->setup_resize(width, height);
    canvas->run_control()->set_stream_ended(false);
    return canvas;
}

void Bandeau_display::keep_alive_timeout()
{
    logText("[INFO] Bandeau Display :: keep alive timeout");
    send_request(QStringLiteral("/ctrl/auth/usersession"), QString());
}

void Bandeau_display::release_tiles()
{
    for (const QPointer<Canvas> &canvas : std::as_const(tiles)) {
        if (!canvas)
            continue;
        canvas->run_control()->set_stream_ended(true);
        canvas->deleteLater();
    }
    tiles.clear();
    tile_count = 0;
}

void Bandeau_display::rebuild()
{
    logText("[INFO] Bandeau Display :: rebuild");
    if (window) {
        disconnect(window, &QObject::destroyed, this, &Bandeau_display::close_popup);
        window->removeEventFilter(this);
        release_tiles();
        stop_timer(keep_alive_timer);
        window->deleteLater();
        window = nullptr;
    }
    schedule_loading_overlay();
    send_request(QStringLiteral("/ctrl/cameras"), QString());
}

void Bandeau_display::close_popup()
{
    logText("[INFO] Bandeau Display :: Close Bandeau");
    hide_loading_overlay();
    release_tiles();
    window = nullptr;
    stop_timer(click_timer);
    stop_timer(keep_alive_timer);
    emit bandeau_closed();
}
