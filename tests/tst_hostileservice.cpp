// The whole backend, as the program sets it up, against a fake service that
// misbehaves on the wire: redirects to another listener, replies that trickle,
// reply bodies far too large. Each ends as one ordinary failure of its request.
#include "clients/AuthApi.h"
#include "clients/GameListApi.h"
#include "clients/RechargeApi.h"
#include "core/BackendSetup.h"
#include "core/GlobalData.h"
#include "core/HttpManager.h"
#include "engine/AcceleratorApi.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"
#include "support/BackendTestKit.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Runs real client objects against a local fake service and puts a fault on chosen paths, leaving
// the other paths to answer normally. A case waits for the start-up loads, and where needed for a
// sign-in, before it sends the request under test, so that the signal spies count nothing else.
// The oversized entry is the exception: it is loaded by the start-up itself, so its fault and
// spies are in place before the wait. Redirect, deadline and size limit must all surface as this
// one message, once per request, with the HTTP manager idle again and no state changed.
const QString networkFailure = QStringLiteral("网络请求失败，请检查网络连接后重试");
const QString loginPath = QStringLiteral("/passport/sms/login");
const QString commonPath = QStringLiteral("/api/user/gamelist/common");
const QString pagePath = QStringLiteral("/api/user/gamelist/pc/page");
const QString entryPath = QStringLiteral("/api/pintuan/purchase/entry");
const QString ordersPath = QStringLiteral("/api/pintuan/orders");
const QString leaderEntryPath = QStringLiteral("/api/pintuan/leader/entry");
const QString nodeListPath = QStringLiteral("/api/user/points/node-lists");

// The failures a client reported, as "operation: message".
QStringList failuresOf(const QSignalSpy &spy)
{
    // Relies on the requestFailed signals carrying the operation first and the message second.
    // Comparing the whole list also catches a failure reported twice.
    QStringList failures;
    for (const QList<QVariant> &arguments : spy)
        failures << arguments.at(0).toString() + QStringLiteral(": ") + arguments.at(1).toString();
    return failures;
}

QString failure(const QString &operation)
{
    return operation + QStringLiteral(": ") + networkFailure;
}

qint64 settingsFileSize()
{
    // sync() writes out pending changes first, so the size on disk is current. A settings file
    // that does not exist yet counts as 0.
    QSettings settings;
    settings.sync();
    return QFileInfo(settings.fileName()).size();
}

} // namespace

class HostileServiceTest : public QObject
{
    Q_OBJECT

private:
    // Replaced for every test and every data row by init(). The backends are locals of the test
    // slots, so they are gone before cleanup() stops the service they talk to.
    std::unique_ptr<FakeService> m_fake;
    FakeSeed::Credentials m_demo = FakeSeed::demoAccount();

