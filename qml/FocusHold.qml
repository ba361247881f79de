import QtQuick

// Keeps the keys in a modal layer while the layer is shown (the hold is shown
// with it): nothing outside the layer takes them. The hold itself takes the
// keyboard focus unless a control of the layer has it, brings the focus back
// when it moves out of the layer (Tab, or a control beneath asking for it),
// and when the layer hides gives it back to where it was before the layer
// showed. This follows the window's focus, not the layer's dialogs, so it
// holds for a dialog built on its first opening and for one that focuses a
// field of its own, whichever comes first.
//
// Layers shown at once keep the focus in the order they showed (FocusHolds):
// the last one shown holds it, and one that hides while another still shows
// above it hands that one the place its focus goes back to.
Item {
    id: hold

    // The layer whose items may keep the focus.
    property Item scope: parent
    // The focus item outside the layer when it showed, and the last one
    // inside it while it is shown.
    property Item focusBeneath: null
    property Item focusWithin: null
    // From the layer's showing until the focus has gone back.
    property bool holdingFocus: false

    Keys.onPressed: event => event.accepted = true
    Keys.onReleased: event => event.accepted = true

    function holds(item) {
        for (var candidate = item; candidate; candidate = candidate.parent) {
            if (candidate === scope)
                return true
        }
        return false
    }

    function takeFocus() {
        holdingFocus = true
        FocusHolds.raise(hold)
        var focused = hold.Window.activeFocusItem
        if (holds(focused)) {
            focusWithin = focused
            return
        }
        if (focused)
            focusBeneath = focused
        focusWithin = null
        hold.forceActiveFocus()
    }

    function giveFocusBack() {
        var target = focusBeneath
        focusWithin = null
        holdingFocus = false
        var above = FocusHolds.above(hold)
        FocusHolds.remove(hold)
        if (above) {
            // The layer above holds the focus now; it was taken from this one.
            if (!above.focusBeneath || holds(above.focusBeneath))
                above.focusBeneath = target
            return
        }
        if (target && target.visible && target.enabled)
            target.forceActiveFocus()
        else if (hold.Window.contentItem)
            hold.Window.contentItem.forceActiveFocus()
    }

    function bringFocusBack() {
        if (focusWithin && focusWithin.visible && focusWithin.enabled && holds(focusWithin))
            focusWithin.forceActiveFocus()
        else
            hold.forceActiveFocus()
    }

    // Every change of the window's focus item: a move out of the shown layer
    // comes back, unless a layer shown later holds it; a hidden layer keeps
    // no focus.
    function followFocus() {
        var focused = hold.Window.activeFocusItem
        if (!focused)
            return
        var inside = holds(focused)
        if (visible && inside) {
            focusWithin = focused
        } else if (visible) {
            if (FocusHolds.top() === hold)
                bringFocusBack()
        } else if (inside) {
            // A dialog may be built, and focus its field, just before the
            // layer shows for it: decide once the opening has run its course.
            hiddenFocusCheck.restart()
        } else if (!holdingFocus) {
            // While the layer hides, the focus its field loses lands on the
            // window for a moment before it goes back: that is not where it was.
            focusBeneath = focused
        }
    }

    function releaseHiddenFocus() {
        if (!visible && holds(hold.Window.activeFocusItem))
            giveFocusBack()
    }

    onVisibleChanged: {
        if (visible)
            takeFocus()
        else if (holdingFocus)
            giveFocusBack()
    }

    Component.onDestruction: FocusHolds.remove(hold)

    Timer {
        id: hiddenFocusCheck
        interval: 0
        onTriggered: hold.releaseHiddenFocus()
    }

    Connections {
        target: hold.Window.window
        function onActiveFocusItemChanged() {
            hold.followFocus()
        }
    }
}
