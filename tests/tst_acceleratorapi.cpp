// The route and node-configuration client, through the real transport against
// the in-process fake service on 127.0.0.1.
#include "core/HttpManager.h"
#include "engine/AcceleratorApi.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"
#include "support/ProcessLog.h"
#include "support/SignalTexts.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets QVariant hold a FakeFault, which the data tables need: addColumn and QFETCH pass every cell
// through the metatype system.
Q_DECLARE_METATYPE(FakeFault)

namespace {

const QString routeListPath = QStringLiteral("/api/user/points/node-lists");
const QString nodeConfigPath = QStringLiteral("/api/user/node/config");
const QString routeListOperation = QStringLiteral("accelerator_node_list");
const QString nodeConfigOperation = QStringLiteral("accelerator_node_config");
const QString demoPackage = QStringLiteral("com.vessin.demo.starvoyage");
const QString demoDeviceId = QStringLiteral("vessin-0b7e8a52-3c1d-4f6e-9a2b-5d4c3b2a1f00");
// These must equal the web_url values of the fake's demo routes, because nodeConfigIsSigned looks
// up the expected route by address. Names under .invalid are reserved and never resolve, so no
// test can reach a real node through them.
const QString shanghaiAddress = QStringLiteral("101-sh.node.vessin.invalid");
const QString guangzhouAddress = QStringLiteral("101-gz.node.vessin.invalid");
// The order counts: the tests compare this list as a whole with the header names of the received
// request.
const QList<QByteArray> signatureHeaders{"X-Guid",  "X-Device-Id",   "X-Timestamp",
                                         "X-Nonce", "X-Body-SHA256", "X-Signature"};


QStringList linesContaining(const QStringList &lines, const QString &part)
{
    QStringList result;
    for (const QString &line : lines) {
        if (line.contains(part))
            result.append(line);
    }
    return result;
}

// Gives the exact bytes expected on the wire. QJsonObject keeps its keys sorted, so the order of
// insertion does not matter: a waf_pass_ticket added last still comes out before web_url.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The id is a number here, yet the client reports it back as the text "101". Of these fields only
// package_name is sent to the service.
QVariantMap demoGame()
{
    return {{"id", 101}, {"package_name", demoPackage}, {"country", "国服"}, {"server", "default"}};
}

QVariantMap shanghaiNode()
{
    return {{"id", "101-sh"}, {"name", "上海 01"}, {"web_url", shanghaiAddress}};
}

// Adds a delay to a fault that already has another effect, such as a raw body. The fault is taken
// by value, so the caller's object stays as it was.
FakeFault delayed(FakeFault fault, int milliseconds)
{
    fault.delayMs = milliseconds;
    return fault;
}

} // namespace

// Each test function, and each row of a data table, gets a fresh service, transport and client
// through init() and cleanup(). Request numbers therefore start at 1 every time, which the
// expected "#1" and "#2" trace lines and the hand-made replies for id 1 rely on.
class AcceleratorApiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmpty();
    void sessionLineHidesSecret_data();
    void sessionLineHidesSecret();
    void clearSessionAlwaysAnnouncesRoutes();

    void routeListIsSignedAndNormalised();
    void nodeConfigIsSigned_data();
    void nodeConfigIsSigned();
    void refusalsInOrder_data();
    void refusalsInOrder();
    void failureText_data();
    void failureText();
    void failureTextLastFallback_data();
    void failureTextLastFallback();
    void foreignRepliesChangeNothing();
    void twoLoadsInFlight();
    void staleRepliesAfterClearSession_data();
    void staleRepliesAfterClearSession();
    void newSessionGetsOnlyItsOwnReplies();

private:
    qint64 signIn();

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<HttpManager> m_http;
    std::unique_ptr<AcceleratorApi> m_api;
};

// Runs once for the whole process, so the collected log spans all tests. A test that judges only
// its own lines has to remember where the log stood when it began.
void AcceleratorApiTest::initTestCase()
{
    // Messages still go on to QTest's handler, for ignoreMessage.
    ProcessLog::install(ProcessLog::Echo::On);
}

// Builds from the bottom up: the service listens first, then the transport gets its address, then
// the client gets the transport. The client receives a plain pointer, so m_http has to stay alive
// while m_api uses it.
void AcceleratorApiTest::init()
{
    m_service = std::make_unique<FakeService>();
    m_service->seedDemo();
    QVERIFY(m_service->listen());
    m_http = std::make_unique<HttpManager>();
    m_http->setBaseUrl(m_service->baseUrl().toString());
    m_api = std::make_unique<AcceleratorApi>();
    m_api->setHttpManager(m_http.get());
}

