#include "wz_player_qmlpresentation.h"

#include "appinfo.h"
#include "canvas.h"
#include "exportcontroller.h"
#include "logger.h"
#include "previewpopup.h"
#include "vivezozuinferfacecontroller.h"
#include "wzfolderdialogcontroller.h"
#include "wzstreamreadandcontrol.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
const char *kTimelineSource = "qrc:/qml/Vivezozu/PlayerKorvane/TimelineView.qml";
const char *kSidePanelSource = "qrc:/qml/Vivezozu/PlayerKorvane/SidePanel.qml";

QUrl &timeline_source()
{
    static QUrl url{QString::fromLatin1(kTimelineSource)};
    return url;
}
QUrl &side_panel_source()
{
    static QUrl url{QString::fromLatin1(kSidePanelSource)};
    return url;
}
}

void WZ_Player_qmlpresentation::set_scene_sources(const QUrl &timeline, const QUrl &side_panel)
{
    timeline_source() = timeline.isEmpty() ? QUrl(QString::fromLatin1(kTimelineSource)) : timeline;
    side_panel_source() = side_panel.isEmpty() ? QUrl(QString::fromLatin1(kSidePanelSource)) : side_panel;
}

WZ_Player_qmlpresentation::WZ_Player_qmlpresentation(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QStringLiteral("background-color:black"));
    setup_engine();
    setup_objects();
    setup_layout();
}

void WZ_Player_qmlpresentation::setup_engine()
{
    m_engine = new QQmlEngine(this);
    m_engine->addImportPath(QStringLiteral("qrc:/qml/Vivezozu/"));
    connect(m_engine, &QQmlEngine::warnings, this, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &error : warnings)
            qWarning().noquote() << "[QML][warning]" << error.toString();
    });
}

void WZ_Player_qmlpresentation::setup_objects()
{
    m_canvas = new Canvas(this);
    m_canvas->run_control()->set_stream_start(false);
    ViewConfig config;
    config.zoom_enabled = true;
    config.fullscreen_enable = false;
    config.aspect_ratio = true;
    m_canvas->set_config(config);
    m_canvas->run_control()->set_player_display();

    m_controller = new VIVezozuInferfaceController(this);
    m_preview_popup = new PreviewPopup(this);
    m_app_info = new AppInfo(this);
    m_folder_dialog_controller = new WZFolderDialogController();

    m_controller->set_canvas(m_canvas);

    WZStreamReadAndControl *reader = m_controller->reader();
    connect(reader, SIGNAL(set_display_frame(uint8_t *, int, int, int, QString, QString, bool, int, double, bool,
                                             AVBufferRef *)),
            m_canvas,
            SLOT(displayFrame(uint8_t *, int, int, int, QString, QString, bool, int, double, bool, AVBufferRef *)),
            Qt::QueuedConnection);
    connect(reader, SIGNAL(release_display_buf(AVBufferRef *)), m_canvas, SLOT(onReleaseDisplayBuf(AVBufferRef *)),
            Qt::QueuedConnection);

    QQmlContext *root = m_engine->rootContext();
    root->setContextProperty(QStringLiteral("videoController"), m_controller);
    root->setContextProperty(QStringLiteral("videoWidget"), m_controller);
    root->setContextProperty(QStringLiteral("exportController"), m_controller->export_controller());
    root->setContextProperty(QStringLiteral("previewPopup"), m_preview_popup);
    root->setContextProperty(QStringLiteral("WZFolderDialogController"), m_folder_dialog_controller);
    root->setContextProperty(QStringLiteral("AppInfo"), m_app_info);
}

void WZ_Player_qmlpresentation::setup_layout()
{
    m_timeline_view = create_quick_widget(timeline_source(), {{QStringLiteral("videoController"), m_controller}});
    m_timeline_view->setMinimumHeight(kTimelineHeight);
    m_timeline_view->setMaximumHeight(kTimelineHeight);

    m_side_panel = create_quick_widget(side_panel_source(), {{QStringLiteral("videoController"), m_controller},
                                                            {QStringLiteral("previewPopup"), m_preview_popup}});
    m_side_panel->rootContext()->setContextProperty(QStringLiteral("mainWindow"), this);
    if (QQuickItem *panel = m_side_panel->rootObject())
        connect(panel, SIGNAL(panelStateChanged(bool)), this, SLOT(onPanelStateChanged(bool)));

    auto *column = new QWidget(this);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(m_canvas, 1);
    columnLayout->addWidget(m_timeline_view, 0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_side_panel);
    m_splitter->addWidget(column);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->handle(1)->setEnabled(false);
    m_splitter->setSizes({350, 900});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splitter);
}

