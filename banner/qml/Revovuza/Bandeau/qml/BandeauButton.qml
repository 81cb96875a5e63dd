import QtQuick
import QtQuick.Controls.Basic

// A 32-pixel button: accent when primary, else transparent with a border.
Button {
    id: control
    property bool primary: false
    property color textColor: "#FFFFFF"
    implicitHeight: 32
    leftPadding: 18
    rightPadding: 18
    opacity: enabled ? 1.0 : 0.5
    font.pixelSize: 13
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 5
        color: control.primary ? (control.hovered ? "#1E88E5" : "#2196F3")
                               : (control.hovered ? "#2C2C2C" : "transparent")
        border.width: control.primary ? 0 : 1
        border.color: "#3A3A3A"
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
