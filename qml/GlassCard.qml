import QtQuick

// The translucent rounded card of panels, popups and dialogs.
Rectangle {
    id: root

    property bool lightMode: false
    property color darkSurface: "#16ffffff"
    property color lightSurface: "#52ffffff"
    property color darkEdge: "#48ffffff"
    property color lightEdge: "#82ffffff"

    color: lightMode ? lightSurface : darkSurface
    border.color: lightMode ? lightEdge : darkEdge
    border.width: 1
    radius: 18
}
