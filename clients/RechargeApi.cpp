/*
 * Sends the purchase, order and team requests of a session to the service and turns the replies
 * into signals. Session requests pass through postJson, which refuses them without a matching
 * session or a transport; the public entry request goes through postPublicJson and needs no
 * session. Both register the request id with a context number, and handleResponse uses that id to
 * recognise the reply, settle the busy state and drop replies from a cleared session. Accepted
 * replies are checked and read by the helpers at the top, then emitted. Some of them start
 * follow-up requests, such as reloading the order list after an order was created.
 */
#include "RechargeApi.h"

#include "core/GlobalData.h"
#include "core/HttpManager.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <QtDebug>

#include <cmath>
#include <limits>

namespace {

// The operation names travel with a request and come back with its reply, where they select the
// handling. This one and kPublicPurchaseEntry share kEntryPath, so the name is what separates
// their replies.
const QString kPurchaseEntry = QStringLiteral("purchase_entry");
const QString kPublicPurchaseEntry = QStringLiteral("public_purchase_entry");
const QString kCreateShared = QStringLiteral("create_shared_order");
const QString kCreatePrivate = QStringLiteral("create_private_order");
const QString kCreateGroup = QStringLiteral("create_group_order");
const QString kPcPay = QStringLiteral("pc_pay");
const QString kPayStatus = QStringLiteral("pay_status");
const QString kOrders = QStringLiteral("orders");
const QString kOrderDetail = QStringLiteral("order_detail");
const QString kCancelOrder = QStringLiteral("cancel_order");
const QString kGroupDetail = QStringLiteral("group_detail");
const QString kLeaderEntry = QStringLiteral("leader_entry");
const QString kLeaderCreate = QStringLiteral("leader_create");
const QString kLeaderTeams = QStringLiteral("leader_teams");
// Has no path of its own: it is posted to kGroupDetailPath, and its distinct name routes the reply
// to leaderTeamDetailLoaded instead of the group signals.
const QString kLeaderTeamDetail = QStringLiteral("leader_team_detail");
const QString kLeaderJoinOrder = QStringLiteral("leader_join_order");

const QString kEntryPath = QStringLiteral("/api/pintuan/purchase/entry");
const QString kSharedCreatePath = QStringLiteral("/api/pintuan/order/shared/create");
const QString kPrivateCreatePath = QStringLiteral("/api/pintuan/order/private/create");
const QString kGroupCreatePath = QStringLiteral("/api/pintuan/order/group/create");
const QString kPcPayPath = QStringLiteral("/api/pintuan/order/pc-pay");
const QString kPayStatusPath = QStringLiteral("/api/pintuan/order/pay/status");
const QString kOrdersPath = QStringLiteral("/api/pintuan/orders");
const QString kOrderDetailPath = QStringLiteral("/api/pintuan/order/detail");
const QString kCancelOrderPath = QStringLiteral("/api/pintuan/order/cancel");
const QString kGroupDetailPath = QStringLiteral("/api/pintuan/group/detail");
const QString kLeaderEntryPath = QStringLiteral("/api/pintuan/leader/entry");
const QString kLeaderCreatePath = QStringLiteral("/api/pintuan/leader/create");
const QString kLeaderTeamsPath = QStringLiteral("/api/pintuan/leader/teams");
const QString kLeaderJoinOrderPath = QStringLiteral("/api/pintuan/leader/join/order/create");

const QString kSessionInvalidMessage = QStringLiteral("登录状态无效，请重新登录后再购买");
const QString kNoTransportMessage = QStringLiteral("网络管理器未初始化");
const QString kRequestFailedMessage = QStringLiteral("请求失败");
const QString kFormatFailureMessage = QStringLiteral("服务器返回数据格式错误");

constexpr int kMaxPage = 100000;
constexpr int kMaxPageSize = 50;
// Page and size used when a list is reloaded without a caller asking for it.
constexpr int kFirstPage = 1;
constexpr int kFirstPageSize = 20;

// Lets a log line tell whether a credential is present without printing its value.
QString setOrEmpty(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>");
}

QJsonObject orderBody(qlonglong guid, qlonglong orderId)
{
    return {{QStringLiteral("guid"), guid}, {QStringLiteral("order_id"), orderId}};
}

// The page is kept within 1..kMaxPage, the page size within 1..kMaxPageSize.
QJsonObject pageBody(qlonglong guid, int page, int pageSize)
{
    return {{QStringLiteral("guid"), guid},
            {QStringLiteral("page"), qBound(1, page, kMaxPage)},
            {QStringLiteral("page_size"), qBound(1, pageSize, kMaxPageSize)}};
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// --- Readings of the service's JSON (as converted into variants by the transport) ---

bool isJsonNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isObject(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// A JSON number, or a text holding a whole number; anything else gives 0.
qint64 wholeNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // The bound lies just below 2^63, about 9.22e18, because casting a double outside the
        // qint64 range is undefined. NaN and infinity give 0 for the same reason.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return 0;
        // The cast cuts the fraction off, so 12.9 becomes 12.
        return static_cast<qint64>(number);
    }
    if (isJsonNumber(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // Surrounding spaces are accepted, a fraction is not: " 42 " gives 42 and "12.5" gives 0.
        // Callers treat values below 1 as a missing id or time.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// A JSON number with a whole value inside the signed 32-bit range; else the default.
int numberOr(const QVariant &value, int fallback)
{
    if (!isJsonNumber(value))
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number)
        || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(number);
}

// Only a real JSON true counts; the number 1 and the text "true" give false.
bool flag(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// A number is not turned into text; it reads as empty, just like a missing key.
QString text(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A missing key and a value of another type both give an empty map, so lookups can be chained
// without checks.
QVariantMap objectAt(const QVariantMap &object, const QString &key)
{
    const QVariant value = object.value(key);
    return isObject(value) ? value.toMap() : QVariantMap();
}

// Accepts both reply shapes, with the fields nested under the key or placed directly in the
// object. For key "order", {order: {order_id: 7}} and {order_id: 7} both lead to order_id 7. A
// nested object that is empty still wins over the outer one.
QVariantMap objectOrSelf(const QVariantMap &object, const QString &key)
{
    const QVariant value = object.value(key);
    return isObject(value) ? value.toMap() : object;
}

QVariantList arrayFrom(const QVariantMap &object)
{
    static const QStringList keys{QStringLiteral("items"), QStringLiteral("list"),
                                  QStringLiteral("orders"), QStringLiteral("teams")};
    // The first key that holds a list decides, even if that list is empty; later keys are then not
    // looked at.
    for (const QString &key : keys) {
        const QVariant value = object.value(key);
        if (value.typeId() == QMetaType::QVariantList)
            return value.toList();
    }
    return {};
}

// Meant for log lines: the field names show the shape of a reply without its contents.
QString joinedKeys(const QVariantMap &object)
{
    return object.keys().join(QLatin1Char(','));
}

// data."server_time", else the reply's "server_time", else the local clock.
qlonglong serverTimeOf(const QVariant &dataServerTime, const QVariantMap &response)
{
    const qint64 fromData = wholeNumber(dataServerTime);
    if (fromData >= 1)
        return fromData;
    const qint64 fromReply = wholeNumber(response.value(QStringLiteral("server_time")));
    if (fromReply >= 1)
        return fromReply;
    // Reached when neither place holds a time of at least 1, so receivers get a positive number of
    // seconds even from a reply without a time.
    return QDateTime::currentSecsSinceEpoch();
}

// Also serves as the test for order-creating operations: an empty result means the operation
// creates no order. kLeaderCreate is not among them, since it creates a team.
QString orderKind(const QString &operation)
{
    if (operation == kCreateShared)
        return QStringLiteral("shared");
    if (operation == kCreatePrivate)
        return QStringLiteral("private");
    if (operation == kCreateGroup)
        return QStringLiteral("group");
    if (operation == kLeaderJoinOrder)
        return QStringLiteral("leader_join");
    return {};
}

// The order id as the purchase view reads it: "order_id", else "id".
qint64 orderIdOf(const QVariantMap &order)
{
    const qint64 orderId = wholeNumber(order.value(QStringLiteral("order_id")));
    return orderId >= 1 ? orderId : wholeNumber(order.value(QStringLiteral("id")));
}

QVariantMap mergedLeaderTeam(const QVariantMap &data)
{
    QVariantMap result = data;
    const QVariant team = data.value(QStringLiteral("team"));
    if (!isObject(team))
        return result;
    const QVariantMap teamFields = team.toMap();
    // On equal names the team's value replaces the outer one: {id: 1, team: {id: 5}} gives id 5.
    // The "team" entry itself stays in the result.
    for (auto it = teamFields.constBegin(); it != teamFields.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Whether a successful reply carries what its receivers act on. Without it
// the view would open a payment or a group dialog, or report a new order,
// with nothing behind it; such a reply is a failure of its operation.
bool carriesResult(const QString &operation, const QVariantMap &data)
{
    // The id may come from "order_id" or "id", nested or not, but must be at least 1.
    if (!orderKind(operation).isEmpty() || operation == kOrderDetail)
        return orderIdOf(objectOrSelf(data, QStringLiteral("order"))) >= 1;
    if (operation == kPayStatus)
        return !text(objectOrSelf(data, QStringLiteral("order")).value(QStringLiteral("payment_status")))
                    .isEmpty();
    if (operation == kPcPay)
        return !text(objectAt(data, QStringLiteral("wechat")).value(QStringLiteral("code_url"))).isEmpty();
    // An empty "group" object fails here even when data has other fields, because objectOrSelf
    // prefers the nested object.
    if (operation == kGroupDetail)
        return !objectOrSelf(data, QStringLiteral("group")).isEmpty();
    if (operation == kLeaderTeamDetail)
        return !mergedLeaderTeam(data).isEmpty();
    // The remaining operations may succeed with empty data. Lists then read as empty, and a
    // cancelled order is identified by the id that was sent.
    return true;
}

} // namespace

RechargeApi::RechargeApi(QObject *parent)
    : QObject(parent)
{
}

void RechargeApi::setHttpManager(HttpManager *manager)
{
    // The base URL may have been set before the manager existed, so it is handed over once attach
    // reports success.
    if (m_transport.attach(manager, this, &RechargeApi::handleResponse))
        manager->setBaseUrl(m_baseUrl.value());
}

void RechargeApi::setBaseUrl(const QString &url)
{
    // When set reports no change, neither the signal nor the manager is touched.
    if (!m_baseUrl.set(url))
        return;
    emit baseUrlChanged();
    if (HttpManager *manager = m_transport.manager())
        manager->setBaseUrl(m_baseUrl.value());
}

// The secret and device id are trimmed first, so values made of spaces count as empty and
// sessionAllows refuses them. The signal comes last, when the manager already has the new session
// and a connected slot can send requests at once.
void RechargeApi::setSession(qlonglong guid, const QString &deviceSecret, const QString &deviceId)
{
    m_guid = guid;
    m_deviceSecret = deviceSecret.trimmed();
    m_deviceId = deviceId.trimmed();
    if (m_transport.manager())
        m_transport.manager()->setSession(m_guid, m_deviceSecret, m_deviceId);
    emit sessionChanged();
}

void RechargeApi::clearSession()
{
    m_guid = 0;
    m_deviceSecret.clear();
    m_deviceId.clear();
    // Requests still under way are marked, not forgotten: their replies must still be recognised
    // so that the pending count goes down. A mark lasts until its reply arrives, so a late reply
    // is dropped even if someone has logged in again by then. Public requests belong to no session
    // and are left alone.
    for (auto it = m_requestContexts.constBegin(); it != m_requestContexts.constEnd(); ++it) {
        if (!m_publicRequests.contains(it.key()))
            m_requestsOfClearedSession.insert(it.key());
    }
    if (m_transport.manager())
        m_transport.manager()->clearSession();
    emit sessionChanged();
}

// --- Requests ---

void RechargeApi::loadPublicPurchaseEntry()
{
    postPublicJson(kPublicPurchaseEntry, kEntryPath, QJsonObject(), 0);
}

void RechargeApi::loadPurchaseEntry(qlonglong guid)
{
    postJson(kPurchaseEntry, kEntryPath, guid, requestBody(guid, {}), 0);
}

void RechargeApi::createSharedOrder(qlonglong guid, const QVariantMap &selection)
{
    postJson(kCreateShared, kSharedCreatePath, guid, requestBody(guid, selection), 0);
}

void RechargeApi::createPrivateOrder(qlonglong guid, const QVariantMap &selection)
{
    postJson(kCreatePrivate, kPrivateCreatePath, guid, requestBody(guid, selection), 0);
}

void RechargeApi::createGroupOrder(qlonglong guid, const QVariantMap &selection)
{
    postJson(kCreateGroup, kGroupCreatePath, guid, requestBody(guid, selection), 0);
}

void RechargeApi::createPcPayment(qlonglong guid, qlonglong orderId)
{
    // The order id doubles as the context. For payment and status requests it appears in the log;
    // cancelOrder also relies on it when the reply names no order.
    postJson(kPcPay, kPcPayPath, guid, orderBody(guid, orderId), orderId);
}

void RechargeApi::queryPayStatus(qlonglong guid, qlonglong orderId)
{
    postJson(kPayStatus, kPayStatusPath, guid, orderBody(guid, orderId), orderId);
}

void RechargeApi::loadOrders(qlonglong guid, int page, int pageSize)
{
    postJson(kOrders, kOrdersPath, guid, pageBody(guid, page, pageSize), 0);
}

void RechargeApi::loadOrderDetail(qlonglong guid, qlonglong orderId)
{
    postJson(kOrderDetail, kOrderDetailPath, guid, orderBody(guid, orderId), orderId);
}

void RechargeApi::cancelOrder(qlonglong guid, qlonglong orderId)
{
    postJson(kCancelOrder, kCancelOrderPath, guid, orderBody(guid, orderId), orderId);
}

void RechargeApi::loadGroupDetail(qlonglong guid, const QVariantMap &query)
{
    // A refused request returns 0 and must not replace the last id. The automatic query in
    // loadPaidGroupOrderDetail calls postJson directly, so it leaves this field unchanged.
    if (const quint64 requestId = postJson(kGroupDetail, kGroupDetailPath, guid, requestBody(guid, query), 0))
        m_lastGroupDetailRequest = requestId;
}

void RechargeApi::loadLeaderEntry(qlonglong guid)
{
    postJson(kLeaderEntry, kLeaderEntryPath, guid, requestBody(guid, {}), 0);
}

void RechargeApi::createLeaderTeam(qlonglong guid, const QVariantMap &selection)
{
    postJson(kLeaderCreate, kLeaderCreatePath, guid, requestBody(guid, selection), 0);
}

void RechargeApi::loadLeaderTeams(qlonglong guid, int page, int pageSize)
{
    postJson(kLeaderTeams, kLeaderTeamsPath, guid, pageBody(guid, page, pageSize), 0);
}

void RechargeApi::loadLeaderTeamDetail(qlonglong guid, const QString &teamCode, qlonglong teamId)
{
    QJsonObject body{{QStringLiteral("guid"), guid}};
    // A valid team id takes precedence and the code is then not sent at all: id 12 with code "AB"
    // sends just team_id 12.
    if (teamId >= 1)
        body.insert(QStringLiteral("team_id"), teamId);
    else
        body.insert(QStringLiteral("team_code"), teamCode.trimmed());
    qInfo().noquote() << QStringLiteral("[Recharge] 团长团详情查询 body=%1").arg(compactJson(body));
    postJson(kLeaderTeamDetail, kGroupDetailPath, guid, body, 0);
}

void RechargeApi::createLeaderJoinOrder(qlonglong guid, const QVariantMap &selection)
{
    postJson(kLeaderJoinOrder, kLeaderJoinOrderPath, guid, requestBody(guid, selection), 0);
}

void RechargeApi::loadEntry(qlonglong guid)
{
    loadPurchaseEntry(guid);
}

void RechargeApi::continueWechatOrder(qlonglong guid, qlonglong orderId)
{
    createPcPayment(guid, orderId);
}

bool RechargeApi::sessionAllows(qlonglong guid) const
{
    // The caller's guid must be the one of the current session, so a view still holding the guid
    // of an earlier login cannot send in its name. After clearSession m_guid is 0 and the first
    // test refuses everything.
    return guid > 0 && guid == m_guid && !m_deviceId.isEmpty() && !m_deviceSecret.isEmpty();
}

quint64 RechargeApi::postJson(const QString &operation, const QString &path, qlonglong guid,
                              const QJsonObject &body, qlonglong context)
{
    // A refusal is reported through requestFailed within this call, before it returns 0. Nothing
    // is registered, so the busy state does not change.
    if (!sessionAllows(guid)) {
        logLine(QStringLiteral("[Recharge] 拒绝请求 op=%1 guid=%2 sessionGuid=%3 deviceId=%4 secret=%5")
                    .arg(operation, QString::number(guid), QString::number(m_guid),
                         setOrEmpty(m_deviceId), setOrEmpty(m_deviceSecret)));
        emit requestFailed(operation, kSessionInvalidMessage);
        return 0;
    }
    if (!m_transport.manager()) {
        logLine(QStringLiteral("[Recharge] 拒绝请求 op=%1：HttpManager 未初始化").arg(operation));
        emit requestFailed(operation, kNoTransportMessage);
        return 0;
    }
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const quint64 requestId = m_transport.manager()->postJson(operation, path, bytes, guid, true, false);
    logLine(QStringLiteral("[Recharge] 请求已提交 #%1 op=%2 path=%3 guid=%4 context=%5")
                .arg(QString::number(requestId), operation, path, QString::number(guid),
                     QString::number(context)));
    // Until this runs, handleResponse would treat the reply as unknown and drop it, so the reply
    // must not be delivered from inside the manager's postJson.
    registerRequest(requestId, context);
    return requestId;
}

void RechargeApi::postPublicJson(const QString &operation, const QString &path,
                                 const QJsonObject &body, qlonglong context)
{
    if (!m_transport.manager()) {
        logLine(QStringLiteral("[Recharge] 拒绝公开请求 op=%1：HttpManager 未初始化").arg(operation));
        emit requestFailed(operation, kNoTransportMessage);
        return;
    }
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Sent with guid 0 and unsigned, where postJson passes the session's guid and true.
    const quint64 requestId = m_transport.manager()->postJson(operation, path, bytes, 0, false, false);
    logLine(QStringLiteral("[Recharge] 公开请求已提交 #%1 op=%2 path=%3 guid=0 signed=false context=%4")
                .arg(QString::number(requestId), operation, path, QString::number(context)));
    // The mark must be set before registerRequest, which can emit busyChanged: a slot that calls
    // clearSession at that moment must already find this id exempt.
    m_publicRequests.insert(requestId);
    registerRequest(requestId, context);
}

QJsonObject RechargeApi::requestBody(qlonglong guid, const QVariantMap &map) const
{
    QJsonObject body = QJsonObject::fromVariantMap(map);
    // Inserted after the map's own fields, so a guid in the selection is overwritten. With guid 7,
    // a selection {guid: 5, gateway: "x", count: 2} becomes {guid: 7, count: 2}.
    body.insert(QStringLiteral("guid"), guid);
    // These three fields are never passed on from a caller's map.
    body.remove(QStringLiteral("platform"));
    body.remove(QStringLiteral("pay_scene"));
    body.remove(QStringLiteral("gateway"));
    return body;
}

void RechargeApi::registerRequest(quint64 requestId, qlonglong context)
{
    // The context is stored before busyChanged can run slots. Each raise here is matched by one
    // lower in handleResponse; a path that skips either would leave the busy state wrong.
    m_requestContexts.insert(requestId, context);
    if (m_pending.raise())
        emit busyChanged();
}

void RechargeApi::logLine(const QString &line)
{
    qInfo().noquote() << line;
    emit trace(line);
}

// --- Replies ---

void RechargeApi::handleResponse(quint64 requestId, const QString &operation, bool success,
                                 int httpStatus, const QVariantMap &response,
                                 const QString &errorMessage)
{
    // An unknown or already answered id ends here, before the pending count is lowered, so a
    // repeated reply cannot lower it twice.
    if (m_requestContexts.isEmpty() || !m_requestContexts.contains(requestId)) {
        logLine(QStringLiteral("[Recharge] 忽略未知回调 #%1 op=%2")
                    .arg(QString::number(requestId), operation));
        return;
    }

    // All bookkeeping for the id is undone before the branches below, so dropped and failed
    // replies release it too. busyChanged is therefore emitted before the signal that carries the
    // result.
    const qlonglong context = m_requestContexts.take(requestId);
    const bool wasPublic = m_publicRequests.remove(requestId);
    const bool ofClearedSession = m_requestsOfClearedSession.remove(requestId);
    if (m_pending.lower())
        emit busyChanged();

    logLine(QStringLiteral("[Recharge] 收到回调 #%1 op=%2 success=%3 httpStatus=%4 keys=%5")
                .arg(QString::number(requestId), operation,
                     success ? QStringLiteral("true") : QStringLiteral("false"),
                     QString::number(httpStatus), joinedKeys(response)));

    // Receivers get neither data nor requestFailed for such a reply, since the session that asked
    // for it is gone.
    if (ofClearedSession) {
        logLine(QStringLiteral("[Recharge] 丢弃退出登录前的回调 #%1 op=%2")
                    .arg(QString::number(requestId), operation));
        return;
    }

    if (!success) {
        reportFailure(requestId, operation, errorMessage);
        return;
    }

    if (operation == kPurchaseEntry || operation == kPublicPurchaseEntry)
        handleEntryReply(requestId, operation, wasPublic, response);
    else
        handleDataReply(requestId, operation, context, response);
}

void RechargeApi::reportFailure(quint64 requestId, const QString &operation,
                                const QString &message)
{
    logLine(QStringLiteral("[Recharge] 请求失败 #%1 op=%2 message=%3")
                .arg(QString::number(requestId), operation, message));
    // The log keeps the message as it came, while receivers get a general text when it is empty.
    emit requestFailed(operation, message.isEmpty() ? kRequestFailedMessage : message);
}

void RechargeApi::handleEntryReply(quint64 requestId, const QString &operation, bool wasPublic,
                                   const QVariantMap &response)
{
    // A reply without a "data" object is still announced as loaded, with an empty entry;
    // carriesResult is not consulted on this path.
    const QVariantMap entry = objectAt(response, QStringLiteral("data"));
    const qlonglong serverTime = serverTimeOf(entry.value(QStringLiteral("server_time")), response);
    logLine(QStringLiteral("[Recharge] 解析完成 #%1 op=%2 dataKeys=%3 serverTime=%4 (variant path)")
                .arg(QString::number(requestId), operation, joinedKeys(entry),
                     QString::number(serverTime)));

    const bool isPublic = wasPublic || operation == kPublicPurchaseEntry;
    logLine(QStringLiteral("[Recharge] 发出 %1 #%2")
                .arg(isPublic ? QStringLiteral("publicPurchaseEntryLoaded")
                              : QStringLiteral("purchaseEntryLoaded"),
                     QString::number(requestId)));
    if (isPublic)
        emit publicPurchaseEntryLoaded(entry, serverTime);
    else
        emit purchaseEntryLoaded(entry, serverTime);
}

void RechargeApi::handleDataReply(quint64 requestId, const QString &operation, qlonglong context,
                                  const QVariantMap &response)
{
    const QVariantMap data = objectAt(response, QStringLiteral("data"));
    const qlonglong serverTime = serverTimeOf(data.value(QStringLiteral("server_time")), response);
    logLine(QStringLiteral("[Recharge] 解析完成 #%1 op=%2 dataKeys=%3 serverTime=%4")
                .arg(QString::number(requestId), operation, joinedKeys(data),
                     QString::number(serverTime)));

    // Checked before any signal, so a reply that lacks its result reaches receivers as
    // requestFailed and starts no follow-up request.
    if (!carriesResult(operation, data)) {
        reportFailure(requestId, operation, kFormatFailureMessage);
        return;
    }

    const QString kind = orderKind(operation);
    if (!kind.isEmpty()) {
        // The new order is announced first and the list is requested afterwards, so receivers know
        // of the order before ordersLoaded arrives.
        emit orderCreated(kind, objectOrSelf(data, QStringLiteral("order")), serverTime);
        reloadFirstOrders();
    } else if (operation == kPcPay) {
        const QString codeUrl =
            text(objectAt(data, QStringLiteral("wechat")).value(QStringLiteral("code_url")));
        emit pcPaymentReady(data, codeUrl, serverTime);
    } else if (operation == kPayStatus) {
        emit payStatusUpdated(data, serverTime);
        // Reads the same status that receivers were just given and decides whether other data has
        // become outdated.
        followPayStatus(data);
    } else if (operation == kOrders) {
        const QVariantList orders = arrayFrom(data);
        // Missing or malformed paging fields fall back to page 1, size 20, total 0 and no further
        // page.
        emit ordersLoaded(orders, numberOr(data.value(QStringLiteral("page")), 1),
                          numberOr(data.value(QStringLiteral("page_size")), 20),
                          numberOr(data.value(QStringLiteral("total")), 0),
                          flag(data.value(QStringLiteral("has_more"))), serverTime);
        loadPaidGroupOrderDetail(orders, requestId);
    } else if (operation == kOrderDetail) {
        emit orderDetailLoaded(objectOrSelf(data, QStringLiteral("order")), serverTime);
    } else if (operation == kCancelOrder) {
        qlonglong orderId =
            wholeNumber(objectOrSelf(data, QStringLiteral("order")).value(QStringLiteral("order_id")));
        // The reply need not repeat the order. Cancelling order 42 and getting an empty data
        // object still emits orderCancelled(42), because 42 was stored as the context.
        if (orderId < 1)
            orderId = context;
        emit orderCancelled(orderId);
        reloadFirstOrders();
    } else if (operation == kGroupDetail) {
        logGroupDetail(data);
        emitGroupDetail(requestId, objectOrSelf(data, QStringLiteral("group")), context, serverTime);
    } else if (operation == kLeaderEntry) {
        emit leaderEntryLoaded(data, serverTime);
    } else if (operation == kLeaderCreate) {
        emit leaderTeamCreated(objectOrSelf(data, QStringLiteral("team")), serverTime);
        // The new team is announced on its own, then the first page of teams is fetched to bring
        // the list up to date.
        loadLeaderTeams(m_guid, kFirstPage, kFirstPageSize);
    } else if (operation == kLeaderTeams) {
        emit leaderTeamsLoaded(arrayFrom(data), numberOr(data.value(QStringLiteral("page")), 1),
                               numberOr(data.value(QStringLiteral("page_size")), 20),
                               numberOr(data.value(QStringLiteral("total")), 0),
                               flag(data.value(QStringLiteral("has_more"))), serverTime);
    } else if (operation == kLeaderTeamDetail) {
        emit leaderTeamDetailLoaded(mergedLeaderTeam(data), serverTime);
    }
}

void RechargeApi::reloadFirstOrders()
{
    // Uses the session's guid as it is now, not the one of the request that was answered. If the
    // session has been cleared meanwhile, postJson refuses and emits requestFailed for the order
    // list.
    loadOrders(m_guid, kFirstPage, kFirstPageSize);
}

void RechargeApi::followPayStatus(const QVariantMap &data)
{
    const QString status =
        text(objectOrSelf(data, QStringLiteral("order")).value(QStringLiteral("payment_status")));
    if (status == QLatin1String("paid")) {
        // A payment can affect both the purchase entry and the orders, so both are fetched. The
        // order list then leads on to loadPaidGroupOrderDetail.
        loadPurchaseEntry(m_guid);
        reloadFirstOrders();
        return;
    }
    static const QStringList reloadingStates{QStringLiteral("closed"), QStringLiteral("expired"),
                                             QStringLiteral("refunded"),
                                             QStringLiteral("exception")};
    // These states change how the order appears in the list but do not reload the entry. For any
    // other status nothing is sent, so repeated status queries on an unpaid order cause no extra
    // traffic.
    if (reloadingStates.contains(status))
        reloadFirstOrders();
}

// Looks for the first paid group order in the list and asks for its group detail. At most one
// query is sent per order list, since the loop ends at the first match whether or not a query can
// be made.
void RechargeApi::loadPaidGroupOrderDetail(const QVariantList &orders, quint64 ordersRequest)
{
    for (const QVariant &element : orders) {
        // An element that is not an object becomes an empty map, fails the tests below and is
        // skipped.
        const QVariantMap order = isObject(element) ? element.toMap() : QVariantMap();
        const QVariantMap group = objectAt(order, QStringLiteral("group"));
        const QString productType = text(order.value(QStringLiteral("product_type")));
        // Either sign is enough: a product type containing "group" in any letter case, or a
        // non-empty "group" object.
        const bool isGroupOrder =
            productType.contains(QLatin1String("group"), Qt::CaseInsensitive) || !group.isEmpty();
        if (!isGroupOrder || text(order.value(QStringLiteral("payment_status"))) != QLatin1String("paid"))
            continue;

        const qint64 orderId = wholeNumber(order.value(QStringLiteral("order_id")));
        const qint64 teamId = wholeNumber(group.value(QStringLiteral("team_id")));
        const QString teamCode = text(group.value(QStringLiteral("team_code")));

        QVariantMap query;
        // One key is sent, the most specific available. With team_id 0, team_code "AB" and
        // order_id 9 the query is just team_code "AB"; the order id serves when the group has
        // neither.
        if (teamId >= 1)
            query.insert(QStringLiteral("team_id"), teamId);
        else if (!teamCode.isEmpty())
            query.insert(QStringLiteral("team_code"), teamCode);
        else if (orderId >= 1)
            query.insert(QStringLiteral("order_id"), orderId);

        qInfo().noquote()
            << QStringLiteral("[Recharge] 已定位已支付拼团订单 orderId=%1 teamId=%2 hasTeamCode=%3 groupKeys=%4")
                   .arg(QString::number(orderId), QString::number(teamId),
                        teamCode.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"),
                        joinedKeys(group));

        // Without any usable key there is nothing to ask for. Later orders are not tried in its
        // place.
        if (query.isEmpty() || m_guid <= 0)
            return;
        // A group query made after the order list was requested takes precedence, so this
        // automatic one is not sent. emitGroupDetail asks again when the reply arrives, because
        // such a query can also start in between.
        if (groupAskedForSince(ordersRequest)) {
            qInfo().noquote() << QStringLiteral("[Recharge] 不再查询已支付拼团订单 orderId=%1：订单列表之后已查询拼团")
                                     .arg(QString::number(orderId));
            return;
        }
        // The order list's request id as the context tells this reply from those of loadGroupDetail.
        postJson(kGroupDetail, kGroupDetailPath, m_guid, requestBody(m_guid, query),
                 static_cast<qlonglong>(ordersRequest));
        return;
    }
}

void RechargeApi::emitGroupDetail(quint64 requestId, const QVariantMap &group, qlonglong context,
                                  qlonglong serverTime)
{
    // Context 0 marks a reply to loadGroupDetail. Any other value is the request id of an order
    // list, so the scheme depends on request ids being non-zero.
    if (context == 0) {
        emit groupDetailLoaded(group, serverTime);
    } else if (!groupAskedForSince(static_cast<quint64>(context))) {
        // The separate signal lets receivers tell a detail fetched automatically from one they
        // asked for.
        emit paidGroupDetailLoaded(group, serverTime);
    } else {
        qInfo().noquote() << QStringLiteral("[Recharge] 丢弃已支付拼团订单的详情 #%1：订单列表之后已查询拼团")
                                 .arg(QString::number(requestId));
    }
}

void RechargeApi::logGroupDetail(const QVariantMap &data)
{
    // Logs the shape of the reply for diagnosis. For the team code it records presence and length,
    // not the code itself, and missing objects simply give zeros and empty key lists.
    const QVariantMap team = objectAt(data, QStringLiteral("team"));
    const QVariantMap waiting = objectAt(data, QStringLiteral("waiting"));
    const QString teamCode = text(team.value(QStringLiteral("team_code")));
    qInfo().noquote()
        << QStringLiteral("[Recharge] 拼团详情字段 teamId=%1 teamType=%2 hasTeamCode=%3 codeLength=%4 "
                          "paid=%5/%6 teamKeys=%7 waitingKeys=%8")
               .arg(QString::number(wholeNumber(team.value(QStringLiteral("team_id")))),
                    text(team.value(QStringLiteral("team_type"))),
                    teamCode.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"),
                    QString::number(teamCode.size()),
                    QString::number(numberOr(team.value(QStringLiteral("paid_member_count")), 0)),
                    QString::number(numberOr(team.value(QStringLiteral("member_count")), 0)),
                    joinedKeys(team), joinedKeys(waiting));
}
