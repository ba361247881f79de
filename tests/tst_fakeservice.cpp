// The project's fake service: envelope, routing, recording, faults, signature
// verification, passport, catalogue and node operations, the demo seed and its
// pictures, and the stand-alone executable.
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A copy of everything the tests need from a reply, so it can be read after the reply is deleted.
// An httpStatus of 0 means no HTTP answer came at all, as with a dropped connection.
struct Answer
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
    QByteArray body;
    QByteArray contentType;
    // A body that is not JSON, or is an array, yields an empty object. The readers below then give
    // an empty data object, an empty msg and a code of -1 without failing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QJsonObject data() const { return json().value("data").toObject(); }
    QString msg() const { return json().value("msg").toString(); }
    // The default of -1 keeps a missing or non-numeric code apart from 0, the refusal, and 1, the
    // success. For example, {"code":"1"} gives -1, since the text is not converted.
    int code() const { return json().value("code").toInt(-1); }
};

// Waits for the reply and takes what it brought.
Answer answerOf(QNetworkReply *reply)
{
    // A reply that has already finished does not signal again, so waiting for it would use up the
    // whole 10 seconds. The limit is twice the 5000 ms transfer timeout that send() and fetch()
    // set, so their requests end by themselves first.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);
    Answer answer{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    // The reply is deleted when control returns to the event loop, and its body has been read out
    // by now. Callers hand it over and must not touch it again.
    reply->deleteLater();
    return answer;
}

// The signed operation used by the signature tests. Its answer repeats the guid and device id of
// the session, which shows whom the service took the caller for.
const QString signedPath = QStringLiteral("/_fake/session");
const QString deviceId = QStringLiteral("vessin-6f1c2d3e-0000-4000-8000-000000000001");

// The signature covers the exact bytes of the body, so a test serialises once and gives the same
// array to both the signing and the sending.
QByteArray bodyOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The six signature headers for body, signed with secret.
Headers signatureHeaders(const QString &path, const QByteArray &body, const QString &guid,
                         const QString &device, const QString &secret, qint64 timestamp,
                         const QString &nonce)
{
    // The hash is taken over the raw body and becomes part of the signed text, next to the path,
    // guid, device, timestamp and nonce. The text and the signature come from the service's own
    // functions, so these tests pin which requests are accepted, not the layout of the signed
    // text: a change of layout would move both sides together.
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    const QString canonical = FakeSignatureCheck::canonical(
        path, guid, device, QString::number(timestamp), nonce, QString::fromLatin1(hash));
    return {{"X-Guid", guid.toUtf8()},
            {"X-Device-Id", device.toUtf8()},
            {"X-Timestamp", QByteArray::number(timestamp)},
            {"X-Nonce", nonce.toUtf8()},
            {"X-Body-SHA256", hash},
            {"X-Signature", FakeSignatureCheck::sign(canonical, secret)}};
}

// Gives 32 hexadecimal digits without braces or dashes. Each signed request needs a new one,
// because the service refuses a nonce it has already accepted.
QString freshNonce()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// The signature headers of body as the demo device signs it now, with a fresh nonce.
Headers signedNow(const QString &path, const QByteArray &body, qint64 guid, const QString &secret)
{
    return signatureHeaders(path, body, QString::number(guid), deviceId, secret,
                            QDateTime::currentSecsSinceEpoch(), freshNonce());
}

// Changes the value of a header that is already in the list; a name that is not there is not
// added. Names are compared with their case. The signature is not renewed, so changing a signed
// header this way leaves a signature that no longer fits.
void setHeader(Headers *headers, const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : *headers) {
        if (entry.first == name)
            entry.second = value;
    }
}

// Drops the header with this exact name and keeps the others in their order. Like setHeader(), it
// leaves the signature as it was.
void removeHeader(Headers *headers, const QByteArray &name)
{
    headers->erase(std::remove_if(headers->begin(), headers->end(),
                                  [&name](const auto &entry) { return entry.first == name; }),
                   headers->end());
}

} // namespace

// Qt Test calls a _data slot before init(), at a time when m_service is null. The rows are
// therefore built from literals and FakeSeed, and whatever needs the live service is done in the
// test slot itself.
class FakeServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordsPathHeadersInOrderAndRawBody();
    void unknownPathAndWrongMethod();
    void bodyThatIsNotAnObjectIsBadRequest();
    void faults_data();
    void faults();
    void delayedAnswerArrivesLate();
    void delayedAnswersCanBeSentAtOnce();
    void noAnswerKeepsTheConnectionOpen();
    void clearedFaultRestoresTheAnswer();

    void validSignatureIsAnswered();
    void tamperedSignatures_data();
    void tamperedSignatures();
    void reusedNonceIsRefused();
    void sessionWithoutDeviceIdAcceptsAnyDevice();
    void addedRouteIsServed();

    void passwordSignInIssuesSecretBoundToDevice();
    void passportFailures_data();
    void passportFailures();
    void registrationThenSignIn();
    void passwordReset();
    void refreshRenewsTokenAndSecret();
    void signInSecretSignsLaterRequests();

    void demoSeed();
    void commonGroups();
    void catalogPages_data();
    void catalogPages();
    void gameDetail_data();
    void gameDetail();
    void nodeOperations_data();
    void nodeOperations();
    void demoPictures_data();
    void demoPictures();
    void unknownPicturesAreNotFound_data();
    void unknownPicturesAreNotFound();

    void executableServesTheDemo();

private:
    // Sends to m_service and waits for the answer, so it suits only requests that are expected to
    // end. Tests that watch a request while it is pending post through m_network directly.
    Answer send(const QString &path, const QByteArray &body, const Headers &headers = {},
                const QByteArray &verb = "POST");
    Answer fetch(const QUrl &url);
    QString demoPhone() const { return FakeSeed::demoAccount().phone; }
    FakeSession demoSession(const QString &device = deviceId);

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

void FakeServiceTest::init()
{
    m_service = std::make_unique<FakeService>();
    // Seeding comes before listening, so the first request already meets the demo account and the
    // games.
    m_service->seedDemo();
    QVERIFY(m_service->listen());
    m_network = std::make_unique<QNetworkAccessManager>();
}

void FakeServiceTest::cleanup()
{
    // The client side goes first: replies that are still open are closed while the service they
    // are connected to exists.
    m_network.reset();
    m_service.reset();
}