// Takes the objects down in the reverse order of init(), so the client never outlives its
// transport, nor the transport the service it talks to.
void AcceleratorApiTest::cleanup()
{
    m_api.reset();
    m_http.reset();
    m_service.reset();
}

// The demo user signed in on the fake; both the transport and the client get the session.
qint64 AcceleratorApiTest::signIn()
{
    // The account is there because init() seeded the demo data; signIn() cannot be used on an
    // unseeded service.
    const FakeAccount *account = m_service->state().accountByPhone(FakeSeed::demoAccount().phone);
    // The session is issued by the fake itself, so the fake knows the secret and device id it
    // needs to check the signatures of later requests.
    const FakeSession session = m_service->state().issueSession(account->userId, demoDeviceId);
    m_http->setSession(session.userId, session.deviceSecret, session.deviceId);
    m_api->setSession(session.userId, session.deviceSecret, session.deviceId);
    return session.userId;
}

void AcceleratorApiTest::startsEmpty()
{
    AcceleratorApi api;
    QVERIFY(!api.busy());
    QCOMPARE(api.lastError(), QString());
    QVERIFY(api.routes().isEmpty());
    QCOMPARE(api.property("busy").toBool(), false);
    QVERIFY(api.property("routes").toList().isEmpty());
}

void AcceleratorApiTest::sessionLineHidesSecret_data()
{
    QTest::addColumn<qlonglong>("guid");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("line");

    QTest::newRow("secret set")
        << 42LL << "s3cr3t-value" << "vessin-1234"
        << "[Accelerator] 会话已设置 guid=42 deviceId=vessin-1234 secret=<set>";
    QTest::newRow("secret empty")
        << 7LL << "" << "" << "[Accelerator] 会话已设置 guid=7 deviceId= secret=<empty>";
}

// The expected message is registered before the call, since ignoreMessage only covers messages
// that come later. It also fails the test if the message never appears, so this proves that the
// line is logged at info level as well as emitted through trace.
void AcceleratorApiTest::sessionLineHidesSecret()
{
    QFETCH(qlonglong, guid);
    QFETCH(QString, secret);
    QFETCH(QString, deviceId);
    QFETCH(QString, line);

    AcceleratorApi api;
    QSignalSpy traces(&api, &AcceleratorApi::trace);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
    api.setSession(guid, secret, deviceId);
    QCOMPARE(traces.size(), 1);
    QCOMPARE(traces.first().first().toString(), line);
}

// routesChanged is emitted even though the list was already empty, while lastErrorChanged stays
// silent when the text does not change. The later sign-out test counts on that single
// announcement.
void AcceleratorApiTest::clearSessionAlwaysAnnouncesRoutes()
{
    AcceleratorApi api;
    QSignalSpy routesChanged(&api, &AcceleratorApi::routesChanged);
    QSignalSpy lastErrorChanged(&api, &AcceleratorApi::lastErrorChanged);
    QSignalSpy traces(&api, &AcceleratorApi::trace);

    api.clearSession();
    QCOMPARE(routesChanged.size(), 1);
    QCOMPARE(lastErrorChanged.size(), 0); // it was already empty
    QCOMPARE(traces.size(), 0);           // nothing is logged
    QVERIFY(api.routes().isEmpty());
}

