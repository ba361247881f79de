/*
 * Turns each queued POST into a network request and each finished reply into a single result
 * signal. postJson builds the request from the current base URL and session, sends it and tags the
 * reply with its id; handleFinished later reads those tags back, so many requests can be in flight
 * without a lookup table. Failures are sorted in order: transport first, then malformed JSON, then
 * the server's own code. Session, base URL and deadline changes affect requests posted after them,
 * since these values are read at sending time.
 */
#include "HttpManagerWorker.h"

#include "core/GlobalData.h"
#include "core/HttpReplyReader.h"
#include "core/ServiceBaseUrl.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace {

// Names of dynamic properties written on the reply in postJson and read in handleFinished; both
// sides must use the same constants, as a mismatch would silently read as 0 or empty.
const char *const requestIdTag = "httpRequestId";
const char *const operationTag = "httpOperation";
const char *const startedAtTag = "httpStartedAt";

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// "code" counts as success only as a JSON number of integral value 1 (1 or 1.0).
bool isSuccessCode(const QJsonValue &code)
{
    return code.isDouble() && code.toDouble() == 1.0;
}

// Yields text for a failed reply and is never empty: a "msg" that is missing or not a string
// counts as empty, and an empty translation gives way to the general failure text.
QString serverMessage(const QJsonObject &root)
{
    const QJsonValue msg = root.value(QStringLiteral("msg"));
    const QString text = msg.isString() ? msg.toString().trimmed() : QString();
    const QString translated = GlobalData::instance()->translateServerMessage(text);
    return translated.isEmpty() ? QStringLiteral("请求失败") : translated;
}

} // namespace

