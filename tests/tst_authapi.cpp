// The passport client against the in-process fake service on 127.0.0.1.
#include "clients/AuthApi.h"
#include "core/GlobalData.h"
#include "core/HttpManager.h"
#include "fakeservice/FakeService.h"
#include "platform/DataProtection.h"
#include "support/MessageCapture.h"
#include "support/ProcessLog.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// init() gives the fake one account with exactly this phone, password and code, so calls using
// them can succeed and tests make a failure by changing one of them.
const QString phone = QStringLiteral("13800138000");
const QString password = QStringLiteral("vessin123");
const QString smsCode = QStringLiteral("246810");
// Matched as a whole entry of GlobalData::storageWarnings(), so the text must equal what the
// client reports, character for character.
const QString lostSignInWarning = QStringLiteral("已保存的登录信息无法读取，请重新登录");

// Built when a test asks, not as a constant like those above, because the expected line carries
// the path of the key file. The tests compare it with whole captured lines.
QString lostSignInLine()
{
    return QStringLiteral("[Auth] 已保存的登录信息无法解开，需要重新登录 key=%1").arg(DataProtection::keyFilePath());
}

// One joined string lets a single contains() search the log gathered over the whole process,
// earlier tests included.
QString allLogged()
{
    return ProcessLog::snapshot().join('\n');
}

