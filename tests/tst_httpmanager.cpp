// The HTTP transport against the in-process fake service on 127.0.0.1.
#include "core/GlobalData.h"
#include "core/HttpManager.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"
#include "support/ProcessLog.h"
#include "support/SignalTexts.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The tests compare these texts exactly with the errorMessage argument of responseReady, so a
// change of wording in the manager has to be repeated here.
const QString networkFailure = QStringLiteral("网络请求失败，请检查网络连接后重试");
const QString formatFailure = QStringLiteral("服务器返回数据格式错误");
// init() registers this route on each fresh service, and it answers with the posted JSON under
// data.echo.
const QString testPath = QStringLiteral("/test/echo");
// Signed requests go to this path because the fake checks the signature there and, on success,
// returns the guid under data.guid. This file registers no handler for it on m_service.
const QString signedPath = QStringLiteral("/_fake/session");
// The order matters: signedRequestWithEmptyBody() compares this list element by element with the
// header names in the order the service reports them.
const QByteArray signatureHeaderOrder[] = {"X-Guid", "X-Device-Id", "X-Timestamp",
                                           "X-Nonce", "X-Body-SHA256", "X-Signature"};

// Holds the six arguments of one responseReady signal. The defaults mark a missing result: real
// ids start at 1, so requestId 0 means that post() got no usable answer, and httpStatus -1 differs
// from the 0 that the manager reports when no status arrived.
struct Result
{
    quint64 requestId = 0;
    QString operation;
    bool success = false;
    int httpStatus = -1;
    QVariantMap response;
    QString errorMessage;
};

// Unpacks the arguments by position, so a change to the order or types of the parameters of
// responseReady must be mirrored here. The index must be below spy.count().
Result resultAt(const QSignalSpy &spy, int index)
{
    const QList<QVariant> arguments = spy.at(index);
    return Result{arguments.at(0).toULongLong(), arguments.at(1).toString(),
                  arguments.at(2).toBool(),      arguments.at(3).toInt(),
                  arguments.at(4).toMap(),       arguments.at(5).toString()};
}

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The canonical text built independently of the code under test.
QString canonicalOf(const FakeRequest &request)
{
    // The parts are joined with + rather than arg(), so a percent sign in a header value stays as
    // it is. The result has seven lines separated by six line feeds, with none at the end.
    return QStringLiteral("POST\n") + request.path + QStringLiteral("\nguid=")
        + QString::fromUtf8(request.header("X-Guid")) + QStringLiteral("\ndevice_id=")
        + QString::fromUtf8(request.header("X-Device-Id")) + QStringLiteral("\nts=")
        + QString::fromUtf8(request.header("X-Timestamp")) + QStringLiteral("\nnonce=")
        + QString::fromUtf8(request.header("X-Nonce")) + QStringLiteral("\nbody_sha256=")
        + QString::fromUtf8(request.header("X-Body-SHA256"));
}

// Both the text and the secret enter the HMAC as UTF-8 bytes, and the digest comes back as 64
// lowercase hex digits, the form expected in X-Signature.
QByteArray hmacHex(const QString &text, const QString &secret)
{
    return QMessageAuthenticationCode::hash(text.toUtf8(), secret.toUtf8(),
                                            QCryptographicHash::Sha256)
        .toHex();
}

// Listening on port 0 lets the system pick a free port. Closing the server again leaves a number
// on which nothing listens, so a connection to it is refused.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Drives the real HttpManager over real sockets and checks both ends: the signals it emits, and
// the requests that the fake service recorded. Each test function, and each data row, gets its own
// service and manager from init(), so ids start at 1 again and no session carries over. Most
// checks go through post(), which blocks until the answer is there; tests about overlap or
// destruction call postJson() themselves and watch a spy.
class HttpManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestIdsCountFromOne();
    void successfulReplyCarriesWholeObject();
    void httpErrorStatusIsNetworkFailure();
    void noConnectionIsNetworkFailure();
    void replyBodies_data();
    void replyBodies();
    void tracesEveryStepAfterLoggingIt();
    void pathIsNormalised_data();
    void pathIsNormalised();
    void signedRequestWithEmptyBody();
    void signedRequestsInOneSecondDiffer();
    void signedRequestUsesGuidOfTheRequest();
    void percentInValuesIsNotSubstitutedAgain();
    void nonAsciiSecretIsUsedAsUtf8();
    void secretIsTrimmedAndNeverLogged();
    void unsignedRequestDeviceIdHeader();
    void clearSessionDropsDeviceIdUntilNextSession();
    void baseUrlFromEnvironment_data();
    void baseUrlFromEnvironment();
    void setBaseUrlIgnoresEmptyAndUnchanged();
    void setBaseUrlRedirectsLaterRequests();
    void busyChangesOnlyWhenCrossingZero();
    void unansweredRequestTimesOut();
    void redirectsAreNotFollowed_data();
    void redirectsAreNotFollowed();
    void deadlineEndsATricklingReply();
    void tricklingReplyWithinTheDeadlineIsRead();
    void replyBodySizeLimit_data();
    void replyBodySizeLimit();
    void droppedConnectionIsNetworkFailure();
    void destructionAbandonsRequestsInFlight();

private:
    Result post(const QString &operation, const QString &path, const QByteArray &body,
                qint64 guid = 0, bool signedRequest = false, bool withDeviceId = false);
    // Like post(), and then waits a little longer to see that no second result follows.
    Result postOnce(const QString &operation, const QString &path, const QByteArray &body,
                    qint64 guid = 0, bool signedRequest = false);
    FakeSession signInOnFake(const QString &deviceId, const QString &secret = {});

    // Members are destroyed in reverse order, so the manager goes before the service it talks to,
    // which is the order cleanup() uses as well.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<HttpManager> m_manager;
};

