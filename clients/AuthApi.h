/*
 * Turns passport calls into JSON POSTs and their replies into signals. Each request goes through
 * send(), which files a RequestMeta under the id the HTTP manager returned; handleResponse() takes
 * that entry out again, drops a reply that a newer request has overtaken and reports the others. A
 * sign-in reply is stored by saveSession() before authenticated is emitted. setHttpManager() has
 * to come before the first request, because without a manager a request ends in requestFailed.
 */
#pragma once

#include "core/HttpManagerLink.h"
#include "core/ServiceBaseUrl.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariantMap>

// Client of the service's passport: SMS codes, sign-in by code or password,
// registration, password reset, token refresh, and the device identity and
// remembered sign-in kept in the settings store.
class AuthApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(QString deviceId READ deviceId CONSTANT)
    Q_PROPERTY(bool autoLoginEnabled READ autoLoginEnabled WRITE setAutoLoginEnabled NOTIFY autoLoginEnabledChanged)

public:
    struct RequestMeta
    {
        QString phone;
        // Given back by codeSent so the receiver knows which code was sent; empty for requests
        // that are not code requests.
        QString scene;
        // How many requests of its kind (sign-ins, password resets) the user
        // had begun when the request was sent.
        quint64 begunOfItsKind = 0;
    };

    explicit AuthApi(QObject *parent = nullptr);

    QString baseUrl() const;
    void setBaseUrl(const QString &url);
    QString deviceId() const;
    bool autoLoginEnabled() const;

    void setHttpManager(HttpManager *manager);

    Q_INVOKABLE void sendCode(const QString &phone, const QString &scene);
    Q_INVOKABLE void sendResetCode(const QString &phone);
    Q_INVOKABLE void verifySms(const QString &phone, const QString &code, bool rememberMe = false);
    Q_INVOKABLE void registerAccount(const QString &phone, const QString &code, const QString &password,
                                     const QString &passwordConfirm, const QString &verifyCode = QString());
    Q_INVOKABLE void loginPassword(const QString &phone, const QString &password, bool rememberMe = false);
    Q_INVOKABLE void resetPassword(const QString &phone, const QString &code, const QString &password,
                                   const QString &passwordConfirm);
    Q_INVOKABLE void refreshToken();
    Q_INVOKABLE void clearSession();
    // Turning this off also clears the stored token, device secret and phone; the device id stays.
    Q_INVOKABLE void setAutoLoginEnabled(bool enabled);

Q_SIGNALS:
    void baseUrlChanged();
    void autoLoginEnabledChanged();
    void codeSent(const QString &scene);
    void authenticated(const QString &operation, const QString &phone, int userId, const QString &deviceSecret,
                       const QString &token, int points, int vipNum);
    void membershipDataReady(const QVariantMap &membership);
    void passwordResetSucceeded(const QString &phone);
    void requestFailed(const QString &operation, const QString &message);

private:
    void send(const QString &operation, const QString &path, const QJsonObject &body, bool withDeviceId,
              const QString &phone, const QString &scene);
    void sendSignIn(const QString &operation, const QString &path, const QJsonObject &body, const QString &phone);
    quint64 begunOfKind(const QString &operation) const;
    bool isOvertaken(quint64 requestId, const QString &operation, const RequestMeta &meta) const;
    void handleResponse(quint64 requestId, const QString &operation, bool success, int httpStatus,
                        const QVariantMap &response, const QString &errorMessage);
    void handleSignIn(const QString &operation, const RequestMeta &meta, const QVariantMap &response);
    // With auto login off this clears the stored sign-in instead. An empty token, secret or phone
    // leaves the stored value as it was.
    void saveSession(const QString &phone, const QJsonObject &data);
    void reportLostSignIn();

    QSettings m_settings;
    ServiceBaseUrl m_baseUrl;
    QString m_deviceId;
    HttpManagerLink m_transport;
    // A reply whose id has no entry here is ignored.
    QHash<quint64, RequestMeta> m_pending;
    // Raised by sendSignIn() before send() copies it into the RequestMeta. A refresh sent at 0 is
    // dropped once a password sign-in has raised this to 1; refreshToken() does not raise it, so a
    // refresh cannot overtake a sign-in.
    quint64 m_signInsBegun = 0;
    quint64 m_resetsBegun = 0;
};
