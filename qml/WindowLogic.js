.pragma library

// Pure helpers behind the main window's derived state.

// A value is set when it is present and not "", 0, NaN, false or null.
function isSet(value) {
    return value !== undefined && value !== null && value !== "" && value !== false && value !== 0
        && !(typeof value === "number" && isNaN(value))
}

function textOf(value) {
    return value === undefined || value === null ? "" : String(value)
}

function isList(value) {
    return value !== undefined && value !== null && typeof value === "object" && typeof value.length === "number"
}

// The stored recent game when its id is set, else null.
function recentGame(recent) {
    return recent && isSet(recent.id) && textOf(recent.id).length > 0 ? recent : null
}

// Id of the current game until the controller chooses one.
function startGameId(recent) {
    var game = recentGame(recent)
    return game ? textOf(game.id) : "lol"
}

// Server of the current game until the controller chooses one: the stored
// game's country, else its first server, else the default region.
function startServer(recent) {
    if (recent && isSet(recent.country))
        return textOf(recent.country)
    if (recent && isList(recent.servers) && recent.servers.length > 0)
        return textOf(recent.servers[0])
    return "艾欧尼亚"
}

// The phone's first 3 characters, "****" and its last 4; "已登录" without a phone.
function maskedPhone(phone) {
    var text = textOf(phone)
    if (text.length === 0)
        return "已登录"
    return text.substring(0, 3) + "****" + text.substring(Math.max(0, text.length - 4))
}

// The first set value among the candidates, as a number; 0 when none is set.
function firstSetNumber(candidates) {
    for (var i = 0; i < candidates.length; ++i) {
        if (isSet(candidates[i])) {
            var number = Number(candidates[i])
            return isFinite(number) ? number : 0
        }
    }
    return 0
}

// The first candidate that reads as a finite number above 0, rounded
// (halves up); the fallback when none does.
function firstPositiveRounded(candidates, fallback) {
    for (var i = 0; i < candidates.length; ++i) {
        var value = candidates[i]
        if (value === undefined || value === null || value === "" || typeof value === "boolean")
            continue
        var number = Number(value)
        if (isFinite(number) && number > 0)
            return Math.floor(number + 0.5)
    }
    return fallback
}

function gamesById(games) {
    var byId = {}
    for (var i = 0; i < games.length; ++i)
        byId[textOf(games[i].id)] = games[i]
    return byId
}

// The same table over the store's known games, for lookups (table[id],
// id in table): a game is read from the store only when it is asked for, so
// the size of the catalogue costs nothing here. It lists no keys (this
// engine's proxies cannot); the store's knownGameIds() does. `knownGames` is
// the store's list, passed so that a binding makes the table anew whenever
// the list changes.
function storeGamesById(store, knownGames) {
    function game(key) {
        return typeof key === "string" ? store.knownGame(key) : undefined
    }
    return new Proxy({}, {
        get: function(target, key) {
            var found = game(key)
            return found !== undefined ? found : target[key]
        },
        has: function(target, key) {
            return game(key) !== undefined
        }
    })
}

// "全部" and then each category text once, empty ones left out.
function categoryNames(categories) {
    var names = ["全部"]
    if (!isList(categories))
        return names
    for (var i = 0; i < categories.length; ++i) {
        var name = textOf(categories[i])
        if (name.length > 0 && names.indexOf(name) < 0)
            names.push(name)
    }
    return names
}
