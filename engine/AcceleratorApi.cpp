/*
 * Asks the service for a game's routes or for one node's configuration and reports each outcome by
 * signals. A load call checks the session and its input, then postJson() sends the body and files
 * the operation, game id and node key under the request id. handleResponse() finds them again by
 * that id, drops replies to requests from before a sign-out, and passes the rest on by operation.
 * Route replies come in many shapes, so they are flattened and normalised into records with fixed
 * keys. setHttpManager() and setSession() must come before a load, or it is refused.
 */
#include "AcceleratorApi.h"

#include "core/GlobalData.h"
#include "core/HttpManager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Nested service JSON is searched no deeper than this many maps and lists.
constexpr int recursiveTextDepthLimit = 5;

// Routes found under several of these keys are joined in this order, so it also sets the order of
// the resulting list.
const QStringList routeListKeys{
    QStringLiteral("routes"), QStringLiteral("nodes"), QStringLiteral("lines"),
    QStringLiteral("list"), QStringLiteral("servers"), QStringLiteral("items"),
    QStringLiteral("shared_list"), QStringLiteral("home_list"), QStringLiteral("idc_list"),
    QStringLiteral("isp_list"), QStringLiteral("native_list")};

// The keys whose own name is written into their routes as "source_group"; each must also be in
// routeListKeys, or it is never looked up.
const QStringList groupedListKeys{
    QStringLiteral("shared_list"), QStringLiteral("home_list"), QStringLiteral("idc_list"),
    QStringLiteral("isp_list"), QStringLiteral("native_list")};

// Looked up beside the route lists, in the reply data itself, for a configuration that its routes
// share.
const QStringList configFallbackKeys{
    QStringLiteral("config"), QStringLiteral("config_json"), QStringLiteral("runtime_config"),
    QStringLiteral("encrypted_config")};

const QStringList addressKeys{
    QStringLiteral("web_url"), QStringLiteral("webUrl"), QStringLiteral("connect_host"),
    QStringLiteral("connectHost"), QStringLiteral("host"), QStringLiteral("address")};

// The address keys come last, so a route without an id of its own is identified by its address:
// {"web_url": "a"} gets the id "a".
const QStringList idKeys{
    QStringLiteral("id"), QStringLiteral("node_id"), QStringLiteral("route_id"),
    QStringLiteral("key"), QStringLiteral("web_url"), QStringLiteral("webUrl"),
    QStringLiteral("connect_host"), QStringLiteral("connectHost"), QStringLiteral("host"),
    QStringLiteral("address")};

// "id" before "node_id", as the window's request key has it, so that the node id
// of a configuration reply always equals the key the window asked with.
const QStringList requestKeyKeys{
    QStringLiteral("id"), QStringLiteral("node_id"), QStringLiteral("web_url"),
    QStringLiteral("webUrl"), QStringLiteral("connect_host"), QStringLiteral("connectHost"),
    QStringLiteral("host"), QStringLiteral("address")};

const QStringList nameKeys{
    QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("label"),
    QStringLiteral("route_name"), QStringLiteral("node_name"), QStringLiteral("line_name"),
    QStringLiteral("display_name"), QStringLiteral("show_name")};

const QStringList noteKeys{
    QStringLiteral("note"), QStringLiteral("description"), QStringLiteral("region"),
    QStringLiteral("country"), QStringLiteral("location"), QStringLiteral("area"),
    QStringLiteral("country_name"), QStringLiteral("city_name"), QStringLiteral("type_name"),
    QStringLiteral("protocol_name")};

const QStringList ticketKeys{QStringLiteral("waf_pass_ticket"), QStringLiteral("wafPassTicket")};

const QString routeListOperation = QStringLiteral("accelerator_node_list");
const QString nodeConfigOperation = QStringLiteral("accelerator_node_config");
const QString nodeConfigPath = QStringLiteral("/api/user/node/config");
const QString ticketKey = QStringLiteral("waf_pass_ticket");

bool isPresent(const QVariant &value)
{
    // A JSON null becomes a valid QVariant that holds nullptr, so isValid() alone would take it
    // for a value and end a key search too early.
    return value.isValid() && !value.isNull() && value.typeId() != QMetaType::Nullptr;
}

bool isList(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList
        || type == QMetaType::QJsonArray;
}