void AcceleratorApiTest::routeListIsSignedAndNormalised()
{
    // Signing in comes before the spies are made, because setSession emits a trace line of its own
    // and would upset the count of three below.
    const qint64 guid = signIn();
    QSignalSpy loaded(m_api.get(), &AcceleratorApi::routesLoaded);
    QSignalSpy routesChanged(m_api.get(), &AcceleratorApi::routesChanged);
    QSignalSpy busyChanged(m_api.get(), &AcceleratorApi::busyChanged);
    QSignalSpy traces(m_api.get(), &AcceleratorApi::trace);

    m_api->loadRoutes(guid, demoGame());
    // The busy state begins inside the call, before the event loop has sent anything.
    QVERIFY(m_api->busy());
    QVERIFY(loaded.wait(10000));

    const QList<FakeRequest> requests = m_service->requestsTo(routeListPath);
    QCOMPARE(requests.size(), 1);
    const FakeRequest &request = requests.first();
    // Only the guid and the package name travel. The game's id, country and server stay on the
    // client, which is why the id 101 in the results must come from what the client remembered
    // about the request.
    const QByteArray body = compact({{"guid", guid}, {"package_name", demoPackage}});
    QCOMPARE(request.body, body);
    QCOMPARE(request.extensionHeaderNames(), signatureHeaders);
    QCOMPARE(request.header("X-Guid"), QByteArray::number(guid));
    QCOMPARE(request.header("X-Device-Id"), demoDeviceId.toUtf8());
    // The verdict is the fake's own check of the received request, so a wrong signature fails here
    // with its reason as text.
    QVERIFY2(request.signature.verdict == FakeSignatureCheck::Verdict::Valid,
             qPrintable(request.signature.verdictText()));

    QCOMPARE(loaded.size(), 1);
    const QVariantList routes = loaded.first().at(0).toList();
    QCOMPARE(loaded.first().at(1).toString(), QStringLiteral("101"));
    QStringList names;
    for (const QVariant &route : routes)
        names.append(route.toMap().value("name").toString());
    // The service groups them; "shared_list" is read before "idc_list".
    QCOMPARE(names, (QStringList{"上海 01", "广州 02", "香港 专线"}));
    // The two groups end up in one flat list, and source_group keeps the name of the group each
    // route came from.
    QCOMPARE(routes.first().toMap().value("source_group").toString(), QStringLiteral("shared_list"));
    const QVariantMap hongKong = routes.last().toMap();
    QCOMPARE(hongKong.value("source_group").toString(), QStringLiteral("idc_list"));
    QCOMPARE(hongKong.value("full").toBool(), true);
    QCOMPARE(hongKong.value("connect_host").toString(), QStringLiteral("101-hk.node.vessin.invalid"));
    QCOMPARE(m_api->routes(), routes);
    QCOMPARE(routesChanged.size(), 1);
    QCOMPARE(m_api->lastError(), QString());
    QVERIFY(!m_api->busy());
    // One change to busy when the request starts and one back when the reply has been handled.
    QCOMPARE(busyChanged.size(), 2);

    const QStringList lines = signalTexts(traces);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("[Accelerator] 请求已提交 #1 path=%1 guid=%2 gameId=101 body=%3")
                              .arg(routeListPath, QString::number(guid), QString::fromUtf8(body)));
    // dataKeys is in alphabetical order, so idc_list stands first here although the routes of
    // shared_list come first in the result.
    QCOMPARE(lines.at(1), QStringLiteral("[Accelerator] 线路加载完成 #1 status=200 gameId=101 "
                                         "routes=3 dataKeys=idc_list,shared_list"));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("[Accelerator] 线路详情 #0 keys=auto,cap,")));
    // All three routes share one line, hence three matches and two separators. The flags say only
    // whether an address is present; the address itself stays out of the line.
    QCOMPARE(lines.at(2).count(QStringLiteral("webUrl=yes connectHost=yes")), 3);
    QCOMPARE(lines.at(2).count(QStringLiteral(" | ")), 2);
    QVERIFY(lines.at(2).contains(QStringLiteral("#1 keys=")));
    QVERIFY(lines.at(2).contains(QStringLiteral(" name=广州 02 ")));
    // Node addresses are never written, and every trace is also a log line.
    QVERIFY(!lines.join('\n').contains(QStringLiteral(".node.vessin.invalid")));
    const QStringList logged = ProcessLog::snapshot();
    for (const QString &line : lines)
        QVERIFY2(logged.contains(line), qPrintable(line));
}

// Each row pairs a node, as the caller holds it, with the address, ticket and node id the client
// should derive from it. routeTicket sets the fake's demand separately, so the request succeeds
// only if the right ticket arrives.
void AcceleratorApiTest::nodeConfigIsSigned_data()
{
    QTest::addColumn<QVariantMap>("node");
    QTest::addColumn<QString>("routeTicket"); // what the fake's route demands ("" = nothing)
    QTest::addColumn<QString>("sentAddress");
    QTest::addColumn<QString>("sentTicket"); // "" = no ticket in the body
    QTest::addColumn<QString>("nodeId");

    QTest::newRow("route record") << shanghaiNode() << "" << shanghaiAddress << "" << "101-sh";

    QVariantMap withTicket = shanghaiNode();
    // The spaces around the ticket are deliberate: the body must carry the trimmed
    // "wt-7781-secret", which is also what the route demands.
    withTicket.insert("waf_pass_ticket", "  wt-7781-secret  ");
    QTest::newRow("waf_pass_ticket")
        << withTicket << "wt-7781-secret" << shanghaiAddress << "wt-7781-secret" << "101-sh";

    QVariantMap camelTicket = shanghaiNode();
    camelTicket.insert("wafPassTicket", "wt-camel-secret");
    QTest::newRow("wafPassTicket sent as waf_pass_ticket")
        << camelTicket << "wt-camel-secret" << shanghaiAddress << "wt-camel-secret" << "101-sh";

    QVariantMap nestedTicket = shanghaiNode();
    // A ticket inside a nested map is not picked up. The route demands none in this row, so the
    // request succeeds and the body check shows that it was left out.
    nestedTicket.insert("extra", QVariantMap{{"waf_pass_ticket", "wt-nested-secret"}});
    QTest::newRow("nested ticket not sent")
        << nestedTicket << "" << shanghaiAddress << "" << "101-sh";

    // Unlike a ticket, an address is also found in a nested map. This node has no id, so its
    // address takes the place of the node id in the signal and in the trace.
    const QVariantMap nestedHost{{"endpoint", QVariantMap{{"host", guangzhouAddress}}}};
    QTest::newRow("address only as nested host")
        << nestedHost << "" << guangzhouAddress << "" << guangzhouAddress;
}