Answer FakeServiceTest::send(const QString &path, const QByteArray &body, const Headers &headers,
                             const QByteArray &verb)
{
    // The path is appended as plain text to the base URL, so it has to start with a slash.
    QNetworkRequest request(QUrl(m_service->baseUrl().toString() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // A request without an answer is aborted after 5 seconds and comes back as a network error, so
    // a mute service fails a test and does not hang it.
    request.setTransferTimeout(5000);
    // Headers are added in the order of the list, which the recording test below relies on.
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    // A custom request takes any verb together with a body, so the same helper can send a GET to a
    // path that expects a POST.
    return answerOf(m_network->sendCustomRequest(request, verb, body));
}

Answer FakeServiceTest::fetch(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    return answerOf(m_network->get(request));
}

// Issues a session without a sign-in request, so the request record stays untouched. It needs the
// seeded account, as the lookup's result is used directly.
FakeSession FakeServiceTest::demoSession(const QString &device)
{
    const FakeAccount *account = m_service->state().accountByPhone(demoPhone());
    return m_service->state().issueSession(account->userId, device);
}

void FakeServiceTest::recordsPathHeadersInOrderAndRawBody()
{
    QSignalSpy received(m_service.get(), &FakeService::requestReceived);
    const QByteArray body = R"({"category":"","keyword":"","page":1})";
    send("/api/user/gamelist/pc/page", body, {{"X-Zeta", "1"}, {"X-Alpha", "2"}, {"X-Mid", "3"}});

    QCOMPARE(received.count(), 1);
    const FakeRequest request = m_service->lastRequest();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, QStringLiteral("/api/user/gamelist/pc/page"));
    QCOMPARE(request.body, body);
    // The names come back in the order sent, Zeta before Alpha, so the record is not sorted. The
    // Content-Type that send() sets is not among them.
    QCOMPARE(request.extensionHeaderNames(), (QList<QByteArray>{"X-Zeta", "X-Alpha", "X-Mid"}));
    // Looking a header up ignores case, although its name is recorded as it was sent.
    QCOMPARE(request.header("x-alpha"), QByteArray("2"));
    QVERIFY(!request.signature.isSigned());
    QCOMPARE(request.fault, FakeFault::Kind::None);
    QCOMPARE(m_service->requestsTo("/api/user/gamelist/pc/page").size(), 1);

    m_service->clearRequests();
    QVERIFY(m_service->requests().isEmpty());
}

void FakeServiceTest::unknownPathAndWrongMethod()
{
    // A path without a route is a 404, while a known route called with the wrong verb is a 405.
    // Both are told by the HTTP status, unlike the refusals inside an operation, which come with
    // status 200.
    const Answer missing = send("/no/such/operation", "{}");
    QCOMPARE(missing.httpStatus, 404);
    QCOMPARE(missing.msg(), QStringLiteral("not found"));

    const Answer wrongVerb = send("/api/user/gamelist/common", QByteArray(), {}, "GET");
    QCOMPARE(wrongVerb.httpStatus, 405);
}

void FakeServiceTest::bodyThatIsNotAnObjectIsBadRequest()
{
    // The body is valid JSON but no object. It is refused in the envelope, with HTTP status 200
    // and code 0, just like a failure of the operation itself.
    const Answer answer = send("/api/user/gamelist/common", "[1,2]");
    QCOMPARE(answer.httpStatus, 200);
    QCOMPARE(answer.code(), 0);
    QCOMPARE(answer.msg(), QStringLiteral("bad request"));
}

void FakeServiceTest::faults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    // Tells whether Qt reports the reply as failed. It does for the 503, even though a body
    // arrives, but not for an unusable body sent with status 200, which a client can notice only
    // by parsing it.
    QTest::addColumn<bool>("networkError");

    QTest::newRow("status 503") << int(FakeFault::Kind::HttpStatus) << 503
                                << QByteArray(R"({"code":0,"msg":"server error"})") << true;
    QTest::newRow("non-JSON body") << int(FakeFault::Kind::RawBody) << 200
                                   << QByteArray("<html>gateway</html>") << false;
    QTest::newRow("JSON array") << int(FakeFault::Kind::RawBody) << 200 << QByteArray("[]") << false;
    QTest::newRow("dropped connection") << int(FakeFault::Kind::DropConnection) << 0
                                        << QByteArray() << true;
}

void FakeServiceTest::faults()
{
    QFETCH(int, kind);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(bool, networkError);

    const QString path = QStringLiteral("/api/user/gamelist/common");
    FakeFault fault;
    // Mind the argument order: status() takes the number first, rawBody() the body first. Kinds
    // other than these two end in the last branch, so a row with a new kind needs a branch of its
    // own.
    if (FakeFault::Kind(kind) == FakeFault::Kind::HttpStatus)
        fault = FakeFault::status(httpStatus, body);
    else if (FakeFault::Kind(kind) == FakeFault::Kind::RawBody)
        fault = FakeFault::rawBody(body, httpStatus);
    else
        fault = FakeFault::dropConnection();
    m_service->setFault(path, fault);

    const Answer answer = send(path, "{}");
    QCOMPARE(answer.error != QNetworkReply::NoError, networkError);
    QCOMPARE(answer.httpStatus, httpStatus);
    if (httpStatus != 0)
        QCOMPARE(answer.body, body);
    // The request is recorded even when its connection is dropped. The check asks for at least one
    // entry and not for an exact count.
    QVERIFY(!m_service->requestsTo(path).isEmpty());
    QCOMPARE(m_service->lastRequest().fault, FakeFault::Kind(kind));

    // Other paths are not affected.
    QCOMPARE(send("/api/user/gamelist/pc/page", R"({"category":"","keyword":"","page":1})").code(), 1);
}

void FakeServiceTest::delayedAnswerArrivesLate()
{
    m_service->setFault("/api/user/gamelist/common", FakeFault::delay(300));
    QElapsedTimer clock;
    clock.start();
    const Answer answer = send("/api/user/gamelist/common", "{}");
    // The 20 ms of slack allow for a timer that fires early: Qt's coarse timers may be off by 5
    // percent, which is 15 ms out of 300.
    QVERIFY(clock.elapsed() >= 280);
    QCOMPARE(answer.code(), 1);
    QVERIFY(answer.data().contains("groups"));
}

