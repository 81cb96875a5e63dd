import QtQuick
import QtQuick.Layouts
import "components"

// The alarms of the selected day and camera, as thumbnail tiles.
Rectangle {
    id: root
    property var videoWidget: null

    color: "#1a1a1a"
    radius: 10

    ListModel { id: alarmModel }
    readonly property alias model: alarmModel

    function dateText(ts) {
        var s = String(ts)
        return s.length === 14 ? s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) : "Invalid"
    }
    function timeText(ts) {
        var s = String(ts)
        return s.length === 14 ? s.substr(8, 2) + ":" + s.substr(10, 2) + ":" + s.substr(12, 2) : ""
    }
    function loadAlarms() {
        if (!videoWidget || typeof videoWidget.day_alarm_list_string !== "function") {
            console.warn("[AlarmsPanel] videoWidget non valide")
            return
        }
        var list = videoWidget.day_alarm_list_string()
        alarmModel.clear()
        if (!list || list.length === 0) {
            console.log("[AlarmsPanel] Aucune alarme à afficher")
            return
        }
        for (var i = 0; i < list.length; ++i) {
            var a = list[i]
            if (!a || !a.datetime || !a.thumbnail)
                continue
            alarmModel.append({
                timestamp: String(a.datetime), type: a.type !== undefined ? String(a.type) : "",
                severity: a.severity !== undefined ? String(a.severity) : "",
                imagePath: a.image ? String(a.image) : "", thumbnailPath: String(a.thumbnail),
                cameraId: a.cameraId !== undefined ? String(a.cameraId) : ""
            })
        }
    }

    Connections {
        target: root.videoWidget
        ignoreUnknownSignals: true
        function onDataChanged() {
            console.log("[AlarmsPanel] Alarmes mises à jour suite à un changement de date/caméra")
            root.loadAlarms()
        }
    }
    Connections {
        target: AppState
        function onCurrentAlarmsChanged() {
            console.log("[AlarmsPanel] Alarmes mises à jour via AppState")
            root.loadAlarms()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 15
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#444444" }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "alarmList"
                anchors.fill: parent
                anchors.rightMargin: 0
                clip: true
                spacing: 12
                model: alarmModel
                boundsBehavior: Flickable.StopAtBounds
                delegate: Rectangle {
                    objectName: "alarmTile"
                    width: list.width - 8
                    height: width * 9 / 16
                    radius: 12
                    clip: true
                    color: "#000000"
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize: Qt.size(width, height)
                        source: AppState.fileUrl(model.thumbnailPath)
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.videoWidget.set_wzstream_reader_read_timestamp(model.timestamp)
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 32
                        color: Qt.rgba(0x33 / 255, 0x33 / 255, 0x33 / 255, 0.8)
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Text { objectName: "alarmDate"; text: root.dateText(model.timestamp); color: "white"; font.pixelSize: 14 }
                            Text { objectName: "alarmTime"; text: root.timeText(model.timestamp); color: "white"; font.pixelSize: 14 }
                        }
                        Rectangle {
                            objectName: "openImage"
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            radius: 12
                            color: "transparent"
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.4)
                            Text { anchors.centerIn: parent; text: "\u2193"; color: "white"; font.pixelSize: 16 }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.videoWidget.open_alarm_popup(model.imagePath)
                            }
                        }
                    }
                }
            }
            PanelScrollBar {
                flickable: list
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
            }
        }
    }
}
