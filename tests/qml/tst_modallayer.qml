import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Vessin

// The window's modal layer: the mask's click rule for each of its three
// dialogs, and the sign-in modal's host with the real passport client against
// the fake service.
TestCase {
    id: testCase
    name: "ModalLayer"
    when: windowShown

    readonly property string passwordLoginPath: "/passport/sms/login"

    Component {
        id: mainComponent
        Main {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // A dialog of the mask that is built on its first opening and then
    // focuses a field of its own, as a dialog hosted by a Loader may.
    Component {
        id: lazyDialogComponent
        Loader {
            z: 3
            active: false
            anchors.centerIn: parent
            sourceComponent: TextField {
                objectName: "lazyField"
                width: 200
                Component.onCompleted: forceActiveFocus()
            }
        }
    }

    // Something that scrolls, lying in the frame beneath the mask.
    Component {
        id: scrollableComponent
        Flickable {
            width: 300
            height: 300
            contentHeight: 3000
            Rectangle {
                width: 300
                height: 3000
                color: "#3350aaff"
            }
        }
    }

    property var window: null

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
    }

    function init() {
        fakeService.clearRequests()
        window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        waitForRendering(window.contentItem)
    }

    function cleanup() {
        fakeService.clearFaults()
        passportApi.autoLoginEnabled = true
        if (globalData.loggedIn) {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }
    }

    function child(parentItem, name) {
        var found = parentItem
        var names = name.split("/")
        for (var i = 0; i < names.length; ++i)
            found = findChild(found, names[i])
        verify(found, name)
        return found
    }

    function item(name) {
        return child(window.contentItem, name)
    }

    function auth(name) {
        return child(item("authModal"), name)
    }

    function clickItem(target, button) {
        mouseClick(target, target.width / 2, target.height / 2, button === undefined ? Qt.LeftButton : button)
    }

    // A click at a point of the window's frame (at the design size the frame
    // covers the window one to one).
    function clickFrame(x, y, button) {
        mouseClick(item("appFrame"), x, y, button === undefined ? Qt.LeftButton : button)
    }

    function typeInto(name, text) {
        var field = auth(name)
        mouseClick(field, 60, field.height / 2)
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
        compare(field.text, text)
    }

    function maskedDemoPhone() {
        var phone = fakeService.demoPhone
        return phone.substring(0, 3) + "****" + phone.substring(phone.length - 4)
    }

    // The password sign-in typed into the modal and sent.
    function submitPasswordSignIn() {
        clickItem(auth("loginView/passwordTab"))
        typeInto("loginView/phoneField", fakeService.demoPhone)
        typeInto("loginView/passwordField", fakeService.demoPassword)
        clickItem(auth("loginView/consentRow/box"))
        clickItem(auth("loginView/loginButton"))
    }

    // The mask

    function test_maskLook() {
        var mask = item("modalMask")
        var frame = item("appFrame")
        verify(!mask.visible)
        compare(mask.z, 70)
        compare([mask.x, mask.y, mask.width, mask.height], [0, 0, frame.width, frame.height])
        compare(mask.radius, 14)
        compare(mask.border.width, 0)
        var flags = ["nodeDialog", "loginDialog", "logDialog"]
        for (var i = 0; i < flags.length; ++i) {
            window[flags[i]] = true
            verify(mask.visible, flags[i])
            window[flags[i]] = false
            verify(!mask.visible, flags[i])
        }
        verify(Qt.colorEqual(mask.color, "#85000000"))
        window.dawn = true
        verify(Qt.colorEqual(mask.color, "#52000000"))
        window.dawn = false
        // Stacking among the frame's layers and inside the mask.
        verify(mask.z < item("toastBubble").z)
        compare(item("nodeModal").z, 1)
        compare(item("logModal").z, 2)
        compare(item("authModal").z, 0)
        compare(item("authModal").parent, mask)
        // Built on its first opening, after the mask's own click area: above it at the same z.
        var stacked = Array.prototype.slice.call(mask.children)
        verify(stacked.indexOf(item("authModal")) > stacked.indexOf(child(mask, "clickArea")))
    }

    function test_maskSquareWhenMaximised() {
        window.nodeDialog = true
        window.showMaximized()
        tryCompare(window, "expandedLayout", true)
        compare(item("modalMask").radius, 0)
        compare(item("modalMask").width, item("appFrame").width)
        window.showNormal()
        tryCompare(window, "expandedLayout", false)
        compare(item("modalMask").radius, 14)
    }

    // The node picker's card covers (430, 108) to (930, 728) of the frame;
    // its edge counts as inside.
    function test_nodePickerClickRule_data() {
        return [
            { tag: "title", x: 470, y: 135, open: true },
            { tag: "subtitle", x: 470, y: 158, open: true },
            { tag: "left margin", x: 437, y: 400, open: true },
            { tag: "bottom margin", x: 600, y: 722, open: true },
            { tag: "left edge", x: 430, y: 400, open: true },
            { tag: "right edge", x: 930, y: 400, open: true },
            { tag: "top edge", x: 600, y: 108, open: true },
            { tag: "bottom edge", x: 600, y: 728, open: true },
            { tag: "left of the card", x: 429, y: 400, open: false },
            { tag: "right of the card", x: 931, y: 400, open: false },
            { tag: "above the card", x: 600, y: 107, open: false },
            { tag: "below the card", x: 600, y: 729, open: false },
            { tag: "title bar", x: 200, y: 20, open: false },
            { tag: "status bar", x: 200, y: 820, open: false },
            { tag: "right button outside", x: 200, y: 400, button: Qt.RightButton, open: true },
            { tag: "middle button outside", x: 200, y: 400, button: Qt.MiddleButton, open: true }
        ]
    }

    function test_nodePickerClickRule(data) {
        window.nodeDialog = true
        waitForRendering(window.contentItem)
        clickFrame(data.x, data.y, data.button)
        compare(window.nodeDialog, data.open)
        compare(window.loginDialog, false)
        compare(window.logDialog, false)
    }

    // The run-log card covers (300, 138) to (1060, 698).
    function test_logModalClickRule_data() {
        return [
            { tag: "title", x: 340, y: 165, open: true },
            { tag: "between title and buttons", x: 700, y: 160, open: true },
            { tag: "left margin of the list", x: 306, y: 400, open: true },
            { tag: "bottom margin of the list", x: 600, y: 694, open: true },
            { tag: "left edge", x: 300, y: 400, open: true },
            { tag: "left of the card", x: 299, y: 400, open: false },
            { tag: "below the card", x: 600, y: 699, open: false },
            { tag: "title bar", x: 200, y: 20, open: false },
            { tag: "right button outside", x: 200, y: 400, button: Qt.RightButton, open: true }
        ]
    }

    function test_logModalClickRule(data) {
        window.logDialog = true
        waitForRendering(window.contentItem)
        clickFrame(data.x, data.y, data.button)
        compare(window.logDialog, data.open)
    }

    // A click that closes a dialog reaches nothing beneath the mask: the
    // title bar's run-log button under it stays untouched.
    function test_closingClickGoesNoFurther() {
        var logButton = item("logButton")
        var point = logButton.mapToItem(item("appFrame"), logButton.width / 2, logButton.height / 2)
        window.nodeDialog = true
        waitForRendering(window.contentItem)
        clickFrame(point.x, point.y)
        compare(window.nodeDialog, false)
        compare(window.logDialog, false)
        // With the mask gone the same click opens the run log.
        clickFrame(point.x, point.y)
        compare(window.logDialog, true)
    }

    function test_wheelOutsideScrollsNothingBeneath() {
        var beneath = createTemporaryObject(scrollableComponent, item("appFrame"), { x: 120, y: 250 })
        waitForRendering(window.contentItem)
        // Without a dialog the wheel scrolls it.
        mouseWheel(item("appFrame"), 200, 400, 0, -120)
        tryVerify(function() { return beneath.contentY > 0 }, 5000, "the wheel scrolls what lies beneath")
        beneath.cancelFlick()
        beneath.contentY = 0
        window.nodeDialog = true
        var spy = createTemporaryObject(spyComponent, testCase, { target: item("modalMask"), signalName: "nodeDialogDismissed" })
        mouseWheel(item("appFrame"), 200, 400, 0, -120)
        wait(200)
        compare(beneath.contentY, 0)
        compare(window.nodeDialog, true)
        compare(spy.count, 0)
    }

    // Keys: while a dialog is open nothing beneath takes them, Tab included,
    // and the focus goes back to the field beneath when the dialog closes.
    function test_keysStayWithTheOpenDialog_data() {
        return [
            { tag: "run log", flag: "logDialog" },
            { tag: "node picker", flag: "nodeDialog" },
            { tag: "sign-in modal", flag: "loginDialog" },
            { tag: "dialog built on opening, after the mask", flag: "logDialog", lazy: "after" },
            { tag: "dialog built on opening, before the mask", flag: "logDialog", lazy: "before" }
        ]
    }

    function test_keysStayWithTheOpenDialog(data) {
        var search = item("homeSearch")
        var lazy = data.lazy ? createTemporaryObject(lazyDialogComponent, item("modalMask")) : null
        clickItem(search)
        keyClick(Qt.Key_A)
        compare(search.text, "a")
        fakeService.clearRequests()

        if (data.lazy === "before")
            lazy.active = true
        window[data.flag] = true
        if (data.lazy === "after")
            lazy.active = true
        waitForRendering(window.contentItem)
        verify(!search.activeFocus, "the field beneath lost the focus")
        var focusChanges = createTemporaryObject(spyComponent, testCase, { target: search, signalName: "activeFocusChanged" })
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_C)
        keyClick(Qt.Key_Backspace)
        wait(100)
        compare(search.text, "a")
        verify(!search.activeFocus, "Tab leaves the focus in the dialog layer")
        // Held by the mask, Tab does not pass the focus through the field beneath even for a moment.
        if (!lazy)
            compare(focusChanges.count, 0)
        if (lazy) {
            var field = findChild(lazy.item, "lazyField") || lazy.item
            verify(field.activeFocus, "the new dialog keeps its own field's focus")
            compare(field.text, "b")
        }
        compare(fakeService.requestsTo("/api/user/gamelist/pc/page").length, 0)

        window[data.flag] = false
        if (lazy)
            lazy.active = false
        verify(search.activeFocus, "the focus is back in the field beneath")
        keyClick(Qt.Key_D)
        compare(search.text, "ad")
    }

    // The run log opened from the title bar over a shop dialog: the two layers
    // hold the keys in turn, and the focus goes back to the shop's field beneath
    // once both have closed, in either order.
    function test_keysUnderAWindowDialogOverAShopDialog_data() {
        return [
            { tag: "run log closed first", closing: ["logDialog", "ordersOpened"] },
            { tag: "shop dialog closed first", closing: ["ordersOpened", "logDialog"] }
        ]
    }

    function test_keysUnderAWindowDialogOverAShopDialog(data) {
        window.tab = "vip"
        var loader = item("vipPageLoader")
        tryCompare(loader, "status", Loader.Ready, 10000)
        var page = loader.item
        waitForRendering(window.contentItem)
        clickItem(child(page, "modeCell_group"))
        var method = child(page, "groupMethodSelector/methodCell_leader")
        verify(waitForItemPolished(method.parent, 10000))
        clickItem(method)
        var field = child(page, "codeInput")
        waitForRendering(window.contentItem)
        clickItem(field)
        keyClick("A")
        compare(field.text, "A")

        page.ordersOpened = true
        window.logDialog = true
        waitForRendering(window.contentItem)
        keyClick("B")
        keyClick(Qt.Key_Tab)
        var owners = { logDialog: window, ordersOpened: page }
        owners[data.closing[0]][data.closing[0]] = false
        keyClick("C")
        compare(field.text, "A")
        verify(!field.activeFocus, "the layer still shown holds the keys")
        owners[data.closing[1]][data.closing[1]] = false
        verify(field.activeFocus, "the focus is back in the field beneath")
        keyClick("D")
        compare(field.text, "AD")
    }

    // After a sign-in the modal closes with its fields cleared: typed keys
    // go back to the field beneath, none to the hidden phone or password field.
    function test_signInLeavesNoKeysInItsFields() {
        var search = item("homeSearch")
        clickItem(search)
        window.openLogin()
        submitPasswordSignIn()
        tryCompare(window, "loginDialog", false, 10000)
        verify(search.activeFocus)
        keyClick(Qt.Key_X)
        compare(search.text, "x")
        compare(auth("loginView/passwordField").text, "")
        compare(auth("loginView/phoneField").text.indexOf("x"), -1)
    }

    // Hover: the covered rows of the common games light up no more.
    function test_hoverStopsAtTheMask() {
        var row = item("gameListView/gameListRow")
        var point = row.mapToItem(item("appFrame"), 20, row.height / 2)
        mouseMove(item("appFrame"), point.x, point.y)
        tryCompare(row, "hovered", true)
        window.nodeDialog = true
        mouseMove(item("appFrame"), point.x + 4, point.y)
        tryCompare(row, "hovered", false)
        mouseMove(item("appFrame"), point.x + 8, point.y + 2)
        wait(100)
        compare(row.hovered, false)
        verify(harness.saveThemeScreenshots(window.contentItem, "modal-mask-over-a-hovered-row", window, "dawn"))
        window.nodeDialog = false
        mouseMove(item("appFrame"), point.x, point.y)
        tryCompare(row, "hovered", true)
    }

    // The sign-in modal's host

    function test_signInModalBindings() {
        verify(!findChild(window.contentItem, "authModal"), "built on its first opening")
        clickItem(item("accountChip"))
        compare(window.loginDialog, true)
        var modal = item("authModal")
        verify(modal.visible)
        compare(modal.api, passportApi)
        compare([modal.width, modal.height], [item("modalMask").width, item("modalMask").height])
        verify(Qt.colorEqual(modal.ink, window.ink))
        verify(Qt.colorEqual(modal.primary, window.primary))
        compare(modal.lightMode, false)
        window.dawn = true
        compare(modal.lightMode, true)
        verify(Qt.colorEqual(modal.ink3, window.ink3))
        verify(Qt.colorEqual(modal.accent, window.accent))
        verify(Qt.colorEqual(modal.fieldFill, "#28ffffff"), "the modal's own field fill")
        verify(Qt.colorEqual(auth("modal").color, "#f4e9eff7"))
        window.dawn = false
        verify(Qt.colorEqual(auth("modal").color, "#f2070c18"))
        auth("loginView").phoneText = fakeService.demoPhone
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "modal-sign-in", window, "dawn"))
    }

    function test_signInSuccessToast() {
        window.openLogin()
        submitPasswordSignIn()
        tryCompare(window, "loginDialog", false, 10000)
        compare(window.toastText, "登录成功，欢迎回来，" + maskedDemoPhone())
        compare(window.toastWarning, false)
        compare(window.userName, maskedDemoPhone())
        verify(!item("modalMask").visible)
        waitForRendering(window.contentItem)
        verify(harness.saveScreenshot(window.contentItem, "modal-sign-in-welcome"))
    }

    function test_successAfterAnOutsideClickStillWelcomes() {
        window.openLogin()
        fakeService.delayAnswers(passwordLoginPath, 800)
        submitPasswordSignIn()
        compare(item("authModal").requestPending, true)
        clickFrame(200, 400)
        compare(window.loginDialog, false)
        tryCompare(window, "toastText", "登录成功，欢迎回来，" + maskedDemoPhone(), 10000)
        compare(window.loginDialog, false)
    }

    function test_closeButtonForgetsThePendingSignIn() {
        window.openLogin()
        fakeService.delayAnswers(passwordLoginPath, 800)
        submitPasswordSignIn()
        clickItem(auth("closeMouse"))
        compare(window.loginDialog, false)
        compare(item("authModal").requestPending, false)
        // The start-up wiring signs the account in all the same.
        tryCompare(globalData, "loggedIn", true, 10000)
        wait(200)
        verify(window.toastText.indexOf("登录成功") < 0, window.toastText)
        // It reopens reset to the code sign-in.
        window.openLogin()
        compare(item("authModal").loginByPassword, false)
    }

    function test_outsideClickKeepsTheForm() {
        window.openLogin()
        clickItem(auth("loginView/registerLink"))
        typeInto("registerView/phoneField", "13912340000")
        auth("registerView").agree = true
        clickFrame(200, 400)
        compare(window.loginDialog, false)
        window.openLogin()
        compare(item("authModal").registerMode, true)
        compare(auth("registerView").phoneText, "13912340000")
        compare(auth("registerView").agree, true)
    }

    // The card's shield takes clicks of every button on its empty parts.
    function test_clicksInsideTheSignInCardCloseNothing_data() {
        return [
            { tag: "left", button: Qt.LeftButton },
            { tag: "right", button: Qt.RightButton }
        ]
    }

    function test_clicksInsideTheSignInCardCloseNothing(data) {
        window.openLogin()
        var card = auth("modal")
        var origin = card.mapToItem(item("appFrame"), 0, 0)
        // The top-left corner, outside the card's curve, and a blank strip.
        clickFrame(origin.x + 2, origin.y + 2, data.button)
        clickFrame(origin.x + 6, origin.y + card.height / 2, data.button)
        compare(window.loginDialog, true)
        clickFrame(origin.x - 2, origin.y + card.height / 2, data.button)
        compare(window.loginDialog, data.button !== Qt.LeftButton)
    }

    function test_modalToastsAreForwarded() {
        window.openLogin()
        clickItem(auth("loginView/loginButton"))
        compare(window.toastText, "请输入正确的 11 位手机号")
        compare(window.toastWarning, true)
        compare(window.loginDialog, true)
    }

    function test_registrationToast() {
        var phone = "13912345670"
        window.openLogin()
        clickItem(auth("loginView/registerLink"))
        typeInto("registerView/phoneField", phone)
        clickItem(auth("registerView/codeField/actionButton"))
        tryCompare(window, "toastText", "验证码已发送", 10000)
        compare(window.toastWarning, false)
        typeInto("registerView/codeField", "123456")
        typeInto("registerView/passwordField", "newuser7")
        typeInto("registerView/confirmField", "newuser7")
        auth("registerView").agree = true
        clickItem(auth("registerView/registerButton"))
        tryCompare(window, "loginDialog", false, 10000)
        compare(window.toastText, "注册成功，已自动登录并赠送 3 天 VIP 体验")
        compare(window.toastWarning, false)
        compare(globalData.userPhone, phone)
    }

    function test_passwordResetKeepsTheModalOpen() {
        var resets = createTemporaryObject(spyComponent, testCase, { target: passportApi, signalName: "passwordResetSucceeded" })
        window.openLogin()
        clickItem(auth("loginView/passwordTab"))
        typeInto("loginView/phoneField", fakeService.demoPhone)
        clickItem(auth("loginView/forgotLink"))
        compare(auth("forgotView/phoneField").text, fakeService.demoPhone)
        typeInto("forgotView/codeField", fakeService.demoSmsCode)
        typeInto("forgotView/passwordField", "changed77")
        typeInto("forgotView/confirmField", "changed77")
        clickItem(auth("forgotView/submitButton"))
        tryCompare(window, "toastText", "密码修改成功，请使用新密码登录", 10000)
        compare(window.toastWarning, false)
        compare(window.loginDialog, true)
        compare(item("authModal").loginByPassword, true)
        verify(auth("loginView").visible)
        compare(auth("loginView").phoneText, fakeService.demoPhone)

        resets.clear()
        passportApi.resetPassword(fakeService.demoPhone, fakeService.demoSmsCode,
                                  fakeService.demoPassword, fakeService.demoPassword)
        resets.wait(10000)
    }
}