    // A backend whose start-up loads have all been answered.
    void waitForStartup(BackendSetup &backend)
    {
        // An idle manager alone would not show that the start-up loads got anywhere, so the loaded
        // game page is awaited first and the end of the remaining requests after it.
        QTRY_VERIFY_WITH_TIMEOUT(GlobalData::instance()->gamePageLoaded(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!backend.httpManager()->busy(), 10000);
    }

    void signIn(BackendSetup &backend)
    {
        QVERIFY(BackendTestKit::signInDemo(backend));
        // A request to this path shows that the loads following a sign-in have begun. Waiting for
        // idle after that keeps them from running into a fault or spy set up later.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->requestsTo(leaderEntryPath).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!backend.httpManager()->busy(), 10000);
    }

private Q_SLOTS:
    void initTestCase() { BackendTestKit::useProgramSettings(); }

    void init()
    {
        m_fake = BackendTestKit::startDemoService();
        QVERIFY(m_fake);
    }

    void cleanup() { BackendTestKit::stopService(m_fake); }

    void redirectedSignInReachesNoOtherHost_data()
    {
        // The status decides what a followed redirect would carry: 307 repeats the POST with phone
        // and password, 302 usually becomes a GET without them. Neither may reach the other
        // listener.
        QTest::addColumn<int>("status");
        QTest::newRow("307 keeps the body") << 307;
        QTest::newRow("302 turns into a GET") << 302;
    }

    void redirectedSignInReachesNoOtherHost()
    {
        QFETCH(int, status);
        // A service elsewhere that would sign the demo account in.
        FakeService elsewhere;
        // With the demo account present there, a followed 307 would end in a successful sign-in,
        // which the signedIn spy and the request list would both reveal.
        elsewhere.seedDemo();
        QVERIFY(elsewhere.listen());
        m_fake->setFault(loginPath, FakeFault::redirect(status, elsewhere.baseUrl()));

        BackendSetup backend;
        waitForStartup(backend);
        QSignalSpy signedIn(backend.authApi(), &AuthApi::authenticated);
        QSignalSpy failed(backend.authApi(), &AuthApi::requestFailed);
        backend.authApi()->loginPassword(m_demo.phone, m_demo.password, true);
        QVERIFY(failed.wait(10000));
        // Leaves time for a second failure or a late request to the other listener to arrive
        // before the counts are taken.
        QTest::qWait(300);

        QCOMPARE(failuresOf(failed), QStringList{failure(QStringLiteral("login_password"))});
        QVERIFY(signedIn.isEmpty());
        QVERIFY(elsewhere.requests().isEmpty());
        // Exactly one request means that the failed sign-in was not retried.
        QCOMPARE(m_fake->requestsTo(loginPath).size(), 1);
        QVERIFY(!GlobalData::instance()->loggedIn());
        // The token must be missing on disk as well as in memory; otherwise the next start could
        // take the user for signed in.
        QVERIFY(!QSettings().contains(QStringLiteral("auth/token")));
        QVERIFY(!backend.httpManager()->busy());
    }

    void redirectedSignedRequestReachesNoOtherHost()
    {
        FakeService elsewhere;
        elsewhere.seedDemo();
        QVERIFY(elsewhere.listen());
        BackendSetup backend;
        waitForStartup(backend);
        signIn(backend);

        // Set after signIn(), so that the sign-in and its follow-up loads get normal replies and
        // just the explicit loadOrders() below meets the redirect.
        m_fake->setFault(ordersPath, FakeFault::redirect(307, elsewhere.baseUrl()));
        QSignalSpy failed(backend.rechargeApi(), &RechargeApi::requestFailed);
        backend.rechargeApi()->loadOrders(GlobalData::instance()->userId());
        QVERIFY(failed.wait(10000));
        QTest::qWait(300);
        QCOMPARE(failuresOf(failed), QStringList{failure(QStringLiteral("orders"))});
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void tricklingRepliesEndAtTheDeadline()
    {
        BackendSetup backend;
        waitForStartup(backend);
        signIn(backend);

        // One byte a second: each reply would take over a minute.
        for (const QString &path : {loginPath, commonPath, pagePath, ordersPath, nodeListPath})
            m_fake->setFault(path, FakeFault::trickle(1000));
        const int deadlineMs = 1500;
        // Shortened once start-up and sign-in are through, so the 1500 ms apply to the five
        // requests below. They run side by side, which is why the whole wait takes about one
        // deadline and not five.
        backend.httpManager()->setRequestDeadline(deadlineMs);

        QSignalSpy authFailed(backend.authApi(), &AuthApi::requestFailed);
        QSignalSpy catalogueFailed(backend.gameListApi(), &GameListApi::requestFailed);
        QSignalSpy purchaseFailed(backend.rechargeApi(), &RechargeApi::requestFailed);
        QSignalSpy routesFailed(backend.acceleratorApi(), &AcceleratorApi::requestFailed);
        QElapsedTimer clock;
        clock.start();
        const qint64 userId = GlobalData::instance()->userId();
        backend.authApi()->loginPassword(m_demo.phone, m_demo.password, true);
        backend.gameListApi()->loadCommon();
        backend.gameListApi()->loadPage(2);
        backend.rechargeApi()->loadOrders(userId);
        backend.acceleratorApi()->loadRoutes(
            userId, {{"id", "101"}, {"package_name", "com.vessin.demo.starvoyage"}, {"country", "国服"}});
        // Proves that the requests are under way. If none had been sent, the wait for idle below
        // would succeed at once and test nothing.
        QVERIFY(backend.gameListApi()->busy());
        QVERIFY(backend.rechargeApi()->busy());
        QVERIFY(backend.acceleratorApi()->busy());
        QVERIFY(backend.httpManager()->busy());

        QTRY_VERIFY_WITH_TIMEOUT(!backend.httpManager()->busy(), 20000);
        const qint64 elapsed = clock.elapsed();
        // An end before 1500 ms would mean that the requests failed for some other reason than the
        // deadline.
        QVERIFY2(elapsed >= deadlineMs, qPrintable(QString::number(elapsed)));
        QTest::qWait(500); // no second failure follows
        QVERIFY(!backend.gameListApi()->busy());
        QVERIFY(!backend.rechargeApi()->busy());
        QVERIFY(!backend.acceleratorApi()->busy());
        QCOMPARE(failuresOf(authFailed), QStringList{failure(QStringLiteral("login_password"))});
        // One failure for loadCommon() and one for loadPage(2); the count is checked here, not
        // which came first.
        QCOMPARE(catalogueFailed.size(), 2);
        QCOMPARE(failuresOf(purchaseFailed), QStringList{failure(QStringLiteral("orders"))});
        QCOMPARE(routesFailed.size(), 1);
        QVERIFY(GlobalData::instance()->loggedIn()); // the earlier sign-in stands
    }

    void oversizedEntryIsNotStored_data()
    {
        // With a declared length the excess is known before the body arrives; a chunked reply
        // reveals it only as the bytes are counted.
        QTest::addColumn<bool>("declaredLength");
        QTest::newRow("with its Content-Length") << true;
        QTest::newRow("chunked") << false;
    }

    void oversizedEntryIsNotStored()
    {
        QFETCH(bool, declaredLength);
        // A valid public purchase entry of 50 MB.
        m_fake->setFault(entryPath, FakeFault::oversized(50'000'000, declaredLength));
        const qint64 sizeBefore = settingsFileSize();

        BackendSetup backend;
        // Created before the wait, because the entry is requested during start-up and its failure
        // may come before the game page has loaded.
        QSignalSpy entries(backend.rechargeApi(), &RechargeApi::publicPurchaseEntryLoaded);
        QSignalSpy failed(backend.rechargeApi(), &RechargeApi::requestFailed);
        waitForStartup(backend);
        // The failure may already have been recorded, and then failed.wait() would wait for
        // another one. Polling the count works in both cases.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QTest::qWait(300);

        QCOMPARE(failuresOf(failed), QStringList{failure(QStringLiteral("public_purchase_entry"))});
        QVERIFY(entries.isEmpty());
        QVERIFY(!QSettings().contains(QStringLiteral("data/public_purchase_entry")));
        const qint64 sizeAfter = settingsFileSize();
        // Start-up may store small settings of its own, so 65536 bytes of growth are allowed. The
        // 50 MB entry would go far beyond that, under whatever key it was written.
        QVERIFY2(sizeAfter < sizeBefore + 64 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2").arg(sizeBefore).arg(sizeAfter)));
        QVERIFY(!backend.rechargeApi()->busy());
    }
};

// Gives this source its own main() without a GUI. Network replies are handled while the QTRY
// macros, wait() and qWait() run the event loop.
QTEST_GUILESS_MAIN(HostileServiceTest)
#include "tst_hostileservice.moc"
