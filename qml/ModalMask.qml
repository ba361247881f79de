import QtQuick

// The dimmed sheet under the window's modal dialogs, shown while one is open.
// Its click area lies beneath the dialogs and takes every left click that no
// control of theirs takes: a click outside the open dialog's card closes that
// dialog, one inside it (its edge included) changes nothing. The dialogs are
// the sheet's children, declared by the host after this click area.
//
// Nothing beneath the sheet takes keys or hover while it is shown. The sheet
// holds the keyboard focus unless a control of a dialog has it, and when the
// last dialog closes the focus goes back to where it was before the first
// one opened. This follows the window's focus, not the dialogs, so it holds
// for a dialog built on its first opening and for one that focuses a field
// of its own, whichever comes first.
Rectangle {
    id: root

    property bool lightMode: false
    property bool nodeDialog: false
    property bool loginDialog: false
    property bool logDialog: false
    // The cards that a click must miss to close their dialog.
    property Item nodeCard: null
    property Item logCard: null
    // The focus item outside the sheet when the first dialog opened, and the
    // last one inside it while dialogs are open.
    property Item focusBeneath: null
    property Item focusWithin: null
    // From the first dialog's opening until the focus has gone back.
    property bool holdingFocus: false

    signal nodeDialogDismissed()
    signal loginDialogDismissed()
    signal logDialogDismissed()

    visible: nodeDialog || loginDialog || logDialog
    color: lightMode ? "#52000000" : "#85000000"
    border.width: 0

    Keys.onPressed: event => event.accepted = true
    Keys.onReleased: event => event.accepted = true

    function holds(item) {
        for (var candidate = item; candidate; candidate = candidate.parent) {
            if (candidate === root)
                return true
        }
        return false
    }

    function takeFocus() {
        holdingFocus = true
        var focused = root.Window.activeFocusItem
        if (holds(focused)) {
            focusWithin = focused
            return
        }
        if (focused)
            focusBeneath = focused
        focusWithin = null
        root.forceActiveFocus()
    }

    function giveFocusBack() {
        var target = focusBeneath
        focusWithin = null
        holdingFocus = false
        if (target && target.visible && target.enabled)
            target.forceActiveFocus()
        else if (root.Window.contentItem)
            root.Window.contentItem.forceActiveFocus()
    }

    // Every change of the window's focus item: a move out of the open sheet
    // (Tab, or a control beneath asking for it) comes back; a hidden dialog
    // keeps no focus.
    function followFocus() {
        var focused = root.Window.activeFocusItem
        if (!focused)
            return
        var inside = holds(focused)
        if (visible && inside) {
            focusWithin = focused
        } else if (visible) {
            if (focusWithin && focusWithin.visible && focusWithin.enabled && holds(focusWithin))
                focusWithin.forceActiveFocus()
            else
                root.forceActiveFocus()
        } else if (inside) {
            // A dialog may be built, and focus its field, just before the
            // sheet shows for it: decide once the opening has run its course.
            hiddenFocusCheck.restart()
        } else {
            focusBeneath = focused
        }
    }

    function releaseHiddenFocus() {
        if (!visible && holds(root.Window.activeFocusItem))
            giveFocusBack()
    }

    onVisibleChanged: {
        if (visible)
            takeFocus()
        else if (holdingFocus)
            giveFocusBack()
    }

    Timer {
        id: hiddenFocusCheck
        interval: 0
        onTriggered: root.releaseHiddenFocus()
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.followFocus()
        }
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
