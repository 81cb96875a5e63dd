import QtQuick
import QtQuick.Controls.Basic

// The day timeline: minutes with video, markers, alarms, a strip of preview
// images and the play cursor. Time is in ms since midnight of the selected day.
Item {
    id: root
    implicitHeight: 40

    readonly property real dayMs: 86400000
    property real zoomFactor: 1.0
    readonly property real minZoomFactor: 1.0
    readonly property real maxZoomFactor: 100
    property real timelineOffsetX: 0.0
    property int minSpacingPx: 80
    property int dragThreshold: 5
    property bool isDragging: false
    property bool dragMoved: false
    property real dragLastX: 0
    property real currentPosition: 0
    property real cursorPosition: 0
    property bool cursorShown: false
    property var videoSegments: []
    property var markers: []
    property var alarms: []
    property var previews: []

    property real pendingClickMs: -1
    readonly property real trackWidth: width
    readonly property var controller: typeof videoWidget !== "undefined" ? videoWidget : null
    readonly property var popup: typeof previewPopup !== "undefined" ? previewPopup : null

    // Vertical layout, from the bottom: the 20 px ruler, the 10 px track, 5 px,
    // the 96 px preview strip.
    readonly property real trackY: height - 20 - 10
    readonly property real innerY: trackY + 2
    readonly property bool stripShown: previews.length > 0
    readonly property real stripY: trackY - 5 - 96
    // In the player's 250 px scene the timeline gets less than the strip and
    // the marks need: the marks then stop at its top, over the strip's margin.
    readonly property real markerY: Math.max(0, stripShown ? innerY - 131 : innerY - 27)
    readonly property real stepMs: computeStepMs(trackWidth, zoomFactor)

    // --- Scale -------------------------------------------------------------
    function msToX(t) {
        return t / dayMs * trackWidth * zoomFactor + timelineOffsetX
    }
    function xToMs(x) {
        var span = trackWidth * zoomFactor
        if (span <= 0)
            return 0
        var r = (x - timelineOffsetX) / span
        r = Math.max(0, Math.min(1, r))
        return Math.floor(r * dayMs)
    }
    function enforceOffsetBounds() {
        var minOffset = trackWidth - trackWidth * zoomFactor
        if (timelineOffsetX > 0)
            timelineOffsetX = 0
        if (timelineOffsetX < minOffset)
            timelineOffsetX = minOffset
    }
    function updateCursor() {
        cursorPosition = msToX(currentPosition)
    }
    function resetZoom() {
        zoomFactor = 1.0
        timelineOffsetX = trackWidth / 2 - (dayMs / 2) / dayMs * trackWidth * zoomFactor
        enforceOffsetBounds()
        updateCursor()
    }
    function computeStepMs(w, z) {
        var pxPerDay = w * z
        if (!(pxPerDay > 0))
            return 3600000
        var wanted = dayMs / (pxPerDay / minSpacingPx)
        var steps = [60000, 120000, 300000, 600000, 900000, 1800000, 3600000, 7200000, 86400000]
        for (var i = 0; i < steps.length; ++i) {
            if (steps[i] >= wanted)
                return steps[i]
        }
        return 86400000
    }
    function formatHm(t) {
        var m = Math.floor(t / 60000)
        var h = Math.floor(m / 60) % 24
        return (h < 10 ? "0" : "") + h + ":" + (m % 60 < 10 ? "0" : "") + (m % 60)
    }
    function formatHms(t) {
        var s = Math.floor(t / 1000)
        var h = Math.floor(s / 3600) % 24
        var mi = Math.floor(s / 60) % 60
        var se = s % 60
        return (h < 10 ? "0" : "") + h + ":" + (mi < 10 ? "0" : "") + mi + ":" + (se < 10 ? "0" : "") + se
    }
    // ms of day of a "yyyyMMddHHmmss" text (the date part is ignored); NaN when unreadable.
    function stampMs(stamp) {
        var s = String(stamp === undefined || stamp === null ? "" : stamp)
        if (s.length < 14)
            return NaN
        var h = parseInt(s.substr(8, 2), 10), m = parseInt(s.substr(10, 2), 10), sec = parseInt(s.substr(12, 2), 10)
        if (isNaN(h) || isNaN(m) || isNaN(sec))
            return NaN
        return ((h * 60 + m) * 60 + sec) * 1000
    }

    // --- Gestures ------------------------------------------------------------
    function zoomAt(delta, mouseX) {
        if (delta === 0)
            return
        var zoomIn = delta > 0
        if (zoomIn && zoomFactor >= maxZoomFactor)
            return
        if (!zoomIn && zoomFactor <= minZoomFactor)
            return
        var n = (zoomFactor - 1) / 99
        var b = 1 + Math.min(Math.abs(delta) / 500, 0.3)
        var oldZ = zoomFactor
        var newZ = zoomIn ? Math.min(maxZoomFactor, oldZ * (1 + (b - 1) * (1 - n) * (1 - n)))
                          : Math.max(minZoomFactor, oldZ / b)
        if (Math.abs(newZ - oldZ) < 0.0001)
            return
        var span = trackWidth * oldZ
        var r = span > 0 ? Math.max(0, Math.min(1, (mouseX - timelineOffsetX) / span)) : 0
        zoomFactor = newZ
        timelineOffsetX = mouseX - r * trackWidth * newZ
        enforceOffsetBounds()
        updateCursor()
    }
    function fitPreviews() {
        if (previews.length < 1)
            return
        var first = previews[0].ms, last = previews[previews.length - 1].ms
        if (!(last > first))
            return
        var span = last - first
        zoomFactor = Math.max(minZoomFactor, Math.min(maxZoomFactor, dayMs / (span * 1.1)))
        var centre = (first + last) / 2
        timelineOffsetX = trackWidth / 2 - centre / dayMs * trackWidth * zoomFactor
        enforceOffsetBounds()
        updateCursor()
    }
    function pressAt(x, button) {
        dragMoved = false
        if (button === Qt.LeftButton && zoomFactor > 1) {
            dragLastX = x
            isDragging = true
        }
    }
    function moveTo(x) {
        if (!isDragging)
            return
        var delta = x - dragLastX
        if (Math.abs(delta) > dragThreshold)
            dragMoved = true
        timelineOffsetX += delta
        dragLastX = x
        enforceOffsetBounds()
        updateCursor()
    }
    function releaseAt(button) {
        if (button === Qt.LeftButton)
            isDragging = false
    }
    function clickAt(x, button) {
        if (button === Qt.RightButton) {
            resetZoom()
            return
        }
        if (button !== Qt.LeftButton)
            return
        pendingClickMs = xToMs(x)
        clickTimer.restart()
    }
    function doubleClickAt(button) {
        if (button !== Qt.LeftButton)
            return
        clickTimer.stop()
        pendingClickMs = -1
        fitPreviews()
    }
    function seek(stamp) {
        if (controller)
            controller.set_wzstream_reader_read_timestamp(stamp)
    }

    Timer {
        id: clickTimer
        interval: 200
        repeat: false
        onTriggered: {
            if (root.dragMoved) {
                console.log("Clic ignoré (drag détecté)")
                return
            }
            var t = root.pendingClickMs
            root.seek(t)
            root.cursorShown = true
            console.log("Clic détecté à la position:", t, "ms")
        }
    }

    // --- Data ----------------------------------------------------------------
    function loadSegments() {
        var list = controller && controller.day_timestamp_list ? controller.day_timestamp_list() : []
        var segs = []
        for (var i = 0; list && i < list.length; ++i) {
            var s = Number(list[i])
            segs.push({ start: s, end: s + 60000, label: "Segment " + (i + 1), videoPath: "" })
        }
        if (segs.length === 0)
            console.log("[Timeline] Aucun segment vidéo disponible")
        videoSegments = segs
    }
    function loadMarkers() {
        var list = controller && controller.day_tags_list_string ? controller.day_tags_list_string() : []
        if (!list || list.length === 0)
            console.log("[Timeline] loadMarkers :: Aucun marqueur disponible")
        markers = list ? list : []
    }
    function loadAlarms() {
        var list = controller && controller.day_alarm_list_string ? controller.day_alarm_list_string() : []
        if (!list || list.length === 0)
            console.log("[Timeline] loadAlarms :: Aucune alarme disponible")
        alarms = list ? list : []
    }
    function loadPreviews() {
        var list = controller && controller.day_preview_list_string ? controller.day_preview_list_string() : []
        if (!list || list.length === 0)
            console.log("[Timeline] loadPreviews :: Aucune prévisualisation disponible")
        previews = list ? list : []
    }
    function refreshData(fromSignal) {
        videoSegments = []
        resetZoom()
        loadSegments()
        loadMarkers()
        loadAlarms()
        loadPreviews()
        if (fromSignal) {
            currentPosition = 0
            cursorShown = false
        }
    }

    onCurrentPositionChanged: {
        cursorShown = true
        updateCursor()
    }
    onTrackWidthChanged: {
        timelineOffsetX = trackWidth / 2 - (cursorPosition - timelineOffsetX)
        enforceOffsetBounds()
        updateCursor()
    }
    Component.onCompleted: refreshData(false)

    Connections {
        target: root.controller
        ignoreUnknownSignals: true
        function onTimeChanged() { root.currentPosition = root.controller.get_current_read_time_is_ms() }
        function onDataChanged() { root.refreshData(true) }
    }

    // --- Preview slots ---------------------------------------------------------
    readonly property real slotMs: trackWidth * zoomFactor > 0 ? 96 / (trackWidth * zoomFactor) * dayMs : 60000
    readonly property real windowStart: xToMs(-200)
    readonly property real windowEnd: xToMs(trackWidth + 200)
    readonly property var previewSlots: computeSlots(slotMs, windowStart, windowEnd, previews)

    function computeSlots(dt, from, to, list) {
        var slots = []
        if (!list || list.length === 0 || !(dt > 0))
            return slots
        var first = list[0].ms, last = list[list.length - 1].ms
        for (var s = first; s <= last; s += dt) {
            if (s + dt >= from && s <= to)
                slots.push(s)
        }
        return slots
    }
    function previewUrlFor(slot) {
        var best = "", bestD = 60000
        for (var i = 0; i < previews.length; ++i) {
            var d = Math.abs(previews[i].ms - slot)
            if (d < bestD) {
                bestD = d
                best = previews[i].url
            }
        }
        return best
    }

    // --- Drawing ---------------------------------------------------------------
    Item {
        id: strip
        objectName: "previewStrip"
        visible: root.stripShown
        x: 0
        y: root.stripY
        width: root.width
        height: 96
        clip: true
        Repeater {
            model: root.previewSlots
            Image {
                objectName: "previewImage"
                x: root.msToX(modelData)
                width: 96
                height: 96
                fillMode: Image.PreserveAspectFit
                smooth: true
                asynchronous: true
                source: root.previewUrlFor(modelData)
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
            }
        }
    }

    Rectangle {
        id: track
        objectName: "track"
        x: 0
        y: root.trackY
        width: root.width
        height: 10
        color: "#484848"
        border.color: "#D9D9D9"
        border.width: 1
        radius: 10
        Item {
            anchors.fill: parent
            anchors.margins: 2
            clip: true
            Repeater {
                model: root.videoSegments
                Rectangle {
                    x: root.msToX(modelData.start) - 2
                    width: Math.max(1, root.msToX(modelData.end) - root.msToX(modelData.start))
                    height: parent.height
                    color: "#B81414"
                }
            }
        }
    }

    Item {
        id: ruler
        y: root.trackY + 10
        width: root.width
        height: 20
        clip: true
        Repeater {
            model: Math.ceil(root.dayMs / root.stepMs)
            Item {
                x: root.msToX(index * root.stepMs)
                Rectangle { width: 1; height: 10; color: "#AAAAAA" }
                Text {
                    objectName: "rulerLabel"
                    y: 9
                    // Centred on its mark, but kept whole at the ends of the ruler.
                    x: Math.max(-parent.x, Math.min(ruler.width - parent.x - width, -width / 2))
                    text: root.formatHm(index * root.stepMs)
                    color: "#CCCCCC"
                    font.pixelSize: 10
                }
            }
        }
    }

    MouseArea {
        id: area
        objectName: "timelineArea"
        x: 0
        y: root.stripY - 25
        width: root.width
        height: root.trackY + 10 - y
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        cursorShape: root.isDragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor
        onPressed: function (mouse) { root.pressAt(mouse.x, mouse.button) }
        onPositionChanged: function (mouse) { root.moveTo(mouse.x) }
        onReleased: function (mouse) { root.releaseAt(mouse.button) }
        onClicked: function (mouse) { root.clickAt(mouse.x, mouse.button) }
        onDoubleClicked: function (mouse) { root.doubleClickAt(mouse.button) }
        onWheel: function (wheel) { root.zoomAt(wheel.angleDelta.y, wheel.x) }

        Rectangle {
            id: hoverTip
            visible: area.containsMouse
            color: "#202020"
            radius: 4
            width: hoverText.implicitWidth + 10
            height: hoverText.implicitHeight + 4
            x: Math.max(0, Math.min(area.width - width, area.mouseX - width / 2))
            y: area.height - height
            Text {
                id: hoverText
                anchors.centerIn: parent
                color: "white"
                font.pixelSize: 12
                text: root.formatHms(root.xToMs(area.mouseX))
            }
        }
    }

    Item {
        id: alarmLayer
        anchors.fill: parent
        Repeater {
            model: root.alarms
            Rectangle {
                objectName: "alarmMark"
                readonly property real t: root.stampMs(modelData.datetime)
                visible: !isNaN(t)
                x: root.msToX(t) - 3
                y: root.markerY
                width: 6
                height: 25
                color: "#f9EE00"
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: {
                        if (!root.controller || !root.popup)
                            return
                        var path = root.controller.get_alarm_thumbnail_path(modelData.datetime)
                        var g = mapToGlobal(mouseX, mouseY)
                        root.popup.showAtGlobal(Math.round(g.x), Math.round(g.y), path, String(modelData.datetime))
                    }
                    onExited: if (root.popup) root.popup.hidePopup()
                    onClicked: root.seek(String(modelData.datetime))
                }
            }
        }
    }

    Item {
        id: markerLayer
        anchors.fill: parent
        Repeater {
            model: root.markers
            Rectangle {
                id: markerBar
                objectName: "markerMark"
                readonly property real t: root.stampMs(modelData.tag_datetime)
                readonly property string bubbleText: (modelData.tag_name ? modelData.tag_name : "") + " - "
                    + (modelData.tag_description ? modelData.tag_description : "Marqueur standard")
                visible: !isNaN(t)
                x: root.msToX(t) - 3
                y: root.markerY
                width: 6
                height: 25
                color: "#00FF00"
                MouseArea {
                    id: markerArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.seek(String(modelData.tag_datetime))
                }
                Timer {
                    interval: 400
                    running: markerArea.containsMouse
                    onTriggered: bubble.visible = true
                }
                Connections {
                    target: markerArea
                    function onContainsMouseChanged() { if (!markerArea.containsMouse) bubble.visible = false }
                }
                Item {
                    id: bubble
                    visible: false
                    z: 10
                    y: markerBar.height + 2
                    x: markerBar.width / 2 - width / 2
                    width: bubbleLabel.implicitWidth + 20
                    height: bubbleLabel.implicitHeight + 12 + 12
                    Canvas {
                        width: 12
                        height: 12
                        x: parent.width / 2 - 6
                        onPaint: {
                            var ctx = getContext("2d")
                            ctx.fillStyle = Qt.rgba(80 / 255, 79 / 255, 81 / 255, 0.70)
                            ctx.beginPath(); ctx.moveTo(6, 0); ctx.lineTo(12, 12); ctx.lineTo(0, 12); ctx.closePath(); ctx.fill()
                        }
                    }
                    Rectangle {
                        y: 12
                        width: parent.width
                        height: parent.height - 12
                        radius: 8
                        color: Qt.rgba(80 / 255, 79 / 255, 81 / 255, 0.70)
                        Text {
                            id: bubbleLabel
                            objectName: "markerBubble"
                            anchors.centerIn: parent
                            text: markerBar.bubbleText
                            color: "white"
                            font.pixelSize: 13
                            font.family: "Arial"
                            font.weight: Font.Medium
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: cursor
        objectName: "cursor"
        visible: root.cursorShown
        x: root.cursorPosition - 1.5
        y: root.stripShown ? root.stripY : root.trackY
        width: 3
        height: root.trackY + 10 + 10 - y
        color: "#21F3F3"
    }
}
