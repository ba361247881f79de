pragma ComponentBehavior: Bound

import QtQuick
import Vessin
import "RechargeLogic.js" as Logic

// "购买记录": the user's recent orders over the shop page, one action per order chosen by
// its flags. The host runs the actions and closes the overlay.
DialogMask {
    id: root

    property var orders: []
    property bool orderCreating: false
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"
    property color edge: "#48ffffff"

    signal closeRequested()
    signal actionRequested(var order)

    function actionLabel(order) {
        if (order && order.can_pay)
            return "继续支付"
        if (order && order.can_cancel)
            return "取消订单"
        return "查看详情"
    }

    function actionColor(order) {
        if (order && order.can_pay)
            return primary
        if (order && order.can_cancel)
            return accent
        return ink3
    }

    z: 70
    dialog: root
    color: lightMode ? "#66000000" : "#92000000"

    GlassCard {
        id: card
        objectName: "ordersCard"
        anchors.centerIn: parent
        width: 820
        height: 520
        radius: 22
        lightMode: root.lightMode
        color: root.lightMode ? "#f7edf2f9" : "#f4070c18"

        Text {
            x: 24
            y: 20
            text: "购买记录"
            color: root.ink
            font.pixelSize: 18
            font.weight: 590
        }

        Text {
            x: 24
            y: 48
            text: "待支付订单可继续获取微信二维码"
            color: root.ink3
            font.pixelSize: 11
        }

        DialogCloseButton {
            objectName: "ordersCloseButton"
            x: card.width - 54
            y: 16
            iconColor: root.ink3
            cursorShape: Qt.ArrowCursor
            onClicked: root.closeRequested()
        }

        Text {
            objectName: "ordersEmpty"
            anchors.centerIn: parent
            visible: !root.orders || root.orders.length === 0
            text: "暂无购买记录"
            color: root.ink3
            font.pixelSize: 12
        }

        ListView {
            id: orderList
            objectName: "historyList"
            x: 18
            y: 82
            width: card.width - 36
            height: card.height - 102
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: root.orders

            delegate: Rectangle {
                id: orderRow
                required property var modelData
                required property int index
                readonly property var order: modelData || ({})

                objectName: "orderRow_" + index
                width: orderList.width
                height: 62
                radius: 11
                color: root.lightMode ? "#28ffffff" : "#0de6eefa"
                border.width: 1
                border.color: root.edge

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 18

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 260

                        Text {
                            objectName: "orderName"
                            text: Logic.firstTruthy(orderRow.order, ["product_name", "plan_name", "title"]) || "会员订单"
                            textFormat: Text.PlainText
                            color: root.ink
                            font.pixelSize: 12
                            font.weight: 590
                        }

                        Text {
                            objectName: "orderNumber"
                            topPadding: 3
                            text: "订单号：" + Logic.orderId(orderRow.order)
                            color: root.ink3
                            font.pixelSize: 9
                        }
                    }

                    Text {
                        objectName: "orderAmount"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 100
                        text: "¥" + Logic.money(Logic.orderAmount(orderRow.order))
                        color: root.ink2
                        font.pixelSize: 12
                    }

                    Text {
                        objectName: "orderStatus"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 90
                        text: Logic.paymentStatusText(orderRow.order.payment_status)
                        textFormat: Text.PlainText
                        color: orderRow.order.payment_status === "paid" ? root.neon : root.ink3
                        font.pixelSize: 10
                    }

                    OutlineButton {
                        objectName: "orderAction"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 76
                        height: 28
                        radius: 14
                        border.color: orderRow.order.can_pay || orderRow.order.can_cancel
                                      ? root.actionColor(orderRow.order)
                                      : Logic.idleOutline(root.lightMode, root.ink2, root.edge)
                        text: root.actionLabel(orderRow.order)
                        textColor: root.actionColor(orderRow.order)
                        fontSize: 9
                        opacity: root.orderCreating ? 0.45 : 1
                        clickable: !root.orderCreating
                        onClicked: root.actionRequested(orderRow.order)
                    }
                }
            }
        }
    }
}
