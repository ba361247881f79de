// The whole backend, as the program sets it up, against the in-process fake service.
#include "clients/AuthApi.h"
#include "clients/RechargeApi.h"
#include "core/BackendSetup.h"
#include "core/GlobalData.h"
#include "engine/AcceleratorApi.h"
#include "engine/SingBoxManager.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"
#include "platform/DataProtection.h"
#include "support/BackendTestKit.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString refreshPath = QStringLiteral("/passport/sms/refresh");
const QString commonPath = QStringLiteral("/api/user/gamelist/common");
const QString pagePath = QStringLiteral("/api/user/gamelist/pc/page");
const QString entryPath = QStringLiteral("/api/pintuan/purchase/entry");
const QString ordersPath = QStringLiteral("/api/pintuan/orders");
const QString leaderEntryPath = QStringLiteral("/api/pintuan/leader/entry");
const QString leaderTeamsPath = QStringLiteral("/api/pintuan/leader/teams");
const QString nodeListPath = QStringLiteral("/api/user/points/node-lists");

// Order and repeats of the given list are kept, so a test can compare the result with an exact
// sequence and not only look for a path in it.
QStringList pathsOf(const QList<FakeRequest> &requests)
{
    QStringList paths;
    for (const FakeRequest &request : requests)
        paths << request.path;
    return paths;
}

} // namespace

// Every test runs against a fake service made by init() and builds its own BackendSetup on the
// stack, so the backend is destroyed before cleanup() stops the service. Results are read in two
// places: the requests the fake has logged and the GlobalData singleton that the backend fills.
// Loads only make progress while the event loop runs, so a test waits with waitForPaths(), a spy
// or a QTRY macro before it looks at what they brought.
class BackendSetupTest : public QObject
{
    Q_OBJECT

private:
    // Assigned anew by init() for each test function and each data row, so requests logged in one
    // do not count in the next.
    std::unique_ptr<FakeService> m_fake;
    FakeSeed::Credentials m_demo = FakeSeed::demoAccount();

    // Polls the fake's log while events are processed and gives up with false after 10 seconds.
    // Each path has to occur at least once; order and other requests do not matter. Requests from
    // before the call count too, so a test that wants to see a repeated load must call
    // clearRequests() first.
    bool waitForPaths(const QStringList &paths)
    {
        return QTest::qWaitFor(
            [&] {
                const QStringList seen = pathsOf(m_fake->requests());
                return std::all_of(paths.begin(), paths.end(), [&](const QString &path) { return seen.contains(path); });
            },
            10000);
    }

    // Signs the demo account in through the backend and waits for the three purchase loads.
    void signIn(BackendSetup &backend)
    {
        QVERIFY(BackendTestKit::signInDemo(backend));
        // A logged path means that the request reached the fake, not that its answer has been
        // handled. Tests that depend on the stored answer have to wait once more.
        QVERIFY(waitForPaths({entryPath, ordersPath, leaderEntryPath}));
    }

private Q_SLOTS:
    // Runs once before all tests, because startupLoads() writes the sign-in values through a
    // default QSettings and the backend has to find them in the same store.
    void initTestCase() { BackendTestKit::useProgramSettings(); }

    void init()
    {
        m_fake = BackendTestKit::startDemoService();
        // When init() fails, Qt Test does not run the test function, so the tests use m_fake
        // without checking it.
        QVERIFY(m_fake);
    }

    void cleanup() { BackendTestKit::stopService(m_fake); }

    void contextObjectsInTheirOrder()
    {
        BackendSetup backend;
        QStringList names;
        for (const BackendSetup::ContextObject &object : backend.contextObjects()) {
            names << object.first;
            QVERIFY(object.second);
        }
        // The whole list is compared, so an object that is added, dropped, renamed or moved in
        // BackendSetup needs the same change here.
        QCOMPARE(names, (QStringList{"globalData", "passportApi", "gameListApi", "acceleratorApi", "rechargeApi",
                                     "httpManager", "qrCodeGenerator", "singBoxManager"}));
    }

