import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import "components"

// The window that sets up the export of a stretch of recording. Values and
// actions belong to the export controller; the window shows its properties,
// writes back what the user changes and calls its two slots.
Window {
    id: win
    property var controller: null

    readonly property color bgColor: "#202020"
    readonly property color cardColor: "#1A1A1A"
    readonly property color fieldColor: "#000000"
    readonly property color edgeColor: "#444444"
    readonly property color accent: "#2196F3"
    readonly property color accentHover: "#1976D2"
    readonly property color accentPressed: "#1565C0"
    readonly property color textColor: "#FFFFFF"
    readonly property color textMuted: "#B0B0B0"
    readonly property color textDim: "#757575"
    readonly property color errorColor: "#FF5555"
    readonly property int labelW: 84

    // Values shown without a controller.
    readonly property var demo: ({
        cameraModel: ["CAMERA 1", "CAMERA 2"], cameraIndex: 0,
        streamModel: ["Flux 1 — 1920×1080 (H.265)", "Flux 2 — 640×360 (H.264)"], streamIndex: 0,
        date: "2026-06-17", beginTime: "10:30:00", endTime: "10:31:00", durationText: "Durée : 1 min 00 s",
        rangeValid: true,
        formatModel: ["H.264 (.mp4)", "H.265 (.mp4)", "MJPEG (.avi)", "VP9 (.webm)", "RAW (korvane format)"],
        formatIndex: 0, audioAvailable: true, audioEnabled: false, overlayEnabled: true,
        overlaySizeModel: ["Petit", "Moyen", "Grand", "XL"], overlaySizeIndex: 1,
        directory: "~/Documents", fileBaseName: "CAMERA1_2026-06-17_103000_H264", extension: ".mp4"
    })
    function value(name) { return controller ? controller[name] : demo[name] }

    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: qsTr("Exportation")
    width: 472
    minimumWidth: 472
    height: Math.round(card.implicitHeight)
    minimumHeight: height

    function centerOnScreen() {
        x = Math.round(screen.virtualX + (screen.width - width) / 2)
        y = Math.round(screen.virtualY + (screen.height - height) / 2)
    }
    function resync() {
        if (!controller)
            return
        cameraBox.currentIndex = controller.cameraIndex
        streamBox.currentIndex = controller.streamIndex
        formatBox.currentIndex = controller.formatIndex
        sizeBox.currentIndex = controller.overlaySizeIndex
        beginField.text = controller.beginTime
        endField.text = controller.endTime
        nameField.text = controller.fileBaseName
        audioSwitch.checked = controller.audioEnabled
        overlaySwitch.checked = controller.overlayEnabled
    }
    function exportNow() {
        if (!controller)
            return
        controller.beginTime = beginField.displayText
        controller.endTime = endField.displayText
        controller.fileBaseName = nameField.text
        controller.doExport()
    }
    onVisibleChanged: if (visible) resync()
    // Shows the window with the controller's values, whatever was edited before.
    function showPopup() {
        resync()
        show()
        requestActivate()
    }

    Connections {
        target: win.controller
        ignoreUnknownSignals: true
        function onRequestClose() { win.close() }
        function onFileBaseNameChanged() { nameField.text = win.controller.fileBaseName }
    }

    Shortcut {
        sequence: "Escape"
        onActivated: win.close()
    }

    component DarkField: TextField {
        color: "white"
        font.pixelSize: 14
        selectByMouse: true
        leftPadding: 10
        rightPadding: 10
        background: Rectangle {
            radius: 8
            color: win.fieldColor
            border.width: 1
            border.color: parent.activeFocus ? win.accent : win.edgeColor
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
    }
    component FieldLabel: Text {
        color: win.textMuted
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        Layout.preferredWidth: win.labelW
    }
    component SectionTitle: RowLayout {
        property string title
        spacing: 9
        Layout.topMargin: 4
        Rectangle { width: 3; height: 14; radius: 2; color: win.accent }
        Text {
            text: parent.title
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
    }
    component ActionButton: Rectangle {
        id: action
        property string label
        property bool primary: false
        signal clicked()
        radius: 10
        implicitHeight: 36
        implicitWidth: actionText.implicitWidth + 44
        opacity: enabled ? 1.0 : 0.5
        color: primary ? (actionArea.pressed ? win.accentPressed : (actionArea.containsMouse ? win.accentHover : win.accent))
                       : (actionArea.containsMouse ? "#2A2A2A" : "transparent")
        border.width: primary ? 0 : 1
        border.color: "#777777"
        Text {
            id: actionText
            anchors.centerIn: parent
            text: action.label
            color: action.primary ? "white" : "#EEEEEE"
            font.pixelSize: 14
        }
        MouseArea {
            id: actionArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: action.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: action.clicked()
        }
    }
    component Card: Rectangle {
        default property alias content: inner.data
        color: win.cardColor
        radius: 8
        border.width: 1
        border.color: win.edgeColor
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 24
        GridLayout {
            id: inner
            anchors.fill: parent
            anchors.margins: 12
            columns: 2
            columnSpacing: 12
            rowSpacing: 11
        }
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: win.bgColor
        border.width: 1
        border.color: "#555555"
        implicitHeight: content.implicitHeight + 36

        ColumnLayout {
            id: content
            x: 18
            y: 18
            width: win.width - 36
            spacing: 14

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                MouseArea {
                    anchors.fill: parent
                    onPressed: win.startSystemMove()
                }
                RowLayout {
                    anchors.fill: parent
                    spacing: 10
                    Image {
                        source: "qrc:/qml/Vivezozu/resources/icons/export.svg"
                        sourceSize: Qt.size(19, 19)
                        Layout.preferredWidth: 19
                        Layout.preferredHeight: 19
                    }
                    Text {
                        text: qsTr("Exporter une séquence vidéo")
                        color: "white"
                        font.pixelSize: 18
                        Layout.fillWidth: true
                    }
                    Rectangle {
                        objectName: "closeButton"
                        width: 26
                        height: 26
                        radius: 6
                        color: closeArea.containsMouse ? "#3A3A3A" : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: "✕"
                            font.pixelSize: 14
                            color: closeArea.containsMouse ? win.textColor : win.textMuted
                        }
                        MouseArea {
                            id: closeArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: win.close()
                        }
                    }
                }
            }
            SeparatorKorvane { borderColor: "#666666"; Layout.fillWidth: true }

            SectionTitle { title: qsTr("Séquence") }
            Card {
                FieldLabel { text: qsTr("Caméra") }
                ComboBoxKorvane {
                    id: cameraBox
                    objectName: "cameraBox"
                    Layout.fillWidth: true
                    model: win.value("cameraModel")
                    currentIndex: win.value("cameraIndex")
                    onActivated: function (index) {
                        if (!win.controller)
                            return
                        win.controller.cameraIndex = index
                        streamBox.currentIndex = win.controller.streamIndex
                    }
                }
                FieldLabel { text: qsTr("Flux") }
                ComboBoxKorvane {
                    id: streamBox
                    objectName: "streamBox"
                    Layout.fillWidth: true
                    model: win.value("streamModel")
                    currentIndex: win.value("streamIndex")
                    enabled: count > 1
                    onActivated: function (index) { if (win.controller) win.controller.streamIndex = index }
                }
                FieldLabel { text: qsTr("Date") }
                Text { text: win.value("date"); color: "white"; font.pixelSize: 14 }
                FieldLabel { text: qsTr("Plage") }
                RowLayout {
                    spacing: 8
                    DarkField {
                        id: beginField
                        objectName: "beginField"
                        horizontalAlignment: TextInput.AlignHCenter
                        inputMask: "99:99:99;0"
                        text: win.value("beginTime")
                        Layout.fillWidth: true
                        onEditingFinished: if (win.controller) win.controller.beginTime = displayText
                    }
                    Text { text: "→"; color: "#888888"; font.pixelSize: 16 }
                    DarkField {
                        id: endField
                        objectName: "endField"
                        horizontalAlignment: TextInput.AlignHCenter
                        inputMask: "99:99:99;0"
                        text: win.value("endTime")
                        Layout.fillWidth: true
                        onEditingFinished: if (win.controller) win.controller.endTime = displayText
                    }
                }
                Item { width: 1; height: 1 }
                Text {
                    objectName: "durationText"
                    text: win.value("durationText")
                    font.pixelSize: 12
                    color: win.value("rangeValid") ? win.accent : win.errorColor
                }
            }

            SectionTitle { title: qsTr("Sortie") }
            Card {
                FieldLabel { text: qsTr("Format") }
                ComboBoxKorvane {
                    id: formatBox
                    objectName: "formatBox"
                    Layout.fillWidth: true
                    model: win.value("formatModel")
                    currentIndex: win.value("formatIndex")
                    onActivated: function (index) { if (win.controller) win.controller.formatIndex = index }
                }
                Item { width: 1; height: 1 }
                RowLayout {
                    spacing: 8
                    SwitchKorvane {
                        id: audioSwitch
                        objectName: "audioSwitch"
                        iconSource: ""
                        enabled: win.value("audioAvailable")
                        checked: win.value("audioEnabled")
                        onStateToggled: function (state) { if (win.controller) win.controller.audioEnabled = state }
                    }
                    Text {
                        text: qsTr("Inclure le son")
                        font.pixelSize: 14
                        color: win.value("audioAvailable") ? win.textColor : win.textDim
                    }
                    Text {
                        objectName: "mp4Only"
                        visible: !win.value("audioAvailable")
                        text: qsTr("(MP4 uniquement)")
                        font.pixelSize: 12
                        color: win.textDim
                    }
                }
            }

            SectionTitle { title: qsTr("Incrustation horodatage") }
            Card {
                Item { width: 1; height: 1 }
                RowLayout {
                    spacing: 8
                    SwitchKorvane {
                        id: overlaySwitch
                        objectName: "overlaySwitch"
                        iconSource: ""
                        checked: win.value("overlayEnabled")
                        onStateToggled: function (state) { if (win.controller) win.controller.overlayEnabled = state }
                    }
                    Text { text: qsTr("Incruster date et heure"); color: "white"; font.pixelSize: 14 }
                }
                FieldLabel { text: qsTr("Taille") }
                ComboBoxKorvane {
                    id: sizeBox
                    objectName: "sizeBox"
                    Layout.fillWidth: true
                    model: win.value("overlaySizeModel")
                    currentIndex: win.value("overlaySizeIndex")
                    enabled: overlaySwitch.checked
                    onActivated: function (index) { if (win.controller) win.controller.overlaySizeIndex = index }
                }
            }

            SectionTitle { title: qsTr("Destination") }
            ColumnLayout {
                spacing: 10
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    DarkField {
                        objectName: "directoryField"
                        readOnly: true
                        color: win.textMuted
                        text: win.value("directory")
                        Layout.fillWidth: true
                    }
                    Rectangle {
                        objectName: "browseButton"
                        radius: 10
                        implicitHeight: 34
                        implicitWidth: browseRow.implicitWidth + 24
                        color: browseArea.containsMouse ? "#2A2A2A" : "transparent"
                        border.width: 1
                        border.color: "#777777"
                        RowLayout {
                            id: browseRow
                            anchors.centerIn: parent
                            spacing: 6
                            Image {
                                source: "qrc:/qml/Vivezozu/resources/icons/folder_white.svg"
                                sourceSize: Qt.size(15, 15)
                                Layout.preferredWidth: 15
                                Layout.preferredHeight: 15
                            }
                            Text { text: qsTr("Parcourir"); color: "#EEEEEE"; font.pixelSize: 14 }
                        }
                        MouseArea {
                            id: browseArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (win.controller) win.controller.chooseDirectory()
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    DarkField {
                        id: nameField
                        objectName: "nameField"
                        text: win.value("fileBaseName")
                        Layout.fillWidth: true
                        onEditingFinished: if (win.controller) win.controller.fileBaseName = text
                    }
                    Text { text: win.value("extension"); color: win.textDim; font.pixelSize: 14 }
                }
            }

            RowLayout {
                Layout.topMargin: 4
                Layout.fillWidth: true
                spacing: 10
                Item { Layout.fillWidth: true }
                ActionButton {
                    objectName: "cancelButton"
                    label: qsTr("Annuler")
                    onClicked: win.close()
                }
                ActionButton {
                    objectName: "exportButton"
                    label: qsTr("Exporter")
                    primary: true
                    enabled: win.value("rangeValid")
                    onClicked: win.exportNow()
                }
            }
        }
    }
}
