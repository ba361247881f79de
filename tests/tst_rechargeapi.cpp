// The purchase client against the in-process fake service over loopback:
// request bodies as the service receives them (signed, with the service's own
// signature verdict), the session guard, paging limits, reply reduction, the
// server-time rule, the follow-up loads, and replies that arrive after sign-out.
#include "clients/RechargeApi.h"
#include "core/HttpManager.h"
#include "fakeservice/FakePurchase.h"
#include "fakeservice/FakeService.h"

#include "support/SignalTexts.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The signed purchase entry and the public one share this path. That is why tests that replace its
// answer register the route with open access instead of going through answerWith, which demands a
// signature.
const QString kEntryPath = QStringLiteral("/api/pintuan/purchase/entry");
const QString kOrdersPath = QStringLiteral("/api/pintuan/orders");
// Three loads end up here: group_detail, leader_team_detail and the follow-up for a paid group
// order. The path alone does not tell which one was sent, so tests look at the logged operation
// name or at the signal that fired.
const QString kGroupDetailPath = QStringLiteral("/api/pintuan/group/detail");
const QString kPayStatusPath = QStringLiteral("/api/pintuan/order/pay/status");
const QString kCancelPath = QStringLiteral("/api/pintuan/order/cancel");
const QString kSharedCreatePath = QStringLiteral("/api/pintuan/order/shared/create");
const QString kLeaderEntryPath = QStringLiteral("/api/pintuan/leader/entry");
const QString kLeaderCreatePath = QStringLiteral("/api/pintuan/leader/create");
const QString kLeaderTeamsPath = QStringLiteral("/api/pintuan/leader/teams");
// Together with the secret below, this is what init registers at the fake service and what
// startSignedIn hands to the client. The two sides have to match, or the service's signature
// verdict turns negative.
const QString kDeviceId = QStringLiteral("vessin-0b5c4d7e-1f2a-4b3c-9d8e-7f6a5b4c3d2e");
const QString kDeviceSecret = QStringLiteral("f3a9a958022f284da5570b5f56c57988");
// Compared literally with the second argument of requestFailed, so a change of the client's
// wording has to be repeated here.
const QString kSessionInvalid = QStringLiteral("登录状态无效，请重新登录后再购买");

using Call = std::function<void(RechargeApi &, qlonglong guid)>;
} // namespace
// The macro specialises a template of the global namespace, so it cannot stand inside the unnamed
// one. The namespace is closed before this line and reopened after it. The registration lets Call
// be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(Call)
namespace {

// Text that does not parse, or whose top level is not an object, silently gives an empty map. A
// typo in a literal therefore shows up as a comparison against an empty map, not as a parse error.
QVariantMap jsonMap(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object().toVariantMap();
}

// Behaves like jsonMap on bad input: the result is an empty object. Used where the fake service
// needs JSON to send back.
QJsonObject jsonObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Operations named as they are logged, with the call that sends them.
struct Operation
{
    const char *name;
    Call call;
};

// Feeds sessionGuard, which expects each entry to be refused, so the arguments are minimal and
// need not make sense to the service. The list is kept by hand: a new operation that needs a
// session is covered by the guard test once it is added here. The public entry is absent because
// it works without a session.
QList<Operation> signedOperations()
{
    // Captured by value in the lambdas below, since they are returned and run after this local is
    // gone.
    const QVariantMap empty;
    return {
        {"purchase_entry", [](RechargeApi &a, qlonglong g) { a.loadPurchaseEntry(g); }},
        {"create_shared_order", [=](RechargeApi &a, qlonglong g) { a.createSharedOrder(g, empty); }},
        {"create_private_order", [=](RechargeApi &a, qlonglong g) { a.createPrivateOrder(g, empty); }},
        {"create_group_order", [=](RechargeApi &a, qlonglong g) { a.createGroupOrder(g, empty); }},
        {"pc_pay", [](RechargeApi &a, qlonglong g) { a.createPcPayment(g, 1); }},
        {"pay_status", [](RechargeApi &a, qlonglong g) { a.queryPayStatus(g, 1); }},
        {"orders", [](RechargeApi &a, qlonglong g) { a.loadOrders(g); }},
        {"order_detail", [](RechargeApi &a, qlonglong g) { a.loadOrderDetail(g, 1); }},
        {"cancel_order", [](RechargeApi &a, qlonglong g) { a.cancelOrder(g, 1); }},
        {"group_detail", [=](RechargeApi &a, qlonglong g) { a.loadGroupDetail(g, empty); }},
        {"leader_entry", [](RechargeApi &a, qlonglong g) { a.loadLeaderEntry(g); }},
        {"leader_create", [=](RechargeApi &a, qlonglong g) { a.createLeaderTeam(g, empty); }},
        {"leader_teams", [](RechargeApi &a, qlonglong g) { a.loadLeaderTeams(g); }},
        {"leader_team_detail", [](RechargeApi &a, qlonglong g) { a.loadLeaderTeamDetail(g, QStringLiteral("T1")); }},
        {"leader_join_order", [=](RechargeApi &a, qlonglong g) { a.createLeaderJoinOrder(g, empty); }},
    };
}

// Every result signal and requestFailed, counted together.
class ResultWatch
{
public:
    // Finds the signals through the meta-object, so a result signal added to the client is watched
    // without a change here. Starting at methodOffset leaves out what QObject itself declares,
    // such as destroyed.
    explicit ResultWatch(RechargeApi *api)
    {
        const QMetaObject *meta = api->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            const QByteArray name = method.name();
            // These four report state or log text and fire during normal work. A new signal of
            // that kind has to join this list, or tests that expect fired() to be empty will fail.
            if (method.methodType() != QMetaMethod::Signal || name == "trace" || name == "busyChanged"
                || name == "baseUrlChanged" || name == "sessionChanged")
                continue;
            // The string constructor of QSignalSpy expects the form that the SIGNAL macro
            // produces, which is the signature with a "2" in front. The spies sit behind shared
            // pointers because a QSignalSpy cannot be copied into a list.
            m_spies.append(std::make_shared<QSignalSpy>(api, ("2" + method.methodSignature()).constData()));
            m_names.append(name);
        }
    }
    // Names come in the order in which the signals are declared, not in the order of emission, and
    // a signal that fired several times appears once.
    QStringList fired() const
    {
        QStringList names;
        for (int i = 0; i < m_spies.size(); ++i) {
            if (!m_spies.at(i)->isEmpty())
                names.append(QString::fromLatin1(m_names.at(i)));
        }
        return names;
    }

private:
    // Runs parallel to m_names: index i in both lists belongs to the same signal, so the two are
    // appended together.
    QList<std::shared_ptr<QSignalSpy>> m_spies;
    QList<QByteArray> m_names;
};

} // namespace

// Qt Test runs each private slot as a test, once per row where a matching _data slot exists, with
// init and cleanup around each row. A row therefore starts with a fresh service, transport and
// client, and request numbers in the log begin at #1 again. Most tests sign in, make a call, wait
// on a spy, and then compare what the service received with what the client emitted and logged.
class RechargeApiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestBodies_data();
    void requestBodies();
    void publicEntryIsUnsignedWithoutSession();
    void defaultArgumentsFromTheMetaObject();
    void aliasesSendTheirOperations();

    void sessionGuard_data();
    void sessionGuard();
    void missingTransport();
    void sessionReachesTheTransport();
    void baseUrlNormalisation();

    void replyReduction();
    void entryWithArrayDataIsEmpty();
    void groupDetailRecord();
    void leaderTeamDetailMerge();
    void failedReplyIsReported();
    void foreignReplyIsIgnored();
    void busyFlipsOncePerBurst();

    void serverTimeRule_data();
    void serverTimeRule();

    void followUpAfterCreate();
    void successWithoutItsResult_data();
    void successWithoutItsResult();
    void followUpAfterCancel();
    void cancelWithoutOrderIdUsesRequestedId();
    void followUpAfterPayStatus_data();
    void followUpAfterPayStatus();
    void paidGroupOrderDetail_data();
    void paidGroupOrderDetail();
    void paidGroupDetailGivesWayToAskedGroups_data();
    void paidGroupDetailGivesWayToAskedGroups();
    void followUpAfterLeaderCreate();

    void repliesAfterSignOutAreDropped_data();
    void repliesAfterSignOutAreDropped();
    void failedReplyAfterSignOutIsDropped();
    void publicEntryAfterSignOutStillArrives();
    void newSessionKeepsOnlyItsOwnReplies();

    void purchaseFlowAgainstTheFake();
    void groupFlowAgainstTheFake();

private:
    void startSignedIn();
    QList<FakeRequest> waitForRequests(const QString &path, int count);
    void waitIdle();
    QStringList submittedOperations() const;
    void answerWith(const QString &path, const QJsonObject &data);

    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<HttpManager> m_http;
    std::unique_ptr<RechargeApi> m_api;
    // Records each log line of m_api from its creation on. submittedOperations reads the sent
    // operations back from here, so clearing the spy also forgets them.
    std::unique_ptr<QSignalSpy> m_traces;
    // User id that the fake service gave the account created in init. Expected bodies carry %1 in
    // its place because the number is known only at run time.
    qint64 m_guid = 0;
};

void RechargeApiTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    // A new RechargeApi takes its base URL from this variable, so a client that has not yet been
    // given the fake's address points at an unreachable one. init sets the real test address
    // before any request is made.
    qputenv("VESSIN_API_BASE_URL", TestEnvironment::unreachableServiceUrl().toUtf8());
}

// Builds the service first, because its address is known only after listen(). The client is wired
// to the transport before its base URL is set, and the closing comparison proves that the URL was
// passed on to the transport. Nobody is signed in at the end: tests that need a session call
// startSignedIn themselves.
void RechargeApiTest::init()
{
    m_fake = std::make_unique<FakeService>();
    QVERIFY(m_fake->listen());
    FakeAccount &account = m_fake->state().addAccount(QStringLiteral("13900000001"),
                                                      QStringLiteral("secret99"), QStringLiteral("111111"));
    m_guid = account.userId;
    // Makes the session known on the service side, so that signatures can be checked against the
    // same secret. The client learns of it later, in startSignedIn.
    m_fake->state().issueSession(m_guid, kDeviceId, kDeviceSecret);
    FakePurchase::seedDemo(m_fake->state(), m_guid);

    m_http = std::make_unique<HttpManager>();
    m_api = std::make_unique<RechargeApi>();
    m_traces = std::make_unique<QSignalSpy>(m_api.get(), &RechargeApi::trace);
    m_api->setHttpManager(m_http.get());
    m_api->setBaseUrl(m_fake->baseUrl().toString());
    QCOMPARE(m_http->baseUrl(), m_fake->baseUrl().toString());
}

