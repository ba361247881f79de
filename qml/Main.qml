import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window

    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: 1360
    height: 836
    minimumWidth: 1060
    minimumHeight: 680
    title: "Vessin加速器"
}
