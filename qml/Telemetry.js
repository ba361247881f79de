.pragma library

// The window's simulated latency, its rate texts and the reading of engine
// output. Random numbers come in as arguments (r uniform in [0, 1)).

// Rounds to the nearest integer, halves up.
function roundHalfUp(value) {
    return Math.floor(value + 0.5)
}

// The idle latency after one tick: the baseline give or take up to 4 ms.
function idleLatency(baseline, r) {
    var jitter = roundHalfUp((r - 0.5) * 8)
    return Math.max(1, Math.min(999, baseline + jitter))
}

// The boosted latency after one tick: a bounded random walk between 22 and 58.
function boostedStep(latency, r) {
    return Math.trunc(Math.max(22, Math.min(58, latency + (r - 0.5) * 6)))
}

// The boosted latency at the start: the game's ping when it is a number
// other than 0, else about half the idle value; at least 1.
function boostedSeed(ping, idle) {
    var value = ping === undefined || ping === null || ping === "" || typeof ping === "boolean" ? NaN : Number(ping)
    var seed = isFinite(value) && value !== 0 ? value : roundHalfUp(idle * 0.48)
    return Math.max(1, seed)
}

// The rate in the unit, with one decimal below decimalsBelow and none from
// there on. The unit is a power of two, so the quotient is exact, and
// toFixed rounds that exact value (halves up); scaling it by ten first would
// round it once more.
function scaled(value, unit, decimalsBelow, suffix) {
    return (value / unit).toFixed(value < decimalsBelow ? 1 : 0) + suffix
}

function formatNetworkRate(bytesPerSecond) {
    var value = Number(bytesPerSecond)
    if (isNaN(value))
        value = 0
    value = Math.max(0, value)
    if (value >= 1048576)
        return scaled(value, 1048576, 10485760, " M/s")
    if (value >= 1024)
        return scaled(value, 1024, 102400, " K/s")
    return value.toFixed(0) + " B/s"
}

// Engine output without its ANSI colour sequences.
function withoutColours(text) {
    return (text === undefined || text === null ? "" : String(text)).replace(/\u001b\[[0-9;]*m/g, "")
}

// The batch reports an error: ERROR, FATAL or PANIC standing alone between
// whitespace or the ends of the text, in any case.
function reportsError(text) {
    return /(^|\s)(ERROR|FATAL|PANIC)(\s|$)/i.test(text)
}

// The line label up to its first " ·".
function lineHead(line) {
    var text = line === undefined || line === null ? "" : String(line)
    var cut = text.indexOf(" ·")
    return cut >= 0 ? text.substring(0, cut) : text
}