// Tears down from the user to the used: the client goes before the transport it was given, and the
// service goes last. The trace spy may outlive its client because destroying a QObject also drops
// its connections.
void RechargeApiTest::cleanup()
{
    m_api.reset();
    m_http.reset();
    m_traces.reset();
    m_fake.reset();
}

// The secret is padded with blanks on purpose. The service knows the unpadded one, so each valid
// signature in these tests also shows that the client trimmed it.
void RechargeApiTest::startSignedIn()
{
    m_api->setSession(m_guid, QStringLiteral("  ") + kDeviceSecret + QStringLiteral(" "), kDeviceId);
}

QList<FakeRequest> RechargeApiTest::waitForRequests(const QString &path, int count)
{
    // On a timeout QTRY_VERIFY leaves the enclosing function with a plain return, which does not
    // compile in a function that returns a list. The lambda gives it a void function to leave.
    // After a timeout the failure is recorded and the list may hold fewer than count requests.
    [&] { QTRY_VERIFY(m_fake->requestsTo(path).size() >= count); }();
    return m_fake->requestsTo(path);
}

// The client's own flag goes down when its replies, follow-up loads included, have been handled.
// The transport is checked as well because some tests post through it directly, and the client
// does not count those requests.
void RechargeApiTest::waitIdle()
{
    QTRY_VERIFY(!m_api->busy());
    QTRY_VERIFY(!m_http->busy());
}

// Lists the operations in the order they were sent, follow-ups included, by picking the name out
// of lines such as "请求已提交 #2 op=orders path=…", which gives "orders". The optional 公开 also admits
// the public entry. Refused calls log a different text and so do not appear.
QStringList RechargeApiTest::submittedOperations() const
{
    static const QRegularExpression submitted(QStringLiteral("^\\[Recharge\\] (?:公开)?请求已提交 #\\d+ op=(\\S+) "));
    QStringList operations;
    for (const QString &line : signalTexts(*m_traces)) {
        const QRegularExpressionMatch match = submitted.match(line);
        if (match.hasMatch())
            operations.append(match.captured(1));
    }
    return operations;
}

void RechargeApiTest::answerWith(const QString &path, const QJsonObject &data)
{
    // The lambda keeps its own copy of the data, since the route answers long after this call.
    // Registering a path again replaces the earlier answer, which several tests use to send a
    // second, different reply.
    m_fake->addRoute(path, FakeService::Access::Signed, [data](FakeCall &) { return FakeReply::ok(data); });
}

// --- Requests ---

void RechargeApiTest::requestBodies_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("expectedBody"); // %1 = the guid

    // Carries the user's guid as 5 and the fields platform, pay_scene and gateway at the top
    // level, plus equally named fields inside "extra". The rows that use it show which of them
    // reach the service.
    const QVariantMap selection = jsonMap(R"({"product_id":1001,"guid":5,"platform":"pc","pay_scene":"native",)"
                                          R"("gateway":"wechat","extra":{"platform":"keep","gateway":1},"tags":[1,"a",true]})");
    // The top-level platform, pay_scene and gateway are gone and guid 5 has become the real one,
    // while the same names inside "extra" survive, so the stripping does not descend. Keys are in
    // alphabetical order because QJsonObject writes them that way, and the comparison is by text.
    const QString strippedSelection =
        QStringLiteral(R"({"extra":{"gateway":1,"platform":"keep"},"guid":%1,"product_id":1001,"tags":[1,"a",true]})");

    QTest::newRow("purchase entry") << "purchase_entry" << kEntryPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadPurchaseEntry(g); }) << R"({"guid":%1})";
    QTest::newRow("shared order") << "create_shared_order" << kSharedCreatePath
        << Call([=](RechargeApi &a, qlonglong g) { a.createSharedOrder(g, selection); }) << strippedSelection;
    QTest::newRow("private order") << "create_private_order" << "/api/pintuan/order/private/create"
        << Call([=](RechargeApi &a, qlonglong g) { a.createPrivateOrder(g, selection); }) << strippedSelection;
    QTest::newRow("group order") << "create_group_order" << "/api/pintuan/order/group/create"
        << Call([=](RechargeApi &a, qlonglong g) { a.createGroupOrder(g, selection); }) << strippedSelection;
    QTest::newRow("leader seat order") << "leader_join_order" << "/api/pintuan/leader/join/order/create"
        << Call([=](RechargeApi &a, qlonglong g) { a.createLeaderJoinOrder(g, selection); }) << strippedSelection;
    QTest::newRow("leader team") << "leader_create" << kLeaderCreatePath
        << Call([=](RechargeApi &a, qlonglong g) { a.createLeaderTeam(g, selection); }) << strippedSelection;
    // What a view hands over from JavaScript: whole numbers as doubles, NaN for a missing number.
    const QVariantMap fromScript{{QStringLiteral("member_count"), 3.0},
                                 {QStringLiteral("country_id"), qQNaN()},
                                 {QStringLiteral("price"), 19.9}};
    // A whole double is written without a fraction, so 3.0 becomes 3. NaN has no JSON form and
    // becomes null, with its key kept. 19.9 stays as it is.
    QTest::newRow("numbers from a view") << "leader_create" << kLeaderCreatePath
        << Call([=](RechargeApi &a, qlonglong g) { a.createLeaderTeam(g, fromScript); })
        << R"({"country_id":null,"guid":%1,"member_count":3,"price":19.9})";
    QTest::newRow("empty selection") << "create_shared_order" << kSharedCreatePath
        << Call([](RechargeApi &a, qlonglong g) { a.createSharedOrder(g, {}); }) << R"({"guid":%1})";
    // The query map gets the same treatment as an order selection: its guid 2 is replaced by the
    // caller's and platform is removed, which leaves the team code.
    QTest::newRow("group detail query") << "group_detail" << kGroupDetailPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadGroupDetail(g, jsonMap(R"({"team_code":"TX1","guid":2,"platform":"pc"})")); })
        << R"({"guid":%1,"team_code":"TX1"})";
    QTest::newRow("pc pay") << "pc_pay" << "/api/pintuan/order/pc-pay"
        << Call([](RechargeApi &a, qlonglong g) { a.createPcPayment(g, 880042); }) << R"({"guid":%1,"order_id":880042})";
    // Order ids are passed through without a range check. 0 here and -3 in the next row reach the
    // service as given, and judging them is left to the service.
    QTest::newRow("pay status, order id 0") << "pay_status" << kPayStatusPath
        << Call([](RechargeApi &a, qlonglong g) { a.queryPayStatus(g, 0); }) << R"({"guid":%1,"order_id":0})";
    QTest::newRow("order detail, negative id") << "order_detail" << "/api/pintuan/order/detail"
        << Call([](RechargeApi &a, qlonglong g) { a.loadOrderDetail(g, -3); }) << R"({"guid":%1,"order_id":-3})";
    QTest::newRow("cancel") << "cancel_order" << kCancelPath
        << Call([](RechargeApi &a, qlonglong g) { a.cancelOrder(g, 12); }) << R"({"guid":%1,"order_id":12})";
    QTest::newRow("orders") << "orders" << kOrdersPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadOrders(g, 3, 10); }) << R"({"guid":%1,"page":3,"page_size":10})";
    // Pages are held within 1 to 100000 and page sizes within 1 to 50. Here 0 and 0 both rise to
    // 1, and the next row lowers 200000 and 500 to 100000 and 50.
    QTest::newRow("orders below the limits") << "orders" << kOrdersPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadOrders(g, 0, 0); }) << R"({"guid":%1,"page":1,"page_size":1})";
    QTest::newRow("orders above the limits") << "orders" << kOrdersPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadOrders(g, 200000, 500); }) << R"({"guid":%1,"page":100000,"page_size":50})";
    // Both upper limits are inclusive, so these values pass unchanged.
    QTest::newRow("orders at the limits") << "orders" << kOrdersPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadOrders(g, 100000, 50); }) << R"({"guid":%1,"page":100000,"page_size":50})";
    QTest::newRow("orders, defaults") << "orders" << kOrdersPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadOrders(g); }) << R"({"guid":%1,"page":1,"page_size":20})";
    QTest::newRow("leader entry") << "leader_entry" << kLeaderEntryPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderEntry(g); }) << R"({"guid":%1})";
    QTest::newRow("leader teams below the limits") << "leader_teams" << kLeaderTeamsPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeams(g, -4, -1); }) << R"({"guid":%1,"page":1,"page_size":1})";
    // The same limits hold for leader teams. 51 is the smallest size that has to be cut back to
    // 50.
    QTest::newRow("leader teams above the limits") << "leader_teams" << kLeaderTeamsPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeams(g, 200000, 51); }) << R"({"guid":%1,"page":100000,"page_size":50})";
    QTest::newRow("leader teams, defaults") << "leader_teams" << kLeaderTeamsPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeams(g); }) << R"({"guid":%1,"page":1,"page_size":20})";
    // An id that is not positive means "look up by code". The code is trimmed, so the blanks and
    // the tab around TQ7 do not reach the service.
    QTest::newRow("leader team by code") << "leader_team_detail" << kGroupDetailPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeamDetail(g, QStringLiteral("  TQ7 \t"), 0); })
        << R"({"guid":%1,"team_code":"TQ7"})";
    // With no usable id the code is sent even when trimming leaves nothing. The body then has an
    // empty team_code and no team_id, and the call is not refused.
    QTest::newRow("leader team by empty code") << "leader_team_detail" << kGroupDetailPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeamDetail(g, QStringLiteral("   "), -1); })
        << R"({"guid":%1,"team_code":""})";
    // A positive id wins and the code is left out altogether, so the service never sees two
    // competing keys.
    QTest::newRow("leader team by id") << "leader_team_detail" << kGroupDetailPath
        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeamDetail(g, QStringLiteral("TQ7"), 7); })
        << R"({"guid":%1,"team_id":7})";
}