HttpManagerWorker::HttpManagerWorker(const QString &baseUrl, QObject *parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
{
}

QString HttpManagerWorker::normalizedPath(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("/");
    // For example, " login " becomes "/login", while "/login" passes unchanged, so normalising a
    // path twice does no harm.
    return trimmed.startsWith(QLatin1Char('/')) ? trimmed : QLatin1Char('/') + trimmed;
}

QString HttpManagerWorker::normalizedBaseUrl(const QString &url)
{
    return ServiceBaseUrl::normalized(url);
}

// No separator is inserted: the path brings the slash and the base is expected to end without one,
// so a base ending in "/api" and the path "login" give "/api/login".
QString HttpManagerWorker::endpoint(const QString &path) const
{
    return m_baseUrl + normalizedPath(path);
}

void HttpManagerWorker::initialize()
{
    // A second call keeps the existing manager, which matters because replies in flight belong to
    // it.
    if (m_network)
        return;
    m_network = new QNetworkAccessManager(this);
    emit trace(QStringLiteral("[HTTP worker] 网络线程已初始化"));
}

void HttpManagerWorker::setBaseUrl(const QString &url)
{
    const QString normalized = normalizedBaseUrl(url);
    // An empty result leaves the previous base URL in force.
    if (normalized.isEmpty())
        return;
    m_baseUrl = normalized;
    emit trace(QStringLiteral("[HTTP worker] baseUrl=%1").arg(m_baseUrl));
}

void HttpManagerWorker::setDeviceId(const QString &deviceId)
{
    m_deviceId = deviceId.trimmed();
}

void HttpManagerWorker::setSession(qint64 guid, const QString &deviceSecret, const QString &deviceId)
{
    m_guid = guid;
    m_deviceSecret = deviceSecret.trimmed();
    m_deviceId = deviceId.trimmed();
    // The secret itself never reaches a log line.
    emit trace(QStringLiteral("[HTTP worker] 会话已设置 guid=%1 deviceId=%2 secret=%3")
                   .arg(QString::number(m_guid),
                        m_deviceId.isEmpty() ? QStringLiteral("<empty>") : m_deviceId,
                        m_deviceSecret.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>")));
}

void HttpManagerWorker::clearSession()
{
    m_guid = 0;
    m_deviceSecret.clear();
    m_deviceId.clear();
    emit trace(QStringLiteral("[HTTP worker] 会话已清除"));
}

void HttpManagerWorker::setRequestDeadline(int milliseconds)
{
    // Zero and negative values are raised to 1 ms, so a deadline always exists.
    m_requestDeadlineMs = qMax(1, milliseconds);
}

void HttpManagerWorker::postJson(quint64 requestId, const QString &operation, const QString &path,
                                 const QByteArray &body, qint64 guid, bool signedRequest,
                                 bool withDeviceId)
{
    // Covers a post that runs before the thread's started signal has led to initialize().
    if (!m_network)
        initialize();

    const QString cleanPath = normalizedPath(path);
    emit trace(QStringLiteral("[HTTP worker] 发送 #%1 op=%2 path=%3 guid=%4 body=%5 bytes")
                   .arg(QString::number(requestId), operation, cleanPath, QString::number(guid),
                        QString::number(body.size())));

    // The same body goes to buildRequest and to post(), so the hash in a signed request matches
    // the bytes sent.
    QNetworkReply *reply = m_network->post(
        buildRequest(cleanPath, body, guid, signedRequest, withDeviceId), body);
    reply->setProperty(requestIdTag, QVariant::fromValue<quint64>(requestId));
    reply->setProperty(operationTag, operation);
    reply->setProperty(startedAtTag, QVariant::fromValue<qint64>(QDateTime::currentMSecsSinceEpoch()));
    // The deadline is handed over by value here, so a later setRequestDeadline does not alter this
    // request.
    auto *reader = new HttpReplyReader(reply, m_requestDeadlineMs);
    // Naming this as the context object drops the lambda when the worker is destroyed, so a late
    // finished signal cannot reach a dead worker.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, reader]() { handleFinished(reply, reader); });
}

QNetworkRequest HttpManagerWorker::buildRequest(const QString &path, const QByteArray &body,
                                                qint64 guid, bool signedRequest,
                                                bool withDeviceId) const
{
    QNetworkRequest request(QUrl(endpoint(path), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    // A redirect would carry the body (a password, say) and the signature
    // headers to whatever host the reply names; HttpReplyReader refuses it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    // Signing takes precedence: it sets X-Device-Id itself, even when the id is empty, and
    // withDeviceId then has no effect. In an unsigned request the header appears only if asked for
    // and an id is known.
    if (signedRequest)
        addSignatureHeaders(&request, path, body, guid);
    else if (withDeviceId && !m_deviceId.isEmpty())
        request.setRawHeader(QByteArrayLiteral("X-Device-Id"), m_deviceId.toUtf8());
    return request;
}

// Signs seven lines joined by "\n" with no newline at the end, for instance "POST", "/login",
// "guid=7", then device_id, ts, nonce and body_sha256. The order, labels and separators are part
// of what is signed, so changing any of them changes the signature. The guid is the one passed
// with the request, while the device id and secret come from the session.
void HttpManagerWorker::addSignatureHeaders(QNetworkRequest *request, const QString &path,
                                            const QByteArray &body, qint64 guid) const
{
    const QString guidText = QString::number(guid);
    // Whole seconds, unlike the milliseconds used to measure elapsed time.
    const QString timestamp = QString::number(QDateTime::currentSecsSinceEpoch());
    // Id128 gives 32 hex digits without braces or dashes, fresh for each request.
    const QString nonce = QUuid::createUuid().toString(QUuid::Id128);
    const QString bodyHash =
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    // One multi-argument arg() fills every place in one pass, so a "%" inside
    // a value is never substituted again.
    const QString canonical =
        QStringLiteral("POST\n%1\nguid=%2\ndevice_id=%3\nts=%4\nnonce=%5\nbody_sha256=%6")
            .arg(path, guidText, m_deviceId, timestamp, nonce, bodyHash);
    // HMAC-SHA256 keyed with the UTF-8 bytes of the secret's text as it stands, without decoding
    // it first; the result is sent as lowercase hex.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(canonical.toUtf8(), m_deviceSecret.toUtf8(),
                                         QCryptographicHash::Sha256)
            .toHex();

    // The headers repeat the very strings that were signed, so the receiver can rebuild the text;
    // the secret is not among them.
    request->setRawHeader(QByteArrayLiteral("X-Guid"), guidText.toUtf8());
    request->setRawHeader(QByteArrayLiteral("X-Device-Id"), m_deviceId.toUtf8());
    request->setRawHeader(QByteArrayLiteral("X-Timestamp"), timestamp.toUtf8());
    request->setRawHeader(QByteArrayLiteral("X-Nonce"), nonce.toUtf8());
    request->setRawHeader(QByteArrayLiteral("X-Body-SHA256"), bodyHash.toUtf8());
    request->setRawHeader(QByteArrayLiteral("X-Signature"), signature);
}

void HttpManagerWorker::handleFinished(QNetworkReply *reply, HttpReplyReader *reader)
{
    const quint64 requestId = reply->property(requestIdTag).toULongLong();
    const QString operation = reply->property(operationTag).toString();
    // Reads as 0 when no HTTP status arrived, for example after a failed connection.
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reader->takeBody();
    const qint64 startedAt = reply->property(startedAtTag).toLongLong();
    // Gives -1 when the start time is missing, which keeps a meaningless duration out of the
    // trace.
    const qint64 elapsed = startedAt > 0 ? QDateTime::currentMSecsSinceEpoch() - startedAt : -1;
    // Deletion waits for the event loop, so the reply can still be read below, and every return
    // path is covered.
    reply->deleteLater();

    const QString prefix = QStringLiteral("[HTTP worker] 完成 #%1 op=%2 success=")
                               .arg(QString::number(requestId), operation);
    const QString measures = QStringLiteral("status=%1 elapsed=%2ms bytes=%3")
                                 .arg(QString::number(httpStatus), QString::number(elapsed),
                                      QString::number(body.size()));

    // Qt also reports HTTP statuses of 400 and above as errors, so such a reply ends here and its
    // JSON body is not parsed. The reader's refusal text is preferred over Qt's; either goes to
    // the trace only, while the caller gets a fixed message.
    if (!reader->refusal().isEmpty() || reply->error() != QNetworkReply::NoError) {
        const QString errorText =
            reader->refusal().isEmpty() ? reply->errorString().trimmed() : reader->refusal();
        emit trace(prefix + QStringLiteral("false ") + measures + QStringLiteral(" error=")
                   + (errorText.isEmpty() ? QStringLiteral("unknown") : errorText));
        emit responseReady(requestId, operation, false, httpStatus, QVariantMap(),
                           QStringLiteral("网络请求失败，请检查网络连接后重试"));
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Two checks are needed, because an array such as [1] parses without error yet has no fields
    // to read. An empty body fails the first.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        emit trace(prefix + QStringLiteral("false ") + measures + QStringLiteral(" JSON解析失败=")
                   + parseError.errorString());
        emit responseReady(requestId, operation, false, httpStatus, QVariantMap(),
                           QStringLiteral("服务器返回数据格式错误"));
        return;
    }

    const QJsonObject root = document.object();
    // The HTTP status plays no part here: a 200 reply with {"code":"1"} or with no code at all is
    // a failure.
    const bool success = isSuccessCode(root.value(QStringLiteral("code")));
    emit trace(prefix + boolText(success) + QLatin1Char(' ') + measures + QStringLiteral(" rootKeys=")
               + root.keys().join(QLatin1Char(',')));
    // The parsed fields are passed on even when the code signals failure, so a handler can still
    // inspect them.
    emit responseReady(requestId, operation, success, httpStatus, root.toVariantMap(),
                       success ? QString() : serverMessage(root));
}
