import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Vessin

// The status bar, the account menu with its outside-click layer, popup
// placement and sign-out, over the real backend and the fake service.
TestCase {
    id: testCase
    name: "Account"
    when: windowShown

    property var journal: []

    Component {
        id: mainComponent
        Main {}
    }

    // Stand-ins for the title bar's account chip and the rail's avatar (and a
    // rail tab), placed where those controls sit in the frame.
    Component {
        id: openerComponent
        Rectangle {
            property string source: "title-account"
            property var target
            property int clicks: 0
            property int presses: 0
            color: "#3350aaff"
            MouseArea {
                anchors.fill: parent
                onPressed: parent.presses++
                onClicked: {
                    parent.clicks++
                    if (parent.target)
                        parent.target.toggleAccountMenu(parent, parent.source)
                }
            }
        }
    }

    // A combo box of a page, beneath the frame's popup layers.
    Component {
        id: comboComponent
        ComboBox {
            model: ["国服", "亚服", "美服"]
        }
    }

    Connections {
        id: journalConnections
        enabled: false
        target: singBoxManager
        function onStopRequested() {
            testCase.note("stop")
        }
    }

    Connections {
        enabled: journalConnections.enabled
        target: rechargeApi
        function onSessionChanged() {
            testCase.note("recharge")
        }
    }

    Connections {
        enabled: journalConnections.enabled
        target: globalData
        function onAccountChanged() {
            testCase.note("account loggedIn=" + globalData.loggedIn)
        }
    }

    // Each entry also says whether the sign-in token was still stored.
    function note(what) {
        journal = journal.concat([what + " token=" + harness.hasSetting("auth/token")])
    }

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
    }

    function cleanup() {
        journalConnections.enabled = false
        singBoxManager.stop()
        tryCompare(singBoxManager, "running", false, 10000)
        signOut()
    }

    function signIn(autoLogin) {
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, !!autoLogin)
        tryCompare(globalData, "loggedIn", true, 10000)
    }

    function signOut() {
        if (!globalData.loggedIn)
            return
        passportApi.clearSession()
        rechargeApi.clearSession()
        globalData.clearSessionData()
    }

    function createWindow() {
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        return window
    }

    function child(parent, name) {
        var found = findChild(parent, name)
        verify(found, name)
        return found
    }

    function frameOf(window) {
        return child(window.contentItem, "appFrame")
    }

    function opener(window, x, y, width, height, source) {
        return createTemporaryObject(openerComponent, frameOf(window),
                                     { x: x, y: y, width: width, height: height, source: source, target: window })
    }

    // The menu's own lines since the count-th entry (backend trace lines of
    // the sign-in's follow-up loads may come in between).
    function textsSince(window, count) {
        return window.singBoxLogs.slice(count).map(function(entry) { return entry.text }).filter(function(text) {
            return text.indexOf("用户中心") >= 0 || text.indexOf("未登录") >= 0
        })
    }

    function withoutPerfTiming(texts) {
        return texts.map(function(text) { return text.replace(/click-to-next-event=\d+ms/, "click-to-next-event=Nms") })
    }

    function test_statusBar() {
        var window = createWindow()
        var bar = child(window.contentItem, "statusBar")
        waitForRendering(window.contentItem)
        compare(bar.y, 806)
        compare(bar.height, 30)
        compare(bar.radius, 14)
        compare(child(bar, "statusStateText").text, "未加速 · 双链路引擎待命")
        compare(child(bar, "statusNodeText").text, "推荐节点：华东 · 上海电信 BGP-3")
        compare(child(bar, "statusNodeText").x, 268)
        compare(child(bar, "statusLatencyText").text, "未连接延时  " + window.displayedLatency + " ms")
        compare(child(bar, "statusLossText").text, "丢包  0.0%")
        verify(/^\d\d:\d\d$/.test(child(bar, "clockText").text))
        var clock = child(bar, "clockTimer")
        compare(clock.interval, 30000)
        compare(clock.repeat, true)
        compare(clock.running, true)
        compare(clock.triggeredOnStart, false)
        verify(Qt.colorEqual(bar.color, "#0affffff"))
        window.dawn = true
        verify(Qt.colorEqual(bar.color, "#5b182338"))
        window.dawn = false

        window.selectedGame = { id: "g1", name: "测试游戏" }
        window.server = "华东一区"
        window.boosting = true
        compare(child(bar, "statusStateText").text, "加速中 · 测试游戏 · 华东一区")
        compare(child(bar, "statusNodeText").text, "专线节点：华东 · 上海电信 BGP-3")
        compare(child(bar, "statusLatencyText").text, "连接延时  " + window.boostedLatency + " ms")
        window.boosting = false
    }

    function test_accountFields_data() {
        return [
            { tag: "vip_num from the sign-in", points: 0, vip: 7, membership: {}, vipNum: 7,
              status: "VIP · 序号 7", type: "会员类型：尊享会员", expiry: "有效期：到期时间未知" },
            { tag: "vipNum behind a zero vip_num", points: 15, vip: 0, membership: { vip_num: 0, vipNum: 5, is_vip: true, vip_type: "monthly" },
              vipNum: 5, status: "VIP · 序号 5", type: "会员类型：月卡会员", expiry: "有效期：到期时间未知" },
            { tag: "sign-in number behind a zero vip_num", points: 0, vip: 3, membership: { vip_num: 0, is_vip: false },
              vipNum: 3, status: "VIP · 序号 3", type: "会员类型：尊享会员", expiry: "有效期：未开通" },
            { tag: "no membership", points: 0, vip: 0, membership: {}, vipNum: 0,
              status: "普通用户", type: "会员类型：—", expiry: "有效期：未开通" },
            { tag: "vip 12", points: 1200, vip: 12, membership: {}, vipNum: 12,
              status: "VIP · 序号 12", type: "会员类型：尊享会员", expiry: "有效期：到期时间未知" },
            { tag: "service text shown as it came", points: 0, vip: 2,
              membership: { is_vip: true, vip_expire_at: 1893499200, remaining_days: "<b>9</b>" }, vipNum: 2,
              status: "VIP · 序号 2", type: "会员类型：尊享会员", expiry: "有效期：2030-01-01 到期 · 剩余 <b>9</b> 天" }
        ]
    }

    function test_accountFields(data) {
        fakeService.setDemoAccount(data.points, data.vip, data.membership)
        var window = createWindow()
        signIn()
        tryCompare(window, "vipNum", data.vipNum, 10000)
        compare(window.userName, "138****8000")
        compare(window.points, data.points)
        var popup = child(window.contentItem, "accountPopup")
        compare(child(popup, "accountLine").text, "账号：138****8000")
        var status = child(popup, "membershipStatus")
        compare(status.text, data.status)
        verify(Qt.colorEqual(status.color, data.vipNum > 0 ? "#d6ae55" : window.ink2))
        verify(Qt.colorEqual(child(popup, "membershipRow").color, data.vipNum > 0 ? "#25f0e2b3" : "#12e6eefa"))
        compare(child(popup, "membershipTypeLine").text, data.type)
        compare(child(popup, "membershipExpiryLine").text, data.expiry)
        compare(child(popup, "membershipExpiryLine").textFormat, Text.PlainText)
        compare(child(popup, "pointsLine").text, "积分余额：" + data.points)
        fakeService.setDemoAccount(1200, 0, {})
    }

    function test_accountMenuFromTheChip() {
        signIn()
        var window = createWindow()
        waitForRendering(window.contentItem)
        var chip = opener(window, 1015, 8, 165, 30, "title-account")
        var popup = child(window.contentItem, "accountPopup")
        var before = window.singBoxLogs.length
        harness.startMessageCapture()
        mouseClick(chip)
        compare(window.accountMenu, true)
        compare(popup.visible, true)
        compare(popup.x, 948)
        compare(popup.y, 46)
        tryVerify(function() { return textsSince(window, before).length >= 4 }, 5000)
        var info = harness.capturedMessages("info")
        harness.stopMessageCapture()
        compare(withoutPerfTiming(textsSince(window, before)), [
            "[UI] 用户中心点击 source=title-account loggedIn=true before=false",
            "[PERF] 用户中心 visible=true",
            "[UI] 用户中心状态 accountMenu=true",
            "[PERF] 用户中心 click-to-next-event=Nms visible=true"
        ])
        verify(info.indexOf("[UI] 用户中心状态 accountMenu=true") >= 0)
        compare(info.filter(function(text) { return text.indexOf("[PERF] 用户中心") === 0 }), [])
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "account-popup", window, "dawn"))

        // A second click on the chip reaches it through the outside-click layer and closes the menu.
        before = window.singBoxLogs.length
        mouseClick(chip)
        compare(chip.clicks, 2)
        compare(window.accountMenu, false)
        tryVerify(function() { return textsSince(window, before).length >= 4 }, 5000)
        compare(withoutPerfTiming(textsSince(window, before)), [
            "[UI] 用户中心点击 source=title-account loggedIn=true before=true",
            "[PERF] 用户中心 visible=false",
            "[UI] 用户中心状态 accountMenu=false",
            "[PERF] 用户中心 click-to-next-event=Nms visible=false"
        ])
        compare(popup.visible, false)
    }

    function test_accountMenuMovesToTheAvatar() {
        signIn()
        var window = createWindow()
        waitForRendering(window.contentItem)
        var chip = opener(window, 1015, 8, 165, 30, "title-account")
        var avatar = opener(window, 30, 754, 34, 34, "rail-avatar")
        var popup = child(window.contentItem, "accountPopup")
        mouseClick(chip)
        compare(window.accountMenu, true)
        var before = window.singBoxLogs.length
        mouseClick(avatar)
        compare(avatar.clicks, 1)
        compare(window.accountMenu, true)
        compare(window.accountMenuSource, "rail-avatar")
        compare(window.accountMenuAnchor, avatar)
        compare(popup.x, 74)
        compare(popup.y, 612)
        compare(textsSince(window, before).slice(0, 4), [
            "[PERF] 用户中心 visible=false",
            "[UI] 用户中心点击 source=rail-avatar loggedIn=true before=false",
            "[PERF] 用户中心 visible=true",
            "[UI] 用户中心状态 accountMenu=true"
        ])
    }

    function test_outsideClickReachesTheControlBeneath() {
        signIn()
        var window = createWindow()
        waitForRendering(window.contentItem)
        var chip = opener(window, 1015, 8, 165, 30, "title-account")
        var tab = opener(window, 10, 200, 74, 60, "")
        tab.target = null
        mouseClick(chip)
        compare(window.accountMenu, true)
        // The press is kept by the layer; the completed click closes the menu and reaches the tab.
        mousePress(tab)
        compare(tab.presses, 0)
        mouseRelease(tab)
        compare(window.accountMenu, false)
        compare(tab.clicks, 1)
        // The popup's body takes no clicks: a click on it counts as outside.
        mouseClick(chip)
        mouseClick(child(window.contentItem, "accountPopup"), 100, 20)
        compare(window.accountMenu, false)
    }

    // A click outside the account menu or a home popup closes it and reaches
    // the control beneath whatever it is: the home search field takes the
    // focus, a combo box opens its list. The press alone reaches nothing.
    function test_outsideClickReachesFieldsAndComboBoxes_data() {
        return [
            { tag: "account menu, search field", open: "accountMenu", target: "field" },
            { tag: "server popup, search field", open: "serverMenu", target: "field" },
            { tag: "account menu, combo box", open: "accountMenu", target: "combo" },
            { tag: "mode popup, combo box", open: "modeMenu", target: "combo" }
        ]
    }

    function test_outsideClickReachesFieldsAndComboBoxes(data) {
        var window = createWindow()
        waitForRendering(window.contentItem)
        var target = data.target === "field"
                ? child(window.contentItem, "homeSearch")
                : createTemporaryObject(comboComponent, frameOf(window), { x: 600, y: 300, width: 160 })
        var taken = function() { return data.target === "field" ? target.activeFocus : target.popup.visible }
        waitForRendering(window.contentItem)
        window[data.open] = true
        verify(!taken())
        mousePress(target, target.width / 2, target.height / 2)
        verify(!taken(), "the press stays with the layer")
        compare(window[data.open], true)
        mouseRelease(target, target.width / 2, target.height / 2)
        compare(window[data.open], false)
        verify(taken(), "the click reached the " + data.target)
        if (data.target === "field") {
            keyClick(Qt.Key_A)
            compare(target.text, "a")
        }
    }

    function test_signedOutOpenerOpensTheSignIn() {
        var window = createWindow()
        var avatar = opener(window, 30, 754, 34, 34, "rail-avatar")
        window.logDialog = true
        var before = window.singBoxLogs.length
        // The modal mask covers the opener while the run log is open: call
        // what its click calls.
        window.toggleAccountMenu(avatar, "rail-avatar")
        compare(window.loginDialog, true)
        compare(window.logDialog, false)
        compare(window.accountMenu, false)
        wait(50)
        compare(textsSince(window, before), [
            "[UI] 用户中心点击 source=rail-avatar loggedIn=false before=false",
            "[UI] 未登录，打开登录窗口"
        ])
    }

    function test_popupY_data() {
        return [
            { tag: "fits below", top: 600, height: 38, popup: 112, expected: 646 },
            { tag: "opens above", top: 600, height: 38, popup: 210, expected: 382 },
            { tag: "fits neither way", top: 100, height: 38, popup: 700, expected: 8 }
        ]
    }

    function test_popupY(data) {
        var window = createWindow()
        var anchor = opener(window, 300, data.top, 120, data.height, "")
        compare(window.popupY(anchor, data.popup), data.expected)
    }

    function test_popupClampedInTheExpandedFrame() {
        signIn()
        var window = createWindow()
        window.showMaximized()
        tryCompare(window, "expandedLayout", true)
        tryCompare(window.contentItem, "width", 1920)
        var frame = frameOf(window)
        var chip = opener(window, frame.width - 20, 8, 165, 30, "title-account")
        mouseClick(chip, 5, 5)
        var popup = child(window.contentItem, "accountPopup")
        compare(popup.x, frame.width - 232 - 8)
        compare(child(window.contentItem, "statusBar").radius, 0)
    }

    function test_signOutWhileIdle() {
        signIn()
        var window = createWindow()
        var chip = opener(window, 1015, 8, 165, 30, "title-account")
        mouseClick(chip)
        journal = []
        journalConnections.enabled = true
        mouseClick(child(window.contentItem, "logoutArea"))
        compare(window.accountMenu, false)
        compare(window.toastText, "已退出登录，加速通道已关闭")
        compare(window.toastWarning, true)
        compare(window.loggedIn, false)
        compare(window.line, "登录后加载线路")
        // Nothing runs, so nothing is stopped.
        compare(journal, ["recharge token=false", "account loggedIn=false token=false"])
    }

    function test_signOutWhileAccelerating() {
        if (!harness.privateNetwork())
            skip("the engine's routes need a network namespace of the test's own (run as root)")
        signIn(true)
        verify(harness.hasSetting("auth/token"))
        var window = createWindow()
        window.chooseGame(window.allKnownGames[0])
        tryCompare(window, "gameDetailLoading", false, 10000)
        tryVerify(function() { return window.selectedRouteConfig().length > 0 }, 10000)
        window.pendingBoostGame = window.currentGame
        singBoxManager.setRouteIpList(window.gameIpList(window.currentGame))
        verify(singBoxManager.prepareRuntimeConfig(window.selectedRouteConfig()))
        verify(singBoxManager.start())
        tryCompare(window, "boosting", true, 20000)

        var chip = opener(window, 1015, 8, 165, 30, "title-account")
        mouseClick(chip)
        journal = []
        journalConnections.enabled = true
        mouseClick(child(window.contentItem, "logoutArea"))
        // In this order: the engine, the passport session, the purchase
        // session, the store; the store's accountChanged stops the engine once more.
        compare(journal, ["stop token=true", "recharge token=false", "account loggedIn=false token=false",
                          "stop token=false"])
        compare(window.boosting, false)
        var bar = child(window.contentItem, "statusBar")
        compare(child(bar, "statusStateText").text, "未加速 · 双链路引擎待命")
        compare(child(bar, "statusLatencyText").text, "未连接延时  " + window.disconnectedLatency + " ms")
        compare(window.toastText, "已退出登录，加速通道已关闭")
        compare(window.pendingBoostGame.id, "")
        compare(window.nodes.length, 0)
        // The engine's own stop notice follows and replaces the sign-out toast.
        tryCompare(singBoxManager, "running", false, 10000)
        tryCompare(window, "toastText", "加速已停止，通道已释放", 5000)
    }
}
