import QtQuick

// The dimmed backdrop of a purchase dialog. It swallows every click and turn of the wheel, so
// nothing reaches the page below (a click beside the card does not close the dialog, and the
// page does not scroll under it).
Rectangle {
    anchors.fill: parent

    MouseArea {
        anchors.fill: parent
        onClicked: {}
        onWheel: wheel => wheel.accepted = true
    }
}