// One run per row: sign in, make the call, and judge the request as it reached the service. The
// reply plays no part here, and for rows such as a negative order id it may well be a failure.
void RechargeApiTest::requestBodies()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(Call, call);
    QFETCH(QString, expectedBody);

    startSignedIn();
    call(*m_api, m_guid);
    // Busy has to be up as soon as the call returns, before the event loop has had a chance to
    // run.
    QVERIFY(m_api->busy());
    const FakeRequest request = waitForRequests(path, 1).first();

    // A comparison of raw text, so key order, number format and surplus fields count as well as
    // values.
    QCOMPARE(QString::fromUtf8(request.body), expectedBody.arg(m_guid));
    QCOMPARE(request.method, QStringLiteral("POST"));
    QVERIFY2(request.signature.isValid(), qPrintable(request.signature.verdictText()));
    QCOMPARE(request.header("X-Guid"), QByteArray::number(m_guid));
    QCOMPARE(request.header("X-Device-Id"), kDeviceId.toUtf8());
    // value(0) yields an empty string when nothing was submitted, which fails the comparison
    // instead of reading past the end of the list.
    QCOMPARE(submittedOperations().value(0), operation);
    QVERIFY(m_traces->first().at(0).toString().contains(QStringLiteral(" path=%1 guid=%2 ").arg(path).arg(m_guid)));
    // Lets the reply and its follow-up loads finish inside this row, so that cleanup does not
    // destroy objects with requests still under way.
    waitIdle();
}

// Runs on the state that init leaves behind, with no session set. The request has to go out
// without a signature, without extension headers and without a guid in its body, and the result
// has to arrive on the public signal.
void RechargeApiTest::publicEntryIsUnsignedWithoutSession()
{
    QSignalSpy entries(m_api.get(), &RechargeApi::publicPurchaseEntryLoaded);
    m_api->loadPublicPurchaseEntry();
    const FakeRequest request = waitForRequests(kEntryPath, 1).first();
    QCOMPARE(request.body, QByteArray("{}"));
    QVERIFY(!request.signature.isSigned());
    QVERIFY(request.extensionHeaderNames().isEmpty());
    QTRY_COMPARE(entries.size(), 1);
    QVERIFY(entries.first().at(0).toMap().contains(QStringLiteral("shared")));
    // The whole line is fixed here, including guid=0 and signed=false. #1 can be relied on because
    // the client and transport are new for each test.
    QCOMPARE(m_traces->first().at(0).toString(),
             QStringLiteral("[Recharge] 公开请求已提交 #1 op=public_purchase_entry path=%1 guid=0 signed=false context=0")
                 .arg(kEntryPath));
}

void RechargeApiTest::defaultArgumentsFromTheMetaObject()
{
    // Views call these with fewer arguments through the meta-object.
    startSignedIn();
    // moc registers an extra, shorter signature for each default argument, and that is what this
    // lookup finds. invokeMethod returns false when no signature fits, so removing a default from
    // the header breaks this test although C++ callers may still compile.
    QVERIFY(QMetaObject::invokeMethod(m_api.get(), "loadOrders", Q_ARG(qlonglong, m_guid)));
    // Here the page is given and the size is left to its default, so the body should show 4 and
    // 20.
    QVERIFY(QMetaObject::invokeMethod(m_api.get(), "loadLeaderTeams", Q_ARG(qlonglong, m_guid), Q_ARG(int, 4)));
    QVERIFY(QMetaObject::invokeMethod(m_api.get(), "loadLeaderTeamDetail", Q_ARG(qlonglong, m_guid),
                                      Q_ARG(QString, QStringLiteral("TAB"))));
    QCOMPARE(waitForRequests(kOrdersPath, 1).first().body,
             QStringLiteral(R"({"guid":%1,"page":1,"page_size":20})").arg(m_guid).toUtf8());
    QCOMPARE(waitForRequests(kLeaderTeamsPath, 1).first().body,
             QStringLiteral(R"({"guid":%1,"page":4,"page_size":20})").arg(m_guid).toUtf8());
    QCOMPARE(waitForRequests(kGroupDetailPath, 1).first().body,
             QStringLiteral(R"({"guid":%1,"team_code":"TAB"})").arg(m_guid).toUtf8());
    waitIdle();
}

// loadEntry and continueWechatOrder are second names for existing operations. They log and send as
// purchase_entry and pc_pay, and no operation names of their own show up.
void RechargeApiTest::aliasesSendTheirOperations()
{
    startSignedIn();
    m_api->loadEntry(m_guid);
    m_api->continueWechatOrder(m_guid, 77);
    QCOMPARE(submittedOperations(), (QStringList{QStringLiteral("purchase_entry"), QStringLiteral("pc_pay")}));
    QCOMPARE(waitForRequests(QStringLiteral("/api/pintuan/order/pc-pay"), 1).first().body,
             QStringLiteral(R"({"guid":%1,"order_id":77})").arg(m_guid).toUtf8());
    // The second log line belongs to the payment call, because both calls were made before the
    // event loop ran and could add reply lines. For this operation the context is the order id.
    QVERIFY(m_traces->at(1).at(0).toString().endsWith(QStringLiteral(" context=77")));
    waitIdle();
}

// --- Session ---

void RechargeApiTest::sessionGuard_data()
{
    // The number selects a case in the switch of sessionGuard, where row 0 falls through to the
    // default and leaves the client untouched.
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("expectedLineEnd");
    QTest::newRow("before any session") << 0 << "sessionGuid=0 deviceId=<empty> secret=<empty>";
    QTest::newRow("after sign-out") << 1 << "sessionGuid=0 deviceId=<empty> secret=<empty>";
    // The log shows the ids as numbers but reduces device id and secret to <set> or <empty>. The
    // expected end is chosen to include guid=0, the value that caused the refusal.
    QTest::newRow("guid 0") << 2 << "guid=0 sessionGuid=%1 deviceId=<set> secret=<set>";
    QTest::newRow("another user's guid") << 3 << "sessionGuid=%1 deviceId=<set> secret=<set>";
    QTest::newRow("session without device id") << 4 << "sessionGuid=%1 deviceId=<empty> secret=<set>";
    QTest::newRow("session with a blank secret") << 5 << "sessionGuid=%1 deviceId=<set> secret=<empty>";
    // Caller and session agree on guid 0 here, and the call is still refused. Equality alone is
    // not enough; the guid has to be a real one.
    QTest::newRow("session with guid 0") << 6 << "guid=0 sessionGuid=0 deviceId=<set> secret=<set>";
}

// Puts the client into one of seven states without a usable session, then runs the whole list of
// signed operations against it. Each call has to fail synchronously with the session text and
// leave no request behind.
void RechargeApiTest::sessionGuard()
{
    QFETCH(int, situation);
    QFETCH(QString, expectedLineEnd);

    qlonglong guid = m_guid;
    switch (situation) {
    case 1: startSignedIn(); m_api->clearSession(); break;
    case 2: startSignedIn(); guid = 0; break;
    case 3: startSignedIn(); guid = m_guid + 1; break;
    // A device id made of blanks counts as missing, and so does the blank secret in the next case.
    // Both are trimmed before the guard looks at them.
    case 4: m_api->setSession(m_guid, kDeviceSecret, QStringLiteral("  ")); break;
    case 5: m_api->setSession(m_guid, QStringLiteral(" \t "), kDeviceId); break;
    case 6: m_api->setSession(0, kDeviceSecret, kDeviceId); guid = 0; break;
    default: break;
    }
    QSignalSpy failures(m_api.get(), &RechargeApi::requestFailed);
    QSignalSpy busy(m_api.get(), &RechargeApi::busyChanged);

    for (const Operation &operation : signedOperations()) {
        // Both spies are emptied for each operation, so that first() and last() below speak about
        // the current call and not about an earlier one.
        m_traces->clear();
        failures.clear();
        operation.call(*m_api, guid);
        // Refused inside the call, before it returns.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().at(0).toString(), QString::fromLatin1(operation.name));
        QCOMPARE(failures.first().at(1).toString(), kSessionInvalid);
        const QString line = m_traces->last().at(0).toString();
        QVERIFY2(line.startsWith(QStringLiteral("[Recharge] 拒绝请求 op=%1 guid=").arg(QLatin1String(operation.name))),
                 qPrintable(line));
        // Some expected ends have no placeholder, and QString::arg prints a warning when there is
        // nothing to replace.
        const QString end = expectedLineEnd.contains(QLatin1String("%1")) ? expectedLineEnd.arg(m_guid)
                                                                          : expectedLineEnd;
        QVERIFY2(line.endsWith(end), qPrintable(line));
        // A refusal is the moment when session details are most tempting to log, so the test
        // checks that neither value appears in clear text.
        QVERIFY(!line.contains(kDeviceSecret) && !line.contains(kDeviceId));
    }
    // A refused call must not touch the busy state at all, not even by raising it and lowering it
    // again.
    QVERIFY(busy.isEmpty());
    QVERIFY(!m_api->busy());
    QVERIFY(submittedOperations().isEmpty());
    // Gives a request sent by mistake time to arrive. The service's list covers the whole loop,
    // whereas the trace spy was cleared in each round.
    QTest::qWait(50);
    QVERIFY(m_fake->requests().isEmpty());
}

// Uses a client of its own that was never given a transport. The session is set first so that
// loadOrders gets past the session guard and reaches the check for the transport. The public entry
// has no such guard and reaches its check directly, with a log text of its own.
void RechargeApiTest::missingTransport()
{
    RechargeApi api;
    QSignalSpy failures(&api, &RechargeApi::requestFailed);
    QSignalSpy traces(&api, &RechargeApi::trace);
    api.setSession(m_guid, kDeviceSecret, kDeviceId);
    api.loadOrders(m_guid);
    api.loadPublicPurchaseEntry();
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures.at(0), (QList<QVariant>{QStringLiteral("orders"), QStringLiteral("网络管理器未初始化")}));
    QCOMPARE(failures.at(1), (QList<QVariant>{QStringLiteral("public_purchase_entry"), QStringLiteral("网络管理器未初始化")}));
    QCOMPARE(traces.at(0).at(0).toString(), QStringLiteral("[Recharge] 拒绝请求 op=orders：HttpManager 未初始化"));
    QCOMPARE(traces.at(1).at(0).toString(),
             QStringLiteral("[Recharge] 拒绝公开请求 op=public_purchase_entry：HttpManager 未初始化"));
    QVERIFY(!api.busy());

    // The guard comes first: without a session the transport is not looked at.
    api.clearSession();
    failures.clear();
    api.loadOrders(m_guid);
    QCOMPARE(failures.first().at(1).toString(), kSessionInvalid);
}

