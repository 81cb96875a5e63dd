import QtQuick
import QtQuick.Layouts

// Notice of an available application update.
Rectangle {
    id: root
    property string label: ""
    property bool shown: false
    signal updateClicked()
    signal dismissed()

    width: 320
    implicitHeight: col.implicitHeight + 20
    height: implicitHeight
    radius: 8
    border.color: "#4A4A4A"
    border.width: 1
    gradient: Gradient {
        GradientStop { position: 0; color: "#2E2E2E" }
        GradientStop { position: 1; color: "#242424" }
    }
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 280 } }

    MouseArea { anchors.fill: parent; onClicked: root.updateClicked() }

    ColumnLayout {
        id: col
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10
        RowLayout {
            spacing: 10
            Rectangle {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                radius: 8
                color: "#262196F3"
                Image { anchors.centerIn: parent; width: 20; height: 20; source: root.visible ? "qrc:/imgs/update/cloud-download.svg" : "" }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { text: "Mise a jour disponible"; color: "white"; font.pixelSize: 14; font.weight: Font.Medium }
                Text { visible: root.label !== ""; text: root.label; color: "#B0B0B0"; font.pixelSize: 12 }
            }
            Rectangle {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                radius: 12
                color: closeArea.containsMouse ? "#3A3A3A" : "transparent"
                Image { anchors.centerIn: parent; width: 14; height: 14; source: root.visible ? "qrc:/imgs/update/close.svg" : "" }
                MouseArea { id: closeArea; anchors.fill: parent; hoverEnabled: true; onClicked: root.dismissed() }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            radius: 6
            color: dlArea.pressed ? "#1565C0" : (dlArea.containsMouse ? "#1976D2" : "#2196F3")
            Row {
                anchors.centerIn: parent
                spacing: 8
                Image { width: 16; height: 16; source: root.visible ? "qrc:/imgs/update/download.svg" : "" }
                Text { text: "Mettre a jour"; color: "white"; font.pixelSize: 13; font.weight: Font.Medium }
            }
            MouseArea { id: dlArea; anchors.fill: parent; hoverEnabled: true; onClicked: root.updateClicked() }
        }
    }
}
