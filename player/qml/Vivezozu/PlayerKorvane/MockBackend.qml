pragma Singleton
import QtQuick

// Sample data source of the side panel; the scenes read only the folder label
// and the (empty) list of current videos.
QtObject {
    id: root

    property string currentFolder: ""
    property string currentDate: ""
    property string currentCamera: ""
    property var currentData: ({ alarms: [], markers: [], videos: [] })
    property bool dataInitialized: false

    readonly property var demoFolder: ({
        "2025-06-17": ["CAMERA 1", "CAMERA 2"],
        "2025-06-18": ["CAMERA 1", "CAMERA 2"],
        "2025-06-19": ["CAMERA 1", "CAMERA 2"]
    })

    Component.onCompleted: {
        AppState.currentAlarms = []
        AppState.currentMarkers = []
        AppState.currentVideos = []
    }

    function selectFolder(path) {
        currentFolder = path
        dataInitialized = true
        return getFolderDates()
    }
    function getFolderDates() { return dataInitialized ? Object.keys(demoFolder) : [] }
    function selectDate(date) { currentDate = date; return getCamerasForDate(date) }
    function getCamerasForDate(date) { return demoFolder[date] || [] }
    function getCameras() { return getCamerasForDate(currentDate) }
    function selectCamera(camera) { currentCamera = camera; updateCurrentData() }
    function updateCurrentData() { currentData = { alarms: [], markers: [], videos: [] } }
    function getCurrentAlarms() { return currentData.alarms }
    function getCurrentMarkers() { return currentData.markers }
    function getCurrentVideos() { return currentData.videos }
    function convertVideoPath(path) { return path ? Qt.resolvedUrl("file://" + path) : "" }
}
