import QtQuick
import QtTest
import Vessin
import ".."
import "RechargeTestKit.js" as Kit

// The payment dialog over the program's real QR generator ("qrCodeGenerator").
// TestCase itself is invisible: the views under test live in this scene.
Item {
    id: scene
    width: 900
    height: 600

    TestCase {
        id: testCase
        name: "RechargePaymentDialog"
        when: windowShown

        readonly property string codePrefix: "weixin://wxpay/bizpayurl?pr="

        Component {
            id: pageComponent
            ThemeBackdrop {
                id: page
                property alias dialog: paymentDialog
                width: 900
                height: 600

                RechargePaymentDialog {
                    id: paymentDialog
                    anchors.fill: parent
                    lightMode: page.lightMode
                    ink: page.ink
                    ink2: page.ink2
                    ink3: page.ink3
                    ink4: page.ink4
                    primary: page.primary
                    accent: page.accent
                    edge: page.edge
                }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function createPage(properties) {
            const page = createTemporaryObject(pageComponent, scene)
            verify(page)
            const values = properties || {}
            for (const key in values)
                page.dialog[key] = values[key]
            waitForRendering(page)
            return page
        }

        function part(page, name) {
            const item = findChild(page.dialog, name)
            verify(item, name)
            return item
        }

        function spy(dialog, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: signalName })
        }

        function codeOfLength(bytes, tail) {
            const end = tail || ""
            const endBytes = end.length * 3
            return codePrefix + "a".repeat(bytes - codePrefix.length - endBytes) + end
        }

        function test_noCodeUrlShowsTheWaitingPlaceholder() {
            const page = createPage({ opened: true })
            compare(page.dialog.qrImageSource, "")
            verify(!part(page, "qrImage").visible)
            verify(part(page, "qrPlaceholder").visible)
            compare(part(page, "qrPlaceholderTitle").text, "正在获取二维码")
            compare(part(page, "qrPlaceholderNote").text, "请稍候")
        }

        function test_pictureForCodeUrlsUpToTheEncoderLimit_data() {
            return [
                { tag: "short", url: "weixin://wxpay/bizpayurl?pr=AbC123", picture: true },
                { tag: "106 bytes", url: codeOfLength(106), picture: true },
                { tag: "106 bytes with a Chinese character", url: codeOfLength(106, "码"), picture: true },
                { tag: "107 bytes", url: codeOfLength(107), picture: false },
                { tag: "107 bytes with a Chinese character", url: codeOfLength(107, "码"), picture: false }
            ]
        }

        function test_pictureForCodeUrlsUpToTheEncoderLimit(data) {
            const page = createPage({ opened: true, codeUrl: data.url })
            const image = part(page, "qrImage")
            if (data.picture) {
                compare(page.dialog.qrImageSource, qrCodeGenerator.toDataUrl(data.url, 260, 4))
                verify(page.dialog.qrImageSource.indexOf("data:image/png;base64,") === 0)
                tryCompare(image, "status", Image.Ready)
                verify(image.visible)
                verify(!part(page, "qrPlaceholder").visible)
                compare(image.width, 170)
                compare(image.height, 170)
                compare(image.smooth, false)
                compare(image.fillMode, Image.PreserveAspectFit)
            } else {
                compare(page.dialog.qrImageSource, "")
                verify(!image.visible)
                compare(part(page, "qrPlaceholderTitle").text, "二维码生成失败")
                compare(part(page, "qrPlaceholderNote").text, "请稍候")
            }
        }

        function test_theShownPictureScansBackToTheCodeUrl_data() {
            return [
                { tag: "demo code", url: "weixin://wxpay/bizpayurl?pr=Vessin0042" },
                { tag: "at the limit", url: codeOfLength(106) }
            ]
        }

        function test_theShownPictureScansBackToTheCodeUrl(data) {
            const page = createPage({ opened: true, codeUrl: data.url })
            tryCompare(part(page, "qrImage"), "status", Image.Ready)
            waitForRendering(page)
            compare(harness.decodeQrCode(part(page, "qrBox")), data.url)
            verify(harness.saveScreenshot(part(page, "qrBox"), "payment-qr-" + data.tag.replace(/ /g, "-")))
        }

        function test_pictureIsMadeOnlyWhenTheCodeUrlChanges() {
            const url = "weixin://wxpay/bizpayurl?pr=Once"
            const page = createPage({ codeUrl: url })
            const dialog = page.dialog
            // Made while hidden, at once.
            compare(dialog.qrImageSource, qrCodeGenerator.toDataUrl(url, 260, 4))
            // A marker in its place shows whether anything makes the picture again.
            const marker = qrCodeGenerator.toDataUrl("marker", 260, 4)
            dialog.qrImageSource = marker
            dialog.codeUrl = url
            dialog.opened = true
            waitForRendering(page)
            dialog.opened = false
            dialog.opened = true
            compare(dialog.qrImageSource, marker)
            dialog.codeUrl = url + "2"
            compare(dialog.qrImageSource, qrCodeGenerator.toDataUrl(url + "2", 260, 4))
            dialog.codeUrl = ""
            compare(dialog.qrImageSource, "")
            compare(part(page, "qrPlaceholderTitle").text, "正在获取二维码")
        }

        function test_countdownLine_data() {
            return [
                { tag: "125 s", seconds: 125, text: "请在 2 分 5 秒内完成支付", running: true },
                { tag: "60 s", seconds: 60, text: "请在 1 分 0 秒内完成支付", running: true },
                { tag: "59 s", seconds: 59, text: "请在 0 分 59 秒内完成支付", running: true },
                { tag: "1 s", seconds: 1, text: "请在 0 分 1 秒内完成支付", running: true },
                { tag: "minutes not capped", seconds: 3725, text: "请在 62 分 5 秒内完成支付", running: true },
                { tag: "0 s", seconds: 0, text: "订单支付时间已结束", running: false },
                { tag: "-5 s", seconds: -5, text: "订单支付时间已结束", running: false }
            ]
        }

        function test_countdownLine(data) {
            const page = createPage({ opened: true, remainingSeconds: data.seconds })
            const line = part(page, "countdownText")
            compare(line.text, data.text)
            compare(line.color, data.running ? page.accent : page.ink3)
            compare(part(page, "statusDot").color, data.running ? Qt.color("#3dffa8") : page.ink4)
            compare(part(page, "statusText").color, page.ink2)
        }

        function test_orderTexts_data() {
            return [
                { tag: "zero", amount: 0, orderId: 0, amountText: "0", orderText: "订单号  0" },
                { tag: "whole", amount: 30, orderId: 10042, amountText: "30", orderText: "订单号  10042" },
                { tag: "one decimal", amount: 12.5, orderId: 7, amountText: "12.5", orderText: "订单号  7" },
                { tag: "two decimals", amount: 9.99, orderId: 7, amountText: "9.99", orderText: "订单号  7" },
                { tag: "id beyond 32 bits", amount: 30, orderId: 3000000000, amountText: "30",
                  orderText: "订单号  3000000000" }
            ]
        }

        function test_orderTexts(data) {
            const page = createPage({ opened: true, amount: data.amount, orderId: data.orderId,
                                      productName: "拼团 · 5 人月卡", statusText: "等待微信扫码" })
            compare(part(page, "amountText").text, data.amountText)
            compare(part(page, "orderNumberText").text, data.orderText)
            compare(part(page, "productNameText").text, "拼团 · 5 人月卡")
            compare(part(page, "statusText").text, "等待微信扫码")
        }

        function test_defaultsAndOutsideTexts() {
            const page = createPage({ opened: true })
            compare(part(page, "productNameText").text, "会员订单")
            compare(part(page, "statusText").text, "等待扫码")
            // Service texts are shown literally.
            page.dialog.productName = "<b>x</b>"
            page.dialog.statusText = "<i>y</i>"
            compare(part(page, "productNameText").textFormat, Text.PlainText)
            compare(part(page, "statusText").textFormat, Text.PlainText)
        }

        function test_longProductNameIsElided() {
            const page = createPage({ opened: true, productName: "超长的会员套餐名称".repeat(6) })
            const name = part(page, "productNameText")
            compare(name.width, 274)
            verify(name.truncated)
        }

        function test_cancelButtonOnlyWhenCancellable() {
            const page = createPage({ opened: true, canCancel: false })
            const row = part(page, "paymentButtonRow")
            const close = part(page, "closeWindowButton")
            verify(!part(page, "cancelOrderButton").visible)
            compare(row.width, 112)
            compare(close.mapToItem(part(page, "paymentCard"), 0, 0), Qt.point(540 - 24 - 112, 340))
            page.dialog.canCancel = true
            verify(part(page, "cancelOrderButton").visible)
            tryCompare(row, "width", 112 * 2 + 10)
            compare(part(page, "cancelOrderButton").mapToItem(part(page, "paymentCard"), 0, 0),
                    Qt.point(540 - 24 - 112, 340))
        }

        function test_eachButtonSignalsOncePerClick() {
            const page = createPage({ opened: true, canCancel: true, remainingSeconds: 0 })
            const closed = spy(page.dialog, "closeRequested")
            const refreshed = spy(page.dialog, "refreshRequested")
            const cancelled = spy(page.dialog, "cancelRequested")
            mouseClick(part(page, "closeButton"))
            compare(closed.count, 1)
            mouseClick(part(page, "closeWindowButton"))
            compare(closed.count, 2)
            mouseClick(part(page, "refreshButton"))
            mouseClick(part(page, "refreshButton"))
            compare(refreshed.count, 2)
            mouseClick(part(page, "cancelOrderButton"))
            compare(cancelled.count, 1)
            // The dialog keeps no state: it stays as the page left it.
            verify(page.dialog.opened)
        }

        function test_maskAndCardSwallowClicks() {
            const page = createPage({ opened: true, canCancel: true })
            const closed = spy(page.dialog, "closeRequested")
            const refreshed = spy(page.dialog, "refreshRequested")
            const cancelled = spy(page.dialog, "cancelRequested")
            mouseClick(page.dialog, 10, 10)
            mouseClick(part(page, "paymentCard"), 300, 30)
            mouseClick(part(page, "paymentCard"), 100, 400)
            compare(closed.count + refreshed.count + cancelled.count, 0)
            verify(page.dialog.opened)
        }

        function rectOf(item, card) {
            const p = item.mapToItem(card, 0, 0)
            return { x: p.x, y: p.y, right: p.x + item.width, bottom: p.y + item.height, name: item.objectName }
        }

        function apart(a, b) {
            return a.right <= b.x || b.right <= a.x || a.bottom <= b.y || b.bottom <= a.y
        }

        // The hint lies below whichever ends lower, the QR box or the order column with its
        // refresh button, and the buttons below the hint; the card keeps its size while that fits.
        function test_hintClearsTheOrderColumn() {
            const page = createPage({ opened: true, codeUrl: "weixin://wxpay/bizpayurl?pr=Vessin0042",
                                      productName: "拼团 · 5 人月卡", amount: 30, orderId: 10042,
                                      remainingSeconds: 125, statusText: "等待微信扫码", canCancel: true })
            const card = part(page, "paymentCard")
            Kit.laidOut(testCase, part(page, "refreshButton"))
            Kit.laidOut(testCase, part(page, "closeWindowButton"))
            const parts = ["qrBox", "orderColumn", "paymentHint", "paymentButtonRow"].map(name => rectOf(part(page, name), card))
            parts.push(rectOf(part(page, "refreshButton"), card))
            const hint = parts[2]
            for (const other of [parts[0], parts[1], parts[3], parts[4]])
                verify(apart(hint, other), "hint over " + other.name)
            verify(apart(parts[1], parts[3]), "order column over the buttons")
            for (const r of parts)
                verify(r.x >= 0 && r.y >= 0 && r.right <= card.width && r.bottom <= card.height, r.name)
            // The fonts here fit the card's own size.
            compare(card.height, 420)
        }

        // In the light theme the outline of "关闭窗口" stands out of the card by at least 3:1.
        function test_outlineButtonContrast() {
            const page = createPage({ opened: true, canCancel: true })
            page.lightMode = true
            const close = part(page, "closeWindowButton")
            verify(Kit.lowestContrast(close.border.color, [part(page, "paymentCard").color, part(page, "paymentMask").color],
                                      true) >= 3)
            page.lightMode = false
            compare(close.border.color, page.edge)
        }

        function test_hiddenWhileNotOpened() {
            const page = createPage({ opened: false })
            verify(!page.dialog.visible)
            compare(page.dialog.z, 90)
            page.dialog.opened = true
            verify(page.dialog.visible)
        }

        function test_closeButtonHover_data() {
            return [
                { tag: "dark", light: false, fill: "#1850aaff" },
                { tag: "light", light: true, fill: "#182f7bf2" }
            ]
        }

        function test_closeButtonHover(data) {
            const page = createPage({ opened: true })
            page.lightMode = data.light
            const close = part(page, "closeButton")
            compare(close.color, Qt.color("transparent"))
            mouseMove(close, 17, 17)
            tryCompare(close, "color", Qt.color(data.fill))
            mouseMove(page, 5, 5)
            tryCompare(close, "color", Qt.color("transparent"))
        }

        function test_themeColours() {
            const page = createPage({ opened: true })
            const card = part(page, "paymentCard")
            compare(card.width, 540)
            compare(card.height, 420)
            compare(card.radius, 22)
            compare(card.color, Qt.color("#f4070c18"))
            compare(part(page, "paymentMask").color, Qt.color("#92000000"))
            page.lightMode = true
            compare(card.color, Qt.color("#f7edf2f9"))
            compare(part(page, "paymentMask").color, Qt.color("#62000000"))
            compare(part(page, "qrBox").color, Qt.color("#ffffff"))
        }

        function test_screenshots() {
            const page = createPage({ opened: true, codeUrl: "weixin://wxpay/bizpayurl?pr=Vessin0042",
                                      productName: "拼团 · 5 人月卡", amount: 30, orderId: 10042,
                                      remainingSeconds: 125, statusText: "等待微信扫码", canCancel: true })
            tryCompare(part(page, "qrImage"), "status", Image.Ready)
            verify(harness.saveThemeScreenshots(page, "payment-dialog", page, "lightMode"))
            const waiting = createPage({ opened: true, remainingSeconds: 0, statusText: "已过期" })
            verify(harness.saveThemeScreenshots(waiting, "payment-dialog-waiting", waiting, "lightMode"))
        }
    }
}
