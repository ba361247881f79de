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

    // The control's rectangle in this layer. The mapping passes through the
    // scene's coordinates, so reading the geometry of every item up both
    // chains makes a binding of this call follow each change, the scene's
    // scale included.
    function rectOf(control) {
        if (!control)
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
        required property string control
        required property rect area

        x: area.x
        y: area.y
        width: area.width
        height: area.height
        acceptedButtons: Qt.LeftButton
        hoverEnabled: false
        cursorShape: Qt.PointingHandCursor
        onClicked: root.controlClicked(control)
    }

    HitArea {
        objectName: "serverArea"
        control: "server"
        area: root.rectOf(root.server)
    }

    HitArea {
        objectName: "lineArea"
        control: "line"
        area: root.rectOf(root.line)
    }

    HitArea {
        objectName: "modeArea"
        control: "mode"
        area: root.rectOf(root.mode)
    }

    HitArea {
        objectName: "dualNetworkArea"
        control: "dualNetwork"
        area: root.rectOf(root.dualNetwork)
    }
}
