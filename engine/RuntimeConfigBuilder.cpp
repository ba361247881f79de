/*
 * Builds the runtime configuration by fitting a node's JSON into a local template, whose other
 * members stay as they are. Both inputs are parsed, the node's outbounds are laid into the
 * template's, the DNS servers those outbounds rely on are added, and the result is validated
 * before the TUN inbounds are prepared. The order matters: the DNS step reads the outbounds back
 * from the merged configuration, so they must be stored there first. A failing step ends the build
 * with a message, and the caller's result is written only at the very end. The route lookup runs
 * the TUN step alone on the template, and no state is kept between calls.
 */
#include "RuntimeConfigBuilder.h"

#include "platform/TunInterfaceName.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Merging accepts these three types and refuses others. Validation is narrower: an outbound that
// carries a server must be shadowsocks or vless, so a direct one passes only without a server.
const QString typeShadowsocks = QStringLiteral("shadowsocks");
const QString typeVless = QStringLiteral("vless");
const QString typeDirect = QStringLiteral("direct");

QString displayPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString typeOrEmpty(const QString &type)
{
    return type.isEmpty() ? QStringLiteral("<empty>") : type;
}

QString unsupportedType(const QString &type)
{
    return QStringLiteral("暂不支持服务器返回的线路类型：%1").arg(typeOrEmpty(type));
}

// A missing member, a value that is not a string and a blank string all come back empty, so
// callers need a single isEmpty() test for the three cases.
QString trimmedText(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString().trimmed();
}

// Returns member names without their values, which lets the log show an object's shape without its
// credentials.
QString sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    return keys.join(QLatin1Char(','));
}

// Adds the trimmed, non-empty string value of every member named `key`, at any depth.
void collectStringProperties(const QJsonValue &value, const QString &key, QSet<QString> *set)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            collectStringProperties(element, key, set);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Only the string form counts. For {"domain_resolver": "dns-a"} the set gains "dns-a";
            // if the member is an object, nothing is added for it and the search just continues
            // inside.
            if (it.key() == key && it.value().isString()) {
                const QString text = it.value().toString().trimmed();
                if (!text.isEmpty())
                    set->insert(text);
            }
            collectStringProperties(it.value(), key, set);
        }
    }
}

bool parseObject(const QByteArray &json, QJsonObject *object, QString *parserMessage)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON with an array at the top level is refused too, since the callers look members up
    // by name. The output object is left untouched on failure.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *parserMessage = error.errorString();
        return false;
    }
    *object = document.object();
    return true;
}

// Lays the server outbounds into the template's slots, one template outbound at a
// time: by tag, then a direct slot takes a direct server outbound, any other slot the
// first server outbound that carries a server. Each server outbound is used once;
// the ones left over are dropped.
class OutboundPlacement
{
public:
    explicit OutboundPlacement(const QJsonArray &serverOutbounds)
        : m_serverOutbounds(serverOutbounds)
    {
    }

    // The output keeps the template's order and has one outbound per template element. After a
    // failure it may hold the outbounds placed so far, so the caller must discard it.
    bool place(const QJsonArray &templateOutbounds, QJsonArray *placed, QString *error)
    {
        for (const QJsonValue &templateValue : templateOutbounds) {
            QJsonValue outbound;
            if (!placeOne(templateValue, &outbound, error))
                return false;
            placed->append(outbound);
        }
        return true;
    }

private:
    bool placeOne(const QJsonValue &templateValue, QJsonValue *outbound, QString *error)
    {
        const QJsonObject slot = templateValue.toObject();
        const QString tag = trimmedText(slot, QStringLiteral("tag"));
        const QString type = trimmedText(slot, QStringLiteral("type"));

        int found = -1;
        if (!tag.isEmpty()) {
            found = findServerOutbound([&tag](const QJsonObject &server) {
                return server.value(QStringLiteral("tag")).toString() == tag;
            });
        }
        // A direct slot never falls through to the search below, so without a tag match it cannot
        // be given a remote server. Example: slots "proxy" (shadowsocks) and "direct" meet server
        // outbounds "n1" (vless, with a server) and "direct". "proxy" has no tag match and takes
        // index 0; "direct" matches index 1 by tag.
        if (found < 0 && type == typeDirect) {
            found = findServerOutbound([](const QJsonObject &server) {
                return server.value(QStringLiteral("type")).toString() == typeDirect;
            });
        } else if (found < 0) {
            found = findServerOutbound([](const QJsonObject &server) {
                return !trimmedText(server, QStringLiteral("server")).isEmpty();
            });
        }
        // No unused server outbound fits, so the template's own outbound goes through unchanged,
        // for instance when the template has more slots than the server sent outbounds.
        if (found < 0) {
            *outbound = templateValue;
            return true;
        }

        m_used.insert(found);
        QJsonObject result;
        if (!merge(slot, m_serverOutbounds.at(found).toObject(), &result, error))
            return false;
        // A vless merge replaces the whole slot, tag included. Putting the slot's tag back keeps
        // references to it elsewhere in the template valid: "n1" placed in slot "proxy" ends up
        // tagged "proxy". A slot without a tag keeps whatever the merge produced.
        if (!tag.isEmpty())
            result.insert(QStringLiteral("tag"), tag);
        *outbound = result;
        return true;
    }

