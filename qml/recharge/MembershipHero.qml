pragma ComponentBehavior: Bound

import QtQuick
import Vessin
import "RechargeLogic.js" as Logic

// The gold membership card at the top of the shop page: the user's membership,
// the order history and renew (or sign-in) buttons, and the benefit chips.
// The host decides what the two buttons do.
GlassCard {
    id: root

    property var membership: ({})
    property bool loggedIn: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"

    signal ordersClicked()
    signal renewClicked()

    readonly property var benefits: ["双链路加速", "专线优先", "防丢包", "多端同登"]

    height: 126
    radius: 18
    darkSurface: "#27f7e7c6"
    darkEdge: "#66e8cf9b"

    Icon {
        objectName: "heroCrown"
        x: root.width - 170
        y: -40
        width: 220
        height: 220
        name: "crown"
        color: "#f7e7c6"
        opacity: 0.14
        strokeWidth: 1.2
    }

    Row {
        x: 28
        y: 22
        spacing: 14

        Rectangle {
            objectName: "heroBadge"
            width: 46
            height: 46
            radius: 14
            gradient: Gradient {
                GradientStop { position: 0; color: "#f7e7c6" }
                GradientStop { position: 1; color: "#d9b970" }
            }

            Text {
                anchors.centerIn: parent
                text: "VIP"
                color: "#4a3313"
                font.pixelSize: 13
                font.bold: true
            }
        }

        Column {
            width: 420

            Text {
                objectName: "heroTitle"
                text: Logic.membershipTitle(root.membership)
                textFormat: Text.PlainText
                color: root.ink
                font.pixelSize: 19
                font.weight: 590
            }

            Text {
                objectName: "heroDescription"
                topPadding: 4
                text: Logic.membershipDescription(root.membership, root.loggedIn)
                textFormat: Text.PlainText
                color: root.ink2
                font.pixelSize: 12
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 28
        y: 28
        spacing: 12

        OutlineButton {
            objectName: "ordersButton"
            width: 92
            height: 34
            radius: 17
            border.width: 0
            text: "订单历史"
            textColor: root.ink3
            fontSize: 12
            onClicked: root.ordersClicked()
        }

        GradientButton {
            objectName: "renewButton"
            width: 104
            height: 34
            radius: 17
            topColor: "#f7e7c6"
            bottomColor: "#d9b970"
            text: root.loggedIn ? "立即续费" : "立即登录"
            textColor: "#4a3313"
            fontSize: 12
            onClicked: root.renewClicked()
        }
    }

    Row {
        x: 28
        y: 82
        spacing: 10

        Repeater {
            model: root.benefits

            Rectangle {
                id: chip
                required property string modelData

                width: 112
                height: 27
                radius: 14
                color: "transparent"
                border.width: 1
                border.color: "#55e8cf9b"

                Row {
                    anchors.centerIn: parent
                    spacing: 6

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        name: "check"
                        color: root.primary
                        strokeWidth: 2
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData
                        color: root.ink2
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
}