bool isMapOrList(const QVariant &value)
{
    const int type = value.typeId();
    return isList(value) || type == QMetaType::QVariantMap || type == QMetaType::QVariantHash
        || type == QMetaType::QJsonObject;
}

// A text unchanged, a number as its decimal text, a boolean as "true"/"false",
// a map or a list as "".
QString textForm(const QVariant &value)
{
    return isMapOrList(value) ? QString() : value.toString();
}

// Only absent and null values are passed over. An empty text counts as a value and ends the
// search, unlike in firstText().
QVariant firstValue(const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QVariant value = map.value(key);
        if (isPresent(value))
            return value;
    }
    return {};
}

QString firstText(const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QVariant value = map.value(key);
        if (!isPresent(value))
            continue;
        // Blank texts, maps and lists give nothing here, so the search goes on: {"name": "  ",
        // "title": "B"} gives "B".
        const QString text = textForm(value).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Depth-first: every key of a map is tried before anything nested in it, so a key
// of the route itself always wins over a nested one.
QString recursiveText(const QVariant &value, const QStringList &keys, int depth)
{
    // The outermost value has depth 0, so with a limit of 5 the depths 0 to 4 are read. This also
    // bounds the recursion for deeply nested replies.
    if (depth >= recursiveTextDepthLimit)
        return {};
    const QVariantMap map = value.toMap();
    if (!map.isEmpty()) {
        const QString own = firstText(map, keys);
        if (!own.isEmpty())
            return own;
        // A QVariantMap is sorted by key, so nested values are tried in key order and not in the
        // order of the reply: {"b": {"name": "x"}, "a": {"name": "y"}} gives "y".
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString nested = recursiveText(it.value(), keys, depth + 1);
            if (!nested.isEmpty())
                return nested;
        }
        return {};
    }
    // Only a text under one of the keys counts. The elements of ["x", "y"] are no maps, so such a
    // list gives "".
    if (isList(value)) {
        const QVariantList elements = value.toList();
        for (const QVariant &element : elements) {
            const QString nested = recursiveText(element, keys, depth + 1);
            if (!nested.isEmpty())
                return nested;
        }
    }
    return {};
}

void tagSourceGroup(QVariantList *routes, const QString &group)
{
    const QString sourceGroupKey = QStringLiteral("source_group");
    for (QVariant &route : *routes) {
        QVariantMap map = route.toMap();
        // An existing group is kept. Since extractRouteValues() tags the inner lists first, the
        // innermost group wins when one grouped list lies within another.
        if (map.isEmpty() || map.contains(sourceGroupKey))
            continue;
        map.insert(sourceGroupKey, group);
        // toMap() returned a copy, so the changed map has to be written back into the list.
        route = map;
    }
}

bool hasAnyKey(const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (map.contains(key))
            return true;
    }
    return false;
}

} // namespace

AcceleratorApi::AcceleratorApi(QObject *parent)
    : QObject(parent)
{
}

