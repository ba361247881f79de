/*
 * Option lists are found in two ways: by a search for known keys anywhere in the data, or by a
 * direct reading of node_types. Both give raw items, which normalizeOptions() turns into records
 * with a string value and a display text. The same field can be spelled in several ways, so each
 * kind lists its keys in order of preference and the first usable one wins. The functions share no
 * mutable state; the visit counter of a search is passed along by reference.
 */
#include "core/PurchaseOptions.h"

#include <QSet>

namespace {

const QString kValueKey = QStringLiteral("value");
const QString kLabelKey = QStringLiteral("label");
const QString kTextKey = QStringLiteral("text");
const QString kRawKey = QStringLiteral("raw");

QVariantList itemsOfFoundList(const QVariantList &list)
{
    return list.mid(0, PurchaseOptions::kMaxItems);
}

// One item per entry of a map from a key to a label (or to an option map).
QVariantList itemsOfFoundMap(const QVariantMap &map)
{
    static const QStringList identityKeys = {QStringLiteral("value"), QStringLiteral("code"),
                                             QStringLiteral("id"), QStringLiteral("name")};
    QVariantList items;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (items.size() >= PurchaseOptions::kMaxItems)
            break;
        // toMap() gives an empty map for a plain label, which is then wrapped: "hk": "Hong Kong"
        // becomes {"label": "Hong Kong", "value": "hk"}.
        QVariantMap item = it.value().toMap();
        if (item.isEmpty())
            item = QVariantMap{{kLabelKey, it.value()}};
        // The map key serves as value only when the entry has no identity of its own; {"code":
        // "x"} under "hk" keeps "x".
        if (!PurchaseOptions::containsAny(item, identityKeys))
            item.insert(kValueKey, it.key());
        items.append(item);
    }
    return items;
}

// An empty result covers a scalar, an empty list and an empty map alike, and tells findOptions()
// to keep looking.
QVariantList itemsUnderKey(const QVariant &value)
{
    if (PurchaseOptions::isListValue(value))
        return itemsOfFoundList(value.toList());
    if (PurchaseOptions::isMapValue(value))
        return itemsOfFoundMap(value.toMap());
    return {};
}

} // namespace

const PurchaseOptions::Kind &PurchaseOptions::ipKind()
{
    static const Kind kind{
        {"ip_types", "ips", "ip_options", "private_ip_types"},
        {"value", "code", "id", "name"},
        {"label", "name", "title", "value"}};
    return kind;
}

const PurchaseOptions::Kind &PurchaseOptions::regionKind()
{
    static const Kind kind{
        {"regions", "areas", "region_options"},
        {"value", "code", "id", "name"},
        {"label", "name", "title", "value"}};
    return kind;
}

const PurchaseOptions::Kind &PurchaseOptions::teamKind()
{
    // An item such as {"size": 5} matches no text key, so normalizeOptions() shows its value, "5",
    // instead.
    static const Kind kind{
        {"team_sizes", "member_counts", "group_sizes"},
        {"value", "count", "size", "id"},
        {"label", "name", "title", "value", "count"}};
    return kind;
}

const PurchaseOptions::Kind &PurchaseOptions::gameKind()
{
    // package_name outranks the ids here, so a game with both is identified by its package name as
    // long as that is not empty.
    static const Kind kind{
        {"available_games", "games", "game_options"},
        {"package_name", "game_id", "id", "value", "code"},
        {"name", "title", "label", "value"}};
    return kind;
}

QString PurchaseOptions::textForm(const QVariant &value)
{
    return value.toString();
}

bool PurchaseOptions::isMapValue(const QVariant &value)
{
    // The stored type must match exactly; a value that could merely be converted to a map, such as
    // a hash, does not count.
    return value.typeId() == QMetaType::QVariantMap;
}

bool PurchaseOptions::isListValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

bool PurchaseOptions::containsAny(const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const auto it = map.constFind(key);
        if (it != map.constEnd() && it->isValid() && !it->isNull())
            return true;
    }
    return false;
}