void AcceleratorApiTest::nodeConfigIsSigned()
{
    QFETCH(QVariantMap, node);
    QFETCH(QString, routeTicket);
    QFETCH(QString, sentAddress);
    QFETCH(QString, sentTicket);
    QFETCH(QString, nodeId);

    // This pointer leads into the live state of the fake, so the insertion below changes what the
    // service demands. It has to happen before the request, and it uses the first route because
    // the rows with a ticket all send the Shanghai address.
    FakeGame *game = m_service->state().gameByPackage(demoPackage);
    if (!routeTicket.isEmpty())
        game->routes[0].route.insert("waf_pass_ticket", routeTicket);
    // Starts with the first route and is replaced by the one whose web_url equals the sent
    // address. In the nested-host row that is the Guangzhou route, so the test also proves that
    // the configuration belongs to the chosen node.
    FakeRoute expectedRoute = game->routes.at(0);
    for (const FakeRoute &route : game->routes) {
        if (route.route.value("web_url").toString() == sentAddress)
            expectedRoute = route;
    }

    const qint64 guid = signIn();
    // Remembers the length of the log after sign-in, so the search at the end covers only what
    // this request caused and not the lines of earlier rows.
    const int logStart = int(ProcessLog::snapshot().size());
    QSignalSpy loaded(m_api.get(), &AcceleratorApi::nodeConfigLoaded);
    QSignalSpy failed(m_api.get(), &AcceleratorApi::requestFailed);
    QSignalSpy traces(m_api.get(), &AcceleratorApi::trace);

    m_api->loadNodeConfig(guid, demoGame(), node);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(failed.size(), 0);

    QJsonObject body{{"guid", guid}, {"package_name", demoPackage}, {"web_url", sentAddress}};
    if (!sentTicket.isEmpty())
        body.insert("waf_pass_ticket", sentTicket);
    const QList<FakeRequest> requests = m_service->requestsTo(nodeConfigPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().body, compact(body));
    QCOMPARE(requests.first().extensionHeaderNames(), signatureHeaders);
    QCOMPARE(requests.first().header("X-Guid"), QByteArray::number(guid));
    QCOMPARE(requests.first().header("X-Device-Id"), demoDeviceId.toUtf8());
    QVERIFY2(requests.first().signature.verdict == FakeSignatureCheck::Verdict::Valid,
             qPrintable(requests.first().signature.verdictText()));

    const QVariantMap config = loaded.first().at(0).toMap();
    QCOMPARE(config, expectedRoute.nodeConfig.toVariantMap());
    QCOMPARE(loaded.first().at(1).toString(), QStringLiteral("101"));
    QCOMPARE(loaded.first().at(2).toString(), nodeId);
    QCOMPARE(m_api->lastError(), QString());

    // The trace shows the same body as the wire, except that a ticket is replaced by "<set>".
    // Without a ticket the key is missing in both.
    QJsonObject shownBody = body;
    if (!sentTicket.isEmpty())
        shownBody.insert("waf_pass_ticket", "<set>");
    QCOMPARE(signalTexts(traces),
             (QStringList{
                 QStringLiteral("[Accelerator] 请求已提交 #1 path=%1 guid=%2 gameId=101 body=%3")
                     .arg(nodeConfigPath, QString::number(guid), QString::fromUtf8(compact(shownBody))),
                 QStringLiteral("[Accelerator] 节点配置加载完成 #1 status=200 gameId=101 nodeId=%1 "
                                "keys=outbounds")
                     .arg(nodeId)}));

    // No line of the whole process, the transport's included, carries a ticket.
    const QStringList logged = ProcessLog::snapshot().mid(logStart);
    QVERIFY(!logged.isEmpty());
    for (const QString &line : logged)
        QVERIFY2(!line.contains(QStringLiteral("wt-")), qPrintable(line));
}

