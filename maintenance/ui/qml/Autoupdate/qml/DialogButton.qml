import QtQuick
import QtQuick.Controls.Basic

Button {
    id: control
    property bool primary: false
    property url iconSource: ""

    implicitHeight: 36
    leftPadding: 16
    rightPadding: 16
    font.pixelSize: 13
    font.bold: primary

    contentItem: Row {
        spacing: 7
        Image {
            visible: control.iconSource.toString() !== ""
            source: control.iconSource
            width: visible ? 16 : 0
            height: 16
            sourceSize.width: 16
            sourceSize.height: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font: control.font
            color: "#FFFFFF"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        radius: 6
        color: control.primary ? (control.pressed ? "#1565C0" : (control.hovered ? "#1976D2" : "#2196F3"))
                               : (control.hovered ? "#2C2C2C" : "transparent")
        border.width: control.primary ? 0 : 1
        border.color: "#3A3A3A"
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
