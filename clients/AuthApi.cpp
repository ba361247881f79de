#include "AuthApi.h"

#include "clients/ServiceJson.h"
#include "core/GlobalData.h"
#include "core/HttpManager.h"
#include "core/SettingsLocation.h"
#include "platform/DataProtection.h"

#include <QJsonDocument>
#include <QMetaEnum>
#include <QtDebug>
#include <QUuid>

namespace {

constexpr int maximumDeviceIdLength = 128;

const QString kSignInNotKept = QStringLiteral("登录信息无法保存，下次启动需要重新登录");
const QString kSignInLost = QStringLiteral("已保存的登录信息无法读取，请重新登录");

QString newDeviceId()
{
    return QStringLiteral("vessin-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

GlobalData *store()
{
    return GlobalData::instance();
}

// The membership map of a sign-in reply: an object under one of the member
// keys, else the whole data when it carries one of the expiry keys.
QVariantMap findMembership(const QJsonObject &data)
{
    for (const char *key : {"membership", "member", "vip"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (value.isObject() && !value.toObject().isEmpty())
            return value.toObject().toVariantMap();
    }
    for (const char *key : {"vip_expire_at", "expire_at", "end_time", "valid_until", "expire_time"}) {
        if (data.contains(QLatin1String(key)))
            return data.toVariantMap();
    }
    return {};
}

} // namespace

AuthApi::AuthApi(QObject *parent)
    : QObject(parent)
{
    m_deviceId = m_settings.value(store()->settingsDeviceIdKey()).toString();
    if (m_deviceId.isEmpty() || m_deviceId.size() > maximumDeviceIdLength) {
        m_deviceId = newDeviceId();
        m_settings.setValue(store()->settingsDeviceIdKey(), m_deviceId);
    }
}

QString AuthApi::baseUrl() const
{
    return m_baseUrl.value();
}

void AuthApi::setBaseUrl(const QString &url)
{
    if (!m_baseUrl.set(url))
        return;
    Q_EMIT baseUrlChanged();
    if (HttpManager *manager = m_transport.manager())
        manager->setBaseUrl(m_baseUrl.value());
}

QString AuthApi::deviceId() const
{
    return m_deviceId;
}

bool AuthApi::autoLoginEnabled() const
{
    return m_settings.value(store()->settingsAutoLoginKey(), true).toBool();
}

void AuthApi::setAutoLoginEnabled(bool enabled)
{
    if (enabled == autoLoginEnabled())
        return;
    m_settings.setValue(store()->settingsAutoLoginKey(), enabled);
    if (!enabled)
        clearSession();
    Q_EMIT autoLoginEnabledChanged();
}

void AuthApi::setHttpManager(HttpManager *manager)
{
    if (!m_transport.attach(manager, this, &AuthApi::handleResponse))
        return;
    manager->setDeviceId(m_deviceId);
    manager->setBaseUrl(m_baseUrl.value());
}

void AuthApi::sendCode(const QString &phone, const QString &scene)
{
    const QString sent = scene == store()->smsSceneRegister() ? store()->smsSceneRegister() : store()->smsSceneLogin();
    const QJsonObject body{{QStringLiteral("phone"), phone.trimmed()}, {QStringLiteral("scene"), sent}};
    send(store()->operationSendCode(), store()->passportSmsSendPath(), body, false, phone, sent);
}

void AuthApi::sendResetCode(const QString &phone)
{
    const QJsonObject body{{QStringLiteral("phone"), phone.trimmed()}};
    send(store()->operationSendResetCode(), store()->passportResetPasswordSendPath(), body, false, phone,
         store()->smsSceneReset());
}

void AuthApi::verifySms(const QString &phone, const QString &code, bool rememberMe)
{
    const QJsonObject body{{QStringLiteral("code"), code.trimmed()},
                           {QStringLiteral("phone"), phone.trimmed()},
                           {QStringLiteral("remember_me"), rememberMe}};
    sendSignIn(store()->operationLoginSms(), store()->passportSmsVerifyPath(), body, phone);
}

void AuthApi::registerAccount(const QString &phone, const QString &code, const QString &password,
                              const QString &passwordConfirm, const QString &verifyCode)
{
    const QJsonObject body{{QStringLiteral("code"), code.trimmed()},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("password_confirm"), passwordConfirm},
                           {QStringLiteral("phone"), phone.trimmed()},
                           {QStringLiteral("verify_code"), verifyCode}};
    sendSignIn(store()->operationRegister(), store()->passportSmsRegisterPath(), body, phone);
}

void AuthApi::loginPassword(const QString &phone, const QString &password, bool rememberMe)
{
    const QJsonObject body{{QStringLiteral("password"), password},
                           {QStringLiteral("phone"), phone.trimmed()},
                           {QStringLiteral("remember_me"), rememberMe}};
    sendSignIn(store()->operationLoginPassword(), store()->passportSmsLoginPath(), body, phone);
}

void AuthApi::resetPassword(const QString &phone, const QString &code, const QString &password,
                            const QString &passwordConfirm)
{
    const QJsonObject body{{QStringLiteral("code"), code.trimmed()},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("password_confirm"), passwordConfirm},
                           {QStringLiteral("phone"), phone.trimmed()}};
    ++m_resetsBegun;
    send(store()->operationResetPassword(), store()->passportResetPasswordPath(), body, false, phone, QString());
}

void AuthApi::refreshToken()
{
    if (!autoLoginEnabled())
        return;
    const QString stored = m_settings.value(store()->settingsTokenKey()).toString();
    if (stored.isEmpty())
        return;
    const QString token = DataProtection::unprotect(stored);
    if (token.isEmpty()) {
        reportLostSignIn();
        return;
    }
    const QString phone = m_settings.value(store()->settingsPhoneKey()).toString();
    send(store()->operationRefresh(), store()->passportSmsRefreshPath(), QJsonObject{{QStringLiteral("token"), token}},
         true, phone, QString());
}

void AuthApi::clearSession()
{
    m_settings.remove(store()->settingsTokenKey());
    m_settings.remove(store()->settingsDeviceSecretKey());
    m_settings.remove(store()->settingsPhoneKey());
}

void AuthApi::send(const QString &operation, const QString &path, const QJsonObject &body, bool withDeviceId,
                   const QString &phone, const QString &scene)
{
    HttpManager *manager = m_transport.manager();
    if (!manager) {
        Q_EMIT requestFailed(operation, QStringLiteral("网络管理器未初始化"));
        return;
    }
    const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const quint64 id = manager->postJson(operation, path, text, 0, false, withDeviceId);
    m_pending.insert(id, RequestMeta{phone.trimmed(), scene, begunOfKind(operation)});
}

void AuthApi::sendSignIn(const QString &operation, const QString &path, const QJsonObject &body, const QString &phone)
{
    ++m_signInsBegun;
    send(operation, path, body, true, phone, QString());
}

// The sign-ins (the start-up refresh among them) are one kind, password
// resets another; code requests are not counted and stay at 0.
quint64 AuthApi::begunOfKind(const QString &operation) const
{
    if (operation == store()->operationResetPassword())
        return m_resetsBegun;
    if (operation == store()->operationRefresh() || operation == store()->operationLoginSms()
        || operation == store()->operationLoginPassword() || operation == store()->operationRegister())
        return m_signInsBegun;
    return 0;
}

// Only the latest request of its kind that the user began still counts. The
// dialog tells replies apart by operation alone, so the reply to a request it
// gave up would be taken for the reply to the one it waits for; and a late
// start-up refresh would switch every session back to the remembered account
// under the user's hands.
bool AuthApi::isOvertaken(quint64 requestId, const QString &operation, const RequestMeta &meta) const
{
    if (meta.begunOfItsKind == begunOfKind(operation))
        return false;
    if (operation == store()->operationRefresh())
        qInfo().noquote() << QStringLiteral("[Auth] 已忽略登录状态刷新的回复：用户已开始新的登录 #%1").arg(requestId);
    else
        qInfo().noquote() << QStringLiteral("[Auth] 已忽略被新请求取代的回复 operation=%1 #%2").arg(operation).arg(requestId);
    return true;
}

void AuthApi::handleResponse(quint64 requestId, const QString &operation, bool success, int,
                             const QVariantMap &response, const QString &errorMessage)
{
    const auto found = m_pending.find(requestId);
    if (found == m_pending.end())
        return;
    const RequestMeta meta = found.value();
    m_pending.erase(found);
    if (isOvertaken(requestId, operation, meta))
        return;

    if (!success) {
        Q_EMIT requestFailed(operation, errorMessage.isEmpty() ? QStringLiteral("请求失败") : errorMessage);
        return;
    }
    if (operation == store()->operationSendCode() || operation == store()->operationSendResetCode()) {
        Q_EMIT codeSent(meta.scene);
        return;
    }
    if (operation == store()->operationResetPassword()) {
        Q_EMIT passwordResetSucceeded(meta.phone);
        return;
    }
    handleSignIn(operation, meta, response);
}

void AuthApi::handleSignIn(const QString &operation, const RequestMeta &meta, const QVariantMap &response)
{
    const QJsonObject data = QJsonObject::fromVariantMap(response).value(QStringLiteral("data")).toObject();
    const int userId = ServiceJson::wholeNumber(data.value(QStringLiteral("user_id")));
    // A reply that names nobody is not a sign-in: storing its credentials or
    // announcing it would show a signed-in dialog with no account behind it.
    if (userId < 1) {
        Q_EMIT requestFailed(operation, QStringLiteral("服务器返回数据格式错误"));
        return;
    }

    const QString phone = meta.phone.isEmpty() ? m_settings.value(store()->settingsPhoneKey()).toString() : meta.phone;
    saveSession(phone, data);
    Q_EMIT authenticated(operation, phone, userId, ServiceJson::text(data.value(QStringLiteral("device_secret"))),
                         ServiceJson::text(data.value(QStringLiteral("token"))),
                         ServiceJson::wholeNumber(data.value(QStringLiteral("points"))),
                         ServiceJson::wholeNumber(data.value(QStringLiteral("vip_num"))));

    const QVariantMap membership = findMembership(data);
    if (!membership.isEmpty())
        Q_EMIT membershipDataReady(membership);
}

void AuthApi::saveSession(const QString &phone, const QJsonObject &data)
{
    if (!autoLoginEnabled()) {
        clearSession();
        return;
    }
    // A settings object of its own: QSettings keeps the first error it ever met,
    // so only a fresh one tells whether this write reached the disk.
    QSettings settings;
    const QString deviceSecret = ServiceJson::text(data.value(QStringLiteral("device_secret")));
    const QString token = ServiceJson::text(data.value(QStringLiteral("token")));
    // The settings of a run whose settings place was refused are not kept.
    bool kept = SettingsLocation::isPersistent();
    if (!deviceSecret.isEmpty()) {
        const QString sealed = DataProtection::protect(deviceSecret);
        kept = kept && !sealed.isEmpty();
        if (!sealed.isEmpty())
            settings.setValue(store()->settingsDeviceSecretKey(), sealed);
    }
    if (!token.isEmpty()) {
        const QString sealed = DataProtection::protect(token);
        kept = kept && !sealed.isEmpty();
        if (!sealed.isEmpty())
            settings.setValue(store()->settingsTokenKey(), sealed);
    }
    if (!phone.isEmpty())
        settings.setValue(store()->settingsPhoneKey(), phone);
    settings.sync();
    // The service may already have revoked the token this write replaces, so
    // the next start will not find a usable sign-in.
    if (settings.status() != QSettings::NoError) {
        kept = false;
        qWarning().noquote() << QStringLiteral("[Auth] 登录信息保存失败，下次启动需要重新登录 path=%1 status=%2")
                                    .arg(settings.fileName(),
                                         QLatin1String(QMetaEnum::fromType<QSettings::Status>().valueToKey(
                                             settings.status())));
    }
    // The log alone would leave the user wondering at the next start.
    if (!kept)
        store()->warnAboutStorage(kSignInNotKept);
}

// The remembered sign-in cannot be opened any more (its key was replaced, is
// damaged or may not be used): the user starts signed out and is told why.
void AuthApi::reportLostSignIn()
{
    qWarning().noquote() << QStringLiteral("[Auth] 已保存的登录信息无法解开，需要重新登录 key=%1")
                                .arg(DataProtection::keyFilePath());
    store()->warnAboutStorage(kSignInLost);
}
