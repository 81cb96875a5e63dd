import QtQuick
import QtQuick.Controls.Basic

// An on/off switch with a coloured track and an optional icon on its knob.
Switch {
    id: root
    property bool customChecked: checked
    property string iconSource: "qrc:/qml/Vivezozu/resources/icons/double-chevron.svg"
    property color activeColor: "#2196F3"
    property int animationDuration: 150
    signal stateToggled(bool state)

    padding: 0
    spacing: 0
    text: ""
    implicitWidth: 35
    implicitHeight: 18

    onToggled: stateToggled(checked)

    function toggle() {
        checked = !checked
        stateToggled(checked)
    }

    indicator: Rectangle {
        implicitWidth: 35
        implicitHeight: 18
        radius: 9
        border.width: 1
        border.color: root.checked ? root.activeColor : "white"
        color: root.checked ? Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, 0.18)
                            : "transparent"

        Rectangle {
            objectName: "knob"
            width: 18
            height: 18
            radius: 9
            y: 0
            x: root.checked ? parent.width - width : 0
            color: root.checked ? root.activeColor : "white"
            Behavior on x { NumberAnimation { duration: root.animationDuration } }

            Image {
                anchors.centerIn: parent
                width: 9
                height: 9
                sourceSize: Qt.size(9, 9)
                visible: root.iconSource !== ""
                source: root.iconSource
            }
        }
    }
    contentItem: Item {}
}
