pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vessin

// The home page's card of common games: a search field that filters the list
// as the user types, the most recently accelerated game and the list itself.
// It reports the clicked game and the library link and keeps no other state
// than the search text and each row's hover flag.
GlassCard {
    id: card

    property var games: []
    property var currentGame: GameListLogic.emptyGame()
    property var recentGame: GameListLogic.emptyGame()
    property string selectedGameId: ""
    readonly property bool recentSelected: selectedGameId === recentGameId
    property bool loading: false
    property string emptyText: "暂无游戏"
    property string assetRoot: "qrc:/assets"
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    readonly property var filteredGames: matchingGames(games, homeSearch.text)

    readonly property string recentGameId: recentGame ? GameListLogic.textOf(recentGame.id) : ""
    readonly property int gameCount: games ? games.length : 0

    signal gameSelected(var game)
    signal libraryRequested()

    function iconSource(game) {
        return GameListLogic.imageSource(game, assetRoot, "icon")
    }

    function matchingGames(list, query) {
        var result = []
        var count = list ? list.length : 0
        for (var i = 0; i < count; ++i) {
            if (GameListLogic.matchesGame(list[i], query))
                result.push(list[i])
        }
        return result
    }

    function hueOf(game) {
        return game ? Number(game.hue) || 0 : 0
    }

    radius: 18

    Text {
        x: 20
        y: 16
        text: "常用游戏"
        color: card.ink
        font.family: "Microsoft YaHei UI"
        font.pixelSize: 14
        font.weight: 590
    }

    Text {
        id: libraryLink
        objectName: "libraryLink"
        x: 247
        y: 18
        text: "全部游戏 →"
        color: card.primary
        font.pixelSize: 12

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.libraryRequested()
        }
    }

    TextField {
        id: homeSearch
        objectName: "homeSearch"
        x: 16
        y: 50
        width: card.width - 32
        height: 38
        color: card.ink
        placeholderText: "搜索游戏，快速定位"
        placeholderTextColor: card.ink4
        font.family: "Microsoft YaHei UI"
        font.pixelSize: 13
        leftPadding: 38
        rightPadding: 70
        background: Rectangle {
            radius: 11
            color: card.lightMode ? "#28ffffff" : "#0fe6eefa"
            border.width: 1
            border.color: card.ink4
        }

        Icon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: "search"
            color: card.ink3
            strokeWidth: 1.8
        }

        Rectangle {
            objectName: "shortcutBadge"
            x: homeSearch.width - 67
            y: 8
            width: 54
            height: 22
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: card.ink4

            Text {
                anchors.centerIn: parent
                text: "Ctrl + K"
                color: card.ink3
                font.pixelSize: 10
            }
        }
    }

    Rectangle {
        id: recentCard
        objectName: "recentCard"
        x: 16
        y: 98
        width: card.width - 32
        height: 76
        radius: 13
        visible: card.recentGameId !== ""
        color: card.recentSelected ? (card.lightMode ? "#302f7bf2" : "#2850aaff")
                                   : (card.lightMode ? "#58ffffff" : "#1b50aaff")
        border.width: card.recentSelected ? 2 : 1
        border.color: card.recentSelected ? card.primary : (card.lightMode ? "#762f7bf2" : "#3d50aaff")

        Row {
            x: 13
            y: 11
            spacing: 5

            Icon {
                width: 13
                height: 13
                name: "history"
                color: card.primary
                strokeWidth: 1.8
            }

            Text {
                text: "最近加速"
                color: card.ink3
                font.pixelSize: 11
            }
        }

        Row {
            x: 13
            y: 34
            spacing: 11

            GameTile {
                objectName: "recentTile"
                width: 40
                height: 40
                radius: 12
                label: card.recentGame ? GameListLogic.textOf(card.recentGame.en) : ""
                hue: card.hueOf(card.recentGame)
                imageSource: card.iconSource(card.recentGame)
            }

            Column {
                y: 1
                width: 124

                Text {
                    objectName: "recentName"
                    width: parent.width
                    text: card.recentGame ? GameListLogic.textOf(card.recentGame.name) : ""
                    textFormat: Text.PlainText
                    color: card.ink
                    font.pixelSize: 13
                    font.weight: 590
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "recentRegion"
                    width: parent.width
                    topPadding: 2
                    text: {
                        var country = card.recentGame ? GameListLogic.textOf(card.recentGame.country) : ""
                        return country !== "" ? country : "默认区服"
                    }
                    textFormat: Text.PlainText
                    color: card.ink3
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }

            Rectangle {
                objectName: "recentChip"
                anchors.verticalCenter: parent.verticalCenter
                width: 64
                height: 28
                radius: 14
                color: card.lightMode ? "#2d2f7bf2" : "#2450aaff"
                border.width: 1
                border.color: card.primary

                Row {
                    anchors.centerIn: parent
                    spacing: 4

                    Icon {
                        objectName: "recentChipIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        name: card.recentSelected ? "check" : "bolt"
                        color: card.primary
                    }

                    Text {
                        objectName: "recentChipText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.recentSelected ? "已选择" : "选择"
                        color: card.primary
                        font.pixelSize: 12
                        font.weight: 590
                    }
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.gameSelected(card.recentGame)
        }
    }

    ListView {
        id: gameListView
        objectName: "gameListView"
        x: 8
        y: 184
        width: card.width - 16
        height: card.height - 184
        clip: true
        model: card.filteredGames

        delegate: Item {
            id: gameListRow
            objectName: "gameListRow"

            required property var modelData
            property bool hovered: false
            readonly property bool selected: card.selectedGameId === GameListLogic.textOf(modelData.id)
            readonly property string category: GameListLogic.textOf(modelData.cat)

            width: ListView.view.width
            height: 62

            Rectangle {
                objectName: "selectionBackground"
                anchors.fill: parent
                radius: 13
                border.width: 1
                color: gameListRow.selected ? (card.lightMode ? "#202f7bf2" : "#2150aaff") : "transparent"
                border.color: gameListRow.selected ? card.primary : "transparent"
            }

            Rectangle {
                objectName: "hoverLayer"
                anchors.fill: parent
                radius: 13
                border.width: 1
                color: gameListRow.selected ? (card.lightMode ? "#122f7bf2" : "#1650aaff")
                                            : (card.lightMode ? "#16ffffff" : "#10ffffff")
                border.color: gameListRow.selected ? card.primary : card.ink4
                opacity: gameListRow.hovered ? 1 : 0

                Behavior on opacity {
                    NumberAnimation { duration: 110; easing.type: Easing.Linear }
                }
            }

            Rectangle {
                objectName: "selectionMarker"
                x: 0
                y: 14
                width: 3
                height: 34
                radius: 2
                color: card.primary
                visible: gameListRow.selected
            }

            GameTile {
                x: 12
                y: 10
                width: 42
                height: 42
                label: GameListLogic.textOf(gameListRow.modelData.en)
                hue: card.hueOf(gameListRow.modelData)
                imageSource: card.iconSource(gameListRow.modelData)
            }

            Column {
                x: 66
                y: 14
                width: 108

                Text {
                    objectName: "rowName"
                    width: parent.width
                    text: GameListLogic.textOf(gameListRow.modelData.name)
                    textFormat: Text.PlainText
                    color: card.ink
                    font.pixelSize: 13
                    font.weight: 590
                    elide: Text.ElideRight
                }

                Text {
                    width: parent.width
                    topPadding: 2
                    text: GameListLogic.textOf(gameListRow.modelData.vendor)
                    textFormat: Text.PlainText
                    color: card.ink3
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }

            Rectangle {
                id: gameCategoryTag
                objectName: "gameCategoryTag"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(38, 12 * gameListRow.category.length + 14)
                height: 22
                radius: 11
                color: "transparent"
                border.width: 1
                border.color: card.ink4

                Text {
                    anchors.centerIn: parent
                    text: gameListRow.category
                    textFormat: Text.PlainText
                    color: card.ink3
                    font.pixelSize: 10
                }
            }

            Rectangle {
                objectName: "hotTag"
                anchors.right: gameCategoryTag.left
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 22
                radius: 11
                visible: gameListRow.modelData.hot === true
                color: card.lightMode ? "#20ff7e4d" : "#25ff8c50"
                border.width: 1
                border.color: card.accent

                Text {
                    anchors.centerIn: parent
                    text: "热门"
                    color: card.accent
                    font.pixelSize: 10
                }
            }

            MouseArea {
                objectName: "rowMouseArea"
                anchors.fill: parent
                // Rows made while the card is disabled do not inherit it in Qt 6.4.
                enabled: card.enabled
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onContainsMouseChanged: gameListRow.hovered = containsMouse
                onClicked: card.gameSelected(gameListRow.modelData)
            }
        }
    }

    Item {
        id: emptyState
        objectName: "emptyState"
        x: 16
        y: 184
        width: card.width - 32
        height: card.height - 184
        visible: card.gameCount === 0

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 8

            Text {
                objectName: "emptyText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: card.loading ? "正在从服务器加载…" : card.emptyText
                textFormat: Text.PlainText
                color: card.ink3
                font.pixelSize: 12
            }

            Text {
                objectName: "emptyHint"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "请稍候"
                color: card.ink4
                font.pixelSize: 11
                visible: card.loading
            }
        }
    }
}
