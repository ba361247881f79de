import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit

// A test of the purchase page over the real store and purchase client against
// the fake service, with the demo account signed in: a page made for each test
// (createView) and signal spies (spyOn) let go after each test.
TestCase {
    id: viewCase
    when: windowShown

    readonly property var ctx: ({ globalData: globalData, passportApi: passportApi, rechargeApi: rechargeApi,
                                  fakeService: fakeService })
    property var spies: []

    Component {
        id: viewComponent
        RechargeView {
            width: 1218
            height: 716
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        Kit.signIn(viewCase, ctx)
    }

    function cleanup() {
        spies.forEach(function (spy) { spy.target = null })
        spies = []
        fakeService.clearFaults()
        Kit.waitIdle(viewCase, rechargeApi)
    }

    function createView(properties) {
        var initial = { api: rechargeApi, dataStore: globalData, guid: globalData.userId, loggedIn: true, games: [] }
        for (var key in properties)
            initial[key] = properties[key]
        // A TestCase is never visible itself; the page prepares its lists only while shown.
        var view = createTemporaryObject(viewComponent, viewCase.Window.contentItem, initial)
        verify(view)
        return view
    }

    function spyOn(target, signalName) {
        var spy = createTemporaryObject(spyComponent, viewCase, { target: target, signalName: signalName })
        spies.push(spy)
        return spy
    }
}
