import QtQuick
import QtTest
import Vessin
import ".."
import "RechargeTestKit.js" as Kit

// The leader centre over the program's purchase client and store against the fake service:
// opening a team, the teams list, copying a code and buying a seat by the team's code.
Item {
    id: scene
    width: 1100
    height: 700

    TestCase {
        id: testCase
        name: "LeaderCenterService"
        when: windowShown

        Component {
            id: pageComponent
            ThemeBackdrop {
                id: page
                property alias dialog: centre
                width: 1100
                height: 700

                LeaderCenterDialog {
                    id: centre
                    anchors.fill: parent
                    opened: true
                    api: rechargeApi
                    dataStore: globalData
                    guid: globalData.userId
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

        property var toasts: null

        // Spies on the program's client live as long as the client: a temporary spy that is
        // being destroyed would still hear the client's next signal.
        SignalSpy { id: createdSpy; target: rechargeApi; signalName: "leaderTeamCreated" }
        SignalSpy { id: loadedSpy; target: rechargeApi; signalName: "leaderTeamDetailLoaded" }
        SignalSpy { id: orderSpy; target: rechargeApi; signalName: "orderCreated" }
        SignalSpy { id: failedSpy; target: rechargeApi; signalName: "requestFailed" }

        function init() {
            createdSpy.clear()
            loadedSpy.clear()
            orderSpy.clear()
            failedSpy.clear()
        }

        function spyOnDialog(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        function signIn() {
            if (!globalData.loggedIn) {
                passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
                tryCompare(globalData, "loggedIn", true, 10000)
            }
            if (!globalData.leaderEntry.is_leader) {
                rechargeApi.loadLeaderEntry(globalData.userId)
                tryVerify(function() { return !!globalData.leaderEntry.is_leader }, 10000)
            }
            tryCompare(rechargeApi, "busy", false, 10000)
        }

        function createCentre() {
            const page = createTemporaryObject(pageComponent, scene)
            verify(page)
            toasts = spyOnDialog(page.dialog, "toastRequested")
            waitForRendering(page)
            return page
        }

        function part(page, name) {
            const item = findChild(page.dialog, name)
            verify(item, name)
            return item
        }

        function named(item, name) {
            const found = []
            const walk = function(node) {
                for (let i = 0; i < node.children.length; ++i) {
                    if (node.children[i].objectName === name)
                        found.push(node.children[i])
                    walk(node.children[i])
                }
            }
            walk(item)
            return found
        }

        function toastTexts() {
            const texts = []
            for (let i = 0; i < toasts.count; ++i)
                texts.push(toasts.signalArguments[i][0])
            return texts
        }

        function lastBody(path) {
            const requests = fakeService.requestsTo(path)
            verify(requests.length > 0, path)
            return requests[requests.length - 1].body
        }

        function createTeamThroughTheDialog(page) {
            const created = createdSpy
            mouseClick(part(page, "createButton"))
            created.wait(10000)
            return created.signalArguments[created.count - 1][0]
        }

        function cleanup() {
            fakeService.clearFaults()
        }

        function cleanupTestCase() {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }

        function test_createListAndCopy() {
            signIn()
            const page = createCentre()
            const dialog = page.dialog
            compare(dialog.section, "create")
            compare([dialog.selectedLine, dialog.selectedRegion, dialog.selectedSize], ["1", "11", 2])
            fakeService.clearRequests()
            const team = createTeamThroughTheDialog(page)
            const body = lastBody("/api/pintuan/leader/create")
            compare([body.product_id, body.node_type_id, body.country_id, body.member_count, body.guid],
                    [3001, 1, 11, 2, globalData.userId])
            compare(dialog.section, "teams")
            compare(dialog.selectedTeamCode, team.team_code)
            verify(toastTexts().indexOf("团长团创建成功") >= 0)
            // The client reloads the leader's teams; the new team heads the list.
            tryVerify(function() { return globalData.leaderTeams.length > 0
                                   && globalData.leaderTeams[0].team_code === team.team_code }, 10000)
            const list = part(page, "teamList")
            tryVerify(function() { return list.count === globalData.leaderTeams.length })
            const row = list.itemAtIndex(0)
            compare(findChild(row, "teamCodeText").text, "团码：" + team.team_code)
            compare(findChild(row, "teamSeats").text, "0/2 人")
            compare(findChild(row, "teamStatus").text, "组团中")
            mouseClick(findChild(row, "copyCodeButton"))
            compare(toastTexts()[toasts.count - 1], "团码已复制")
            compare(toasts.signalArguments[toasts.count - 1][1], false)
            compare(harness.clipboardText(), team.team_code)
        }

        function test_busyClientHoldsTheCreateButton() {
            signIn()
            const page = createCentre()
            const button = part(page, "createButton")
            fakeService.delayAnswers("/api/pintuan/leader/create", 1500)
            const created = createdSpy
            mouseClick(button)
            compare(button.text, "正在创建…")
            compare(button.opacity, 0.45)
            mouseClick(button)
            created.wait(10000)
            tryCompare(rechargeApi, "busy", false, 10000)
            compare(created.count, 1)
            compare(button.text, "确认开团")
        }

        function test_queryAndBuyASeat() {
            signIn()
            const page = createCentre()
            const dialog = page.dialog
            const team = createTeamThroughTheDialog(page)
            tryCompare(rechargeApi, "busy", false, 10000)
            mouseClick(named(part(page, "tabs"), "tab_join")[0])
            fakeService.clearRequests()
            // Typed in lower case with blanks: one of the user's own teams, asked for by its id.
            const loaded = loadedSpy
            part(page, "teamCodeInput").text = "  " + team.team_code.toLowerCase() + " "
            // The join section was hidden until now: its column places the button on its next polish.
            mouseClick(Kit.laidOut(testCase, part(page, "queryButton")))
            loaded.wait(10000)
            compare(lastBody("/api/pintuan/group/detail").team_id, team.team_id)
            compare(dialog.selectedTeamCode, team.team_code)
            tryCompare(part(page, "teamDetails"), "visible", true)
            waitForRendering(page)
            compare(part(page, "teamDetails").text, "团长团 · 团码 " + team.team_code + " · 剩余 — 席")
            const chips = named(part(page, "joinGamesFlow"), "joinGameChip")
            compare(chips.map(chip => chip.text), ["星海远征", "Pixel Siege", "Frost Arena"])
            mouseClick(chips[1])
            compare(dialog.selectedGameId, "com.vessin.demo.pixelsiege")
            const created = orderSpy
            mouseClick(Kit.laidOut(testCase, part(page, "buyButton")))
            created.wait(10000)
            compare(created.signalArguments[0][0], "leader_join")
            const body = lastBody("/api/pintuan/leader/join/order/create")
            compare(body.team_code, team.team_code)
            compare(body.package_name, "com.vessin.demo.pixelsiege")
            compare(body.product_id, 3001)
            verify(!body.hasOwnProperty("game_id"))
        }

        // After a failed look-up the centre still shows the earlier team: its seat must not be
        // bought under the newly typed code.
        function test_failedQueryKeepsTheEarlierTeamFromBeingBought() {
            signIn()
            const page = createCentre()
            const dialog = page.dialog
            const team = createTeamThroughTheDialog(page)
            tryCompare(rechargeApi, "busy", false, 10000)
            dialog.section = "join"
            const loaded = loadedSpy
            part(page, "teamCodeInput").text = team.team_code
            mouseClick(Kit.laidOut(testCase, part(page, "queryButton")))
            loaded.wait(10000)
            waitForRendering(page)
            mouseClick(named(part(page, "joinGamesFlow"), "joinGameChip")[0])
            fakeService.failWithStatus("/api/pintuan/group/detail", 500)
            const failed = failedSpy
            part(page, "teamCodeInput").text = "TZZZZZ"
            mouseClick(part(page, "queryButton"))
            failed.wait(10000)
            compare(failed.signalArguments[0][0], "leader_team_detail")
            tryCompare(rechargeApi, "busy", false, 10000)
            compare(dialog.selectedTeamCode, "TZZZZZ")
            compare(globalData.leaderTeamDetail.team_code, team.team_code)
            dialog.selectedGameId = "com.vessin.demo.starvoyage"
            fakeService.clearRequests()
            mouseClick(part(page, "buyButton"))
            compare(toastTexts()[toasts.count - 1], "请先查询团长团")
            wait(200)
            compare(fakeService.requestsTo("/api/pintuan/leader/join/order/create").length, 0)
        }

        // The leader's teams come as the first page of 20, newest first.
        function test_teamsListShowsTheFirstPage() {
            signIn()
            const guid = globalData.userId
            const created = createdSpy
            for (let i = 0; i < 22; ++i) {
                rechargeApi.createLeaderTeam(guid, { product_id: 3002, node_type_id: 1, country_id: 11, member_count: 3 })
                tryCompare(created, "count", i + 1, 10000)
            }
            tryCompare(rechargeApi, "busy", false, 10000)
            const newest = created.signalArguments[21][0].team_code
            tryVerify(function() { return globalData.leaderTeams.length === 20
                                   && globalData.leaderTeams[0].team_code === newest }, 10000)
            const request = lastBody("/api/pintuan/leader/teams")
            compare([request.page, request.page_size], [1, 20])
            const page = createCentre()
            page.dialog.section = "teams"
            const list = part(page, "teamList")
            compare(list.count, 20)
            compare(findChild(list.itemAtIndex(0), "teamCodeText").text, "团码：" + newest)
            verify(list.contentHeight > list.height)
            compare(findChild(list.itemAtIndex(0), "teamSeats").text, "0/3 人")
        }

        // A null entry of the service's team list shows as a team without data, without a
        // script error.
        function test_nullTeamIsARowWithoutData() {
            signIn()
            fakeService.answerWithRawBody("/api/pintuan/leader/teams", JSON.stringify({ code: 1, msg: "ok", data: {
                items: [null, { name: "周末车队", team_code: "TN1", paid_member_count: 1, member_count: 5 }] } }))
            rechargeApi.loadLeaderTeams(globalData.userId, 1, 20)
            tryVerify(function() { return globalData.leaderTeams.length === 2 }, 10000)
            tryCompare(rechargeApi, "busy", false, 10000)
            fakeService.clearFaults()
            harness.startMessageCapture()
            const page = createCentre()
            page.dialog.section = "teams"
            const list = part(page, "teamList")
            compare(list.count, 2)
            const rows = []
            for (let i = 0; i < 2; ++i) {
                const row = list.itemAtIndex(i)
                rows.push([findChild(row, "teamName").text, findChild(row, "teamCodeText").text,
                           findChild(row, "copyCodeButton").visible, findChild(row, "teamSeats").text,
                           findChild(row, "teamStatus").text])
            }
            waitForRendering(page)
            const warnings = harness.capturedMessages("warning")
            harness.stopMessageCapture()
            compare(warnings.filter(text => text.indexOf("Error") >= 0), [])
            compare(rows, [["团长团", "团码：—", false, "0/0 人", "组团中"], ["周末车队", "团码：TN1", true, "1/5 人", "组团中"]])
            // The leader's real list comes back for the tests after this one.
            rechargeApi.loadLeaderTeams(globalData.userId, 1, 20)
            tryCompare(rechargeApi, "busy", false, 10000)
        }
    }
}