void RechargeApiTest::sessionReachesTheTransport()
{
    QSignalSpy sessions(m_api.get(), &RechargeApi::sessionChanged);
    startSignedIn();
    startSignedIn();
    QCOMPARE(sessions.size(), 2); // also for unchanged values

    // The transport signs with the trimmed secret the client handed over.
    m_api->loadLeaderEntry(m_guid);
    QVERIFY(waitForRequests(kLeaderEntryPath, 1).first().signature.isValid());

    // clearSession empties the transport's session, device id included.
    m_api->clearSession();
    // Clearing counts as a change too, which makes three signals: two from signing in twice and
    // one from here.
    QCOMPARE(sessions.size(), 3);
    // Sent through the transport directly, because the client would refuse a signed call by now.
    // What the service answers does not matter. The test looks at the headers that arrived, which
    // must no longer name the device.
    m_http->postJson(QStringLiteral("probe"), QStringLiteral("/_fake/probe"), "{}", 0, false, true);
    QTRY_COMPARE(m_fake->requestsTo(QStringLiteral("/_fake/probe")).size(), 1);
    QVERIFY(!m_fake->requestsTo(QStringLiteral("/_fake/probe")).first().hasHeader("X-Device-Id"));
    waitIdle();
}

// Blank input is ignored, surrounding spaces and trailing slashes are removed, and baseUrlChanged
// fires only if the cleaned value differs from the current one. The first two calls therefore emit
// nothing: one is blank and the other reduces to the URL already in use.
void RechargeApiTest::baseUrlNormalisation()
{
    QSignalSpy changes(m_api.get(), &RechargeApi::baseUrlChanged);
    const QString url = m_fake->baseUrl().toString();
    m_api->setBaseUrl(QStringLiteral("   "));
    m_api->setBaseUrl(url + QStringLiteral("///"));
    QCOMPARE(changes.size(), 0);
    m_api->setBaseUrl(QStringLiteral("  http://127.0.0.1:9//  "));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(m_api->baseUrl(), QStringLiteral("http://127.0.0.1:9"));
    // The transport has to follow each change, since it is the one that sends the requests.
    QCOMPARE(m_http->baseUrl(), QStringLiteral("http://127.0.0.1:9"));

    qputenv("VESSIN_API_BASE_URL", " http://127.0.0.1:8/ ");
    RechargeApi fromEnvironment;
    // The variable is removed before the next client is built, because that one has to fall back
    // to its built-in address. The removal lasts for the rest of the process. Later tests are not
    // affected, as init sets the base URL explicitly.
    qunsetenv("VESSIN_API_BASE_URL");
    QCOMPARE(fromEnvironment.baseUrl(), QStringLiteral(" http://127.0.0.1:8/ ")); // as it stands
    RechargeApi byDefault;
    QCOMPARE(byDefault.baseUrl(), QStringLiteral("https://api.vessin.invalid"));
}

// --- Replies ---

void RechargeApiTest::replyReduction()
{
    startSignedIn();
    // Has both "items" and "list". The result must hold the single order from "items", so "list"
    // is not merged in when "items" is there.
    answerWith(kOrdersPath, jsonObject(R"({"items":[{"order_id":1}],"list":[{"order_id":2},{"order_id":3}],)"
                                       R"("page":"2","page_size":10,"total":31.0,"has_more":true})"));
    answerWith(kLeaderTeamsPath, jsonObject(R"({"teams":[{"team_code":"TA"},{"team_code":"TB"}],"page":3,)"
                                            R"("page_size":2.5,"total":5000000000,"has_more":1})"));
    answerWith(QStringLiteral("/api/pintuan/order/pc-pay"),
               jsonObject(R"({"order_id":5,"wechat":{"code_url":"weixin://wxpay/bizpayurl?pr=abc"}})"));
    // The record under "order" is handed on by itself, and the neighbouring "x" is dropped.
    answerWith(QStringLiteral("/api/pintuan/order/detail"), jsonObject(R"({"order":{"order_id":9,"payment_status":"paid"},"x":1})"));
    answerWith(kLeaderEntryPath, jsonObject(R"({"is_leader":true,"price_map":{}})"));

    QSignalSpy orders(m_api.get(), &RechargeApi::ordersLoaded);
    QSignalSpy teams(m_api.get(), &RechargeApi::leaderTeamsLoaded);
    QSignalSpy payments(m_api.get(), &RechargeApi::pcPaymentReady);
    QSignalSpy details(m_api.get(), &RechargeApi::orderDetailLoaded);
    QSignalSpy leaderEntries(m_api.get(), &RechargeApi::leaderEntryLoaded);
    // Page 2 is requested and the reply says "2" as text. The signal still reports 1, so the
    // fallback is the fixed first page and not the page that was asked for.
    m_api->loadOrders(m_guid, 2, 10);
    m_api->loadLeaderTeams(m_guid);
    m_api->createPcPayment(m_guid, 5);
    m_api->loadOrderDetail(m_guid, 9);
    m_api->loadLeaderEntry(m_guid);
    waitIdle();

    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.first().at(0).toList(), (QVariantList{QVariantMap{{QStringLiteral("order_id"), 1}}}));
    QCOMPARE(orders.first().at(1).toInt(), 1);  // "2" as text is no number
    QCOMPARE(orders.first().at(2).toInt(), 10);
    QCOMPARE(orders.first().at(3).toInt(), 31);
    QCOMPARE(orders.first().at(4).toBool(), true);

    QCOMPARE(teams.size(), 1);
    QCOMPARE(teams.first().at(0).toList().size(), 2);
    QCOMPARE(teams.first().at(1).toInt(), 3);
    QCOMPARE(teams.first().at(2).toInt(), 20);  // not a whole number
    QCOMPARE(teams.first().at(3).toInt(), 0);   // outside 32 bits
    QCOMPARE(teams.first().at(4).toBool(), false); // only JSON true counts

    QCOMPARE(payments.size(), 1);
    QCOMPARE(payments.first().at(1).toString(), QStringLiteral("weixin://wxpay/bizpayurl?pr=abc"));
    QCOMPARE(payments.first().at(0).toMap().value(QStringLiteral("order_id")).toInt(), 5);

    QCOMPARE(details.size(), 1);
    QCOMPARE(details.first().at(0).toMap(), jsonMap(R"({"order_id":9,"payment_status":"paid"})"));

    QCOMPARE(leaderEntries.size(), 1);
    QCOMPARE(leaderEntries.first().at(0).toMap().value(QStringLiteral("is_leader")).toBool(), true);
    // The client itself loads no teams after a leader entry.
    QCOMPARE(m_fake->requestsTo(kLeaderTeamsPath).size(), 1);
}

// For the entry, data that is no object counts as an empty entry and the result signal still
// fires. Creating an order is stricter: the same kind of array is reported there as a format
// error, as successWithoutItsResult shows.
void RechargeApiTest::entryWithArrayDataIsEmpty()
{
    startSignedIn();
    m_fake->addRoute(kEntryPath, FakeService::Access::Open, [](FakeCall &) {
        return FakeReply::ok(QJsonArray{1, 2});
    });
    QSignalSpy entries(m_api.get(), &RechargeApi::purchaseEntryLoaded);
    QSignalSpy publicEntries(m_api.get(), &RechargeApi::publicPurchaseEntryLoaded);
    m_api->loadPurchaseEntry(m_guid);
    QTRY_COMPARE(entries.size(), 1);
    QVERIFY(entries.first().at(0).toMap().isEmpty());
    // Both entry operations use the same path, so the reply has to be routed by the operation that
    // was sent and not by the path.
    QVERIFY(publicEntries.isEmpty());
    QVERIFY(m_traces->last().at(0).toString().startsWith(QStringLiteral("[Recharge] 发出 purchaseEntryLoaded #")));
}

void RechargeApiTest::groupDetailRecord()
{
    startSignedIn();
    QSignalSpy groups(m_api.get(), &RechargeApi::groupDetailLoaded);
    // When "group" is present it becomes the whole result, and the "team" and "waiting" parts
    // beside it are left out. The second reply has no "group" and is passed on complete.
    answerWith(kGroupDetailPath, jsonObject(R"({"group":{"group_id":3},"team":{"team_id":4},"waiting":{}})"));
    m_api->loadGroupDetail(m_guid, {});
    QTRY_COMPARE(groups.size(), 1);
    QCOMPARE(groups.first().at(0).toMap(), jsonMap(R"({"group_id":3})"));

    answerWith(kGroupDetailPath, jsonObject(R"({"team":{"team_id":4,"team_code":"TZ"},"waiting":{"remaining":1}})"));
    m_api->loadGroupDetail(m_guid, {});
    QTRY_COMPARE(groups.size(), 2);
    QCOMPARE(groups.last().at(0).toMap(), jsonMap(R"({"team":{"team_id":4,"team_code":"TZ"},"waiting":{"remaining":1}})"));
}

void RechargeApiTest::leaderTeamDetailMerge()
{
    startSignedIn();
    QSignalSpy details(m_api.get(), &RechargeApi::leaderTeamDetailLoaded);
    // The team's fields are laid over the outer ones. "success" replaces "forming", team_id moves
    // up, price stays because the team has none, and the "team" object itself is kept. In the
    // second reply "team" is a text, so there is nothing to merge and the data passes unchanged.
    answerWith(kGroupDetailPath, jsonObject(R"({"status":"forming","price":9,"team":{"status":"success","team_id":4}})"));
    m_api->loadLeaderTeamDetail(m_guid, QStringLiteral("TX"));
    QTRY_COMPARE(details.size(), 1);
    QCOMPARE(details.first().at(0).toMap(),
             jsonMap(R"({"status":"success","price":9,"team_id":4,"team":{"status":"success","team_id":4}})"));

    answerWith(kGroupDetailPath, jsonObject(R"({"status":"forming","team":"not an object"})"));
    m_api->loadLeaderTeamDetail(m_guid, QStringLiteral("TX"));
    QTRY_COMPARE(details.size(), 2);
    QCOMPARE(details.last().at(0).toMap(), jsonMap(R"({"status":"forming","team":"not an object"})"));
}

// Covers the two ways to fail: a reply in which the service refuses, and an HTTP error. Both end
// in requestFailed with the operation name and a text for the user, and no result signal.
void RechargeApiTest::failedReplyIsReported()
{
    startSignedIn();
    QSignalSpy failures(m_api.get(), &RechargeApi::requestFailed);
    QSignalSpy orders(m_api.get(), &RechargeApi::ordersLoaded);
    m_fake->addRoute(kOrdersPath, FakeService::Access::Signed, [](FakeCall &) {
        // The padded English text must come out as the client's own sign-in message, so it is
        // recognised despite the blanks around it.
        return FakeReply::failure(QStringLiteral("  Invalid Token "));
    });
    m_api->loadOrders(m_guid);
    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first(), (QList<QVariant>{QStringLiteral("orders"), QStringLiteral("登录状态已失效，请重新登录")}));
    QVERIFY(orders.isEmpty());
    QVERIFY(!m_api->busy());

    // The fault takes effect before the route registered above, so the second load gets the HTTP
    // error. It is request #2 of this client's transport, which the log line below relies on.
    m_fake->setFault(kOrdersPath, FakeFault::status(500));
    m_api->loadOrders(m_guid);
    QTRY_COMPARE(failures.size(), 2);
    QCOMPARE(failures.last().at(1).toString(), QStringLiteral("网络请求失败，请检查网络连接后重试"));
    QVERIFY(m_traces->contains(QList<QVariant>{
        QStringLiteral("[Recharge] 请求失败 #2 op=orders message=网络请求失败，请检查网络连接后重试")}));
}

