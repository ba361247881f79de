import QtQuick
import Vessin

// A tick box and its label; a click on either reports `toggled`, and the
// form that owns the value inverts it.
Row {
    id: root

    property bool checked: false
    property string label: ""
    // The label's width; below 0 the label keeps its natural width.
    property real labelWidth: -1
    property bool wrapLabel: false
    property real labelLineHeight: 1
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"

    signal toggled()

    Rectangle {
        objectName: "box"
        width: 14
        height: 14
        radius: 4
        border.width: 1
        border.color: root.checked ? root.primary : root.ink3
        color: root.checked ? root.primary : "transparent"

        Icon {
            anchors.centerIn: parent
            width: 11
            height: 11
            visible: root.checked
            name: "check"
            color: "white"
            strokeWidth: 2.3
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
        }
    }

    Text {
        objectName: "label"
        width: root.labelWidth >= 0 ? root.labelWidth : implicitWidth
        text: root.label
        color: root.ink3
        font.pixelSize: 11
        wrapMode: root.wrapLabel ? Text.WordWrap : Text.NoWrap
        lineHeight: root.labelLineHeight

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
        }
    }
}
