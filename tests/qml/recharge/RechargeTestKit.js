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
