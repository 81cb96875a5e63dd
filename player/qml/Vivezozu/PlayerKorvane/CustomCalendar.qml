import QtQuick
import QtQuick.Controls.Basic

// Month calendar of the recorded days: only those days can be picked, and the
// month buttons skip the months without recordings.
FocusScope {
    id: root

    property bool compact: true
    property int cornerRadius: 10
    property date currentMonth: new Date()
    property var selectedDate: null
    property var availableDates
    property string localeName: "fr_FR"
    property int dataVersion: 0
    signal dateSelected(date d)

    readonly property color uxBg: "#121212"
    readonly property color uxBorder: Qt.rgba(1, 1, 1, 0.08)
    readonly property color uxHoverGray: Qt.rgba(1, 1, 1, 0.10)
    readonly property color uxSelectBlue: "#2196F3"

    readonly property int headerFont: compact ? 14 : 16
    readonly property int dayNameFont: compact ? 10 : 12
    readonly property int dayFont: compact ? 12 : 15
    readonly property int spacing: compact ? 6 : 10
    readonly property int innerMargin: compact ? 8 : 12
    readonly property int headerRow: compact ? 36 : 44
    readonly property int dayNameRow: compact ? 18 : 22
    readonly property int columnGap: 4

    property var availableSet: ({})
    property var availableMonths: []
    property int shownYear: 0
    property int shownMonth: 0
    readonly property var locale: Qt.locale(localeName)
    readonly property int firstDayOfWeek: locale.firstDayOfWeek % 7
    readonly property int blanks: ((new Date(shownYear, shownMonth, 1).getDay() - firstDayOfWeek) % 7 + 7) % 7
    readonly property int daysInMonth: new Date(shownYear, shownMonth + 1, 0).getDate()
    readonly property int cellCount: Math.ceil((blanks + daysInMonth) / 7) * 7
    readonly property int rows: cellCount / 7
    readonly property int monthIndex: availableMonths.indexOf(monthKey(shownYear, shownMonth))
    readonly property bool canPrev: enabled && monthIndex > 0
    readonly property bool canNext: enabled && monthIndex >= 0 && monthIndex < availableMonths.length - 1
    readonly property real cellSize: Math.floor((width - 2 * innerMargin - 6 * columnGap) / 7)

    implicitWidth: compact ? 280 : 360
    implicitHeight: 2 * innerMargin + headerRow + dayNameRow + 2 * spacing + rows * cellSize + (rows - 1) * columnGap

    function pad(n) { return (n < 10 ? "0" : "") + n }
    function monthKey(y, m) { return y + "-" + pad(m + 1) }
    function dayKey(y, m, d) { return y + "-" + pad(m + 1) + "-" + pad(d) }

    // The raw list of availableDates, whatever its form.
    function toList(value) {
        if (value === null || value === undefined)
            return []
        if (Array.isArray(value))
            return value
        if (value instanceof Set)
            return Array.from(value)
        if (typeof value === "string") {
            var s = value.trim()
            if ((s.startsWith("[") && s.endsWith("]")) || (s.length >= 2 && s.startsWith("\"") && s.endsWith("\""))) {
                try {
                    var parsed = JSON.parse(s)
                    if (Array.isArray(parsed))
                        return parsed
                    if (typeof parsed === "string")
                        return [parsed]
                } catch (e) {
                }
            }
            return s.split(/[,\s;]+/).filter(function (p) { return p.length > 0 })
        }
        if (typeof value === "object" && value.length !== undefined && typeof value !== "function") {
            var out = []
            for (var i = 0; i < value.length; ++i)
                out.push(value[i])
            return out
        }
        return [value]
    }
    function normalize(v) {
        if (v instanceof Date)
            return isNaN(v.getTime()) ? String(v) : dayKey(v.getFullYear(), v.getMonth(), v.getDate())
        if (typeof v === "string") {
            var m = v.trim().match(/^(\d{4})[-\/](\d{1,2})[-\/](\d{1,2})$/)
            if (m)
                return m[1] + "-" + pad(parseInt(m[2], 10)) + "-" + pad(parseInt(m[3], 10))
            var d = new Date(v)
            if (!isNaN(d.getTime()))
                return dayKey(d.getFullYear(), d.getMonth(), d.getDate())
        }
        return v
    }
    function recompute() {
        var d = currentMonth
        shownYear = d.getFullYear()
        shownMonth = d.getMonth()
    }
    function showMonth(y, m) {
        currentMonth = new Date(y, m, 1)
    }
    function isAvailable(day) {
        return availableSet[dayKey(shownYear, shownMonth, day)] === true
    }
    function isSelected(day) {
        var s = selectedDate
        if (!(s instanceof Date) || isNaN(s.getTime()))
            return false
        return s.getFullYear() === shownYear && s.getMonth() === shownMonth && s.getDate() === day
    }
    function previousMonth() {
        if (!canPrev)
            return
        var k = availableMonths[monthIndex - 1]
        showMonth(parseInt(k.substr(0, 4), 10), parseInt(k.substr(5, 2), 10) - 1)
    }
    function nextMonth() {
        if (!canNext)
            return
        var k = availableMonths[monthIndex + 1]
        showMonth(parseInt(k.substr(0, 4), 10), parseInt(k.substr(5, 2), 10) - 1)
    }
    function tapDay(day) {
        if (!enabled || day < 1 || day > daysInMonth || !isAvailable(day))
            return
        selectedDate = new Date(shownYear, shownMonth, day)
        dateSelected(selectedDate)
    }
    function moveSelection(days) {
        if (!enabled || !(selectedDate instanceof Date))
            return
        var t = new Date(selectedDate.getFullYear(), selectedDate.getMonth(), selectedDate.getDate() + days)
        if (availableMonths.indexOf(monthKey(t.getFullYear(), t.getMonth())) < 0)
            return
        selectedDate = t
        if (t.getFullYear() !== shownYear || t.getMonth() !== shownMonth)
            showMonth(t.getFullYear(), t.getMonth())
    }
    function capitalizeWords(s) {
        return s.replace(/(^|\s)(\S)/g, function (m, a, b) { return a + b.toUpperCase() })
    }

    onAvailableDatesChanged: {
        var list = toList(availableDates)
        var set = {}
        var months = []
        for (var i = 0; i < list.length; ++i) {
            var k = normalize(list[i])
            set[k] = true
            if (typeof k === "string" && k.length >= 7 && months.indexOf(k.substr(0, 7)) < 0)
                months.push(k.substr(0, 7))
        }
        months.sort()
        availableSet = set
        availableMonths = months
        if (months.length > 0 && months.indexOf(monthKey(currentMonth.getFullYear(), currentMonth.getMonth())) < 0)
            showMonth(parseInt(months[0].substr(0, 4), 10), parseInt(months[0].substr(5, 2), 10) - 1)
        dataVersion++
        recompute()
    }
    onCurrentMonthChanged: {
        if (currentMonth.getDate() !== 1)
            currentMonth = new Date(currentMonth.getFullYear(), currentMonth.getMonth(), 1)
        recompute()
    }
    Component.onCompleted: {
        currentMonth = new Date(currentMonth.getFullYear(), currentMonth.getMonth(), 1)
        recompute()
    }

    Keys.onPressed: function (event) {
        if (!enabled || !(selectedDate instanceof Date))
            return
        switch (event.key) {
        case Qt.Key_Left: moveSelection(-1); event.accepted = true; break
        case Qt.Key_Right: moveSelection(1); event.accepted = true; break
        case Qt.Key_Up: moveSelection(-7); event.accepted = true; break
        case Qt.Key_Down: moveSelection(7); event.accepted = true; break
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space: dateSelected(selectedDate); event.accepted = true; break
        }
    }

    component MonthButton: Rectangle {
        id: mb
        property string label
        signal activated()
        width: root.headerRow - 8
        height: root.headerRow - 8
        radius: 6
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.10)
        color: mbArea.pressed ? Qt.rgba(1, 1, 1, 0.18) : (mbArea.containsMouse && enabled ? Qt.rgba(1, 1, 1, 0.10) : "transparent")
        opacity: enabled ? 1 : 0.3
        Text {
            anchors.centerIn: parent
            text: mb.label
            color: mb.enabled ? "white" : "#9e9e9e"
            font.pixelSize: root.headerFont
        }
        MouseArea {
            id: mbArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: mb.enabled
            onClicked: mb.activated()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.uxBg
        radius: root.cornerRadius
        border.width: 1
        border.color: root.uxBorder
    }

    Column {
        x: root.innerMargin
        y: root.innerMargin
        width: root.width - 2 * root.innerMargin
        spacing: root.spacing

        Item {
            width: parent.width
            height: root.headerRow
            MonthButton {
                objectName: "prevMonth"
                label: "‹"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                enabled: root.canPrev
                onActivated: root.previousMonth()
            }
            Text {
                objectName: "monthTitle"
                anchors.centerIn: parent
                text: root.capitalizeWords(new Date(root.shownYear, root.shownMonth, 1).toLocaleDateString(root.locale, "MMMM yyyy"))
                font.bold: true
                font.pixelSize: root.headerFont
                color: root.enabled && (root.canPrev || root.canNext) ? "white" : "#9e9e9e"
            }
            MonthButton {
                objectName: "nextMonth"
                label: "›"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                enabled: root.canNext
                onActivated: root.nextMonth()
            }
        }

        Row {
            height: root.dayNameRow
            spacing: root.columnGap
            Repeater {
                model: 7
                Text {
                    width: root.cellSize
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    font.pixelSize: root.dayNameFont
                    text: root.locale.standaloneDayName((root.firstDayOfWeek + index) % 7, Locale.NarrowFormat).toUpperCase()
                }
            }
        }

        Grid {
            objectName: "dayGrid"
            columns: 7
            spacing: root.columnGap
            Repeater {
                model: root.cellCount
                Rectangle {
                    id: cell
                    readonly property int day: index - root.blanks + 1
                    readonly property bool inMonth: day >= 1 && day <= root.daysInMonth
                    readonly property bool available: root.dataVersion >= 0 && inMonth && root.isAvailable(day)
                    readonly property bool selected: inMonth && root.isSelected(day)
                    objectName: inMonth ? "day" + day : "blank"
                    width: root.cellSize
                    height: root.cellSize
                    radius: 10
                    color: selected ? root.uxSelectBlue
                                    : (available && cellArea.containsMouse && root.enabled ? root.uxHoverGray : "transparent")
                    border.width: available && !selected ? 1 : 0
                    border.color: Qt.rgba(1, 1, 1, 0.10)
                    Text {
                        objectName: "dayText"
                        anchors.centerIn: parent
                        visible: cell.inMonth
                        text: cell.day
                        font.pixelSize: root.dayFont
                        font.bold: cell.selected
                        color: cell.available ? "white" : "#8a8a8a"
                    }
                    MouseArea {
                        id: cellArea
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: cell.inMonth
                        onClicked: { root.forceActiveFocus(); root.tapDay(cell.day) }
                    }
                }
            }
        }
    }
}
