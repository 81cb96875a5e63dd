import QtQuick
import QtQuick.Layouts
import "components"

// The markers (tags) of the selected day and camera.
Rectangle {
    id: root
    property var videoWidget: null

    color: "#1A1A1A"
    radius: 10

    ListModel { id: markerModel }
    readonly property alias model: markerModel

    function dateText(ts) {
        var s = String(ts)
        return s.length === 14 ? s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) : "Invalid"
    }
    function timeText(ts) {
        var s = String(ts)
        return s.length === 14 ? s.substr(8, 2) + ":" + s.substr(10, 2) + ":" + s.substr(12, 2) : ""
    }
    function loadMarkers() {
        if (!videoWidget || typeof videoWidget.day_tags_list_string !== "function") {
            console.warn("[MarkersPanel] videoWidget non valide")
            return
        }
        var tags = videoWidget.day_tags_list_string()
        if (!tags || tags.length === 0) {
            console.log("[MarkersPanel] Aucun marqueur à afficher")
            markerModel.clear()
            return
        }
        markerModel.clear()
        var videos = MockBackend.getCurrentVideos()
        var firstVideo = videos && videos.length > 0 && videos[0].path ? videos[0].path : ""
        for (var i = 0; i < tags.length; ++i) {
            var t = tags[i]
            if (!t || !t.tag_datetime)
                continue
            markerModel.append({
                timestamp: String(t.tag_datetime),
                label: t.tag_name ? String(t.tag_name) : "Marqueur",
                description: t.tag_description ? String(t.tag_description) : "Marqueur standard",
                timeString: new Date(String(t.tag_datetime)).toLocaleTimeString(),
                videoPath: t.videoPath ? String(t.videoPath) : firstVideo
            })
        }
    }

    Component.onCompleted: if (videoWidget) loadMarkers()
    Connections {
        target: root.videoWidget
        ignoreUnknownSignals: true
        function onDataChanged() {
            console.log("[MarkersPanel] Marqueurs mis à jour suite à un changement de date/caméra")
            root.loadMarkers()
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
                objectName: "markerList"
                anchors.fill: parent
                clip: true
                spacing: 0
                model: markerModel
                boundsBehavior: Flickable.StopAtBounds
                delegate: Item {
                    objectName: "markerRow"
                    width: list.width - 8
                    height: 120
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.videoWidget.set_wzstream_reader_read_timestamp(model.timestamp)
                    }
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        spacing: 10
                        Rectangle {
                            Layout.preferredWidth: 175
                            Layout.preferredHeight: 32
                            Layout.alignment: Qt.AlignVCenter
                            color: "#4848484D"
                            border.width: 1
                            border.color: "#D9D9D9"
                            radius: 10
                            Row {
                                anchors.centerIn: parent
                                spacing: 24
                                Text { objectName: "markerDate"; text: root.dateText(model.timestamp); color: "white"; font.pixelSize: 12; font.family: "Inter"; font.bold: true }
                                Text { objectName: "markerTime"; text: root.timeText(model.timestamp); color: "white"; font.pixelSize: 12; font.family: "Inter"; font.bold: true }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 40
                            spacing: 10
                            Item {
                                Layout.preferredWidth: 17
                                Layout.preferredHeight: 15
                                Image {
                                    anchors.centerIn: parent
                                    width: 23
                                    height: 15
                                    sourceSize: Qt.size(23, 15)
                                    fillMode: Image.PreserveAspectFit
                                    source: "qrc:/qml/Vivezozu/resources/icons/mark.svg"
                                }
                            }
                            Text {
                                objectName: "markerText"
                                Layout.fillWidth: true
                                text: model.label + " - " + model.description
                                color: "white"
                                font.pixelSize: 12
                                font.family: "Inter"
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }
                    }
                    SeparatorKorvane {
                        visible: index < markerModel.count - 1
                        opacity: 0.5
                        anchors.bottom: parent.bottom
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