// The rows follow the order of the client's checks: transport, session, then game and node. Rows
// with several things wrong show which check wins: session guid 5, call guid 6 and a blank package
// must give the session message, not the package one. A sessionGuid of 0 means that setSession is
// not called at all.
void AcceleratorApiTest::refusalsInOrder_data()
{
    QTest::addColumn<bool>("attached");
    QTest::addColumn<qlonglong>("sessionGuid");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<qlonglong>("callGuid");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariantMap>("game");
    QTest::addColumn<QVariantMap>("node");
    QTest::addColumn<QString>("message");

    const QString noTransport = QStringLiteral("网络管理器未初始化");
    const QString routesSession = QStringLiteral("登录状态无效，请重新登录后加载线路");
    const QString configSession = QStringLiteral("登录状态无效，请重新登录后获取线路配置");
    const QString noPackage = QStringLiteral("当前游戏缺少包名，无法获取线路");
    const QString noAddress = QStringLiteral("线路缺少节点地址或游戏包名，无法获取配置");
    const QVariantMap game = demoGame();
    // Three spaces count as no package name, so this map and one without the key are refused with
    // the same message.
    const QVariantMap blankPackage{{"id", 101}, {"package_name", "   "}};
    const QVariantMap node = shanghaiNode();
    const QVariantMap noAddressNode{{"id", "101-sh"}, {"name", "上海 01"}};
    const QString secret = QStringLiteral("secret");
    const QString device = demoDeviceId;

    // The transport check comes first, whatever else is wrong.
    QTest::newRow("routes: no transport")
        << false << 0LL << "" << "" << 0LL << routeListOperation << blankPackage << QVariantMap() << noTransport;
    QTest::newRow("config: no transport")
        << false << 0LL << "" << "" << 0LL << nodeConfigOperation << blankPackage << noAddressNode << noTransport;
    QTest::newRow("routes: valid session but no transport")
        << false << 5LL << secret << device << 5LL << routeListOperation << game << QVariantMap() << noTransport;

    // Then the session, before the game and the node are looked at.
    QTest::newRow("routes: no session")
        << true << 0LL << "" << "" << 5LL << routeListOperation << game << QVariantMap() << routesSession;
    QTest::newRow("routes: guid 0")
        << true << 5LL << secret << device << 0LL << routeListOperation << game << QVariantMap() << routesSession;
    QTest::newRow("routes: negative guid")
        << true << 5LL << secret << device << -5LL << routeListOperation << game << QVariantMap() << routesSession;
    QTest::newRow("routes: other user's guid")
        << true << 5LL << secret << device << 6LL << routeListOperation << game << QVariantMap() << routesSession;
    QTest::newRow("routes: empty secret")
        << true << 5LL << "" << device << 5LL << routeListOperation << game << QVariantMap() << routesSession;
    QTest::newRow("routes: empty device id")
        << true << 5LL << secret << "" << 5LL << routeListOperation << game << QVariantMap() << routesSession;
    QTest::newRow("routes: session before package")
        << true << 5LL << secret << device << 6LL << routeListOperation << blankPackage << QVariantMap() << routesSession;
    QTest::newRow("config: other user's guid")
        << true << 5LL << secret << device << 6LL << nodeConfigOperation << game << node << configSession;
    QTest::newRow("config: session before address")
        << true << 5LL << "" << device << 5LL << nodeConfigOperation << blankPackage << noAddressNode << configSession;

    // Last the game's package name and the node's address.
    QTest::newRow("routes: blank package")
        << true << 5LL << secret << device << 5LL << routeListOperation << blankPackage << QVariantMap() << noPackage;
    QTest::newRow("routes: no package")
        << true << 5LL << secret << device << 5LL << routeListOperation << QVariantMap{{"id", 101}} << QVariantMap() << noPackage;
    // Node configuration has one shared message for a missing package name and a missing address,
    // whereas the route list has a message for the package alone.
    QTest::newRow("config: blank package")
        << true << 5LL << secret << device << 5LL << nodeConfigOperation << blankPackage << node << noAddress;
    QTest::newRow("config: no address")
        << true << 5LL << secret << device << 5LL << nodeConfigOperation << game << noAddressNode << noAddress;
}

