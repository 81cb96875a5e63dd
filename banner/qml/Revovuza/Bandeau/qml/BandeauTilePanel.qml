import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The selected tile's camera, quality and overrides; each combo applies at once.
Rectangle {
    id: panel
    property var scene
    readonly property var tile: scene.selectedIndex >= 0 && scene.selectedIndex < scene.tiles.length
                                ? scene.tiles[scene.selectedIndex] : null
    property bool syncing: false
    readonly property bool shown: tile !== null

    objectName: "tilePanel"
    implicitHeight: rows.implicitHeight + 24
    radius: 6
    color: scene.field
    border.width: 1
    border.color: scene.accent

    function triIndex(v) { return v === -1 ? 0 : (v === 1 ? 1 : 2) }
    function triValue(i) { return i === 0 ? -1 : (i === 1 ? 1 : 0) }

    // Sets the combos from the selected tile.
    function sync() {
        var t = scene.selectedIndex >= 0 && scene.selectedIndex < scene.tiles.length
                ? scene.tiles[scene.selectedIndex] : null
        if (!t)
            return
        syncing = true
        cameraCombo.currentIndex = t.cameraIndex
        qualityCombo.currentIndex = t.quality < 0 ? 0 : t.quality + 1
        overlayCombo.currentIndex = triIndex(t.overlay)
        timestampCombo.currentIndex = triIndex(t.timestamp)
        motionCombo.currentIndex = triIndex(t.motion)
        formatCombo.currentIndex = triIndex(t.aspect)
        syncing = false
    }
    function apply(key, value) {
        if (!syncing)
            scene.setTileValue(scene.selectedIndex, key, value)
    }

    readonly property var inherit: [qsTr("Globale (hérite)"), qsTr("Activé"), qsTr("Désactivé")]

    ColumnLayout {
        id: rows
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        Text { text: qsTr("Tuile sélectionnée"); color: "#FFFFFF"; font.pixelSize: 12; font.bold: true }
        GridLayout {
            columns: 2
            columnSpacing: 8
            rowSpacing: 6
            Layout.fillWidth: true
            Text { text: qsTr("Caméra"); color: scene.secondary; font.pixelSize: 12; Layout.preferredWidth: 124 }
            BandeauCombo {
                id: cameraCombo
                objectName: "tileCamera"
                Layout.fillWidth: true
                model: scene.config.cameraNames
                onActivated: function (i) { panel.apply("cameraIndex", i) }
            }
            Text { text: qsTr("Qualité"); color: scene.secondary; font.pixelSize: 12; Layout.preferredWidth: 124 }
            BandeauCombo {
                id: qualityCombo
                objectName: "tileQuality"
                Layout.fillWidth: true
                model: [qsTr("Globale (hérite)"), qsTr("Qualité vidéo par défaut"), qsTr("Qualité réduite (WAN)"),
                        qsTr("Qualité mobile (MOBILE)"), qsTr("Qualité optimale (LAN)")]
                onActivated: function (i) { panel.apply("quality", i - 1) }
            }
            Text { text: qsTr("Nom incrusté"); color: scene.secondary; font.pixelSize: 12; Layout.preferredWidth: 124 }
            BandeauCombo {
                id: overlayCombo
                objectName: "tileOverlay"
                Layout.fillWidth: true
                model: panel.inherit
                onActivated: function (i) { panel.apply("overlay", panel.triValue(i)) }
            }
            Text { text: qsTr("Horodatage"); color: scene.secondary; font.pixelSize: 12; Layout.preferredWidth: 124 }
            BandeauCombo {
                id: timestampCombo
                objectName: "tileTimestamp"
                Layout.fillWidth: true
                model: panel.inherit
                onActivated: function (i) { panel.apply("timestamp", panel.triValue(i)) }
            }
            Text { text: qsTr("Vidéo sur détection"); color: scene.secondary; font.pixelSize: 12; Layout.preferredWidth: 124 }
            BandeauCombo {
                id: motionCombo
                objectName: "tileMotion"
                Layout.fillWidth: true
                model: panel.inherit
                onActivated: function (i) { panel.apply("motion", panel.triValue(i)) }
            }
            Text { text: qsTr("Format"); color: scene.secondary; font.pixelSize: 12; Layout.preferredWidth: 124 }
            BandeauCombo {
                id: formatCombo
                objectName: "tileFormat"
                Layout.fillWidth: true
                model: [qsTr("Globale (hérite)"), qsTr("Conserver le ratio"), qsTr("Étirer")]
                onActivated: function (i) { panel.apply("aspect", panel.triValue(i)) }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            BandeauButton {
                objectName: "removeTileButton"
                text: qsTr("Retirer la tuile")
                textColor: scene.danger
                onClicked: scene.removeTile(scene.selectedIndex)
            }
            BandeauButton {
                objectName: "applyButton"
                text: qsTr("Appliquer")
                primary: true
                onClicked: scene.selectedIndex = -1
            }
        }
    }
}
