import QtQuick

// The dimmed backdrop of a purchase dialog. It swallows every click, so nothing reaches the
// page below and a click beside the card does not close the dialog.
Rectangle {
    anchors.fill: parent

    MouseArea {
        anchors.fill: parent
        onClicked: {}
    }
}