void AcceleratorApi::setSession(long long guid, const QString &secret, const QString &deviceId)
{
    m_guid = guid;
    m_deviceSecret = secret;
    m_deviceId = deviceId;
    log(QStringLiteral("[Accelerator] 会话已设置 guid=%1 deviceId=%2 secret=%3")
            .arg(guid)
            .arg(deviceId, secret.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>")));
}

void AcceleratorApi::setHttpManager(HttpManager *httpManager)
{
    m_transport.attach(httpManager, this, &AcceleratorApi::handleResponse);
}

// Requests under way are not cancelled. Their ids are marked as older than the sign-out but stay
// in m_operations, so that handleResponse() still recognises the replies, lowers the busy count
// and only then drops the result. Emptying m_operations here would leave the count raised for
// good.
void AcceleratorApi::clearSession()
{
    m_guid = 0;
    m_deviceSecret.clear();
    m_deviceId.clear();
    m_nodeIds.clear();
    for (auto it = m_operations.cbegin(); it != m_operations.cend(); ++it)
        m_requestsBeforeSignOut.insert(it.key());
    setRoutes({});
    setLastError(QString());
}

// --- Requests ---

void AcceleratorApi::loadRoutes(long long guid, const QVariantMap &game)
{
    const QString gameId = valueText(game, {QStringLiteral("id")});
    if (!checkTransportAndSession(guid, routeListOperation,
                                  QStringLiteral("登录状态无效，请重新登录后加载线路")))
        return;
    const QString packageName = valueText(game, {QStringLiteral("package_name")});
    if (packageName.isEmpty()) {
        refuse(routeListOperation, QStringLiteral("当前游戏缺少包名，无法获取线路"));
        return;
    }

    const QJsonObject body{{QStringLiteral("guid"), qint64(guid)},
                           {QStringLiteral("package_name"), packageName}};
    // The game id is not part of the body; it is kept with the request and comes back in
    // routesLoaded, so a receiver can tell which game the routes belong to.
    postJson(GlobalData::instance()->acceleratorPcConfigPath(), guid, body, gameId,
             routeListOperation, QString());
}

void AcceleratorApi::loadNodeConfig(long long guid, const QVariantMap &game, const QVariantMap &node)
{
    if (!checkTransportAndSession(guid, nodeConfigOperation,
                                  QStringLiteral("登录状态无效，请重新登录后获取线路配置")))
        return;
    const QString gameId = valueText(game, {QStringLiteral("id")});
    const QString packageName = valueText(game, {QStringLiteral("package_name")});
    const QString address = nodeAddress(node);
    const QString nodeId = nodeRequestKey(node);
    // nodeId needs no check of its own: requestKeyKeys holds every address key, so a node with an
    // address also has a request key.
    if (packageName.isEmpty() || address.isEmpty()) {
        refuse(nodeConfigOperation, QStringLiteral("线路缺少节点地址或游戏包名，无法获取配置"));
        return;
    }

    QJsonObject body{{QStringLiteral("guid"), qint64(guid)},
                     {QStringLiteral("web_url"), address},
                     {QStringLiteral("package_name"), packageName}};
    // The ticket is optional; without one the field is left out of the body rather than sent
    // empty.
    const QString ticket = nodeTicket(node);
    if (!ticket.isEmpty())
        body.insert(ticketKey, ticket);
    postJson(nodeConfigPath, guid, body, gameId, nodeConfigOperation, nodeId);
}

bool AcceleratorApi::checkTransportAndSession(long long guid, const QString &operation,
                                              const QString &sessionMessage)
{
    if (!m_transport.manager()) {
        refuse(operation, QStringLiteral("网络管理器未初始化"));
        return false;
    }
    // The guid must be that of the current session. After clearSession() m_guid is 0 and a
    // caller's 0 would equal it, which is why values below 1 are refused first.
    if (guid < 1 || guid != m_guid || m_deviceSecret.isEmpty() || m_deviceId.isEmpty()) {
        refuse(operation, sessionMessage);
        return false;
    }
    return true;
}

// Ends a load before anything is sent: no request id exists, the busy count is untouched, and
// requestFailed is emitted while the load call is still running.
void AcceleratorApi::refuse(const QString &operation, const QString &message)
{
    setLastError(message);
    emit requestFailed(operation, message);
}

void AcceleratorApi::postJson(const QString &path, long long guid, const QJsonObject &body,
                              const QString &gameId, const QString &operation,
                              const QString &nodeId)
{
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const quint64 requestId = m_transport.manager()->postJson(operation, path, json, guid, true, false);

    // The id is known only once the manager has returned it. handleResponse() ignores ids that are
    // not in m_operations, so a reply must not be delivered from within the manager's postJson()
    // call.
    m_operations.insert(requestId, operation);
    m_gameIds.insert(requestId, gameId);
    if (!nodeId.isEmpty())
        m_nodeIds.insert(requestId, nodeId);
    setBusy(true);

    // Only this copy for the log has the ticket masked; the bytes sent were made from the body
    // above.
    QJsonObject shown = body;
    if (shown.contains(ticketKey))
        shown.insert(ticketKey, QStringLiteral("<set>"));
    log(QStringLiteral("[Accelerator] 请求已提交 #%1 path=%2 guid=%3 gameId=%4 body=%5")
            .arg(QString::number(requestId), path, QString::number(guid),
                 gameId.isEmpty() ? QStringLiteral("<empty>") : gameId,
                 QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact))));
}

