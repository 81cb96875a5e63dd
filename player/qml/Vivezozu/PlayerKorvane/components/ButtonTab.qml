import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Square tab button showing an icon.
TabButton {
    id: root
    property url iconSource
    property color borderColor: "white"
    property color backgroundColor: "transparent"
    property bool noBackground: false

    implicitWidth: 48
    implicitHeight: 48
    width: 48
    height: 48
    Layout.preferredWidth: 48
    Layout.preferredHeight: 48
    Layout.minimumWidth: 48
    Layout.maximumWidth: 48
    padding: 15
    hoverEnabled: true

    background: Rectangle {
        visible: !root.noBackground
        color: (root.checked || root.hovered) ? "#3E3E3E" : root.backgroundColor
        border.width: 1
        border.color: root.borderColor
        radius: 10
    }
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: 18
            height: 18
            sourceSize: Qt.size(18, 18)
            source: root.iconSource
        }
    }
}
