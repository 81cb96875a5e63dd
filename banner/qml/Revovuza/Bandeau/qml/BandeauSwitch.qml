import QtQuick

// An on/off switch with its label: a 38 by 20 track and a white knob.
Item {
    id: root
    property bool checked: false
    property alias text: label.text
    implicitWidth: 40 + 8 + label.implicitWidth
    implicitHeight: 22

    Rectangle {
        id: track
        x: 1; y: 1
        width: 38; height: 20; radius: 10
        color: root.checked ? "#2196F3" : "#3A3A3A"
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: 16; height: 16; radius: 8
            color: "#FFFFFF"
            y: 2
            x: root.checked ? track.width - width - 2 : 2
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    Text {
        id: label
        x: 48
        anchors.verticalCenter: parent.verticalCenter
        color: "#FFFFFF"
        font.pixelSize: 12
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.checked = !root.checked
    }
}