void AcceleratorApi::handleResponse(quint64 requestId, const QString &operation, bool success,
                                    int httpStatus, const QVariantMap &response,
                                    const QString &errorMessage)
{
    // A reply with an unknown id or another operation name is left alone before any state changes,
    // so it cannot lower a busy count that it never raised.
    if (!m_operations.contains(requestId)
        || (operation != routeListOperation && operation != nodeConfigOperation))
        return;

    // The entries are taken out and the busy count lowered before the outcome is looked at, so
    // ignored, failed and successful replies all release their request. take() gives an empty text
    // when there is no entry, as for the node id of a route list.
    const QString gameId = m_gameIds.take(requestId);
    const QString nodeId = m_nodeIds.take(requestId);
    m_operations.remove(requestId);
    setBusy(false);
    // The test goes by request id and not by the current session, so an old reply is dropped even
    // when someone has signed in again in the meantime.
    if (m_requestsBeforeSignOut.remove(requestId)) {
        log(QStringLiteral("[Accelerator] 已忽略登出前请求的结果 #%1").arg(requestId));
        return;
    }

    // Data of another type, such as a bare list or a text, is read as an empty map; for a route
    // list this means no routes.
    const QVariant dataValue = response.value(QStringLiteral("data"));
    const QVariantMap data = dataValue.typeId() == QMetaType::QVariantMap ? dataValue.toMap()
                                                                           : QVariantMap();

    if (!success) {
        // The service's own message comes before the transport's, and blank ones are passed over:
        // msg " " with the transport text "timeout" reports "timeout". The routes loaded earlier
        // stay in place after a failure.
        const QString serviceText = textForm(response.value(QStringLiteral("msg"))).trimmed();
        const QString transportText = errorMessage.trimmed();
        const QString message = !serviceText.isEmpty()     ? serviceText
                                : !transportText.isEmpty() ? transportText
                                                           : QStringLiteral("线路请求失败");
        setLastError(message);
        log(QStringLiteral("[Accelerator] 请求失败 #%1 status=%2 gameId=%3 message=%4")
                .arg(QString::number(requestId), QString::number(httpStatus), gameId, message));
        emit requestFailed(operation, message);
        return;
    }

    if (operation == nodeConfigOperation)
        handleNodeConfig(requestId, httpStatus, data, gameId, nodeId);
    else
        handleRouteList(requestId, httpStatus, data, gameId);
}

void AcceleratorApi::handleNodeConfig(quint64 requestId, int httpStatus, const QVariantMap &data,
                                      const QString &gameId, const QString &nodeId)
{
    // {"config": {...}} is unwrapped to the inner map. When "config" is missing, empty or not a
    // map, for example a text, the whole data is handed on with its other keys.
    QVariantMap config = data.value(QStringLiteral("config")).toMap();
    if (config.isEmpty())
        config = data;
    setLastError(QString());
    // Only the key names of the configuration are logged, not its values.
    log(QStringLiteral("[Accelerator] 节点配置加载完成 #%1 status=%2 gameId=%3 nodeId=%4 keys=%5")
            .arg(QString::number(requestId), QString::number(httpStatus), gameId, nodeId,
                 config.keys().join(QLatin1Char(','))));
    emit nodeConfigLoaded(config, gameId, nodeId);
}

void AcceleratorApi::handleRouteList(quint64 requestId, int httpStatus, const QVariantMap &data,
                                     const QString &gameId)
{
    const QVariantList records = normalizeRoutes(data);
    // The list is replaced before routesLoaded is emitted, so a receiver that calls routes() sees
    // the same records. A reply without routes empties the list.
    setRoutes(records);
    setLastError(QString());
    log(QStringLiteral("[Accelerator] 线路加载完成 #%1 status=%2 gameId=%3 routes=%4 dataKeys=%5")
            .arg(QString::number(requestId), QString::number(httpStatus), gameId,
                 QString::number(records.size()), data.keys().join(QLatin1Char(','))));
    if (!records.isEmpty()) {
        // Node addresses are only said to be there or not.
        const auto present = [](const QVariant &value) {
            return textForm(value).isEmpty() ? QStringLiteral("no") : QStringLiteral("yes");
        };
        QStringList parts;
        for (int index = 0; index < records.size(); ++index) {
            const QVariantMap record = records.at(index).toMap();
            parts.append(QStringLiteral("#%1 keys=%2 name=%3 webUrl=%4 connectHost=%5")
                             .arg(QString::number(index), record.keys().join(QLatin1Char(',')),
                                  textForm(record.value(QStringLiteral("name"))),
                                  present(record.value(QStringLiteral("web_url"))),
                                  present(record.value(QStringLiteral("connect_host")))));
        }
        log(QStringLiteral("[Accelerator] 线路详情 ") + parts.join(QStringLiteral(" | ")));
    }
    emit routesLoaded(records, gameId);
}

