import QtQuick

// Four click areas kept exactly over the home control row's controls,
// wherever those are drawn: each area's rectangle is the control's own,
// mapped into this layer, and follows every move or resize of the control
// and of the items between it and the layer's parent.
Item {
    id: root

    property Item server: null
    property Item line: null
    property Item mode: null
    property Item dualNetwork: null

    // A left click on the area over a control: "server", "line", "mode" or "dualNetwork".
    signal controlClicked(string control)

    // While the window is being built, the geometry of every item changes
    // many times over, and each change would walk both chains again: the
    // areas follow their controls once the layer is complete.
    property bool following: false
    Component.onCompleted: following = true

    // The control's rectangle in this layer. The mapping passes through the
    // scene's coordinates, so reading the geometry of every item up both
    // chains makes a binding of this call follow each change, the scene's
    // scale included.
    function rectOf(control) {
        if (!control || !following)
            return Qt.rect(0, 0, 0, 0)
        touchGeometry(control)
        touchGeometry(root)
        var origin = control.mapToItem(root, 0, 0)
        return Qt.rect(origin.x, origin.y, control.width, control.height)
    }

    function touchGeometry(item) {
        for (; item; item = item.parent)
            void (item.x + item.y + item.width + item.height + item.scale + item.rotation)
    }

    component HitArea: MouseArea {
        required property rect area

        x: area.x
        y: area.y
        width: area.width
        height: area.height
        acceptedButtons: Qt.LeftButton
        hoverEnabled: false
        cursorShape: Qt.PointingHandCursor
    }

    HitArea {
        objectName: "serverArea"
        area: root.rectOf(root.server)
        onClicked: root.controlClicked("server")
    }

    HitArea {
        objectName: "lineArea"
        area: root.rectOf(root.line)
        onClicked: root.controlClicked("line")
    }

    HitArea {
        objectName: "modeArea"
        area: root.rectOf(root.mode)
        onClicked: root.controlClicked("mode")
    }

    HitArea {
        objectName: "dualNetworkArea"
        area: root.rectOf(root.dualNetwork)
        onClicked: root.controlClicked("dualNetwork")
    }
}