// The transport can carry requests of others, and the client hears those replies too. It has to
// recognise that the id is not one of its own, log that once, and leave busy and results alone.
void RechargeApiTest::foreignReplyIsIgnored()
{
    startSignedIn();
    ResultWatch results(m_api.get());
    QSignalSpy busy(m_api.get(), &RechargeApi::busyChanged);
    const quint64 id = m_http->postJson(QStringLiteral("common"), QStringLiteral("/api/user/gamelist/common"),
                                        "{}", 0, false, false);
    // Waits on the transport alone, because the client never becomes busy for a request it did not
    // send.
    QTRY_VERIFY(!m_http->busy());
    QCOMPARE(m_traces->size(), 1);
    QCOMPARE(m_traces->first().at(0).toString(), QStringLiteral("[Recharge] 忽略未知回调 #%1 op=common").arg(id));
    QVERIFY(busy.isEmpty());
    QVERIFY(results.fired().isEmpty());
}

// Two requests overlap, one held for 300 ms and one failing at once. Busy rises with the first and
// must stay up when the quick one ends, so busyChanged has fired once at that point and twice
// after the slow reply.
void RechargeApiTest::busyFlipsOncePerBurst()
{
    startSignedIn();
    m_fake->setFault(kLeaderEntryPath, FakeFault::delay(300));
    QSignalSpy busy(m_api.get(), &RechargeApi::busyChanged);
    QSignalSpy failures(m_api.get(), &RechargeApi::requestFailed);
    QSignalSpy entries(m_api.get(), &RechargeApi::leaderEntryLoaded);
    m_api->loadLeaderEntry(m_guid);
    m_api->loadOrderDetail(m_guid, 1); // unknown order: answered at once, with a failure
    QCOMPARE(busy.size(), 1);
    QVERIFY(m_api->busy());
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY(entries.isEmpty());
    QCOMPARE(busy.size(), 1);
    QVERIFY(m_api->busy());
    QTRY_COMPARE(entries.size(), 1);
    QCOMPARE(busy.size(), 2);
    QVERIFY(!m_api->busy());
}

// --- Server time ---

void RechargeApiTest::serverTimeRule_data()
{
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QString>("root"); // the whole reply
    QTest::addColumn<qlonglong>("expected"); // 0 = the local clock

    // The time inside "data" wins over the one beside it, even though both are usable.
    QTest::newRow("data time") << false << R"({"code":1,"data":{"server_time":1700000000},"server_time":1600000000})"
                               << 1700000000LL;
    // Zero counts as no time at all, so the search moves on to the outer value.
    QTest::newRow("data time 0, reply time") << false << R"({"code":1,"data":{"server_time":0},"server_time":1700000500})"
                                             << 1700000500LL;
    // Text is accepted for times, unlike for page numbers, where replyReduction expects "2" as
    // text to be ignored.
    QTest::newRow("data time as text") << false << R"({"code":1,"data":{"server_time":"1700000123"}})" << 1700000123LL;
    QTest::newRow("reply time as text") << false << R"({"code":1,"data":{},"server_time":"1700000321"})" << 1700000321LL;
    QTest::newRow("neither") << false << R"({"code":1,"data":{}})" << 0LL;
    // Neither -5 nor 0 is a usable time, which leaves the local clock.
    QTest::newRow("negative and zero") << false << R"({"code":1,"data":{"server_time":-5},"server_time":0})" << 0LL;
    QTest::newRow("data not an object") << false << R"({"code":1,"data":[1],"server_time":1700000999})" << 1700000999LL;
    QTest::newRow("entry time") << true << R"({"code":1,"data":{"server_time":1700001000},"server_time":1600000000})"
                                << 1700001000LL;
    QTest::newRow("entry without time") << true << R"({"code":1,"data":{"shared":{}},"server_time":1700002000})"
                                        << 1700002000LL;
    // The success code is written as 1.0 here and must still be taken as 1.
    QTest::newRow("entry, nothing") << true << R"({"code":1.0,"data":{"shared":{}}})" << 0LL;
}

// The rule is checked on two operations, because the log shows the purchase entry taking a parsing
// path of its own. The reply is sent raw so that a row controls the outer server_time as well as
// the data.
void RechargeApiTest::serverTimeRule()
{
    QFETCH(bool, entry);
    QFETCH(QString, root);
    QFETCH(qlonglong, expected);

    startSignedIn();
    const QJsonObject reply = jsonObject(root.toUtf8().constData());
    m_fake->addRoute(entry ? kEntryPath : kLeaderEntryPath, FakeService::Access::Open,
                     [reply](FakeCall &) { return FakeReply::raw(reply); });
    QSignalSpy leaderEntries(m_api.get(), &RechargeApi::leaderEntryLoaded);
    QSignalSpy entries(m_api.get(), &RechargeApi::purchaseEntryLoaded);
    QSignalSpy &spy = entry ? entries : leaderEntries;

    // Taken before the request and again after the signal. When the client falls back to its own
    // clock, the value has to lie between the two, both ends included.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    if (entry)
        m_api->loadPurchaseEntry(m_guid);
    else
        m_api->loadLeaderEntry(m_guid);
    QTRY_COMPARE(spy.size(), 1);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const qlonglong serverTime = spy.first().at(1).toLongLong();
    if (expected > 0) {
        QCOMPARE(serverTime, expected);
    } else {
        QVERIFY(serverTime >= before && serverTime <= after);
    }
    const QString parsedLine = entry
        ? QStringLiteral(" serverTime=%1 (variant path)").arg(serverTime)
        : QStringLiteral(" serverTime=%1").arg(serverTime);
    const QStringList lines = signalTexts(*m_traces);
    // Searches all lines, since the parsing line is followed by others. The match at the end keeps
    // the two formats apart: the entry adds "(variant path)" after the number.
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
        return line.startsWith(QStringLiteral("[Recharge] 解析完成 #")) && line.endsWith(parsedLine);
    }));
}

// --- Follow-up loads ---

void RechargeApiTest::followUpAfterCreate()
{
    startSignedIn();
    QSignalSpy created(m_api.get(), &RechargeApi::orderCreated);
    QSignalSpy orders(m_api.get(), &RechargeApi::ordersLoaded);
    QStringList order;
    // Takes a snapshot of the submitted operations at the moment orderCreated fires. If the reload
    // were sent before the signal, the snapshot would read "create_shared_order,orders" and the
    // comparison below would fail.
    connect(m_api.get(), &RechargeApi::orderCreated, this, [&] { order << submittedOperations().join(','); });

    m_api->createSharedOrder(m_guid, jsonMap(R"({"product_id":1001})"));
    // The reload is the last step of the chain, so once it has arrived the creation has been
    // reported too.
    QTRY_COMPARE(orders.size(), 1);
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first().at(0).toString(), QStringLiteral("shared"));
    const QVariantMap createdOrder = created.first().at(1).toMap();
    QCOMPARE(createdOrder.value(QStringLiteral("payment_status")).toString(), QStringLiteral("pending_payment"));
    // The reload is submitted after the signal's receivers ran.
    QCOMPARE(order, QStringList{QStringLiteral("create_shared_order")});
    QCOMPARE(submittedOperations(), (QStringList{QStringLiteral("create_shared_order"), QStringLiteral("orders")}));
    QCOMPARE(m_fake->requestsTo(kOrdersPath).first().body,
             QStringLiteral(R"({"guid":%1,"page":1,"page_size":20})").arg(m_guid).toUtf8());
    // Shows that the list was fetched after the order existed: the new order is its first entry.
    QCOMPARE(orders.first().at(0).toList().first().toMap().value(QStringLiteral("order_id")),
             createdOrder.value(QStringLiteral("order_id")));

    // A refused create (service failure) starts no reload.
    m_api->createSharedOrder(m_guid, jsonMap(R"({"product_id":424242})"));
    waitIdle();
    QCOMPARE(m_fake->requestsTo(kOrdersPath).size(), 1);
}

