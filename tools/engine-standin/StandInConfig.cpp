/*
 * Checks an engine configuration and extracts the settings of its TUN device. validate parses the
 * text and reports the first problem as a readable reason, with an empty string meaning success;
 * the helpers follow the same convention. tunSettings then works on the object validate filled in
 * and reports no errors, falling back to defaults instead. interfaceNameProblem is separate, since
 * validate does not look at the device's name.
 */
#include "StandInConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <cctype>

namespace {

// In bytes; Linux reserves 16 for a device name including the closing zero.
constexpr int maximumInterfaceNameLength = 15;

// Gives the position and, when there is one, the tag, as in: outbounds[2] (proxy).
QString describeOutbound(int index, const QJsonObject &outbound)
{
    return QStringLiteral("outbounds[%1]").arg(index) + (outbound.contains(QStringLiteral("tag"))
                                                             ? QStringLiteral(" (%1)").arg(outbound.value(QStringLiteral("tag")).toString())
                                                             : QString());
}

// Returns the names of all missing fields in one list, so they can be mended together. A value of
// the wrong type reads as empty and counts as missing too.
QString missingFields(const QJsonObject &outbound, const QStringList &textFields)
{
    QStringList missing;
    const QString server = outbound.value(QStringLiteral("server")).toString().trimmed();
    if (server.isEmpty())
        missing << QStringLiteral("server");
    const QJsonValue port = outbound.value(QStringLiteral("server_port"));
    const double portValue = port.isDouble() ? port.toDouble() : 0;
    // The range is tested first, so the cast to int only sees values that fit. The last comparison
    // rejects fractions: 443.5 becomes 443 and differs.
    if (portValue < 1 || portValue > 65535 || portValue != double(int(portValue)))
        missing << QStringLiteral("server_port");
    for (const QString &field : textFields) {
        if (outbound.value(field).toString().isEmpty())
            missing << field;
    }
    return missing.join(QStringLiteral(", "));
}

// An empty result accepts the outbound. The types direct, block and dns have no required fields
// here, and an unknown type is refused by name.
QString validateOutbound(int index, const QJsonValue &value)
{
    if (!value.isObject())
        return QStringLiteral("%1: not an object").arg(QStringLiteral("outbounds[%1]").arg(index));
    const QJsonObject outbound = value.toObject();
    const QString type = outbound.value(QStringLiteral("type")).toString();
    QString missing;
    if (type == QLatin1String("shadowsocks"))
        missing = missingFields(outbound, {QStringLiteral("method"), QStringLiteral("password")});
    else if (type == QLatin1String("vless"))
        missing = missingFields(outbound, {QStringLiteral("uuid")});
    else if (type == QLatin1String("direct") || type == QLatin1String("block") || type == QLatin1String("dns"))
        return QString();
    else
        return QStringLiteral("%1: unknown outbound type \"%2\"").arg(describeOutbound(index, outbound), type);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("%1: missing %2").arg(describeOutbound(index, outbound), missing);
}

// An entry that is not an object converts to an empty one and so is no TUN.
bool isTunInbound(const QJsonValue &value)
{
    return value.toObject().value(QStringLiteral("type")).toString() == QLatin1String("tun");
}

} // namespace

namespace StandInConfig {

// config must not be null. It is filled as soon as the text proves to be a JSON object, so it may
// hold a configuration that a later check refuses.
QString validate(const QByteArray &bytes, QJsonObject *config)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("decode config: %1 at offset %2").arg(error.errorString()).arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("decode config: not a JSON object");
    *config = document.object();

    bool hasTun = false;
    // A missing or mistyped list reads as an empty array and ends in the missing TUN reason.
    for (const QJsonValue &inbound : config->value(QStringLiteral("inbounds")).toArray())
        hasTun = hasTun || isTunInbound(inbound);
    if (!hasTun)
        return QStringLiteral("inbounds: missing tun inbound");

    const QJsonArray outbounds = config->value(QStringLiteral("outbounds")).toArray();
    if (outbounds.isEmpty())
        return QStringLiteral("outbounds: missing or empty");
    for (int i = 0; i < outbounds.size(); ++i) {
        const QString reason = validateOutbound(i, outbounds.at(i));
        if (!reason.isEmpty())
            return reason;
    }
    return QString();
}

// Without a TUN inbound the defaults are returned.
TunSettings tunSettings(const QJsonObject &config)
{
    TunSettings settings;
    QJsonObject tun;
    for (const QJsonValue &inbound : config.value(QStringLiteral("inbounds")).toArray()) {
        if (isTunInbound(inbound)) {
            tun = inbound.toObject();
            break;
        }
    }
    settings.interfaceName = tun.value(QStringLiteral("interface_name")).toString();
    // A value that is not a whole number leaves the MTU at 1500.
    if (tun.value(QStringLiteral("mtu")).isDouble())
        settings.mtu = tun.value(QStringLiteral("mtu")).toInt(1500);

    const QJsonValue address = tun.value(QStringLiteral("address"));
    QStringList candidates;
    if (address.isString())
        candidates << address.toString();
    // The address may be one string or a list; a string converts to an empty array, so it is not
    // added twice.
    for (const QJsonValue &entry : address.toArray())
        candidates << entry.toString();
    // The first usable IPv4 address wins. An entry without exactly four dotted parts, such as
    // plain IPv6, is passed over, and if none fits the address stays 0.
    for (const QString &candidate : candidates) {
        const QStringList parts = candidate.trimmed().split(QLatin1Char('/'));
        const QStringList octets = parts.first().split(QLatin1Char('.'));
        if (octets.size() != 4)
            continue;
        quint32 value = 0;
        bool valid = true;
        for (const QString &octet : octets) {
            bool ok = false;
            const int number = octet.toInt(&ok);
            valid = valid && ok && number >= 0 && number <= 255;
            // The first octet ends up highest: 1, 2, 3 and 4 give 0x01020304.
            value = (value << 8) | quint32(number & 0xFF);
        }
        // No slash means a single host, 32. Text that is not a number becomes 0 and is refused
        // below.
        const int prefix = parts.size() > 1 ? parts.at(1).toInt() : 32;
        if (!valid || prefix < 1 || prefix > 32)
            continue;
        settings.address = value;
        settings.prefix = prefix;
        break;
    }
    return settings;
}

QString interfaceNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QString(); // the system picks one
    // The limit applies to UTF-8 bytes, not characters, so an accented letter uses up two.
    const QByteArray bytes = name.toUtf8();
    bool valid = bytes.size() <= maximumInterfaceNameLength && bytes != "." && bytes != "..";
    // The cast matters because isspace is undefined for negative values, which bytes beyond ASCII
    // have where char is signed.
    for (const char c : bytes)
        valid = valid && c != '/' && c != ':' && !std::isspace(static_cast<unsigned char>(c)) && c != '\0';
    return valid ? QString() : QStringLiteral("invalid interface name \"%1\"").arg(name);
}

} // namespace StandInConfig
