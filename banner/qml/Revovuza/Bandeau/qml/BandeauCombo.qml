import QtQuick
import QtQuick.Controls.Basic

// A 30-pixel combo in the field colour; its list is at most 220 high.
ComboBox {
    id: control
    implicitHeight: 30
    font.pixelSize: 12
    indicator: Text {
        x: control.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        text: "▾"
        color: "#B0B0B0"
        font.pixelSize: 12
    }
    contentItem: Text {
        leftPadding: 10
        rightPadding: 24
        text: control.displayText
        font: control.font
        color: "#FFFFFF"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 5
        color: "#2A2A2A"
        border.width: 1
        border.color: control.activeFocus ? "#2196F3" : "#3A3A3A"
    }
    delegate: ItemDelegate {
        width: control.width
        height: 28
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: modelData
            color: "#FFFFFF"
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle { color: highlighted ? "#2196F3" : "#2A2A2A" }
    }
    popup: Popup {
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + 2, 220)
        padding: 1
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Rectangle { color: "#2A2A2A"; border.color: "#3A3A3A"; radius: 5 }
    }
}
