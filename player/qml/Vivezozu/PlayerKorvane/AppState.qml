pragma Singleton
import QtQuick

// Shared playback state of the player's scenes: the folder, camera and day
// lists the side panel loaded, and a wall-clock play position.
QtObject {
    id: root

    property string currentFolder: ""
    property string currentCamera: ""
    property var currentAlarms: []
    property var currentMarkers: []
    property var currentVideos: []
    property string currentVideo: ""
    property int currentPosition: 0
    property bool isPlaying: false
    property int videoStartTime: 0
    property bool seekInProgress: false
    property int elapsedTime: 0
    property var startPlayTime: null
    property int pausedElapsedTime: 0
    readonly property int dayMs: 86400000
    property int calculatedPosition: (videoStartTime + elapsedTime) % dayMs
    property int updateCounter: 0

    signal updateTimeline()
    signal seekTo(int timestamp)

    property Timer timer: Timer {
        interval: 100
        repeat: true
        running: root.isPlaying
        onTriggered: {
            if (root.startPlayTime === null)
                return
            root.elapsedTime = Date.now() - root.startPlayTime + root.pausedElapsedTime
            root.updateCounter++
        }
    }

    onIsPlayingChanged: {
        if (isPlaying) {
            startPlayTime = Date.now()
            console.log("[AppState] Reprise de la lecture avec elapsedTime:", pausedElapsedTime)
        } else {
            pausedElapsedTime = elapsedTime
            console.log("[AppState] Pause: stockage du temps écoulé:", pausedElapsedTime)
        }
    }

    // The controller of the scene that uses the state (context name videoWidget).
    function controller() {
        return typeof videoWidget !== "undefined" ? videoWidget : null
    }

    function startPlaybackAt(startTime) {
        if (typeof startTime !== "number" || isNaN(startTime) || startTime < 0) {
            console.warn("[AppState] ERREUR: startTime invalide:", startTime)
            startTime = 28800000
        }
        videoStartTime = Math.floor(startTime)
        elapsedTime = 0
        pausedElapsedTime = 0
        startPlayTime = Date.now()
        isPlaying = true
        updateCounter++
        var c = controller()
        if (c)
            c.set_wzstream_reader_read_timestamp(videoStartTime)
    }

    function seekToPosition(position) {
        videoStartTime = position
        elapsedTime = 0
        pausedElapsedTime = 0
        if (isPlaying)
            startPlayTime = Date.now()
        else
            startPlaybackAt(position)
        seekTo(position)
        var c = controller()
        if (c)
            c.set_wzstream_reader_read_timestamp(videoStartTime)
        updateCounter++
    }

    function loadVideo(videoPath, startPosition) {
        if (!videoPath)
            return false
        isPlaying = false
        currentVideo = videoPath
        var position = startPosition === undefined ? 0 : startPosition
        Qt.callLater(function () { root.seekToPosition(position) })
        return true
    }

    function playVideo(videoPath) {
        currentVideo = videoPath
        Qt.callLater(function () { root.isPlaying = true })
    }

    // A local path as a file URL and back; every byte that a URL reserves
    // ("#", "%", "?", spaces, accents) is escaped, so any folder name works.
    function fileUrl(path) {
        if (!path)
            return ""
        var p = String(path)
        if (p.charAt(0) !== "/")
            p = "/" + p
        return "file://" + p.split("/").map(encodeURIComponent).join("/")
    }
    function localPath(url) {
        var s = String(url === undefined || url === null ? "" : url)
        if (s.indexOf("file://") !== 0)
            return s
        return decodeURIComponent(s.substr(7))
    }

    function clearState() {
        currentAlarms = []
        currentMarkers = []
        currentVideos = []
        currentVideo = ""
        currentPosition = 0
        videoStartTime = 0
        elapsedTime = 0
        updateCounter = 0
        startPlayTime = null
        isPlaying = false
    }
}
