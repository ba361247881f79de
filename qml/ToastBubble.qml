import QtQuick

// The toast: a message bubble with a check mark, green for information and
// orange for a warning. Shown while text is not empty; takes no input.
Rectangle {
    id: root

    property string text: ""
    property bool warning: false
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"
    property color edge: "#48ffffff"

    visible: text.length > 0
    width: Math.max(220, toastLabel.implicitWidth + 72)
    height: 44
    radius: 22
    color: lightMode ? "#f4e9eff7" : "#f2070c18"
    border.width: 1
    border.color: edge

    Row {
        anchors.centerIn: parent
        spacing: 9

        Icon {
            objectName: "toastIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: "check"
            strokeWidth: 2
            color: root.warning ? root.accent : root.neon
        }

        Text {
            id: toastLabel
            objectName: "toastLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            color: root.ink
            font.pixelSize: 13
        }
    }
}
