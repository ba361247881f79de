import QtQuick
import Vessin
import "RechargeLogic.js" as Logic

// WeChat Pay QR dialog. Passive: the page owns the payment session and binds its fields
// here; clicks come back as closeRequested, refreshRequested and cancelRequested.
Item {
    id: root

    property bool opened: false
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color edge: "#48ffffff"
    property string codeUrl: ""
    // Written only by refreshQrCode().
    property string qrImageSource: ""
    property string productName: "会员订单"
    property real amount: 0
    // A whole number that may exceed 32 bits.
    property double orderId: 0
    property int remainingSeconds: 0
    property string statusText: "等待扫码"
    property bool canCancel: false

    readonly property bool countingDown: remainingSeconds > 0
    // Outlines of the buttons that have no fill.
    readonly property color buttonEdge: Logic.idleOutline(lightMode, ink2, edge)

    signal closeRequested()
    signal cancelRequested()
    signal refreshRequested()

    function refreshQrCode() {
        // The picture is made here only, once per code URL; opening the dialog reuses it.
        qrImageSource = codeUrl.length > 0
                ? qrCodeGenerator.toDataUrl(codeUrl, 260, 4) // qmllint disable unqualified
                : ""
    }

    function countdownText(seconds) {
        if (seconds <= 0)
            return "订单支付时间已结束"
        return "请在 " + Math.floor(seconds / 60) + " 分 " + (seconds % 60) + " 秒内完成支付"
    }

    visible: opened
    z: 90

    onCodeUrlChanged: refreshQrCode()
    Component.onCompleted: refreshQrCode()

    DialogMask {
        objectName: "paymentMask"
        color: root.lightMode ? "#62000000" : "#92000000"
    }

    GlassCard {
        id: paymentCard
        objectName: "paymentCard"
        width: 540
        // Grows only when the button row would otherwise come too close to the bottom edge.
        height: Math.max(420, paymentButtonRow.y + paymentButtonRow.height + 38)
        anchors.centerIn: parent
        lightMode: root.lightMode
        color: root.lightMode ? "#f7edf2f9" : "#f4070c18"
        radius: 22

        Text {
            objectName: "paymentTitle"
            x: 24
            y: 20
            text: "微信扫码支付"
            color: root.ink
            font.pixelSize: 18
            font.weight: 590
        }

        Text {
            objectName: "paymentSubtitle"
            x: 24
            y: 49
            text: "请使用微信扫一扫完成支付"
            color: root.ink3
            font.pixelSize: 12
        }

        DialogCloseButton {
            objectName: "closeButton"
            x: paymentCard.width - 54
            y: 16
            iconColor: root.ink3
            hoverColor: root.lightMode ? "#182f7bf2" : "#1850aaff"
            onClicked: root.closeRequested()
        }

        Rectangle {
            id: qrBox
            objectName: "qrBox"
            x: 24
            y: 86
            width: 190
            height: 190
            radius: 14
            color: "#fff"
            border.width: 1
            border.color: root.edge

            Image {
                id: qrImage
                objectName: "qrImage"
                anchors.fill: parent
                anchors.margins: 10
                source: root.qrImageSource
                fillMode: Image.PreserveAspectFit
                smooth: false
                visible: status === Image.Ready
            }

            Column {
                objectName: "qrPlaceholder"
                anchors.centerIn: parent
                spacing: 8
                visible: !qrImage.visible

                Text {
                    objectName: "qrPlaceholderTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.codeUrl.length > 0 ? "二维码生成失败" : "正在获取二维码"
                    color: "#68758a"
                    font.pixelSize: 13
                }

                Text {
                    objectName: "qrPlaceholderNote"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "请稍候"
                    color: "#9aa5b5"
                    font.pixelSize: 11
                }
            }
        }

        Column {
            id: orderColumn
            objectName: "orderColumn"
            x: 242
            y: 92
            width: paymentCard.width - 266
            spacing: 12

            Text {
                objectName: "productNameText"
                width: orderColumn.width
                text: root.productName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.ink
                font.pixelSize: 15
                font.weight: 590
            }

            Row {
                spacing: 5

                Text {
                    anchors.baseline: amountText.baseline
                    text: "¥"
                    color: root.ink
                    font.pixelSize: 15
                }

                Text {
                    id: amountText
                    objectName: "amountText"
                    text: Logic.money(root.amount)
                    color: root.ink
                    font.pixelSize: 28
                    font.weight: 590
                }
            }

            Rectangle {
                width: orderColumn.width
                height: 1
                color: root.edge
            }

            Text {
                objectName: "orderNumberText"
                text: "订单号  " + root.orderId
                color: root.ink3
                font.pixelSize: 11
            }

            Text {
                objectName: "countdownText"
                width: orderColumn.width
                text: root.countdownText(root.remainingSeconds)
                wrapMode: Text.WordWrap
                color: root.countingDown ? root.accent : root.ink3
                font.pixelSize: 12
            }

            Row {
                spacing: 7

                Rectangle {
                    objectName: "statusDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: root.countingDown ? "#3dffa8" : root.ink4
                }

                Text {
                    objectName: "statusText"
                    text: root.statusText
                    textFormat: Text.PlainText
                    color: root.ink2
                    font.pixelSize: 12
                }
            }

            OutlineButton {
                objectName: "refreshButton"
                width: 124
                height: 34
                radius: 17
                border.color: root.primary
                text: "我已支付，刷新"
                textColor: root.primary
                fontSize: 11
                onClicked: root.refreshRequested()
            }
        }

        // Below the QR box as the layout has it, and below the order column when the font's
        // lines make that column end lower.
        Text {
            id: paymentHint
            objectName: "paymentHint"
            x: 24
            y: Math.max(294, orderColumn.y + orderColumn.height + 10)
            text: "二维码只用于当前订单；支付结果以服务器查询状态为准。"
            color: root.ink3
            font.pixelSize: 11
        }

        Row {
            id: paymentButtonRow
            objectName: "paymentButtonRow"
            anchors.right: parent.right
            anchors.rightMargin: 24
            y: Math.max(340, paymentHint.y + paymentHint.height + 8)
            spacing: 10

            OutlineButton {
                objectName: "closeWindowButton"
                width: 112
                height: 42
                radius: 21
                border.color: root.buttonEdge
                text: "关闭窗口"
                textColor: root.ink2
                fontSize: 12
                onClicked: root.closeRequested()
            }

            OutlineButton {
                objectName: "cancelOrderButton"
                visible: root.canCancel
                width: 112
                height: 42
                radius: 21
                border.color: root.accent
                text: "取消订单"
                textColor: root.accent
                fontSize: 12
                onClicked: root.cancelRequested()
            }
        }
    }
}
