// The fake service's purchase side as the demo run uses it, driven through the
// real purchase client and transport: payment after status polls, orders seen
// only by their buyer, expiry, and a leader team filled by another member.
#include "clients/RechargeApi.h"
#include "core/HttpManager.h"
#include "fakeservice/FakePurchase.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Turns a JSON literal into the map form that the purchase client's calls take. Text that does not
// parse, or is not an object, gives an empty map and no error, so a typo in a literal is not
// reported here.
QVariantMap jsonMap(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object().toVariantMap();
}

// One signed-in member: a transport and a purchase client with its session.
struct Member
{
    qint64 guid = 0;
    // Declared before api, which is given a raw pointer to this transport. Members are destroyed
    // in reverse order, so the client goes first and never holds a pointer to a dead transport.
    std::unique_ptr<HttpManager> http;
    std::unique_ptr<RechargeApi> api;

    // Takes its session straight from the fake's state, so no sign-in request is made. The fake's
    // base URL is read here once, which is why init() has the service listening before a test
    // builds its first Member.
    Member(FakeService &fake, qint64 userId, const QString &deviceId)
        : guid(userId)
        , http(std::make_unique<HttpManager>())
        , api(std::make_unique<RechargeApi>())
    {
        // The same device id goes into the issued session and into the client below. The fake
        // refuses a signature whose device is not the one the secret was issued for, so the two
        // must not drift apart.
        const FakeSession session = fake.state().issueSession(userId, deviceId);
        api->setHttpManager(http.get());
        api->setBaseUrl(fake.baseUrl().toString());
        api->setSession(userId, session.deviceSecret, deviceId);
    }
};

} // namespace

class FakePurchaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void demoEntryHasEveryMode();
    void paidOnTheSecondStatusQuery();
    void ordersBelongToTheirBuyer();
    void pendingOrderExpires();
    void leaderTeamFilledByAnotherMember();
    void onlyLeadersCreateTeams();

private:
    qint64 demoUserId();

    // Built anew for each test function, so accounts, orders and leader teams of one test cannot
    // show up in the next.
    std::unique_ptr<FakeService> m_fake;
};

void FakePurchaseTest::initTestCase()
{
    // Qt derives its default settings and data locations from these two names, so they are set
    // before the first client object exists.
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
}

void FakePurchaseTest::init()
{
    m_fake = std::make_unique<FakeService>();
    m_fake->seedDemo();
    QVERIFY(m_fake->listen());
}

void FakePurchaseTest::cleanup()
{
    // The Member objects are locals of the test functions and are already gone here, so no client
    // outlives the service it talks to.
    m_fake.reset();
}

// Finds the id by phone, so no test depends on the number the seed happens to assign. It needs the
// account seeded by init(), because the lookup's result is used directly.
qint64 FakePurchaseTest::demoUserId()
{
    return m_fake->state().accountByPhone(FakeSeed::demoAccount().phone)->userId;
}

void FakePurchaseTest::demoEntryHasEveryMode()
{
    Member member(*m_fake, demoUserId(), QStringLiteral("vessin-demo-device"));
    // The spies are attached before the requests are sent, so an answer cannot slip by unseen.
    // Both requests are then in flight together, and each has its own spy, so the order of their
    // answers does not matter.
    QSignalSpy publicEntries(member.api.get(), &RechargeApi::publicPurchaseEntryLoaded);
    QSignalSpy leaderEntries(member.api.get(), &RechargeApi::leaderEntryLoaded);
    member.api->loadPublicPurchaseEntry();
    member.api->loadLeaderEntry(member.guid);
    QTRY_COMPARE(publicEntries.size(), 1);
    const QVariantMap entry = publicEntries.first().at(0).toMap();
    QCOMPARE(entry.value(QStringLiteral("shared")).toMap().value(QStringLiteral("products")).toList().size(), 2);
    QVERIFY(!entry.value(QStringLiteral("private")).toMap().value(QStringLiteral("node_types")).toList().isEmpty());
    QVERIFY(entry.value(QStringLiteral("group")).toMap().value(QStringLiteral("price_map")).toMap().contains(QStringLiteral("1_guofu_2")));
    // Nothing has been bought yet, so the key must be absent altogether. In the test below, the
    // entry loaded after a payment does carry it.
    QVERIFY(!entry.contains(QStringLiteral("membership")));
    QTRY_COMPARE(leaderEntries.size(), 1);
    QCOMPARE(leaderEntries.first().at(0).toMap().value(QStringLiteral("is_leader")).toBool(), true);
}