void FakeServiceTest::delayedAnswersCanBeSentAtOnce()
{
    // A failure held back on one path and a success on another.
    m_service->setFault("/api/user/gamelist/pc/detail", FakeFault::delay(600000));
    // 600000 ms are ten minutes, far longer than any wait in this test, so an answer that arrives
    // can only have been released by answerDelayedNow().
    m_service->setFault("/api/user/gamelist/common", FakeFault::delay(600000));
    QNetworkRequest detail(QUrl(m_service->baseUrl().toString() + "/api/user/gamelist/pc/detail"));
    detail.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Posted directly, since send() would block until the answer came and give up after 5 seconds.
    // The game does not exist, so the held-back answer is a refusal.
    QNetworkReply *failing = m_network->post(detail, QByteArray(R"({"package_name":"no.such","country":"国服"})"));
    QNetworkRequest common(QUrl(m_service->baseUrl().toString() + "/api/user/gamelist/common"));
    common.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *succeeding = m_network->post(common, QByteArray("{}"));
    // Both requests must have reached the service before the release, or there might be nothing
    // held back to send yet.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requests().size(), 2, 10000);
    QVERIFY(!failing->isFinished() && !succeeding->isFinished());

    m_service->answerDelayedNow();
    const Answer failure = answerOf(failing);
    // The delay changes only the moment of the answer. The refusal and the success both arrive
    // with the content they would have had without it.
    QCOMPARE(failure.code(), 0);
    QCOMPARE(failure.msg(), QStringLiteral("game not found"));
    const Answer success = answerOf(succeeding);
    QCOMPARE(success.code(), 1);
    QVERIFY(success.data().contains("groups"));
}

