import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The banner's mosaic editor. It keeps its own copy of the tiles and
// replaces the whole list on every edit; only "Enregistrer" reaches the
// controller ("bandeauConfig").
Rectangle {
    id: scene

    readonly property var config: bandeauConfig
    readonly property int maxCams: config.maxCams
    readonly property int maxGridDim: config.maxGridDim
    readonly property int cellSize: Math.max(30, Math.min(64, Math.floor(560 / maxGridDim)))

    property var tiles: config.initTiles.slice()
    property int selectedIndex: -1
    // -1 while the grid follows the tiles; set by the grid grips.
    property int rowsSet: -1
    property int colsSet: -1
    readonly property int extentRows: extentOf("row", "rowSpan")
    readonly property int extentCols: extentOf("col", "colSpan")
    readonly property int gridRows: rowsSet > 0 ? rowsSet : Math.max(config.initGridRows, extentRows)
    readonly property int gridCols: colsSet > 0 ? colsSet : Math.max(config.initGridCols, extentCols)

    // A camera dragged from the tree: its index (-1: none) and the pointer in scene coordinates.
    property int dragCamera: -1
    property string dragName: ""
    property point dragPoint: Qt.point(0, 0)
    readonly property var gridEditorItem: gridEditor

    readonly property color surface: "#1A1A1A"
    readonly property color field: "#2A2A2A"
    readonly property color accent: "#2196F3"
    readonly property color danger: "#F44336"
    readonly property color secondary: "#B0B0B0"

    objectName: "bandeauConfigScene"
    implicitWidth: 880
    implicitHeight: content.implicitHeight + 32
    radius: 10
    color: "#202020"
    border.width: 1
    border.color: "#2F2F2F"

    function extentOf(start, span) {
        var n = 1
        for (var i = 0; i < tiles.length; ++i)
            n = Math.max(n, tiles[i][start] + tiles[i][span])
        return n
    }

    function apart(a, b) {
        return a.col + a.cols <= b.col || b.col + b.cols <= a.col
            || a.row + a.rows <= b.row || b.row + b.rows <= a.row
    }

    function overlaps(row, col, rows, cols, ignore) {
        var r = { row: row, col: col, rows: rows, cols: cols }
        for (var i = 0; i < tiles.length; ++i) {
            if (i === ignore)
                continue
            var t = tiles[i]
            if (!apart(r, { row: t.row, col: t.col, rows: t.rowSpan, cols: t.colSpan }))
                return true
        }
        return false
    }

    function tileAt(row, col) {
        for (var i = 0; i < tiles.length; ++i) {
            var t = tiles[i]
            if (row >= t.row && row < t.row + t.rowSpan && col >= t.col && col < t.col + t.colSpan)
                return i
        }
        return -1
    }

    function freeCamera() {
        var names = config.cameraNames
        for (var c = 0; c < names.length; ++c) {
            var used = false
            for (var i = 0; i < tiles.length && !used; ++i)
                used = tiles[i].cameraIndex === c
            if (!used)
                return c
        }
        return 0
    }

    function copyTile(t) {
        return { row: t.row, col: t.col, rowSpan: t.rowSpan, colSpan: t.colSpan, cameraIndex: t.cameraIndex,
                 quality: t.quality, timestamp: t.timestamp, aspect: t.aspect, motion: t.motion,
                 overlay: t.overlay }
    }

    function replaced(index, changes) {
        var list = []
        for (var i = 0; i < tiles.length; ++i) {
            var t = copyTile(tiles[i])
            if (i === index)
                for (var k in changes)
                    t[k] = changes[k]
            list.push(t)
        }
        return list
    }

    function canCreate(row, col, rows, cols) {
        return tiles.length < maxCams && row >= 0 && col >= 0 && row + rows <= gridRows
            && col + cols <= gridCols && !overlaps(row, col, rows, cols, -1)
    }

    // Returns the new tile's index, or -1 when refused.
    function createTile(row, col, rows, cols, camera) {
        if (!canCreate(row, col, rows, cols))
            return -1
        var list = replaced(-1, {})
        list.push({ row: row, col: col, rowSpan: rows, colSpan: cols,
                    cameraIndex: camera === undefined ? freeCamera() : camera,
                    quality: -1, timestamp: -1, aspect: -1, motion: -1, overlay: -1 })
        tiles = list
        return list.length - 1
    }

    function removeTile(index) {
        if (index < 0 || index >= tiles.length)
            return
        var list = []
        for (var i = 0; i < tiles.length; ++i)
            if (i !== index)
                list.push(copyTile(tiles[i]))
        var selected = selectedIndex
        if (index === selected)
            selected = -1
        else if (index < selected)
            selected -= 1
        tiles = list
        selectedIndex = selected
    }

    function moveTile(index, row, col) {
        var t = tiles[index]
        if (row < 0 || col < 0 || row + t.rowSpan > gridRows || col + t.colSpan > gridCols
                || overlaps(row, col, t.rowSpan, t.colSpan, index))
            return false
        tiles = replaced(index, { row: row, col: col })
        return true
    }

    function resizeTile(index, rows, cols) {
        var t = tiles[index]
        rows = Math.max(1, Math.min(rows, gridRows - t.row))
        cols = Math.max(1, Math.min(cols, gridCols - t.col))
        if ((rows === t.rowSpan && cols === t.colSpan) || overlaps(t.row, t.col, rows, cols, index))
            return false
        tiles = replaced(index, { rowSpan: rows, colSpan: cols })
        return true
    }

    function setTileValue(index, key, value) {
        if (index < 0 || index >= tiles.length)
            return
        var changes = {}
        changes[key] = value
        tiles = replaced(index, changes)
        if (key === "cameraIndex" && index === selectedIndex)
            tilePanel.sync()
    }

    // A click on a camera of the tree: a 1 by 1 tile in the first free cell.
    function clickCamera(camera) {
        if (tiles.length >= maxCams)
            return -1
        for (var r = 0; r < gridRows; ++r)
            for (var c = 0; c < gridCols; ++c)
                if (tileAt(r, c) < 0)
                    return createTile(r, c, 1, 1, camera)
        return -1
    }

    // A camera dropped on the grid at (row, col): assigned to the tile there,
    // else a new 1 by 1 tile.
    function dropCamera(camera, row, col) {
        if (row < 0 || col < 0 || row >= gridRows || col >= gridCols)
            return
        var hit = tileAt(row, col)
        if (hit >= 0) {
            setTileValue(hit, "cameraIndex", camera)
            selectedIndex = hit
            tilePanel.sync()
            return
        }
        var made = createTile(row, col, 1, 1, camera)
        if (made >= 0)
            selectedIndex = made
    }

    function setGridRows(n) {
        rowsSet = Math.max(extentRows, Math.min(maxGridDim, n))
    }

    function setGridCols(n) {
        colsSet = Math.max(extentCols, Math.min(maxGridDim, n))
    }

    function save() {
        config.save(gridRows, gridCols, qualityCombo.currentIndex, onTopSwitch.checked, overlaySwitch.checked,
                    motionSwitch.checked, timestampSwitch.checked, aspectSwitch.checked, autoLaunchSwitch.checked,
                    tiles)
    }

    onSelectedIndexChanged: tilePanel.sync()

    // Presses on the card outside the controls move the dialog.
    MouseArea {
        anchors.fill: parent
        onPressed: config.windowMoveBegin()
        onPositionChanged: if (pressed) config.windowMoveUpdate()
    }

    ColumnLayout {
        id: content
        objectName: "content"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.preferredHeight: 32
            spacing: 10
            Rectangle {
                width: 32; height: 32; radius: 8
                color: "#16314A"
                Text { anchors.centerIn: parent; text: "⚙"; color: scene.accent; font.pixelSize: 17 }
            }
            Text { text: qsTr("Configuration du bandeau"); color: "#FFFFFF"; font.pixelSize: 16; font.bold: true }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: display.implicitHeight + 24
            radius: 8
            color: scene.surface
            ColumnLayout {
                id: display
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                RowLayout {
                    spacing: 16
                    BandeauSection { text: qsTr("Affichage") }
                    BandeauCombo {
                        id: qualityCombo
                        objectName: "qualityCombo"
                        Layout.preferredWidth: 200
                        model: [qsTr("Qualité vidéo par défaut"), qsTr("Qualité réduite (WAN)"),
                                qsTr("Qualité mobile (MOBILE)"), qsTr("Qualité optimale (LAN)")]
                        currentIndex: config.initQuality
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 18
                    BandeauSwitch { id: onTopSwitch; objectName: "onTopSwitch"; text: qsTr("Premier plan"); checked: config.initOnTop }
                    BandeauSwitch { id: overlaySwitch; objectName: "overlaySwitch"; text: qsTr("Nom incrusté"); checked: config.initOverlay }
                    BandeauSwitch { id: timestampSwitch; objectName: "timestampSwitch"; text: qsTr("Horodatage"); checked: config.initTimestamp }
                    BandeauSwitch { id: motionSwitch; objectName: "motionSwitch"; text: qsTr("Vidéo sur détection"); checked: config.initMotion }
                    BandeauSwitch { id: aspectSwitch; objectName: "aspectSwitch"; text: qsTr("Conserver le ratio"); checked: config.initAspect }
                }
            }
        }

        RowLayout {
            objectName: "columns"
            spacing: 14
            Layout.fillWidth: true

            ColumnLayout {
                Layout.preferredWidth: 240
                Layout.maximumWidth: 240
                Layout.alignment: Qt.AlignTop
                spacing: 8
                BandeauSection { text: qsTr("Caméras du serveur") }
                TextField {
                    id: search
                    objectName: "cameraSearch"
                    Layout.fillWidth: true
                    implicitHeight: 30
                    placeholderText: qsTr("Rechercher une caméra…")
                    placeholderTextColor: "#7A7A7A"
                    color: "#FFFFFF"
                    selectionColor: scene.accent
                    font.pixelSize: 12
                    background: Rectangle {
                        radius: 5
                        color: scene.field
                        border.width: 1
                        border.color: search.activeFocus ? scene.accent : "#3A3A3A"
                    }
                }
                BandeauCameraTree {
                    id: cameraTree
                    scene: scene
                    filter: search.text
                    Layout.fillWidth: true
                    Layout.minimumHeight: 260
                    Layout.preferredHeight: Math.max(260, gridEditor.implicitHeight + 60)
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: scene.secondary
                    font.pixelSize: 10
                    text: qsTr("Glissez une caméra sur une tuile (ou une case vide), ou cliquez une caméra pour l'ajouter au premier emplacement libre.")
                }
            }

            ColumnLayout {
                objectName: "rightColumn"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 8
                BandeauSection {
                    objectName: "layoutTitle"
                    text: qsTr("Disposition (%1 / %2 caméras)").arg(scene.tiles.length).arg(scene.maxCams)
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 34
                    radius: 6
                    color: scene.surface
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 12
                        Text { text: qsTr("Lignes"); color: scene.secondary; font.pixelSize: 12 }
                        Text { objectName: "rowsText"; text: scene.gridRows; color: "#FFFFFF"; font.pixelSize: 12; font.bold: true }
                        Text { text: qsTr("Colonnes"); color: scene.secondary; font.pixelSize: 12 }
                        Text { objectName: "colsText"; text: scene.gridCols; color: "#FFFFFF"; font.pixelSize: 12; font.bold: true }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Tirez les bords ou le coin de la grille pour la redimensionner.")
                            color: "#7A7A7A"; font.pixelSize: 10; elide: Text.ElideRight
                        }
                    }
                }
                BandeauGridEditor {
                    id: gridEditor
                    scene: scene
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    objectName: "tipText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: scene.secondary
                    font.pixelSize: 11
                    text: scene.tiles.length === 0
                          ? qsTr("Glissez sur la grille pour créer une tuile caméra.")
                          : qsTr("Glissez pour créer · déplacez · coin ◢ pour redimensionner · ✕ ou clic droit pour retirer.")
                }
                // Always laid out, shown only while a tile is selected: combos
                // that turn visible later stop the scene's left presses (Qt 6.4).
                BandeauTilePanel {
                    id: tilePanel
                    scene: scene
                    Layout.fillWidth: true
                    opacity: tilePanel.shown ? 1.0 : 0.0
                    enabled: tilePanel.shown
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            BandeauSwitch { id: autoLaunchSwitch; objectName: "autoLaunchSwitch"; text: qsTr("Lancer à la connexion"); checked: config.initAutoLaunch }
            BandeauButton { objectName: "cancelButton"; text: qsTr("Annuler"); onClicked: config.cancel() }
            BandeauButton {
                objectName: "saveButton"
                text: qsTr("Enregistrer")
                primary: true
                enabled: scene.tiles.length > 0
                onClicked: scene.save()
            }
        }
    }

    // The label that follows a camera dragged from the tree.
    Rectangle {
        visible: scene.dragCamera >= 0
        x: scene.dragPoint.x + 12
        y: scene.dragPoint.y + 8
        z: 100
        height: 26
        width: dragText.implicitWidth + 20
        radius: 13
        color: scene.accent
        opacity: 0.92
        Text { id: dragText; anchors.centerIn: parent; text: scene.dragName; color: "#FFFFFF"; font.pixelSize: 12 }
    }
}
