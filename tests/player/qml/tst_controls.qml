import QtQuick
import QtTest

TestCase {
    id: testCase
    visible: true
    name: "Controls"
    when: windowShown
    width: 1300
    height: 200

    readonly property var component: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/Controls.qml")
    readonly property var timeCodeComponent: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/TimeCode.qml")
    readonly property var viewComponent: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/TimelineView.qml")
    property var bar: null

    function init() {
        videoWidget.clearCalls()
        videoWidget.streams = ["1", "2"]
        compare(component.status, Component.Ready, component.errorString())
        bar = createTemporaryObject(component, testCase, { width: 1200 })
        waitForRendering(bar)
    }
    function button(name) { return findChild(bar, name) }

    function test_disabled_until_video() {
        verify(!bar.hasVideo)
        verify(!button("playPause").enabled)
        mouseClick(button("playPause"))
        mouseClick(button("fwd5"))
        compare(videoWidget.calls, [])
        videoWidget.startRead()
        verify(bar.hasVideo && bar.isPlaying)
        compare(bar.options, ["1", "2"])
        compare(button("playPause").iconSource, "pause")
    }

    function test_dataChanged_resets_rate() {
        bar.hasVideo = true
        mouseClick(button("rate-4"))
        compare(videoWidget.argsOf("set_playback_rate"), ["-4"])
        verify(button("rate-4").isHighlighted)
        videoWidget.dataChanged()
        compare(bar.selectedIndex, 4)
        verify(!bar.isPlaying)
        compare(videoWidget.argsOf("set_playback_rate"), ["-4", "1"])
        compare(button("playPause").iconSource, "play")
    }

    function test_jumps_data() {
        return [
            { tag: "back 30 at 00:00:10 asks for 0", button: "back30", now: 10000, sent: "0" },
            { tag: "back 5", button: "back5", now: 34275000, sent: "34270000" },
            { tag: "forward 10", button: "fwd10", now: 34275000, sent: "34285000" },
            { tag: "forward past midnight is not capped", button: "fwd30", now: 86390000, sent: "86420000" }
        ]
    }
    function test_jumps(data) {
        bar.hasVideo = true
        videoWidget.readMs = data.now
        mouseClick(button(data.button))
        compare(videoWidget.argsOf("set_wzstream_reader_read_timestamp"), [data.sent])
        verify(bar.isPlaying)
    }

    function test_transport_calls_data() {
        return [
            { tag: "step back", button: "stepBackward", call: "previous_frame_button", playing: false },
            { tag: "step forward", button: "stepForward", call: "next_frame_button", playing: false },
            { tag: "snapshot", button: "screenshot", call: "snapshot_full_button", playing: true },
            { tag: "integrity", button: "check", call: "check_integrity", playing: true },
            { tag: "export", button: "export", call: "video_export", playing: true }
        ]
    }
    function test_transport_calls(data) {
        bar.hasVideo = true
        bar.isPlaying = true
        mouseClick(button(data.button))
        compare(videoWidget.calls, [data.call])
        compare(bar.isPlaying, data.playing)
    }

    function test_play_pause_toggles() {
        bar.hasVideo = true
        mouseClick(button("playPause"))
        compare(videoWidget.calls, ["start_button"])
        verify(bar.isPlaying)
        mouseClick(button("playPause"))
        compare(videoWidget.calls, ["start_button", "pause_button"])
        verify(!bar.isPlaying)
    }

    function test_stream_popup() {
        videoWidget.startRead()
        videoWidget.clearCalls()
        mouseClick(button("settings"))
        var popup = findChild(bar, "streamPopup")
        tryVerify(function () { return popup.opened }, 2000)
        bar.chooseStream("2")
        compare(bar.selectedOption, "2")
        compare(videoWidget.calls, ["set_playback_rate 1", "set_selected_videostream 2"])
        tryVerify(function () { return !popup.visible }, 2000)
    }

    function test_time_code_data() {
        return [
            { tag: "midnight", ms: 0, text: "00:00:00" },
            { tag: "09:31:15", ms: 34275999, text: "09:31:15" },
            { tag: "wraps at a day", ms: 86400000 + 61000, text: "00:01:01" }
        ]
    }
    function test_time_code(data) {
        var tc = createTemporaryObject(timeCodeComponent, testCase)
        var label = findChild(tc, "timeCodeText")
        compare(label.text, "00:00:00")
        videoWidget.readMs = data.ms
        videoWidget.timeChanged()
        compare(label.text, data.text)
    }

    // The transport bar sits centred under the timeline, and right of the time
    // code when the window is too narrow for both.
    function test_bar_beside_time_code_data() {
        return [
            { tag: "wide", width: 1300, centred: true },
            { tag: "narrow", width: 800, centred: false },
            { tag: "narrower than the bar", width: 500, centred: false }
        ]
    }
    function test_bar_beside_time_code(data) {
        compare(viewComponent.status, Component.Ready, viewComponent.errorString())
        var view = createTemporaryObject(viewComponent, testCase, { width: data.width, height: 250 })
        waitForRendering(view)
        var controls = findChild(view, "controls")
        var timeCode = findChild(view, "timeCode")
        verify(controls.width > 600)
        verify(controls.x >= timeCode.x + timeCode.width)
        compare(Math.abs(controls.x - (controls.parent.width - controls.width) / 2) < 1, data.centred)
    }
}