    void startupLoads_data()
    {
        QTest::addColumn<bool>("storedToken");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QStringList>("expected");
        // These lists are sequences, not sets. The three catalogue and shop loads belong to every
        // row; the refresh comes in front of them only when a token is stored and auto-login is
        // on. The last row keeps the token, so it shows that the setting alone holds the refresh
        // back.
        const QStringList catalogueAndShop{commonPath, pagePath, entryPath};
        QTest::newRow("stored token") << true << true << (QStringList{refreshPath} + catalogueAndShop);
        QTest::newRow("no stored token") << false << true << catalogueAndShop;
        QTest::newRow("auto-login off") << true << false << catalogueAndShop;
    }

    void startupLoads()
    {
        QFETCH(bool, storedToken);
        QFETCH(bool, autoLogin);
        QFETCH(QStringList, expected);
        if (storedToken) {
            FakeAccount *account = m_fake->state().accountByPhone(m_demo.phone);
            // The fake issues the session itself, so the token stored below is one it knows when
            // the backend asks for a refresh.
            const FakeSession session = m_fake->state().issueSession(account->userId, QString());
            QSettings().setValue(QStringLiteral("auth/token"), DataProtection::protect(session.token));
            QSettings().setValue(QStringLiteral("auth/phone"), m_demo.phone);
        }
        // Written in every row, so none of them depends on a default or on the value of the row
        // before.
        QSettings().setValue(QStringLiteral("auth/auto_login"), autoLogin);

        BackendSetup backend;
        QCOMPARE(m_fake->requests().size(), 0); // nothing before the event loop runs
        QVERIFY(waitForPaths(expected));
        QTest::qWait(200);
        // The log is cut to the expected length because a renewed sign-in adds loads of its own.
        // In the "stored token" row the first four entries must be refresh, common, page and
        // entry; the orders and leader entry requests come after the cut.
        const QStringList first = pathsOf(m_fake->requests()).mid(0, expected.size());
        QCOMPARE(first, expected);
        if (storedToken && autoLogin) {
            // The renewed sign-in loads the signed-in shop with the new session.
            QVERIFY(waitForPaths({ordersPath, leaderEntryPath}));
            QTRY_VERIFY(GlobalData::instance()->loggedIn());
        }
        // The requests have been logged by now, but their answers may still be on the way to the
        // store, hence the retrying checks.
        QTRY_VERIFY(GlobalData::instance()->commonGamesLoaded());
        QTRY_VERIFY(GlobalData::instance()->gamePageLoaded());
        QTRY_VERIFY(!GlobalData::instance()->preparedPurchaseData().isEmpty());
    }

    void signInHandsTheSessionToEveryClientBeforeTheLoads()
    {
        BackendSetup backend;
        QVERIFY(waitForPaths({commonPath, pagePath, entryPath}));
        // Start-up has already asked for the purchase entry. Left in the log, that request would
        // satisfy the wait in signIn() too early and appear a second time in purchaseLoads.
        m_fake->clearRequests();
        signIn(backend);

        GlobalData *store = GlobalData::instance();
        QVERIFY(store->loggedIn());
        QCOMPARE(store->userPhone(), m_demo.phone);
        const qint64 userId = store->userId();
        QVERIFY(userId > 0);

        QStringList purchaseLoads;
        for (const FakeRequest &request : m_fake->requests()) {
            if (request.path == QStringLiteral("/passport/sms/login"))
                continue;
            // Other requests may arrive between the purchase loads; leaving them out keeps the
            // comparison below to the three loads whose order matters.
            if (!QStringList{entryPath, ordersPath, leaderEntryPath}.contains(request.path))
                continue;
            purchaseLoads << request.path;
            // A load sent before its client had the session could not carry a valid signature of
            // this user, so these two checks prove the order of handover and load.
            QVERIFY2(request.signature.isValid(), qPrintable(request.path + ' ' + request.signature.verdictText()));
            QCOMPARE(request.signature.ownerUserId, userId);
        }
        QCOMPARE(purchaseLoads, (QStringList{entryPath, ordersPath, leaderEntryPath}));
        // The JSON objects are compared whole: an extra or missing field fails as well as a wrong
        // page or size.
        QCOMPARE(m_fake->requestsTo(ordersPath).first().json(),
                 (QJsonObject{{"guid", userId}, {"page", 1}, {"page_size", 20}}));

        // The acceleration client got the session too: its signed request is accepted.
        QSignalSpy routes(backend.acceleratorApi(), &AcceleratorApi::routesLoaded);
        const QVariantMap game{{"id", "101"}, {"package_name", "com.vessin.demo.starvoyage"}, {"country", "国服"}};
        backend.acceleratorApi()->loadRoutes(userId, game);
        QVERIFY(routes.wait(10000));
        QVERIFY(m_fake->requestsTo(nodeListPath).last().signature.isValid());
    }

