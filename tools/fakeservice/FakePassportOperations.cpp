// Passport: SMS codes, sign-in by code or password, registration, password
// reset and token refresh. Sign-ins issue a token and a device secret bound to
// the request's X-Device-Id.
#include "fakeservice/FakeOperations.h"
#include "fakeservice/FakeService.h"

#include <QRegularExpression>

namespace {

// Both limits are inclusive: passwordProblem accepts sizes 6 and 32 and refuses 5 and 33.
// QString::size counts UTF-16 units, so a character outside the basic plane counts as two.
constexpr int minimumPasswordLength = 6;
constexpr int maximumPasswordLength = 32;

bool isPhone(const QString &phone)
{
    // Matches 11 digits with a leading 1. Being static, the pattern is built on the first call and
    // reused afterwards.
    static const QRegularExpression pattern(QStringLiteral("^1\\d{10}$"));
    return pattern.match(phone).hasMatch();
}

bool hasTexts(const FakeCall &call, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (!call.hasText(key))
            return false;
    }
    return true;
}

// The data shared by the replies that hand out a session: both kinds of sign-in, registration and
// refresh.
QJsonObject signInData(const FakeAccount &account, const FakeSession &session)
{
    QJsonObject data{
        {QStringLiteral("user_id"), account.userId},
        {QStringLiteral("points"), account.points},
        {QStringLiteral("vip_num"), account.vipNum},
        {QStringLiteral("device_secret"), session.deviceSecret},
        {QStringLiteral("token"), session.token},
    };
    // An account without membership data gets no membership key at all, rather than an empty
    // object.
    if (!account.membership.isEmpty())
        data.insert(QStringLiteral("membership"), account.membership);
    return data;
}

// Checks nothing itself: callers must have verified the credentials and, for an existing account,
// refused a disabled one first.
FakeReply signIn(FakeCall &call, const FakeAccount &account)
{
    const FakeSession session = call.state.issueSession(account.userId, call.deviceId());
    return FakeReply::ok(signInData(account, session));
}

// The failure text for a new password, or an empty text when it is acceptable.
QString passwordProblem(const QString &password, const QString &confirmation)
{
    if (password.size() < minimumPasswordLength)
        return QStringLiteral("password too short");
    if (password.size() > maximumPasswordLength)
        return QStringLiteral("password too long");
    if (password != confirmation)
        return QStringLiteral("password mismatch");
    return {};
}

// The scene decides what the phone lookup must find: login needs an existing, enabled account,
// register needs a phone without one.
FakeReply sendCode(FakeCall &call)
{
    const QString phone = call.text(QStringLiteral("phone"));
    const QString scene = call.text(QStringLiteral("scene"));
    if (!isPhone(phone) || (scene != QLatin1String("login") && scene != QLatin1String("register")))
        return FakeReply::failure(QStringLiteral("bad request"));
    const FakeAccount *account = call.state.accountByPhone(phone);
    if (scene == QLatin1String("login") && !account)
        return FakeReply::failure(QStringLiteral("not registered"));
    // The previous check has returned for a missing account, so the pointer is non-null here in
    // the login scene.
    if (scene == QLatin1String("login") && account->disabled)
        return FakeReply::failure(QStringLiteral("account disabled"));
    if (scene == QLatin1String("register") && account)
        return FakeReply::failure(QStringLiteral("phone already registered"));
    // The verifying handlers compare with smsCodeFor as well, so it must give the same code for a
    // phone on both calls.
    call.state.sentCodes.insert(phone, call.state.smsCodeFor(phone));
    return FakeReply::ok();
}

// Takes no scene and does not look at the disabled flag: a disabled account can get a code here
// but is still refused by the sign-in handlers and refresh.
FakeReply sendResetCode(FakeCall &call)
{
    const QString phone = call.text(QStringLiteral("phone"));
    if (!isPhone(phone))
        return FakeReply::failure(QStringLiteral("bad request"));
    if (!call.state.accountByPhone(phone))
        return FakeReply::failure(QStringLiteral("not registered"));
    call.state.sentCodes.insert(phone, call.state.smsCodeFor(phone));
    return FakeReply::ok();
}

// Checks run in the order registration, disabled flag, code, so a disabled account is reported as
// such even when the code is wrong. The phone's format needs no check, as a phone without an
// account is refused anyway.
FakeReply loginBySms(FakeCall &call)
{
    if (!hasTexts(call, {QStringLiteral("code"), QStringLiteral("phone")}))
        return FakeReply::failure(QStringLiteral("bad request"));
    const QString phone = call.text(QStringLiteral("phone"));
    const FakeAccount *account = call.state.accountByPhone(phone);
    if (!account)
        return FakeReply::failure(QStringLiteral("not registered"));
    if (account->disabled)
        return FakeReply::failure(QStringLiteral("account disabled"));
    if (call.text(QStringLiteral("code")) != call.state.smsCodeFor(phone))
        return FakeReply::failure(QStringLiteral("verify failed"));
    return signIn(call, *account);
}