void AcceleratorApiTest::refusalsInOrder()
{
    QFETCH(bool, attached);
    QFETCH(qlonglong, sessionGuid);
    QFETCH(QString, secret);
    QFETCH(QString, deviceId);
    QFETCH(qlonglong, callGuid);
    QFETCH(QString, operation);
    QFETCH(QVariantMap, game);
    QFETCH(QVariantMap, node);
    QFETCH(QString, message);

    // A client of its own is used because m_api already has a transport, and some rows need one
    // without.
    AcceleratorApi api;
    if (attached)
        api.setHttpManager(m_http.get());
    if (sessionGuid != 0)
        api.setSession(sessionGuid, secret, deviceId);
    // The spies come after setSession, whose trace line would otherwise break the check that a
    // refusal logs nothing.
    QSignalSpy failed(&api, &AcceleratorApi::requestFailed);
    QSignalSpy busyChanged(&api, &AcceleratorApi::busyChanged);
    QSignalSpy lastErrorChanged(&api, &AcceleratorApi::lastErrorChanged);
    QSignalSpy traces(&api, &AcceleratorApi::trace);

    if (operation == routeListOperation)
        api.loadRoutes(callGuid, game);
    else
        api.loadNodeConfig(callGuid, game, node);

    // Refused during the call: nothing queued on the transport, nothing logged.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(), operation);
    QCOMPARE(failed.first().at(1).toString(), message);
    QCOMPARE(api.lastError(), message);
    QCOMPARE(lastErrorChanged.size(), 1);
    QCOMPARE(busyChanged.size(), 0);
    QVERIFY(!api.busy());
    QVERIFY(!m_http->busy());
    QCOMPARE(traces.size(), 0);
    // Gives a request sent by mistake time to arrive. Without running the event loop for a moment,
    // the empty list below would prove nothing.
    QTest::qWait(50);
    QVERIFY(m_service->requests().isEmpty());
}

// A failure is not only an HTTP error: the rows with status 200 fail through their code or the
// shape of the body. The text is chosen in steps, first the service's msg if anything is left
// after trimming, then the transport's message. So "  invalid token  " gives "invalid token", and
// "   " gives the transport's "请求失败".
void AcceleratorApiTest::failureText_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("httpStatus");

    // The service's own text, trimmed and untranslated, even where the transport translates it.
    QTest::newRow("routes: service msg raw")
        << routeListOperation << FakeFault::rawBody(R"({"code":0,"msg":"  invalid token  "})")
        << "invalid token" << 200;
    QTest::newRow("routes: service msg in Chinese")
        << routeListOperation << FakeFault::rawBody(R"({"code":0,"msg":"线路维护中"})")
        << "线路维护中" << 200;
    QTest::newRow("config: service msg raw")
        << nodeConfigOperation << FakeFault::rawBody(R"({"code":2,"msg":"bad request"})")
        << "bad request" << 200;
    // Without a service text, the transport's.
    QTest::newRow("routes: blank msg")
        << routeListOperation << FakeFault::rawBody(R"({"code":0,"msg":"   "})") << "请求失败" << 200;
    QTest::newRow("routes: HTTP 500")
        << routeListOperation << FakeFault::status(500) << "网络请求失败，请检查网络连接后重试" << 500;
    QTest::newRow("config: not an object")
        << nodeConfigOperation << FakeFault::rawBody("[1,2]") << "服务器返回数据格式错误" << 200;
}

void AcceleratorApiTest::failureText()
{
    QFETCH(QString, operation);
    QFETCH(FakeFault, fault);
    QFETCH(QString, message);
    QFETCH(int, httpStatus);

    const qint64 guid = signIn();
    {
        // A first, successful load fills the list, so there is something a later failure could
        // wrongly clear. It also makes the failing request number 2, as the expected trace line
        // says.
        QSignalSpy loaded(m_api.get(), &AcceleratorApi::routesLoaded);
        m_api->loadRoutes(guid, demoGame());
        QVERIFY(loaded.wait(10000));
    }
    const QVariantList routesBefore = m_api->routes();
    QCOMPARE(routesBefore.size(), 3);

    // Set only after the first load, which must succeed even when the row's fault is for the route
    // list.
    m_service->setFault(operation == routeListOperation ? routeListPath : nodeConfigPath, fault);
    QSignalSpy failed(m_api.get(), &AcceleratorApi::requestFailed);
    QSignalSpy traces(m_api.get(), &AcceleratorApi::trace);
    QSignalSpy routesChanged(m_api.get(), &AcceleratorApi::routesChanged);
    if (operation == routeListOperation)
        m_api->loadRoutes(guid, demoGame());
    else
        m_api->loadNodeConfig(guid, demoGame(), shanghaiNode());
    QVERIFY(failed.wait(10000));

    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(), operation);
    QCOMPARE(failed.first().at(1).toString(), message);
    QCOMPARE(m_api->lastError(), message);
    // Only the last line is compared, because the line for the submitted request comes before it.
    QCOMPARE(signalTexts(traces).last(),
             QStringLiteral("[Accelerator] 请求失败 #2 status=%1 gameId=101 message=%2")
                 .arg(httpStatus)
                 .arg(message));
    // A failure leaves the routes alone.
    QCOMPARE(routesChanged.size(), 0);
    QCOMPARE(m_api->routes(), routesBefore);
    QVERIFY(!m_api->busy());
}