void FakeServiceTest::noAnswerKeepsTheConnectionOpen()
{
    m_service->setFault("/api/user/gamelist/common", FakeFault::noAnswer());
    QNetworkRequest request(QUrl(m_service->baseUrl().toString() + "/api/user/gamelist/common"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = m_network->post(request, QByteArray("{}"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requests().size(), 1, 10000);
    // The event loop runs for these 300 ms, so an answer or a closed connection would be noticed
    // here and would finish the reply.
    QTest::qWait(300);
    QVERIFY(!reply->isFinished());
    // The service never ends this request, so the test has to. abort() finishes the reply at once
    // with OperationCanceledError, without another turn of the event loop.
    reply->abort();
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
}

void FakeServiceTest::clearedFaultRestoresTheAnswer()
{
    m_service->setFault("/api/user/gamelist/common", FakeFault::status(500));
    QCOMPARE(send("/api/user/gamelist/common", "{}").httpStatus, 500);
    // Clearing by path is tried first, then the fault is set again to show that clearFaults()
    // lifts it as well. Each time the route's normal answer returns.
    m_service->clearFault("/api/user/gamelist/common");
    QCOMPARE(send("/api/user/gamelist/common", "{}").code(), 1);
    m_service->setFault("/api/user/gamelist/common", FakeFault::status(500));
    m_service->clearFaults();
    QCOMPARE(send("/api/user/gamelist/common", "{}").code(), 1);
}

void FakeServiceTest::validSignatureIsAnswered()
{
    const FakeSession session = demoSession();
    // The guid has to stand in the body as well as in X-Guid, and both must name the owner of the
    // secret. The table of tampered signatures below breaks these rules one at a time.
    const QByteArray body = bodyOf({{"guid", session.userId}});
    const Answer answer = send(signedPath, body,
                               signedNow(signedPath, body, session.userId, session.deviceSecret));
    QCOMPARE(answer.code(), 1);
    QCOMPARE(answer.data().value("guid").toInteger(), session.userId);
    QCOMPARE(answer.data().value("device_id").toString(), deviceId);
    const FakeSignatureCheck check = m_service->lastRequest().signature;
    QVERIFY(check.isValid());
    QCOMPARE(check.ownerUserId, session.userId);
    QCOMPARE(check.verdictText(), QStringLiteral("valid"));
}

void FakeServiceTest::tamperedSignatures_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<int>("verdict");
    using V = FakeSignatureCheck::Verdict;
    QTest::newRow("body changed after hashing") << "body" << int(V::BodyHashMismatch);
    QTest::newRow("secret never issued") << "secret" << int(V::UnknownSecret);
    // The path is part of the signed text, so a signature made for another path fits no issued
    // secret. The verdict is therefore the same as for a secret that was never issued.
    QTest::newRow("signature of another path") << "path" << int(V::UnknownSecret);
    QTest::newRow("X-Guid not the owner") << "guid" << int(V::GuidMismatch);
    QTest::newRow("body guid differs") << "bodyGuid" << int(V::GuidMismatch);
    QTest::newRow("no body guid") << "noBodyGuid" << int(V::GuidMismatch);
    QTest::newRow("other device") << "device" << int(V::DeviceMismatch);
    QTest::newRow("timestamp far off") << "timestamp" << int(V::StaleTimestamp);
    QTest::newRow("nonce missing") << "noNonce" << int(V::MissingHeader);
}

void FakeServiceTest::tamperedSignatures()
{
    QFETCH(QString, tamper);
    QFETCH(int, verdict);

    const FakeSession session = demoSession();
    // The second session is on the same device as the first, so in the guid rows the account is
    // the only thing that does not match.
    const FakeSession other = m_service->state().issueSession(
        m_service->state().addAccount("13900000001", "secret1", "111111").userId, deviceId);
    QString guid = QString::number(session.userId);
    QJsonObject bodyObject{{"guid", session.userId}};
    // Header and body are changed together and agree with each other. What is wrong is that the
    // secret belongs to the demo account, so the request must fail although its two guids match.
    if (tamper == "guid") {
        guid = QString::number(other.userId);
        bodyObject["guid"] = other.userId;
    } else if (tamper == "bodyGuid") {
        bodyObject["guid"] = other.userId;
    } else if (tamper == "noBodyGuid") {
        bodyObject = {{"page", 1}};
    }
    QByteArray body = bodyOf(bodyObject);
    const QString secret = tamper == "secret" ? QStringLiteral("not-issued") : session.deviceSecret;
    const QString device = tamper == "device" ? QStringLiteral("vessin-somebody-else") : deviceId;
    // An hour in the past for the timestamp row and the present for the others. The old time is
    // signed correctly, so only its age can be refused.
    const qint64 timestamp = QDateTime::currentSecsSinceEpoch() - (tamper == "timestamp" ? 3600 : 0);
    const QString signedFor = tamper == "path" ? QStringLiteral("/api/user/points/node-lists") : signedPath;
    // Signing uses the values already altered above, so the device row, for instance, carries a
    // signature that fits its headers and gets as far as the device check. The body and noNonce
    // rows are altered only after this point, so the signature no longer matches what is sent.
    Headers headers = signatureHeaders(signedFor, body, guid, device, secret, timestamp, freshNonce());
    if (tamper == "body")
        body = bodyOf({{"guid", session.userId}, {"extra", true}});
    if (tamper == "noNonce")
        removeHeader(&headers, "X-Nonce");

    const Answer answer = send(signedPath, body, headers);
    // Every row gets the same answer, so a client cannot learn which check failed. The exact
    // verdict is kept in the service's request record. The server_time is copied from the answer
    // itself because its value is not predictable.
    QCOMPARE(answer.httpStatus, 200);
    QCOMPARE(answer.json(), (QJsonObject{{"code", 0}, {"msg", "invalid token"},
                                         {"server_time", answer.json().value("server_time")}}));
    const FakeSignatureCheck check = m_service->lastRequest().signature;
    QCOMPARE(int(check.verdict), verdict);
    // A request with one signature header missing still counts as signed. It is judged as a broken
    // signature and not treated like a request that carries none.
    QVERIFY(check.isSigned());
}

void FakeServiceTest::reusedNonceIsRefused()
{
    const FakeSession session = demoSession();
    const QByteArray body = bodyOf({{"guid", session.userId}});
    // The same headers serve both calls, nonce included. The first call succeeds, which shows that
    // the signature is good and that the second is refused for the repeated nonce alone.
    const Headers headers = signedNow(signedPath, body, session.userId, session.deviceSecret);
    QCOMPARE(send(signedPath, body, headers).code(), 1);
    const Answer replay = send(signedPath, body, headers);
    QCOMPARE(replay.msg(), QStringLiteral("invalid token"));
    QCOMPARE(m_service->lastRequest().signature.verdict, FakeSignatureCheck::Verdict::NonceReused);
}

void FakeServiceTest::sessionWithoutDeviceIdAcceptsAnyDevice()
{
    // The session is issued without a device id, while the request still names one in X-Device-Id.
    // With nothing to compare against, the device is not checked; the guid and the signature still
    // are.
    const FakeSession session = demoSession(QString());
    const QByteArray body = bodyOf({{"guid", session.userId}});
    const Answer answer = send(signedPath, body,
                               signedNow(signedPath, body, session.userId, session.deviceSecret));
    QCOMPARE(answer.code(), 1);
}

void FakeServiceTest::addedRouteIsServed()
{
    // The handler refers to this local counter, so it has to stay alive for as long as requests
    // can reach the route.
    int calls = 0;
    m_service->addRoute("/api/test/signed", FakeService::Access::Signed, [&calls](FakeCall &call) {
        ++calls;
        return FakeReply::ok(QJsonObject{{"owner", call.session->userId}});
    });
    // raw() sends the object as it stands, without adding msg or server_time. That allows answers
    // outside the usual form, such as a code given as text.
    m_service->addRoute("/api/test/odd", FakeService::Access::Open, [](FakeCall &) {
        return FakeReply::raw(QJsonObject{{"code", "1"}});
    });
    QVERIFY(m_service->hasRoute("/api/test/signed"));

    // An unsigned call is turned away before the handler runs, which the counter still at 0
    // proves. A handler behind Access::Signed can therefore use call.session without testing it
    // first.
    QCOMPARE(send("/api/test/signed", bodyOf({{"guid", 1}})).msg(), QStringLiteral("invalid token"));
    QCOMPARE(calls, 0);
    const FakeSession session = demoSession();
    const QByteArray body = bodyOf({{"guid", session.userId}});
    const Answer answer = send("/api/test/signed", body,
                               signedNow("/api/test/signed", body, session.userId, session.deviceSecret));
    QCOMPARE(calls, 1);
    QCOMPARE(answer.data().value("owner").toInteger(), session.userId);
    QCOMPARE(send("/api/test/odd", "{}").json(), (QJsonObject{{"code", "1"}}));
}

void FakeServiceTest::passwordSignInIssuesSecretBoundToDevice()
{
    // The device id travels in a header, not in the body. The service ties the new secret to it,
    // as the look at the stored session below confirms.
    const Answer answer = send("/passport/sms/login",
                               bodyOf({{"password", "vessin123"}, {"phone", demoPhone()}, {"remember_me", true}}),
                               {{"X-Device-Id", deviceId.toUtf8()}});
    QCOMPARE(answer.code(), 1);
    QCOMPARE(answer.msg(), QStringLiteral("ok"));
    QVERIFY(answer.json().value("server_time").toInteger() > 0);
    const QJsonObject data = answer.data();
    // keys() returns the names sorted, so the expected list has to be in alphabetical order too.
    // It has no membership entry, because the account has none until one is set further down.
    QCOMPARE(data.keys(), (QStringList{"device_secret", "points", "token", "user_id", "vip_num"}));
    QVERIFY(data.value("user_id").toInteger() >= 1);
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(data.value("device_secret").toString()).hasMatch());
    QVERIFY(!data.value("token").toString().isEmpty());

    const FakeSession *session = m_service->state().sessionByToken(data.value("token").toString());
    QVERIFY(session);
    QCOMPARE(session->deviceId, deviceId);
    QCOMPARE(session->deviceSecret, data.value("device_secret").toString());

    // Written straight into the live account, so the next sign-in answers with it. The same step
    // also covers signing in by SMS code, which works here without a code having been requested
    // first.
    m_service->state().accountByPhone(demoPhone())->membership = {{"vip_expire_at", 1893456000}};
    const Answer withMembership = send("/passport/sms/verify",
                                       bodyOf({{"code", FakeSeed::demoAccount().smsCode},
                                               {"phone", demoPhone()}, {"remember_me", false}}));
    QCOMPARE(withMembership.data().value("membership").toObject().value("vip_expire_at").toInteger(),
             1893456000);
}

void FakeServiceTest::passportFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("msg");
    const QString phone = FakeSeed::demoAccount().phone;
    const QString code = FakeSeed::demoAccount().smsCode;
    auto body = [](const QJsonObject &object) { return bodyOf(object); };

    // A wrong password and an unknown phone give the same message, so password sign-in does not
    // reveal which phones are registered. Sign-in by SMS code does tell the two cases apart.
    QTest::newRow("wrong password") << "/passport/sms/login"
        << body({{"password", "wrong"}, {"phone", phone}, {"remember_me", true}}) << "invalid credentials";
    QTest::newRow("password for unknown phone") << "/passport/sms/login"
        << body({{"password", "vessin123"}, {"phone", "13911112222"}, {"remember_me", true}}) << "invalid credentials";
    QTest::newRow("wrong SMS code") << "/passport/sms/verify"
        << body({{"code", "000000"}, {"phone", phone}, {"remember_me", false}}) << "verify failed";
    QTest::newRow("SMS sign-in unknown phone") << "/passport/sms/verify"
        << body({{"code", code}, {"phone", "13911112222"}, {"remember_me", false}}) << "not registered";
    QTest::newRow("login code for unknown phone") << "/passport/sms/send"
        << body({{"phone", "13911112222"}, {"scene", "login"}}) << "not registered";
    QTest::newRow("register code for known phone") << "/passport/sms/send"
        << body({{"phone", phone}, {"scene", "register"}}) << "phone already registered";
    // A known phone with a scene that this path does not take. Codes for a password reset are
    // requested under a path of their own.
    QTest::newRow("unknown scene") << "/passport/sms/send"
        << body({{"phone", phone}, {"scene", "reset"}}) << "bad request";
    QTest::newRow("malformed phone") << "/passport/sms/send"
        << body({{"phone", "12345"}, {"scene", "login"}}) << "bad request";
    QTest::newRow("reset code unknown phone") << "/passport/sms/appresetpassword/send"
        << body({{"phone", "13911112222"}}) << "not registered";
    // Everything else in this body is acceptable, so the refusal can only come from the phone that
    // already has an account.
    QTest::newRow("register existing") << "/passport/sms/register"
        << body({{"code", code}, {"password", "abcdef"}, {"password_confirm", "abcdef"},
                 {"phone", phone}, {"verify_code", ""}}) << "phone already registered";
    QTest::newRow("register short password") << "/passport/sms/register"
        << body({{"code", "123456"}, {"password", "abc"}, {"password_confirm", "abc"},
                 {"phone", "13911112222"}, {"verify_code", ""}}) << "password too short";
    // 33 characters are over the limit and the three of the row above are under it. The six of
    // abcdef pass, as the rows below get as far as other complaints with them.
    QTest::newRow("register long password") << "/passport/sms/register"
        << body({{"code", "123456"}, {"password", QString(33, 'a')}, {"password_confirm", QString(33, 'a')},
                 {"phone", "13911112222"}, {"verify_code", ""}}) << "password too long";
    QTest::newRow("register mismatch") << "/passport/sms/register"
        << body({{"code", "123456"}, {"password", "abcdef"}, {"password_confirm", "abcdeg"},
                 {"phone", "13911112222"}, {"verify_code", ""}}) << "password mismatch";
    QTest::newRow("register unknown invite") << "/passport/sms/register"
        << body({{"code", "123456"}, {"password", "abcdef"}, {"password_confirm", "abcdef"},
                 {"phone", "13911112222"}, {"verify_code", "NOPE"}}) << "invite bind failed";
    QTest::newRow("register wrong code") << "/passport/sms/register"
        << body({{"code", "999999"}, {"password", "abcdef"}, {"password_confirm", "abcdef"},
                 {"phone", "13911112222"}, {"verify_code", ""}}) << "verify failed";
    QTest::newRow("reset wrong code") << "/passport/sms/appresetpassword"
        << body({{"code", "999999"}, {"password", "abcdef"}, {"password_confirm", "abcdef"},
                 {"phone", phone}}) << "verify failed";
    QTest::newRow("refresh unknown token") << "/passport/sms/refresh"
        << body({{"token", "tok_unknown"}}) << "invalid token";
    QTest::newRow("refresh empty token") << "/passport/sms/refresh" << body({{"token", ""}})
        << "invalid token";
    // The phone is sent as a JSON number, which is refused and not converted to text. The LL
    // suffix keeps the literal 64 bits wide, since it does not fit into 32.
    QTest::newRow("phone not a text") << "/passport/sms/login"
        << body({{"password", "vessin123"}, {"phone", 13800138000LL}, {"remember_me", true}}) << "bad request";
}

