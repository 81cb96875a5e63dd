import QtQuick

// The thin scroll bar of the alarms and markers lists.
Rectangle {
    id: root
    objectName: "panelScrollBar"
    property Flickable flickable
    readonly property bool needed: flickable && flickable.height > 0 && flickable.contentHeight > flickable.height
    readonly property real handleHeight: flickable && flickable.contentHeight > 0
        ? Math.max(40, height * flickable.height / flickable.contentHeight) : height
    readonly property real range: Math.max(0, flickable ? flickable.contentHeight - flickable.height : 0)

    width: 6
    radius: 3
    color: "#2a2a2a"
    opacity: needed ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }

    function scrollTo(y) {
        if (!flickable)
            return
        flickable.contentY = Math.max(0, Math.min(range, y))
    }

    Rectangle {
        id: handle
        width: parent.width
        radius: 3
        height: root.handleHeight
        y: dragArea.drag.active ? y
           : (root.range > 0 && root.flickable ? root.flickable.contentY / root.range * (root.height - height) : 0)
        color: dragArea.containsMouse || dragArea.pressed ? "#aaaaaa" : "#777777"
        opacity: dragArea.containsMouse || dragArea.pressed ? 0.9 : 0.5
        Behavior on y { enabled: !dragArea.drag.active; NumberAnimation { duration: 80 } }

        MouseArea {
            id: dragArea
            anchors.fill: parent
            hoverEnabled: true
            drag.target: handle
            drag.axis: Drag.YAxis
            drag.minimumY: 0
            drag.maximumY: root.height - handle.height
            function follow() {
                var free = root.height - handle.height
                if (free > 0)
                    root.scrollTo(handle.y / free * root.range)
            }
            onPositionChanged: if (drag.active) follow()
            onReleased: follow()
        }
    }

    WheelHandler {
        onWheel: function (event) {
            var steps = event.angleDelta.y / 120
            root.scrollTo(root.flickable.contentY - steps * 60)
        }
    }
}
