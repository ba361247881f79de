import QtQuick

// One pill of the home control row: a caption, a value of fixed width and a
// chevron. It only draws; the clicks go to the hit areas laid over it.
Rectangle {
    id: root

    property string caption: ""
    property string value: ""
    property real valueWidth: 105
    property bool elideValue: true
    property bool dimmed: false
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"

    height: 38
    radius: 19
    color: lightMode ? "#70ffffff" : "#c0070c18"
    border.width: 1
    border.color: ink4
    opacity: dimmed ? 0.55 : 1

    Row {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 10
        spacing: 8

        Text {
            objectName: "caption"
            anchors.verticalCenter: parent.verticalCenter
            text: root.caption
            color: root.ink3
            font.pixelSize: 12
        }

        Text {
            objectName: "value"
            anchors.verticalCenter: parent.verticalCenter
            width: root.valueWidth
            text: root.value
            textFormat: Text.PlainText
            elide: root.elideValue ? Text.ElideRight : Text.ElideNone
            color: root.ink
            font.pixelSize: 13
            font.weight: 590
        }

        Icon {
            objectName: "chevron"
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "chevron"
            color: root.ink2
        }
    }
}