void FakeServiceTest::passportFailures()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, msg);
    const Answer answer = send(path, body);
    QCOMPARE(answer.httpStatus, 200);
    QCOMPARE(answer.code(), 0);
    QCOMPARE(answer.msg(), msg);
    // A refusal leaves the data member out altogether; it does not send an empty one.
    QVERIFY(!answer.json().contains("data"));
    // The service is new for each row, so a session found here could only come from the refused
    // request. A failure must not sign anyone in.
    QVERIFY(m_service->state().sessions.isEmpty());
}

void FakeServiceTest::registrationThenSignIn()
{
    const QString phone = QStringLiteral("13911112222");
    QCOMPARE(send("/passport/sms/send", bodyOf({{"phone", phone}, {"scene", "register"}})).code(), 1);
    // The fake sends no message. It notes the code under the phone number, where a test can read
    // it.
    QCOMPARE(m_service->state().sentCodes.value(phone), m_service->state().defaultSmsCode);
    // The password has a blank at each end and the sign-in below repeats it unchanged.
    // Registration and sign-in have to treat such blanks alike, or the new account could not be
    // entered.
    const Answer registered = send("/passport/sms/register",
                                   bodyOf({{"code", m_service->state().defaultSmsCode},
                                           {"password", " spaced pw "}, {"password_confirm", " spaced pw "},
                                           {"phone", phone}, {"verify_code", "VESSIN2024"}}),
                                   {{"X-Device-Id", deviceId.toUtf8()}});
    QCOMPARE(registered.code(), 1);
    QVERIFY(!registered.data().value("device_secret").toString().isEmpty());

    QCOMPARE(send("/passport/sms/login",
                  bodyOf({{"password", " spaced pw "}, {"phone", phone}, {"remember_me", true}})).code(), 1);
    // The same request that is refused for an unknown phone in the failure table succeeds now,
    // because registration has added the account.
    QCOMPARE(send("/passport/sms/send", bodyOf({{"phone", phone}, {"scene", "login"}})).code(), 1);
}