bool AcceleratorApi::busy() const
{
    return m_pending.busy();
}

QString AcceleratorApi::lastError() const
{
    return m_lastError;
}

QVariantList AcceleratorApi::routes() const
{
    return m_routes;
}

void AcceleratorApi::setBusy(bool busy)
{
    // Requests can overlap, so this counts instead of setting a flag: each setBusy(true) in
    // postJson() needs exactly one setBusy(false) in handleResponse().
    if (busy ? m_pending.raise() : m_pending.lower())
        emit busyChanged();
}

void AcceleratorApi::setLastError(const QString &message)
{
    // Repeating the same message emits nothing here, so two equal failures in a row give one
    // lastErrorChanged but two requestFailed signals.
    if (m_lastError == message)
        return;
    m_lastError = message;
    emit lastErrorChanged();
}

void AcceleratorApi::setRoutes(const QVariantList &routes)
{
    m_routes = routes;
    emit routesChanged();
}

void AcceleratorApi::log(const QString &line)
{
    qInfo().noquote() << line;
    emit trace(line);
}

// --- Route records ---

QVariantList AcceleratorApi::normalizeRoutes(const QVariant &data)
{
    const QVariantList rawRoutes = extractRouteValues(data);
    const QVariant configFallback = firstValue(data.toMap(), configFallbackKeys);
    const QString configKey = QStringLiteral("config");

    QVariantList records;
    int position = 0;
    for (const QVariant &raw : rawRoutes) {
        const QVariantMap route = raw.toMap();
        // Elements that are not maps, and empty maps, are skipped without using up a position.
        if (route.isEmpty())
            continue;
        // Counted before automatic routes are dropped, so unnamed routes keep the
        // number of their place in the reply.
        QVariantMap record = normalizeRoute(route, position++);
        if (record.value(QStringLiteral("auto")).toBool())
            continue;
        // Done after normalizeRoute(), so a configuration that the route carries, or that was made
        // from the route itself, comes before the shared one.
        if (configFallback.isValid() && !record.contains(configKey))
            record.insert(configKey, configFallback);
        records.append(record);
    }
    return records;
}

// Brings a reply of unknown shape down to a flat list. A list is returned as it is, a text is
// parsed as JSON and read again, and a map is searched for list keys, whose values go through the
// same steps. Thus {"list": {"home_list": [r]}} gives r, tagged "home_list".
QVariantList AcceleratorApi::extractRouteValues(const QVariant &value)
{
    if (isList(value))
        return value.toList();

    if (value.typeId() == QMetaType::QString) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        // A text that is not JSON gives no routes and no error; the load still counts as
        // successful.
        if (error.error != QJsonParseError::NoError)
            return {};
        return extractRouteValues(document.toVariant());
    }

    const QVariantMap map = value.toMap();
    QVariantList routes;
    bool foundListKey = false;
    for (const QString &key : routeListKeys) {
        const auto found = map.constFind(key);
        if (found == map.constEnd() || !found->isValid())
            continue;
        // Set even when the value holds no routes: {"routes": []} must give an empty list, not the
        // enclosing map as a route.
        foundListKey = true;
        QVariantList listed = extractRouteValues(found.value());
        if (groupedListKeys.contains(key))
            tagSourceGroup(&listed, key);
        routes += listed;
    }
    if (foundListKey)
        return routes;
    if (map.isEmpty())
        return {};
    // A map without any list key is itself taken as the one route, so {"routes": {"id": 1}} gives
    // a single record.
    return {map};
}