// Every check comes before addAccount, so a refused registration leaves no account behind and can
// be repeated with the same phone.
FakeReply registerAccount(FakeCall &call)
{
    if (!hasTexts(call, {QStringLiteral("code"), QStringLiteral("password"),
                         QStringLiteral("password_confirm"), QStringLiteral("phone")}))
        return FakeReply::failure(QStringLiteral("bad request"));
    const QString phone = call.text(QStringLiteral("phone"));
    if (!isPhone(phone))
        return FakeReply::failure(QStringLiteral("bad request"));
    if (call.state.accountByPhone(phone))
        return FakeReply::failure(QStringLiteral("phone already registered"));
    if (call.text(QStringLiteral("code")) != call.state.smsCodeFor(phone))
        return FakeReply::failure(QStringLiteral("verify failed"));
    const QString password = call.text(QStringLiteral("password"));
    const QString problem = passwordProblem(password, call.text(QStringLiteral("password_confirm")));
    if (!problem.isEmpty())
        return FakeReply::failure(problem);
    // The verify_code key carries the invite code; the SMS code is in code. It is optional: an
    // empty text passes, but a code that is not in inviteCodes refuses the whole registration.
    const QString inviteCode = call.text(QStringLiteral("verify_code"));
    if (!inviteCode.isEmpty() && !call.state.inviteCodes.contains(inviteCode))
        return FakeReply::failure(QStringLiteral("invite bind failed"));
    const FakeAccount account = call.state.addAccount(phone, password, QString());
    return signIn(call, account);
}

FakeReply loginByPassword(FakeCall &call)
{
    if (!hasTexts(call, {QStringLiteral("password"), QStringLiteral("phone")}))
        return FakeReply::failure(QStringLiteral("bad request"));
    const FakeAccount *account = call.state.accountByPhone(call.text(QStringLiteral("phone")));
    // An unknown phone and a wrong password give the same reply, and the disabled flag is reported
    // only once the password matches, unlike in loginBySms.
    if (!account || account->password != call.text(QStringLiteral("password")))
        return FakeReply::failure(QStringLiteral("invalid credentials"));
    if (account->disabled)
        return FakeReply::failure(QStringLiteral("account disabled"));
    return signIn(call, *account);
}

// Issues no session: the reply carries no data, and the client signs in separately with the new
// password.
FakeReply resetPassword(FakeCall &call)
{
    if (!hasTexts(call, {QStringLiteral("code"), QStringLiteral("password"),
                         QStringLiteral("password_confirm"), QStringLiteral("phone")}))
        return FakeReply::failure(QStringLiteral("bad request"));
    const QString phone = call.text(QStringLiteral("phone"));
    // Non-const, because the new password is written through this pointer straight into the
    // account held by the state.
    FakeAccount *account = call.state.accountByPhone(phone);
    if (!account)
        return FakeReply::failure(QStringLiteral("not registered"));
    if (call.text(QStringLiteral("code")) != call.state.smsCodeFor(phone))
        return FakeReply::failure(QStringLiteral("verify failed"));
    const QString password = call.text(QStringLiteral("password"));
    const QString problem = passwordProblem(password, call.text(QStringLiteral("password_confirm")));
    if (!problem.isEmpty())
        return FakeReply::failure(problem);
    account->password = password;
    return FakeReply::ok();
}

// A refresh replaces the session: a new token and a new device secret.
FakeReply refresh(FakeCall &call)
{
    const QString token = call.text(QStringLiteral("token"));
    const FakeSession *session = token.isEmpty() ? nullptr : call.state.sessionByToken(token);
    if (!session)
        return FakeReply::failure(QStringLiteral("invalid token"));
    const FakeAccount *account = call.state.accountById(session->userId);
    if (!account)
        return FakeReply::failure(QStringLiteral("invalid token"));
    if (account->disabled)
        return FakeReply::failure(QStringLiteral("account disabled"));
    // Copied before revokeToken, since account and session point into the state and the session
    // may be gone after that call.
    const FakeAccount current = *account;
    // The request's own device id wins; a call without one keeps the id that the old session was
    // bound to.
    const QString deviceId = call.deviceId().isEmpty() ? session->deviceId : call.deviceId();
    call.state.revokeToken(token);
    const FakeSession renewed = call.state.issueSession(current.userId, deviceId);
    return FakeReply::ok(signInData(current, renewed));
}

} // namespace

namespace FakeOperations {

// Open access suits callers that hold no valid session yet; refresh checks the token from the body
// itself. Mind the paths: verify is the sign-in by SMS code, login the one by password.
void registerPassport(FakeService &service)
{
    using Access = FakeService::Access;
    service.addRoute(QStringLiteral("/passport/sms/send"), Access::Open, sendCode);
    service.addRoute(QStringLiteral("/passport/sms/appresetpassword/send"), Access::Open, sendResetCode);
    service.addRoute(QStringLiteral("/passport/sms/verify"), Access::Open, loginBySms);
    service.addRoute(QStringLiteral("/passport/sms/register"), Access::Open, registerAccount);
    service.addRoute(QStringLiteral("/passport/sms/login"), Access::Open, loginByPassword);
    service.addRoute(QStringLiteral("/passport/sms/appresetpassword"), Access::Open, resetPassword);
    service.addRoute(QStringLiteral("/passport/sms/refresh"), Access::Open, refresh);
}

} // namespace FakeOperations