    void leaderEntryLoadsTeamsOnlyForALeader_data()
    {
        QTest::addColumn<QJsonValue>("isLeader");
        QTest::addColumn<bool>("teamsLoaded");
        // The flag may come as a boolean, a number or text. "False" is a non-empty string with a
        // capital letter and still has to count as no.
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("text yes") << QJsonValue("yes") << true;
        QTest::newRow("text false") << QJsonValue("False") << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("absent") << QJsonValue() << false;
    }

    void leaderEntryLoadsTeamsOnlyForALeader()
    {
        QFETCH(QJsonValue, isLeader);
        QFETCH(bool, teamsLoaded);
        // Replaces the leader entry's answer for this row only, as the next row gets a new fake.
        // Every answer carries node_types, which serves below as the sign that it has arrived.
        m_fake->addRoute(leaderEntryPath, FakeService::Access::Signed, [isLeader](FakeCall &) {
            QJsonObject entry{{"node_types", QJsonArray()}};
            if (!isLeader.isUndefined())
                entry.insert("is_leader", isLeader);
            return FakeReply::ok(entry);
        });
        BackendSetup backend;
        signIn(backend);
        // Requests for teams can only be judged once the leader entry is in the store; before
        // that, none would have been sent in any row.
        QTRY_COMPARE(GlobalData::instance()->leaderEntry().contains("node_types"), true);
        // Gives an unwanted request time to show up; without the pause the rows that expect none
        // could pass too early.
        QTest::qWait(300);
        const QList<FakeRequest> teams = m_fake->requestsTo(leaderTeamsPath);
        QCOMPARE(teams.size(), teamsLoaded ? 1 : 0);
        if (teamsLoaded)
            QCOMPARE(teams.first().json().value("page_size").toInt(), 20);
    }

    void leaderEntryWhileSignedOutLoadsNoTeams()
    {
        BackendSetup backend;
        QSignalSpy entries(backend.rechargeApi(), &RechargeApi::leaderEntryLoaded);
        // Sign in, ask for the leader entry, and sign out before its answer arrives.
        signIn(backend);
        // The demo account leads teams: its first entry loads them.
        QVERIFY(waitForPaths({leaderTeamsPath}));
        QCOMPARE(entries.size(), 1);
        // Cleared only after the first teams request was seen, otherwise that one could arrive
        // late and be taken for a result of the second entry.
        m_fake->clearRequests();
        // The answer is held back for 400 ms, so the session is cleared while the request is still
        // open. The wait of 800 ms below outlasts the delay and leaves time for a teams request to
        // follow.
        m_fake->setFault(leaderEntryPath, FakeFault::delay(400));
        backend.rechargeApi()->loadLeaderEntry(GlobalData::instance()->userId());
        GlobalData::instance()->clearSessionData();
        QTest::qWait(800);
        QVERIFY(m_fake->requestsTo(leaderTeamsPath).isEmpty());
    }

    void signOutClearsOnlyTheAccelerationSession()
    {
        BackendSetup backend;
        signIn(backend);
        const qint64 userId = GlobalData::instance()->userId();
        GlobalData::instance()->clearSessionData();
        QVERIFY(!GlobalData::instance()->loggedIn());

        QSignalSpy failed(backend.acceleratorApi(), &AcceleratorApi::requestFailed);
        const QVariantMap game{{"id", "101"}, {"package_name", "com.vessin.demo.starvoyage"}, {"country", "国服"}};
        backend.acceleratorApi()->loadRoutes(userId, game);
        // Checked without running the event loop: the refusal has to be signalled before
        // loadRoutes() returns.
        QCOMPARE(failed.size(), 1);

        // The transport still signs with the session until the purchase client clears it.
        m_fake->clearRequests();
        backend.rechargeApi()->loadOrders(userId, 1, 20);
        QVERIFY(waitForPaths({ordersPath}));
        QVERIFY(m_fake->requestsTo(ordersPath).first().signature.isValid());
    }