// Replies that claim success while lacking the part the operation is about. An order needs a
// positive id and a status reply needs a payment status. Cancelling is not among the rows, since
// it falls back to the requested id.
void RechargeApiTest::successWithoutItsResult_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("data"); // as the reply writes it; empty: no "data" key
    QTest::addColumn<QString>("resultSignal"); // "" when the reply is a failure

    const QVariantMap none;
    const Call shared = [=](RechargeApi &a, qlonglong g) { a.createSharedOrder(g, none); };
    const Call privateOrder = [=](RechargeApi &a, qlonglong g) { a.createPrivateOrder(g, none); };
    const Call group = [=](RechargeApi &a, qlonglong g) { a.createGroupOrder(g, none); };
    const Call leaderJoin = [=](RechargeApi &a, qlonglong g) { a.createLeaderJoinOrder(g, none); };
    const Call detail = [](RechargeApi &a, qlonglong g) { a.loadOrderDetail(g, 3); };
    const Call payStatus = [](RechargeApi &a, qlonglong g) { a.queryPayStatus(g, 3); };
    const Call pcPay = [](RechargeApi &a, qlonglong g) { a.createPcPayment(g, 3); };
    const Call groupDetail = [](RechargeApi &a, qlonglong g) { a.loadGroupDetail(g, {{"team_id", 4}}); };
    const Call leaderTeam = [](RechargeApi &a, qlonglong g) { a.loadLeaderTeamDetail(g, "T1"); };
    const QString privatePath = "/api/pintuan/order/private/create";
    const QString groupPath = "/api/pintuan/order/group/create";
    const QString joinPath = "/api/pintuan/leader/join/order/create";
    const QString detailPath = "/api/pintuan/order/detail";
    const QString pcPayPath = "/api/pintuan/order/pc-pay";

    QTest::newRow("create, data null") << kSharedCreatePath << shared << QByteArray("null") << "";
    QTest::newRow("create, no data") << kSharedCreatePath << shared << QByteArray() << "";
    QTest::newRow("create, data an array") << kSharedCreatePath << shared << QByteArray("[1]") << "";
    QTest::newRow("private create, empty order") << privatePath << privateOrder << QByteArray(R"({"order":{}})") << "";
    QTest::newRow("group create, order id 0") << groupPath << group << QByteArray(R"({"order":{"order_id":0}})") << "";
    QTest::newRow("join, order id not a number")
        << joinPath << leaderJoin << QByteArray(R"({"order":{"order_id":"x","amount":{"order_price":9}}})") << "";
    // The id may be text and may be named "id" at the top level, without an "order" around it.
    // "17" is enough for a created order, while "x" in the row above is not.
    QTest::newRow("create, id as text") << kSharedCreatePath << shared << QByteArray(R"({"id":"17"})") << "orderCreated";
    QTest::newRow("order detail, null") << detailPath << detail << QByteArray("null") << "";
    QTest::newRow("order detail, no id") << detailPath << detail << QByteArray(R"({"order":{"payment_status":"paid"}})") << "";
    QTest::newRow("order detail") << detailPath << detail << QByteArray(R"({"order":{"order_id":3}})") << "orderDetailLoaded";
    QTest::newRow("pay status, null") << kPayStatusPath << payStatus << QByteArray("null") << "";
    QTest::newRow("pay status, no status") << kPayStatusPath << payStatus << QByteArray(R"({"order":{"order_id":3}})") << "";
    QTest::newRow("pay status, pending") << kPayStatusPath << payStatus
                                         << QByteArray(R"({"order":{"payment_status":"pending_payment"}})") << "payStatusUpdated";
    QTest::newRow("pc pay, null") << pcPayPath << pcPay << QByteArray("null") << "";
    QTest::newRow("pc pay, no code") << pcPayPath << pcPay << QByteArray(R"({"order_id":3,"wechat":{}})") << "";
    QTest::newRow("group detail, null") << kGroupDetailPath << groupDetail << QByteArray("null") << "";
    QTest::newRow("group detail, empty group") << kGroupDetailPath << groupDetail << QByteArray(R"({"group":{}})") << "";
    // A team by itself is a usable answer, in contrast to the empty group in the row before.
    QTest::newRow("group detail, team only") << kGroupDetailPath << groupDetail
                                             << QByteArray(R"({"team":{"team_id":4}})") << "groupDetailLoaded";
    QTest::newRow("leader team, null") << kGroupDetailPath << leaderTeam << QByteArray("null") << "";
}

// Rows with a result signal check that it fired. The others have to end in a single requestFailed
// with the format text and start nothing else. The reload after a failed creation is the main
// concern, because it would hide the error behind a fresh list.
void RechargeApiTest::successWithoutItsResult()
{
    QFETCH(QString, path);
    QFETCH(Call, call);
    QFETCH(QByteArray, data);
    QFETCH(QString, resultSignal);
    startSignedIn();
    m_fake->setFault(path, FakeFault::successWithoutData(data));
    ResultWatch results(m_api.get());
    QSignalSpy failures(m_api.get(), &RechargeApi::requestFailed);
    call(*m_api, m_guid);
    waitIdle();
    QTest::qWait(100); // no follow-up starts late

    if (!resultSignal.isEmpty()) {
        // fired() follows the order of declaration. A created order is followed by a reload that
        // emits a signal of its own, and this comparison counts on the expected one being declared
        // before it.
        QCOMPARE(results.fired().first(), resultSignal);
        return;
    }
    QCOMPARE(results.fired(), QStringList{QStringLiteral("requestFailed")});
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().at(1).toString(), QStringLiteral("服务器返回数据格式错误"));
    QCOMPARE(submittedOperations().size(), 1); // no orders reload, no other follow-up
    QVERIFY(signalTexts(*m_traces).contains(
        QStringLiteral("[Recharge] 请求失败 #1 op=%1 message=服务器返回数据格式错误")
            .arg(failures.first().at(0).toString())));
}

void RechargeApiTest::followUpAfterCancel()
{
    startSignedIn();
    // Puts a pending order straight into the service's state, so the test does not depend on
    // creating one through the client first.
    const qint64 orderId = FakePurchase::addOrder(m_fake->state(), jsonObject(
        QStringLiteral(R"({"user_id":%1,"payment_status":"pending_payment","product_type":"shared"})").arg(m_guid).toUtf8()));
    QSignalSpy cancelled(m_api.get(), &RechargeApi::orderCancelled);
    QSignalSpy orders(m_api.get(), &RechargeApi::ordersLoaded);
    m_api->cancelOrder(m_guid, orderId);
    QTRY_COMPARE(orders.size(), 1);
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(cancelled.first().at(0).toLongLong(), orderId);
    // The status comes from the reloaded list and not from the cancel reply, so it proves that the
    // reload was sent after the service had closed the order.
    QCOMPARE(orders.first().at(0).toList().first().toMap().value(QStringLiteral("payment_status")).toString(),
             QStringLiteral("closed"));
}

void RechargeApiTest::cancelWithoutOrderIdUsesRequestedId()
{
    startSignedIn();
    // An id of 0 is treated as missing, and the signal carries the 4711 that was asked for. The
    // second answer has "815" as text at the top level, which is usable and wins over the
    // requested id.
    answerWith(kCancelPath, jsonObject(R"({"order":{"order_id":0}})"));
    QSignalSpy cancelled(m_api.get(), &RechargeApi::orderCancelled);
    m_api->cancelOrder(m_guid, 4711);
    QTRY_COMPARE(cancelled.size(), 1);
    QCOMPARE(cancelled.first().at(0).toLongLong(), 4711LL);
    waitForRequests(kOrdersPath, 1);

    answerWith(kCancelPath, jsonObject(R"({"order_id":"815"})"));
    m_api->cancelOrder(m_guid, 4711);
    QTRY_COMPARE(cancelled.size(), 2);
    QCOMPARE(cancelled.last().at(0).toLongLong(), 815LL);
    waitIdle();
}

void RechargeApiTest::followUpAfterPayStatus_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("followUps");
    // The order matters: a paid status reloads the entry first and then the order list. Any other
    // final state leads to the list alone.
    const QStringList entryAndOrders{QStringLiteral("purchase_entry"), QStringLiteral("orders")};
    const QStringList orders{QStringLiteral("orders")};
    QTest::newRow("paid") << R"({"order":{"payment_status":"paid"},"membership":{"is_vip":true}})" << entryAndOrders;
    QTest::newRow("paid, without order") << R"({"payment_status":"paid"})" << entryAndOrders;
    QTest::newRow("closed") << R"({"order":{"payment_status":"closed"}})" << orders;
    QTest::newRow("expired") << R"({"order":{"payment_status":"expired"}})" << orders;
    QTest::newRow("refunded") << R"({"order":{"payment_status":"refunded"}})" << orders;
    QTest::newRow("exception") << R"({"order":{"payment_status":"exception"}})" << orders;
    // Status values are compared exactly, so "Paid" is not the same as "paid" and triggers
    // nothing.
    QTest::newRow("Paid in another case") << R"({"order":{"payment_status":"Paid"}})" << QStringList();
    QTest::newRow("pending") << R"({"order":{"payment_status":"pending_payment"}})" << QStringList();
    QTest::newRow("unpaid") << R"({"order":{"payment_status":"unpaid"}})" << QStringList();
    // The status inside "order" decides, even when the one beside it says paid.
    QTest::newRow("order status wins") << R"({"payment_status":"paid","order":{"payment_status":"unpaid"}})"
                                       << QStringList();
}

void RechargeApiTest::followUpAfterPayStatus()
{
    QFETCH(QString, data);
    QFETCH(QStringList, followUps);
    startSignedIn();
    answerWith(kPayStatusPath, jsonObject(data.toUtf8().constData()));
    QSignalSpy statuses(m_api.get(), &RechargeApi::payStatusUpdated);
    m_api->queryPayStatus(m_guid, 3);
    QTRY_COMPARE(statuses.size(), 1);
    // The signal passes on the complete data, not just the order, so receivers can also read the
    // membership part.
    QCOMPARE(statuses.first().at(0).toMap(), jsonMap(data.toUtf8().constData()));
    waitIdle();
    // Compares the whole sequence, which catches a missing follow-up, a surplus one and a swapped
    // pair alike.
    QCOMPARE(submittedOperations(), QStringList{QStringLiteral("pay_status")} + followUps);
}