void FakePurchaseTest::paidOnTheSecondStatusQuery()
{
    Member member(*m_fake, demoUserId(), QStringLiteral("vessin-demo-device"));
    QSignalSpy created(member.api.get(), &RechargeApi::orderCreated);
    QSignalSpy payments(member.api.get(), &RechargeApi::pcPaymentReady);
    QSignalSpy statuses(member.api.get(), &RechargeApi::payStatusUpdated);
    QSignalSpy entries(member.api.get(), &RechargeApi::purchaseEntryLoaded);
    member.api->createSharedOrder(member.guid, jsonMap(R"({"product_id":1002})"));
    QTRY_COMPARE(created.size(), 1);
    // The signal's first argument is the kind of order and the second is the order itself, hence
    // at(1).
    const qlonglong orderId = created.first().at(1).toMap().value(QStringLiteral("order_id")).toLongLong();
    member.api->createPcPayment(member.guid, orderId);
    QTRY_COMPARE(payments.size(), 1);

    // Reads order.payment_status out of the answer at the given index. The index must be below the
    // spy's count, so each use follows a wait for that count.
    auto statusOf = [&](int index) {
        return statuses.at(index).at(0).toMap().value(QStringLiteral("order")).toMap()
            .value(QStringLiteral("payment_status")).toString();
    };
    // The second query is sent only after the first answer is in. That keeps the sequence fixed:
    // answer 0 is still pending_payment, answer 1 is paid.
    member.api->queryPayStatus(member.guid, orderId);
    QTRY_COMPARE(statuses.size(), 1);
    QCOMPARE(statusOf(0), QStringLiteral("pending_payment"));
    member.api->queryPayStatus(member.guid, orderId);
    QTRY_COMPARE(statuses.size(), 2);
    QCOMPARE(statusOf(1), QStringLiteral("paid"));
    const QVariantMap membership = statuses.at(1).at(0).toMap().value(QStringLiteral("membership")).toMap();
    // A lower bound instead of an exact time, because the clock moves on between the fake's answer
    // and this check. 89 days are 89 * 86400 = 7689600 seconds.
    QVERIFY(membership.value(QStringLiteral("vip_expire_at")).toLongLong()
            >= QDateTime::currentSecsSinceEpoch() + 89 * 24 * 3600);
    QTRY_COMPARE(entries.size(), 1); // the reload after "paid" carries the membership
    QCOMPARE(entries.first().at(0).toMap().value(QStringLiteral("membership")).toMap(), membership);
}

void FakePurchaseTest::ordersBelongToTheirBuyer()
{
    Member buyer(*m_fake, demoUserId(), QStringLiteral("vessin-demo-device"));
    FakeAccount &other = m_fake->state().addAccount(QStringLiteral("13900000002"), QStringLiteral("pw123456"), {});
    Member stranger(*m_fake, other.userId, QStringLiteral("vessin-other-device"));

    QSignalSpy created(buyer.api.get(), &RechargeApi::orderCreated);
    buyer.api->createPrivateOrder(buyer.guid, jsonMap(R"({"node_type_id":2,"region_id":13})"));
    QTRY_COMPARE(created.size(), 1);
    const QVariantMap order = created.first().at(1).toMap();
    QCOMPARE(order.value(QStringLiteral("amount")).toMap().value(QStringLiteral("order_price")).toDouble(), 109.0);

    QSignalSpy failures(stranger.api.get(), &RechargeApi::requestFailed);
    QSignalSpy strangerOrders(stranger.api.get(), &RechargeApi::ordersLoaded);
    // A foreign order is refused with the same words as an order that does not exist, and the
    // stranger's own list stays empty. Neither answer tells that the buyer's order is there.
    stranger.api->cancelOrder(stranger.guid, order.value(QStringLiteral("order_id")).toLongLong());
    stranger.api->loadOrders(stranger.guid);
    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first().at(1).toString(), QStringLiteral("order not found"));
    QTRY_COMPARE(strangerOrders.size(), 1);
    QVERIFY(strangerOrders.first().at(0).toList().isEmpty());
}

void FakePurchaseTest::pendingOrderExpires()
{
    Member member(*m_fake, demoUserId(), QStringLiteral("vessin-demo-device"));
    // The order is written directly into the fake's state with a deadline one second in the past,
    // so the test need not wait for a real one to run out.
    const qint64 orderId = FakePurchase::addOrder(m_fake->state(), QJsonObject{
        {QStringLiteral("user_id"), member.guid},
        {QStringLiteral("payment_status"), QStringLiteral("pending_payment")},
        {QStringLiteral("expire_at"), QDateTime::currentSecsSinceEpoch() - 1},
    });
    QSignalSpy statuses(member.api.get(), &RechargeApi::payStatusUpdated);
    QSignalSpy orders(member.api.get(), &RechargeApi::ordersLoaded);
    member.api->queryPayStatus(member.guid, orderId);
    // Waiting for the reload is enough for both signals: the reload follows the status update, so
    // the first status exists by the time it is read below.
    QTRY_COMPARE(orders.size(), 1); // "expired" reloads the orders
    QCOMPARE(statuses.first().at(0).toMap().value(QStringLiteral("order")).toMap()
                 .value(QStringLiteral("payment_status")).toString(), QStringLiteral("expired"));
    // Expiry is final: a payment that comes in later is refused and cannot revive the order.
    QVERIFY(!FakePurchase::markPaid(m_fake->state(), orderId));
}