    void payStatusMembershipReachesTheStore()
    {
        BackendSetup backend;
        signIn(backend);
        GlobalData *store = GlobalData::instance();
        const QVariantMap before = store->membership();

        QSignalSpy changed(store, &GlobalData::membershipChanged);
        // The signals are emitted by hand, so no order or payment is needed. The first update has
        // no membership and the second an empty one; neither may change the store or signal a
        // change.
        Q_EMIT backend.rechargeApi()->payStatusUpdated(QVariantMap{{"order", QVariantMap{{"payment_status", "paid"}}}}, 0);
        Q_EMIT backend.rechargeApi()->payStatusUpdated(QVariantMap{{"membership", QVariantMap()}}, 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(store->membership(), before);

        // A filled membership is taken over during the emit itself: exactly one change signal, and
        // vip_num reads 7 at once.
        Q_EMIT backend.rechargeApi()->payStatusUpdated(QVariantMap{{"membership", QVariantMap{{"vip_num", 7}}}}, 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store->membership().value("vip_num").toInt(), 7);
    }

    void aSignedInUserAcceleratesThroughTheEngine()
    {
        // No device and no route on this machine: the stand-in leaves its TUN
        // device out and the game gets no address ranges here.
        qputenv("FAKE_ENGINE_TUN", "off");
        BackendSetup backend;
        signIn(backend);
        const qint64 userId = GlobalData::instance()->userId();
        const QVariantMap game{{"id", "101"}, {"package_name", "com.vessin.demo.starvoyage"}, {"country", "国服"}};

        QSignalSpy routes(backend.acceleratorApi(), &AcceleratorApi::routesLoaded);
        backend.acceleratorApi()->loadRoutes(userId, game);
        QVERIFY(routes.wait(10000));
        // First emission, first argument: the list of nodes.
        const QVariantList nodes = routes.at(0).at(0).toList();
        QVERIFY(!nodes.isEmpty());

        QSignalSpy configs(backend.acceleratorApi(), &AcceleratorApi::nodeConfigLoaded);
        backend.acceleratorApi()->loadNodeConfig(userId, game, nodes.first().toMap());
        QVERIFY(configs.wait(10000));
        // The node configuration goes from the service's answer to the engine as compact JSON
        // bytes, the form prepareRuntimeConfig() takes.
        const QByteArray nodeConfig = QJsonDocument(QJsonObject::fromVariantMap(configs.at(0).at(0).toMap()))
                                          .toJson(QJsonDocument::Compact);

        SingBoxManager *engine = backend.singBoxManager();
        engine->setExecutablePath(TestEnvironment::binDir() + QStringLiteral("/data/vessin-server"));
        engine->setDataDirectory(TestEnvironment::homeDir() + QStringLiteral("/engine-data"));
        QVERIFY2(engine->prepareRuntimeConfig(nodeConfig), qPrintable(engine->lastError()));
        QSignalSpy started(engine, &SingBoxManager::started);
        QSignalSpy stopped(engine, &SingBoxManager::stopped);
        // A true result only says that the launch was begun; the started signal follows later, so
        // its spy has to exist before this call.
        QVERIFY(engine->start());
        QVERIFY2(started.wait(15000), qPrintable(engine->lastError()));
        QVERIFY(engine->isRunning());

        // Quitting stops the engine before the backend goes away.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        // The direct call runs the connected slots before it returns, so the engine must be down
        // already, with no further wait.
        QVERIFY(!engine->isRunning());
        QVERIFY(!engine->isStarting());
        qunsetenv("FAKE_ENGINE_TUN");
    }
};

QTEST_MAIN(BackendSetupTest)
#include "tst_backendsetup.moc"
