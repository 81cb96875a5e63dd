import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Square icon or text button of the transport bar.
Button {
    id: root
    property string iconSource: ""
    property int iconSize: 20
    property bool isHighlighted: false
    property string labelText: ""
    property string tooltipText: ""

    Layout.preferredWidth: 40
    Layout.preferredHeight: 40
    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    hoverEnabled: true

    background: Rectangle {
        radius: 10
        border.width: 1
        border.color: "grey"
        // A disabled selection keeps its pill, faint enough for the gray text to read on it.
        color: root.isHighlighted ? (root.enabled ? "grey" : Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.3))
                                  : (root.hovered ? Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.15) : "transparent")
        opacity: root.pressed ? 0.7 : 1.0
    }

    contentItem: Item {
        Image {
            objectName: "icon"
            anchors.centerIn: parent
            visible: root.iconSource !== ""
            width: root.iconSize
            height: root.iconSize
            sourceSize: Qt.size(root.iconSize, root.iconSize)
            opacity: root.enabled ? 1.0 : 0.5
            source: root.iconSource !== "" ? "qrc:/qml/Vivezozu/resources/icons/" + root.iconSource + ".svg" : ""
        }
        Text {
            objectName: "label"
            anchors.centerIn: parent
            visible: root.iconSource === ""
            text: root.labelText
            font.pixelSize: 11
            font.bold: true
            color: root.enabled ? "white" : "gray"
        }
    }

    ToolTip.visible: hovered && tooltipText !== ""
    ToolTip.text: tooltipText
    ToolTip.delay: 500
    ToolTip.timeout: 2000
}
