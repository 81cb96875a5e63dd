import QtQuick
import QtQuick.Layouts

// A labelled button with an optional icon and divider.
Rectangle {
    id: root
    property string text: "Texte par défaut"
    property string iconSource: ""
    property bool showDivider: true
    signal clicked()

    readonly property color hoverColor: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.15)
    readonly property color pressColor: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 0.25)

    width: 220
    height: 48
    color: "#121212"
    border.color: "grey"
    border.width: 1
    radius: 10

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
            visible: root.iconSource !== ""
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Image {
                anchors.centerIn: parent
                width: 18
                height: 18
                sourceSize: Qt.size(18, 18)
                fillMode: Image.PreserveAspectFit
                source: root.iconSource !== "" ? "qrc:/qml/Vivezozu/resources/icons/" + root.iconSource + ".svg" : ""
            }
        }
        SeparatorKorvane {
            visible: root.showDivider
            vertical: true
            borderColor: "white"
            Layout.preferredWidth: 1
            Layout.preferredHeight: 30
        }
        Text {
            objectName: "label"
            text: root.text
            color: "white"
            font.pixelSize: 14
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: shade.color = root.hoverColor
        onExited: shade.color = "transparent"
        onPressed: shade.color = root.pressColor
        onReleased: shade.color = containsMouse ? root.hoverColor : "transparent"
        onClicked: root.clicked()
    }
}
