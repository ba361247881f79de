import QtQuick

// A column of an option card: its title, the controls placed in it, and a note below.
Column {
    id: root

    property string title: ""
    property string note: ""
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    default property alias controls: controlSlot.data

    spacing: 9

    Text {
        text: root.title
        color: root.ink2
        font.pixelSize: 12
        font.weight: 590
    }

    Item {
        id: controlSlot
        width: root.width
        height: childrenRect.height
    }

    Text {
        text: root.note
        color: root.ink3
        font.pixelSize: 10
    }
}
