import QtQuick

// Stands in for the game library page in the window's library host: the
// page's inputs and signals by name, and a fresh search text per page.
Item {
    property var games: []
    property var categories: ["全部"]
    property string selectedGameId: ""
    property string assetRoot: ""
    property bool lightMode: false
    property color ink
    property color ink2
    property color ink3
    property color ink4
    property color primary
    property color accent
    property int page: 1
    property int totalPages: 1
    property int total: 0
    property bool busy: false

    property string searchText: ""

    signal gameSelected(var game)
    signal pageRequested(int page, string category, string keyword)

    Rectangle {
        anchors.fill: parent
        color: "#3350aaff"
    }
}
