import QtQuick
import Vessin
import ".."

// The purchase page as the window hosts it: over the program's purchase client and store,
// signed in or out as the store is, in the palette of either theme (lightMode of this item).
ThemeBackdrop {
    id: host

    property alias page: rechargePage
    property var games: []

    width: 1218
    height: 716

    RechargeView {
        id: rechargePage
        anchors.fill: parent
        api: rechargeApi
        dataStore: globalData
        guid: globalData.userId
        loggedIn: globalData.loggedIn
        games: host.games
        lightMode: host.lightMode
        ink: host.ink
        ink2: host.ink2
        ink3: host.ink3
        ink4: host.ink4
        primary: host.primary
        accent: host.accent
        neon: host.neon
        cardFill: host.cardFill
        edge: host.edge
    }
}
