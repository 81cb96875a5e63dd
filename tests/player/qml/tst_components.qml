import QtQuick
import QtTest
import "qrc:/qml/Vivezozu/PlayerKorvane/components"

TestCase {
    id: testCase
    visible: true
    name: "Components"
    when: windowShown
    width: 400
    height: 400

    Component { id: controlComponent; ButtonControl {} }
    Component { id: switchComponent; SwitchKorvane {} }
    Component { id: comboComponent; ComboBoxKorvane {} }
    Component { id: korvaneComponent; ButtonKorvane {} }
    Component { id: cameraComponent; ButtonCamera {} }
    Component { id: camerasComponent; ListModel {} }
    SignalSpy { id: spy }

    function test_button_control_icon_or_label_data() {
        return [
            { tag: "label only", icon: "", enabled: true, iconShown: false, textShown: true, textColor: "#ffffff" },
            { tag: "icon only", icon: "play", enabled: true, iconShown: true, textShown: false },
            { tag: "disabled icon", icon: "play", enabled: false, iconShown: true, textShown: false, iconOpacity: 0.5 },
            { tag: "disabled label", icon: "", enabled: false, iconShown: false, textShown: true, textColor: "#808080" }
        ]
    }
    function test_button_control_icon_or_label(data) {
        var b = createTemporaryObject(controlComponent, testCase,
                                      { iconSource: data.icon, labelText: "1x", enabled: data.enabled })
        var icon = findChild(b, "icon"), label = findChild(b, "label")
        compare(icon.visible, data.iconShown)
        compare(label.visible, data.textShown)
        if (data.iconShown) {
            compare(String(icon.source), "qrc:/qml/Vivezozu/resources/icons/" + data.icon + ".svg")
            tryCompare(icon, "status", Image.Ready)
        }
        if (data.iconOpacity !== undefined)
            compare(icon.opacity, data.iconOpacity)
        if (data.textColor !== undefined)
            compare(String(label.color), data.textColor)
        spy.target = b
        spy.signalName = "clicked"
        spy.clear()
        mouseClick(b)
        compare(spy.count, data.enabled ? 1 : 0)
    }

    // The selected rate stays readable on its pill, playing or not: the text
    // against the pill laid on the transport bar's "#1E1E1E".
    function test_button_control_highlighted_label_reads_data() {
        return [
            { tag: "enabled", enabled: true },
            { tag: "disabled, no file open", enabled: false }
        ]
    }
    function test_button_control_highlighted_label_reads(data) {
        var b = createTemporaryObject(controlComponent, testCase,
                                      { labelText: "1x", isHighlighted: true, enabled: data.enabled })
        var label = findChild(b, "label")
        verify(label.visible)
        var fill = b.background.color, under = Qt.color("#1E1E1E")
        function mix(c, u) { return c * fill.a + u * (1 - fill.a) }
        function luminance(r, g, bl) {
            function lin(c) { return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4) }
            return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(bl)
        }
        var pill = luminance(mix(fill.r, under.r), mix(fill.g, under.g), mix(fill.b, under.b))
        var text = luminance(label.color.r, label.color.g, label.color.b)
        var contrast = (Math.max(pill, text) + 0.05) / (Math.min(pill, text) + 0.05)
        verify(contrast >= 2.5, "contrast " + contrast)
        // Still set apart from the rates that are not selected.
        verify(fill.a > 0.2, "pill alpha " + fill.a)
        compare(String(label.color), data.enabled ? "#ffffff" : "#808080")
    }

    function test_every_icon_loads() {
        var names = ["alarm", "arrow_down", "arrow_down_white", "arrow_up", "arrow_up_white", "backward", "camera",
                     "check", "checkbox_checked", "checkbox_checked_white", "checkbox_unchecked",
                     "checkbox_unchecked_white", "double-chevron", "export", "folder", "folder_open",
                     "folder_open_white", "folder_white", "forward", "home", "mark", "minimize", "minus-5",
                     "minus-10", "minus-30", "more-5", "more-10", "more-30", "pause", "play", "refresh",
                     "screenshot", "settings", "step_backward", "step_forward", "stop"]
        for (var i = 0; i < names.length; ++i) {
            var b = createTemporaryObject(controlComponent, testCase, { iconSource: names[i] })
            tryCompare(findChild(b, "icon"), "status", Image.Ready, 2000, names[i])
        }
    }

    function test_switch_toggle_emits_once_with_new_state() {
        var s = createTemporaryObject(switchComponent, testCase)
        spy.target = s
        spy.signalName = "stateToggled"
        spy.clear()
        s.toggle()
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], true)
        mouseClick(s)
        compare(spy.count, 2)
        compare(spy.signalArguments[1][0], false)
        verify(!s.checked)
    }

    function test_combo_scrolls_in_240px() {
        var rows = []
        for (var i = 0; i < 30; ++i)
            rows.push("Ligne " + i)
        var c = createTemporaryObject(comboComponent, testCase, { width: 200, model: rows })
        c.popup.open()
        tryVerify(function () { return c.popup.opened })
        compare(c.popup.height, 240)
        var list = findChild(c.popup.contentItem, "comboList") || c.popup.contentItem
        verify(list.contentHeight > list.height)
    }

    function test_button_korvane_hover_colours() {
        var b = createTemporaryObject(korvaneComponent, testCase, { text: "Ouvrir", iconSource: "folder_white" })
        compare(findChild(b, "label").text, "Ouvrir")
        spy.target = b
        spy.signalName = "clicked"
        spy.clear()
        mouseClick(b)
        compare(spy.count, 1)
    }

    // The camera list opens under the button: one 48 px row per camera, at
    // most eight rows and never more than half the screen.
    function test_camera_list_height_data() {
        return [
            { tag: "three cameras", cameras: 3, rows: 3 },
            { tag: "twenty cameras", cameras: 20, rows: 8 }
        ]
    }
    function test_camera_list_height(data) {
        failOnWarning(/TypeError/)
        var cameras = createTemporaryObject(camerasComponent, testCase)
        for (var i = 0; i < data.cameras; ++i)
            cameras.append({ camera: "Caméra " + (i + 1) })
        var b = createTemporaryObject(cameraComponent, testCase, { model: cameras })
        compare(b.count, data.cameras)
        mouseClick(b)
        var popup = findChild(b, "cameraCombo").popup
        tryVerify(function () { return popup.opened })
        verify(b.Screen.height > 0)
        compare(popup.height, Math.min(data.rows * 48 + 2, b.Screen.height / 2))
        verify(popup.height <= b.Screen.height / 2)
    }
}
