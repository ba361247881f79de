import QtQuick

// The dimmed sheet under the window's modal dialogs, shown while one is open.
// Its click area lies beneath the dialogs and takes every left click that no
// control of theirs takes: a click outside the open dialog's card closes that
// dialog, one inside it (its edge included) changes nothing. The dialogs are
// the sheet's children, declared by the host after this click area.
//
// Nothing beneath the sheet takes keys or hover while it is shown: its focus
// hold keeps the keyboard focus on the sheet, and when the last dialog closes
// gives it back to where it was before the first one opened.
Rectangle {
    id: root

    property bool lightMode: false
    property bool nodeDialog: false
    property bool loginDialog: false
    property bool logDialog: false
    // The cards that a click must miss to close their dialog.
    property Item nodeCard: null
    property Item logCard: null

    signal nodeDialogDismissed()
    signal loginDialogDismissed()
    signal logDialogDismissed()

    visible: nodeDialog || loginDialog || logDialog
    color: lightMode ? "#52000000" : "#85000000"
    border.width: 0

    // Keys that a dialog's control leaves go no further either.
    Keys.onPressed: event => event.accepted = true
    Keys.onReleased: event => event.accepted = true

    FocusHold {
        objectName: "focusHold"
    }

    function outside(card, x, y) {
        if (!card)
            return true
        var origin = root.mapFromItem(card, 0, 0)
        return x < origin.x || x > origin.x + card.width || y < origin.y || y > origin.y + card.height
    }

    // One dialog at a time, in the order node picker, sign-in, run log. The
    // sign-in card never lets a click through, so any click that arrives
    // while it is open lies outside it.
    function dismissAt(x, y) {
        if (nodeDialog) {
            if (outside(nodeCard, x, y))
                nodeDialogDismissed()
        } else if (loginDialog) {
            loginDialogDismissed()
        } else if (logDialog) {
            if (outside(logCard, x, y))
                logDialogDismissed()
        }
    }

    MouseArea {
        id: clickArea
        objectName: "clickArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        // Hover stops here, and the covered controls' cursors with it.
        hoverEnabled: true
        cursorShape: Qt.ArrowCursor
        onClicked: mouse => root.dismissAt(mouse.x, mouse.y)
        // Nothing beneath the sheet scrolls while a dialog is open.
        onWheel: wheel => wheel.accepted = true
    }
}
