pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic

// The game box of the group options: a drop-down of { value, text } options whose shown
// option always follows selectedValue. A pick hands the picked option's value over as text,
// taken from the option at the picked row, never from the control's own current value.
ThemedComboBox {
    id: root

    property var options: []
    property string selectedValue: ""

    signal picked(string value)

    function indexOfValue(value) {
        for (var i = 0; i < options.length; ++i) {
            if (String(options[i].value) === value)
                return i
        }
        return -1
    }

    model: options
    textRole: "text"
    valueRole: "value"
    currentIndex: indexOfValue(selectedValue)
    displayText: currentIndex >= 0 ? textAt(currentIndex) : "请选择游戏"

    onActivated: index => {
        if (index >= 0 && index < options.length)
            picked(String(options[index].value))
        // The box moves to the activated entry by itself; it shows what the host holds.
        currentIndex = Qt.binding(() => indexOfValue(selectedValue))
    }

    delegate: ItemDelegate {
        id: row
        required property var modelData
        required property int index

        objectName: "gameRow_" + index
        width: ListView.view ? ListView.view.width : root.width
        height: 34
        hoverEnabled: true
        highlighted: root.highlightedIndex === index

        contentItem: Text {
            leftPadding: 10
            rightPadding: 8
            verticalAlignment: Text.AlignVCenter
            text: row.modelData.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.highlighted ? root.ink : root.ink2
            font.pixelSize: 11
        }

        background: Rectangle {
            radius: 7
            color: row.highlighted ? (root.lightMode ? "#202f7bf2" : "#2850aaff") : "transparent"
        }
    }
}
