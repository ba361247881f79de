import QtQuick

// The "用户中心" popup: account, membership, points and sign-out.
Rectangle {
    id: root

    property string userName: ""
    property int vipNum: 0
    property string vipType: ""
    property string vipExpiryText: ""
    property int points: 0
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color accent: "#ff8c50"
    property color edge: "#48ffffff"

    signal logoutRequested()

    readonly property bool member: vipNum > 0

    width: 232
    height: 186
    radius: 13
    color: lightMode ? "#f4e9eff7" : "#f2070c18"
    border.width: 1
    border.color: edge

    Text {
        x: 14
        y: 12
        text: "用户中心"
        color: root.ink
        font.pixelSize: 13
        font.weight: 590
    }

    Text {
        objectName: "accountLine"
        x: 14
        y: 33
        text: "账号：" + root.userName
        textFormat: Text.PlainText
        color: root.ink3
        font.pixelSize: 11
    }

    Rectangle {
        objectName: "membershipRow"
        x: 8
        y: 54
        width: root.width - 16
        height: 30
        radius: 8
        color: root.member ? (root.lightMode ? "#28f0e2b3" : "#25f0e2b3") : (root.lightMode ? "#20ffffff" : "#12e6eefa")

        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                text: "会员状态"
                color: root.ink3
                font.pixelSize: 11
            }

            Text {
                objectName: "membershipStatus"
                text: root.member ? "VIP · 序号 " + root.vipNum : "普通用户"
                color: root.member ? "#d6ae55" : root.ink2
                font.pixelSize: 11
                font.weight: 590
            }
        }
    }

    Text {
        objectName: "membershipTypeLine"
        x: 16
        y: 92
        text: "会员类型：" + (root.vipType.length > 0 ? root.vipType : (root.member ? "尊享会员" : "—"))
        textFormat: Text.PlainText
        color: root.ink2
        font.pixelSize: 11
    }

    Text {
        objectName: "membershipExpiryLine"
        x: 16
        y: 112
        text: "有效期：" + root.vipExpiryText
        textFormat: Text.PlainText
        color: root.ink2
        font.pixelSize: 11
    }

    Text {
        objectName: "pointsLine"
        x: 16
        y: 132
        text: "积分余额：" + root.points
        color: root.ink2
        font.pixelSize: 11
    }

    Rectangle {
        objectName: "logoutRow"
        x: 8
        y: 154
        width: root.width - 16
        height: 26
        radius: 8
        color: "transparent"

        Text {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "退出登录"
            color: root.accent
            font.pixelSize: 13
        }

        MouseArea {
            objectName: "logoutArea"
            anchors.fill: parent
            onClicked: root.logoutRequested()
        }
    }
}
