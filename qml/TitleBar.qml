pragma ComponentBehavior: Bound

import QtQuick

// The window's own title bar: brand row, account chip, run-log button and
// the minimise, maximise and close controls. Everything left of the controls'
// strip is the drag area. The bar only asks: the window carries the requests out.
Rectangle {
    id: root

    property bool lightMode: false
    property bool loggedIn: false
    property string userName: ""
    property int vipNum: 0
    property string assetRoot: "qrc:/assets"
    property real frameRadius: 14
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    // The system's edition word, "Linux 版".
    property string edition: ""

    // The anchor of the account popup.
    readonly property Item accountChip: accountChip

    signal moveRequested()
    signal maximiseToggleRequested()
    signal minimiseRequested()
    signal closeRequested()
    signal accountChipClicked(Item anchor)
    signal runLogRequested()

    height: 46
    radius: frameRadius
    color: lightMode ? "#5b182338" : "#0affffff"
    border.width: 0

    Rectangle {
        objectName: "titleBottomLine"
        x: 0
        y: root.height - 1
        width: root.width
        height: 1
        color: root.lightMode ? "#35182338" : "#1be6eefa"
    }

    // The window manager takes over the pointer once the move starts, so the
    // move waits until the pointer has travelled a few units with the button
    // held: a click, and both presses of a double-click, stay with the bar.
    MouseArea {
        id: titleDragArea
        objectName: "titleDragArea"

        readonly property real moveThreshold: 4
        property point pressPoint
        property bool moveAsked: false

        x: 0
        y: 0
        width: root.width - 390
        height: root.height
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            pressPoint = Qt.point(mouse.x, mouse.y)
            moveAsked = false
        }
        onPositionChanged: mouse => {
            if (!pressed || moveAsked)
                return
            if (Math.hypot(mouse.x - pressPoint.x, mouse.y - pressPoint.y) < moveThreshold)
                return
            moveAsked = true
            root.moveRequested()
        }
        onDoubleClicked: root.maximiseToggleRequested()
    }

    Row {
        objectName: "brandRow"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Image {
            objectName: "titleLogo"
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            source: root.assetRoot + "/logo.png"
            fillMode: Image.PreserveAspectCrop
        }

        Text {
            objectName: "titleText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Vessin加速器"
            color: root.ink
            font.family: "Microsoft YaHei UI"
            font.pixelSize: 14
            font.weight: 590
        }

        Rectangle {
            objectName: "versionChip"
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            height: 22
            radius: 11
            color: "transparent"
            border.width: 1
            border.color: root.ink4

            Text {
                anchors.centerIn: parent
                objectName: "versionText"
                text: root.edition + " · v3.2.1"
                color: root.ink3
                font.family: "Segoe UI"
                font.pixelSize: 11
            }
        }
    }

    Row {
        objectName: "controlRow"
        anchors.right: parent.right
        anchors.rightMargin: 0
        height: root.height
        spacing: 0

        Rectangle {
            id: accountChip
            objectName: "accountChip"
            anchors.verticalCenter: parent.verticalCenter
            width: 165
            height: 30
            radius: 15
            color: root.lightMode ? "#30ffffff" : "#0de6eefa"
            border.width: 1
            border.color: root.ink4

            MouseArea {
                objectName: "accountChipMouse"
                anchors.fill: parent
                onClicked: root.accountChipClicked(accountChip)
            }

            Row {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 10
                spacing: 7

                Rectangle {
                    objectName: "accountInitialBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    radius: 10
                    color: root.lightMode ? "#202f7bf2" : "#2050aaff"
                    border.width: 1
                    border.color: root.primary

                    Text {
                        objectName: "accountInitial"
                        anchors.centerIn: parent
                        visible: root.loggedIn
                        text: root.userName.charAt(0)
                        textFormat: Text.PlainText
                        color: root.primary
                        font.pixelSize: 10
                        font.bold: true
                    }

                    Icon {
                        objectName: "accountUserIcon"
                        anchors.centerIn: parent
                        visible: !root.loggedIn
                        width: 12
                        height: 12
                        name: "user"
                        color: root.primary
                        strokeWidth: 1.8
                    }
                }

                Text {
                    objectName: "accountName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 88
                    text: root.loggedIn ? root.userName : "未登录"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root.ink2
                    font.family: "Microsoft YaHei UI"
                    font.pixelSize: 12
                }

                Rectangle {
                    objectName: "accountVipBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.loggedIn && root.vipNum > 0
                    width: 27
                    height: 17
                    radius: 8
                    color: "#f0e2b3"

                    Text {
                        anchors.centerIn: parent
                        text: "VIP"
                        color: "#4a3313"
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }

        Item {
            id: logButton
            objectName: "logButton"
            property bool hovered: false
            width: 42
            height: root.height

            Rectangle {
                objectName: "logHoverLayer"
                anchors.fill: parent
                color: root.lightMode ? "#18182338" : "#18ffffff"
                opacity: logButton.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }

            Icon {
                objectName: "logIcon"
                anchors.centerIn: parent
                width: 18
                height: 18
                name: "history"
                strokeWidth: 1.7
                color: logButton.hovered ? root.ink : root.ink2
                Behavior on color { ColorAnimation { duration: 120 } }
            }

            MouseArea {
                objectName: "logMouse"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onContainsMouseChanged: logButton.hovered = containsMouse
                onClicked: root.runLogRequested()
            }
        }

        Repeater {
            model: ["min", "max", "close"]

            WindowControlButton {
                required property string modelData
                kind: modelData
                height: root.height
                lightMode: root.lightMode
                frameRadius: root.frameRadius
                ink2: root.ink2
                onClicked: root.controlClicked(kind)
            }
        }
    }

    function controlClicked(kind) {
        if (kind === "min")
            minimiseRequested()
        else if (kind === "max")
            maximiseToggleRequested()
        else
            closeRequested()
    }
}
