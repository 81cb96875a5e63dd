import QtQuick

// The current time of day of the played picture.
Item {
    id: root
    width: 120
    height: 40
    property real position: 0
    readonly property var controller: typeof videoWidget !== "undefined" ? videoWidget : null

    function format(ms) {
        var t = ((Math.floor(ms) % 86400000) + 86400000) % 86400000
        var s = Math.floor(t / 1000)
        var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, sec = s % 60
        return (h < 10 ? "0" : "") + h + ":" + (m < 10 ? "0" : "") + m + ":" + (sec < 10 ? "0" : "") + sec
    }

    Text {
        id: label
        objectName: "timeCodeText"
        anchors.centerIn: parent
        text: "00:00:00"
        color: "white"
        font.pixelSize: 16
        font.bold: true
    }

    Connections {
        target: root.controller
        ignoreUnknownSignals: true
        function onTimeChanged() {
            root.position = root.controller.get_current_read_time_is_ms()
            label.text = root.format(root.position)
        }
    }
}
