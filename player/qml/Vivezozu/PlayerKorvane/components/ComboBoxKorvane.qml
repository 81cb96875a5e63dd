import QtQuick
import QtQuick.Controls.Basic

// Dark drop-down over a list of strings.
ComboBox {
    id: root
    property color accent: "#2196F3"
    property color edgeColor: "#444444"

    implicitHeight: 34
    font.pixelSize: 14
    hoverEnabled: true

    background: Rectangle {
        radius: 8
        color: root.enabled ? "#000000" : "#202020"
        border.width: 1
        border.color: (root.activeFocus || root.hovered) ? root.accent : root.edgeColor
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }

    contentItem: Text {
        leftPadding: 10
        rightPadding: 28
        text: root.displayText
        font: root.font
        color: root.enabled ? "white" : "#757575"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Image {
        x: root.width - width - 10
        y: (root.height - height) / 2
        width: 12
        height: 12
        sourceSize: Qt.size(12, 12)
        opacity: root.enabled ? 0.7 : 0.3
        source: "qrc:/qml/Vivezozu/resources/icons/arrow_down_white.svg"
    }

    delegate: ItemDelegate {
        width: ListView.view ? ListView.view.width : root.width
        height: 32
        highlighted: root.highlightedIndex === index
        contentItem: Text {
            leftPadding: 6
            text: modelData
            color: "white"
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle { color: highlighted ? root.accent : "transparent" }
    }

    popup: Popup {
        y: root.height + 4
        width: root.width
        height: Math.min(contentItem.implicitHeight + 2, 240)
        padding: 1
        contentItem: ListView {
            objectName: "comboList"
            clip: true
            implicitHeight: contentHeight
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            radius: 8
            color: "#393939"
            border.color: "#444444"
            border.width: 1
        }
    }
}