    // The server outbound's type decides how much of it is used: three members for shadowsocks,
    // all of it for vless, nothing for direct, where the slot stays as written.
    static bool merge(const QJsonObject &slot, const QJsonObject &server, QJsonObject *result,
                      QString *error)
    {
        const QString serverType = trimmedText(server, QStringLiteral("type"));
        if (serverType == typeShadowsocks) {
            // The slot keeps its own method and options; only the endpoint and the
            // password come from the server.
            *result = slot;
            for (const QString &key : {QStringLiteral("server"), QStringLiteral("server_port"),
                                       QStringLiteral("password")}) {
                // A member the server did not send is removed rather than kept, so a template
                // password is never paired with the server's endpoint. Validation then reports the
                // gap.
                if (server.contains(key))
                    result->insert(key, server.value(key));
                else
                    result->remove(key);
            }
        } else if (serverType == typeVless) {
            *result = server;
        } else if (serverType == typeDirect) {
            *result = slot;
        } else {
            *error = unsupportedType(serverType);
            return false;
        }
        return true;
    }

    // Returns the lowest index that is unused, holds an object and satisfies the test, or -1. The
    // server's order therefore decides between several candidates.
    int findServerOutbound(const std::function<bool(const QJsonObject &)> &matches) const
    {
        for (int index = 0; index < m_serverOutbounds.size(); ++index) {
            const QJsonValue candidate = m_serverOutbounds.at(index);
            if (m_used.contains(index) || !candidate.isObject())
                continue;
            if (matches(candidate.toObject()))
                return index;
        }
        return -1;
    }

    const QJsonArray m_serverOutbounds;
    // Indexes into the server list that are already placed. The set only grows, so a new template
    // needs a new instance.
    QSet<int> m_used;
};

// Appends to the template's DNS servers every server that the outbounds name as
// their "domain_resolver" and that the template lacks, taken from the node's list.
bool addResolverDnsServers(QJsonObject *config, const QJsonObject &nodeConfig, QString *error)
{
    QSet<QString> resolverTags;
    // Reads the outbounds after placement, so a resolver named only by a dropped server outbound
    // is not required.
    collectStringProperties(config->value(QStringLiteral("outbounds")),
                            QStringLiteral("domain_resolver"), &resolverTags);
    // Returning here leaves "dns" untouched; a template without that member does not gain an empty
    // one.
    if (resolverTags.isEmpty())
        return true;

    QJsonObject dns = config->value(QStringLiteral("dns")).toObject();
    QJsonArray servers = dns.value(QStringLiteral("servers")).toArray();
    QSet<QString> knownTags;
    for (const QJsonValue &server : std::as_const(servers)) {
        const QString tag = trimmedText(server.toObject(), QStringLiteral("tag"));
        if (!tag.isEmpty())
            knownTags.insert(tag);
    }

    const QJsonArray nodeServers = nodeConfig.value(QStringLiteral("dns")).toObject()
                                       .value(QStringLiteral("servers")).toArray();
    // A QSet has no defined order. Sorting makes the order of the appended servers, and the tag
    // reported when several are missing, the same on each run.
    QStringList wanted(resolverTags.cbegin(), resolverTags.cend());
    std::sort(wanted.begin(), wanted.end());
    QStringList added;
    for (const QString &tag : std::as_const(wanted)) {
        // The template's definition wins when both sides have a DNS server with this tag.
        if (knownTags.contains(tag))
            continue;
        const auto entry = std::find_if(nodeServers.begin(), nodeServers.end(),
                                        [&tag](const QJsonValue &server) {
            return trimmedText(server.toObject(), QStringLiteral("tag")) == tag;
        });
        if (entry == nodeServers.end()) {
            *error = QStringLiteral("服务器线路引用了 DNS 解析器 %1，但 dns.servers 中未提供该配置")
                         .arg(tag);
            return false;
        }
        servers.append(*entry);
        knownTags.insert(tag);
        added.append(tag);
    }

    // Qt's JSON types are values, so the edited copies must be written back. A failure above
    // returns before this point and leaves the configuration unchanged.
    dns.insert(QStringLiteral("servers"), servers);
    config->insert(QStringLiteral("dns"), dns);
    if (!added.isEmpty()) {
        qInfo().noquote() << QStringLiteral("[Config] 已补齐线路依赖的 DNS 配置 tags=%1")
                                 .arg(added.join(QLatin1Char(',')));
    }
    return true;
}

