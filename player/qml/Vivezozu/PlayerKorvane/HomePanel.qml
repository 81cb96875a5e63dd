import QtQuick
import QtQuick.Layouts
import "components"

// The home tab: recordings root, calendar of recorded days, cameras of the
// chosen day, re-indexing.
Rectangle {
    id: root
    property var videoWidget: null
    property ListModel camerasModel
    property Item cameraSelector

    property string selectedDate: ""
    property string selectedCamera: ""
    property var availableDates: []
    property bool indexing: false
    property bool camerasLoading: false
    // While an answer fills the camera list, the selector's moves are not choices.
    property bool fillingCameras: false
    property string buttonText: MockBackend.currentFolder !== "" ? folderDisplayName(MockBackend.currentFolder)
                                                                 : "Aucun dossier sélectionné"
    property bool started: false

    readonly property alias calendar: calendar
    readonly property alias reindexButton: reindexButton

    color: "#1A1A1A"
    radius: 10
    // Only the bottom corners are rounded.
    Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top; height: root.radius; color: root.color }

    function folderDisplayName(path) {
        if (!path)
            return "Aucun dossier sélectionné"
        var s = String(path)
        return "/" + s.substr(s.lastIndexOf("/") + 1)
    }
    function setControlsEnabled(on) {
        reindexButton.enabled = on
        calendar.enabled = on
    }
    function emptyAppState() {
        AppState.currentAlarms = []
        AppState.currentMarkers = []
        AppState.currentVideos = []
        AppState.currentVideo = ""
    }

    // Opens the root the program was started from, once the controller is there.
    function start() {
        if (started || !videoWidget)
            return
        started = true
        if (AppState.currentFolder !== "")
            return
        if (typeof AppInfo === "undefined" || !AppInfo)
            return
        if (AppInfo.appDir && videoWidget.is_korvane_directory(AppInfo.appDir))
            selectFolder(AppInfo.appDir)
        else if (AppInfo.parentKorvaneDir && videoWidget.is_korvane_directory(AppInfo.parentKorvaneDir))
            selectFolder(AppInfo.parentKorvaneDir)
    }
    onVideoWidgetChanged: start()

    function openFolder() {
        var path = WZFolderDialogController.openFolderDialog()
        // A cancelled chooser leaves the panel as it was.
        if (!path)
            return
        selectFolder(path)
    }

    function selectFolder(folderPath) {
        buttonText = folderDisplayName(folderPath)
        AppState.currentFolder = folderPath
        var dates = videoWidget.get_available_days(folderPath)
        var list = []
        for (var i = 0; dates && i < dates.length; ++i)
            list.push(String(dates[i]))
        availableDates = list
        calendar.availableDates = JSON.stringify(list)
        var day = videoWidget.selected_date()
        if (day) {
            selectedDate = day
            var parts = day.split("-")
            if (parts.length === 3) {
                var y = parseInt(parts[0], 10), m = parseInt(parts[1], 10) - 1, d = parseInt(parts[2], 10)
                calendar.selectedDate = new Date(y, m, d)
                calendar.currentMonth = new Date(y, m, 1)
            }
            loadCameras()
        } else {
            selectedDate = ""
            selectedCamera = ""
            camerasModel.clear()
            buttonText = "Aucun dossier sélectionné"
        }
        emptyAppState()
    }

    function onDateSelected(date) {
        selectedDate = date.getFullYear() + "-" + (date.getMonth() < 9 ? "0" : "") + (date.getMonth() + 1)
                       + "-" + (date.getDate() < 10 ? "0" : "") + date.getDate()
        videoWidget.set_selected_date(selectedDate)
        loadCameras()
    }

    function loadCameras() {
        if (!selectedDate) {
            console.log("[HomePanel] Impossible de charger les caméras : aucune date sélectionnée")
            return
        }
        selectedCamera = videoWidget.selected_camera()
        camerasLoading = true
        camerasModel.clear()
        setControlsEnabled(false)
        videoWidget.get_cameras_for_date_async(selectedDate)
    }

    function onCameraSelected(camera) {
        selectedCamera = camera
        videoWidget.set_selected_camera(camera)
        AppState.currentVideos = videoWidget.day_timestamp_list()
        AppState.currentAlarms = videoWidget.day_alarm_list_string()
        AppState.currentMarkers = videoWidget.day_tags_list_string()
    }

    function startReindex() {
        blinker.startBlink()
        setControlsEnabled(false)
        // A root that is gone has nothing to index, and no end would come.
        if (AppState.currentFolder === "" || !WZFolderDialogController.folderExists(AppState.currentFolder)) {
            console.warn("[HomePanel] Dossier introuvable, indexation impossible :", AppState.currentFolder)
            blinker.stopBlink(false)
            return
        }
        videoWidget.regenerate_index()
    }

    Connections {
        target: root.videoWidget
        ignoreUnknownSignals: true
        function onCamerasForDateReady(cameras) {
            root.camerasLoading = false
            root.camerasModel.clear()
            if (cameras && cameras.length > 0) {
                root.fillingCameras = true
                for (var i = 0; i < cameras.length; ++i)
                    root.camerasModel.append({ camera: String(cameras[i]) })
                var wanted = root.selectedCamera
                var found = -1
                for (var j = 0; wanted && j < cameras.length; ++j) {
                    if (String(cameras[j]) === wanted) {
                        found = j
                        break
                    }
                }
                if (wanted && found < 0)
                    console.warn("[HomePanel] Caméra \"" + wanted + "\" non trouvée. Sélection de la première caméra par défaut.")
                var index = found < 0 ? 0 : found
                if (root.cameraSelector)
                    root.cameraSelector.currentIndex = index
                root.fillingCameras = false
                root.onCameraSelected(String(cameras[index]))
            } else {
                root.emptyAppState()
            }
            // The calendar and the re-index button always come back, so that
            // another day can be picked or the folder indexed again.
            root.setControlsEnabled(true)
        }
        function onCamerasForDateError(message) {
            root.camerasLoading = false
            console.warn("[HomePanel] Erreur lors du chargement des caméras :", message)
            root.camerasModel.clear()
            root.emptyAppState()
            root.setControlsEnabled(true)
        }
        function onStartIndexGeneration() {
            blinker.startBlink()
            root.indexing = true
        }
        function onIndexGenerated() {
            root.loadCameras()
            blinker.stopBlink(true)
            root.indexing = false
        }
        function onIndexFailed() {
            blinker.stopBlink(false)
            root.indexing = false
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 0

        CustomCalendar {
            id: calendar
            objectName: "calendar"
            compact: true
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            onDateSelected: function (d) { root.onDateSelected(d) }
        }
        Item { Layout.preferredHeight: 8 }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ButtonControl {
                id: reindexButton
                objectName: "reindexButton"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.maximumWidth: 40
                iconSource: "refresh"
                labelText: "Re-générer l’index"
                tooltipText: hovered ? "Re-générer l’indexation des fichiers" : ""
                enabled: false
                onClicked: root.startReindex()
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                Text {
                    id: blinker
                    objectName: "indexStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: false
                    opacity: 0
                    font.bold: true
                    color: "white"
                    text: "Indexation en cours..."
                    property bool success: true

                    function startBlink() {
                        hideLater.stop()
                        fadeOut.stop()
                        text = "Indexation en cours..."
                        color = "white"
                        visible = true
                        blink.restart()
                    }
                    function stopBlink(ok) {
                        blink.stop()
                        success = ok
                        fadeOut.restart()
                        root.setControlsEnabled(true)
                    }
                    SequentialAnimation {
                        id: blink
                        loops: Animation.Infinite
                        NumberAnimation { target: blinker; property: "opacity"; from: 0; to: 1; duration: 1000 }
                        NumberAnimation { target: blinker; property: "opacity"; from: 1; to: 0; duration: 1000 }
                    }
                    NumberAnimation {
                        id: fadeOut
                        target: blinker; property: "opacity"; to: 0; duration: 800
                        onFinished: {
                            blinker.text = blinker.success ? "Indexation terminée" : "Échec de l’indexation"
                            blinker.color = blinker.success ? "white" : "red"
                            blinker.opacity = 1
                            hideLater.restart()
                        }
                    }
                    Timer { id: hideLater; interval: 5000; onTriggered: resultFade.restart() }
                    NumberAnimation {
                        id: resultFade
                        target: blinker; property: "opacity"; to: 0; duration: 800
                        onFinished: blinker.visible = false
                    }
                }
            }
        }
        Item { Layout.preferredHeight: 15 }
        ButtonKorvane {
            objectName: "folderButton"
            Layout.fillWidth: true
            iconSource: "folder_white"
            text: root.buttonText
            onClicked: root.openFolder()
        }
        Item { Layout.fillHeight: true }
    }

    MouseArea {
        objectName: "indexingBlocker"
        anchors.fill: parent
        z: 100
        visible: root.indexing
        enabled: root.indexing
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        cursorShape: Qt.BusyCursor
    }
}
