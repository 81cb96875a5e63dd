import QtQuick

// A thin line fading out at both ends.
Item {
    id: root
    property bool vertical: false
    property color borderColor: "white"
    property int borderWidth: 1

    width: vertical ? 1 : (parent ? parent.width : 0)
    height: vertical ? (parent ? parent.height : 0) : 1

    Rectangle {
        anchors.centerIn: parent
        width: root.vertical ? root.borderWidth : root.width
        height: root.vertical ? root.height : root.borderWidth
        gradient: Gradient {
            orientation: root.vertical ? Gradient.Vertical : Gradient.Horizontal
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.3; color: root.borderColor }
            GradientStop { position: 0.7; color: root.borderColor }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }
}