// Reads the raw bytes of the settings file, because QSettings would hand back parsed values and
// hide how they are written on disk. sync() comes first: QSettings delays its writes, so the file
// could otherwise lack the latest values. A file that cannot be opened yields empty text.
QString settingsFileText()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class AuthApiTest : public QObject
{
    Q_OBJECT

private:
    // Both are rebuilt by init() for each test and each data row, so requests, faults and routes
    // of one row never reach the next.
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<HttpManager> m_http;

    // Each call builds a fresh client on the shared transport and the same QSettings, which is how
    // a test plays a later run of the program: what one client stored is all the next one knows.
    // The caller owns the client, and it must be gone before cleanup() destroys the transport it
    // points to.
    std::unique_ptr<AuthApi> attachedClient()
    {
        auto client = std::make_unique<AuthApi>();
        client->setHttpManager(m_http.get());
        return client;
    }

    // Waits until the fake has answered every request sent so far.
    bool waitForRequests(int count)
    {
        // The count starts at the new fake of init() or at the last clearRequests(). Using >=
        // keeps a further request from turning the wait into a timeout; the result is false after
        // ten seconds.
        return QTest::qWaitFor([&] { return m_fake->requests().size() >= count; }, 10000);
    }

    // An earlier run's sign-in of the test account, remembered in the settings.
    void rememberSignIn()
    {
        // This client dies at the end of the helper, so what remains of the sign-in is what it
        // wrote to QSettings. The spy is set up before the call, and wait() runs the event loop in
        // which the reply arrives.
        auto earlier = attachedClient();
        QSignalSpy signedIn(earlier.get(), &AuthApi::authenticated);
        earlier->loginPassword(phone, password, true);
        QVERIFY(signedIn.wait(10000));
        // Dropping the sign-in's own request lets callers count from zero, for instance to show
        // that no refresh was sent.
        m_fake->clearRequests();
    }

    // The requests of earlierRequestOfTheSameKindIsDropped, by name.
    void begin(AuthApi *client, const QString &action)
    {
        // The names are those of the data table and must match it exactly. "reset with a wrong
        // code" has no branch of its own and ends in the last else, as would a misspelt name.
        if (action == QLatin1String("password"))
            client->loginPassword(phone, password, true);
        else if (action == QLatin1String("wrong password"))
            client->loginPassword(phone, QStringLiteral("not-it-1"), true);
        else if (action == QLatin1String("wrong code"))
            client->verifySms(phone, QStringLiteral("000000"), true);
        else if (action == QLatin1String("registration"))
            client->registerAccount(QStringLiteral("13900000002"), m_fake->state().defaultSmsCode,
                                    QStringLiteral("newpass1"), QStringLiteral("newpass1"));
        else if (action == QLatin1String("reset"))
            client->resetPassword(phone, smsCode, QStringLiteral("changed1"), QStringLiteral("changed1"));
        else
            client->resetPassword(phone, QStringLiteral("000000"), QStringLiteral("changed1"), QStringLiteral("changed1"));
    }

    // Gives the path to delay for a name used by begin(). contains() covers both "password" and
    // "wrong password", while "wrong code" is compared whole so that "reset with a wrong code"
    // falls through to the reset path at the end.
    static QString pathOf(const QString &action)
    {
        if (action.contains(QLatin1String("password")))
            return QStringLiteral("/passport/sms/login");
        if (action == QLatin1String("wrong code"))
            return QStringLiteral("/passport/sms/verify");
        if (action == QLatin1String("registration"))
            return QStringLiteral("/passport/sms/register");
        return QStringLiteral("/passport/sms/appresetpassword");
    }

    // Replaces the fake's sign-in answer with fixed data, whatever credentials arrive. The lambda
    // holds its own copy of data because it runs when the request comes in, after this function
    // has returned.
    void installSignInReply(const QJsonObject &data)
    {
        m_fake->addRoute(QStringLiteral("/passport/sms/login"), FakeService::Access::Open,
                         [data](FakeCall &) { return FakeReply::ok(data); });
    }

private Q_SLOTS:
    // The two names come first because a default-constructed QSettings derives its file from them.
    // GlobalData is created once here and is not reset between tests, so storage warnings from one
    // test are still listed in a later one.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
        QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
        ProcessLog::install();
        GlobalData::instance();
    }

    // Runs before each test and each data row, and the order matters: the fake must listen before
    // it has a usable URL, and the variable must be set before a client is built, since AuthApi
    // takes its base URL from there. Clearing QSettings also drops the device id, so a client
    // starts as on a new machine.
    void init()
    {
        QSettings().clear();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->listen());
        m_fake->state().addAccount(phone, password, smsCode);
        qputenv("VESSIN_API_BASE_URL", m_fake->baseUrl().toString().toUtf8());
        m_http = std::make_unique<HttpManager>();
    }

    // The transport goes before the service it talks to. The variable is then pointed elsewhere,
    // as it would still name the port of a service that is gone.
    void cleanup()
    {
        m_http.reset();
        m_fake.reset();
        qputenv("VESSIN_API_BASE_URL", TestEnvironment::unreachableServiceUrl().toUtf8());
    }

    // operation is the case number in the switch of the test below, so rows and cases must be
    // changed together. Bodies are compared byte for byte: QJsonObject writes its keys in sorted
    // order, hence "code" before "phone" whatever order the client inserts them in.
    void requestBodiesAndHeaders_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("deviceIdHeader");

        QTest::newRow("send code, register scene kept")
            << 0 << "/passport/sms/send" << QByteArray(R"({"phone":"13800138000","scene":"register"})") << false;
        // The scene "reset" is not passed on: the request carries "login" instead.
        QTest::newRow("send code, reset becomes login")
            << 1 << "/passport/sms/send" << QByteArray(R"({"phone":"13800138000","scene":"login"})") << false;
        // The match is case-sensitive: the test sends "Register", which is not "register", and so
        // it becomes "login" too.
        QTest::newRow("send code, other case becomes login")
            << 2 << "/passport/sms/send" << QByteArray(R"({"phone":"13800138000","scene":"login"})") << false;
        QTest::newRow("send reset code") << 3 << "/passport/sms/appresetpassword/send"
                                         << QByteArray(R"({"phone":"13800138000"})") << false;
        QTest::newRow("sign in by code, remember_me defaults to false")
            << 4 << "/passport/sms/verify"
            << QByteArray(R"({"code":"246810","phone":"13800138000","remember_me":false})") << true;
        // Shows which fields are trimmed: phone " 13900000000" and code "246810 " lose their
        // blanks, while the password " pw " keeps both of its own. verify_code is sent as an empty
        // string, not left out, when the caller gives none.
        QTest::newRow("register, verify_code defaults to empty")
            << 5 << "/passport/sms/register"
            << QByteArray(R"({"code":"246810","password":" pw ","password_confirm":" pw ","phone":"13900000000","verify_code":""})")
            << true;
        // A blank can be part of a password, so trimming one would change the credential. Just the
        // request is checked here; whether the fake accepts this password plays no part.
        QTest::newRow("sign in by password keeps blanks of the password")
            << 6 << "/passport/sms/login"
            << QByteArray(R"({"password":"  vessin123 ","phone":"13800138000","remember_me":true})") << true;
        // Unlike the three sign-in operations, a reset goes out without the device id header.
        QTest::newRow("reset password")
            << 7 << "/passport/sms/appresetpassword"
            << QByteArray(R"({"code":"246810","password":"newpass","password_confirm":"newpass","phone":"13800138000"})")
            << false;
    }

    void requestBodiesAndHeaders()
    {
        QFETCH(int, operation);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, deviceIdHeader);

        auto client = attachedClient();
        // Blanks on both sides, while the expected bodies hold the bare number: the client has to
        // trim the phone before sending it.
        const QString spaced = QStringLiteral("  ") + phone + QStringLiteral(" ");
        switch (operation) {
        case 0: client->sendCode(spaced, QStringLiteral("register")); break;
        case 1: client->sendCode(spaced, QStringLiteral("reset")); break;
        case 2: client->sendCode(spaced, QStringLiteral("Register")); break;
        case 3: client->sendResetCode(spaced); break;
        case 4: client->verifySms(spaced, QStringLiteral(" 246810 ")); break;
        case 5: client->registerAccount(QStringLiteral(" 13900000000"), QStringLiteral("246810 "), QStringLiteral(" pw "),
                                        QStringLiteral(" pw "));
            break;
        case 6: client->loginPassword(spaced, QStringLiteral("  vessin123 "), true); break;
        // Operation 7; the rows use no other number beyond case 6.
        default: client->resetPassword(spaced, QStringLiteral(" 246810"), QStringLiteral("newpass"),
                                       QStringLiteral("newpass"));
            break;
        }
        QVERIFY(waitForRequests(1));
        const FakeRequest request = m_fake->lastRequest();
        QCOMPARE(request.path, path);
        QCOMPARE(request.body, body);
        // Comparing the whole list shows that the device id is the sole extension header, not
        // merely that it is there. The value has to be the one this client reports about itself.
        if (deviceIdHeader) {
            QCOMPARE(request.extensionHeaderNames(), QList<QByteArray>{"X-Device-Id"});
            QCOMPARE(QString::fromUtf8(request.header("X-Device-Id")), client->deviceId());
        } else {
            QVERIFY(request.extensionHeaderNames().isEmpty());
        }
    }

    // Two code requests go out back to back and both must be answered: unlike sign-ins and resets,
    // a later code request does not displace an earlier one.
    void repliesOfCodeRequestsAndReset()
    {
        auto client = attachedClient();
        QSignalSpy sent(client.get(), &AuthApi::codeSent);
        QSignalSpy reset(client.get(), &AuthApi::passwordResetSucceeded);
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        client->sendCode(phone, QStringLiteral("login"));
        client->sendResetCode(phone);
        QTRY_COMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("login"));
        // sendResetCode() takes no scene, so "reset" is supplied by the client, although the
        // request itself carries no scene.
        QCOMPARE(sent.at(1).at(0).toString(), QStringLiteral("reset"));

        client->resetPassword(QStringLiteral(" ") + phone, smsCode, QStringLiteral("another1"),
                              QStringLiteral("another1"));
        QTRY_COMPARE(reset.size(), 1);
        // The signal carries the trimmed phone, without the blank passed in above.
        QCOMPARE(reset.at(0).at(0).toString(), phone);
        // A reset is not a sign-in: no session is announced and no phone is remembered, so the
        // user still has to sign in with the new password.
        QCOMPARE(signedIn.size(), 0);
        QVERIFY(!QSettings().contains(QStringLiteral("auth/phone")));
    }

    // Two kinds of failure end in the same signal, operation first and text second: a refusal by
    // the service, with a text about the credentials, and an HTTP 503, with the general network
    // text. The spy keeps both, so the second failure is at index 1.
    void failuresCarryTheirOperationAndTranslatedText()
    {
        auto client = attachedClient();
        QSignalSpy failed(client.get(), &AuthApi::requestFailed);
        client->loginPassword(phone, QStringLiteral("wrong"), true);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("login_password"));
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("手机号或密码错误"));

        m_fake->setFault(QStringLiteral("/passport/sms/send"), FakeFault::status(503, "{}"));
        client->sendCode(phone, QStringLiteral("login"));
        QTRY_COMPARE(failed.size(), 2);
        QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("send_code"));
        QCOMPARE(failed.at(1).at(1).toString(), QStringLiteral("网络请求失败，请检查网络连接后重试"));
    }

    // Follows one session through its life: received in a signal, sealed into QSettings, then
    // opened by a second client and sent back to the service. The first client lives in its own
    // scope, so the second cannot get the token from anywhere but the settings.
    void signInStoresProtectedSessionAndRefreshUsesIt()
    {
        QString token;
        QString secret;
        {
            auto client = attachedClient();
            QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
            client->loginPassword(phone, password, true);
            QTRY_COMPARE(signedIn.size(), 1);
            // Arguments are read by position: 0 operation, 1 phone, 2 user id, 3 device secret, 4
            // token. Other tests here rely on the same places.
            const QList<QVariant> arguments = signedIn.at(0);
            QCOMPARE(arguments.at(0).toString(), QStringLiteral("login_password"));
            QCOMPARE(arguments.at(1).toString(), phone);
            QVERIFY(arguments.at(2).toInt() > 0);
            secret = arguments.at(3).toString();
            token = arguments.at(4).toString();
            // Both must be non-empty for the checks below to mean anything, because contains() is
            // true for an empty string.
            QVERIFY(!secret.isEmpty());
            QVERIFY(!token.isEmpty());
        }

        // Neither credential is in the clear, in the settings file or in the log.
        const QString stored = settingsFileText();
        QVERIFY(!stored.contains(token));
        QVERIFY(!stored.contains(secret));
        // That the clear text is absent is not enough: each value must also be in the form
        // DataProtection recognises as its own. The phone is stored as plain text.
        QVERIFY(DataProtection::isProtected(QSettings().value(QStringLiteral("auth/token")).toString()));
        QVERIFY(DataProtection::isProtected(QSettings().value(QStringLiteral("auth/device_secret")).toString()));
        QCOMPARE(QSettings().value(QStringLiteral("auth/phone")).toString(), phone);
        QVERIFY(!allLogged().contains(token));
        QVERIFY(!allLogged().contains(secret));

        // The next run renews the remembered sign-in with exactly the token.
        m_fake->clearRequests();
        auto nextRun = attachedClient();
        QSignalSpy renewed(nextRun.get(), &AuthApi::authenticated);
        nextRun->refreshToken();
        QTRY_COMPARE(renewed.size(), 1);
        const FakeRequest refresh = m_fake->lastRequest();
        QCOMPARE(refresh.path, QStringLiteral("/passport/sms/refresh"));
        // Comparing the complete body proves that the sealed value was opened again before sending
        // and that nothing but the token goes with it.
        QCOMPARE(refresh.body, QJsonDocument(QJsonObject{{"token", token}}).toJson(QJsonDocument::Compact));
        // The device id outlives the first client, so the service sees the refresh coming from the
        // same device as the sign-in.
        QCOMPARE(QString::fromUtf8(refresh.header("X-Device-Id")), nextRun->deviceId());
        QCOMPARE(renewed.at(0).at(0).toString(), QStringLiteral("refresh"));
        QCOMPARE(renewed.at(0).at(1).toString(), phone);
    }

    // A token stored without protection must be sent as it stands and not be taken for a damaged
    // one. The session is issued directly in the fake's state, so no sign-in request precedes the
    // refresh and the first request is the one to check.
    void plainStoredTokenIsStillRead()
    {
        const FakeSession session = m_fake->state().issueSession(m_fake->state().accountByPhone(phone)->userId, {});
        QSettings().setValue(QStringLiteral("auth/token"), session.token);
        auto client = attachedClient();
        client->refreshToken();
        QVERIFY(waitForRequests(1));
        QCOMPARE(m_fake->lastRequest().json().value("token").toString(), session.token);
    }

    // Switching automatic sign-in off must erase the session, keep the device id and block later
    // refreshes. Placeholder values are enough, as just the presence of the keys is tested.
    void autoLoginOffRemovesTheSessionAndStopsRefresh()
    {
        QSettings().setValue(QStringLiteral("auth/token"), QStringLiteral("t"));
        QSettings().setValue(QStringLiteral("auth/device_secret"), QStringLiteral("s"));
        QSettings().setValue(QStringLiteral("auth/phone"), phone);
        auto client = attachedClient();
        const QString deviceId = client->deviceId();
        // init() cleared the settings, so no switch value is stored and the client must take it as
        // on.
        QVERIFY(client->autoLoginEnabled());
        QSignalSpy changed(client.get(), &AuthApi::autoLoginEnabledChanged);
        // The lambda runs during the emission, on the same thread, and records what the settings
        // hold at that moment. Checking after the call could not tell a removal before the signal
        // from one after it.
        bool removedBeforeSignal = false;
        connect(client.get(), &AuthApi::autoLoginEnabledChanged, this,
                [&] { removedBeforeSignal = !QSettings().contains(QStringLiteral("auth/token")); });

        client->setAutoLoginEnabled(false);
        QCOMPARE(changed.size(), 1);
        QVERIFY(removedBeforeSignal);
        QSettings settings;
        for (const char *key : {"auth/token", "auth/device_secret", "auth/phone"})
            QVERIFY2(!settings.contains(QLatin1String(key)), key);
        // The device id names the machine and not the session, so it stays while the three session
        // keys go.
        QCOMPARE(settings.value(QStringLiteral("auth/device_id")).toString(), deviceId);
        QCOMPARE(settings.value(QStringLiteral("auth/auto_login")).toBool(), false);

        // Setting the value it already has must not signal again, so the count stays at 1.
        client->setAutoLoginEnabled(false);
        QCOMPARE(changed.size(), 1);

        // The token is put back by hand so that the refresh is stopped by the switch and not for
        // want of a token.
        settings.setValue(QStringLiteral("auth/token"), QStringLiteral("t"));
        client->refreshToken();
        // There is no signal to wait for when nothing should happen, so the event loop gets 200 ms
        // in which a wrongly sent request would reach the fake.
        QTest::qWait(200);
        QVERIFY(m_fake->requests().isEmpty());
    }

    // The sign-in itself must work and hand out its token, yet leave no session key behind. The
    // "old" token is there to show that an earlier session is removed as well, not just that no
    // new one is written.
    void signInWithAutoLoginOffStoresNothing()
    {
        QSettings().setValue(QStringLiteral("auth/auto_login"), false);
        QSettings().setValue(QStringLiteral("auth/token"), QStringLiteral("old"));
        auto client = attachedClient();
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        client->loginPassword(phone, password, false);
        QTRY_COMPARE(signedIn.size(), 1);
        QVERIFY(!signedIn.at(0).at(4).toString().isEmpty());
        QSettings settings;
        for (const char *key : {"auth/token", "auth/device_secret", "auth/phone"})
            QVERIFY2(!settings.contains(QLatin1String(key)), key);
    }

    // The user id must be a JSON number from 1 up to the largest 32-bit int, 2147483647. The last
    // row is one above that; "123" fails for being text, even though it could be converted.
    void replyWithoutUserIdIsAFailure_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("no user id") << QByteArray(R"({"token":"tk","device_secret":"ds"})");
        QTest::newRow("user id as text") << QByteArray(R"({"user_id":"123","token":"tk","device_secret":"ds"})");
        QTest::newRow("user id zero") << QByteArray(R"({"user_id":0,"token":"tk","device_secret":"ds"})");
        QTest::newRow("user id out of range")
            << QByteArray(R"({"user_id":2147483648,"token":"tk","device_secret":"ds"})");
    }

    // Token and secret are good in each row, so the user id alone causes the failure. The reply is
    // a success at the HTTP level, and still the client must report a format error, announce no
    // sign-in and store nothing.
    void replyWithoutUserIdIsAFailure()
    {
        QFETCH(QByteArray, data);
        installSignInReply(QJsonDocument::fromJson(data).object());
        auto client = attachedClient();
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        QSignalSpy failed(client.get(), &AuthApi::requestFailed);
        client->loginPassword(phone, password, true);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("login_password"));
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("服务器返回数据格式错误"));
        QCOMPARE(signedIn.size(), 0);
        QVERIFY(!QSettings().contains(QStringLiteral("auth/token")));
    }

    // Fields other than the user id are lenient: a wrong type gives a default instead of failing
    // the sign-in. 123.0 has no fraction and counts as 123, while the text "5" and the fraction
    // 2.5 both become 0, and the numeric token 7 becomes an empty string.
    void numberRulesOfTheSession()
    {
        installSignInReply(QJsonDocument::fromJson(
                               R"({"user_id":123.0,"points":"5","vip_num":2.5,"token":7,"device_secret":"ds"})")
                               .object());
        auto client = attachedClient();
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        client->loginPassword(phone, password, true);
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(signedIn.at(0).at(2).toInt(), 123);
        QCOMPARE(signedIn.at(0).at(4).toString(), QString());
        QCOMPARE(signedIn.at(0).at(5).toInt(), 0);
        QCOMPARE(signedIn.at(0).at(6).toInt(), 0);
    }

    // A refresh reply may leave out the token, and overwriting the stored one with nothing would
    // lose the sign-in at the next start. The reply also has no phone, so the one in the signal
    // must come from the settings.
    void refreshWithoutNewTokenKeepsTheStoredOne()
    {
        const QString sealed = DataProtection::protect(QStringLiteral("kept-token"));
        QSettings().setValue(QStringLiteral("auth/token"), sealed);
        QSettings().setValue(QStringLiteral("auth/phone"), phone);
        m_fake->addRoute(QStringLiteral("/passport/sms/refresh"), FakeService::Access::Open,
                         [](FakeCall &) { return FakeReply::ok(QJsonObject{{"user_id", 5}, {"device_secret", "d2"}}); });
        auto client = attachedClient();
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        client->refreshToken();
        QTRY_COMPARE(signedIn.size(), 1);
        // The opened text is compared, not the sealed one, so the test holds whether the client
        // leaves the value alone or seals the same token again.
        QCOMPARE(DataProtection::unprotect(QSettings().value(QStringLiteral("auth/token")).toString()),
                 QStringLiteral("kept-token"));
        QCOMPARE(signedIn.at(0).at(1).toString(), phone);
    }

    // Each row gives the sign-in data and the object expected in membershipDataReady; an empty
    // second column means no signal at all. A non-empty nested object is handed over alone, while
    // an expiry key at the top level hands over the whole data.
    void membershipSearch_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("membership");
        // The empty object is passed over and the search goes on to vip_expire_at, which selects
        // the whole data, the empty membership included.
        QTest::newRow("empty membership object does not count")
            << QByteArray(R"({"user_id":1,"membership":{},"vip_expire_at":5})")
            << QByteArray(R"({"membership":{},"user_id":1,"vip_expire_at":5})");
        QTest::newRow("vip object with one key")
            << QByteArray(R"({"user_id":1,"vip":{"vip_num":3}})") << QByteArray(R"({"vip_num":3})");
        // Both objects have content, so the choice rests on precedence between the names and not
        // on their order in the reply.
        QTest::newRow("membership wins over member")
            << QByteArray(R"({"user_id":1,"member":{"a":1},"membership":{"b":2}})") << QByteArray(R"({"b":2})");
        // The presence of the key decides, not its value: null counts as well.
        QTest::newRow("null expiry hands the whole data")
            << QByteArray(R"({"user_id":1,"expire_time":null})") << QByteArray(R"({"expire_time":null,"user_id":1})");
        QTest::newRow("none of the keys") << QByteArray(R"({"user_id":1,"points":3})") << QByteArray();
    }

    void membershipSearch()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, membership);
        installSignInReply(QJsonDocument::fromJson(data).object());
        auto client = attachedClient();
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        QSignalSpy members(client.get(), &AuthApi::membershipDataReady);
        // Both lambdas append to one list, which shows the order across two signals; two separate
        // spies could not.
        QStringList order;
        connect(client.get(), &AuthApi::authenticated, this, [&] { order << "authenticated"; });
        connect(client.get(), &AuthApi::membershipDataReady, this, [&] { order << "membership"; });
        client->loginPassword(phone, password, true);
        QTRY_COMPARE(signedIn.size(), 1);
        if (membership.isEmpty()) {
            QCOMPARE(members.size(), 0);
            return;
        }
        // Checked without a further wait, so the membership signal must already be out when the
        // event loop returns from delivering the sign-in.
        QCOMPARE(members.size(), 1);
        // The signal carries a QVariantMap; turning it back into compact JSON gives sorted keys
        // and lets one byte comparison cover all fields.
        QCOMPARE(QJsonDocument(QJsonObject::fromVariantMap(members.at(0).at(0).toMap())).toJson(QJsonDocument::Compact),
                 membership);
        QCOMPARE(order, (QStringList{"authenticated", "membership"}));
    }

    // A stored id is kept from 1 to 128 characters. The rows sit on both sides of each limit, and
    // -1 stands for a key that was never written, as distinct from an empty value.
    void deviceIdRule_data()
    {
        QTest::addColumn<int>("storedLength");
        QTest::addColumn<bool>("kept");
        QTest::newRow("absent") << -1 << false;
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("one character") << 1 << true;
        QTest::newRow("128 characters") << 128 << true;
        QTest::newRow("129 characters") << 129 << false;
    }

    void deviceIdRule()
    {
        QFETCH(int, storedLength);
        QFETCH(bool, kept);
        // A string cannot have a negative length, so -1 is raised to 0 here; the next check then
        // skips the write for that row.
        const QString stored(qMax(storedLength, 0), QLatin1Char('d'));
        if (storedLength >= 0)
            QSettings().setValue(QStringLiteral("auth/device_id"), stored);
        AuthApi client;
        if (kept) {
            QCOMPARE(client.deviceId(), stored);
            return;
        }
        // The length is 7 for "vessin-" plus 36 for a UUID without braces: 32 hex digits and 4
        // hyphens.
        QCOMPARE(client.deviceId().size(), 43);
        QVERIFY(QRegularExpression(QStringLiteral("^vessin-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(client.deviceId())
                    .hasMatch());
        // The new id must be written back, otherwise each start would look like another device.
        // The second client confirms that it picks up the stored id instead of making its own.
        QCOMPARE(QSettings().value(QStringLiteral("auth/device_id")).toString(), client.deviceId());
        AuthApi again;
        QCOMPARE(again.deviceId(), client.deviceId());
    }

    // The value from the environment is taken as it is, blanks and slashes included, whereas
    // setBaseUrl() trims blanks and trailing slashes. cleanup() overwrites the variable, so it
    // does not leak into later tests.
    void baseUrlWrites()
    {
        qputenv("VESSIN_API_BASE_URL", "  http://127.0.0.1:9/api// ");
        AuthApi client;
        QCOMPARE(client.baseUrl(), QStringLiteral("  http://127.0.0.1:9/api// "));
        QSignalSpy changed(&client, &AuthApi::baseUrlChanged);
        // Both inputs have nothing left after trimming and are ignored, so the old URL stays and
        // no signal is sent.
        client.setBaseUrl(QStringLiteral("   "));
        client.setBaseUrl(QStringLiteral("///"));
        QCOMPARE(changed.size(), 0);
        client.setBaseUrl(QStringLiteral(" http://127.0.0.1:9/v1/ "));
        QCOMPARE(client.baseUrl(), QStringLiteral("http://127.0.0.1:9/v1"));
        client.setBaseUrl(QStringLiteral("http://127.0.0.1:9/v1/"));
        QCOMPARE(changed.size(), 1);

        // Attaching a transport later must hand it the URL already set on the client, so the order
        // of setBaseUrl() and setHttpManager() does not matter.
        HttpManager transport;
        client.setHttpManager(&transport);
        QCOMPARE(transport.baseUrl(), QStringLiteral("http://127.0.0.1:9/v1"));
    }

    // With no transport attached, each operation must report failure at once: the spy is read with
    // no event loop in between, and the seven entries must be in call order. Without such a signal
    // a caller would wait for an answer that cannot come.
    void withoutTransportEveryOperationFails()
    {
        AuthApi client;
        // Gives the refresh something to send, so that its failure comes from the missing
        // transport.
        QSettings().setValue(QStringLiteral("auth/token"), QStringLiteral("t"));
        QSignalSpy failed(&client, &AuthApi::requestFailed);
        client.sendCode(phone, QStringLiteral("login"));
        client.sendResetCode(phone);
        client.verifySms(phone, smsCode);
        client.registerAccount(phone, smsCode, password, password);
        client.loginPassword(phone, password);
        client.resetPassword(phone, smsCode, password, password);
        client.refreshToken();
        QCOMPARE(failed.size(), 7);
        QStringList operations;
        for (const QList<QVariant> &arguments : failed) {
            operations << arguments.at(0).toString();
            QCOMPARE(arguments.at(1).toString(), QStringLiteral("网络管理器未初始化"));
        }
        QCOMPARE(operations, (QStringList{"send_code", "send_reset_code", "login_sms", "register", "login_password",
                                          "reset_password", "refresh"}));
    }

    // A start-up refresh still on its way when the user begins a sign-in of
    // their own must not switch the sessions back to the remembered account.
    void lateRefreshAfterANewerSignInIsIgnored_data()
    {
        // The values are the operation names the client reports, so the test can use them both to
        // choose the call and to check the signal.
        QTest::addColumn<QString>("operation");
        QTest::newRow("sign-in by code") << "login_sms";
        QTest::newRow("sign-in by password") << "login_password";
        QTest::newRow("registration") << "register";
    }

    void lateRefreshAfterANewerSignInIsIgnored()
    {
        QFETCH(QString, operation);
        rememberSignIn();
        const QString newerPhone = QStringLiteral("13900000001");
        // Registration needs a number the service does not know yet; the other two sign-ins need
        // an existing account.
        if (operation != QStringLiteral("register"))
            m_fake->state().addAccount(newerPhone, QStringLiteral("other123"), QStringLiteral("135790"));
        // The delay keeps the refresh on its way while the newer sign-in starts, which is the
        // situation under test.
        m_fake->setFault(QStringLiteral("/passport/sms/refresh"), FakeFault::delay(1500));

        auto client = attachedClient();
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        QSignalSpy failed(client.get(), &AuthApi::requestFailed);
        MessageCapture messages;
        client->refreshToken();
        if (operation == QStringLiteral("login_sms"))
            client->verifySms(newerPhone, QStringLiteral("135790"), true);
        else if (operation == QStringLiteral("login_password"))
            client->loginPassword(newerPhone, QStringLiteral("other123"), true);
        else
            client->registerAccount(newerPhone, m_fake->state().defaultSmsCode, QStringLiteral("newpass1"),
                                    QStringLiteral("newpass1"));

        // Whichever reply comes first, only the newer sign-in counts.
        const QString ignored = QStringLiteral("[Auth] 已忽略登录状态刷新的回复：用户已开始新的登录 #");
        // Waiting for the log line proves that the refresh reply did arrive and was dropped;
        // counting sign-ins alone could pass before it came. The limit of 15 seconds leaves ample
        // room over the 1.5 second delay.
        QTRY_COMPARE_WITH_TIMEOUT(messages.matching(ignored).size(), 1, 15000);
        QTRY_COMPARE(signedIn.size(), 1);
        QVERIFY(m_fake->requestsTo(QStringLiteral("/passport/sms/refresh")).size() == 1);
        QCOMPARE(signedIn.at(0).at(0).toString(), operation);
        QCOMPARE(signedIn.at(0).at(1).toString(), newerPhone);
        QCOMPARE(failed.size(), 0);
        // The settings must belong to the newer account as well: a late refresh that wrote its
        // token would bring the old account back at the next start.
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("auth/phone")).toString(), newerPhone);
        QCOMPARE(DataProtection::unprotect(settings.value(QStringLiteral("auth/token")).toString()),
                 signedIn.at(0).at(4).toString());
    }

    // The counterpart of the test above: asking for a code is no sign-in and must not displace the
    // refresh. The 300 ms delay makes sure the code request goes out while the refresh is still
    // pending.
    void refreshWithoutANewerSignInStillCounts()
    {
        rememberSignIn();
        m_fake->setFault(QStringLiteral("/passport/sms/refresh"), FakeFault::delay(300));
        auto client = attachedClient();
        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        client->refreshToken();
        client->sendCode(phone, QStringLiteral("login")); // not a sign-in
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(signedIn.at(0).at(0).toString(), QStringLiteral("refresh"));
    }

    // Of the sign-ins the user begins, and of the password resets, only the
    // latest counts: the reply to one given up before it is dropped, whichever
    // comes first. The dialog matches replies by operation alone.
    void earlierRequestOfTheSameKindIsDropped_data()
    {
        // first and second are names for begin(), outcomes lists the signals expected from the
        // client, and dropped is the operation in the log line of the ignored reply, empty when
        // both count.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QString>("dropped");
        QTest::newRow("wrong password, then the right one")
            << "wrong password" << "password" << QStringList{"authenticated login_password"} << "login_password";
        // The newer request wins even when it fails: the good sign-in given up before it is
        // neither announced nor stored.
        QTest::newRow("right password, then a wrong code")
            << "password" << "wrong code" << QStringList{"failed login_sms"} << "login_password";
        QTest::newRow("registration, then a password sign-in")
            << "registration" << "password" << QStringList{"authenticated login_password"} << "register";
        QTest::newRow("reset with a wrong code, then a good one")
            << "reset with a wrong code" << "reset" << QStringList{"reset"} << "reset_password";
        // Sign-ins and resets are tracked apart, so neither displaces the other and two outcomes
        // are expected.
        QTest::newRow("a sign-in and a reset both count")
            << "password" << "reset" << QStringList{"authenticated login_password", "reset"} << QString();
    }

    void earlierRequestOfTheSameKindIsDropped()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, outcomes);
        QFETCH(QString, dropped);
        auto client = attachedClient();
        QStringList seen;
        connect(client.get(), &AuthApi::authenticated, this,
                [&](const QString &operation) { seen << QStringLiteral("authenticated ") + operation; });
        connect(client.get(), &AuthApi::requestFailed, this,
                [&](const QString &operation) { seen << QStringLiteral("failed ") + operation; });
        connect(client.get(), &AuthApi::passwordResetSucceeded, this, [&] { seen << QStringLiteral("reset"); });
        MessageCapture messages;

        // The first reply comes after the second request went out, and before its reply.
        m_fake->setFault(pathOf(first), FakeFault::delay(1500));
        begin(client.get(), first);
        // The first request must have reached the fake under its own delay before the faults
        // change. In some rows both requests use the same path, for example both password
        // sign-ins, and the second delay would otherwise apply to the first as well.
        QVERIFY(waitForRequests(1));
        m_fake->clearFaults();
        m_fake->setFault(pathOf(second), FakeFault::delay(3000));
        begin(client.get(), second);

        const QString droppedLine = QStringLiteral("[Auth] 已忽略被新请求取代的回复 operation=");
        // Each reply ends either as a signal or as a dropped line. Wrong password then right one
        // gives 1 + 1 = 2; sign-in then reset gives 2 + 0 = 2.
        const int expected = outcomes.size() + (dropped.isEmpty() ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size() + messages.matching(droppedLine).size(), expected, 15000);
        // A short extra wait gives a surplus signal the chance to show up before the counts are
        // checked.
        QTest::qWait(100);
        // Sets are compared because the order of the outcomes is left open; the size check after
        // it catches a signal sent twice, which a set would hide.
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()), QSet<QString>(outcomes.begin(), outcomes.end()));
        QCOMPARE(seen.size(), outcomes.size());
        // The operation name and the " #" behind it are matched too, so the line must name the
        // request that was given up and not the newer one.
        if (!dropped.isEmpty())
            QCOMPARE(messages.matching(droppedLine + dropped + QStringLiteral(" #")).size(), 1);
        // A dropped sign-in stores nothing either.
        QCOMPARE(QSettings().contains(QStringLiteral("auth/token")), seen.contains(QStringLiteral("authenticated login_password")));
    }

    // The configuration folder turns read-only after the key was made: the
    // sign-in stands, and the lost write is reported.
    void unwritableSettingsFolderIsReported()
    {
        const QString folder = QFileInfo(QSettings().fileName()).absolutePath();
        // The key must exist before the folder is locked. Otherwise sealing would have to create
        // it there, and the test would meet a different failure from the lost settings write.
        QVERIFY(!DataProtection::protect(QStringLiteral("makes the key")).isEmpty());
        auto client = attachedClient();
        // The immutable flag stops changes to the folder even for root, which plain permissions do
        // not. execute() also returns a non-zero value when chattr cannot be started, so a system
        // without it skips the test too.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
            QSKIP("the configuration folder cannot be made read-only here (chattr +i failed; needs root on ext4 or "
                  "a file system that keeps the immutable flag)");
        // The guard unlocks the folder on each early return, such as a failed comparison or an
        // exception. A folder left immutable would break the following tests, which clear and
        // write the same settings.
        const auto makeWritable = [&] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder}); };
        auto writableAtTheEnd = qScopeGuard(makeWritable);

        QSignalSpy signedIn(client.get(), &AuthApi::authenticated);
        QSignalSpy failed(client.get(), &AuthApi::requestFailed);
        QSignalSpy warned(GlobalData::instance(), &GlobalData::storageWarningChanged);
        MessageCapture messages;
        client->loginPassword(phone, password, true);
        QTRY_COMPARE(signedIn.size(), 1);
        QVERIFY(signedIn.at(0).at(2).toInt() > 0);
        QCOMPARE(failed.size(), 0);
        // The window is told too, before the sign-in is announced.
        QCOMPARE(warned.size(), 1);
        QCOMPARE(GlobalData::instance()->storageWarning(), QStringLiteral("登录信息无法保存，下次启动需要重新登录"));
        // Comparing the whole list shows that the failed write is logged exactly once and that the
        // client logs nothing else under this tag.
        QCOMPARE(messages.matching(QStringLiteral("[Auth]")),
                 QStringList{QStringLiteral("[Auth] 登录信息保存失败，下次启动需要重新登录 path=%1 status=AccessError")
                                 .arg(QSettings().fileName())});
        // Either the file was never created or it holds no token; both mean that nothing was
        // saved.
        QFile stored(QSettings().fileName());
        QVERIFY(!stored.open(QIODevice::ReadOnly) || !stored.readAll().contains("token="));

        // Writable again: the next sign-in is stored and nothing is reported.
        makeWritable();
        // The folder has just been unlocked by hand, so the guard need not run chattr a second
        // time.
        writableAtTheEnd.dismiss();
        client->loginPassword(phone, password, true);
        QTRY_COMPARE(signedIn.size(), 2);
        // The capture and the spy still hold the first sign-in's entries, so a count of 1 means
        // the second one added none.
        QCOMPARE(messages.matching(QStringLiteral("[Auth]")).size(), 1);
        QCOMPARE(warned.size(), 1);
        QVERIFY(settingsFileText().contains(QStringLiteral("token=")));
    }

    // A damaged key file costs the remembered sign-in once: the key is replaced
    // with a warning, the user is told, and the next sign-in is remembered again.
    void damagedKeyFileIsReplacedAndTheNextSignInRemembered()
    {
        rememberSignIn();
        // Seven bytes is shorter than the 32-byte key files used further down, so the file cannot
        // serve as a key.
        QVERIFY(QFile::resize(DataProtection::keyFilePath(), 7));
        MessageCapture messages;

        auto nextRun = attachedClient();
        QSignalSpy signedIn(nextRun.get(), &AuthApi::authenticated);
        nextRun->refreshToken(); // the stored token can no longer be opened: nothing to send
        // Read straight after the call, so both warnings must come from within refreshToken()
        // itself. Their order follows the cause: first the key is found unusable, then the token
        // sealed with it is lost.
        const QStringList warnings = messages.lines(QtWarningMsg);
        QCOMPARE(warnings.size(), 2);
        QVERIFY(warnings.at(0).startsWith(QStringLiteral("[Auth] 凭据保护密钥无法使用")));
        QCOMPARE(warnings.at(1), lostSignInLine());
        QVERIFY(GlobalData::instance()->storageWarnings().contains(lostSignInWarning));
        // This token is sealed with the replacement key, which is what allows the third client to
        // renew it below.
        nextRun->loginPassword(phone, password, true);
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(m_fake->requestsTo(QStringLiteral("/passport/sms/refresh")).size(), 0);

        auto runAfter = attachedClient();
        QSignalSpy renewed(runAfter.get(), &AuthApi::authenticated);
        runAfter->refreshToken();
        QTRY_COMPARE(renewed.size(), 1);
        QCOMPARE(renewed.at(0).at(0).toString(), QStringLiteral("refresh"));
        // The total for the whole test is one refresh: none from the client with the damaged key,
        // one from the client after it.
        QCOMPARE(m_fake->requestsTo(QStringLiteral("/passport/sms/refresh")).size(), 1);
        // No warning beyond the first two, so the replaced key is accepted silently from then on.
        QCOMPARE(messages.lines(QtWarningMsg).size(), 2);
    }

    void keyThatNoLongerOpensTheSignInIsTold_data()
    {
        // Three ways to lose the key that sealed the token; all must end in the same log line and
        // the same warning.
        QTest::addColumn<QString>("change");
        QTest::newRow("replaced by another key") << "replaced";
        QTest::newRow("removed") << "removed";
        QTest::newRow("a link to a file of the right size") << "link";
    }

    // The remembered token can no longer be opened: nothing is sent, the log
    // names the key and the window hears that the sign-in is lost.
    void keyThatNoLongerOpensTheSignInIsTold()
    {
        QFETCH(QString, change);
        rememberSignIn();
        const QString key = DataProtection::keyFilePath();
        // Right in length but not the key the token was sealed with, so it is opening the token
        // that fails.
        const QByteArray otherKey(32, 'k');
        QVERIFY(QFile::remove(key));
        // The next test finds a key it can use again.
        auto noKeyAtTheEnd = qScopeGuard([&] { QFile::remove(key); });
        if (change == QLatin1String("replaced"))
            QVERIFY(TestEnvironment::writeFile(key, otherKey));
        // The other key lies under a neighbouring name and the key path becomes a link to it. The
        // real file had to be removed first, because QFile::link() does not replace an existing
        // one.
        if (change == QLatin1String("link")) {
            QVERIFY(TestEnvironment::writeFile(key + QStringLiteral(".elsewhere"), otherKey));
            QVERIFY(QFile::link(key + QStringLiteral(".elsewhere"), key));
        }
        GlobalData *store = GlobalData::instance();
        // Created after the key was changed, so it captures just what the new client reports.
        MessageCapture messages;

        auto nextRun = attachedClient();
        QSignalSpy signedIn(nextRun.get(), &AuthApi::authenticated);
        nextRun->refreshToken();
        // Other warnings about the key may stand beside this one, so the line is searched for and
        // not compared with the whole list. On failure the captured warnings are printed.
        QVERIFY2(messages.lines(QtWarningMsg).contains(lostSignInLine()),
                 qPrintable(messages.lines(QtWarningMsg).join('\n')));
        QVERIFY(store->storageWarnings().contains(lostSignInWarning));
        // The sign-in after it is the first request: no refresh went before it.
        nextRun->loginPassword(phone, password, true);
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(signedIn.at(0).at(0).toString(), QStringLiteral("login_password"));
        QCOMPARE(m_fake->requestsTo(QStringLiteral("/passport/sms/refresh")).size(), 0);
        // The store lives through the whole process and may already hold this text from an earlier
        // row or test; the same warning must not be listed twice.
        QCOMPARE(store->storageWarnings().count(lostSignInWarning), 1);
    }

    void foreignAndRepeatedRepliesAreIgnored()
    {
        auto client = attachedClient();
        QSignalSpy sent(client.get(), &AuthApi::codeSent);
        QSignalSpy failed(client.get(), &AuthApi::requestFailed);
        // Sent through the shared transport past the client, under an operation name the client
        // uses itself. Since the client must stay silent, it has to recognise its replies by
        // request and not by operation name.
        const quint64 foreign = m_http->postJson(QStringLiteral("send_code"), QStringLiteral("/passport/sms/send"),
                                                 R"({"phone":"1","scene":"login"})", 0, false, false);
        QVERIFY(foreign > 0);
        QVERIFY(waitForRequests(1));
        // waitForRequests() shows that the fake got the request; this pause lets the reply travel
        // back so that a wrong reaction could appear.
        QTest::qWait(200);
        QCOMPARE(sent.size() + failed.size(), 0);
    }
};

// Runs on a QCoreApplication, which supplies the event loop that network replies, spies and timed
// waits need, without a display. The moc file is included after it because the Q_OBJECT class is
// defined in this source and not in a header.
QTEST_GUILESS_MAIN(AuthApiTest)
#include "tst_authapi.moc"
