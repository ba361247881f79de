import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window

    visible: true
    // Qt 6.4 ships no type information for the window flags.
    flags: Qt.Window | Qt.FramelessWindowHint // qmllint disable type
    color: "transparent"
    width: 1360
    height: 836
    minimumWidth: 1060
    minimumHeight: 680
    title: "Vessin加速器"
}
