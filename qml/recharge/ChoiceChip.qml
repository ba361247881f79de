import QtQuick

// A tab, chip or seat of the purchase dialogs: filled and outlined in primary while selected,
// transparent and outlined in edge otherwise. Unless given a width it fits its text.
Rectangle {
    id: root

    property alias text: label.text
    property bool selected: false
    property bool lightMode: false
    property color primary: "#50aaff"
    property color edge: "#48ffffff"
    property color textColor: "#b3e6eefa"
    property color selectedTextColor: textColor
    property int selectedWeight: Font.Normal
    property alias fontSize: label.font.pixelSize
    property int minimumWidth: 0
    property int textPadding: 28
    property bool pointingCursor: true
    property alias clickable: clickArea.enabled

    signal clicked()

    implicitWidth: Math.max(minimumWidth, label.implicitWidth + textPadding)
    implicitHeight: 34
    radius: height / 2
    color: selected ? (lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"
    border.width: 1
    border.color: selected ? primary : edge

    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: root.selected ? root.selectedTextColor : root.textColor
        font.pixelSize: 12
        font.weight: root.selected ? root.selectedWeight : Font.Normal
    }

    MouseArea {
        id: clickArea
        anchors.fill: parent
        cursorShape: root.pointingCursor ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
    }
}
