import QtQuick

// Builds a view the first time it is needed and keeps it from then on, so
// that a view nobody opens costs nothing at start and one opened once keeps
// its state (its form, its scroll position) for the next opening. The item
// is made in `host`, exactly as if it were declared there, within the change
// of `needed`: whatever opens the view finds it at once.
QtObject {
    id: root

    property Component component: null
    property Item host: null
    property bool needed: false
    // The view, once built; null before.
    property Item item: null

    function build() {
        if (item || !component || !host)
            return item
        item = component.createObject(host)
        if (!item)
            console.warn("OnDemandItem: the view could not be built:", component.errorString())
        return item
    }

    onNeededChanged: {
        if (needed)
            build()
    }
    onHostChanged: {
        if (needed)
            build()
    }
    Component.onCompleted: {
        if (needed)
            build()
    }
}
