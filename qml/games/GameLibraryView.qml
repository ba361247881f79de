pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vessin

// The games tab: the service's catalogue, searched by keyword after a pause in
// typing, narrowed to a category and paged through, as cards in a grid. Every
// search, category choice and pager click becomes one page request; the reply
// comes back through the host's bindings.
Item {
    id: view

    property var games: []
    property var categories: ["全部"]
    property string selectedGameId: ""
    property string assetRoot: "qrc:/assets"
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property int page: 1
    property int totalPages: 1
    property int total: 0
    property bool busy: false
    property string searchText: ""
    property string selectedCategory: "全部"

    readonly property int gameCount: games ? games.length : 0
    readonly property int lastPage: Math.max(1, totalPages)
    readonly property string statusText: busy ? "正在加载游戏…" : (gameCount === 0 ? "没有找到匹配的游戏" : "")

    signal gameSelected(var game)
    signal pageRequested(int page, string category, string keyword)

    function iconSource(game) {
        return GameListLogic.imageSource(game, assetRoot, "icon")
    }

    function backgroundSource(game) {
        return GameListLogic.imageSource(game, assetRoot, "background")
    }

    function requestCurrentPage(nextPage) {
        var clamped = Math.max(1, Math.min(nextPage, lastPage))
        var category = selectedCategory === "全部" ? "" : selectedCategory
        pageRequested(clamped, category, searchText)
    }

    function chooseCategory(name) {
        if (name === selectedCategory)
            return
        selectedCategory = name
        requestCurrentPage(1)
    }

    // Puts the controls on the category and keyword that the cards on show
    // answer ("" for every category); sends nothing.
    function showQuery(category, keyword) {
        selectedCategory = GameListLogic.textOf(category) === "" ? "全部" : GameListLogic.textOf(category)
        searchText = GameListLogic.textOf(keyword)
    }

    function searchEdited(text) {
        if (text === searchText)
            return
        searchText = text
        searchTimer.restart()
    }

    width: 1218
    height: 716

    Timer {
        id: searchTimer
        objectName: "searchTimer"
        interval: 260
        repeat: false
        onTriggered: view.requestCurrentPage(1)
    }

    TextField {
        id: librarySearch
        objectName: "librarySearch"
        x: 0
        y: 0
        width: view.width
        height: 48
        text: view.searchText
        color: view.ink
        placeholderText: "搜索游戏名称，支持实时过滤"
        placeholderTextColor: view.ink4
        font.pixelSize: 14
        leftPadding: 48
        background: GlassCard {
            lightMode: view.lightMode
            radius: 18
        }
        onTextChanged: view.searchEdited(text)

        Icon {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 17
            height: 17
            name: "search"
            color: view.ink3
            strokeWidth: 1.8
        }
    }

    Flickable {
        id: categoryFlick
        objectName: "categoryFlick"
        x: 0
        y: 62
        width: view.width
        height: 36
        clip: true
        contentWidth: categoryRow.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        interactive: contentWidth > width

        Row {
            id: categoryRow
            objectName: "categoryRow"
            spacing: 10

            Repeater {
                model: view.categories

                Rectangle {
                    id: chip
                    objectName: "categoryChip"

                    required property var modelData
                    readonly property string categoryName: GameListLogic.textOf(modelData)
                    readonly property bool chosen: categoryName === view.selectedCategory

                    width: 45 + 10 * categoryName.length
                    height: 32
                    radius: 16
                    color: chosen ? (view.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"
                    border.width: 1
                    border.color: chosen ? view.primary : view.ink4

                    Text {
                        anchors.centerIn: parent
                        text: chip.categoryName
                        textFormat: Text.PlainText
                        color: chip.chosen ? view.ink : view.ink2
                        font.pixelSize: 13
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.chooseCategory(chip.categoryName)
                    }
                }
            }
        }
    }

    // The grid's place on the page. Only the cards it shows exist: the view
    // neither scrolls nor clips, so these are the rows that start inside it.
    Item {
        id: gameGrid
        objectName: "gameGrid"
        x: 0
        y: 108
        width: view.width
        height: view.height - 158

        readonly property real cardWidth: (width - 48) / 4

        GridView {
            id: gameGridView
            objectName: "gameGridView"
            // Each cell holds a card and the gap after it; four cells fill
            // the grid with the last gap beyond its right edge.
            width: 4 * cellWidth
            height: gameGrid.height
            cellWidth: gameGrid.cardWidth + 16
            cellHeight: 164 + 14
            interactive: false
            cacheBuffer: 0
            // One card per index: a card reads its own record only, so a long
            // list costs no conversion of the records out of view.
            model: view.gameCount

            delegate: GlassCard {
                id: gameCard
                objectName: "gameCard"

                required property int index
                // A shorter list reaches this binding before the grid's count
                // takes the cards past its end away: those read an empty record
                // for that moment.
                readonly property var modelData: view.games[index] ?? ({})
                property bool hovered: false
                readonly property bool selected: view.selectedGameId === GameListLogic.textOf(modelData.id)

                // A card seen keeps its pictures for the next visit.
                Component.onCompleted: {
                    PictureShelf.keep(cardBackground.source, cardBackground.decodeWidth, cardBackground.decodeHeight)
                    PictureShelf.keep(cardTile.imageSource, cardTile.decodeSize, cardTile.decodeSize)
                }

                lightMode: view.lightMode
                radius: 18
                width: gameGrid.cardWidth
                height: 164
                clip: true

                RoundedPictureClip {
                    anchors.fill: parent
                    radius: gameCard.radius
                    active: cardBackground.showing

                    RetainedPicture {
                        id: cardBackground
                        objectName: "cardBackground"
                        x: 0
                        y: 0
                        width: gameCard.width
                        height: 92
                        source: view.backgroundSource(gameCard.modelData)
                        decodeWidth: 720
                        decodeHeight: 360
                    }
                }

                Rectangle {
                    x: 0
                    y: 0
                    width: gameCard.width
                    height: 92
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#00000000" }
                        GradientStop { position: 1; color: view.lightMode ? "#e4e9eff7" : "#db070c18" }
                    }
                }

                GameTile {
                    id: cardTile
                    x: 14
                    y: 66
                    width: 44
                    height: 44
                    label: GameListLogic.textOf(gameCard.modelData.en)
                    hue: Number(gameCard.modelData.hue) || 0
                    imageSource: view.iconSource(gameCard.modelData)
                }

                Column {
                    x: 69
                    y: 96
                    width: gameCard.width - 104

                    Text {
                        objectName: "cardName"
                        width: parent.width
                        text: GameListLogic.textOf(gameCard.modelData.name)
                        textFormat: Text.PlainText
                        color: view.ink
                        font.pixelSize: 13
                        font.weight: 590
                        elide: Text.ElideRight
                    }

                    Text {
                        width: parent.width
                        topPadding: 3
                        text: GameListLogic.textOf(gameCard.modelData.vendor)
                        textFormat: Text.PlainText
                        color: view.ink3
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }

                Rectangle {
                    objectName: "arrowMarker"
                    x: gameCard.width - 45
                    y: 105
                    width: 30
                    height: 30
                    radius: 15
                    border.width: 1
                    border.color: view.primary
                    color: gameCard.selected ? (view.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"

                    Icon {
                        anchors.centerIn: parent
                        width: 13
                        height: 13
                        name: "arrow"
                        color: view.primary
                        strokeWidth: 2.2
                    }
                }

                Rectangle {
                    objectName: "hoverFrame"
                    anchors.fill: parent
                    radius: 18
                    color: view.lightMode ? "#16ffffff" : "#12ffffff"
                    border.width: 1
                    border.color: view.primary
                    opacity: gameCard.hovered ? 0.7 : 0

                    Behavior on opacity {
                        NumberAnimation { duration: 110; easing.type: Easing.Linear }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    // Cards made while the page is disabled do not inherit it in Qt 6.4.
                    enabled: view.enabled
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onContainsMouseChanged: gameCard.hovered = containsMouse
                    onClicked: view.gameSelected(gameCard.modelData)
                }
            }
        }
    }

    Text {
        objectName: "statusText"
        anchors.horizontalCenter: gameGrid.horizontalCenter
        y: 300
        text: view.statusText
        color: view.ink3
        font.pixelSize: 13
        visible: text !== ""
    }

    Row {
        objectName: "pager"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: 32
        spacing: 12

        Rectangle {
            objectName: "previousButton"
            width: 74
            height: 32
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: view.ink4
            opacity: view.page > 1 ? 1 : 0.45

            Text {
                anchors.centerIn: parent
                text: "上一页"
                color: view.ink2
                font.pixelSize: 12
            }

            MouseArea {
                objectName: "previousArea"
                anchors.fill: parent
                enabled: view.page > 1 && !view.busy
                onClicked: view.requestCurrentPage(view.page - 1)
            }
        }

        Text {
            objectName: "pageLabel"
            width: 72
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: view.page + " / " + view.lastPage
            color: view.ink2
            font.pixelSize: 12
        }

        Rectangle {
            objectName: "nextButton"
            width: 74
            height: 32
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: view.ink4
            opacity: view.page < view.totalPages ? 1 : 0.45

            Text {
                anchors.centerIn: parent
                text: "下一页"
                color: view.ink2
                font.pixelSize: 12
            }

            MouseArea {
                objectName: "nextArea"
                anchors.fill: parent
                enabled: view.page < view.totalPages && !view.busy
                onClicked: view.requestCurrentPage(view.page + 1)
            }
        }
    }
}