QVariantMap AcceleratorApi::normalizeRoute(const QVariantMap &route, int position)
{
    // Starts from a copy, so keys that are not handled here stay in the record, while the
    // normalised fields replace those of the same name.
    QVariantMap record = route;
    const QVariant routeValue(route);

    // The four texts may come from nested maps and lists; the numbers and flags below are read
    // from the route's top level only.
    const QString address = recursiveText(routeValue, addressKeys, 0);
    const QString id = recursiveText(routeValue, idKeys, 0);
    QString name = recursiveText(routeValue, nameKeys, 0);
    const QString note = recursiveText(routeValue, noteKeys, 0);

    const int cur = valueInt(route, {QStringLiteral("cur"), QStringLiteral("current"),
                                     QStringLiteral("online"), QStringLiteral("used"),
                                     QStringLiteral("active")}, 0);
    const int cap = valueInt(route, {QStringLiteral("cap"), QStringLiteral("capacity"),
                                     QStringLiteral("limit"), QStringLiteral("max")}, 0);
    const int latency = valueInt(route, {QStringLiteral("latency"), QStringLiteral("ping"),
                                         QStringLiteral("ms")}, 0);
    // A capacity below 1 sets no limit, so such a route is full only by its flag. With cap 50, cur
    // 50 is full and cur 49 is not.
    const bool full = valueBool(route, {QStringLiteral("full"), QStringLiteral("is_full")}, false)
        || (cap >= 1 && cur >= cap);
    const bool automatic =
        valueBool(route, {QStringLiteral("auto"), QStringLiteral("is_auto")}, false)
        || valueText(route, {QStringLiteral("type")}).compare(QLatin1String("auto"),
                                                              Qt::CaseInsensitive) == 0;

    // The position counts from 0, so an unnamed route without an id at position 1 becomes "线路 2".
    if (name.isEmpty())
        name = id.isEmpty() ? QStringLiteral("线路 %1").arg(position + 1) : id;

    record.insert(QStringLiteral("id"), id);
    if (!address.isEmpty()) {
        record.insert(QStringLiteral("web_url"), address);
        // A connect host that is already there is kept even if it differs from the address:
        // {"web_url": "w", "connect_host": "c"} keeps both, while {"host": "h"} gets "h" for each.
        if (!record.contains(QStringLiteral("connect_host")))
            record.insert(QStringLiteral("connect_host"), address);
    }
    record.insert(QStringLiteral("name"), name);
    record.insert(QStringLiteral("note"), note);
    record.insert(QStringLiteral("cur"), cur);
    record.insert(QStringLiteral("cap"), cap);
    record.insert(QStringLiteral("full"), full);
    record.insert(QStringLiteral("auto"), automatic);
    record.insert(QStringLiteral("latency"), latency);

    // A route with one of these keys is taken to be a configuration itself. The route as received
    // is stored, not the record, so the normalised fields do not get into the configuration.
    if (!record.contains(QStringLiteral("config"))
        && hasAnyKey(route, {QStringLiteral("outbounds"), QStringLiteral("inbounds"),
                             QStringLiteral("route")})) {
        record.insert(QStringLiteral("config"), route);
    }
    return record;
}

// The fallback is for absent or null values only; a text that is no number, such as "fast", gives
// 0.
int AcceleratorApi::valueInt(const QVariantMap &map, const QStringList &keys, int fallback)
{
    const QVariant value = firstValue(map, keys);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const int parsed = textForm(value).toInt(&ok, 10);
    // A number with a fraction, such as 12.7, fails as integer text and is left to QVariant's own
    // conversion.
    return ok ? parsed : value.toInt();
}

bool AcceleratorApi::valueBool(const QVariantMap &map, const QStringList &keys, bool fallback)
{
    const QVariant value = firstValue(map, keys);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = textForm(value).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
        return false;
    // Other numbers count as true unless they are 0, so 2 is true. An unknown word converts to 0
    // and gives false, not the fallback.
    return value.toInt() != 0;
}

QString AcceleratorApi::valueText(const QVariantMap &map, const QStringList &keys)
{
    return firstText(map, keys);
}

// --- Node-configuration request values ---

QString AcceleratorApi::nodeAddress(const QVariantMap &node)
{
    return recursiveText(QVariant(node), addressKeys, 0);
}

QString AcceleratorApi::nodeRequestKey(const QVariantMap &node)
{
    // Normalised records always have an "id", possibly empty; an empty one is passed over, so
    // {"id": "", "web_url": "w"} gives "w".
    return recursiveText(QVariant(node), requestKeyKeys, 0);
}

QString AcceleratorApi::nodeTicket(const QVariantMap &node)
{
    // Read from the node's top level only, unlike the address and the request key, which may be
    // nested.
    return firstText(node, ticketKeys);
}
