import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

Rectangle {
    id: root

    readonly property color cBackground: "#202020"
    readonly property color cSurface: "#2A2A2A"
    readonly property color cBorder: "#3A3A3A"
    readonly property color cText: "#FFFFFF"
    readonly property color cSecondary: "#B0B0B0"
    readonly property color cDim: "#8A8A8A"
    readonly property color cAccent: "#2196F3"
    readonly property color cAccentHover: "#1976D2"
    readonly property color cAccentSoft: "#262196F3"
    readonly property color cAccentSoftText: "#64B5F6"
    readonly property color cError: "#F44336"

    property bool majorSelected: false
    property real lastSample: 0
    property real speed: 0

    implicitWidth: 540
    implicitHeight: content.implicitHeight + 2 * 22
    radius: 12
    color: cBackground
    border.width: 1
    border.color: cBorder

    function byteSize(v) {
        if (v <= 0) return "—"
        if (v < 1024) return v + " o"
        if (v < 1048576) return (v / 1024).toFixed(1) + " Ko"
        if (v < 1073741824) return (v / 1048576).toFixed(1) + " Mo"
        return (v / 1073741824).toFixed(2) + " Go"
    }

    Timer {
        id: speedTimer
        interval: 1000
        repeat: true
        running: updateController.state === "downloading"
        onRunningChanged: { root.lastSample = updateController.downloadReceived; root.speed = 0 }
        onTriggered: {
            root.speed = Math.max(0, updateController.downloadReceived - root.lastSample)
            root.lastSample = updateController.downloadReceived
        }
    }

    component ChannelChip: Rectangle {
        property string channel: ""
        visible: channel !== ""
        radius: 4
        color: root.cAccentSoft
        implicitWidth: chipText.implicitWidth + 14
        implicitHeight: chipText.implicitHeight + 4
        Text {
            id: chipText
            anchors.centerIn: parent
            text: parent.channel.toLowerCase()
            font.pixelSize: 11
            font.bold: true
            color: root.cAccentSoftText
        }
    }

    component OptionCard: Rectangle {
        id: card
        property bool selected: false
        property string caption: ""
        property string version: ""
        property string channel: ""
        property real size: 0
        signal clicked()
        Layout.fillWidth: true
        implicitHeight: cardRow.implicitHeight + 24
        radius: 8
        color: selected ? root.cAccentSoft : root.cSurface
        border.width: selected ? 2 : 1
        border.color: selected ? root.cAccent : root.cBorder
        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            Rectangle {
                width: 18; height: 18; radius: 9
                color: "transparent"
                border.width: 2
                border.color: card.selected ? root.cAccent : root.cDim
                Rectangle {
                    anchors.centerIn: parent
                    width: 9; height: 9; radius: 4.5
                    color: root.cAccent
                    visible: card.selected
                }
            }
            ColumnLayout {
                spacing: 2
                Text { text: card.caption; font.pixelSize: 11; color: root.cDim }
                RowLayout {
                    spacing: 8
                    Text { text: card.version; font.pixelSize: 15; font.bold: true; color: root.cText }
                    ChannelChip { channel: card.channel }
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                visible: card.size > 0
                text: root.byteSize(card.size)
                font.pixelSize: 12
                color: root.cSecondary
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.clicked()
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 22
        spacing: 16

        RowLayout {
            spacing: 14
            Rectangle {
                width: 42; height: 42; radius: 10
                color: root.cAccentSoft
                Image {
                    anchors.centerIn: parent
                    source: "qrc:/imgs/update/cloud-download.svg"
                    width: 24; height: 24
                    sourceSize.width: 24; sourceSize.height: 24
                }
            }
            ColumnLayout {
                spacing: 2
                Text {
                    text: qsTr("Une nouvelle version est disponible")
                    font.pixelSize: 19
                    font.bold: true
                    color: root.cText
                }
                Text {
                    text: (Qt.application.displayName !== "" ? Qt.application.displayName : Qt.application.name)
                          + (updateController.assetSize > 0 ? " · " + root.byteSize(updateController.assetSize) : "")
                    font.pixelSize: 12
                    color: root.cDim
                }
            }
        }

        Rectangle {
            visible: !updateController.hasMajorOption
            Layout.fillWidth: true
            implicitHeight: single.implicitHeight + 28
            radius: 8
            color: root.cSurface
            border.width: 1
            border.color: root.cBorder
            RowLayout {
                id: single
                anchors.fill: parent
                anchors.margins: 14
                spacing: 16
                ColumnLayout {
                    spacing: 2
                    Text { text: qsTr("Version installée"); font.pixelSize: 11; color: root.cDim }
                    Text {
                        text: updateController.currentVersion
                        font.pixelSize: 15
                        color: root.cSecondary
                        elide: Text.ElideRight
                        Layout.maximumWidth: 260
                    }
                }
                Text { text: "→"; font.pixelSize: 18; color: root.cDim }
                ColumnLayout {
                    spacing: 2
                    Text { text: qsTr("Nouvelle version"); font.pixelSize: 11; color: root.cDim }
                    RowLayout {
                        spacing: 8
                        Text {
                            text: updateController.remoteVersion
                            font.pixelSize: 15
                            font.bold: true
                            color: root.cText
                        }
                        ChannelChip { channel: updateController.remoteChannel }
                    }
                    Text {
                        visible: updateController.remoteReleaseDate !== ""
                        text: qsTr("Publiée le ") + updateController.remoteReleaseDate
                        font.pixelSize: 11
                        color: root.cDim
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }

        ColumnLayout {
            visible: updateController.hasMajorOption
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: qsTr("Version installée : ") + updateController.currentVersion
                font.pixelSize: 11
                color: root.cDim
            }
            OptionCard {
                selected: !root.majorSelected
                caption: qsTr("Mettre à jour votre version")
                version: updateController.remoteVersion
                channel: updateController.remoteChannel
                size: updateController.assetSize
                onClicked: { root.majorSelected = false; updateController.selectMajorOption(false) }
            }
            OptionCard {
                selected: root.majorSelected
                caption: qsTr("Mise à niveau majeure")
                version: updateController.majorVersion
                channel: updateController.majorChannel
                size: updateController.majorAssetSize
                onClicked: { root.majorSelected = true; updateController.selectMajorOption(true) }
            }
        }

        Text {
            text: qsTr("NOTES DE VERSION")
            font.pixelSize: 11
            font.bold: true
            color: root.cDim
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: -8
            implicitHeight: 180
            radius: 8
            color: root.cSurface
            border.width: 1
            border.color: root.cBorder
            ScrollView {
                id: notesView
                anchors.fill: parent
                anchors.margins: 10
                clip: true
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                Text {
                    width: root.width - 64
                    text: updateController.changelogContent !== "" ? updateController.changelogContent
                                                                   : qsTr("Chargement des notes de version…")
                    textFormat: Text.MarkdownText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 13
                    color: updateController.changelogContent !== "" ? root.cText : root.cSecondary
                    linkColor: root.cAccentSoftText
                    onLinkActivated: function(link) {
                        if (/^https?:\/\//i.test(link))
                            Qt.openUrlExternally(link)
                        else
                            console.warn("Lien changelog ignoré (schéma non autorisé):", link)
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: 76

            Text {
                visible: updateController.state === "available"
                anchors.fill: parent
                text: qsTr("Voulez-vous installer cette mise à jour maintenant ?\nL'application se fermera pour terminer l'installation.")
                font.pixelSize: 14
                color: root.cText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }

            ColumnLayout {
                visible: updateController.state === "downloading"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ProgressBar {
                    id: bar
                    Layout.fillWidth: true
                    from: 0
                    to: updateController.downloadTotal > 0 ? updateController.downloadTotal : 1
                    value: updateController.downloadReceived
                    indeterminate: updateController.downloadTotal <= 0
                    background: Rectangle {
                        implicitHeight: 8
                        radius: 5
                        color: "#161616"
                        border.width: 1
                        border.color: root.cBorder
                    }
                    contentItem: Item {
                        implicitHeight: 8
                        Rectangle {
                            visible: !bar.indeterminate
                            width: bar.visualPosition * parent.width
                            height: parent.height
                            radius: 5
                            color: root.cAccent
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: (updateController.downloadTotal > 0
                               ? Math.round(100 * updateController.downloadReceived / updateController.downloadTotal) + " %"
                               : "")
                              + (root.speed > 0 ? " · " + root.byteSize(root.speed) + "/s" : "")
                        font.pixelSize: 12
                        font.bold: true
                        color: root.cAccentSoftText
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: root.byteSize(updateController.downloadReceived) + " / "
                              + root.byteSize(updateController.downloadTotal)
                        font.pixelSize: 12
                        color: root.cSecondary
                    }
                }
            }

            ColumnLayout {
                visible: updateController.state === "success"
                anchors.centerIn: parent
                spacing: 8
                Image {
                    Layout.alignment: Qt.AlignHCenter
                    source: "qrc:/imgs/update/circle-check.svg"
                    width: 28; height: 28
                    sourceSize.width: 28; sourceSize.height: 28
                }
                Text {
                    Layout.preferredWidth: 380
                    text: qsTr("Installeur lancé. L'application va se fermer pour terminer la mise à jour.")
                    font.pixelSize: 14
                    color: root.cAccent
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }

            Text {
                objectName: "errorText"
                visible: updateController.state === "failed"
                anchors.fill: parent
                text: updateController.errorMessage
                font.pixelSize: 13
                color: root.cError
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            DialogButton {
                objectName: "laterButton"
                visible: updateController.state === "available"
                text: qsTr("Plus tard")
                onClicked: updateController.decline()
            }
            DialogButton {
                objectName: "installButton"
                visible: updateController.state === "available"
                primary: true
                iconSource: "qrc:/imgs/update/download.svg"
                text: updateController.hasMajorOption ? qsTr("Installer la sélection") : qsTr("Télécharger et installer")
                onClicked: updateController.acceptUpdate(updateController.hasMajorOption && root.majorSelected)
            }
            DialogButton {
                objectName: "cancelButton"
                visible: updateController.state === "downloading"
                text: qsTr("Annuler")
                onClicked: updateController.cancelDownload()
            }
            DialogButton {
                objectName: "quitButton"
                visible: updateController.state === "success"
                primary: true
                text: qsTr("Quitter")
                onClicked: updateController.quitApplication()
            }
            DialogButton {
                objectName: "closeButton"
                visible: updateController.state === "failed"
                text: qsTr("Fermer")
                onClicked: updateController.decline()
            }
        }
    }
}
