import QtQuick
import QtTest

TestCase {
    id: testCase
    visible: true
    name: "ExportPopup"
    when: windowShown

    readonly property var component: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/ExportPopup.qml")
    property var win: null

    function init() {
        exportController.reset()
    }

    function open(controller) {
        compare(component.status, Component.Ready, component.errorString())
        win = createTemporaryObject(component, testCase, { controller: controller })
        win.showPopup()
        tryVerify(function () { return win.visible })
        waitForRendering(win.contentItem)
        if (controller)
            controller.clearWrites()
        return win
    }
    function item(name) { return findChild(win.contentItem, name) }

    function cleanup() {
        if (win)
            win.close()
    }

    function test_export_writes_fields_in_order_then_exports() {
        open(exportController)
        var begin = item("beginField")
        begin.forceActiveFocus()
        begin.selectAll()
        // The field stays focused: the click on "Exporter" takes no focus.
        keyClick("1"); keyClick("4"); keyClick("0"); keyClick("0"); keyClick("0"); keyClick("0")
        compare(begin.displayText, "14:00:00")
        mouseClick(item("exportButton"))
        compare(exportController.writes,
                ["beginTime=14:00:00", "endTime=13:26:15", "fileBaseName=CAM_140000", "doExport"])
        verify(begin.activeFocus)
    }

    function test_mask_blank_is_zero() {
        open(exportController)
        var begin = item("beginField")
        compare(begin.displayText, "13:25:15")
        begin.forceActiveFocus()
        // Erase the second minute digit of 13:25:15.
        begin.cursorPosition = 4
        keyClick(Qt.Key_Delete)
        compare(begin.displayText, "13:20:15")
        mouseClick(item("exportButton"))
        compare(exportController.writes[0], "beginTime=13:20:15")
    }

    function test_reopening_shows_controller_values() {
        open(exportController)
        var name = item("nameField")
        name.text = "abandonné"
        item("audioSwitch").toggle()
        exportController.clearWrites()
        win.close()
        win.showPopup()
        tryVerify(function () { return win.visible })
        compare(name.text, exportController.fileBaseName)
        compare(item("audioSwitch").checked, exportController.audioEnabled)
    }

    function test_states_data() {
        return [
            { tag: "no sound outside MP4", audio: false, overlay: true, valid: true },
            { tag: "overlay off disables the size", audio: true, overlay: false, valid: true },
            { tag: "invalid range", audio: true, overlay: true, valid: false }
        ]
    }
    function test_states(data) {
        open(exportController)
        exportController.setAudioAvailable(data.audio)
        exportController.overlayEnabled = data.overlay
        win.close()
        win.showPopup()
        exportController.setRange(data.valid, data.valid ? "Durée : 1 min 00 s" : "Plage horaire invalide")
        compare(item("audioSwitch").enabled, data.audio)
        compare(item("mp4Only").visible, !data.audio)
        compare(item("sizeBox").enabled, data.overlay)
        compare(item("exportButton").enabled, data.valid)
        compare(String(item("durationText").color), data.valid ? "#2196f3" : "#ff5555")
    }

    function test_camera_change_takes_kept_stream() {
        exportController.streamOfCamera = [0, 1]
        open(exportController)
        var camera = item("cameraBox"), stream = item("streamBox")
        verify(stream.enabled)
        camera.currentIndex = 1
        camera.activated(1)
        compare(stream.currentIndex, 1)
        compare(exportController.writes, ["cameraIndex=1"])
    }

    function test_request_close_and_name_refresh() {
        open(exportController)
        exportController.beginTime = "08:00:00"
        compare(item("nameField").text, "CAM_080000")
        exportController.requestClose()
        tryVerify(function () { return !win.visible })
    }

    function test_demonstration_values_without_controller() {
        open(null)
        compare(item("cameraBox").currentText, "CAMERA 1")
        compare(item("beginField").displayText, "10:30:00")
        compare(item("endField").displayText, "10:31:00")
        compare(item("durationText").text, "Durée : 1 min 00 s")
        compare(item("sizeBox").currentText, "Moyen")
        compare(item("nameField").text, "CAMERA1_2026-06-17_103000_H264")
        compare(item("directoryField").text, "~/Documents")
        verify(item("exportButton").enabled)
        mouseClick(item("exportButton"))
    }
}
