pragma ComponentBehavior: Bound
import QtQuick
import "games/GameListLogic.js" as GameListLogic

// The home page: the card of common games at the left and the hero with the
// selected game's backdrop, the feature chips and the boost control card.
// It keeps no state; every choice and click leaves it as a signal.
Item {
    id: root

    property var commonGames: []
    property bool commonGamesLoaded: false
    property bool catalogueBusy: false
    property var lastBoostedGame: GameListLogic.emptyGame()
    property string gameId: ""
    // The known games by id (as text), the table the window keeps: the page
    // reads a game only by looking it up.
    property var gamesById: ({})
    property var currentGame: GameListLogic.emptyGame()
    property string assetRoot: "qrc:/assets"
    property bool boosting: false
    property bool starting: false
    property int displayedLatency: 0
    property string uploadRateText: ""
    property string downloadRateText: ""
    property string server: ""
    property string line: ""
    property string mode: ""
    property bool dualNetwork: false
    property bool dawn: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"
    // How many times a backdrop slot was chosen: the slots' order of use.
    property int backdropsShown: 0

    // The row's controls, for the frame's hit layer and the popups.
    readonly property Item serverSelectorItem: ctrl.serverSelectorItem
    readonly property Item lineSelectorItem: ctrl.lineSelectorItem
    readonly property Item modeSelectorItem: ctrl.modeSelectorItem
    readonly property Item dualNetworkControlItem: ctrl.dualNetworkControlItem

    signal gameSelected(var game)
    signal libraryRequested()
    signal toggleBoostRequested()
    signal cancelBoostStartRequested()
    signal controlClicked(string control)

    // Puts the selected game's backdrop into a slot, unless one holds it already.
    function placeBackdrop() {
        if (gameId === "" || gamesById[gameId] === undefined)
            return
        let target = null
        for (let i = 0; i < backdropSlots.count; ++i) {
            const slot = backdropSlots.itemAt(i) as HeroBackdrop
            if (!slot)
                continue
            if (slot.gameId === gameId) {
                target = slot
                break
            }
            if (!target || slot.opacity < target.opacity
                    || (slot.opacity === target.opacity && slot.shownAt < target.shownAt))
                target = slot
        }
        if (!target)
            return
        if (target.gameId !== gameId)
            target.holdGame(gameId)
        target.shownAt = ++backdropsShown
    }

    onGameIdChanged: placeBackdrop()
    onGamesByIdChanged: placeBackdrop()
    Component.onCompleted: placeBackdrop()

    GameListView {
        id: commonGameList
        objectName: "commonGameList"
        x: 0
        y: 0
        width: 348
        height: root.height
        games: root.commonGames
        loading: !root.commonGamesLoaded && root.catalogueBusy
        emptyText: root.commonGamesLoaded ? "暂无常用游戏" : "正在从服务器加载常用游戏…"
        currentGame: root.currentGame
        recentGame: root.lastBoostedGame
        selectedGameId: root.gameId
        assetRoot: root.assetRoot
        lightMode: root.dawn
        ink: root.ink
        ink2: root.ink2
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        accent: root.accent
        enabled: !root.boosting
        opacity: root.boosting ? 0.68 : 1
        onGameSelected: function(game) { root.gameSelected(game) }
        onLibraryRequested: root.libraryRequested()
    }

    GlassCard {
        id: hero
        objectName: "hero"
        x: 364
        width: root.width - 364
        height: root.height
        lightMode: root.dawn
        radius: 18
        clip: true

        // The backdrops on hand: the one on show, the one fading out and the
        // one shown before it, each kept by game. A return to one of these is
        // only an opacity change; another game takes the slot shown longest ago.
        RoundedPictureClip {
            id: heroBackgrounds
            objectName: "heroBackgrounds"
            anchors.fill: parent
            radius: hero.radius
            active: {
                for (let i = 0; i < backdropSlots.count; ++i) {
                    const picture = backdropSlots.itemAt(i) as HeroBackdrop
                    if (picture && picture.showing && picture.opacity > 0)
                        return true
                }
                return false
            }

            Repeater {
                id: backdropSlots
                model: 3

                HeroBackdrop {
                    id: slot
                    anchors.fill: parent
                    game: root.gamesById[slot.gameId]
                    assetRoot: root.assetRoot
                    shownOpacity: slot.gameId !== "" && slot.gameId === root.gameId && slot.game !== undefined
                                  ? (root.dawn ? 0.72 : 0.45) : 0
                }
            }
        }

        Rectangle {
            objectName: "heroShading"
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: root.dawn ? "#45e9eff7" : "#76070c18" }
                GradientStop { position: 0.42; color: root.dawn ? "#18e9eff7" : "#16070c18" }
                GradientStop { position: 1; color: root.dawn ? "#24e9eff7" : "#30070c18" }
            }
        }

        Row {
            objectName: "featureChips"
            x: 28
            y: 26
            spacing: 8

            Repeater {
                model: [
                    { text: "双链路加速引擎", icon: "link" },
                    { text: "全国 300+ 专线节点", icon: "pin" },
                    { text: "7×24 小时客服", icon: "headset" },
                    { text: "新游每周接入", icon: "sparkle" }
                ]

                FeatureChip {
                    required property var modelData
                    text: modelData.text
                    icon: modelData.icon
                    lightMode: root.dawn
                    ink2: root.ink2
                    ink4: root.ink4
                    primary: root.primary
                }
            }
        }

        Item {
            id: idlePanel
            objectName: "idlePanel"
            anchors.fill: parent

            BoostControlCard {
                id: ctrl
                objectName: "ctrl"
                x: 28
                width: idlePanel.width - 56
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 26
                z: 2
                game: root.currentGame
                gameIconSource: GameListLogic.imageSource(root.currentGame, root.assetRoot, "icon")
                boosting: root.boosting
                starting: root.starting
                displayedLatency: root.displayedLatency
                uploadRateText: root.uploadRateText
                downloadRateText: root.downloadRateText
                server: root.server
                line: root.line
                mode: root.mode
                dualNetwork: root.dualNetwork
                dawn: root.dawn
                ink: root.ink
                ink2: root.ink2
                ink3: root.ink3
                ink4: root.ink4
                primary: root.primary
                accent: root.accent
                neon: root.neon
                onToggleBoostRequested: root.toggleBoostRequested()
                onCancelBoostStartRequested: root.cancelBoostStartRequested()
                onControlClicked: function(control) { root.controlClicked(control) }
            }
        }
    }
}