// In both rows neither side offers a usable text: once both are absent or empty, once both hold
// only spaces. Whitespace has to count as missing in the transport's message too.
void AcceleratorApiTest::failureTextLastFallback_data()
{
    QTest::addColumn<QVariantMap>("response");
    QTest::addColumn<QString>("errorMessage");

    QTest::newRow("no msg, no transport text") << QVariantMap() << QString();
    QTest::newRow("blank msg, blank transport text")
        << QVariantMap{{"code", 0}, {"msg", "  "}} << QStringLiteral(" ");
}

// The transport always has a text of its own, so the last fallback is reached
// only with a reply handed over directly for a request really in flight.
void AcceleratorApiTest::failureTextLastFallback()
{
    QFETCH(QVariantMap, response);
    QFETCH(QString, errorMessage);

    // The service never answers, so request 1 stays open and the reply emitted below is the only
    // one the client gets.
    m_service->setFault(routeListPath, FakeFault::noAnswer());
    const qint64 guid = signIn();
    QSignalSpy failed(m_api.get(), &AcceleratorApi::requestFailed);
    m_api->loadRoutes(guid, {{"package_name", demoPackage}});
    QVERIFY(m_api->busy());

    // The signal calls the client directly, so the results can be checked on the next line without
    // waiting. The id is 1 because this is the first request of a fresh transport.
    emit m_http->responseReady(1, routeListOperation, false, 0, response, errorMessage);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("线路请求失败"));
    QCOMPARE(m_api->lastError(), QStringLiteral("线路请求失败"));
    QVERIFY(!m_api->busy());
}

// The client accepts a reply only if both its id and its operation match a request it has open,
// and only from the transport currently attached. Each reply below breaks one of these conditions
// until the last one meets them all.
void AcceleratorApiTest::foreignRepliesChangeNothing()
{
    m_service->setFault(routeListPath, FakeFault::noAnswer());
    const qint64 guid = signIn();
    m_api->loadRoutes(guid, demoGame());
    QVERIFY(m_api->busy());

    QSignalSpy loaded(m_api.get(), &AcceleratorApi::routesLoaded);
    QSignalSpy failed(m_api.get(), &AcceleratorApi::requestFailed);
    QSignalSpy traces(m_api.get(), &AcceleratorApi::trace);
    // A successful reply with usable data, so that only the id, the operation or the sender can be
    // the reason for ignoring it.
    const QVariantMap reply{{"code", 1}, {"msg", "ok"}, {"data", QVariantMap{{"id", "x"}}}};

    // Another client's request, and a registered id under another operation.
    emit m_http->responseReady(99, routeListOperation, true, 200, reply, QString());
    emit m_http->responseReady(1, QStringLiteral("purchase_entry"), true, 200, reply, QString());
    // A transport that has been replaced is no longer heard.
    HttpManager replacement;
    m_api->setHttpManager(&replacement);
    emit m_http->responseReady(1, routeListOperation, true, 200, reply, QString());

    // One sum covers loads, failures and trace lines; the client must not even log a reply that is
    // not its own.
    QCOMPARE(loaded.size() + failed.size() + traces.size(), 0);
    QVERIFY(m_api->busy());
    QVERIFY(m_api->routes().isEmpty());

    // The table survived the replacement: the same id from the new transport counts.
    emit replacement.responseReady(1, routeListOperation, true, 200, reply, QString());
    QCOMPARE(loaded.size(), 1);
    // The game id comes from the stored request, since the reply holds nothing but a record with
    // the id "x".
    QCOMPARE(loaded.first().at(1).toString(), QStringLiteral("101"));
    QVERIFY(!m_api->busy());
    // The replacement is a local object and ends before m_api does, so the client is detached from
    // it first.
    m_api->setHttpManager(nullptr);
}

void AcceleratorApiTest::twoLoadsInFlight()
{
    const qint64 guid = signIn();
    // The delay keeps the first request open while the second is started.
    m_service->setFault(routeListPath, FakeFault::delay(100));
    QSignalSpy loaded(m_api.get(), &AcceleratorApi::routesLoaded);
    QSignalSpy busyChanged(m_api.get(), &AcceleratorApi::busyChanged);

    m_api->loadRoutes(guid, demoGame());
    m_api->loadRoutes(guid, {{"id", "104"}, {"package_name", "com.vessin.demo.pixelsiege"}});
    // busy covers all open requests together: the second load adds no signal, and the state ends
    // only with the last reply, which makes two changes in total.
    QCOMPARE(busyChanged.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);

    // A set is used because the replies may arrive in either order. The route ids begin with their
    // game's id, as in "104-sh", so the check in the loop would catch a reply matched to the wrong
    // request.
    QSet<QString> gameIds;
    for (const QList<QVariant> &arguments : loaded) {
        const QString gameId = arguments.at(1).toString();
        gameIds.insert(gameId);
        const QString firstId = arguments.at(0).toList().first().toMap().value("id").toString();
        QVERIFY2(firstId.startsWith(gameId + '-'), qPrintable(firstId));
    }
    QCOMPARE(gameIds, (QSet<QString>{"101", "104"}));
    QCOMPARE(busyChanged.size(), 2);
    QVERIFY(!m_api->busy());
}

