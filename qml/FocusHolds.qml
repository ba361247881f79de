pragma Singleton

import QtQuick

// The focus holds of the layers now shown (FocusHold), in the order they
// showed: the last one holds the keyboard focus.
QtObject {
    property var shown: []

    function raise(hold) {
        shown = shown.filter(other => other !== hold).concat([hold])
    }

    function remove(hold) {
        shown = shown.filter(other => other !== hold)
    }

    function top() {
        return shown.length > 0 ? shown[shown.length - 1] : null
    }

    // The hold shown next after this one, null when it is the last.
    function above(hold) {
        var index = shown.indexOf(hold)
        return index >= 0 && index + 1 < shown.length ? shown[index + 1] : null
    }
}
