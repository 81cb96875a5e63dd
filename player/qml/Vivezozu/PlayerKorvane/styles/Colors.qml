pragma Singleton
import QtQuick

QtObject {
    readonly property color primary: "#202020"
    readonly property color secondary: "#393939"
    readonly property color tertiary: "#000000"
    readonly property color accent: "#FFFFFF"
    readonly property color alert: "#FF0000"
    readonly property color success: "#00FF00"
    readonly property color background: primary
    readonly property color surface: secondary
    readonly property color surfaceLight: tertiary
    readonly property color text: accent
    readonly property color textSecondary: "#B0B0B0"
    readonly property color textDisabled: "#757575"
    readonly property color warning: "#FFC107"
    readonly property color error: alert
    readonly property color info: accent
    readonly property color timelineBg: primary
    readonly property color timelineBackground: primary
    readonly property color timelineBlock1: "#2A2A2A"
    readonly property color timelineBlock2: "#333333"
    readonly property color timelineBorder: "#444444"
    readonly property color timelineText: accent
    readonly property color timelineCursor: "#4CAF50"
    readonly property color timelineMarker: alert
    readonly property color timelineAlarm: "#F44336"
    readonly property color timelinePosition: "#4CAF50"
}
