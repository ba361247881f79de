pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic

// A drop-down in the purchase views' look: the shown text, the field and the
// list that opens under it. Each user gives it the delegate of its entries.
ComboBox {
    id: root

    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink4: "#42e6eefa"
    property color edge: "#48ffffff"

    // The style's drop-down arrow in the window's colours rather than its own grey.
    palette.dark: ink2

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

    popup: Popup {
        objectName: "gamePopup"
        y: root.height + 7
        width: root.width
        height: Math.min(280, contentItem.implicitHeight + topPadding + bottomPadding)
        padding: 6
        topMargin: 8
        bottomMargin: 8
        // The box keeps the keyboard while its list is open: its arrow keys move the
        // highlight, Enter takes the highlighted entry and Escape closes the list. A
        // focused list would swallow those keys, and on closing hand the focus to the window.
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
