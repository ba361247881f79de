.pragma library
.import "WindowLogic.js" as WindowLogic

// The in-app run log's list operations: lists of entries
// {time, text, error, important}, never changed in place.

var maximumEntries = 300
var maximumImportantEntries = 20
var importantTag = "[GameIP]"

// A new list: entries followed by one entry per non-empty line of message
// (split at LF and CR LF; a lone CR stays in its line), all with the given
// time, cut back to the cap when it grows past it.
function appended(entries, message, error, time) {
    var next = entries ? Array.prototype.slice.call(entries) : []
    var pieces = WindowLogic.textOf(message).split(/\r?\n/)
    for (var i = 0; i < pieces.length; ++i) {
        var piece = pieces[i]
        if (piece.length === 0)
            continue
        next.push({
            time: time,
            text: piece,
            error: !!error,
            important: piece.indexOf(importantTag) >= 0
        })
    }
    return next.length > maximumEntries ? cut(next) : next
}

// The newest important entries first (at most 20), then the newest others,
// 300 in all at most.
function cut(entries) {
    var important = []
    var others = []
    for (var i = 0; i < entries.length; ++i)
        (entries[i].important ? important : others).push(entries[i])
    important = important.slice(Math.max(0, important.length - maximumImportantEntries))
    var keptOthers = maximumEntries - important.length
    others = others.slice(Math.max(0, others.length - keptOthers))
    return important.concat(others)
}

// One line per entry, "[time] " and "[ERROR] " for error entries before the
// text, joined with LF.
function copyText(entries) {
    var lines = []
    for (var i = 0; i < entries.length; ++i) {
        var entry = entries[i]
        lines.push("[" + entry.time + "] " + (entry.error ? "[ERROR] " : "") + entry.text)
    }
    return lines.join("\n")
}