void HttpManagerTest::initTestCase()
{
    // Installed once before the first test, because some tests search ProcessLog::snapshot() for
    // lines written while they run.
    ProcessLog::install();
}

void HttpManagerTest::init()
{
    // Qt Test calls init() before every data row too, so a fault, session or recorded request from
    // one row cannot reach the next.
    m_service = std::make_unique<FakeService>();
    // The demo account must exist before signInOnFake() looks it up by its phone number.
    m_service->seedDemo();
    m_service->addRoute(testPath, FakeService::Access::Open, [](FakeCall &call) {
        return FakeReply::ok(QJsonObject{{QStringLiteral("echo"), call.body}});
    });
    // The service has to listen before baseUrl() is read below, since the manager needs the
    // address it really listens on. A failure here makes Qt Test skip the test body.
    QVERIFY(m_service->listen());
    m_manager = std::make_unique<HttpManager>();
    m_manager->setBaseUrl(m_service->baseUrl().toString());
}

void HttpManagerTest::cleanup()
{
    // The manager is destroyed first, while the service still exists, so requests in flight are
    // abandoned instead of ending in errors caused by a vanished server.
    m_manager.reset();
    m_service.reset();
    // baseUrlFromEnvironment() overwrites this variable, and a new HttpManager reads it on
    // construction. Putting the unreachable address back keeps the manager of the next init() away
    // from any other service until setBaseUrl() is called.
    qputenv("VESSIN_API_BASE_URL", TestEnvironment::unreachableServiceUrl().toUtf8());
}

// Posts one request and runs the event loop until its answer arrives, for at most 10 seconds. It
// returns a default Result on a timeout or if more than one signal came, which is why callers
// check requestId != 0 before they trust an expected failure.
Result HttpManagerTest::post(const QString &operation, const QString &path, const QByteArray &body,
                             qint64 guid, bool signedRequest, bool withDeviceId)
{
    // The spy must exist before postJson() is called so that it cannot miss the signal.
    QSignalSpy spy(m_manager.get(), &HttpManager::responseReady);
    const quint64 id = m_manager->postJson(operation, path, body, guid, signedRequest, withDeviceId);
    if (!spy.wait(10000) || spy.count() != 1)
        return Result{};
    Result result = resultAt(spy, 0);
    // An answer that carries another id than the one postJson() returned is marked with 0, the
    // same sign as no answer, while the other fields are kept.
    if (result.requestId != id)
        result.requestId = 0;
    return result;
}

Result HttpManagerTest::postOnce(const QString &operation, const QString &path,
                                 const QByteArray &body, qint64 guid, bool signedRequest)
{
    // This second spy covers the whole time, including the 300 ms after post() has returned and
    // its own spy is gone. A late duplicate raises the count to 2 and turns the result into the
    // default one.
    QSignalSpy spy(m_manager.get(), &HttpManager::responseReady);
    const Result result = post(operation, path, body, guid, signedRequest);
    QTest::qWait(300);
    return spy.count() == 1 ? result : Result{};
}

// Opens a session for the seeded demo account directly in the state of the fake, without a login
// request, so requests() holds only what the test itself sends. Tests pass the returned values on
// to setSession(), so both sides sign with the same secret.
FakeSession HttpManagerTest::signInOnFake(const QString &deviceId, const QString &secret)
{
    const FakeAccount *account = m_service->state().accountByPhone(FakeSeed::demoAccount().phone);
    return m_service->state().issueSession(account->userId, deviceId, secret);
}

void HttpManagerTest::requestIdsCountFromOne()
{
    QSignalSpy spy(m_manager.get(), &HttpManager::responseReady);
    QCOMPARE(m_manager->postJson("a", testPath, "{}", 0, false, false), quint64(1));
    QCOMPARE(m_manager->postJson("b", testPath, "{}", 0, false, false), quint64(2));
    // Clearing and setting a session between two posts must not restart the numbering, so the next
    // id is 3.
    m_manager->clearSession();
    m_manager->setSession(5, "secret", "device");
    QCOMPARE(m_manager->postJson("c", testPath, "{}", 0, false, false), quint64(3));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 10000);

    QSet<quint64> answered;
    for (int index = 0; index < spy.count(); ++index)
        answered.insert(resultAt(spy, index).requestId);
    // Compared as a set because the order of the answers is not promised. Three signals that give
    // exactly {1, 2, 3} also prove that no id was answered twice.
    QCOMPARE(answered, (QSet<quint64>{1, 2, 3}));
}

