import QtQuick
import "games/GameListLogic.js" as GameListLogic

// One backdrop slot of the home hero: the picture of the game it holds,
// fading to its shown opacity while that game is selected and to 0 otherwise.
RetainedPicture {
    id: backdrop

    // The game the slot holds ("" for none) and its record, if known.
    property string gameId: ""
    property var game
    property string assetRoot: "qrc:/assets"
    property real shownOpacity: 0
    // When it was last chosen for the selected game (larger is later).
    property int shownAt: 0

    // Makes the slot hold another game; the previous game's picture is not
    // drawn while the new one loads.
    function holdGame(id) {
        forget()
        gameId = id
    }

    objectName: "heroBackground-" + gameId
    source: game ? GameListLogic.imageSource(game, assetRoot, "background") : ""
    decodeWidth: 1200
    decodeHeight: 620
    scale: 1.04
    opacity: shownOpacity

    Behavior on opacity {
        NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
    }
}
