import QtQuick

// A section label: an accent bar and white capitals.
Row {
    property alias text: label.text
    spacing: 8
    Rectangle { width: 3; height: 14; color: "#2196F3"; anchors.verticalCenter: parent.verticalCenter }
    Text {
        id: label
        color: "#FFFFFF"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 1.2
        anchors.verticalCenter: parent.verticalCenter
    }
}