void FakePurchaseTest::leaderTeamFilledByAnotherMember()
{
    Member leader(*m_fake, demoUserId(), QStringLiteral("vessin-demo-device"));
    FakeAccount &other = m_fake->state().addAccount(QStringLiteral("13900000003"), QStringLiteral("pw123456"), {});
    Member member(*m_fake, other.userId, QStringLiteral("vessin-member-device"));

    QSignalSpy teams(leader.api.get(), &RechargeApi::leaderTeamsLoaded);
    leader.api->createLeaderTeam(leader.guid, jsonMap(R"({"product_id":3001,"node_type_id":1,"country_id":11,"member_count":2})"));
    QTRY_COMPARE(teams.size(), 1);
    const QVariantMap team = teams.first().at(0).toList().first().toMap();
    const QString code = team.value(QStringLiteral("team_code")).toString();
    QVERIFY(team.contains(QStringLiteral("join_payload")));

    QSignalSpy details(member.api.get(), &RechargeApi::leaderTeamDetailLoaded);
    // The code is sent in lower case on purpose: finding a team must not depend on the case in
    // which its code was typed.
    member.api->loadLeaderTeamDetail(member.guid, code.toLower());
    QTRY_COMPARE(details.size(), 1);
    // The order's fields come from the team's own join_payload. Only the team code and the chosen
    // game are added to it.
    QVariantMap selection = details.first().at(0).toMap().value(QStringLiteral("join_payload")).toMap();
    selection.insert(QStringLiteral("team_code"), code);
    selection.insert(QStringLiteral("package_name"), QStringLiteral("com.vessin.demo.starvoyage"));

    QSignalSpy created(member.api.get(), &RechargeApi::orderCreated);
    QSignalSpy orderLists(member.api.get(), &RechargeApi::ordersLoaded);
    QSignalSpy groups(member.api.get(), &RechargeApi::paidGroupDetailLoaded);
    member.api->createLeaderJoinOrder(member.guid, selection);
    QTRY_COMPARE(created.size(), 1);
    QCOMPARE(created.first().at(0).toString(), QStringLiteral("leader_join"));
    const QVariantMap order = created.first().at(1).toMap();
    // The client reloads its orders after creating one; let that list arrive
    // while the order is still unpaid, or it too would ask for the team.
    QTRY_COMPARE(orderLists.size(), 1);
    QVERIFY(groups.isEmpty());
    // Payment is booked in the fake's state behind the client's back. The client learns of it only
    // from the next order list, which then makes it ask for the team.
    QVERIFY(FakePurchase::markPaid(m_fake->state(), order.value(QStringLiteral("order_id")).toLongLong()));
    member.api->loadOrders(member.guid);
    QTRY_COMPARE(groups.size(), 1); // the paid group order's team
    const QVariantMap groupTeam = groups.first().at(0).toMap().value(QStringLiteral("team")).toMap();
    QCOMPARE(groupTeam.value(QStringLiteral("team_code")).toString(), code);
    // The team has room for two, but creating it does not count as paying, so the only paid member
    // is the one who just joined.
    QCOMPARE(groupTeam.value(QStringLiteral("paid_member_count")).toInt(), 1);
}

void FakePurchaseTest::onlyLeadersCreateTeams()
{
    FakeAccount &other = m_fake->state().addAccount(QStringLiteral("13900000004"), QStringLiteral("pw123456"), {});
    Member member(*m_fake, other.userId, QStringLiteral("vessin-member-device"));
    QSignalSpy entries(member.api.get(), &RechargeApi::leaderEntryLoaded);
    QSignalSpy failures(member.api.get(), &RechargeApi::requestFailed);
    // Both requests come from an ordinary account. Asking for the leader entry is allowed and
    // answers is_leader false, while creating a team is a failure reported under the name
    // leader_create.
    member.api->loadLeaderEntry(member.guid);
    member.api->createLeaderTeam(member.guid, jsonMap(R"({"product_id":3001,"member_count":2})"));
    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first().at(0).toString(), QStringLiteral("leader_create"));
    QTRY_COMPARE(entries.size(), 1);
    QCOMPARE(entries.first().at(0).toMap().value(QStringLiteral("is_leader")).toBool(), false);
}

QTEST_GUILESS_MAIN(FakePurchaseTest)
#include "tst_fakepurchase.moc"
