#include "AcceleratorApi.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Nested service JSON is searched no deeper than this many maps and lists.
constexpr int recursiveTextDepthLimit = 5;

const QStringList routeListKeys{
    QStringLiteral("routes"), QStringLiteral("nodes"), QStringLiteral("lines"),
    QStringLiteral("list"), QStringLiteral("servers"), QStringLiteral("items"),
    QStringLiteral("shared_list"), QStringLiteral("home_list"), QStringLiteral("idc_list"),
    QStringLiteral("isp_list"), QStringLiteral("native_list")};

const QStringList groupedListKeys{
    QStringLiteral("shared_list"), QStringLiteral("home_list"), QStringLiteral("idc_list"),
    QStringLiteral("isp_list"), QStringLiteral("native_list")};

const QStringList configFallbackKeys{
    QStringLiteral("config"), QStringLiteral("config_json"), QStringLiteral("runtime_config"),
    QStringLiteral("encrypted_config")};

const QStringList addressKeys{
    QStringLiteral("web_url"), QStringLiteral("webUrl"), QStringLiteral("connect_host"),
    QStringLiteral("connectHost"), QStringLiteral("host"), QStringLiteral("address")};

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

bool isPresent(const QVariant &value)
{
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
    if (depth >= recursiveTextDepthLimit)
        return {};
    const QVariantMap map = value.toMap();
    if (!map.isEmpty()) {
        const QString own = firstText(map, keys);
        if (!own.isEmpty())
            return own;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString nested = recursiveText(it.value(), keys, depth + 1);
            if (!nested.isEmpty())
                return nested;
        }
        return {};
    }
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
        if (map.isEmpty() || map.contains(sourceGroupKey))
            continue;
        map.insert(sourceGroupKey, group);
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

void AcceleratorApi::clearSession()
{
    m_guid = 0;
    m_deviceSecret.clear();
    m_deviceId.clear();
    m_nodeIds.clear();
    setRoutes({});
    setLastError(QString());
}

bool AcceleratorApi::busy() const
{
    return m_busyCount > 0;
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
    const bool wasBusy = this->busy();
    m_busyCount = busy ? m_busyCount + 1 : qMax(0, m_busyCount - 1);
    if (this->busy() != wasBusy)
        emit busyChanged();
}

void AcceleratorApi::setLastError(const QString &message)
{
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
        if (route.isEmpty())
            continue;
        // Counted before automatic routes are dropped, so unnamed routes keep the
        // number of their place in the reply.
        QVariantMap record = normalizeRoute(route, position++);
        if (record.value(QStringLiteral("auto")).toBool())
            continue;
        if (configFallback.isValid() && !record.contains(configKey))
            record.insert(configKey, configFallback);
        records.append(record);
    }
    return records;
}

QVariantList AcceleratorApi::extractRouteValues(const QVariant &value)
{
    if (isList(value))
        return value.toList();

    if (value.typeId() == QMetaType::QString) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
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
    return {map};
}

QVariantMap AcceleratorApi::normalizeRoute(const QVariantMap &route, int position)
{
    QVariantMap record = route;
    const QVariant routeValue(route);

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
    const bool full = valueBool(route, {QStringLiteral("full"), QStringLiteral("is_full")}, false)
        || (cap >= 1 && cur >= cap);
    const bool automatic =
        valueBool(route, {QStringLiteral("auto"), QStringLiteral("is_auto")}, false)
        || valueText(route, {QStringLiteral("type")}).compare(QLatin1String("auto"),
                                                              Qt::CaseInsensitive) == 0;

    if (name.isEmpty())
        name = id.isEmpty() ? QStringLiteral("线路 %1").arg(position + 1) : id;

    record.insert(QStringLiteral("id"), id);
    if (!address.isEmpty()) {
        record.insert(QStringLiteral("web_url"), address);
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

    if (!record.contains(QStringLiteral("config"))
        && hasAnyKey(route, {QStringLiteral("outbounds"), QStringLiteral("inbounds"),
                             QStringLiteral("route")})) {
        record.insert(QStringLiteral("config"), route);
    }
    return record;
}

int AcceleratorApi::valueInt(const QVariantMap &map, const QStringList &keys, int fallback)
{
    const QVariant value = firstValue(map, keys);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const int parsed = textForm(value).toInt(&ok, 10);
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
    return recursiveText(QVariant(node), requestKeyKeys, 0);
}

QString AcceleratorApi::nodeTicket(const QVariantMap &node)
{
    return firstText(node, ticketKeys);
}