void RechargeApiTest::paidGroupOrderDetail_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("expectedQuery"); // body of the group detail request, "" = none

    // A team_id of 0 does not count, so the code is used.
    QTest::newRow("only a team code") << R"([{"order_id":31,"product_type":"group","payment_status":"paid","group":{"team_id":0,"team_code":"TQ1"}}])"
                                      << R"({"guid":%1,"team_code":"TQ1"})";
    // There is no product_type here: having a "group" object is enough to count as a group order.
    // The code is sent with its blanks, whereas loadLeaderTeamDetail trims the code it is given.
    QTest::newRow("team code untrimmed") << R"([{"order_id":31,"payment_status":"paid","group":{"team_code":" TQ2 "}}])"
                                         << R"({"guid":%1,"team_code":" TQ2 "})";
    QTest::newRow("team id wins") << R"([{"order_id":31,"product_type":"group","payment_status":"paid","group":{"team_id":8,"team_code":"TQ1"}}])"
                                  << R"({"guid":%1,"team_id":8})";
    QTest::newRow("team id as text") << R"([{"order_id":31,"product_type":"group","payment_status":"paid","group":{"team_id":"12"}}])"
                                     << R"({"guid":%1,"team_id":12})";
    QTest::newRow("unpaid first, paid second") << R"([{"order_id":1,"product_type":"group","payment_status":"pending_payment","group":{"team_id":5}},)"
                                                  R"({"order_id":2,"product_type":"group","payment_status":"paid","group":{"team_id":6}}])"
                                               << R"({"guid":%1,"team_id":6})";
    // The type only has to contain "group" in any case. With no group object to take an id from,
    // the order id becomes the query.
    QTest::newRow("by order id") << R"([{"order_id":77,"product_type":"Pintuan_GROUP","payment_status":"paid"}])"
                                 << R"({"guid":%1,"order_id":77})";
    // Skips the shared order and the entry that is not an object. The private order is taken
    // because it has a group object, whatever its type says.
    QTest::newRow("shared orders skipped") << R"([{"order_id":1,"product_type":"shared","payment_status":"paid"},"text",)"
                                              R"({"order_id":2,"product_type":"private","payment_status":"paid","group":{"team_id":4}}])"
                                           << R"({"guid":%1,"team_id":4})";
    // The first paid group order settles the matter. It has no usable team id, code or order id,
    // so nothing is sent, and the second order with team 3 is not tried.
    QTest::newRow("first paid yields nothing") << R"([{"order_id":0,"product_type":"group","payment_status":"paid","group":{"team_id":0,"team_code":""}},)"
                                                  R"({"order_id":9,"product_type":"group","payment_status":"paid","group":{"team_id":3}}])"
                                               << "";
    QTest::newRow("no group orders") << R"([{"order_id":1,"product_type":"shared","payment_status":"paid"}])" << "";
    QTest::newRow("status case matters") << R"([{"order_id":1,"product_type":"group","payment_status":"PAID","group":{"team_id":3}}])"
                                         << "";
    QTest::newRow("empty list") << "[]" << "";
}

void RechargeApiTest::paidGroupOrderDetail()
{
    QFETCH(QString, items);
    QFETCH(QString, expectedQuery);
    startSignedIn();
    const QJsonArray list = QJsonDocument::fromJson(items.toUtf8()).array();
    answerWith(kOrdersPath, QJsonObject{{QStringLiteral("items"), list}});
    answerWith(kGroupDetailPath, jsonObject(R"({"team":{"team_id":6}})"));
    QSignalSpy orders(m_api.get(), &RechargeApi::ordersLoaded);
    QSignalSpy groups(m_api.get(), &RechargeApi::paidGroupDetailLoaded);
    QSignalSpy askedGroups(m_api.get(), &RechargeApi::groupDetailLoaded);
    // Set by the slot below while ordersLoaded is being emitted. It stays false if the group
    // request is sent after the receivers of that signal have run.
    bool groupRequestedBeforeOrders = false;
    connect(m_api.get(), &RechargeApi::ordersLoaded, this,
            [&] { groupRequestedBeforeOrders = submittedOperations().contains(QStringLiteral("group_detail")); });

    m_api->loadOrders(m_guid);
    QTRY_COMPARE(orders.size(), 1);
    QVERIFY(!groupRequestedBeforeOrders);
    if (expectedQuery.isEmpty()) {
        // The follow-up would be submitted right after the signal, so busy tells.
        QVERIFY(!m_api->busy());
        QCOMPARE(submittedOperations(), QStringList{QStringLiteral("orders")});
        return;
    }
    // Needs no waiting: by the time the spy has seen ordersLoaded, the follow-up has been
    // submitted in the same handling of the reply.
    QCOMPARE(submittedOperations(), (QStringList{QStringLiteral("orders"), QStringLiteral("group_detail")}));
    const FakeRequest request = waitForRequests(kGroupDetailPath, 1).first();
    QCOMPARE(QString::fromUtf8(request.body), expectedQuery.arg(m_guid));
    QVERIFY(request.signature.isValid());
    QTRY_COMPARE(groups.size(), 1);
    QCOMPARE(groups.first().at(0).toMap(), jsonMap(R"({"team":{"team_id":6}})"));
    QVERIFY(askedGroups.isEmpty()); // nobody asked for this group
}

void RechargeApiTest::paidGroupDetailGivesWayToAskedGroups_data()
{
    QTest::addColumn<QString>("askedWhile");
    QTest::addColumn<QStringList>("operations");
    // Says whether the reply of the automatic load should reach paidGroupDetailLoaded. It does in
    // the first row alone, where the user's question was asked and answered before the list was
    // requested.
    QTest::addColumn<bool>("stored");
    QTest::newRow("before the list was asked for")
        << "before" << QStringList{"group_detail", "orders", "group_detail"} << true;
    QTest::newRow("while the list loads") << "orders" << QStringList{"orders", "group_detail"} << false;
    QTest::newRow("while the paid order's group loads")
        << "follow-up" << QStringList{"orders", "group_detail", "group_detail"} << false;
}

// A group asked for after the order list was requested is the one being looked at: the
// paid group order's own load is not sent, or its late reply is dropped.
void RechargeApiTest::paidGroupDetailGivesWayToAskedGroups()
{
    QFETCH(QString, askedWhile);
    QFETCH(QStringList, operations);
    QFETCH(bool, stored);
    startSignedIn();
    answerWith(kOrdersPath, jsonObject(R"({"items":[{"order_id":31,"product_type":"group","payment_status":"paid",)"
                                       R"("group":{"team_id":6}}]})"));
    // Echoes the requested team id, so the reply to the automatic load (team 6) and the reply to
    // the user's question (team 9) can be told apart.
    m_fake->addRoute(kGroupDetailPath, FakeService::Access::Signed, [](FakeCall &call) {
        return FakeReply::ok(QJsonObject{{QStringLiteral("team"),
                                          QJsonObject{{QStringLiteral("team_id"), call.body.value(QStringLiteral("team_id"))}}}});
    });
    QSignalSpy asked(m_api.get(), &RechargeApi::groupDetailLoaded);
    QSignalSpy followUps(m_api.get(), &RechargeApi::paidGroupDetailLoaded);
    const auto askForTeam9 = [&] {
        m_api->loadGroupDetail(m_guid, {{QStringLiteral("team_id"), 9}});
        QTRY_COMPARE(asked.size(), 1);
    };

    if (askedWhile == QLatin1String("before"))
        askForTeam9();
    // Picks the request to be held up. Holding the order list makes the question arrive before the
    // follow-up is sent; holding the group detail makes it arrive while the follow-up waits for
    // its answer.
    const QString heldPath = askedWhile == QLatin1String("orders") ? kOrdersPath : kGroupDetailPath;
    // The minute is never waited out. It only keeps the reply back until answerDelayedNow releases
    // it, which makes the order of events independent of timing.
    if (askedWhile != QLatin1String("before"))
        m_fake->setFault(heldPath, FakeFault::delay(60000));
    m_api->loadOrders(m_guid);
    if (askedWhile != QLatin1String("before")) {
        waitForRequests(heldPath, 1);
        // The held request stays held, but the question asked next must be answered at once. In
        // the follow-up row both use the same path, so the fault has to be lifted in between.
        m_fake->clearFault(heldPath);
        askForTeam9();
        m_fake->answerDelayedNow();
    }
    waitIdle();

    // Tells the two outcomes apart. With the list held, a single group_detail appears because the
    // follow-up was never sent. With the follow-up held there are two, and its late reply is
    // dropped.
    QCOMPARE(submittedOperations(), operations);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().at(0).toMap(), jsonMap(R"({"team":{"team_id":9}})"));
    QCOMPARE(followUps.size(), stored ? 1 : 0);
}

// Creating a team reloads the first page of teams with the default size. The code in the reloaded
// list has to match the one from the creation signal, which shows that the list was fetched
// afterwards.
void RechargeApiTest::followUpAfterLeaderCreate()
{
    startSignedIn();
    QSignalSpy created(m_api.get(), &RechargeApi::leaderTeamCreated);
    QSignalSpy teams(m_api.get(), &RechargeApi::leaderTeamsLoaded);
    m_api->createLeaderTeam(m_guid, jsonMap(R"({"product_id":3002,"node_type_id":1,"country_id":11,"member_count":3})"));
    QTRY_COMPARE(teams.size(), 1);
    QCOMPARE(created.size(), 1);
    const QVariantMap team = created.first().at(0).toMap();
    QVERIFY(!team.value(QStringLiteral("team_code")).toString().isEmpty());
    QCOMPARE(submittedOperations(), (QStringList{QStringLiteral("leader_create"), QStringLiteral("leader_teams")}));
    QCOMPARE(m_fake->requestsTo(kLeaderTeamsPath).first().body,
             QStringLiteral(R"({"guid":%1,"page":1,"page_size":20})").arg(m_guid).toUtf8());
    QCOMPARE(teams.first().at(0).toList().first().toMap().value(QStringLiteral("team_code")),
             team.value(QStringLiteral("team_code")));
}

// --- Sign-out ---