void HttpManagerTest::successfulReplyCarriesWholeObject()
{
    const Result result = post("echo", testPath, R"({"guid":42,"page":1})");
    QCOMPARE(result.requestId, quint64(1));
    QCOMPARE(result.operation, QStringLiteral("echo"));
    QVERIFY(result.success);
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(result.errorMessage, QString());
    // QVariantMap keeps its keys sorted, so this order does not depend on the order in the JSON
    // text.
    QCOMPARE(result.response.keys(),
             (QStringList{"code", "data", "msg", "server_time"}));
    const QVariantMap echo = result.response.value("data").toMap().value("echo").toMap();
    // A whole number must stay a 64-bit integer on its way through JSON; as a double, ids above
    // 2^53 would lose digits.
    QCOMPARE(echo.value("guid").typeId(), QMetaType::LongLong);
    QCOMPARE(echo.value("guid").toLongLong(), 42);

    const FakeRequest request = m_service->lastRequest();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.body, QByteArray(R"({"guid":42,"page":1})"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    // Neither a signature nor the device id was asked for, so no X- header may be sent.
    QVERIFY(request.extensionHeaderNames().isEmpty());
}

void HttpManagerTest::httpErrorStatusIsNetworkFailure()
{
    // The body alone would count as a success, since its code is 1. With status 500 it must be
    // ignored, so the response stays empty and its "ok" does not become the error message.
    m_service->setFault(testPath, FakeFault::status(500, R"({"code":1,"msg":"ok","data":{}})"));
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);
    const Result result = post("broken", testPath, "{}");
    QVERIFY(result.requestId != 0);
    QVERIFY(!result.success);
    QCOMPARE(result.httpStatus, 500);
    QVERIFY(result.response.isEmpty());
    QCOMPARE(result.errorMessage, networkFailure);

    bool found = false;
    for (const QString &text : signalTexts(traces)) {
        if (text.startsWith("[HTTP worker] 完成 #1 ")) {
            found = true;
            // The pattern fixes the order of the fields and demands a non-blank error text; only
            // the elapsed time and the byte count may vary.
            QVERIFY2(QRegularExpression(
                         "^\\[HTTP worker\\] 完成 #1 op=broken success=false status=500 "
                         "elapsed=\\d+ms bytes=\\d+ error=\\S.*$")
                         .match(text)
                         .hasMatch(),
                     qPrintable(text));
            // The keys of the body are traced only when the body was used, which is not so for an
            // error status.
            QVERIFY(!text.contains("rootKeys"));
        }
    }
    // Without this check the loop would pass even if no finishing line had been traced at all.
    QVERIFY(found);
}

void HttpManagerTest::noConnectionIsNetworkFailure()
{
    // Replaces the address set by init(), so the refused connection gives no HTTP status and the
    // manager reports 0.
    m_manager->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    const Result result = post("offline", testPath, "{}");
    QVERIFY(result.requestId != 0);
    QVERIFY(!result.success);
    QCOMPARE(result.httpStatus, 0);
    QVERIFY(result.response.isEmpty());
    QCOMPARE(result.errorMessage, networkFailure);
}

void HttpManagerTest::replyBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("errorMessage");
    QTest::addColumn<QStringList>("responseKeys");
    // An empty traceEnd means that the row makes no claim about the trace; replyBodies() then
    // skips that check.
    QTest::addColumn<QString>("traceEnd");

    // The array row is well-formed JSON, so the parser reports no error, yet the root is not an
    // object. The trace therefore carries the parse-failure label followed by the text of "no
    // error".
    const QString noError = QJsonParseError().errorString();
    QTest::newRow("JSON array") << QByteArray("[1,2,3]") << false << formatFailure << QStringList()
                                << QStringLiteral("JSON解析失败=") + noError;
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << false << formatFailure
                              << QStringList() << QString();
    QTest::newRow("empty body") << QByteArray() << false << formatFailure << QStringList()
                                << QString();
    // The text "1" is not the number 1, so this is a failure. The object is still handed on, and
    // with no msg the general failure text is used.
    QTest::newRow("code as text") << QByteArray(R"({"code":"1"})") << false
                                  << QStringLiteral("请求失败") << QStringList{"code"}
                                  << QStringLiteral("success=false status=200");
    // JSON does not tell 1.0 from 1, so this counts as success. The msg is then ignored for
    // errorMessage, even though it reads like a refusal.
    QTest::newRow("code 1.0") << QByteArray(R"({"code":1.0,"msg":"not registered"})") << true
                              << QString() << QStringList{"code", "msg"}
                              << QStringLiteral("rootKeys=code,msg");
    // The boolean true must not be converted to 1. The msg "ok" has no translation and is passed
    // on as it is.
    QTest::newRow("code true") << QByteArray(R"({"code":true,"msg":"ok"})") << false
                               << QStringLiteral("ok") << QStringList{"code", "msg"} << QString();
    // Guards against rounding or cutting: 1.5 turned into an integer could be taken for 1.
    QTest::newRow("code 1.5") << QByteArray(R"({"code":1.5})") << false
                              << QStringLiteral("请求失败") << QStringList{"code"} << QString();
    // A missing code is a failure, and "bad request" is one of the messages for which the manager
    // has a Chinese text.
    QTest::newRow("no code") << QByteArray(R"({"msg":"bad request","data":{}})") << false
                             << QStringLiteral("请求参数不合法") << QStringList{"data", "msg"}
                             << QString();
    // Known messages are looked up after trimming and without regard to case.
    QTest::newRow("known message in capitals and blanks")
        << QByteArray(R"({"code":0,"msg":"  INVALID TOKEN  "})") << false
        << QStringLiteral("登录状态已失效，请重新登录") << QStringList{"code", "msg"} << QString();
    // In the raw string \n is a JSON escape, so the parsed message ends in a blank and a line
    // feed. Both must go, while the unknown text itself stays untranslated.
    QTest::newRow("unknown message kept, trimmed")
        << QByteArray(R"({"code":0,"msg":"  quota exceeded for today \n"})") << false
        << QStringLiteral("quota exceeded for today") << QStringList{"code", "msg"} << QString();
    QTest::newRow("message not a text") << QByteArray(R"({"code":0,"msg":12})") << false
                                        << QStringLiteral("请求失败") << QStringList{"code", "msg"}
                                        << QString();
    // The keys are sent as zeta, code, alpha and must be traced in sorted order. A null value
    // still counts as a key.
    QTest::newRow("keys sorted in trace")
        << QByteArray(R"({"zeta":1,"code":1,"alpha":null})") << true << QString()
        << QStringList{"alpha", "code", "zeta"} << QStringLiteral("rootKeys=alpha,code,zeta");
}

