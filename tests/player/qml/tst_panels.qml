import QtQuick
import QtTest

TestCase {
    id: testCase
    visible: true
    name: "AlarmsAndMarkers"
    when: windowShown
    width: 400
    height: 900

    readonly property var alarmsComponent: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/AlarmsPanel.qml")
    readonly property var markersComponent: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/MarkersPanel.qml")

    function init() {
        videoWidget.clearCalls()
    }

    function test_alarms_need_time_and_thumbnail() {
        videoWidget.alarms = [
            { datetime: "20250619093115", thumbnail: "/t/a#1.jpg", image: "" },
            { datetime: "20250619093500", image: "/i/b.jpg" },
            { datetime: "20250619094000", thumbnail: "/t/c.jpg", image: "/i/c.jpg", type: "motion", cameraId: 3 }
        ]
        var panel = createTemporaryObject(alarmsComponent, testCase, { width: 350, height: 800 })
        compare(panel.model.count, 0)              // nothing loaded before a change
        panel.videoWidget = videoWidget
        videoWidget.dataChanged()
        compare(panel.model.count, 2)
        compare(panel.model.get(0).timestamp, "20250619093115")
        compare(panel.model.get(1).cameraId, "3")
        waitForRendering(panel)
        var tile = findChild(panel, "alarmTile")
        fuzzyCompare(tile.height, tile.width * 9 / 16, 1e-6)
        // Two tiles fit: no scroll bar.
        verify(!findChild(panel, "panelScrollBar").visible)
        compare(findChild(tile, "alarmDate").text, "2025-06-19")
        compare(findChild(tile, "alarmTime").text, "09:31:15")
        // A thumbnail without a full image: the arrow passes an empty path.
        mouseClick(findChild(tile, "openImage"))
        compare(videoWidget.calls, ["open_alarm_popup "])
        mouseClick(tile, 20, 20)
        compare(videoWidget.argsOf("set_wzstream_reader_read_timestamp"), ["20250619093115"])
    }

    function test_alarms_without_controller_warn() {
        var panel = createTemporaryObject(alarmsComponent, testCase, { width: 350, height: 800 })
        ignoreWarning("[AlarmsPanel] videoWidget non valide")
        panel.loadAlarms()
        compare(panel.model.count, 0)
    }

    function test_markers_rows_data() {
        return [
            { tag: "named", tag_: { tag_datetime: "20250619091625", tag_name: "Porte", tag_description: "Ouverte" },
              text: "Porte - Ouverte", date: "2025-06-19", time: "09:16:25" },
            { tag: "no name nor description", tag_: { tag_datetime: "20250619091625" },
              text: "Marqueur - Marqueur standard", date: "2025-06-19", time: "09:16:25" },
            { tag: "twelve digits", tag_: { tag_datetime: "202506190916", tag_name: "A" },
              text: "A - Marqueur standard", date: "Invalid", time: "" }
        ]
    }
    function test_markers_rows(data) {
        videoWidget.tags = [data.tag_, { tag_name: "sans heure" }]
        var panel = createTemporaryObject(markersComponent, testCase, { width: 350, height: 800 })
        panel.videoWidget = videoWidget
        panel.loadMarkers()
        compare(panel.model.count, 1)
        waitForRendering(panel)
        var row = findChild(panel, "markerRow")
        compare(findChild(row, "markerText").text, data.text)
        compare(findChild(row, "markerDate").text, data.date)
        compare(findChild(row, "markerTime").text, data.time)
        mouseClick(row, 100, 60)
        compare(videoWidget.argsOf("set_wzstream_reader_read_timestamp"), [data.tag_.tag_datetime])
    }

    function test_markers_reload_on_dataChanged() {
        videoWidget.tags = []
        var panel = createTemporaryObject(markersComponent, testCase, { width: 350, height: 800, videoWidget: videoWidget })
        compare(panel.model.count, 0)
        videoWidget.tags = [{ tag_datetime: "20250619091625" }, { tag_datetime: "20250619101625" }]
        videoWidget.dataChanged()
        compare(panel.model.count, 2)
    }

    function test_scroll_bar_follows_list() {
        var many = []
        for (var i = 0; i < 30; ++i)
            many.push({ tag_datetime: "202506190916" + (i < 10 ? "0" : "") + i })
        videoWidget.tags = many
        var panel = createTemporaryObject(markersComponent, testCase, { width: 350, height: 500, videoWidget: videoWidget })
        panel.loadMarkers()
        waitForRendering(panel)
        var list = findChild(panel, "markerList")
        verify(list.contentHeight > list.height)
        var bar = null
        for (var c = 0; c < list.parent.children.length; ++c)
            if (list.parent.children[c].flickable === list)
                bar = list.parent.children[c]
        verify(bar)
        tryVerify(function () { return bar.visible })
        // The wheel over the track: 60 px per step, down scrolls down.
        mouseWheel(bar, 3, 50, 0, -120)
        compare(list.contentY, 60)
        bar.scrollTo(100000)
        compare(list.contentY, list.contentHeight - list.height)
        bar.scrollTo(-5)
        compare(list.contentY, 0)
    }
}