QQuickWidget *WZ_Player_qmlpresentation::create_quick_widget(const QUrl &source, const ContextList &context)
{
    auto *view = new QQuickWidget(m_engine, this);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setClearColor(Qt::transparent);
    view->setAttribute(Qt::WA_OpaquePaintEvent, false);
    view->setAttribute(Qt::WA_TranslucentBackground, false);
    for (const auto &entry : context)
        view->rootContext()->setContextProperty(entry.first, entry.second);
    view->setSource(source);
    // Critical, not warning: warnings stay out of the log file, and a scene
    // that does not load is what support looks for there.
    if (view->status() == QQuickWidget::Error) {
        for (const QQmlError &error : view->errors())
            qCritical().noquote() << "[QML] Error loading" << source.toString() << ":" << error.toString();
    }
    return view;
}

void WZ_Player_qmlpresentation::onPanelStateChanged(bool isOpen)
{
    if (!m_side_panel || !m_splitter)
        return;
    const int total = width() > 0 ? width() : 1250;
    const int side = isOpen ? 350 : 100;
    m_splitter->setSizes({side, total - side});
}

void WZ_Player_qmlpresentation::disconnect_frames()
{
    WZStreamReadAndControl *reader = m_controller->reader();
    disconnect(reader, SIGNAL(set_display_frame(uint8_t *, int, int, int, QString, QString, bool, int, double, bool,
                                                AVBufferRef *)),
               m_canvas,
               SLOT(displayFrame(uint8_t *, int, int, int, QString, QString, bool, int, double, bool, AVBufferRef *)));
    disconnect(reader, SIGNAL(release_display_buf(AVBufferRef *)), m_canvas, SLOT(onReleaseDisplayBuf(AVBufferRef *)));
}

void WZ_Player_qmlpresentation::release_scenes()
{
    const QList<QQuickWidget *> views{m_timeline_view, m_side_panel};
    for (QQuickWidget *view : views)
        if (view)
            view->setSource(QUrl());
    // Qt Quick's software scene graph keeps in each view a texture of every
    // image it drew, and lets one go only when the image's texture factory
    // goes while the view still syncs; the view's own end frees none of them.
    // So the pictures that no scene holds now leave the pixmap cache, which
    // takes their factories with them, and one last sync of each emptied
    // scene frees their textures.
    bool purged = false;
    for (QQuickWidget *view : views) {
        if (!view)
            continue;
        QQuickWindow *scene = view->quickWindow();
        if (scene->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            continue;
        if (!purged)
            scene->releaseResources();
        purged = true;
        scene->grabWindow();
    }
}

WZ_Player_qmlpresentation::~WZ_Player_qmlpresentation()
{
    logText("[INFO] Vivezozu Presentation :: destroy");
    if (m_side_panel && m_side_panel->rootObject())
        disconnect(m_side_panel->rootObject(), nullptr, this, nullptr);

    // No new picture once the engine has stopped; the pictures still queued
    // for the canvas reach it now, so that it lets each reference go before it
    // is deleted (a posted call dies with its receiver, its reference with it).
    if (m_controller && m_controller->reader())
        m_controller->reader()->stop();
    if (m_controller && m_controller->reader() && m_canvas) {
        disconnect_frames();
        QCoreApplication::sendPostedEvents(m_canvas, QEvent::MetaCall);
    }

    release_scenes();
    delete m_timeline_view;
    m_timeline_view = nullptr;
    delete m_side_panel;
    m_side_panel = nullptr;
    if (m_controller)
        m_controller->set_canvas(nullptr);
    delete m_canvas;
    m_canvas = nullptr;
    delete m_folder_dialog_controller;
    m_folder_dialog_controller = nullptr;
    delete m_preview_popup;
    m_preview_popup = nullptr;
    delete m_app_info;
    m_app_info = nullptr;
    delete m_controller;
    m_controller = nullptr;
    delete m_engine;
    m_engine = nullptr;
}
