// The window reads the program's context objects (globalData, the clients,
// the engine manager), which qmllint cannot know of.
// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import "games/GameListLogic.js" as GameListLogic
import "recharge/RechargeLogic.js" as RechargeLogic
import "RunLog.js" as RunLog
import "WindowLogic.js" as WindowLogic

ApplicationWindow {
    id: window
    objectName: "window"

    visible: true
    // Qt 6.4 ships no type information for the window flags.
    flags: Qt.Window | Qt.FramelessWindowHint // qmllint disable type
    color: "transparent"
    width: 1360
    height: 836
    minimumWidth: 1060
    minimumHeight: 680
    title: "Vessin加速器"

    // Layout, theme and navigation
    readonly property bool expandedLayout: visibility === Window.Maximized || visibility === Window.FullScreen
    readonly property real designWidth: 1360
    readonly property real designHeight: 836
    readonly property real designPageWidth: 1218
    readonly property real designPageHeight: 716
    property bool dawn: false
    property string tab: "home"
    property int tabIndex: 0
    readonly property string assetRoot: "qrc:/assets"

    // Palette: the dark value while dawn is false, the light one while it is true.
    readonly property color ink: dawn ? "#182338" : "#e6eefa"
    readonly property color ink2: dawn ? "#b2182338" : "#b3e6eefa"
    readonly property color ink3: dawn ? "#75182338" : "#75e6eefa"
    readonly property color ink4: dawn ? "#42182338" : "#42e6eefa"
    readonly property color primary: dawn ? "#2f7bf2" : "#50aaff"
    readonly property color accent: dawn ? "#ff7e4d" : "#ff8c50"
    readonly property color neon: dawn ? "#00c97c" : "#3dffa8"
    readonly property color cardFill: dawn ? "#52ffffff" : "#16ffffff"
    readonly property color edge: dawn ? "#82ffffff" : "#48ffffff"
    readonly property color panelBg: dawn ? "#cce9eff7" : "#d0070c18"

    // Game, server, route and acceleration. The bound ones follow the stored
    // recent game until the controller first assigns them.
    property string gameId: WindowLogic.startGameId(globalData.recentBoostedGame)
    property string server: WindowLogic.startServer(globalData.recentBoostedGame)
    property string line: "等待线路"
    property string mode: "智能匹配"
    property bool dualNetwork: false
    property bool boosting: false
    property var selectedGame: WindowLogic.recentGame(globalData.recentBoostedGame) || GameListLogic.emptyGame()
    readonly property var currentGame: selectedGame
    property var lastBoostedGame: WindowLogic.recentGame(globalData.recentBoostedGame) || GameListLogic.emptyGame()
    property var pendingBoostGame: GameListLogic.emptyGame()
    property var nodes: []
    property var selectedNode: ({})
    property bool routesLoading: false
    property bool routeConfigLoading: false
    property string routeError: ""
    property bool gameDetailLoading: false
    property string gameDetailKey: ""
    property var loadedGameDetailKeys: ({})
    property int boostedLatency: 32
    property int disconnectedLatency: 68
    readonly property int disconnectedLatencyBaseline: WindowLogic.firstPositiveRounded(
        [selectedNode.latency, selectedNode.ping, selectedNode.ms, currentGame.ping], 68)
    readonly property int displayedLatency: boosting ? Math.max(1, boostedLatency) : disconnectedLatency

    // Account
    readonly property bool loggedIn: globalData.loggedIn
    readonly property string userPhone: globalData.userPhone
    readonly property int userId: globalData.userId
    readonly property int points: globalData.points
    readonly property string userName: WindowLogic.maskedPhone(userPhone)
    readonly property int vipNum: WindowLogic.firstSetNumber(
        [globalData.membership.vip_num, globalData.membership.vipNum, globalData.authVipNum])
    readonly property string vipType: RechargeLogic.membershipTypeText(globalData.membership)
    readonly property string vipExpiryText: RechargeLogic.membershipExpiryText(globalData.membership)

    // Game lists: only what the service returned.
    readonly property var games: globalData.gamePageLoaded ? globalData.games : globalData.commonGames
    readonly property var commonGames: globalData.commonGames
    readonly property bool commonGamesLoaded: globalData.commonGamesLoaded
    readonly property int gamePage: globalData.gamePage
    readonly property int gameTotal: globalData.gameTotal
    readonly property int gameTotalPages: globalData.gameTotalPages
    readonly property var allKnownGames: WindowLogic.knownGames([commonGames, games])
    readonly property var gamesById: WindowLogic.gamesById(allKnownGames)
    readonly property var categories: WindowLogic.categoryNames(globalData.gameCategories)

    // Dialogs, menus and settings
    property bool nodeDialog: false
    property bool loginDialog: false
    property bool logDialog: false
    property bool accountMenu: false
    property string accountMenuSource: "title-account"
    property Item accountMenuAnchor: null
    property bool serverMenu: false
    property bool modeMenu: false
    property bool smartRoute: true
    property bool reconnect: true
    property bool autoStart: false

    // Run log, toast and timing
    property var singBoxLogs: []
    property string toastText: ""
    property bool toastWarning: false
    property double perfLastTickMs: 0
    property double vipLoaderStartedMs: 0

    // The wall clock of the responsiveness probe; tests put their own in.
    property var clock: ({
        now: function() { return Date.now() }
    })

    // Shows message in the toast bubble for 2400 ms; a later toast replaces it.
    function toast(message, warning) {
        toastText = message === undefined || message === null ? "" : String(message)
        toastWarning = !!warning
        toastTimer.restart()
    }

    // Adds each non-empty line of message to the run log.
    function appendSingBoxLog(message, error) {
        singBoxLogs = RunLog.appended(singBoxLogs, message, error, Qt.formatTime(new Date(), "hh:mm:ss"))
    }

    // The window's own log lines: the run log, and the console unless
    // forwardToConsole is false.
    function appendAppLog(message, error, forwardToConsole) {
        var text = RunLog.textOf(message)
        if (forwardToConsole !== false)
            console.info(text)
        appendSingBoxLog(text, !!error)
    }

    function copySingBoxLogs() {
        if (singBoxLogs.length === 0) {
            toast("暂无日志可复制", true)
            return
        }
        if (globalData.copyToClipboard(RunLog.copyText(singBoxLogs)))
            toast("已复制全部日志")
        else
            toast("日志复制失败", true)
    }

    // One tick of the responsiveness probe: a stall of 300 ms or more
    // between two ticks gives one error line with the whole gap.
    function probeEventLoop() {
        var now = clock.now()
        if (perfLastTickMs > 0) {
            var gap = Math.floor(now - perfLastTickMs)
            if (gap >= 300)
                appendAppLog("[PERF] UI事件循环停顿 gap=" + gap + "ms tab=" + tab + " accountMenu=" + accountMenu
                             + " vipLoader=" + vipPageLoader.status, true, false)
        }
        perfLastTickMs = now
    }

    // Pages

    function selectTab(name, index) {
        var start = Date.now()
        tab = name
        tabIndex = index
        accountMenu = false
        serverMenu = false
        modeMenu = false
        Qt.callLater(function() {
            window.appendAppLog("[PERF] 页面切换 tab=" + name + " next-event=" + (Date.now() - start) + "ms", false, false)
        })
    }

    function openMembership() {
        if (!loggedIn) {
            appendAppLog("[UI] 未登录，点击会员入口，打开登录窗口")
            openLogin()
            return
        }
        selectTab("vip", 2)
    }

    function togglePreference(key) {
        if (key === "smart")
            smartRoute = !smartRoute
        else if (key === "reconnect")
            reconnect = !reconnect
        else if (key === "auto")
            autoStart = !autoStart
    }

    // Window state

    function toggleMaximised() {
        if (visibility === Window.Maximized)
            showNormal()
        else
            showMaximized()
    }

    // Account menu and sign-in

    function openLogin() {
        accountMenu = false
        logDialog = false
        loginDialog = true
    }

    function toggleAccountMenu(anchorItem, source) {
        var start = Date.now()
        appendAppLog("[UI] 用户中心点击 source=" + source + " loggedIn=" + loggedIn + " before=" + accountMenu)
        if (!loggedIn) {
            appendAppLog("[UI] 未登录，打开登录窗口")
            openLogin()
            return
        }
        var normalisedSource = source ? source : "title-account"
        var closes = accountMenu && accountMenuSource === normalisedSource && accountMenuAnchor === anchorItem
        accountMenuAnchor = anchorItem
        accountMenuSource = normalisedSource
        accountMenu = !closes
        appendAppLog("[UI] 用户中心状态 accountMenu=" + accountMenu)
        Qt.callLater(function() {
            window.appendAppLog("[PERF] 用户中心 click-to-next-event=" + (Date.now() - start) + "ms visible="
                                + window.accountMenu, false, false)
        })
    }

    function restoreRecentGame() {
        var recent = WindowLogic.recentGame(globalData.recentBoostedGame)
        if (!recent)
            return
        appendAppLog("[UI] 已恢复最近加速游戏：" + RunLog.textOf(recent.name), false, false)
    }

    Component.onCompleted: {
        perfLastTickMs = clock.now()
        appendAppLog("[UI] 主界面初始化完成")
        restoreRecentGame()
        appendAppLog("[PERF] QML debugger requested=" + (qmlDebuggerRequested ? "true" : "false")
                     + " active=" + (qmlDebuggerActive ? "true" : "false"), false, false)
    }

    Timer {
        id: toastTimer
        objectName: "toastTimer"
        interval: 2400
        onTriggered: window.toastText = ""
    }

    Timer {
        id: uiEventLoopProbe
        objectName: "uiEventLoopProbe"
        interval: 100
        repeat: true
        running: true
        onTriggered: window.probeEventLoop()
    }

    // Backend trace lines go to the run log only: each backend has written
    // them to the runtime log already.
    Connections {
        target: httpManager
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
    }

    Connections {
        target: acceleratorApi
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
    }

    Connections {
        target: globalData
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
    }

    Connections {
        target: rechargeApi
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
        function onRequestFailed(operation, message) {
            window.appendAppLog("[UI] RechargeApi 失败 op=" + operation + " message=" + (message || ""), true)
        }
    }

    // Everything the window shows, laid out in design units and scaled as a whole.
    Item {
        id: scene
        objectName: "scene"

        // The window's content is the whole window: it has no frame of the system's.
        readonly property real fitScale: Math.min(parent.width / window.designWidth,
                                                  parent.height / window.designHeight)

        width: window.expandedLayout ? parent.width / fitScale : window.designWidth
        height: window.expandedLayout ? parent.height / fitScale : window.designHeight
        anchors.centerIn: parent
        scale: fitScale
        transformOrigin: Item.Center

        Rectangle {
            objectName: "sceneBackground"
            anchors.fill: parent
            radius: appFrame.radius
            gradient: Gradient {
                GradientStop { position: 0; color: window.dawn ? "#e9eff7" : "#070c18" }
                GradientStop { position: 0.62; color: window.dawn ? "#e6edf7" : "#091326" }
                GradientStop { position: 1; color: window.dawn ? "#cfdcee" : "#02040a" }
            }
        }

        Rectangle {
            id: appFrame
            objectName: "appFrame"

            x: 0
            y: 0
            width: scene.width
            height: scene.height
            radius: window.expandedLayout ? 0 : 14
            clip: true
            color: window.panelBg
            border.color: window.dawn ? "#baffffff" : "#52ffffff"
            border.width: window.expandedLayout ? 0 : 1

            Rectangle {
                objectName: "primaryBlob"
                x: 410
                y: -90
                width: 460
                height: 300
                radius: 150
                color: window.primary
                opacity: window.dawn ? 0.07 : 0.10
            }

            Rectangle {
                objectName: "accentBlob"
                x: 930
                y: 650
                width: 400
                height: 280
                radius: 140
                color: window.accent
                opacity: window.dawn ? 0.04 : 0.06
            }

            TitleBar {
                id: titleBar
                objectName: "titleBar"
                x: 0
                y: 0
                width: appFrame.width
                lightMode: window.dawn
                loggedIn: window.loggedIn
                userName: window.userName
                vipNum: window.vipNum
                assetRoot: window.assetRoot
                frameRadius: appFrame.radius
                ink: window.ink
                ink2: window.ink2
                ink3: window.ink3
                ink4: window.ink4
                primary: window.primary
                // The result is ignored: where the platform cannot move windows nothing happens.
                onMoveRequested: window.startSystemMove()
                onMaximiseToggleRequested: window.toggleMaximised()
                onMinimiseRequested: window.showMinimized()
                onCloseRequested: window.close()
                onAccountChipClicked: function(anchor) { window.toggleAccountMenu(anchor, "title-account") }
                onRunLogRequested: {
                    window.accountMenu = false
                    window.logDialog = true
                }
            }

            NavigationRail {
                id: rail
                objectName: "rail"
                x: 0
                y: titleBar.height
                height: appFrame.height - titleBar.height - statusBar.height
                tabIndex: window.tabIndex
                lightMode: window.dawn
                loggedIn: window.loggedIn
                userName: window.userName
                assetRoot: window.assetRoot
                ink: window.ink
                ink3: window.ink3
                ink4: window.ink4
                primary: window.primary
                accent: window.accent
                onTabClicked: function(name, index) {
                    if (name === "vip")
                        window.openMembership()
                    else
                        window.selectTab(name, index)
                }
                onAvatarClicked: function(anchor) { window.toggleAccountMenu(anchor, "rail-avatar") }
            }

            Item {
                id: main
                objectName: "main"
                x: rail.width
                y: titleBar.height
                width: appFrame.width - rail.width
                height: rail.height
                clip: true

                Item {
                    id: pages
                    objectName: "pages"
                    anchors.fill: parent
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    anchors.topMargin: 20
                    anchors.bottomMargin: 24

                    Item {
                        id: homePage
                        objectName: "homePage"
                        anchors.fill: parent
                        visible: window.tab === "home"
                    }

                    Loader {
                        id: gamesPageLoader
                        objectName: "gamesPageLoader"
                        anchors.centerIn: parent
                        width: window.designPageWidth
                        height: window.designPageHeight
                        active: window.tab === "games"
                        visible: active
                        asynchronous: true
                        sourceComponent: GameLibraryView {
                            width: window.designPageWidth
                            height: window.designPageHeight
                            enabled: !window.boosting
                            opacity: window.boosting ? 0.68 : 1
                            games: window.games
                            categories: window.categories
                            selectedGameId: window.gameId
                            assetRoot: window.assetRoot
                            lightMode: window.dawn
                            ink: window.ink
                            ink2: window.ink2
                            ink3: window.ink3
                            ink4: window.ink4
                            primary: window.primary
                            accent: window.accent
                            page: window.gamePage
                            totalPages: window.gameTotalPages
                            total: window.gameTotal
                            busy: gameListApi.busy
                            onGameSelected: function(game) {
                                window.chooseGame(game) // qmllint disable type
                            }
                            onPageRequested: function(page, category, keyword) {
                                gameListApi.loadPage(page, category, keyword)
                            }
                        }
                    }

                    Loader {
                        id: vipPageLoader
                        objectName: "vipPageLoader"
                        anchors.centerIn: parent
                        width: window.designPageWidth
                        height: window.designPageHeight
                        active: window.tab === "vip"
                        visible: active
                        asynchronous: true
                        sourceComponent: RechargeView {
                            width: window.designPageWidth
                            height: window.designPageHeight
                            visible: true
                            api: rechargeApi
                            dataStore: globalData
                            guid: window.userId
                            loggedIn: window.loggedIn
                            games: window.allKnownGames
                            lightMode: window.dawn
                            ink: window.ink
                            ink2: window.ink2
                            ink3: window.ink3
                            ink4: window.ink4
                            primary: window.primary
                            accent: window.accent
                            neon: window.neon
                            cardFill: window.cardFill
                            edge: window.edge
                            onToastRequested: function(message, warning) { window.toast(message, warning) }
                            onLoginRequested: window.openLogin()
                            onTraceRequested: function(message) { window.appendAppLog(message, false, false) }
                        }
                        onActiveChanged: {
                            if (!active)
                                return
                            window.vipLoaderStartedMs = Date.now()
                            window.appendAppLog("[PERF] 会员页 Loader 开始", false, false)
                        }
                        onStatusChanged: {
                            if (status !== Loader.Ready && status !== Loader.Error)
                                return
                            window.appendAppLog("[PERF] 会员页 Loader status=" + status + " elapsed="
                                                + (Date.now() - window.vipLoaderStartedMs) + "ms",
                                                status === Loader.Error, false)
                        }
                    }

                    SettingsPage {
                        id: settingsPage
                        objectName: "settingsPage"
                        anchors.centerIn: parent
                        width: window.designPageWidth
                        height: window.designPageHeight
                        visible: window.tab === "settings"
                        lightMode: window.dawn
                        smartRoute: window.smartRoute
                        reconnect: window.reconnect
                        autoStart: window.autoStart
                        assetRoot: window.assetRoot
                        ink: window.ink
                        ink2: window.ink2
                        ink3: window.ink3
                        ink4: window.ink4
                        primary: window.primary
                        neon: window.neon
                        onThemeChosen: function(lightTheme) { window.dawn = lightTheme }
                        onPreferenceToggled: function(key) { window.togglePreference(key) }
                    }
                }
            }

            Item {
                id: statusBar
                objectName: "statusBar"
                x: 0
                y: appFrame.height - 30
                width: appFrame.width
                height: 30
            }

            ToastBubble {
                id: toastBubble
                objectName: "toastBubble"
                z: 90
                anchors.horizontalCenter: parent.horizontalCenter
                y: statusBar.y - 22 - height
                text: window.toastText
                warning: window.toastWarning
                lightMode: window.dawn
                ink: window.ink
                accent: window.accent
                neon: window.neon
                edge: window.edge
            }

            // The frame's border once more, above every layer; clicks pass through.
            Rectangle {
                objectName: "frameBorderOverlay"
                z: 101
                anchors.fill: parent
                radius: appFrame.radius
                color: "transparent"
                border.color: appFrame.border.color
                border.width: appFrame.border.width
            }
        }
    }
}