QString PurchaseOptions::firstString(const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            continue;
        // A nested map or list has no text form, so it is passed over like an empty string.
        const QString text = textForm(*it);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QVariantList PurchaseOptions::findOptions(const QVariant &value, const QStringList &keys,
                                          int depth, int &visits)
{
    // The root is at depth 0 and each list or map adds one level, so values down to depth 6 are
    // examined.
    if (depth >= kMaxSearchDepth)
        return {};
    // The counter spans the whole search of a root, siblings included; once it reaches 3000, every
    // remaining call returns at once.
    if (visits++ >= kMaxVisitsPerRoot || !value.isValid())
        return {};

    if (isListValue(value)) {
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            const QVariantList found = findOptions(element, keys, depth + 1, visits);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }

    if (!isMapValue(value))
        return {};

    const QVariantMap map = value.toMap();
    // Keys at this level are tried before anything deeper, in the order of keys and not of the
    // map; an empty list under one does not end the search.
    for (const QString &key : keys) {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            continue;
        const QVariantList items = itemsUnderKey(*it);
        if (!items.isEmpty())
            return items;
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QVariantList found = findOptions(it.value(), keys, depth + 1, visits);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QVariantList PurchaseOptions::findOptionsInRoots(const QVariantList &roots,
                                                 const QStringList &keys)
{
    for (const QVariant &root : roots) {
        // A fresh counter keeps a large first root from using up the visits of the next.
        int visits = 0;
        const QVariantList found = findOptions(root, keys, 0, visits);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QVariantList PurchaseOptions::normalizeOptions(const QVariantList &items,
                                               const QStringList &valueKeys,
                                               const QStringList &textKeys)
{
    QVariantList options;
    for (const QVariant &item : items) {
        if (options.size() >= kMaxOptions)
            break;
        if (isMapValue(item)) {
            const QVariantMap raw = item.toMap();
            const QString value = firstString(raw, valueKeys);
            // Without a value the choice could not be identified, so the item is dropped, even if
            // it has a text.
            if (value.isEmpty())
                continue;
            QString text = firstString(raw, textKeys);
            if (text.isEmpty())
                text = value;
            // For regions, {"code": "hk", "title": "Hong Kong"} gives value "hk" and text "Hong
            // Kong"; raw keeps the other fields.
            options.append(QVariantMap{{kValueKey, value}, {kTextKey, text}, {kRawKey, raw}});
            continue;
        }
        const QString text = textForm(item);
        if (text.isEmpty())
            continue;
        options.append(QVariantMap{{kValueKey, text}, {kTextKey, text}});
    }
    return options;
}

QVariantList PurchaseOptions::normalizeOptions(const QVariantList &items, const Kind &kind)
{
    return normalizeOptions(items, kind.valueKeys, kind.textKeys);
}

QVariantList PurchaseOptions::nodeTypeOptions(const QVariantMap &source)
{
    static const QString typeKey = QStringLiteral("node_type_key");
    static const QString typeId = QStringLiteral("node_type_id");
    static const QString typeName = QStringLiteral("node_type_name");

    QVariantList options;
    const QVariantList nodeTypes = source.value(QStringLiteral("node_types")).toList();
    for (const QVariant &element : nodeTypes) {
        QVariantMap nodeType = element.toMap();
        if (nodeType.isEmpty())
            continue;
        if (!nodeType.contains(typeKey) && !nodeType.contains(typeId))
            continue;
        const QVariant value = nodeType.contains(typeKey) ? nodeType.value(typeKey)
                                                          : nodeType.value(typeId);
        if (textForm(value).isEmpty())
            continue;
        const QVariant label = nodeType.contains(typeName) ? nodeType.value(typeName) : value;
        // The fields are added to the full node type, so normalizeOptions() finds them first and
        // still passes the ids on in raw.
        nodeType.insert(kValueKey, value);
        nodeType.insert(kLabelKey, label);
        nodeType.insert(kTextKey, label);
        options.append(nodeType);
    }
    return options;
}

QVariantList PurchaseOptions::privateRegionOptions(const QVariantMap &source)
{
    static const QString regionKey = QStringLiteral("region_key");
    static const QString regionId = QStringLiteral("region_id");
    static const QString regionName = QStringLiteral("region_name");
    static const QString typeId = QStringLiteral("node_type_id");
    static const QString typeKey = QStringLiteral("node_type_key");

    QVariantList options;
    QSet<QString> taken;
    const QVariantList nodeTypes = source.value(QStringLiteral("node_types")).toList();
    for (const QVariant &nodeTypeValue : nodeTypes) {
        const QVariantMap nodeType = nodeTypeValue.toMap();
        const QVariantList regions = nodeType.value(QStringLiteral("regions")).toList();
        for (const QVariant &regionValue : regions) {
            QVariantMap region = regionValue.toMap();
            if (region.isEmpty())
                continue;
            const QVariant value = region.contains(regionKey) ? region.value(regionKey)
                                                              : region.value(regionId);
            const QString identity = textForm(value);
            // A region may be listed under several node types; the first listing wins, also when
            // one gives the identity as a number and another as text.
            if (identity.isEmpty() || taken.contains(identity))
                continue;
            taken.insert(identity);
            const QVariant label = region.contains(regionName) ? region.value(regionName) : value;
            region.insert(kValueKey, value);
            region.insert(kLabelKey, label);
            region.insert(kTextKey, label);
            // The enclosing node type's ids replace any in the region, so the choice can be traced
            // to the node type that listed it.
            region.insert(typeId, nodeType.value(typeId));
            region.insert(typeKey, nodeType.value(typeKey));
            options.append(region);
        }
    }
    return options;
}
