import QtQuick
import QtTest
import PlayerKorvane 1.0

TestCase {
    visible: true
    name: "AppState"

    function init() {
        AppState.clearState()
        videoWidget.clearCalls()
    }

    function test_calculatedPosition_data() {
        return [
            { tag: "inside the day", start: 3600000, elapsed: 5000, expected: 3605000 },
            { tag: "wraps past midnight", start: 86000000, elapsed: 500000, expected: 100000 },
            { tag: "exactly midnight", start: 86400000, elapsed: 0, expected: 0 }
        ]
    }
    function test_calculatedPosition(data) {
        AppState.videoStartTime = data.start
        AppState.elapsedTime = data.elapsed
        compare(AppState.calculatedPosition, data.expected)
    }

    function test_startPlaybackAt_data() {
        return [
            { tag: "a time of day", arg: 34275000, start: 34275000, warned: false },
            { tag: "negative", arg: -1, start: 28800000, warned: true },
            { tag: "not a number", arg: "09:31:15", start: 28800000, warned: true },
            { tag: "undefined", arg: undefined, start: 28800000, warned: true }
        ]
    }
    function test_startPlaybackAt(data) {
        if (data.warned)
            ignoreWarning(new RegExp("^\\[AppState\\] ERREUR: startTime invalide:"))
        AppState.startPlaybackAt(data.arg)
        compare(AppState.videoStartTime, data.start)
        compare(AppState.elapsedTime, 0)
        verify(AppState.isPlaying)
        verify(AppState.startPlayTime !== null)
        // The controller gets the ms of the day, which it never reads as "HHmmss".
        compare(videoWidget.argsOf("set_wzstream_reader_read_timestamp"), [String(data.start)])
    }

    function test_pause_keeps_elapsed_and_resume_adds_to_it() {
        AppState.startPlaybackAt(1000)
        AppState.startPlayTime = Date.now() - 1500
        tryVerify(function () { return AppState.elapsedTime >= 1500 }, 2000)
        AppState.isPlaying = false
        var kept = AppState.elapsedTime
        compare(AppState.pausedElapsedTime, kept)
        AppState.isPlaying = true
        AppState.startPlayTime = Date.now() - 200
        tryVerify(function () { return AppState.elapsedTime >= kept + 200 }, 2000)
    }

    function test_seekToPosition_sends_position_and_signals() {
        var spy = Qt.createQmlObject('import QtTest; SignalSpy { signalName: "seekTo" }', this)
        spy.target = AppState
        AppState.seekToPosition(120000)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 120000)
        compare(AppState.videoStartTime, 120000)
        // Stopped: starts playback there first, then seeks there.
        compare(videoWidget.argsOf("set_wzstream_reader_read_timestamp"), ["120000", "120000"])
        spy.destroy()
    }

    function test_loadVideo() {
        verify(!AppState.loadVideo("", 0))
        verify(AppState.loadVideo("/r/a.wzvideo", 5000))
        compare(AppState.currentVideo, "/r/a.wzvideo")
        tryCompare(AppState, "videoStartTime", 5000)
    }

    function test_fileUrl_round_trip_data() {
        return [
            { tag: "plain", path: "/media/usb/korvane_0a1b-2c3d-4e5f-6789/p.jpg" },
            { tag: "space and accent", path: "/tmp/Enregistrements été/p 1.jpg" },
            { tag: "hash and percent", path: "/tmp/a#b/c%20d/p.jpg" }
        ]
    }
    function test_fileUrl_round_trip(data) {
        var url = AppState.fileUrl(data.path)
        verify(url.indexOf("file:///") === 0, url)
        verify(url.indexOf("#") < 0, url)
        compare(AppState.localPath(url), data.path)
        // QUrl reads the same file back.
        var u = Qt.resolvedUrl(url)
        compare(decodeURIComponent(String(u).substr(7)), data.path)
    }
}
