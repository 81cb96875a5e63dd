import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import "components"

// The transport bar: rates, jumps, steps, play/pause, stream choice, snapshot,
// integrity check and export.
Item {
    id: root
    height: 60
    implicitHeight: 60
    implicitWidth: bar.implicitWidth

    property bool isPlaying: false
    property bool hasVideo: false
    property var options: []
    property string selectedOption: "1"
    readonly property var speeds: [-8, -4, -2, -1, 1, 2, 4, 8]
    property int selectedIndex: 4
    readonly property var controller: typeof videoWidget !== "undefined" ? videoWidget : null

    function selectSpeed(i) {
        selectedIndex = i
        if (controller)
            controller.set_playback_rate(speeds[i])
        isPlaying = true
    }
    function playPause() {
        if (!hasVideo || !controller)
            return
        if (isPlaying) {
            controller.pause_button()
            isPlaying = false
        } else {
            controller.start_button()
            isPlaying = true
        }
        console.log("[Controls] PlayPause toggle : " + isPlaying)
    }
    function jump(seconds) {
        if (!controller)
            return
        var now = controller.get_current_read_time_is_ms()
        var target = seconds < 0 ? Math.max(0, now + 1000 * seconds) : now + 1000 * seconds
        controller.set_wzstream_reader_read_timestamp(target)
        isPlaying = true
    }
    function stepBackward() {
        if (controller)
            controller.previous_frame_button()
        isPlaying = false
    }
    function stepForward() {
        if (controller)
            controller.next_frame_button()
        isPlaying = false
    }
    function reloadStreams() {
        options = controller ? controller.get_videostreams_list() : []
    }
    function chooseStream(id) {
        selectedOption = String(id)
        streamPopup.close()
        selectedIndex = 4
        if (controller) {
            controller.set_playback_rate(1.0)
            controller.set_selected_videostream(parseInt(id, 10))
        }
    }
    function openStreamPopup() {
        streamPopup.visible = true
        settle.lastHeight = -1
        settle.start()
    }

    Connections {
        target: root.controller
        ignoreUnknownSignals: true
        function onStartRead() {
            root.isPlaying = true
            root.hasVideo = true
            root.reloadStreams()
        }
        function onUpdateStreams() { root.reloadStreams() }
        function onDataChanged() {
            root.hasVideo = true
            root.selectedIndex = 4
            root.controller.set_playback_rate(1.0)
            root.isPlaying = false
        }
    }

    RowLayout {
        id: bar
        anchors.centerIn: parent
        spacing: 10

        GridLayout {
            columns: 4
            rowSpacing: 5
            columnSpacing: 5
            Repeater {
                model: root.speeds
                ButtonControl {
                    objectName: "rate" + modelData
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 20
                    labelText: modelData + "x"
                    enabled: root.hasVideo
                    isHighlighted: root.selectedIndex === index
                    tooltipText: modelData < 0 ? "Lecture en retour arrière à vitesse " + modelData + "x"
                                               : "Lecture en vitesse " + modelData + "x"
                    onClicked: root.selectSpeed(index)
                }
            }
        }
        Item { Layout.preferredWidth: 40 - 2 * bar.spacing }

        RowLayout {
            spacing: 5
            ButtonControl { objectName: "back30"; iconSource: "minus-30"; enabled: root.hasVideo; tooltipText: "Reculer de 30 secondes"; onClicked: root.jump(-30) }
            ButtonControl { objectName: "back10"; iconSource: "minus-10"; enabled: root.hasVideo; tooltipText: "Reculer de 10 secondes"; onClicked: root.jump(-10) }
            ButtonControl { objectName: "back5"; iconSource: "minus-5"; enabled: root.hasVideo; tooltipText: "Reculer de 5 secondes"; onClicked: root.jump(-5) }
        }
        RowLayout {
            spacing: 5
            ButtonControl { objectName: "stepBackward"; iconSource: "step_backward"; enabled: root.hasVideo; tooltipText: "Image précédente"; onClicked: root.stepBackward() }
            ButtonControl { objectName: "playPause"; iconSource: root.isPlaying ? "pause" : "play"; enabled: root.hasVideo; onClicked: root.playPause() }
            ButtonControl { objectName: "stepForward"; iconSource: "step_forward"; enabled: root.hasVideo; tooltipText: "Image suivante"; onClicked: root.stepForward() }
        }
        RowLayout {
            spacing: 5
            ButtonControl { objectName: "fwd5"; iconSource: "more-5"; enabled: root.hasVideo; tooltipText: "Avancer de 5 secondes"; onClicked: root.jump(5) }
            ButtonControl { objectName: "fwd10"; iconSource: "more-10"; enabled: root.hasVideo; tooltipText: "Avancer de 10 secondes"; onClicked: root.jump(10) }
            ButtonControl { objectName: "fwd30"; iconSource: "more-30"; enabled: root.hasVideo; tooltipText: "Avancer de 30 secondes"; onClicked: root.jump(30) }
        }
        Item { Layout.preferredWidth: 40 - 2 * bar.spacing }

        RowLayout {
            spacing: 5
            ButtonControl { id: settingsButton; objectName: "settings"; iconSource: "settings"; enabled: root.hasVideo; tooltipText: "Paramêtres"; onClicked: root.openStreamPopup() }
            ButtonControl {
                objectName: "screenshot"; iconSource: "screenshot"; enabled: root.hasVideo; tooltipText: "Capture"
                onClicked: {
                    console.log("[Controls] Snapshot full")
                    if (root.controller)
                        root.controller.snapshot_full_button()
                }
            }
        }
        Item { Layout.preferredWidth: 20 - 2 * bar.spacing }
        RowLayout {
            spacing: 5
            ButtonControl { objectName: "check"; iconSource: "check"; enabled: root.hasVideo; tooltipText: "Vérification de l'intégrité des données vidéo"; onClicked: if (root.controller) root.controller.check_integrity() }
            ButtonControl { objectName: "export"; iconSource: "export"; enabled: root.hasVideo; tooltipText: "Exportation vidéo"; onClicked: if (root.controller) root.controller.video_export() }
        }
    }

    Timer {
        id: settle
        property real lastHeight: -1
        interval: 10
        repeat: true
        onTriggered: {
            if (streamPopup.height !== lastHeight) {
                lastHeight = streamPopup.height
                return
            }
            stop()
            var p = settingsButton.mapToItem(root, settingsButton.width, settingsButton.height)
            streamPopup.x = p.x
            streamPopup.y = p.y - streamPopup.height
            streamPopup.open()
        }
    }

    Popup {
        id: streamPopup
        objectName: "streamPopup"
        modal: false
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        padding: 10
        background: Rectangle { color: "white"; radius: 4 }
        contentItem: Column {
            spacing: 4
            Text {
                text: root.options.length > 0 ? "Choix du flux vidéo" : "Aucun flux vidéo disponible"
                font.bold: root.options.length > 0
                font.italic: root.options.length === 0
                color: root.options.length > 0 ? "black" : "gray"
            }
            Repeater {
                model: root.options
                RadioButton {
                    text: "Vidéo " + modelData
                    checked: String(modelData) === root.selectedOption
                    onClicked: root.chooseStream(modelData)
                }
            }
        }
    }
}