void HttpManagerTest::replyBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QString, errorMessage);
    QFETCH(QStringList, responseKeys);
    QFETCH(QString, traceEnd);

    // Only the body is replaced; the status stays 200, so the outcome of each row depends on how
    // the body is read.
    m_service->setFault(testPath, FakeFault::rawBody(body));
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);
    const Result result = post("odd", testPath, "{}");
    QVERIFY(result.requestId != 0);
    QCOMPARE(result.success, success);
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(result.errorMessage, errorMessage);
    QCOMPARE(result.response.keys(), responseKeys);

    if (!traceEnd.isEmpty()) {
        bool found = false;
        for (const QString &text : signalTexts(traces)) {
            if (text.startsWith("[HTTP worker] 完成 "))
                found = text.endsWith(traceEnd) || text.contains(traceEnd + ' ');
        }
        QVERIFY2(found, qPrintable(traceEnd));
    }
}

void HttpManagerTest::tracesEveryStepAfterLoggingIt()
{
    QStringList tracedBeforeLogged;
    QStringList traced;
    connect(m_manager.get(), &HttpManager::trace, this, [&](const QString &line) {
        traced.append(line);
        // Looks into the log at the moment the signal is delivered. A line that is not there yet
        // was traced before it was logged, and the list of such lines must stay empty.
        if (!ProcessLog::snapshot().contains(line))
            tracedBeforeLogged.append(line);
    });

    QSignalSpy done(m_manager.get(), &HttpManager::responseReady);
    m_manager->postJson("common", "/api/user/gamelist/common", "{}", 0, false, false);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);

    QCOMPARE(tracedBeforeLogged, QStringList());
    // One request leaves four lines in this order: queued, sent by the worker, finished by the
    // worker, and handed back. They are prefixes because elapsed time and byte count change from
    // run to run.
    QStringList expectedPrefixes{
        "[HTTP] 入队 #1 op=common path=/api/user/gamelist/common guid=0 signed=false deviceId=false",
        "[HTTP worker] 发送 #1 op=common path=/api/user/gamelist/common guid=0 body=2 bytes",
        "[HTTP worker] 完成 #1 op=common success=true status=200 elapsed=",
        "[HTTP] 回调 #1 op=common success=true status=200 responseKeys=code,data,msg,server_time",
    };
    // The worker's start-up and base-URL lines come once, wherever they fall.
    const QString started = QStringLiteral("[HTTP worker] 网络线程已初始化");
    const QString baseUrlLine = QStringLiteral("[HTTP worker] baseUrl=") + m_service->baseUrl().toString();
    // Counted before they are removed, so that a missing or repeated line still fails the test.
    QCOMPARE(traced.count(started), 1);
    QCOMPARE(traced.count(baseUrlLine), 1);
    traced.removeAll(started);
    traced.removeAll(baseUrlLine);
    // Checked before the loop, which would otherwise read past the end of expectedPrefixes if
    // extra lines had been traced.
    QCOMPARE(traced.size(), expectedPrefixes.size());
    for (int index = 0; index < traced.size(); ++index)
        QVERIFY2(traced.at(index).startsWith(expectedPrefixes.at(index)), qPrintable(traced.at(index)));
    // The middle of the finishing line varies, so only its start and its end are fixed. The last
    // line has no varying part and is compared in full.
    QVERIFY(traced.at(2).endsWith(" rootKeys=code,data,msg,server_time"));
    QCOMPARE(traced.at(3), expectedPrefixes.at(3));
}

void HttpManagerTest::pathIsNormalised_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("sent");
    // Blanks, including a tab, are cut from both ends and a missing leading slash is added, so
    // "test/echo " becomes "/test/echo". If nothing is left, the path is "/".
    QTest::newRow("no leading slash, trailing blank") << "test/echo " << "/test/echo";
    QTest::newRow("surrounding blanks") << "  /test/echo\t" << "/test/echo";
    QTest::newRow("empty") << "" << "/";
    QTest::newRow("blanks only") << "   " << "/";
}

void HttpManagerTest::pathIsNormalised()
{
    QFETCH(QString, given);
    QFETCH(QString, sent);
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);
    // The result is ignored, because the row is about the path that reached the service and not
    // about how it was answered.
    post("path", given, "{}");
    QCOMPARE(m_service->lastRequest().path, sent);
    // The queue line must already show the cleaned path, so the cleaning happens before the
    // request is traced as queued.
    const QString queued = "[HTTP] 入队 #1 op=path path=" + sent + " guid=";
    const QStringList texts = signalTexts(traces);
    QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &text) { return text.startsWith(queued); }));
}

