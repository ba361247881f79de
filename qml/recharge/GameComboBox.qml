pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// The game box of the group options: a drop-down of { value, text } options whose shown
// option always follows selectedValue. A pick hands the picked option's value over as text,
// taken from the option at the picked row, never from the control's own current value.
ComboBox {
    id: root

    property var options: []
    property string selectedValue: ""
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink4: "#42e6eefa"
    property color edge: "#48ffffff"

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
    }

    contentItem: Text {
        objectName: "gameComboText"
        leftPadding: 12
        verticalAlignment: Text.AlignVCenter
        text: root.displayText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: root.currentIndex >= 0 ? root.ink : root.ink4
        font.pixelSize: 11
    }

    background: Rectangle {
        radius: 11
        color: root.lightMode ? "#28ffffff" : "#0fe6eefa"
        border.width: 1
        border.color: root.edge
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

    popup: Popup {
        objectName: "gamePopup"
        y: root.height + 7
        width: root.width
        height: Math.min(280, contentItem.implicitHeight + topPadding + bottomPadding)
        padding: 6
        topMargin: 8
        bottomMargin: 8
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        contentItem: ListView {
            objectName: "gamePopupList"
            clip: true
            implicitHeight: contentHeight
            // Qt 6.4's qmllint does not know the type of delegateModel.
            model: root.popup.visible ? root.delegateModel : null // qmllint disable
            currentIndex: root.highlightedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
        }

        background: Rectangle {
            radius: 11
            color: root.lightMode ? "#f4f8fe" : "#f2142032"
            border.width: 1
            border.color: root.lightMode ? "#9aafc5df" : "#65e6eefa"
        }
    }
}
