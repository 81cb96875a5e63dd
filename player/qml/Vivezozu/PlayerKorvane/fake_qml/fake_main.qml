import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Qt.labs.platform
import QtQuick.Dialogs
import QtQuick.Window

// Never loaded: its imports make the deployment tools carry these modules.
Item {
}