// Each reply is held back for 300 ms, which leaves time to sign out while it is pending. The third
// row also makes the late reply a failure, since an old error must stay as silent as an old
// success.
void AcceleratorApiTest::staleRepliesAfterClearSession_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<FakeFault>("fault");

    QTest::newRow("route list") << routeListOperation << FakeFault::delay(300);
    QTest::newRow("node config") << nodeConfigOperation << FakeFault::delay(300);
    QTest::newRow("failed route list")
        << routeListOperation << delayed(FakeFault::rawBody(R"({"code":0,"msg":"invalid token"})"), 300);
}

// After sign-out, replies to what the previous account asked for must not bring
// its routes or configurations back; they only end the busy state.
void AcceleratorApiTest::staleRepliesAfterClearSession()
{
    QFETCH(QString, operation);
    QFETCH(FakeFault, fault);

    const qint64 guid = signIn();
    m_service->setFault(operation == routeListOperation ? routeListPath : nodeConfigPath, fault);
    QSignalSpy routesLoaded(m_api.get(), &AcceleratorApi::routesLoaded);
    QSignalSpy configLoaded(m_api.get(), &AcceleratorApi::nodeConfigLoaded);
    QSignalSpy failed(m_api.get(), &AcceleratorApi::requestFailed);
    QSignalSpy routesChanged(m_api.get(), &AcceleratorApi::routesChanged);
    QSignalSpy lastErrorChanged(m_api.get(), &AcceleratorApi::lastErrorChanged);
    QSignalSpy busyChanged(m_api.get(), &AcceleratorApi::busyChanged);
    QSignalSpy received(m_service.get(), &FakeService::requestReceived);

    if (operation == routeListOperation)
        m_api->loadRoutes(guid, demoGame());
    else
        m_api->loadNodeConfig(guid, demoGame(), shanghaiNode());
    QVERIFY(received.wait(10000)); // on its way, answered later
    m_api->clearSession();
    m_http->clearSession();
    // This one announcement comes from clearSession itself. The request is still open, so the
    // client stays busy until its reply has come in and been dropped.
    QCOMPARE(routesChanged.size(), 1);
    QVERIFY(m_api->busy());

    QTRY_VERIFY_WITH_TIMEOUT(!m_api->busy(), 10000);
    QCOMPARE(busyChanged.size(), 2);
    QCOMPARE(routesLoaded.size(), 0);
    QCOMPARE(configLoaded.size(), 0);
    QCOMPARE(failed.size(), 0);
    // Still one: the late reply has not touched the routes. The failed row also shows that it
    // leaves lastError empty.
    QCOMPARE(routesChanged.size(), 1);
    QCOMPARE(lastErrorChanged.size(), 0);
    QVERIFY(m_api->routes().isEmpty());
    QCOMPARE(m_api->lastError(), QString());
    QVERIFY(m_service->lastRequest().signature.isValid()); // the service did answer it
}

// The same demo user signs in again, so the guid cannot tell the old request from the new one; the
// client has to know which session a request was made in. The two loads ask for different games,
// so the result shows whose reply was used.
void AcceleratorApiTest::newSessionGetsOnlyItsOwnReplies()
{
    qint64 guid = signIn();
    m_service->setFault(routeListPath, FakeFault::delay(300));
    QSignalSpy loaded(m_api.get(), &AcceleratorApi::routesLoaded);
    QSignalSpy busyChanged(m_api.get(), &AcceleratorApi::busyChanged);

    m_api->loadRoutes(guid, demoGame());
    m_api->clearSession();
    m_http->clearSession();
    guid = signIn();
    m_api->loadRoutes(guid, {{"id", "104"}, {"package_name", "com.vessin.demo.pixelsiege"}});

    QTRY_VERIFY_WITH_TIMEOUT(!m_api->busy(), 10000);
    // The dropped request still counts as open, so busy holds from the first load to the last
    // reply without a gap.
    QCOMPARE(busyChanged.size(), 2);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().at(1).toString(), QStringLiteral("104"));
    QCOMPARE(m_api->routes().size(), 3);
    QCOMPARE(m_api->routes().first().toMap().value("id").toString(), QStringLiteral("104-sh"));
}

// No window is needed, only the event loop that the network and the waits run on. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(AcceleratorApiTest)
#include "tst_acceleratorapi.moc"
