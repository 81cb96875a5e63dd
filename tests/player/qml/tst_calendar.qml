import QtQuick
import QtTest

TestCase {
    id: testCase
    visible: true
    name: "CustomCalendar"
    when: windowShown
    width: 400
    height: 400

    readonly property var component: Qt.createComponent("qrc:/qml/Vivezozu/PlayerKorvane/CustomCalendar.qml")
    property var cal: null
    SignalSpy { id: spy; signalName: "dateSelected" }

    function make(props) {
        compare(component.status, Component.Ready, component.errorString())
        cal = createTemporaryObject(component, testCase, props === undefined ? {} : props)
        cal.width = 280
        spy.target = cal
        spy.clear()
        waitForRendering(cal)
        return cal
    }
    function cell(day) { return findChild(cal, "day" + day) }
    function availableDays() {
        var out = []
        for (var d = 1; d <= cal.daysInMonth; ++d)
            if (cell(d).available)
                out.push(d)
        return out
    }

    function test_forms_data() {
        return [
            { tag: "JSON list", value: '["2025-06-19","2025-06-20"]', days: [19, 20] },
            { tag: "JSON text", value: '"2025-06-19"', days: [19] },
            { tag: "plain text, comma blank and semicolon", value: "2025-06-19, 2025-06-20;2025-06-21", days: [19, 20, 21] },
            { tag: "slashes and short parts", value: ["2025/6/9"], days: [9] },
            { tag: "a list of dates", value: [new Date(2025, 5, 3)], days: [3] },
            { tag: "a text that is no date", value: ["2025-06-19", "pas une date"], days: [19] },
            { tag: "broken JSON falls back to splitting", value: '[2025-06-19, 2025-06-22', days: [22] }
        ]
    }
    function test_forms(data) {
        make({ currentMonth: new Date(2026, 0, 1) })
        cal.availableDates = data.value
        // Jumps to the first available month.
        compare(cal.shownYear, 2025)
        compare(cal.shownMonth, 5)
        compare(availableDays(), data.days)
    }

    function test_june_2025_layout_fr() {
        make()
        cal.availableDates = '["2025-06-19","2025-06-20"]'
        compare(cal.blanks, 6)          // June 2025 starts on a Sunday, weeks on Monday
        compare(cal.daysInMonth, 30)
        compare(cal.rows, 6)
        compare(cal.cellCount, 42)
        compare(findChild(cal, "monthTitle").text, "Juin 2025")
        compare(cal.implicitHeight, 2 * 8 + 36 + 18 + 2 * 6 + 6 * cal.cellSize + 5 * 4)
    }

    function test_tap_only_available_days() {
        make()
        cal.availableDates = ["2025-06-19", "2025-06-20"]
        waitForRendering(cal)
        mouseClick(cell(18))
        compare(spy.count, 0)
        // Another button between the two taps keeps them from making a double click.
        mouseClick(cal, 1, 1, Qt.MiddleButton)
        mouseClick(cell(19))
        compare(spy.count, 1)
        var d = spy.signalArguments[0][0]
        compare(d.getDate(), 19)
        verify(cell(19).selected)
        cal.enabled = false
        mouseClick(cell(20))
        compare(spy.count, 1)
        verify(!findChild(cal, "nextMonth").enabled)
    }

    function test_month_buttons_skip_empty_months() {
        make()
        cal.availableDates = ["2025-03-10", "2025-06-19"]
        compare(cal.shownMonth, 2)
        verify(!findChild(cal, "prevMonth").enabled)
        mouseClick(findChild(cal, "nextMonth"))
        compare(cal.shownMonth, 5)
        verify(!findChild(cal, "nextMonth").enabled)
        mouseClick(findChild(cal, "prevMonth"))
        compare(cal.shownMonth, 2)
    }

    function test_keyboard() {
        make()
        cal.availableDates = ["2025-06-20", "2025-06-30"]
        mouseClick(cell(30))
        spy.clear()
        keyClick(Qt.Key_Right)           // July has no recording
        compare(cal.selectedDate.getDate(), 30)
        keyClick(Qt.Key_Left)
        compare(cal.selectedDate.getDate(), 29)
        keyClick(Qt.Key_Up)
        compare(cal.selectedDate.getDate(), 22)
        keyClick(Qt.Key_Return)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0].getDate(), 22)
        cal.enabled = false
        keyClick(Qt.Key_Left)
        compare(cal.selectedDate.getDate(), 22)
    }

    function test_no_available_month_keeps_month() {
        make({ currentMonth: new Date(2026, 0, 15) })
        cal.availableDates = []
        compare(cal.shownYear, 2026)
        compare(cal.shownMonth, 0)
        compare(availableDays(), [])
        verify(!findChild(cal, "prevMonth").enabled && !findChild(cal, "nextMonth").enabled)
    }
}
