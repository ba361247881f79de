.pragma library
.import "WindowLogic.js" as WindowLogic

// Pure helpers of the window's game selection: address lists, detail keys
// and the server that goes with a game.

// The game's address list: ip_list, else ipList; a text is split on runs of
// commas, semicolons and white space; a list is returned as it is.
function ipList(game) {
    if (!game)
        return []
    var value = game.ip_list || game.ipList || []
    if (typeof value === "string")
        return value.split(/[,;\s]+/).filter(function(piece) { return piece.length > 0 })
    return WindowLogic.isList(value) ? value : []
}

// The text that names one game detail: package name, U+001F, country.
function detailKey(packageName, country) {
    return packageName + "\u001f" + country
}

// The detail key of a game: its package name and its country, else the
// selected server, both trimmed.
function gameDetailKey(game, server) {
    var record = game || ({})
    return detailKey(WindowLogic.textOf(record.package_name || record.packageName).trim(),
                     WindowLogic.textOf(record.country || server).trim())
}

// The list record that replaces the held record of the current game. List
// records rarely carry an address list; when this one has none and names the
// same game and detail as the held record, the addresses that detail brought
// stay (the detail is answered once per window).
function withHeldAddresses(record, held, server) {
    if (!record || !held || ipList(record).length > 0 || ipList(held).length === 0)
        return record
    if (WindowLogic.textOf(record.id) !== WindowLogic.textOf(held.id)
            || gameDetailKey(record, server) !== gameDetailKey(held, server))
        return record
    var addresses = {}
    if (held.ip_list !== undefined)
        addresses.ip_list = held.ip_list
    if (held.ipList !== undefined)
        addresses.ipList = held.ipList
    return merged(record, addresses)
}

// The server of a newly chosen game: its first server, else its country,
// else the default region.
function serverOf(game) {
    if (WindowLogic.isList(game.servers) && game.servers.length > 0 && WindowLogic.textOf(game.servers[0]).length > 0)
        return WindowLogic.textOf(game.servers[0])
    return WindowLogic.textOf(game.country) || "默认区服"
}

// A copy of the map with one more key set to true.
function withKey(map, key) {
    var copy = {}
    for (var existing in map)
        copy[existing] = map[existing]
    copy[key] = true
    return copy
}

// A new record: every key of base, then every key of update (whose values win).
function merged(base, update) {
    var record = {}
    var key
    for (key in base)
        record[key] = base[key]
    for (key in update)
        record[key] = update[key]
    return record
}
