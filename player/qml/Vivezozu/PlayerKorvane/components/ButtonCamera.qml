import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The camera selector shared by the side panel's tabs.
Rectangle {
    id: root
    property alias model: combo.model
    property alias currentIndex: combo.currentIndex
    readonly property alias count: combo.count
    readonly property alias displayText: combo.displayText
    property string placeholderText: "Aucune caméra"
    signal cameraChanged(int index)

    width: 220
    height: 48
    radius: 10
    border.color: "grey"
    border.width: 1
    color: "transparent"

    Rectangle {
        id: shade
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        spacing: 15
        Item {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Image { anchors.centerIn: parent; width: 18; height: 18; sourceSize: Qt.size(18, 18); source: "qrc:/qml/Vivezozu/resources/icons/camera.svg" }
        }
        SeparatorKorvane { vertical: true; borderColor: "grey"; Layout.preferredHeight: 30; Layout.preferredWidth: 1 }
        ComboBox {
            id: combo
            objectName: "cameraCombo"
            Layout.fillWidth: true
            Layout.fillHeight: true
            textRole: "camera"
            enabled: count > 0
            onCurrentIndexChanged: root.cameraChanged(currentIndex)
            background: Item {}
            indicator: Item {}
            contentItem: Text {
                objectName: "cameraText"
                text: combo.count > 0 ? combo.displayText : root.placeholderText
                color: combo.count > 0 ? "#dddddd" : "grey"
                font.pixelSize: 14
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            delegate: ItemDelegate {
                width: root.width
                height: 48
                highlighted: combo.highlightedIndex === index
                background: Rectangle { color: highlighted ? "#1A1A1A" : "transparent" }
                contentItem: RowLayout {
                    spacing: 15
                    Image { Layout.preferredWidth: 18; Layout.preferredHeight: 18; sourceSize: Qt.size(18, 18); source: "qrc:/qml/Vivezozu/resources/icons/camera.svg" }
                    SeparatorKorvane { vertical: true; borderColor: "white"; Layout.preferredHeight: 30; Layout.preferredWidth: 1 }
                    Text {
                        Layout.fillWidth: true
                        text: model.camera
                        color: highlighted ? "#ffffff" : "#dddddd"
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
            }
            popup: Popup {
                y: root.height - combo.y
                x: -combo.x
                width: root.width
                height: Math.min(contentItem.implicitHeight + 2, 8 * 48 + 2, (root.Screen.height > 0 ? root.Screen.height : 800) / 2)
                padding: 1
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                contentItem: ListView {
                    clip: true
                    implicitHeight: contentHeight
                    model: combo.popup.visible ? combo.delegateModel : null
                    currentIndex: combo.highlightedIndex
                    ScrollBar.vertical: ScrollBar {
                        width: 6
                        contentItem: Rectangle {
                            radius: 3
                            color: "white"
                            opacity: parent.hovered || parent.pressed ? 1.0 : 0.3
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                        }
                        background: Rectangle { color: "#333333" }
                    }
                }
                background: Rectangle { color: "black"; border.color: "white"; border.width: 1; radius: 5 }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        readonly property color hoverColor: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.15)
        onEntered: shade.color = hoverColor
        onExited: shade.color = "transparent"
        onPressed: shade.color = Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.25)
        onReleased: {
            shade.color = containsMouse ? hoverColor : "transparent"
            if (!combo.enabled)
                return
            if (combo.popup.visible)
                combo.popup.close()
            else
                combo.popup.open()
        }
    }
}