// Returns 0 for anything that is not a whole JSON number from 1 to 65535, which works as the
// failure value because 0 is outside the range. 443 passes; 443.5, 65536 and the string "443" give
// 0.
int validPort(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double port = value.toDouble();
    if (std::floor(port) != port || port < 1 || port > 65535)
        return 0;
    return static_cast<int>(port);
}

// Checks every outbound that carries a server and describes it for the log; the
// credentials themselves are only reported as set.
bool validateOutbounds(const QJsonArray &outbounds, QStringList *descriptions, QString *error)
{
    for (const QJsonValue &value : outbounds) {
        const QJsonObject outbound = value.toObject();
        // Outbounds without a server, such as direct ones, are neither checked nor described.
        if (trimmedText(outbound, QStringLiteral("server")).isEmpty())
            continue;

        const int port = validPort(outbound.value(QStringLiteral("server_port")));
        if (port == 0) {
            *error = QStringLiteral("服务器线路配置的 outbounds.server_port 无效");
            return false;
        }

        const QString type = trimmedText(outbound, QStringLiteral("type"));
        QString credential;
        // The method is trimmed before the test but the password is not, so a password made of
        // spaces counts as set.
        if (type == typeShadowsocks) {
            if (trimmedText(outbound, QStringLiteral("method")).isEmpty()
                || outbound.value(QStringLiteral("password")).toString().isEmpty()) {
                *error = QStringLiteral("Shadowsocks 线路配置缺少 method/password");
                return false;
            }
            credential = QStringLiteral("password:set");
        } else if (type == typeVless) {
            if (trimmedText(outbound, QStringLiteral("uuid")).isEmpty()) {
                *error = QStringLiteral("VLESS 线路配置缺少 uuid");
                return false;
            }
            credential = QStringLiteral("uuid:set");
        } else {
            *error = unsupportedType(type);
            return false;
        }

        descriptions->append(QStringLiteral("tag=%1 type=%2 port=%3 keys=%4 credential=%5")
                                .arg(outbound.value(QStringLiteral("tag")).toString(), type,
                                     QString::number(port), sortedKeys(outbound), credential));
    }
    // The descriptions double as a count of remote outbounds: none means there is nothing to
    // connect to. The list must therefore be empty on entry.
    if (descriptions->isEmpty()) {
        *error = QStringLiteral("服务器线路配置的 outbounds 缺少 server/server_port");
        return false;
    }
    return true;
}

bool isTunInbound(const QJsonObject &inbound)
{
    return inbound.value(QStringLiteral("type")).toString() == QLatin1String("tun");
}

// The IPv4 address of a TUN inbound, or an empty text.
QString tunAddress(const QJsonObject &inbound)
{
    const QJsonValue address = inbound.value(QStringLiteral("address"));
    QString text;
    if (address.isString())
        text = address.toString();
    else if (address.isArray() && !address.toArray().isEmpty())
        text = address.toArray().first().toString();
    QHostAddress host;
    if (host.setAddress(text.section(QLatin1Char('/'), 0, 0).trimmed())
        && host.protocol() == QAbstractSocket::IPv4Protocol) {
        return host.toString();
    }
    return QString();
}