void RechargeApiTest::repliesAfterSignOutAreDropped_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Call>("call");

    QTest::newRow("orders") << kOrdersPath << Call([](RechargeApi &a, qlonglong g) { a.loadOrders(g); });
    QTest::newRow("order detail") << "/api/pintuan/order/detail"
                                  << Call([](RechargeApi &a, qlonglong g) { a.loadOrderDetail(g, 1); });
    QTest::newRow("pay status (paid)") << kPayStatusPath
                                       << Call([](RechargeApi &a, qlonglong g) { a.queryPayStatus(g, 1); });
    QTest::newRow("purchase entry") << kEntryPath << Call([](RechargeApi &a, qlonglong g) { a.loadPurchaseEntry(g); });
    QTest::newRow("create") << kSharedCreatePath
                            << Call([](RechargeApi &a, qlonglong g) { a.createSharedOrder(g, jsonMap(R"({"product_id":1001})")); });
    QTest::newRow("cancel") << kCancelPath << Call([](RechargeApi &a, qlonglong g) { a.cancelOrder(g, 1); });
    QTest::newRow("group detail") << kGroupDetailPath
                                  << Call([](RechargeApi &a, qlonglong g) { a.loadGroupDetail(g, {}); });
    QTest::newRow("leader entry") << kLeaderEntryPath << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderEntry(g); });
    QTest::newRow("leader create") << kLeaderCreatePath
                                   << Call([](RechargeApi &a, qlonglong g) { a.createLeaderTeam(g, {}); });
    QTest::newRow("leader teams") << kLeaderTeamsPath << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeams(g); });
    QTest::newRow("leader team detail") << kGroupDetailPath
                                        << Call([](RechargeApi &a, qlonglong g) { a.loadLeaderTeamDetail(g, {}, 4); });
}

// The session is cleared while the service holds the reply. When it arrives, it has to lower busy
// and be logged as dropped, but emit no result and start no follow-up, since both would belong to
// a user who has left.
void RechargeApiTest::repliesAfterSignOutAreDropped()
{
    QFETCH(QString, path);
    QFETCH(Call, call);
    startSignedIn();
    // Answers that would each emit a result and, where the operation has one, start a follow-up.
    answerWith(path, jsonObject(R"({"order":{"order_id":1,"payment_status":"paid"},"membership":{"is_vip":true},)"
                                R"("items":[{"order_id":2,"product_type":"group","payment_status":"paid","group":{"team_id":6}}],)"
                                R"("team":{"team_id":4}})"));
    // The entry path also serves unsigned calls, so its signed route is replaced by an open one.
    // Its answer carries a membership, which the client must not pass on either.
    if (path == kEntryPath) {
        m_fake->addRoute(kEntryPath, FakeService::Access::Open,
                         [](FakeCall &) { return FakeReply::ok(jsonObject(R"({"membership":{"is_vip":true}})")); });
    }
    m_fake->setFault(path, FakeFault::delay(300));

    ResultWatch results(m_api.get());
    QSignalSpy busy(m_api.get(), &RechargeApi::busyChanged);
    call(*m_api, m_guid);
    waitForRequests(path, 1); // in flight at the service
    m_api->clearSession();
    waitIdle();

    // Dropping a reply still has to settle the request. If it were left in the count, the client
    // would stay busy for good after a sign-out.
    QCOMPARE(busy.size(), 2); // raised on submit, lowered by the dropped reply
    QVERIFY2(results.fired().isEmpty(), qPrintable(results.fired().join(',')));
    QCOMPARE(submittedOperations().size(), 1); // no follow-up was attempted
    QCOMPARE(m_fake->requests().size(), 1);
    const QString last = m_traces->last().at(0).toString();
    QVERIFY2(last.startsWith(QStringLiteral("[Recharge] 丢弃退出登录前的回调 #1 op=")), qPrintable(last));
}

void RechargeApiTest::failedReplyAfterSignOutIsDropped()
{
    startSignedIn();
    FakeFault fault = FakeFault::status(500);
    // Combines the error with a delay, so that the failure arrives after the sign-out. ResultWatch
    // includes requestFailed, so the test also shows that no error message reaches the user at
    // that point.
    fault.delayMs = 300;
    m_fake->setFault(kOrdersPath, fault);
    ResultWatch results(m_api.get());
    m_api->loadOrders(m_guid);
    waitForRequests(kOrdersPath, 1);
    m_api->clearSession();
    waitIdle();
    QVERIFY(results.fired().isEmpty());
}

// The public entry is not tied to a session, so clearing one must not discard its reply, even
// though it was requested while a user was signed in.
void RechargeApiTest::publicEntryAfterSignOutStillArrives()
{
    startSignedIn();
    m_fake->setFault(kEntryPath, FakeFault::delay(300));
    QSignalSpy publicEntries(m_api.get(), &RechargeApi::publicPurchaseEntryLoaded);
    m_api->loadPublicPurchaseEntry();
    waitForRequests(kEntryPath, 1);
    m_api->clearSession();
    QTRY_COMPARE(publicEntries.size(), 1);
    QVERIFY(publicEntries.first().at(0).toMap().contains(QStringLiteral("group")));
}

// The same user signs in again with the same values while an old request is pending. Comparing
// guids could not tell the two replies apart, so the client has to know which session each request
// was sent in.
void RechargeApiTest::newSessionKeepsOnlyItsOwnReplies()
{
    startSignedIn();
    m_fake->setFault(kOrdersPath, FakeFault::delay(400));
    QSignalSpy orders(m_api.get(), &RechargeApi::ordersLoaded);
    m_api->loadOrders(m_guid); // #1, of the session that ends
    waitForRequests(kOrdersPath, 1);
    m_api->clearSession();
    startSignedIn();
    // Affects the second request alone, as the first is already being held. Its reply can
    // therefore overtake the old one, and a single ordersLoaded still has to come out.
    m_fake->clearFault(kOrdersPath);
    m_api->loadOrders(m_guid, 2); // #2, of the new session
    waitIdle();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(m_fake->requestsTo(kOrdersPath).size(), 2);
    QVERIFY(signalTexts(*m_traces).contains(QStringLiteral("[Recharge] 丢弃退出登录前的回调 #1 op=orders")));
}

// --- Whole flows against the fake's own behaviour ---

void RechargeApiTest::purchaseFlowAgainstTheFake()
{
    startSignedIn();
    QSignalSpy created(m_api.get(), &RechargeApi::orderCreated);
    QSignalSpy payments(m_api.get(), &RechargeApi::pcPaymentReady);
    QSignalSpy statuses(m_api.get(), &RechargeApi::payStatusUpdated);
    QSignalSpy entries(m_api.get(), &RechargeApi::purchaseEntryLoaded);
    QSignalSpy orders(m_api.get(), &RechargeApi::ordersLoaded);

    m_api->createPrivateOrder(m_guid, jsonMap(R"({"product_id":2002,"node_type_id":1,"region_id":12})"));
    QTRY_COMPARE(created.size(), 1);
    const qlonglong orderId = created.first().at(1).toMap().value(QStringLiteral("order_id")).toLongLong();
    QVERIFY(orderId > 0);
    m_api->createPcPayment(m_guid, orderId);
    QTRY_COMPARE(payments.size(), 1);
    QVERIFY(payments.first().at(1).toString().startsWith(QStringLiteral("weixin://wxpay/bizpayurl?pr=")));

    m_api->queryPayStatus(m_guid, orderId);
    QTRY_COMPARE(statuses.size(), 1);
    waitIdle();
    // A pending status must not reload the entry. Waiting for idle first makes sure that a wrongly
    // started load would be in the list.
    QCOMPARE(submittedOperations().count(QStringLiteral("purchase_entry")), 0); // still pending

    // Stands in for the payment itself, which happens outside the client. The client learns of it
    // through its next status query.
    QVERIFY(FakePurchase::markPaid(m_fake->state(), orderId));
    m_api->queryPayStatus(m_guid, orderId);
    QTRY_COMPARE(entries.size(), 1);
    waitIdle();
    const QVariantMap status = statuses.last().at(0).toMap();
    QCOMPARE(status.value(QStringLiteral("membership")).toMap().value(QStringLiteral("is_vip")).toBool(), true);
    // The membership has to show up in the reloaded entry too, which proves that the reload was
    // sent after the payment and not answered from older data.
    QCOMPARE(entries.first().at(0).toMap().value(QStringLiteral("membership")).toMap().value(QStringLiteral("is_vip")).toBool(),
             true);
    // The list was loaded after the creation and again after the payment, so the last emission is
    // the one to read.
    QCOMPARE(orders.last().at(0).toList().first().toMap().value(QStringLiteral("payment_status")).toString(),
             QStringLiteral("paid"));
    for (const FakeRequest &request : m_fake->requests())
        QVERIFY2(request.signature.isValid(), qPrintable(request.path));
}

void RechargeApiTest::groupFlowAgainstTheFake()
{
    startSignedIn();
    QSignalSpy created(m_api.get(), &RechargeApi::orderCreated);
    QSignalSpy groups(m_api.get(), &RechargeApi::paidGroupDetailLoaded);
    m_api->createGroupOrder(m_guid, jsonMap(R"({"product_id":3001,"ip_type":"1","member_count":2,)"
                                            R"("package_name":"com.vessin.demo.starvoyage"})"));
    QTRY_COMPARE(created.size(), 1);
    waitIdle();
    // Creating the order has already reloaded the list, but an unpaid group order gives no reason
    // to fetch its group.
    QVERIFY(groups.isEmpty()); // the order is not paid yet
    const QVariantMap order = created.first().at(1).toMap();
    const qlonglong teamId = order.value(QStringLiteral("group")).toMap().value(QStringLiteral("team_id")).toLongLong();
    QVERIFY(teamId > 0);

    QVERIFY(FakePurchase::markPaid(m_fake->state(), order.value(QStringLiteral("order_id")).toLongLong()));
    m_api->loadOrders(m_guid);
    QTRY_COMPARE(groups.size(), 1);
    // No group detail was requested before the payment, so the first request on this path is the
    // automatic one. It names the team by its id, taken from the "group" part of the order.
    QCOMPARE(m_fake->requestsTo(kGroupDetailPath).first().body,
             QStringLiteral(R"({"guid":%1,"team_id":%2})").arg(m_guid).arg(teamId).toUtf8());
    const QVariantMap team = groups.first().at(0).toMap().value(QStringLiteral("team")).toMap();
    // One of two members has paid, so the team is still incomplete when its detail arrives.
    QCOMPARE(team.value(QStringLiteral("paid_member_count")).toInt(), 1);
    QCOMPARE(team.value(QStringLiteral("member_count")).toInt(), 2);
}

// Runs the tests on a QCoreApplication, without a display. That still provides the event loop
// which the network replies and the QTRY macros need. The include below is required because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(RechargeApiTest)
#include "tst_rechargeapi.moc"
