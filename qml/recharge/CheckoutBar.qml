import QtQuick
import Vessin
import "RechargeLogic.js" as Logic

// The last card of the shop page: the agreement box, the payment method, the total with
// the line naming the choice, and the pay button. The host works out the texts; the bar
// reports the box's and the button's clicks.
GlassCard {
    id: root

    property bool agreed: false
    property string totalText: "—"
    property string summaryText: ""
    property string payText: ""
    property bool ready: false
    property bool creating: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"
    property color edge: "#48ffffff"

    signal agreementToggled()
    signal payClicked()

    height: 72
    radius: 16

    Row {
        id: bar
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 20

        Item {
            objectName: "agreementArea"
            anchors.verticalCenter: parent.verticalCenter
            width: 360
            height: 36

            Rectangle {
                id: agreementCheck
                objectName: "agreementCheck"
                anchors.verticalCenter: parent.verticalCenter
                width: 17
                height: 17
                radius: 5
                color: root.agreed ? root.primary : "transparent"
                border.width: 1
                border.color: root.agreed ? root.primary : Logic.idleOutline(root.lightMode, root.ink2, root.edge)

                Icon {
                    anchors.centerIn: parent
                    width: 11
                    height: 11
                    name: "check"
                    color: "white"
                    visible: root.agreed
                }
            }

            Text {
                anchors.left: agreementCheck.right
                anchors.leftMargin: 9
                anchors.verticalCenter: parent.verticalCenter
                text: "开通前请确认《服务协议》与《购买须知》"
                color: root.ink2
                font.pixelSize: 11
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.agreementToggled()
            }
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 108
            height: 36
            radius: 18
            color: root.lightMode ? "#202f7bf2" : "#2050aaff"
            border.width: 1
            border.color: root.primary

            Row {
                anchors.centerIn: parent
                spacing: 7

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    radius: 7
                    color: root.neon

                    Icon {
                        anchors.centerIn: parent
                        width: 9
                        height: 9
                        name: "check"
                        color: "#06281a"
                    }
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "微信支付"
                    color: root.ink
                    font.pixelSize: 11
                }
            }
        }

        Item {
            width: Math.max(0, bar.width - 928)
            height: 1
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: 210

            Row {
                anchors.right: parent.right
                spacing: 4

                Text {
                    anchors.baseline: totalPrice.baseline
                    text: "¥"
                    color: root.ink
                    font.pixelSize: 14
                }

                Text {
                    id: totalPrice
                    objectName: "totalPrice"
                    text: root.totalText
                    color: root.ink
                    font.pixelSize: 24
                    font.weight: 590
                }
            }

            Text {
                objectName: "totalSummary"
                anchors.right: parent.right
                text: root.summaryText
                textFormat: Text.PlainText
                color: root.ink3
                font.pixelSize: 9
            }
        }

        GradientButton {
            objectName: "payButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 170
            height: 44
            radius: 22
            topColor: root.primary
            bottomColor: root.accent
            text: root.payText
            active: !root.creating
            // Readiness only dims the button: a click on a plan-less choice is told what is missing.
            opacity: root.ready ? 1 : 0.45
            onClicked: root.payClicked()
        }
    }
}