void HttpManagerTest::signedRequestWithEmptyBody()
{
    const FakeSession session = signInOnFake("vessin-device-empty");
    m_manager->setSession(session.userId, session.deviceSecret, session.deviceId);
    const Result result = post("signed_empty", signedPath, QByteArray(), session.userId, true, false);
    QVERIFY(result.requestId != 0);

    const FakeRequest request = m_service->lastRequest();
    QCOMPARE(request.body, QByteArray());
    QCOMPARE(request.extensionHeaderNames(),
             QList<QByteArray>(std::begin(signatureHeaderOrder), std::end(signatureHeaderOrder)));
    QCOMPARE(request.header("X-Body-SHA256"), sha256Hex(QByteArray()));
    // The well-known SHA-256 of empty input, written out so that the check does not rest on
    // sha256Hex() alone. An empty body is hashed like any other instead of leaving the header out.
    QCOMPARE(request.header("X-Body-SHA256"),
             QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    const QString canonical = canonicalOf(request);
    // Six line feeds mean seven lines; a value containing a line feed or a missing field would
    // change the count.
    QCOMPARE(canonical.count('\n'), 6);
    QCOMPARE(request.header("X-Signature"), hmacHex(canonical, session.deviceSecret));

    // The signature itself is right; the fake refuses it because an empty body
    // carries no "guid" to match X-Guid.
    QVERIFY(request.signature.bodyHashMatches);
    QVERIFY(request.signature.signatureMatches);
    QVERIFY(!request.signature.guidMatches);
    QVERIFY(!result.success);
    QCOMPARE(result.errorMessage, QStringLiteral("登录状态已失效，请重新登录"));
}

// Sends the same body for the same guid twice without waiting in between, so the two timestamps
// are normally equal and the nonce has to make the signatures differ.
void HttpManagerTest::signedRequestsInOneSecondDiffer()
{
    const FakeSession session = signInOnFake("vessin-device-pair");
    m_manager->setSession(session.userId, session.deviceSecret, session.deviceId);
    const QByteArray body = QStringLiteral("{\"guid\":%1}").arg(session.userId).toUtf8();

    QSignalSpy spy(m_manager.get(), &HttpManager::responseReady);
    m_manager->postJson("first", signedPath, body, session.userId, true, false);
    m_manager->postJson("second", signedPath, body, session.userId, true, false);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);

    const QList<FakeRequest> requests = m_service->requestsTo(signedPath);
    QCOMPARE(requests.size(), 2);
    // A nonce is 16 bytes and an HMAC-SHA256 is 32 bytes, each written as two lowercase hex digits
    // per byte.
    static const QRegularExpression hex32("^[0-9a-f]{32}$");
    static const QRegularExpression hex64("^[0-9a-f]{64}$");
    for (const FakeRequest &request : requests) {
        QVERIFY2(request.signature.isValid(), qPrintable(request.signature.verdictText()));
        QVERIFY(hex32.match(QString::fromLatin1(request.header("X-Nonce"))).hasMatch());
        QVERIFY(hex64.match(QString::fromLatin1(request.header("X-Signature"))).hasMatch());
        QCOMPARE(request.header("X-Guid"), QByteArray::number(session.userId));
        QCOMPARE(request.header("X-Device-Id"), session.deviceId.toUtf8());
        // The timestamp counts seconds, not milliseconds. Five seconds of slack cover a slow test
        // run.
        QVERIFY(qAbs(request.header("X-Timestamp").toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 5);
    }
    QVERIFY(requests.at(0).header("X-Nonce") != requests.at(1).header("X-Nonce"));
    QVERIFY(requests.at(0).header("X-Signature") != requests.at(1).header("X-Signature"));
    for (int index = 0; index < 2; ++index) {
        // The answers may arrive in either order, which does not matter here because both must
        // carry the same guid.
        const Result result = resultAt(spy, index);
        QVERIFY2(result.success, qPrintable(result.errorMessage));
        QCOMPARE(result.response.value("data").toMap().value("guid").toLongLong(), session.userId);
    }
}

void HttpManagerTest::signedRequestUsesGuidOfTheRequest()
{
    const FakeSession session = signInOnFake("vessin-device-guid");
    // The session's stored guid differs from the one passed with the request.
    m_manager->setSession(999, session.deviceSecret, session.deviceId);
    const QByteArray body = QStringLiteral("{\"guid\":%1}").arg(session.userId).toUtf8();
    const Result result = post("guid", signedPath, body, session.userId, true, false);
    QVERIFY(result.success);
    QCOMPARE(m_service->lastRequest().header("X-Guid"), QByteArray::number(session.userId));
}

void HttpManagerTest::percentInValuesIsNotSubstitutedAgain()
{
    // Chained arg() calls also replace markers inside values inserted earlier: "%1 %2" with "a%2"
    // and then "b" gives "ab b". A device id full of markers shows whether the canonical text is
    // built that way.
    const FakeSession session = signInOnFake("vessin-%1%2-%6");
    m_manager->setSession(session.userId, session.deviceSecret, session.deviceId);
    const QByteArray body = QStringLiteral("{\"guid\":%1}").arg(session.userId).toUtf8();
    const Result result = post("percent", "/_fake/session", body, session.userId, true, false);
    const FakeRequest request = m_service->lastRequest();
    QCOMPARE(request.header("X-Device-Id"), QByteArray("vessin-%1%2-%6"));
    QCOMPARE(request.header("X-Signature"), hmacHex(canonicalOf(request), session.deviceSecret));
    QVERIFY2(result.success, qPrintable(result.errorMessage));
}

void HttpManagerTest::nonAsciiSecretIsUsedAsUtf8()
{
    // These characters do not all exist in Latin-1, so any conversion other than UTF-8 gives a
    // different key and thus a different signature.
    const QString secret = QStringLiteral("密钥-Schlüssel-✓");
    const FakeSession session = signInOnFake("vessin-device-utf8", secret);
    m_manager->setSession(session.userId, secret, session.deviceId);
    const QByteArray body = QStringLiteral("{\"guid\":%1}").arg(session.userId).toUtf8();
    const Result result = post("utf8", signedPath, body, session.userId, true, false);
    const FakeRequest request = m_service->lastRequest();
    QCOMPARE(request.header("X-Signature"),
             QMessageAuthenticationCode::hash(canonicalOf(request).toUtf8(), secret.toUtf8(),
                                              QCryptographicHash::Sha256)
                 .toHex());
    QVERIFY2(request.signature.isValid(), qPrintable(request.signature.verdictText()));
    QVERIFY(result.success);
}

void HttpManagerTest::secretIsTrimmedAndNeverLogged()
{
    const FakeSession session = signInOnFake("vessin-device-trim");
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);
    // The blanks and the line feed must be trimmed before use. The fake knows the bare secret, so
    // signing with the padded one would fail.
    m_manager->setSession(session.userId, "  " + session.deviceSecret + "\n", " " + session.deviceId + " ");
    const QByteArray body = QStringLiteral("{\"guid\":%1}").arg(session.userId).toUtf8();
    const Result result = post("trim", signedPath, body, session.userId, true, false);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QCOMPARE(m_service->lastRequest().header("X-Device-Id"), session.deviceId.toUtf8());

    // The trace tells only that a secret is set, while guid and device id appear in the clear.
    QVERIFY(signalTexts(traces).contains(QStringLiteral("[HTTP worker] 会话已设置 guid=%1 deviceId=%2 secret=<set>")
                                             .arg(session.userId)
                                             .arg(session.deviceId)));
    // The snapshot covers the log of the process and not just the trace signal, so a secret
    // printed through any other logging call that is captured there is found too.
    for (const QString &message : ProcessLog::snapshot())
        QVERIFY2(!message.contains(session.deviceSecret), qPrintable(message));

    // A secret of blanks only is trimmed to nothing and must be logged as empty, not as set. The
    // line comes from the worker, so the test waits for it.
    m_manager->setSession(0, "   ", "");
    QTRY_VERIFY_WITH_TIMEOUT(
        ProcessLog::snapshot().contains("[HTTP worker] 会话已设置 guid=0 deviceId=<empty> secret=<empty>"), 5000);
}