void FakeServiceTest::passwordReset()
{
    const QString phone = demoPhone();
    QCOMPARE(send("/passport/sms/appresetpassword/send", bodyOf({{"phone", phone}})).code(), 1);
    const Answer reset = send("/passport/sms/appresetpassword",
                              bodyOf({{"code", FakeSeed::demoAccount().smsCode}, {"password", "newpass1"},
                                      {"password_confirm", "newpass1"}, {"phone", phone}}));
    QCOMPARE(reset.code(), 1);
    // The old password must stop working; a reset that merely added a second valid password would
    // fail here.
    QCOMPARE(send("/passport/sms/login",
                  bodyOf({{"password", "vessin123"}, {"phone", phone}, {"remember_me", true}})).msg(),
             QStringLiteral("invalid credentials"));
    QCOMPARE(send("/passport/sms/login",
                  bodyOf({{"password", "newpass1"}, {"phone", phone}, {"remember_me", true}})).code(), 1);
}

void FakeServiceTest::refreshRenewsTokenAndSecret()
{
    const Answer signedIn = send("/passport/sms/login",
                                 bodyOf({{"password", "vessin123"}, {"phone", demoPhone()}, {"remember_me", true}}),
                                 {{"X-Device-Id", deviceId.toUtf8()}});
    const QString token = signedIn.data().value("token").toString();
    // The old token is all that a refresh needs: the request has no signature and no X-Device-Id.
    // The device of the renewed session can therefore only have come from the old one.
    const Answer refreshed = send("/passport/sms/refresh", bodyOf({{"token", token}}));
    QCOMPARE(refreshed.code(), 1);
    QCOMPARE(refreshed.data().value("user_id"), signedIn.data().value("user_id"));
    QVERIFY(refreshed.data().value("token").toString() != token);
    QVERIFY(refreshed.data().value("device_secret") != signedIn.data().value("device_secret"));
    // The device of the first sign-in stays bound to the renewed secret.
    QCOMPARE(m_service->state().sessionByToken(refreshed.data().value("token").toString())->deviceId, deviceId);
    // The first refresh used the old token up. A client that does not store the new one has to
    // sign in again.
    QCOMPARE(send("/passport/sms/refresh", bodyOf({{"token", token}})).msg(), QStringLiteral("invalid token"));
}

void FakeServiceTest::signInSecretSignsLaterRequests()
{
    const Answer signedIn = send("/passport/sms/login",
                                 bodyOf({{"password", "vessin123"}, {"phone", demoPhone()}, {"remember_me", true}}),
                                 {{"X-Device-Id", deviceId.toUtf8()}});
    const qint64 guid = signedIn.data().value("user_id").toInteger();
    const QByteArray body = bodyOf({{"guid", guid}});
    Headers headers = signedNow(signedPath, body, guid, signedIn.data().value("device_secret").toString());
    QCOMPARE(send(signedPath, body, headers).code(), 1);
    // Only the nonce is replaced; the signature still covers the old one. A fresh nonce alone does
    // not make an accepted request valid a second time, it has to be signed anew.
    setHeader(&headers, "X-Nonce", freshNonce().toUtf8());
    QCOMPARE(send(signedPath, body, headers).msg(), QStringLiteral("invalid token"));
}

void FakeServiceTest::demoSeed()
{
    const FakeState &state = m_service->state();
    QCOMPARE(state.accounts.size(), 1);
    QCOMPARE(state.accounts.first().phone, FakeSeed::demoAccount().phone);
    QCOMPARE(state.accounts.first().password, FakeSeed::demoAccount().password);
    QCOMPARE(state.games.size(), 12);
    for (const FakeGame &game : state.games) {
        QVERIFY(!game.packageName().isEmpty());
        QVERIFY(!game.country().isEmpty());
        const QJsonValue ipList = game.record.value("ip_list");
        // ip_list comes either as an array or as one text, and the demo games use both forms.
        // Whichever a game has, it must not be empty.
        QVERIFY(ipList.isArray() ? !ipList.toArray().isEmpty() : !ipList.toString().isEmpty());
        QVERIFY(!game.routes.isEmpty());
        for (const FakeRoute &route : game.routes) {
            QVERIFY(!route.route.value("id").toString().isEmpty());
            const QJsonObject outbound = route.nodeConfig.value("outbounds").toArray().first().toObject();
            QCOMPARE(outbound.value("type").toString(), QStringLiteral("shadowsocks"));
            // Demo nodes point at the local machine, so a demo run does not try to reach a node
            // elsewhere.
            QCOMPARE(outbound.value("server").toString(), QStringLiteral("127.0.0.1"));
        }
    }
}

void FakeServiceTest::commonGroups()
{
    const Answer answer = send("/api/user/gamelist/common", "{}");
    QCOMPARE(answer.code(), 1);
    const QJsonArray groups = answer.data().value("groups").toArray();
    QCOMPARE(groups.size(), 2);
    const QJsonObject first = groups.first().toObject();
    QCOMPARE(first.value("type").toInt(), 1);
    QCOMPARE(first.value("type_name").toString(), QStringLiteral("热门推荐"));
    QCOMPARE(first.value("list").toArray().size(), 4);
    const QJsonObject entry = first.value("list").toArray().first().toObject();
    QCOMPARE(entry.value("package_name").toString(), QStringLiteral("com.vessin.demo.starvoyage"));
    QVERIFY(entry.value("title").isString());
    // List entries are a short form of the game. The address ranges come only with the detail
    // answer.
    QVERIFY(!entry.contains("ip_list"));
}

void FakeServiceTest::catalogPages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("hasMore");
    QTest::newRow("everything") << QByteArray(R"({"category":"","keyword":"","page":1})") << 1 << 12 << 12 << false;
    QTest::newRow("category") << QByteArray(R"({"category":"射击","keyword":"","page":1})") << 1 << 3 << 3 << false;
    QTest::newRow("keyword any case") << QByteArray(R"({"category":"","keyword":"aurora","page":1})") << 1 << 1 << 1 << false;
    QTest::newRow("keyword in Chinese") << QByteArray(R"({"category":"","keyword":"星海","page":1})") << 1 << 1 << 1 << false;
    // The page size is 12 and so is the number of demo games, so page 1 holds them all. Page 2 is
    // an empty list and not an error, and its total stays 12.
    QTest::newRow("past the end") << QByteArray(R"({"category":"","keyword":"","page":2})") << 2 << 0 << 12 << false;
    // A page number below 1 is answered as page 1, and the answer says 1, not the 0 that was asked
    // for.
    QTest::newRow("page below 1") << QByteArray(R"({"category":"","keyword":"","page":0})") << 1 << 12 << 12 << false;
    // Category and keyword have to match together. The keyword alone finds one game in the row
    // above, but that game is not in this category.
    QTest::newRow("no match") << QByteArray(R"({"category":"赛车","keyword":"星海","page":1})") << 1 << 0 << 0 << false;
}

