import QtQuick
import QtTest
import PlayerKorvane 1.0

TestCase {
    id: testCase
    visible: true
    name: "SidePanel"
    when: windowShown
    width: 400
    height: 1000

    readonly property var component: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/SidePanel.qml")
    property var panel: null
    property var home: null
    SignalSpy { id: stateSpy; signalName: "panelStateChanged" }

    function make() {
        AppInfo.appDir = ""
        AppInfo.parentKorvaneDir = ""
        AppState.currentFolder = ""
        videoWidget.clearCalls()
        videoWidget.days = ["2025-06-19", "2025-06-20"]
        videoWidget.selectedDate = "2025-06-20"
        videoWidget.selectedCamera = ""
        compare(component.status, Component.Ready, component.errorString())
        panel = createTemporaryObject(component, testCase, { width: 350, height: 1000 })
        home = panel.homePanel
        stateSpy.target = panel
        stateSpy.clear()
        waitForRendering(panel)
    }
    function openRoot() {
        WZFolderDialogController.reply = "/media/usb/korvane_0a1b-2c3d-4e5f-6789"
        home.openFolder()
    }

    function test_folder_opens_latest_day_and_asks_cameras() {
        make()
        openRoot()
        compare(videoWidget.calls, ["get_available_days /media/usb/korvane_0a1b-2c3d-4e5f-6789",
                                    "get_cameras_for_date_async 2025-06-20"])
        compare(home.buttonText, "/korvane_0a1b-2c3d-4e5f-6789")
        compare(home.calendar.shownMonth, 5)
        compare(home.calendar.selectedDate.getDate(), 20)
        verify(home.camerasLoading)
        verify(!home.calendar.enabled && !home.reindexButton.enabled)
    }

    function test_camera_answers_never_dead_end_data() {
        return [
            { tag: "cameras", cameras: ["CAM 1", "CAM 2"], error: "", count: 2 },
            { tag: "no camera", cameras: [], error: "", count: 0 },
            { tag: "error", cameras: null, error: "Aucun index", count: 0 }
        ]
    }
    function test_camera_answers_never_dead_end(data) {
        make()
        openRoot()
        if (data.cameras !== null) {
            videoWidget.camerasForDateReady(data.cameras)
        } else {
            ignoreWarning(new RegExp("^\\[HomePanel\\] Erreur lors du chargement des caméras"))
            videoWidget.camerasForDateError(data.error)
        }
        verify(!home.camerasLoading)
        compare(panel.camerasModel.count, data.count)
        verify(home.calendar.enabled)
        verify(home.reindexButton.enabled)
        if (data.count > 0) {
            compare(panel.cameraSelector.currentIndex, 0)
            compare(videoWidget.selectedCamera, "CAM 1")
        } else {
            compare(AppState.currentAlarms, [])
            compare(AppState.currentVideo, "")
        }
    }

    function test_new_day_keeps_camera_or_takes_first() {
        make()
        openRoot()
        videoWidget.camerasForDateReady(["CAM 1", "CAM 2"])
        panel.cameraSelector.currentIndex = 1
        compare(videoWidget.selectedCamera, "CAM 2")
        home.calendar.tapDay(19)
        compare(videoWidget.argsOf("set_selected_date"), ["2025-06-19"])
        videoWidget.clearCalls()
        videoWidget.camerasForDateReady(["CAM 0", "CAM 2"])
        compare(panel.cameraSelector.currentIndex, 1)
        // One choice per answer: the kept camera, never the first one on the way.
        compare(videoWidget.argsOf("set_selected_camera"), ["CAM 2"])
        home.calendar.tapDay(20)
        ignoreWarning("[HomePanel] Caméra \"CAM 2\" non trouvée. Sélection de la première caméra par défaut.")
        videoWidget.camerasForDateReady(["CAM 9"])
        compare(videoWidget.selectedCamera, "CAM 9")
    }

    function test_cancelled_chooser_changes_nothing() {
        make()
        openRoot()
        videoWidget.camerasForDateReady(["CAM 1"])
        videoWidget.clearCalls()
        WZFolderDialogController.reply = ""
        home.openFolder()
        compare(videoWidget.calls, [])
        compare(home.buttonText, "/korvane_0a1b-2c3d-4e5f-6789")
        compare(panel.camerasModel.count, 1)
        verify(home.calendar.enabled)
    }

    function test_folder_without_days() {
        make()
        videoWidget.days = []
        videoWidget.selectedDate = ""
        openRoot()
        compare(home.buttonText, "Aucun dossier sélectionné")
        compare(panel.camerasModel.count, 0)
        compare(videoWidget.argsOf("get_cameras_for_date_async"), [])
    }

    function test_indexing_blocks_then_ends_data() {
        return [
            { tag: "success", ok: true, text: "Indexation terminée" },
            { tag: "failure", ok: false, text: "Échec de l’indexation" }
        ]
    }
    function test_indexing_blocks_then_ends(data) {
        make()
        openRoot()
        videoWidget.camerasForDateReady(["CAM 1"])
        WZFolderDialogController.existing = true
        WZFolderDialogController.openings = 0
        videoWidget.clearCalls()
        mouseClick(home.reindexButton)
        compare(videoWidget.calls, ["regenerate_index"])
        videoWidget.startIndexGeneration()
        verify(home.indexing)
        verify(findChild(home, "indexingBlocker").visible)
        // A click anywhere in the tab does nothing.
        mouseClick(findChild(home, "folderButton"))
        compare(WZFolderDialogController.openings, 0)
        if (data.ok)
            videoWidget.indexGenerated()
        else
            videoWidget.indexFailed()
        verify(!home.indexing)
        verify(home.reindexButton.enabled && home.calendar.enabled || data.ok)
        var status = findChild(home, "indexStatus")
        tryCompare(status, "text", data.text, 3000)
        if (data.ok)
            compare(videoWidget.argsOf("get_cameras_for_date_async"), ["2025-06-20"])
        WZFolderDialogController.openings = 0
    }

    function test_indexing_a_vanished_folder_comes_back() {
        make()
        openRoot()
        videoWidget.camerasForDateReady(["CAM 1"])
        WZFolderDialogController.existing = false
        videoWidget.clearCalls()
        ignoreWarning(new RegExp("^\\[HomePanel\\] Dossier introuvable"))
        mouseClick(home.reindexButton)
        compare(videoWidget.calls, [])
        verify(!home.indexing)
        verify(home.reindexButton.enabled && home.calendar.enabled)
        tryCompare(findChild(home, "indexStatus"), "text", "Échec de l’indexation", 3000)
        WZFolderDialogController.existing = true
    }

    function test_fold_and_unfold() {
        make()
        panel.tabBar.currentIndex = 2
        mouseClick(findChild(panel, "foldButton"))
        verify(!panel.panelOpen)
        compare(panel.tabBar.currentIndex, 0)
        compare(stateSpy.count, 1)
        compare(stateSpy.signalArguments[0][0], false)
        waitForRendering(panel)
        var tabs = []
        panel.selectTab(1)
        verify(panel.panelOpen)
        compare(panel.tabBar.currentIndex, 1)
        compare(stateSpy.signalArguments[1][0], true)
    }
}