void HttpManagerTest::unsignedRequestDeviceIdHeader()
{
    // No device id held yet: nothing is added even when asked for.
    post("plain", testPath, "{}", 0, false, true);
    QVERIFY(m_service->lastRequest().extensionHeaderNames().isEmpty());

    m_manager->setDeviceId("  vessin-0f8fad5b-d9cb-469f-a165-70867728950e ");
    post("with_id", testPath, "{}", 0, false, true);
    // An unsigned request carries the device id alone, with none of the signature headers.
    QCOMPARE(m_service->lastRequest().extensionHeaderNames(), QList<QByteArray>{"X-Device-Id"});
    QCOMPARE(m_service->lastRequest().header("X-Device-Id"),
             QByteArray("vessin-0f8fad5b-d9cb-469f-a165-70867728950e"));

    // The manager still holds the device id here, so the header depends on the flag of each
    // request and not just on the stored value.
    post("without_flag", testPath, "{}", 0, false, false);
    QVERIFY(m_service->lastRequest().extensionHeaderNames().isEmpty());
}

void HttpManagerTest::clearSessionDropsDeviceIdUntilNextSession()
{
    m_manager->setDeviceId("vessin-start");
    // clearSession() drops the device id even though it came from setDeviceId() and no session was
    // ever set.
    m_manager->clearSession();
    post("after_clear", testPath, "{}", 0, false, true);
    QVERIFY(m_service->lastRequest().extensionHeaderNames().isEmpty());

    // A new session brings its own device id, so no further setDeviceId() call is needed.
    m_manager->setSession(7, "secret", "vessin-next");
    post("after_session", testPath, "{}", 0, false, true);
    QCOMPARE(m_service->lastRequest().header("X-Device-Id"), QByteArray("vessin-next"));
}

void HttpManagerTest::baseUrlFromEnvironment_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("usesService");
    // Here %1 is a placeholder for the address of the service. Qt Test runs the data function
    // before init(), so the port is not known yet and the test fills it in.
    QTest::newRow("blanks and trailing slashes") << "  %1///  " << true;
    QTest::newRow("as it stands") << "%1" << true;
    // Nothing is left of this value after trimming, so it counts as unset and the address from
    // GlobalData is used, just as for blanks or an empty value.
    QTest::newRow("slashes only") << "///" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("empty") << "" << false;
}

void HttpManagerTest::baseUrlFromEnvironment()
{
    QFETCH(QString, variable);
    QFETCH(bool, usesService);
    const QString serviceUrl = m_service->baseUrl().toString();
    // Must be set before the manager below is constructed; m_manager already exists and keeps its
    // address.
    qputenv("VESSIN_API_BASE_URL", variable.replace("%1", serviceUrl).toUtf8());

    HttpManager manager;
    QCOMPARE(manager.baseUrl(), usesService ? serviceUrl : GlobalData::instance()->apiBaseUrl());
    // The fallback address is not the fake service, so the test ends here without sending anything
    // to it.
    if (!usesService)
        return;
    QSignalSpy spy(&manager, &HttpManager::responseReady);
    manager.postJson("env", testPath, "{}", 0, false, false);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QVERIFY(resultAt(spy, 0).success);
    QCOMPARE(m_service->lastRequest().path, testPath);
}

