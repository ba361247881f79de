pragma ComponentBehavior: Bound

import QtQuick

// The navigation rail: logo, the four tab cells under a highlight that slides
// to the current one, and the account avatar at the foot. The rail shows
// tabIndex and reports clicks; the window decides what they do.
Rectangle {
    id: root

    property int tabIndex: 0
    property bool lightMode: false
    property bool loggedIn: false
    property string userName: ""
    property string assetRoot: "qrc:/assets"
    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"

    readonly property var tabs: [
        { name: "home", label: "加速", icon: "bolt" },
        { name: "games", label: "游戏库", icon: "game" },
        { name: "vip", label: "会员", icon: "crown" },
        { name: "settings", label: "设置", icon: "gear" }
    ]

    signal tabClicked(string name, int index)
    signal avatarClicked(Item anchor)

    width: 94
    color: lightMode ? "#42ffffff" : "#30070c18"
    border.width: 1
    border.color: lightMode ? "#60182338" : "#1be6eefa"

    Image {
        objectName: "railLogo"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 14
        width: 42
        height: 42
        source: root.assetRoot + "/logo.png"
        // Decoded small (drawn at most 42 units wide) and off the GUI thread.
        sourceSize.width: 128
        sourceSize.height: 128
        asynchronous: true
        fillMode: Image.Stretch
    }

    Rectangle {
        objectName: "railLogoDivider"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 68
        width: 44
        height: 1
        color: root.ink4
    }

    Rectangle {
        id: railBlob
        objectName: "railBlob"
        x: 11
        y: 76 + root.tabIndex * 68
        width: 72
        height: 64
        radius: 17
        border.width: 1
        color: root.lightMode ? "#302f7bf2" : "#2e50aaff"
        border.color: root.lightMode ? "#802f7bf2" : "#5550aaff"

        Behavior on y {
            NumberAnimation {
                objectName: "railBlobAnimation"
                duration: 500
                easing.type: Easing.OutBack
            }
        }
    }

    Repeater {
        model: root.tabs

        Item {
            id: tabCell
            required property var modelData
            required property int index
            readonly property bool current: root.tabIndex === index
            objectName: "tabCell" + index
            x: 0
            y: 76 + index * 68
            width: 94
            height: 64

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                width: 22
                height: 22
                name: tabCell.modelData.icon
                strokeWidth: 1.6
                color: tabCell.current ? root.ink : root.ink3
            }

            Text {
                objectName: "tabLabel" + tabCell.index
                anchors.horizontalCenter: parent.horizontalCenter
                y: 42
                text: tabCell.modelData.label
                color: tabCell.current ? root.ink : root.ink3
                font.family: "Microsoft YaHei UI"
                font.pixelSize: 11
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.tabClicked(tabCell.modelData.name, tabCell.index)
            }
        }
    }

    Rectangle {
        objectName: "avatarDivider"
        x: 24
        y: avatar.y - 10 - height
        width: 46
        height: 1
        color: root.ink4
    }

    Rectangle {
        id: avatar
        objectName: "avatar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        width: 34
        height: 34
        radius: 17
        border.color: "#e8cf9b"
        border.width: root.loggedIn ? 3 : 0
        gradient: Gradient {
            GradientStop { position: 0; color: root.primary }
            GradientStop { position: 1; color: root.accent }
        }

        Text {
            objectName: "avatarLetter"
            anchors.centerIn: parent
            text: root.loggedIn ? root.userName.charAt(0) : "V"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.avatarClicked(avatar)
        }
    }
}