void FakeServiceTest::catalogPages()
{
    QFETCH(QByteArray, body);
    QFETCH(int, page);
    QFETCH(int, listed);
    QFETCH(int, total);
    QFETCH(bool, hasMore);
    const Answer answer = send("/api/user/gamelist/pc/page", body);
    QCOMPARE(answer.code(), 1);
    const QJsonObject data = answer.data();
    QCOMPARE(data.value("page").toInt(), page);
    QCOMPARE(data.value("page_size").toInt(), 12);
    QCOMPARE(data.value("list").toArray().size(), listed);
    QCOMPARE(data.value("total").toInt(), total);
    // Integer division rounded up: 12 games give 23 / 12 = 1 page, 3 give 14 / 12 = 1, and no
    // match gives 11 / 12 = 0 pages.
    QCOMPARE(data.value("total_pages").toInt(), (total + 11) / 12);
    QCOMPARE(data.value("has_more").toBool(), hasMore);
    // The categories are the full set whatever the filter, so this holds even for the row that
    // matches no game.
    QCOMPARE(data.value("categories").toArray().size(), 5);
}

void FakeServiceTest::gameDetail_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QJsonValue>("ipList");
    QTest::newRow("array form") << QByteArray(R"({"country":"国服","package_name":"com.vessin.demo.starvoyage"})")
                                << "ok" << QJsonValue(QJsonArray{"203.0.113.0/24", "198.51.100.10"});
    // The text form mixes a semicolon and a comma with a blank as separators. The service passes
    // it on unchanged, so splitting it is left to the client.
    QTest::newRow("text form") << QByteArray(R"({"country":"国服","package_name":"com.vessin.demo.dragonridge"})")
                               << "ok" << QJsonValue("203.0.113.64/26;198.51.100.128/25, 192.0.2.33");
    // The package name exists, but a game is found only by name and country together.
    QTest::newRow("wrong country") << QByteArray(R"({"country":"美服","package_name":"com.vessin.demo.starvoyage"})")
                                   << "game not found" << QJsonValue();
    QTest::newRow("empty") << QByteArray(R"({"country":"","package_name":""})") << "bad request" << QJsonValue();
}

void FakeServiceTest::gameDetail()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, msg);
    QFETCH(QJsonValue, ipList);
    const Answer answer = send("/api/user/gamelist/pc/detail", body);
    QCOMPARE(answer.msg(), msg);
    // The rows that expect a refusal end here, as there is no game to look at.
    if (msg != "ok")
        return;
    QCOMPARE(answer.data().value("ip_list"), ipList);
    QVERIFY(!answer.data().value("introduction").toString().isEmpty());
    QVERIFY(answer.data().value("official_url").toString().startsWith("https://vessin.invalid/"));
}

void FakeServiceTest::nodeOperations_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("fields"); // the body beside "guid"
    QTest::addColumn<bool>("signedRequest");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QStringList>("dataKeys");

    const QString list = QStringLiteral("/api/user/points/node-lists");
    const QString config = QStringLiteral("/api/user/node/config");
    const QString package = QStringLiteral("com.vessin.demo.frostarena");
    const QString address = QStringLiteral("110-gz.node.vessin.invalid");

    QTest::newRow("list") << list << QJsonObject{{"package_name", package}} << true << "ok"
                          << QStringList{"idc_list", "shared_list"};
    QTest::newRow("list unsigned") << list << QJsonObject{{"package_name", package}} << false
                                   << "invalid token" << QStringList();
    QTest::newRow("list without package") << list << QJsonObject() << true << "bad request" << QStringList();
    QTest::newRow("list of unknown game") << list << QJsonObject{{"package_name", "com.example.none"}}
                                          << true << "game not found" << QStringList();
    QTest::newRow("config") << config << QJsonObject{{"package_name", package}, {"web_url", address}}
                            << true << "ok" << QStringList{"config"};
    QTest::newRow("config unsigned") << config
                                     << QJsonObject{{"package_name", package}, {"web_url", address}}
                                     << false << "invalid token" << QStringList();
    QTest::newRow("config of unknown node")
        << config << QJsonObject{{"package_name", package}, {"web_url", "101-gz.node.vessin.invalid"}}
        << true << "node not found" << QStringList();
    QTest::newRow("config without address") << config << QJsonObject{{"package_name", package}} << true
                                            << "bad request" << QStringList();
    // The test gives the game's first route the ticket pass-110 before each request. This row
    // sends another ticket for the address and the next row sends the right one, so the ticket
    // alone decides between the two.
    QTest::newRow("config with wrong ticket")
        << config
        << QJsonObject{{"package_name", package}, {"web_url", "110-sh.node.vessin.invalid"},
                       {"waf_pass_ticket", "wrong"}}
        << true << "verify failed" << QStringList();
    QTest::newRow("config with its ticket")
        << config
        << QJsonObject{{"package_name", package}, {"web_url", "110-sh.node.vessin.invalid"},
                       {"waf_pass_ticket", "pass-110"}}
        << true << "ok" << QStringList{"config"};
}

void FakeServiceTest::nodeOperations()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, fields);
    QFETCH(bool, signedRequest);
    QFETCH(QString, msg);
    QFETCH(QStringList, dataKeys);

    // The lookup returns the live record, so the change affects the answers that follow. It is
    // made for every row but disappears with the service in cleanup().
    m_service->state().gameByPackage("com.vessin.demo.frostarena")->routes[0].route.insert(
        "waf_pass_ticket", "pass-110");
    const FakeSession session = demoSession();
    QJsonObject object = fields;
    // Added in every row, because the signature check wants the owner's guid in the body. The
    // unsigned rows have it too, so the missing signature is the only thing wrong with them.
    object.insert("guid", session.userId);
    const QByteArray body = bodyOf(object);
    const Headers headers = signedRequest
        ? signedNow(path, body, session.userId, session.deviceSecret)
        : Headers();
    const Answer answer = send(path, body, headers);
    QCOMPARE(answer.msg(), msg);
    // A refusal has no data, which reads as an empty object without keys and so equals the empty
    // list of those rows.
    QCOMPARE(answer.data().keys(), dataKeys);
    // The key list tells which operation answered: a lone config means a node configuration, any
    // other non-empty list means the node list.
    if (dataKeys == QStringList{"config"}) {
        const QJsonArray outbounds = answer.data().value("config").toObject().value("outbounds").toArray();
        QCOMPARE(outbounds.size(), 1);
        QCOMPARE(outbounds.first().toObject().value("server").toString(), QStringLiteral("127.0.0.1"));
    } else if (!dataKeys.isEmpty()) {
        QCOMPARE(answer.data().value("shared_list").toArray().size(), 2);
        const QJsonObject full = answer.data().value("idc_list").toArray().first().toObject();
        QCOMPARE(full.value("id").toString(), QStringLiteral("110-hk"));
        QCOMPARE(full.value("full").toBool(), true);
    }
}

