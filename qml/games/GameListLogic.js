.pragma library

// Shared helpers of the game views: the placeholder game record, the search
// test and the resolution of a game's icon or background picture.

// Picture formats the program cannot decode; they are never handed to the loader.
var refusedPictureFormat = /\.(webp|avif|jxl)(?:[?#].*)?$/i

// The games whose icon and backdrop the program carries in its resources.
// Any other id has no built-in picture, so none is asked for.
var builtInPictureIds = {
    apex: true, cs2: true, dnf: true, jx3: true, la: true, lol: true,
    pubg: true, taris: true, val: true, wow: true, yj: true, ys: true
}

// A fresh placeholder record on every call, lists included, so that a
// caller may change what it got without touching any other copy.
function emptyGame() {
    return {
        id: "",
        name: "暂无游戏",
        title: "暂无游戏",
        en: "GAME",
        hue: 220,
        cat: "全部",
        country: "",
        vendor: "等待游戏列表",
        hot: false,
        popular: 0,
        ping: 0,
        servers: ["默认区服"],
        iconSource: "",
        backgroundSource: "",
        packageName: "",
        package_name: "",
        ip_list: [],
        ipList: []
    }
}

// Record fields may arrive as numbers or null; every test reads them as text.
function textOf(value) {
    return value === undefined || value === null ? "" : String(value)
}

function isRefusedPicture(url) {
    return refusedPictureFormat.test(textOf(url))
}

// True when the trimmed, lower-cased query occurs in the game's name (its
// title when the name is empty) or in its short label; a blank query matches
// every game.
function matchesGame(game, query) {
    var needle = textOf(query).trim().toLowerCase()
    if (needle.length === 0)
        return true
    if (!game)
        return false
    var name = textOf(game.name)
    var title = name.length > 0 ? name : textOf(game.title)
    return title.toLowerCase().indexOf(needle) >= 0
        || textOf(game.en).toLowerCase().indexOf(needle) >= 0
}

// The picture URL to load for the game ("background" or any other type for
// the icon), or "" for none. Without a URL of its own, the built-in picture
// of the game's id under assetRoot, for the ids that have one.
function imageSource(game, assetRoot, type) {
    if (!game)
        return ""
    var background = type === "background"
    var candidate = textOf(background ? game.backgroundSource : game.iconSource)
    if (candidate.length > 0)
        return isRefusedPicture(candidate) ? "" : candidate
    var id = textOf(game.id)
    if (!builtInPictureIds.hasOwnProperty(id))
        return ""
    return textOf(assetRoot) + (background ? "/bgs/" : "/icons/") + id + ".jpg"
}
