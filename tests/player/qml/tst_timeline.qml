import QtQuick
import QtTest

TestCase {
    id: testCase
    visible: true
    name: "Timeline"
    when: windowShown
    width: 1300
    height: 300

    readonly property var component: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/Timeline.qml")
    property var tl: null
    readonly property real dayMs: 86400000

    function makeTimeline(previews) {
        videoWidget.timestamps = [34200000, 34260000]
        videoWidget.tags = [
            { tag_datetime: "20250619091625", tag_name: "Porte", tag_description: "Ouverture" },
            { tag_datetime: "20250619100000" },
            { tag_datetime: "2025061910", tag_name: "Court" }
        ]
        videoWidget.alarms = [{ datetime: "20250619093115", thumbnail: "/t/a.jpg" }]
        videoWidget.previews = previews === undefined ? [] : previews
        videoWidget.clearCalls()
        previewPopup.clearCalls()
        compare(component.status, Component.Ready, component.errorString())
        tl = createTemporaryObject(component, testCase, { x: 50, y: 20, width: 1200, height: 200 })
        verify(tl)
        waitForRendering(tl)
        // A press of another button keeps this test's clicks apart from the last test's.
        mouseClick(tl, 5, trackY(), Qt.MiddleButton)
        return tl
    }
    function trackY() { return tl.trackY + 5 }
    function seeks() { return videoWidget.argsOf("set_wzstream_reader_read_timestamp") }

    function test_scale_data() {
        return [
            { tag: "zoom 1, start", z: 1, offset: 0, t: 0, x: 0 },
            { tag: "zoom 1, noon", z: 1, offset: 0, t: 43200000, x: 600 },
            { tag: "zoom 1, end", z: 1, offset: 0, t: 86400000, x: 1200 },
            { tag: "zoom 4, shifted", z: 4, offset: -1200, t: 43200000, x: 1200 },
            { tag: "zoom 100, shifted", z: 100, offset: -60000, t: 43200000, x: 0 }
        ]
    }
    function test_scale(data) {
        makeTimeline()
        tl.zoomFactor = data.z
        tl.timelineOffsetX = data.offset
        fuzzyCompare(tl.msToX(data.t), data.x, 1e-6)
        compare(tl.xToMs(data.x), data.t)
    }

    function rulerLabels(item, out) {
        for (var i = 0; i < item.children.length; ++i) {
            var c = item.children[i]
            if (c.objectName === "rulerLabel")
                out.push(c)
            rulerLabels(c, out)
        }
        return out
    }
    // Hour labels are centred on their marks, the first and the last kept whole.
    function test_ruler_labels_whole_data() {
        return [{ tag: "day", z: 1, offset: 0 }, { tag: "zoomed to the end of the day", z: 4, offset: -3600 }]
    }
    function test_ruler_labels_whole(data) {
        makeTimeline()
        tl.zoomFactor = data.z
        tl.timelineOffsetX = data.offset
        waitForRendering(tl)
        var labels = rulerLabels(tl, [])
        verify(labels.length > 5, labels.length)
        var centred = 0
        for (var i = 0; i < labels.length; ++i) {
            var l = labels[i]
            var left = l.parent.x + l.x
            if (left + l.width < 0 || left > tl.width)
                continue
            verify(left >= 0 && left + l.width <= tl.width, l.text + " at " + left)
            if (Math.abs(l.x + l.width / 2) < 0.5)
                ++centred
        }
        verify(centred > 3, centred)
    }

    function test_xToMs_clamps_data() {
        return [
            { tag: "left of the day", x: -50, ms: 0 },
            { tag: "right of the day", x: 5000, ms: 86400000 },
            { tag: "floors", x: 0.01, ms: 720 }
        ]
    }
    function test_xToMs_clamps(data) {
        makeTimeline()
        compare(tl.xToMs(data.x), data.ms)
    }

    function test_computeStepMs_data() {
        return [
            { tag: "1200 px at zoom 1: 2 h", w: 1200, z: 1, step: 7200000 },
            { tag: "800 px at zoom 1: a day", w: 800, z: 1, step: 86400000 },
            { tag: "2400 px at zoom 1: 1 h", w: 2400, z: 1, step: 3600000 },
            { tag: "1200 px at zoom 10: 10 min", w: 1200, z: 10, step: 600000 },
            { tag: "1200 px at zoom 100: 1 min", w: 1200, z: 100, step: 60000 },
            { tag: "1200 px at zoom 30: 5 min", w: 1200, z: 30, step: 300000 },
            { tag: "1200 px at zoom 60: 2 min", w: 1200, z: 60, step: 120000 },
            { tag: "no width: 1 h", w: 0, z: 1, step: 3600000 }
        ]
    }
    function test_computeStepMs(data) {
        makeTimeline()
        compare(tl.computeStepMs(data.w, data.z), data.step)
    }

    function test_wheel_keeps_time_under_mouse_data() {
        return [
            { tag: "in at the left third", delta: 120, steps: 5, mx: 400 },
            { tag: "in at the right edge", delta: 360, steps: 20, mx: 1190 },
            { tag: "in then out", delta: -120, steps: 3, mx: 700, zoomFirst: 8 }
        ]
    }
    function test_wheel_keeps_time_under_mouse(data) {
        makeTimeline()
        if (data.zoomFirst) {
            tl.zoomFactor = data.zoomFirst
            tl.timelineOffsetX = -2000
        }
        for (var i = 0; i < data.steps; ++i) {
            var before = tl.xToMs(data.mx)
            var oldZ = tl.zoomFactor
            tl.zoomAt(data.delta, data.mx)
            verify(data.delta > 0 ? tl.zoomFactor > oldZ : tl.zoomFactor < oldZ)
            verify(tl.zoomFactor >= 1 && tl.zoomFactor <= 100)
            verify(tl.timelineOffsetX <= 0 && tl.timelineOffsetX >= 1200 - 1200 * tl.zoomFactor - 1e-6)
            // Unless the bounds moved the day, the time under the mouse stays there.
            if (tl.timelineOffsetX < 0 && tl.timelineOffsetX > 1200 - 1200 * tl.zoomFactor)
                verify(Math.abs(tl.xToMs(data.mx) - before) <= 1, before + " -> " + tl.xToMs(data.mx))
        }
    }

    function test_zoom_bounds() {
        makeTimeline()
        // Zooming in slows down near the top and never passes it.
        for (var i = 0; i < 300; ++i)
            mouseWheel(tl, 600, trackY(), 0, 240)
        verify(tl.zoomFactor > 95 && tl.zoomFactor <= 100, tl.zoomFactor)
        tl.zoomFactor = 100
        var z = tl.zoomFactor
        tl.zoomAt(120, 600)
        compare(tl.zoomFactor, z)
        for (i = 0; i < 400; ++i)
            mouseWheel(tl, 600, trackY(), 0, -240)
        compare(tl.zoomFactor, 1)
        compare(tl.timelineOffsetX, 0)
        tl.zoomFactor = 3
        tl.timelineOffsetX = 500
        tl.enforceOffsetBounds()
        compare(tl.timelineOffsetX, 0)
        tl.timelineOffsetX = -5000
        tl.enforceOffsetBounds()
        compare(tl.timelineOffsetX, -2400)
    }

    function test_click_seeks_after_200ms_with_ms_of_day() {
        makeTimeline()
        var x = tl.msToX(34275000)
        mouseClick(tl, x, trackY())
        compare(seeks(), [])
        tryCompare(tl, "cursorShown", true, 1000)
        var sent = seeks()
        compare(sent.length, 1)
        // A number of ms, not "HHmmss": 34275000 is 09:31:15.
        verify(Math.abs(Number(sent[0]) - 34275000) <= dayMs / 1200, sent[0])
    }

    function test_double_click_fits_previews_without_seeking() {
        makeTimeline([{ ms: 34200000, url: "" }, { ms: 34230000, url: "" }, { ms: 34380000, url: "" }])
        mouseDoubleClickSequence(tl, 600, trackY())
        wait(300)
        compare(seeks(), [])
        var span = 34380000 - 34200000
        fuzzyCompare(tl.zoomFactor, 100, 1e-9)   // the span is short: clamped at 100
        verify(tl.timelineOffsetX <= 0)
        // The centre of the previews sits in the middle of the track.
        verify(Math.abs(tl.msToX((34200000 + 34380000) / 2) - 600) < 1)
        tl.resetZoom()
        makeTimeline([{ ms: 30000000, url: "" }, { ms: 50000000, url: "" }])
        mouseDoubleClickSequence(tl, 600, trackY())
        fuzzyCompare(tl.zoomFactor, dayMs / (20000000 * 1.1), 1e-9)
        verify(Math.abs(tl.msToX(40000000) - 600) < 1)
    }

    function test_double_click_with_one_preview_time_does_nothing() {
        makeTimeline([{ ms: 34200000, url: "" }, { ms: 34200000, url: "" }])
        mouseDoubleClickSequence(tl, 600, trackY())
        wait(300)
        compare(tl.zoomFactor, 1)
        compare(seeks(), [])
    }

    function test_press_move_release_data() {
        return [
            { tag: "zoom 1: a move never drags, the click seeks", z: 1, moves: [40], seeks: 1 },
            { tag: "zoomed: small moves still seek", z: 4, moves: [3, 3, 3, 3], seeks: 1 },
            { tag: "zoomed: one move over 5 px cancels the click", z: 4, moves: [2, 8], seeks: 0 }
        ]
    }
    function test_press_move_release(data) {
        makeTimeline()
        tl.zoomFactor = data.z
        tl.timelineOffsetX = data.z > 1 ? -1200 : 0
        var x = 600
        mousePress(tl, x, trackY())
        for (var i = 0; i < data.moves.length; ++i) {
            x += data.moves[i]
            mouseMove(tl, x, trackY())
        }
        mouseRelease(tl, x, trackY())
        wait(350)
        compare(seeks().length, data.seeks)
        verify(!tl.isDragging)
        if (data.z > 1)
            fuzzyCompare(tl.timelineOffsetX, -1200 + (x - 600), 1e-6)
    }

    function test_right_click_resets_zoom() {
        makeTimeline()
        tl.zoomFactor = 10
        tl.timelineOffsetX = -3000
        mouseClick(tl, 600, trackY(), Qt.RightButton)
        compare(tl.zoomFactor, 1)
        compare(tl.timelineOffsetX, 0)
        wait(250)
        compare(seeks(), [])
    }

    function test_data_refresh_and_cursor() {
        makeTimeline()
        compare(tl.videoSegments.length, 2)
        compare(tl.videoSegments[1].start, 34260000)
        compare(tl.videoSegments[1].end, 34320000)
        compare(tl.videoSegments[1].label, "Segment 2")
        verify(!tl.cursorShown)
        videoWidget.readMs = 34275000
        videoWidget.timeChanged()
        verify(tl.cursorShown)
        fuzzyCompare(tl.cursorPosition, 34275000 / dayMs * 1200, 1e-6)
        tl.zoomFactor = 5
        videoWidget.timestamps = [0]
        videoWidget.dataChanged()
        compare(tl.videoSegments.length, 1)
        compare(tl.zoomFactor, 1)
        compare(tl.currentPosition, 0)
        verify(!tl.cursorShown)
    }

    function test_markers_place_and_bubble() {
        makeTimeline()
        var first = findChild(tl, "markerMark")
        verify(first)
        // 09:16:25 of the day, the date part ignored; no strip: 27 px above the inner track.
        fuzzyCompare(first.x + 3, tl.msToX((9 * 3600 + 16 * 60 + 25) * 1000), 1e-6)
        compare(first.y, tl.innerY - 27)
        compare(first.bubbleText, "Porte - Ouverture")
        // Unreadable times are not drawn; a missing description reads "Marqueur standard".
        compare(tl.stampMs("2025061910"), NaN)
        compare(tl.stampMs("20250619100000"), 36000000)
    }

    function test_marker_without_name_or_description() {
        videoWidget.tags = [{ tag_datetime: "20250619100000" }]
        videoWidget.alarms = []
        videoWidget.previews = []
        tl = createTemporaryObject(component, testCase, { width: 1200, height: 200 })
        var mark = findChild(tl, "markerMark")
        compare(mark.bubbleText, " - Marqueur standard")
        mouseMove(mark, 3, 10)
        var bubble = findChild(mark, "markerBubble")
        tryVerify(function () { return bubble.parent.parent.visible }, 1000)
        compare(bubble.text, " - Marqueur standard")
    }

    function test_alarm_hover_and_click() {
        makeTimeline()
        videoWidget.thumbnail = "/thumbs/%1.jpg"
        var alarm = findChild(tl, "alarmMark")
        verify(alarm)
        mouseMove(alarm, 3, 10)
        tryVerify(function () { return previewPopup.calls.length === 1 }, 1000)
        var p = alarm.mapToGlobal(3, 10)
        compare(previewPopup.calls[0],
                "show " + Math.round(p.x) + " " + Math.round(p.y) + " /thumbs/20250619093115.jpg 20250619093115")
        mouseMove(tl, 5, 5)
        tryVerify(function () { return previewPopup.calls.length === 2 }, 1000)
        compare(previewPopup.calls[1], "hide")
        mouseClick(alarm, 3, 10)
        compare(seeks()[0], "20250619093115")
    }

    function test_strip_places_markers_and_slots() {
        makeTimeline([{ ms: 34200000, url: "file:///p/1.jpg" }, { ms: 34260000, url: "file:///p/2.jpg" },
                      { ms: 36000000, url: "file:///p/3.jpg" }])
        var strip = findChild(tl, "previewStrip")
        verify(strip.visible)
        compare(findChild(tl, "markerMark").y, tl.innerY - 131)
        // At zoom 1 one 96 px slot spans 1.92 h: one slot, showing the nearest preview.
        compare(tl.previewSlots.length, 1)
        compare(tl.previewUrlFor(34200000 + 30000), "file:///p/1.jpg")
        // A slot with no preview within a minute shows nothing.
        compare(tl.previewUrlFor(35000000), "")
        tl.zoomFactor = 100
        tl.timelineOffsetX = -tl.msToX(34200000) + tl.timelineOffsetX
        tl.enforceOffsetBounds()
        verify(tl.previewSlots.length > 1)
        var dt = tl.slotMs
        fuzzyCompare(dt, 96 / (1200 * 100) * dayMs, 1e-6)
        for (var i = 0; i < tl.previewSlots.length; ++i) {
            var s = tl.previewSlots[i]
            verify(s + dt >= tl.windowStart && s <= tl.windowEnd)
        }
    }
}