void FakeServiceTest::demoPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");
    const QByteArray detail = R"({"country":"国服","package_name":"com.vessin.demo.dragonridge"})";
    // The keyword narrows the page to the wanted game, so the test can take the first entry of the
    // list.
    const QByteArray page = R"({"category":"","keyword":"Skyline","page":1})";
    QTest::newRow("detail icon") << "/api/user/gamelist/pc/detail" << detail << "icon" << QSize(256, 256);
    QTest::newRow("detail background") << "/api/user/gamelist/pc/detail" << detail << "large_image"
                                       << QSize(1200, 620);
    QTest::newRow("page entry icon") << "/api/user/gamelist/pc/page" << page << "icon" << QSize(256, 256);
}

// A demo game's record links its pictures on this service by absolute URL,
// and they answer as JPEG of the stated size, outside the request record.
void FakeServiceTest::demoPictures()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, key);
    QFETCH(QSize, size);
    const QJsonObject data = send(path, body).data();
    // A page answer wraps its games in a list, while a detail answer is the game itself. Both lead
    // to the same kind of record here.
    const QJsonObject game = data.contains("list") ? data.value("list").toArray().first().toObject() : data;
    const QUrl url(game.value(key).toString());
    // With the path removed, scheme, host and port are left. They must be those of this very
    // service, whose address is known only once it is listening.
    QCOMPARE(url.adjusted(QUrl::RemovePath), m_service->baseUrl());
    // Forgets the request that fetched the record, so the emptiness check at the end concerns the
    // pictures alone.
    m_service->clearRequests();

    const Answer answer = fetch(url);
    QCOMPARE(answer.httpStatus, 200);
    QCOMPARE(answer.contentType, QByteArray("image/jpeg"));
    const QImage picture = QImage::fromData(answer.body, "JPG");
    QCOMPARE(picture.size(), size);
    // A second fetch must give the same bytes, so a picture does not change between requests.
    QCOMPARE(fetch(url).body, answer.body);
    QVERIFY(m_service->requests().isEmpty());
}

void FakeServiceTest::unknownPicturesAreNotFound_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("unknown game") << "/demo-assets/icons/999.jpg" << QByteArray("GET");
    QTest::newRow("other kind") << "/demo-assets/logos/101.jpg" << QByteArray("GET");
    QTest::newRow("other format") << "/demo-assets/icons/101.png" << QByteArray("GET");
    QTest::newRow("past the folder") << "/demo-assets/icons/101.jpg/x" << QByteArray("GET");
    // A picture path called with the wrong verb is a 404, unlike an operation, which answers 405.
    QTest::newRow("posted") << "/demo-assets/icons/101.jpg" << QByteArray("POST");
}

void FakeServiceTest::unknownPicturesAreNotFound()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, verb);
    // The GET rows send the small body as well; the service has to settle on the path and verb
    // without minding it.
    const Answer answer = send(path, "{}", {}, verb);
    QCOMPARE(answer.httpStatus, 404);
    QVERIFY(QImage::fromData(answer.body).isNull());
}

void FakeServiceTest::executableServesTheDemo()
{
    const QString program = TestEnvironment::binDir() + "/vessin-fake-service";
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + " is not built"));
    QProcess process;
    // The argument is the port. With 0 the system picks a free one, so parallel runs do not
    // collide, and the first line of output tells the address.
    process.start(program, {"0"});
    QVERIFY(process.waitForStarted(5000));
    QByteArray output;
    // Output may arrive in pieces, and the condition is evaluated again on each poll, so each read
    // is added to what is already there. Four line breaks guarantee four complete lines for the
    // checks below.
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).count('\n') >= 4, 10000);
    const QList<QByteArray> lines = output.split('\n');
    const QUrl url(QString::fromUtf8(lines.at(0)));
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(url.port() > 0);
    const FakeSeed::Credentials demo = FakeSeed::demoAccount();
    QCOMPARE(lines.mid(1, 3), (QList<QByteArray>{"phone " + demo.phone.toUtf8(),
                                                 "password " + demo.password.toUtf8(),
                                                 "sms_code " + demo.smsCode.toUtf8()}));

    QNetworkRequest request(QUrl(url.toString() + "/passport/sms/login"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Posted directly, because send() addresses the in-process service and this request is for the
    // other process. No transfer timeout is set here, so the wait below is what limits it.
    QNetworkReply *reply = m_network->post(
        request, bodyOf({{"password", FakeSeed::demoAccount().password},
                         {"phone", FakeSeed::demoAccount().phone}, {"remember_me", true}}));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("code").toInt(), 1);
    delete reply;

    // The catalogue links pictures on the executable's own address, and it draws them.
    request.setUrl(QUrl(url.toString() + "/api/user/gamelist/common"));
    // The request object is used again with a new URL and keeps its content type header.
    reply = m_network->post(request, "{}");
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    const QJsonObject common = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    const QJsonObject first = common.value("data").toObject().value("groups").toArray().first()
                                  .toObject().value("list").toArray().first().toObject();
    const QUrl icon(first.value("icon").toString());
    // The printed address and the links in the catalogue must agree, or a client of the separate
    // process would look for its pictures elsewhere.
    QCOMPARE(icon.adjusted(QUrl::RemovePath), url);
    QCOMPARE(QImage::fromData(fetch(icon).body, "JPG").size(), QSize(256, 256));

    // On Unix this sends SIGTERM. Unhandled, it would kill the process and count as a crash exit,
    // so the two checks below require the program to catch it and return 0 in good order.
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

// Runs with an event loop but without a display. Decoding pictures with QImage does not need a GUI
// application.
QTEST_GUILESS_MAIN(FakeServiceTest)
#include "tst_fakeservice.moc"
