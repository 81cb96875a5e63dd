import QtQuick

// The grid of the mosaic editor: empty cells, tiles, the drawing and moving
// gestures, the tile resize handle and the grid grips on the right and bottom.
Item {
    id: editor
    property var scene
    readonly property int cell: scene.cellSize
    readonly property int gridWidth: scene.gridCols * cell
    readonly property int gridHeight: scene.gridRows * cell

    // Gesture states: drawing (anchor and current cell), moving (ghost) and resizing.
    property bool drawing: false
    property int anchorRow: 0
    property int anchorCol: 0
    property int currentRow: 0
    property int currentCol: 0
    property int ghostIndex: -1
    property int ghostRow: 0
    property int ghostCol: 0
    property int ghostRows: 1
    property int ghostCols: 1
    property bool ghostMoving: false

    objectName: "gridArea"
    implicitWidth: gridWidth + 14
    implicitHeight: gridHeight + 14

    function cellOf(v) { return Math.floor(v / cell) }
    function bound(v, lo, hi) { return Math.max(lo, Math.min(hi, v)) }

    readonly property int drawRow: Math.min(anchorRow, currentRow)
    readonly property int drawCol: Math.min(anchorCol, currentCol)
    readonly property int drawRows: Math.abs(currentRow - anchorRow) + 1
    readonly property int drawCols: Math.abs(currentCol - anchorCol) + 1
    readonly property bool drawValid: drawing && scene.canCreate(drawRow, drawCol, drawRows, drawCols)
    readonly property bool ghostValid: ghostIndex >= 0
        && !scene.overlaps(ghostRow, ghostCol, ghostRows, ghostCols, ghostIndex)

    // A camera dragged from the tree, over the grid: the tile or cell it would land on.
    readonly property point dragLocal: scene.dragCamera >= 0
        ? editor.mapFromItem(scene, scene.dragPoint.x, scene.dragPoint.y) : Qt.point(-1, -1)
    readonly property bool dragOver: scene.dragCamera >= 0 && dragLocal.x >= 0 && dragLocal.y >= 0
        && dragLocal.x < gridWidth && dragLocal.y < gridHeight
    readonly property int dragTile: dragOver ? scene.tileAt(cellOf(dragLocal.y), cellOf(dragLocal.x)) : -1

    function dropRowCol() {
        return dragOver ? { row: cellOf(dragLocal.y), col: cellOf(dragLocal.x) } : { row: -1, col: -1 }
    }

    // Empty cells.
    Repeater {
        model: scene.gridRows * scene.gridCols
        Rectangle {
            x: (index % scene.gridCols) * editor.cell
            y: Math.floor(index / scene.gridCols) * editor.cell
            width: editor.cell
            height: editor.cell
            color: "#181818"
            border.width: 1
            border.color: "#2F2F2F"
        }
    }

    // Drawing a new tile from an empty cell.
    MouseArea {
        id: drawArea
        objectName: "drawArea"
        width: editor.gridWidth
        height: editor.gridHeight
        onPressed: function (mouse) {
            var r = editor.cellOf(mouse.y), c = editor.cellOf(mouse.x)
            if (scene.tileAt(r, c) >= 0) {
                mouse.accepted = false
                return
            }
            editor.anchorRow = editor.currentRow = r
            editor.anchorCol = editor.currentCol = c
            editor.drawing = true
        }
        onPositionChanged: function (mouse) {
            if (!editor.drawing)
                return
            editor.currentRow = editor.bound(editor.cellOf(mouse.y), 0, scene.gridRows - 1)
            editor.currentCol = editor.bound(editor.cellOf(mouse.x), 0, scene.gridCols - 1)
        }
        onReleased: {
            if (editor.drawing && editor.drawValid) {
                var made = scene.createTile(editor.drawRow, editor.drawCol, editor.drawRows, editor.drawCols)
                if (made >= 0)
                    scene.selectedIndex = made
            }
            editor.drawing = false
        }
        onCanceled: editor.drawing = false
    }

    // Tiles.
    Repeater {
        model: scene.tiles
        Item {
            id: tileItem
            readonly property var tile: modelData
            readonly property bool selected: index === scene.selectedIndex
            x: tile.col * editor.cell
            y: tile.row * editor.cell
            width: tile.colSpan * editor.cell
            height: tile.rowSpan * editor.cell
            opacity: editor.ghostMoving && editor.ghostIndex === index ? 0.35 : 1.0
            objectName: "tile" + index

            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 4
                color: tileItem.selected ? "#1E3A52" : "#262626"
                border.width: tileItem.selected ? 2 : 1
                border.color: tileItem.selected ? scene.accent : "#3A3A3A"
            }
            Text {
                anchors.centerIn: parent
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: "#FFFFFF"
                font.pixelSize: 11
                text: tile.cameraIndex >= 0 && tile.cameraIndex < scene.config.cameraNames.length
                      ? scene.config.cameraNames[tile.cameraIndex] : "—"
            }
            // Override badges.
            Text {
                visible: tile.quality >= 0
                x: 6; y: parent.height - height - 4
                text: ["DEF", "WAN", "MOB", "LAN"][Math.min(3, Math.max(0, tile.quality))]
                color: scene.accent; font.pixelSize: 9; font.bold: true
            }
            Text {
                visible: tile.timestamp >= 0
                x: parent.width - width - 6 - (tileItem.selected ? 22 : 0); y: parent.height - height - 4
                text: "H"; color: tile.timestamp === 1 ? scene.accent : scene.secondary; font.pixelSize: 9; font.bold: true
            }
            Text {
                visible: tile.aspect >= 0
                x: parent.width - width - 24; y: 4
                text: "R"; color: tile.aspect === 1 ? scene.accent : scene.secondary; font.pixelSize: 9; font.bold: true
            }
            Text {
                visible: tile.overlay >= 0
                x: 6; y: 4
                text: "N"; color: tile.overlay === 1 ? scene.accent : scene.secondary; font.pixelSize: 9; font.bold: true
            }
            Text {
                visible: tile.motion >= 0
                x: 18; y: 4
                text: "D"; color: tile.motion === 1 ? scene.accent : scene.secondary; font.pixelSize: 9; font.bold: true
            }

            // One pointer area for the whole tile: select and move, the ✕ of a
            // hovered tile, the ◢ handle of the selected one, remove on right click.
            MouseArea {
                id: tileMouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                property point pressAt
                property string mode: ""
                readonly property rect removeRect: Qt.rect(width - 20, 4, 16, 16)
                readonly property rect handleRect: Qt.rect(width - 18, height - 18, 16, 16)
                property bool overRemove: containsMouse && inside(removeRect, mouseX, mouseY)
                property bool overHandle: containsMouse && tileItem.selected && inside(handleRect, mouseX, mouseY)
                function inside(r, x, y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height }

                onPressed: function (mouse) {
                    pressAt = Qt.point(mouse.x, mouse.y)
                    if (mouse.button === Qt.RightButton)
                        mode = "right"
                    else if (inside(removeRect, mouse.x, mouse.y))
                        mode = "remove"
                    else if (tileItem.selected && inside(handleRect, mouse.x, mouse.y))
                        mode = "resize"
                    else
                        mode = "move"
                    if (mode === "move" || mode === "resize")
                        scene.selectedIndex = index
                }
                onPositionChanged: function (mouse) {
                    if (!pressed)
                        return
                    if (mode === "move") {
                        var dr = Math.round((mouse.y - pressAt.y) / editor.cell)
                        var dc = Math.round((mouse.x - pressAt.x) / editor.cell)
                        if (dr === 0 && dc === 0 && !editor.ghostMoving)
                            return
                        editor.ghostIndex = index
                        editor.ghostMoving = true
                        editor.ghostRows = tile.rowSpan
                        editor.ghostCols = tile.colSpan
                        editor.ghostRow = editor.bound(tile.row + dr, 0, scene.gridRows - tile.rowSpan)
                        editor.ghostCol = editor.bound(tile.col + dc, 0, scene.gridCols - tile.colSpan)
                    } else if (mode === "resize") {
                        var p = mapToItem(editor, mouse.x, mouse.y)
                        var r = editor.bound(editor.cellOf(p.y), 0, scene.gridRows - 1)
                        var c = editor.bound(editor.cellOf(p.x), 0, scene.gridCols - 1)
                        editor.ghostIndex = index
                        editor.ghostMoving = false
                        editor.ghostRow = tile.row
                        editor.ghostCol = tile.col
                        editor.ghostRows = Math.max(1, r - tile.row + 1)
                        editor.ghostCols = Math.max(1, c - tile.col + 1)
                    }
                }
                onReleased: function (mouse) {
                    // The edit rebuilds every tile, this one included: state first.
                    const scn = scene
                    const at = index
                    const over = containsMouse
                    const done = mode
                    const ghost = editor.ghostIndex === at && editor.ghostValid
                    const g = { row: editor.ghostRow, col: editor.ghostCol, rows: editor.ghostRows, cols: editor.ghostCols }
                    const moving = editor.ghostMoving
                    editor.ghostIndex = -1
                    editor.ghostMoving = false
                    mode = ""
                    if ((done === "right" || done === "remove") && over && mouse.button === (done === "right" ? Qt.RightButton : Qt.LeftButton))
                        scn.removeTile(at)
                    else if (done === "move" && moving && ghost)
                        scn.moveTile(at, g.row, g.col)
                    else if (done === "resize" && ghost)
                        scn.resizeTile(at, g.rows, g.cols)
                }
                onCanceled: {
                    editor.ghostIndex = -1
                    editor.ghostMoving = false
                    mode = ""
                }
            }

            // The ✕ of the hovered tile.
            Rectangle {
                objectName: "removeButton"
                visible: tileMouse.containsMouse
                width: 16; height: 16; radius: 8
                x: tileMouse.removeRect.x; y: tileMouse.removeRect.y
                color: tileMouse.overRemove ? scene.danger : "#60000000"
                Text { anchors.centerIn: parent; text: "✕"; color: "#FFFFFF"; font.pixelSize: 9 }
            }

            // The resize handle of the selected tile.
            Rectangle {
                objectName: "resizeHandle"
                visible: tileItem.selected
                width: 16; height: 16
                x: tileMouse.handleRect.x; y: tileMouse.handleRect.y
                color: tileMouse.overHandle || tileMouse.mode === "resize" ? scene.accent : "#80000000"
                border.width: 1
                border.color: scene.accent
                Text { anchors.centerIn: parent; text: "◢"; color: "#FFFFFF"; font.pixelSize: 9 }
            }
        }
    }

    // Previews: the rectangle being drawn, the moved or resized ghost, the camera drop target.
    Rectangle {
        objectName: "drawPreview"
        visible: editor.drawing
        x: editor.drawCol * editor.cell; y: editor.drawRow * editor.cell
        width: editor.drawCols * editor.cell; height: editor.drawRows * editor.cell
        color: editor.drawValid ? "#332196F3" : "#33F44336"
        border.width: 2
        border.color: editor.drawValid ? scene.accent : scene.danger
    }
    Rectangle {
        objectName: "ghost"
        visible: editor.ghostIndex >= 0
        x: editor.ghostCol * editor.cell; y: editor.ghostRow * editor.cell
        width: editor.ghostCols * editor.cell; height: editor.ghostRows * editor.cell
        color: editor.ghostValid ? "#332196F3" : "#33F44336"
        border.width: 2
        border.color: editor.ghostValid ? scene.accent : scene.danger
    }
    Rectangle {
        objectName: "dropPreview"
        readonly property var target: editor.dragTile >= 0 ? scene.tiles[editor.dragTile] : null
        readonly property bool refused: !target && scene.tiles.length >= scene.maxCams
        visible: editor.dragOver
        x: (target ? target.col : editor.cellOf(editor.dragLocal.x)) * editor.cell
        y: (target ? target.row : editor.cellOf(editor.dragLocal.y)) * editor.cell
        width: (target ? target.colSpan : 1) * editor.cell
        height: (target ? target.rowSpan : 1) * editor.cell
        color: refused ? "#33F44336" : "#332196F3"
        border.width: 2
        border.color: refused ? scene.danger : scene.accent
    }

    // Grid grips: right edge (columns), bottom edge (rows), corner (both).
    component Grip: MouseArea {
        property bool setsRows: false
        property bool setsCols: false
        hoverEnabled: true
        onPositionChanged: function (mouse) {
            if (!pressed)
                return
            var p = mapToItem(editor, mouse.x, mouse.y)
            if (setsCols)
                scene.setGridCols(Math.round(p.x / editor.cell))
            if (setsRows)
                scene.setGridRows(Math.round(p.y / editor.cell))
        }
    }
    Grip {
        objectName: "rightGrip"
        setsCols: true
        x: editor.gridWidth; y: 0; width: 14; height: editor.gridHeight
        Rectangle { anchors.fill: parent; color: "#332196F3"; visible: parent.containsMouse || parent.pressed }
        Rectangle {
            anchors.centerIn: parent
            width: 3; height: Math.min(44, parent.height)
            color: "#2196F3"
            opacity: parent.containsMouse || parent.pressed ? 1.0 : 0.5
        }
    }
    Grip {
        objectName: "bottomGrip"
        setsRows: true
        x: 0; y: editor.gridHeight; width: editor.gridWidth; height: 14
        Rectangle { anchors.fill: parent; color: "#332196F3"; visible: parent.containsMouse || parent.pressed }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(44, parent.width); height: 3
            color: "#2196F3"
            opacity: parent.containsMouse || parent.pressed ? 1.0 : 0.5
        }
    }
    Grip {
        objectName: "cornerGrip"
        setsRows: true
        setsCols: true
        x: editor.gridWidth; y: editor.gridHeight; width: 14; height: 14
        Rectangle {
            anchors.fill: parent
            color: parent.containsMouse || parent.pressed ? "#2196F3" : "#66000000"
            border.width: 1
            border.color: "#2196F3"
            Text { anchors.centerIn: parent; text: "◢"; color: "#FFFFFF"; font.pixelSize: 8 }
        }
    }
}