void HttpManagerTest::setBaseUrlIgnoresEmptyAndUnchanged()
{
    QSignalSpy changed(m_manager.get(), &HttpManager::baseUrlChanged);
    const QString current = m_manager->baseUrl();
    // The address is trimmed before it is compared, so these two calls name the current address
    // and must not emit baseUrlChanged. The two after them leave nothing once trimmed and must not
    // wipe the address.
    m_manager->setBaseUrl(current + "//");
    m_manager->setBaseUrl(" " + current + " ");
    m_manager->setBaseUrl("");
    m_manager->setBaseUrl("  ///  ");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_manager->baseUrl(), current);
}

void HttpManagerTest::setBaseUrlRedirectsLaterRequests()
{
    FakeService other;
    other.addRoute(testPath, FakeService::Access::Open, [](FakeCall &) { return FakeReply::ok(); });
    QVERIFY(other.listen());

    QSignalSpy changed(m_manager.get(), &HttpManager::baseUrlChanged);
    // The trailing slash is removed, as the comparison two lines below shows.
    m_manager->setBaseUrl(other.baseUrl().toString() + "/");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->baseUrl(), other.baseUrl().toString());
    QVERIFY(post("moved", testPath, "{}").success);
    QCOMPARE(other.requests().size(), 1);
    // init() gave each service its own port, so a request sent to the old address would show up
    // here.
    QVERIFY(m_service->requests().isEmpty());
}

void HttpManagerTest::busyChangesOnlyWhenCrossingZero()
{
    // The delay holds the answers back so that both requests are open at the same time.
    m_service->setFault(testPath, FakeFault::delay(150));
    QSignalSpy busyChanges(m_manager.get(), &HttpManager::busyChanged);
    QList<bool> busyWhenAnswered;
    connect(m_manager.get(), &HttpManager::responseReady, this,
            [&]() { busyWhenAnswered.append(m_manager->busy()); });

    QVERIFY(!m_manager->busy());
    m_manager->postJson("one", testPath, "{}", 0, false, false);
    // Checked without running the event loop, so busyChanged must be emitted inside postJson()
    // itself.
    QCOMPARE(busyChanges.count(), 1);
    QVERIFY(m_manager->busy());
    m_manager->postJson("two", testPath, "{}", 0, false, false);
    QCOMPARE(busyChanges.count(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(busyWhenAnswered.size(), 2, 10000);
    // The count of open requests drops before responseReady is emitted. At the first answer one
    // request is left, so busy is true; at the second none is left, so it is false.
    QCOMPARE(busyWhenAnswered, (QList<bool>{true, false}));
    // The count goes 0, 1, 2, 1, 0, and only the first and the last step cross zero.
    QCOMPARE(busyChanges.count(), 2);
    QVERIFY(!m_manager->busy());
}

void HttpManagerTest::unansweredRequestTimesOut()
{
    m_service->setFault(testPath, FakeFault::noAnswer());
    // In milliseconds, and far below the 10 seconds that post() waits, so the answer comes from
    // the deadline and not from the helper giving up.
    m_manager->setRequestDeadline(300);
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);
    QElapsedTimer clock;
    clock.start();
    const Result result = post("hang", testPath, "{}");
    QVERIFY(result.requestId != 0);
    QVERIFY(!result.success);
    QCOMPARE(result.httpStatus, 0);
    QVERIFY(result.response.isEmpty());
    QCOMPARE(result.errorMessage, networkFailure);
    // Never before the deadline.
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!m_manager->busy());
    // A request that timed out must not be sent again by itself, since the service may already
    // have acted on it.
    QCOMPARE(m_service->requestsTo(testPath).size(), 1);

    QVERIFY(!signalTexts(traces).filter(QStringLiteral(" success=false status=0 elapsed=")).isEmpty());
}

void HttpManagerTest::redirectsAreNotFollowed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("signedRequest");
    // HTTP requires 307 and 308 to repeat the method and body at the new address, so following
    // them would hand the body and the signature headers to another server.
    QTest::newRow("307 of a signed request") << 307 << true;
    QTest::newRow("307") << 307 << false;
    QTest::newRow("308") << 308 << false;
    QTest::newRow("302") << 302 << false;
    QTest::newRow("301") << 301 << false;
    QTest::newRow("303") << 303 << false;
}

void HttpManagerTest::redirectsAreNotFollowed()
{
    QFETCH(int, status);
    QFETCH(bool, signedRequest);
    // The target exists and would answer with success, so a followed redirect shows up both as a
    // recorded request and as a successful result.
    FakeService elsewhere;
    elsewhere.addRoute(signedPath, FakeService::Access::Open, [](FakeCall &) { return FakeReply::ok(); });
    QVERIFY(elsewhere.listen());
    m_service->setFault(signedPath, FakeFault::redirect(status, elsewhere.baseUrl()));
    const FakeSession session = signInOnFake("vessin-device");
    m_manager->setSession(session.userId, session.deviceSecret, "vessin-device");
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);

    // postOnce() is used so that a second result, such as one for the target of the redirect,
    // would be noticed.
    const Result result = postOnce("moved", signedPath, R"({"password":"secret99"})",
                                   session.userId, signedRequest);
    QVERIFY(result.requestId != 0);
    QVERIFY(!result.success);
    QCOMPARE(result.httpStatus, status);
    QVERIFY(result.response.isEmpty());
    QCOMPARE(result.errorMessage, networkFailure);
    QVERIFY(!m_manager->busy());
    QCOMPARE(m_service->requestsTo(signedPath).size(), 1);
    QVERIFY(elsewhere.requests().isEmpty());
    QVERIFY(!signalTexts(traces)
                 .filter(QStringLiteral(" success=false status=%1 ").arg(status))
                 .filter(QStringLiteral("error=redirect not followed (HTTP %1)").arg(status))
                 .isEmpty());
}

