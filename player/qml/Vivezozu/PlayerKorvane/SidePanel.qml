import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import "components"

// The player's left column: home, alarms and markers tabs around a camera
// selector; folds to a strip of tab buttons.
Rectangle {
    id: root
    objectName: "sidePanel"
    color: "#1E1E1E"

    property bool panelOpen: true
    property int expandedWidth: 350
    property int collapsedWidth: 100
    property var _videoWidget: null
    property bool updateToastDismissed: false
    signal panelStateChanged(bool isOpen)

    readonly property alias tabBar: tabBar
    readonly property alias camerasModel: camerasModel
    readonly property alias cameraSelector: cameraSelector
    readonly property alias homePanel: homePanel
    readonly property alias alarmsPanel: alarmsPanel
    readonly property alias markersPanel: markersPanel
    readonly property var notifier: typeof updateNotifier !== "undefined" ? updateNotifier : null

    Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    ListModel { id: camerasModel }
    TabBar { id: tabBar; visible: false; currentIndex: 0 }

    function selectTab(i) {
        tabBar.currentIndex = i
        if (!panelOpen) {
            panelOpen = true
            panelStateChanged(true)
        }
    }
    function fold() {
        tabBar.currentIndex = 0
        panelOpen = false
        panelStateChanged(false)
    }

    Component.onCompleted: {
        if (typeof videoWidget !== "undefined" && videoWidget) {
            _videoWidget = videoWidget
            alarmsPanel.videoWidget = videoWidget
            markersPanel.videoWidget = videoWidget
            homePanel.videoWidget = videoWidget
        } else {
            console.error("[SidePanel] videoWidget global INEXISTANT dans ce contexte !")
        }
    }

    readonly property var tabIcons: ["home", "alarm", "mark"]
    Component {
        id: tabButton
        ButtonTab {
            objectName: "tab_" + modelData
            iconSource: "qrc:/qml/Vivezozu/resources/icons/" + modelData + ".svg"
            checked: tabBar.currentIndex === index
            borderColor: tabBar.currentIndex === index ? "white" : "transparent"
            onClicked: root.selectTab(index)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 30
        anchors.bottomMargin: 30
        spacing: 0

        RowLayout {
            id: openRow
            visible: root.panelOpen
            opacity: root.panelOpen ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            spacing: 10
            Repeater { model: root.tabIcons; delegate: tabButton }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "foldButton"
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                radius: 10
                color: foldArea.pressed ? "#CCCCCC" : (foldArea.containsMouse ? "#3E3E3E" : "transparent")
                Image { anchors.centerIn: parent; width: 30; height: 30; sourceSize: Qt.size(30, 30); source: "qrc:/qml/Vivezozu/resources/icons/minimize.svg" }
                MouseArea { id: foldArea; anchors.fill: parent; hoverEnabled: true; onClicked: root.fold() }
            }
        }

        ColumnLayout {
            id: foldedColumn
            visible: !root.panelOpen
            opacity: root.panelOpen ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 20
            Item { Layout.fillHeight: true }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 20
                Repeater { model: root.tabIcons; delegate: tabButton }
            }
            Item { Layout.fillHeight: true }
        }

        Rectangle {
            id: container
            visible: root.panelOpen
            opacity: root.panelOpen ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "#1A1A1A"
            radius: 10
            Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 10; color: "#1A1A1A" }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                ButtonCamera {
                    id: cameraSelector
                    objectName: "cameraSelector"
                    Layout.fillWidth: true
                    Layout.leftMargin: 19
                    Layout.rightMargin: 19
                    Layout.topMargin: 19
                    radius: 8
                    model: camerasModel
                    onCameraChanged: function (index) {
                        if (index >= 0 && camerasModel.count > 0 && root._videoWidget && !homePanel.fillingCameras)
                            root._videoWidget.set_selected_camera(camerasModel.get(index).camera)
                    }
                }
                StackLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: 10
                    currentIndex: tabBar.currentIndex
                    HomePanel {
                        id: homePanel
                        objectName: "homePanel"
                        camerasModel: camerasModel
                        cameraSelector: cameraSelector
                    }
                    AlarmsPanel { id: alarmsPanel; objectName: "alarmsPanel" }
                    MarkersPanel { id: markersPanel; objectName: "markersPanel" }
                }
            }
        }
    }

    SeparatorKorvane {
        vertical: true
        borderColor: "#A0A0A0"
        anchors.right: parent.right
        y: 15
        height: parent.height * 0.8
        z: 10
    }

    UpdateToast {
        z: 20
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 14
        width: Math.min(320, root.width - 24)
        shown: root.panelOpen && root.notifier !== null && root.notifier.updateAvailable === true && !root.updateToastDismissed
        label: root.notifier && root.notifier.updateLabel ? root.notifier.updateLabel : ""
        onUpdateClicked: if (root.notifier) root.notifier.openUpdateDialog()
        onDismissed: root.updateToastDismissed = true
    }
}
