.pragma library

// Shared steps of the purchase page tests: the demo account's sign-in, replies
// of exact shape from the fake service, and waiting for the purchase client.
// Each step takes the TestCase whose checks it uses, and the context objects.

function envelope(data, serverTime) {
    var root = { code: 1, msg: "ok", data: data }
    if (serverTime !== undefined)
        root.server_time = serverTime
    return JSON.stringify(root)
}

function failureBody(message) {
    return JSON.stringify({ code: 0, msg: message })
}

function waitIdle(test, api) {
    test.tryCompare(api, "busy", false, 10000)
}

// Signs the demo account in once per test file and waits for the loads that
// the sign-in starts (purchase entry, orders, leader entry and teams).
function signIn(test, ctx) {
    if (!ctx.globalData.loggedIn) {
        ctx.passportApi.loginPassword(ctx.fakeService.demoPhone, ctx.fakeService.demoPassword, false)
        test.tryCompare(ctx.globalData, "loggedIn", true, 10000)
    }
    test.tryVerify(function () { return ctx.fakeService.requestsTo("/api/pintuan/orders").length > 0 }, 10000)
    waitIdle(test, ctx.rechargeApi)
}

// A positioner (Row, Column) places its children on its next polish, not when they appear or
// when their section is shown: until then a newly shown child lies at the positioner's corner,
// over its siblings, and a click meant for one of them lands on another. Waits until the item
// and every positioner above it are laid out, and returns the item.
function laidOut(test, item) {
    for (var node = item; node; node = node.parent)
        test.verify(test.waitForItemPolished(node, 10000), item.objectName)
    return item
}

function lastBody(fakeService, path) {
    var requests = fakeService.requestsTo(path)
    return requests.length > 0 ? requests[requests.length - 1].body : null
}

function withoutGuid(body) {
    var copy = {}
    for (var key in body) {
        if (key !== "guid")
            copy[key] = body[key]
    }
    return copy
}

// A colour laid over another one as the scene graph blends them (the lower one opaque).
function over(top, bottom) {
    var a = top.a
    return Qt.rgba(top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a), 1)
}

function luminance(colour) {
    function linear(c) {
        return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
    }
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b)
}

// The contrast ratio (1 to 21) of a mark drawn in "mark" over the opaque "surface".
function contrast(mark, surface) {
    var a = luminance(over(mark, surface))
    var b = luminance(surface)
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)
}

// The window's backdrop in either theme: its gradient's three stops, from the top.
function backdropStops(lightMode) {
    return lightMode ? [Qt.color("#e9eff7"), Qt.color("#e6edf7"), Qt.color("#cfdcee")]
                     : [Qt.color("#070c18"), Qt.color("#091326"), Qt.color("#02040a")]
}

function colourOf(value) {
    return typeof value === "string" ? Qt.color(value) : value
}

// The lowest contrast of a mark over a surface made of the given layers (topmost first)
// laid over each stop of the backdrop.
function lowestContrast(mark, layers, lightMode) {
    var lowest = 21
    backdropStops(lightMode).forEach(function (stop) {
        var surface = stop
        for (var i = layers.length - 1; i >= 0; --i)
            surface = over(colourOf(layers[i]), surface)
        lowest = Math.min(lowest, contrast(colourOf(mark), surface))
    })
    return lowest
}
