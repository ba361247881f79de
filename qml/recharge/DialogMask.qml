import QtQuick
import Vessin

// The dimmed backdrop of a purchase dialog. It swallows every click and turn of the wheel, so
// nothing reaches the page below (a click beside the card does not close the dialog, and the
// page does not scroll under it), and while it is shown it keeps the keys in its dialog: typed
// keys edit nothing on the page, and the focus goes back there when the dialog closes.
Rectangle {
    id: root

    // The dialog whose controls may keep the keyboard focus: the mask's parent, or the mask
    // itself where the dialog's card lies inside it.
    property Item dialog: parent

    anchors.fill: parent

    MouseArea {
        anchors.fill: parent
        onClicked: {}
        onWheel: wheel => wheel.accepted = true
    }

    FocusHold {
        objectName: "focusHold"
        scope: root.dialog
    }
}
