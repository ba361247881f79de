import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit

// The leader join panel in its place on the purchase page (group mode, leader method), over
// the program's client and store against the fake service.
Item {
    id: scene
    width: 1218
    height: 1400

    TestCase {
        id: testCase
        name: "LeaderJoinPage"
        when: windowShown

        Component {
            id: hostComponent
            RechargePageHost {
                height: 1400
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        SignalSpy { id: createdSpy; target: rechargeApi; signalName: "leaderTeamCreated" }
        SignalSpy { id: loadedSpy; target: rechargeApi; signalName: "leaderTeamDetailLoaded" }
        SignalSpy { id: failedSpy; target: rechargeApi; signalName: "requestFailed" }

        property var toasts: null

        function init() {
            createdSpy.clear()
            loadedSpy.clear()
            failedSpy.clear()
        }

        function cleanup() {
            fakeService.clearFaults()
            tryCompare(rechargeApi, "busy", false, 10000)
        }

        function cleanupTestCase() {
            signOut()
        }

        function signIn() {
            if (!globalData.loggedIn) {
                passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
                tryCompare(globalData, "loggedIn", true, 10000)
            }
            tryCompare(rechargeApi, "busy", false, 10000)
        }

        function signOut() {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }

        // The page switched to the leader method by its own cells, and its panel.
        function createHost() {
            const host = createTemporaryObject(hostComponent, scene)
            verify(host)
            toasts = createTemporaryObject(spyComponent, testCase, { target: host.page, signalName: "toastRequested" })
            waitForRendering(host)
            mouseClick(findChild(host.page, "modeCell_group"))
            // The method cells appear with the group mode; the page's column places them later.
            mouseClick(Kit.laidOut(testCase, findChild(findChild(host.page, "groupMethodSelector"), "methodCell_leader")))
            const panel = findChild(host.page, "leaderJoinPanel")
            verify(panel.visible)
            waitForRendering(host)
            return { page: host.page, panel: panel }
        }

        function createTeam() {
            rechargeApi.createLeaderTeam(globalData.userId, { product_id: 3005, node_type_id: 2, country_id: 13, member_count: 5 })
            createdSpy.wait(10000)
            tryCompare(rechargeApi, "busy", false, 10000)
            return createdSpy.signalArguments[createdSpy.count - 1][0]
        }

        function lastDetailBody() {
            const requests = fakeService.requestsTo("/api/pintuan/group/detail")
            verify(requests.length > 0)
            return requests[requests.length - 1].body
        }

        function typeAndQuery(host, text) {
            const input = findChild(host.panel, "codeInput")
            input.remove(0, input.length)
            input.insert(0, text)
            mouseClick(Kit.laidOut(testCase, findChild(host.panel, "queryButton")))
        }

        function lastToast() {
            return [toasts.signalArguments[toasts.count - 1][0], toasts.signalArguments[toasts.count - 1][1]]
        }

        function test_codeIsTrimmedAndUpperCased() {
            signIn()
            const host = createHost()
            fakeService.clearRequests()
            typeAndQuery(host, "  tzz9k ")
            failedSpy.wait(10000)
            compare(host.page.leaderTeamCode, "TZZ9K")
            compare(lastDetailBody().team_code, "TZZ9K")
            verify(!lastDetailBody().hasOwnProperty("team_id"))
            compare(failedSpy.signalArguments[0][0], "leader_team_detail")
            // The field shows the normalised code; the panel stays a query.
            compare(findChild(host.panel, "codeInput").text, "TZZ9K")
            verify(!host.panel.teamReady)
        }

        function test_readyFollowsTheRepliesOfTheQueriedCode() {
            signIn()
            const team = createTeam()
            const other = createTeam()
            const host = createHost()
            const panel = host.panel
            // The store holds the team created last, of another code than any queried here.
            verify(!panel.teamReady)
            fakeService.clearRequests()
            typeAndQuery(host, " " + team.team_code.toLowerCase() + " ")
            // One of the user's own teams: asked for by its id.
            loadedSpy.wait(10000)
            compare(lastDetailBody().team_id, team.team_id)
            tryCompare(panel, "teamReady", true)
            compare(panel.height, 706)
            // A team of another code reaching the store (the leader centre's look-up) hides it.
            rechargeApi.loadLeaderTeamDetail(globalData.userId, other.team_code, 0)
            loadedSpy.wait(10000)
            tryCompare(panel, "teamReady", false)
            compare(panel.height, 142)
            // Querying it again shows it; a query of another code hides it at once, and its
            // failure leaves it hidden.
            typeAndQuery(host, team.team_code)
            loadedSpy.wait(10000)
            tryCompare(panel, "teamReady", true)
            fakeService.failWithStatus("/api/pintuan/group/detail", 500)
            typeAndQuery(host, "TNONE1")
            verify(!panel.teamReady)
            failedSpy.wait(10000)
            verify(!panel.teamReady)
            compare(globalData.leaderTeamDetail.team_code, team.team_code)
        }

        function test_replyOfAnotherCodeStaysHidden() {
            signIn()
            const host = createHost()
            fakeService.answerWithRawBody("/api/pintuan/group/detail",
                JSON.stringify({ code: 1, msg: "ok", data: { team: { team_code: "TOTHER", team_id: 9001 } } }))
            typeAndQuery(host, "tasked")
            loadedSpy.wait(10000)
            compare(globalData.leaderTeamDetail.team_code, "TOTHER")
            compare(host.page.leaderTeamCode, "TASKED")
            verify(!host.panel.teamReady)
        }

        function test_gameChoiceSeatAndCopies() {
            signIn()
            const team = createTeam()
            const host = createHost()
            const panel = host.panel
            typeAndQuery(host, team.team_code)
            loadedSpy.wait(10000)
            tryCompare(panel, "teamReady", true)
            compare(panel.gameOptions().map(option => option.value),
                    ["com.vessin.demo.starvoyage", "com.vessin.demo.pixelsiege", "com.vessin.demo.frostarena"])
            const combo = findChild(panel, "gameCombo")
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            const list = combo.popup.contentItem
            tryVerify(function() { return list.itemAtIndex(1) !== null })
            mouseClick(list.itemAtIndex(1))
            compare(host.page.leaderGameId, "com.vessin.demo.pixelsiege")
            compare(findChild(panel, "gameComboText").text, "Pixel Siege")
            compare(findChild(panel, "slotFooter").text, "你的坑位 · 01 · 已选择游戏 · 支付后锁定位")
            // Querying again, even the same code, drops the choice.
            typeAndQuery(host, team.team_code)
            compare(host.page.leaderGameId, "")
            compare(findChild(panel, "gameComboText").text, "请选择游戏")
            loadedSpy.wait(10000)
            mouseClick(Kit.laidOut(testCase, findChild(panel, "copyCodeButton")))
            compare(lastToast(), ["团码已复制", false])
            compare(harness.clipboardText(), team.team_code)
            const before = toasts.count
            mouseClick(Kit.laidOut(testCase, findChild(panel, "copyLinkButton")))
            compare(toasts.count, before)
            mouseClick(Kit.laidOut(testCase, findChild(panel, "leaveButton")))
            compare(lastToast(), ["退出当前团功能暂未开放", true])
            verify(panel.teamReady)
        }

        // The team the service sends back, as it stands.
        function answerTeam(team) {
            fakeService.answerWithRawBody("/api/pintuan/group/detail",
                                          JSON.stringify({ code: 1, msg: "ok", data: { team: team } }))
        }

        // A code the service sends with blanks around it is the queried team, for the panel and
        // for the checkout alike.
        function test_panelAndCheckoutAgreeOnTheTeam() {
            signIn()
            const host = createHost()
            answerTeam({ team_code: " TQX7 ", team_id: 9101, available_games: [{ package_name: "com.a", title: "A" }] })
            typeAndQuery(host, "tqx7")
            loadedSpy.wait(10000)
            tryCompare(host.panel, "teamReady", true)
            verify(host.page.leaderTeamReady)
            compare(findChild(host.page, "totalSummary").text, "已选团长团席位")
            answerTeam({ team_code: "TQX8", team_id: 9102 })
            typeAndQuery(host, "TQX7")
            loadedSpy.wait(10000)
            tryCompare(host.panel, "teamReady", false)
            verify(!host.page.leaderTeamReady)
            compare(findChild(host.page, "totalSummary").text, "请先查询拼团")
        }

        // The game box by keys: with the list open the arrows move the highlight and Enter takes
        // it; with the list closed an arrow onto a game already taken is refused, and the box
        // keeps showing the game that the seat order carries.
        function test_gameBoxByKeys() {
            signIn()
            const host = createHost()
            const panel = host.panel
            const page = host.page
            answerTeam({ team_code: "TKEY1", team_id: 9103, join_payload: { product_id: 3005 },
                         available_games: [{ package_name: "com.a", title: "游戏甲" },
                                           { package_name: "com.b", title: "已被选走的游戏", available: false },
                                           { package_name: "com.c", title: "游戏丙" }] })
            typeAndQuery(host, "TKEY1")
            loadedSpy.wait(10000)
            tryCompare(panel, "teamReady", true)
            waitForRendering(panel)
            const combo = findChild(panel, "gameCombo")
            const shown = findChild(panel, "gameComboText")
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            verify(combo.activeFocus)
            keyClick(Qt.Key_Down)
            compare(combo.highlightedIndex, 0)
            keyClick(Qt.Key_Return)
            tryCompare(combo.popup, "opened", false)
            compare(page.leaderGameId, "com.a")
            compare(shown.text, "游戏甲")
            // Closed: the next game is taken, so the choice and the box stay on the first one.
            keyClick(Qt.Key_Down)
            compare(page.leaderGameId, "com.a")
            compare(combo.currentIndex, 0)
            compare(shown.text, "游戏甲")
            // Open: the highlight passes the taken game; Escape closes without a choice.
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(combo.highlightedIndex, 2)
            keyClick(Qt.Key_Escape)
            tryCompare(combo.popup, "opened", false)
            compare(page.leaderGameId, "com.a")
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(combo.popup, "opened", false)
            compare(page.leaderGameId, "com.c")
            compare(shown.text, "游戏丙")
            // The seat order carries the game the box shows.
            page.agreed = true
            fakeService.clearRequests()
            mouseClick(Kit.laidOut(testCase, findChild(page, "payButton")))
            tryVerify(function () {
                return fakeService.requestsTo("/api/pintuan/leader/join/order/create").length === 1
            }, 10000)
            const body = fakeService.requestsTo("/api/pintuan/leader/join/order/create")[0].body
            compare(body.package_name, panel.gameOptions()[combo.currentIndex].value)
            compare(body.package_name, "com.c")
            tryCompare(rechargeApi, "busy", false, 10000)
            page.paymentOpened = false
        }

        function test_signedOutQueryAsksForSignIn() {
            signOut()
            const host = createHost()
            const login = createTemporaryObject(spyComponent, testCase, { target: host.page, signalName: "loginRequested" })
            fakeService.clearRequests()
            typeAndQuery(host, "")
            compare(login.count, 1)
            compare(lastToast(), ["请先登录后查询团长团", true])
            compare(fakeService.requestsTo("/api/pintuan/group/detail").length, 0)
        }
    }
}
