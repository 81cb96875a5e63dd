import QtQuick
import QtQuick.Layouts
import "."

// The player's lower scene: day timeline, time code and transport bar.
Rectangle {
    id: root
    color: "#1E1E1E"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 5
        anchors.bottomMargin: 40
        spacing: 0

        Loader {
            id: timelineLoader
            objectName: "timelineLoader"
            source: "Timeline.qml"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            TimeCode {
                id: timeCode
                objectName: "timeCode"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
            }
            Controls {
                id: controls
                objectName: "controls"
                // Centred, but never over the time code in a narrow window.
                x: Math.max(timeCode.x + timeCode.width, (parent.width - width) / 2)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    ExportPopup {
        id: exportPopup
        objectName: "exportPopup"
        controller: typeof exportController !== "undefined" ? exportController : null
    }

    Connections {
        target: typeof videoController !== "undefined" ? videoController : null
        ignoreUnknownSignals: true
        function onOpenExportRequested() {
            exportPopup.centerOnScreen()
            exportPopup.showPopup()
        }
    }

    Timer {
        interval: 500
        repeat: true
        running: AppState.isPlaying
        onTriggered: AppState.updateCounter++
    }

    Component.onCompleted: console.log("[TimelineView] Initialisation de la vue et synchronisation des états")
}
