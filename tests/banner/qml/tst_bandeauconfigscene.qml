import QtQuick
import QtTest

TestCase {
    id: testCase
    name: "BandeauConfigScene"
    when: windowShown
    visible: true
    width: 900
    height: 1000

    property var scene: null
    readonly property int cell: 64

    // The scene sizes itself to its content (as under the dialog's quick widget).
    readonly property var sceneComponent: Qt.createComponent("qrc:/qml/Revovuza/Bandeau/qml/BandeauConfig.qml")

    SignalSpy { id: savedSpy; target: bandeauConfig; signalName: "saved" }

    // Two left presses in a row on one view come as a double click: a press of
    // another button in between keeps them apart.
    function separateClicks() {
        mouseClick(scene, 2, 2, Qt.MiddleButton)
    }

    function init() {
        compare(sceneComponent.status, Component.Ready, sceneComponent.errorString())
        scene = createTemporaryObject(sceneComponent, testCase)
        verify(scene !== null)
        waitForRendering(scene)
        separateClicks()
    }

    function grid() { return findChild(scene, "drawArea") }
    // Lets the layouts place what an edit changed (the tile panel moves the
    // grid) and the views of replaced tile lists go.
    function settle() {
        wait(0)
        var names = ["content", "columns", "rightColumn"]
        for (var i = 0; i < names.length; ++i) {
            var layout = findChild(scene, names[i])
            tryVerify(function () { return !isPolishScheduled(layout) })
        }
    }
    function tile(i) {
        settle()
        return findChild(scene, "tile" + i)
    }
    function tilesText() {
        var out = []
        for (var i = 0; i < scene.tiles.length; ++i) {
            var t = scene.tiles[i]
            out.push(t.row + "," + t.col + " " + t.rowSpan + "x" + t.colSpan + " c" + t.cameraIndex)
        }
        return out.join(" | ")
    }
    // A press on one cell, moves through the grid and a release on another.
    function drawCells(r0, c0, r1, c1) {
        settle()
        var area = grid()
        var x0 = c0 * cell + cell / 2, y0 = r0 * cell + cell / 2
        var x1 = c1 * cell + cell / 2, y1 = r1 * cell + cell / 2
        mousePress(area, x0, y0)
        mouseMove(area, (x0 + x1) / 2, (y0 + y1) / 2)
        mouseMove(area, x1, y1)
        mouseRelease(area, x1, y1)
    }
    function cameraRow(name) {
        var rows = []
        collect(scene, "cameraRow", rows)
        for (var i = 0; i < rows.length; ++i)
            if (rows[i].children[1].text === name)
                return rows[i]
        return null
    }
    function collect(item, objectName, out) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.objectName === objectName)
                out.push(child)
            collect(child, objectName, out)
        }
    }
    // Drags a camera of the tree onto the cell (r, c) of the grid.
    function dropCameraOn(name, r, c) {
        settle()
        var row = cameraRow(name)
        verify(row !== null, name)
        mousePress(row, 40, 13)
        mouseMove(row, 60, 13)
        var target = row.mapFromItem(grid(), c * cell + cell / 2, r * cell + cell / 2)
        mouseMove(row, target.x, target.y)
        mouseRelease(row, target.x, target.y)
    }

    function test_empty_start() {
        compare(scene.gridRows, 3)
        compare(scene.gridCols, 3)
        compare(findChild(scene, "saveButton").enabled, false)
        compare(findChild(scene, "tipText").text, "Glissez sur la grille pour créer une tuile caméra.")
        compare(findChild(scene, "tilePanel").shown, false)
        // Zones first, "Non classées" last.
        var headers = []
        collect(scene, "zoneHeader", headers)
        compare(headers.length, 2)
        verify(headers[0].children[0].text.indexOf("Hall") >= 0)
        verify(headers[1].children[0].text.indexOf("Non classées") >= 0)
    }

    function test_draw() {
        drawCells(0, 0, 1, 2)
        compare(tilesText(), "0,0 2x3 c0")
        compare(scene.selectedIndex, 0)
        compare(findChild(scene, "tilePanel").shown, true)
        compare(findChild(scene, "saveButton").enabled, true)
        // Drawn backwards, from the bottom-right: the same rectangle at its top-left.
        drawCells(2, 2, 2, 0)
        compare(tilesText(), "0,0 2x3 c0 | 2,0 1x3 c1")
    }

    function test_overlap_refused() {
        scene.createTile(1, 1, 1, 1, 5)
        drawCells(0, 0, 1, 2)      // shares the cell (1, 1)
        compare(tilesText(), "1,1 1x1 c5")
        drawCells(2, 0, 2, 2)      // only borders it
        compare(tilesText(), "1,1 1x1 c5 | 2,0 1x3 c0")
        // Moving a tile onto another is refused too.
        var first = tile(0)
        mousePress(first, 32, 32)
        mouseMove(first, 32, 32 + cell)
        mouseRelease(first, 32, 32 + cell)
        compare(tilesText(), "1,1 1x1 c5 | 2,0 1x3 c0")
        first = tile(0)
        mousePress(first, 32, 32)
        mouseMove(first, 32 + cell, 32)
        mouseRelease(first, 32 + cell, 32)
        compare(tilesText(), "1,2 1x1 c5 | 2,0 1x3 c0")
    }

    function test_click_fills_then_stops() {
        for (var i = 0; i < 11; ++i)
            mouseClick(cameraRow("Caméra 7"), 40, 13)
        compare(scene.tiles.length, 9)
        compare(scene.tiles[4].row, 1)
        compare(scene.tiles[4].col, 1)
        compare(scene.selectedIndex, -1)
    }

    function test_limit_32() {
        scene.setGridRows(8)
        scene.setGridCols(8)
        for (var i = 0; i < 32; ++i)
            scene.clickCamera(i % 10)
        compare(scene.tiles.length, 32)
        compare(findChild(scene, "layoutTitle").text, "Disposition (32 / 32 caméras)")
        drawCells(5, 0, 5, 1)
        compare(scene.tiles.length, 32)
        mouseClick(cameraRow("Caméra 2"), 40, 13)
        compare(scene.tiles.length, 32)
        dropCameraOn("Caméra 2", 6, 0)
        compare(scene.tiles.length, 32)
        // A drop on a tile still assigns the camera to it, and selects it; the
        // search brings the camera to the top of the tree.
        findChild(scene, "cameraSearch").text = "méra 9"
        dropCameraOn("Caméra 9", 0, 1)
        compare(scene.tiles.length, 32)
        compare(scene.tiles[1].cameraIndex, 9)
        compare(scene.selectedIndex, 1)
    }

    function test_grid_grips() {
        scene.createTile(0, 0, 1, 2, 0)
        var right = findChild(scene, "rightGrip")
        var bottom = findChild(scene, "bottomGrip")
        // Hovering alone changes nothing.
        mouseMove(right, 7, 20)
        mouseMove(right, -150, 20)
        compare(scene.gridCols, 3)
        // Left: not narrower than the tile's right edge.
        mousePress(right, 7, 20)
        mouseMove(right, -3 * cell, 20)
        mouseRelease(right, -3 * cell, 20)
        compare(scene.gridCols, 2)
        // Right: at most 8 columns.
        mousePress(right, 7, 20)
        mouseMove(right, 12 * cell, 20)
        mouseRelease(right, 12 * cell, 20)
        compare(scene.gridCols, 8)
        mousePress(bottom, 20, 7)
        mouseMove(bottom, 20, 2.4 * cell)
        mouseRelease(bottom, 20, 2.4 * cell)
        compare(scene.gridRows, 5)
        compare(findChild(scene, "rowsText").text, "5")
    }

    function test_resize_handle() {
        scene.createTile(0, 0, 1, 1, 0)
        scene.createTile(2, 2, 1, 1, 1)
        // The selected tile shows the handle in its bottom-right corner.
        scene.selectedIndex = 0
        verify(findChild(tile(0), "resizeHandle").visible)
        var area = grid()
        mousePress(area, 56, 56)
        mouseMove(area, 80, 80)
        mouseMove(area, 1.5 * cell, 1.5 * cell)
        mouseRelease(area, 1.5 * cell, 1.5 * cell)
        compare(tilesText(), "0,0 2x2 c0 | 2,2 1x1 c1")
        // Onto the other tile: refused.
        separateClicks()
        mousePress(area, 2 * cell - 8, 2 * cell - 8)
        mouseMove(area, 2.5 * cell, 2.5 * cell)
        mouseRelease(area, 2.5 * cell, 2.5 * cell)
        compare(tilesText(), "0,0 2x2 c0 | 2,2 1x1 c1")
    }

    function test_remove_keeps_selection() {
        scene.createTile(0, 0, 1, 1, 0)
        scene.createTile(0, 1, 1, 1, 1)
        scene.createTile(0, 2, 1, 1, 2)
        scene.selectedIndex = 2
        mouseClick(tile(0), 20, 20, Qt.RightButton)
        compare(tilesText(), "0,1 1x1 c1 | 0,2 1x1 c2")
        compare(scene.selectedIndex, 1)
        settle()
        mouseClick(findChild(scene, "removeTileButton"))
        compare(tilesText(), "0,1 1x1 c1")
        compare(scene.selectedIndex, -1)
        compare(findChild(scene, "tilePanel").shown, false)
    }

    function test_save_passes_the_edits() {
        savedSpy.clear()
        drawCells(0, 0, 0, 1)
        settle()
        mouseClick(findChild(scene, "saveButton"))
        compare(savedSpy.count, 1)
    }
}