void HttpManagerTest::deadlineEndsATricklingReply()
{
    m_service->setFault(testPath, FakeFault::trickle(100)); // the echo would take seconds
    m_manager->setRequestDeadline(700);
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);
    // Declared outside post() so that it also counts a signal that arrives during the extra wait
    // below.
    QSignalSpy replies(m_manager.get(), &HttpManager::responseReady);
    QElapsedTimer clock;
    clock.start();
    const Result result = post("trickle", testPath, "{}");
    // Taken before the extra 300 ms, which would otherwise hide a deadline that fired too early.
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(300); // a second reply would come now
    QCOMPARE(replies.count(), 1);
    QVERIFY(result.requestId != 0);
    QVERIFY(!result.success);
    QCOMPARE(result.httpStatus, 200); // the status line had arrived
    QVERIFY(result.response.isEmpty());
    QCOMPARE(result.errorMessage, networkFailure);
    QVERIFY2(elapsed >= 700, qPrintable(QString::number(elapsed)));
    QVERIFY(!m_manager->busy());
    // Bytes that arrived before the deadline are discarded and traced as 0; a partial body is
    // never parsed.
    QVERIFY(!signalTexts(traces)
                 .filter(QStringLiteral(" bytes=0 error=request deadline of 700 ms passed"))
                 .isEmpty());
}

void HttpManagerTest::tricklingReplyWithinTheDeadlineIsRead()
{
    m_service->setFault(testPath, FakeFault::trickle(5));
    // Longer than the 10 seconds that post() waits, so the deadline cannot be what ends this
    // request. It shows that a slow but complete reply is read whole.
    m_manager->setRequestDeadline(20000);
    const Result result = post("slow", testPath, R"({"n":1})");
    QVERIFY(result.success);
    QCOMPARE(result.response.value("data").toMap().value("echo").toMap().value("n").toInt(), 1);
}

void HttpManagerTest::replyBodySizeLimit_data()
{
    // 8 * 1024 * 1024 = 8388608, the number that the trace text in replyBodySizeLimit() must name.
    // A change of the limit touches both places.
    const qint64 limit = 8 * 1024 * 1024;
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("declaredLength");
    QTest::addColumn<bool>("success");
    // The limit is inclusive: exactly 8388608 bytes pass and 8388609 fail. Without a declared
    // length the excess can be noticed only while the body is arriving, so both forms are tested.
    QTest::newRow("declared, at the limit") << limit << true << true;
    QTest::newRow("chunked, at the limit") << limit << false << true;
    QTest::newRow("declared, one byte over") << limit + 1 << true << false;
    QTest::newRow("chunked, one byte over") << limit + 1 << false << false;
    QTest::newRow("declared, 50 MB") << qint64(50'000'000) << true << false;
    QTest::newRow("chunked, 50 MB") << qint64(50'000'000) << false << false;
}

void HttpManagerTest::replyBodySizeLimit()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, declaredLength);
    QFETCH(bool, success);
    m_service->setFault(testPath, FakeFault::oversized(bytes, declaredLength));
    QSignalSpy traces(m_manager.get(), &HttpManager::trace);
    const Result result = postOnce("large", testPath, "{}");
    QVERIFY(result.requestId != 0);
    QCOMPARE(result.success, success);
    QCOMPARE(result.httpStatus, 200);
    if (success) {
        // At the limit the padding must be 8388608 - 43 = 8388565 characters long, so a body that
        // was cut short would be noticed.
        QCOMPARE(result.response.value("data").toMap().value("padding").toString().size() + 43, bytes); // the envelope around the padding
        return;
    }
    QVERIFY(result.response.isEmpty());
    QCOMPARE(result.errorMessage, networkFailure);
    const QStringList finished = signalTexts(traces).filter(QStringLiteral("[HTTP worker] 完成 #"));
    // Stopping the transfer must lead to exactly one finishing line, not one for the limit and
    // another for the aborted reply.
    QCOMPARE(finished.size(), 1);
    QVERIFY2(finished.first().contains(QStringLiteral(" bytes=0 error=")), qPrintable(finished.first()));
    QVERIFY(finished.first().contains(QStringLiteral("over the limit of 8388608 bytes")));
}

void HttpManagerTest::droppedConnectionIsNetworkFailure()
{
    // The connection ends without a status line, so the status is 0, as it is when no connection
    // was made.
    m_service->setFault(testPath, FakeFault::dropConnection());
    const Result result = post("dropped", testPath, "{}");
    QVERIFY(result.requestId != 0);
    QVERIFY(!result.success);
    QCOMPARE(result.httpStatus, 0);
    QCOMPARE(result.errorMessage, networkFailure);
}

void HttpManagerTest::destructionAbandonsRequestsInFlight()
{
    m_service->setFault(testPath, FakeFault::noAnswer());
    QSignalSpy spy(m_manager.get(), &HttpManager::responseReady);
    m_manager->postJson("abandoned", testPath, "{}", 0, false, false);
    // Waits until the service has received the request, so the manager is destroyed while the
    // request is truly open and not merely queued.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requests().size(), 1, 10000);
    // This must return although the answer will never come. cleanup() then resets an empty
    // pointer, which does nothing.
    m_manager.reset();
    // Runs the event loop once more so that a signal still queued at destruction would be
    // delivered and counted.
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
}

// Creates a QCoreApplication, which supplies the event loop that the spies, waits and sockets
// need, without requiring a display.
QTEST_GUILESS_MAIN(HttpManagerTest)
#include "tst_httpmanager.moc"
