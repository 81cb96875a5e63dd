#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QWidget>

class AppInfo;
class Canvas;
class PreviewPopup;
class QQmlEngine;
class QQuickWidget;
class QSplitter;
class VIVezozuInferfaceController;
class WZFolderDialogController;

// The local player of downloaded recordings: the side-panel and timeline
// scenes around the shared video canvas, one QML engine for both, all bound
// to one controller. GUI thread only.
class WZ_Player_qmlpresentation : public QWidget
{
    Q_OBJECT
public:
    explicit WZ_Player_qmlpresentation(QWidget *parent = nullptr);
    ~WZ_Player_qmlpresentation() override;

    static constexpr int kTimelineHeight = 250;

    QQmlEngine *engine() const { return m_engine; }
    QQuickWidget *timeline_view() const { return m_timeline_view; }
    QQuickWidget *side_panel() const { return m_side_panel; }
    QSplitter *splitter() const { return m_splitter; }
    Canvas *canvas() const { return m_canvas; }
    VIVezozuInferfaceController *controller() const { return m_controller; }
    PreviewPopup *preview_popup() const { return m_preview_popup; }

    // Scene sources; tests point one at a broken file before building a window.
    static void set_scene_sources(const QUrl &timeline, const QUrl &side_panel);

public slots:
    void onPanelStateChanged(bool isOpen);

private:
    using ContextList = QList<QPair<QString, QObject *>>;

    void setup_engine();
    void setup_objects();
    void setup_layout();
    QQuickWidget *create_quick_widget(const QUrl &source, const ContextList &context);
    void disconnect_frames();
    // Both scenes emptied, and what the scene graph holds of them let go.
    void release_scenes();

    QQmlEngine *m_engine = nullptr;
    QQuickWidget *m_timeline_view = nullptr;
    QQuickWidget *m_side_panel = nullptr;
    QSplitter *m_splitter = nullptr;
    Canvas *m_canvas = nullptr;
    VIVezozuInferfaceController *m_controller = nullptr;
    PreviewPopup *m_preview_popup = nullptr;
    AppInfo *m_app_info = nullptr;
    WZFolderDialogController *m_folder_dialog_controller = nullptr;
};