// Gives every TUN inbound a device name the system accepts, and finds the
// gateway and device of the routes: those of the last TUN inbound with an IPv4 address.
void prepareTunInbounds(QJsonObject *config, QString *gateway, QString *device)
{
    QJsonArray inbounds = config->value(QStringLiteral("inbounds")).toArray();
    for (qsizetype i = 0; i < inbounds.size(); ++i) {
        QJsonObject inbound = inbounds.at(i).toObject();
        if (!isTunInbound(inbound))
            continue;
        // The same name goes into the configuration and out to the caller, so that routes refer to
        // the device the configuration names. An inbound without a name passes an empty text here.
        const QString name =
            TunInterfaceName::forSystem(inbound.value(QStringLiteral("interface_name")).toString());
        inbound.insert(QStringLiteral("interface_name"), name);
        inbounds.replace(i, inbound);
        const QString address = tunAddress(inbound);
        // Both outputs are set together, so they describe the same inbound. They stay untouched if
        // none qualifies, which is why callers pass empty strings and test the gateway.
        if (!address.isEmpty()) {
            *gateway = address;
            *device = name;
        }
    }
    config->insert(QStringLiteral("inbounds"), inbounds);
}

bool fail(QString *error, const QString &message)
{
    *error = message;
    return false;
}

} // namespace

// Both the result and the error pointer may be null. The result keeps its old content on failure,
// and the error is written only on failure.
bool RuntimeConfigBuilder::build(const QString &templatePath, const QByteArray &nodeConfigJson,
                                 Result *result, QString *errorMessage)
{
    // Stands in for a null error pointer, so the helpers can write their message without checking.
    QString unused;
    QString *error = errorMessage ? errorMessage : &unused;

    QJsonObject nodeConfig;
    QString parserMessage;
    if (!parseObject(nodeConfigJson, &nodeConfig, &parserMessage))
        return fail(error, QStringLiteral("服务器线路配置不是有效的 JSON：") + parserMessage);

    // A member of another type reads as an empty array and fails the same way as a missing one.
    // This check comes before the template file is opened.
    const QJsonArray serverOutbounds = nodeConfig.value(QStringLiteral("outbounds")).toArray();
    if (serverOutbounds.isEmpty())
        return fail(error, QStringLiteral("服务器线路配置缺少 outbounds"));

    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("无法读取 vessin-server 配置模板：") + displayPath(templatePath));
    QJsonObject config;
    if (!parseObject(templateFile.readAll(), &config, &parserMessage))
        return fail(error, QStringLiteral("vessin-server 配置模板不是有效的 JSON：") + parserMessage);

    const QJsonArray templateOutbounds = config.value(QStringLiteral("outbounds")).toArray();
    if (templateOutbounds.isEmpty())
        return fail(error, QStringLiteral("vessin-server 配置模板缺少 outbounds"));

    QJsonArray outbounds;
    if (!OutboundPlacement(serverOutbounds).place(templateOutbounds, &outbounds, error))
        return false;
    config.insert(QStringLiteral("outbounds"), outbounds);

    if (!addResolverDnsServers(&config, nodeConfig, error))
        return false;

    QStringList descriptions;
    // Validation runs on the merged outbounds, so it also covers template outbounds that no server
    // outbound replaced.
    if (!validateOutbounds(outbounds, &descriptions, error))
        return false;

    qInfo().noquote()
        << QStringLiteral("[Config] 已按线路类型使用服务器 outbounds 生成运行配置；模板主体保持不变 serverKeys=%1")
               .arg(sortedKeys(nodeConfig));
    qInfo().noquote() << QStringLiteral("[Config] 远端出口 %1")
                             .arg(descriptions.join(QStringLiteral(" | ")));

    QString gateway;
    QString device;
    prepareTunInbounds(&config, &gateway, &device);
    // An empty gateway means no TUN inbound had a usable IPv4 address. Without it the caller would
    // have no gateway for its routes.
    if (gateway.isEmpty())
        return fail(error, QStringLiteral("vessin-server 配置缺少有效的 IPv4 TUN 地址"));

    if (result)
        *result = Result{QJsonDocument(config).toJson(QJsonDocument::Compact), gateway, device};
    return true;
}

// Reads the gateway and device from the template without needing a node configuration. Both
// pointers must be valid and are written only on success; the prepared configuration is dropped
// and the file is not changed.
bool RuntimeConfigBuilder::templateTunRoute(const QString &templatePath, QString *gateway, QString *device)
{
    QFile templateFile(templatePath);
    QJsonObject config;
    QString parserMessage;
    if (!templateFile.open(QIODevice::ReadOnly) || !parseObject(templateFile.readAll(), &config, &parserMessage))
        return false;
    QString foundGateway;
    QString foundDevice;
    prepareTunInbounds(&config, &foundGateway, &foundDevice);
    if (foundGateway.isEmpty())
        return false;
    *gateway = foundGateway;
    *device = foundDevice;
    return true;
}
