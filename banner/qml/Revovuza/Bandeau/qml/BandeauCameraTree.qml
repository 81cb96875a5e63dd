import QtQuick
import QtQuick.Controls.Basic

// The server's cameras by zone. A click adds the camera in the first free
// cell; a drag carries it onto a tile (assignment) or an empty cell (creation).
Rectangle {
    id: tree
    property var scene
    property string filter: ""
    property var collapsed: ({})

    objectName: "cameraTree"
    radius: 6
    color: scene.surface
    clip: true

    function matches(name) {
        return filter.length === 0 || name.toLowerCase().indexOf(filter.toLowerCase()) >= 0
    }
    function matching(cameras) {
        var list = []
        for (var i = 0; i < cameras.length; ++i)
            if (matches(cameras[i].name))
                list.push(cameras[i])
        return list
    }
    function toggle(id) {
        var copy = {}
        for (var k in collapsed)
            copy[k] = collapsed[k]
        copy[id] = !copy[id]
        collapsed = copy
    }

    ScrollView {
        anchors.fill: parent
        anchors.margins: 4
        Column {
            width: tree.width - 8
            Repeater {
                model: scene.config.cameraTree
                Column {
                    id: group
                    readonly property var shown: tree.matching(modelData.cameras)
                    readonly property bool open: tree.filter.length > 0 || !tree.collapsed[modelData.id]
                    width: parent.width
                    visible: shown.length > 0

                    Rectangle {
                        objectName: "zoneHeader"
                        width: parent.width
                        height: 26
                        color: "transparent"
                        Text {
                            x: 6
                            anchors.verticalCenter: parent.verticalCenter
                            text: (group.open ? "▾ " : "▸ ") + modelData.name
                            color: "#FFFFFF"
                            font.pixelSize: 12
                            font.bold: true
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.cameras.length
                            color: "#7A7A7A"
                            font.pixelSize: 11
                        }
                        MouseArea { anchors.fill: parent; onClicked: tree.toggle(modelData.id) }
                    }

                    Repeater {
                        model: group.open ? group.shown : []
                        Rectangle {
                            objectName: "cameraRow"
                            width: group.width
                            height: 26
                            color: cameraMouse.containsMouse ? "#2A2A2A" : "transparent"
                            Rectangle {
                                x: 18
                                anchors.verticalCenter: parent.verticalCenter
                                width: 7; height: 7; radius: 3.5
                                color: modelData.connected ? "#4CAF50" : "#777777"
                            }
                            Text {
                                x: 32
                                width: parent.width - 36
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.name
                                elide: Text.ElideRight
                                color: "#FFFFFF"
                                font.pixelSize: 12
                            }
                            MouseArea {
                                id: cameraMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                preventStealing: true
                                property point pressAt
                                property bool dragged: false
                                onPressed: function (mouse) {
                                    pressAt = Qt.point(mouse.x, mouse.y)
                                    dragged = false
                                }
                                onPositionChanged: function (mouse) {
                                    if (!pressed)
                                        return
                                    if (!dragged && Math.abs(mouse.x - pressAt.x) + Math.abs(mouse.y - pressAt.y)
                                            > Qt.styleHints.startDragDistance) {
                                        dragged = true
                                        tree.scene.dragName = modelData.name
                                        tree.scene.dragCamera = modelData.index
                                    }
                                    if (dragged)
                                        tree.scene.dragPoint = mapToItem(tree.scene, mouse.x, mouse.y)
                                }
                                onReleased: {
                                    if (!dragged) {
                                        tree.scene.clickCamera(modelData.index)
                                    } else {
                                        var at = gridEditorDrop()
                                        if (at.row >= 0)
                                            tree.scene.dropCamera(modelData.index, at.row, at.col)
                                    }
                                    dragged = false
                                    tree.scene.dragCamera = -1
                                }
                                onCanceled: {
                                    dragged = false
                                    tree.scene.dragCamera = -1
                                }
                                function gridEditorDrop() {
                                    var editor = tree.scene.gridEditorItem
                                    return editor ? editor.dropRowCol() : { row: -1, col: -1 }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
