import QtQuick
import QtTest
import PlayerKorvane 1.0

// A player started from inside a recordings root opens it without a click.
TestCase {
    id: testCase
    visible: true
    name: "HomeStart"
    when: windowShown
    width: 400
    height: 1000

    function test_starts_in_app_root() {
        AppState.currentFolder = ""
        AppInfo.appDir = "/opt/app"
        AppInfo.parentKorvaneDir = "/media/usb/korvane_0a1b-2c3d-4e5f-6789"
        videoWidget.days = ["2025-06-19"]
        videoWidget.selectedDate = "2025-06-19"
        videoWidget.clearCalls()
        var component = Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/SidePanel.qml")
        var panel = createTemporaryObject(component, testCase, { width: 350, height: 1000 })
        compare(videoWidget.calls, ["get_available_days /media/usb/korvane_0a1b-2c3d-4e5f-6789",
                                    "get_cameras_for_date_async 2025-06-19"])
        compare(AppState.currentFolder, "/media/usb/korvane_0a1b-2c3d-4e5f-6789")
        AppInfo.parentKorvaneDir = ""
        AppState.currentFolder = ""
    }
}
