/*
 * Turns one loosely shaped purchase entry into a map with the same five lists for each of the
 * modes shared, private and group. prepareMode() first narrows the entry to the mode's part, then
 * settles the products, and only then looks for options, because the first product is searched
 * before the rest. Products come from a price map, from node types or from a general search,
 * depending on the mode. The option lists pass through PurchaseOptions, which gives them one
 * shape. The input stays unchanged; fields are added to copies.
 */
#include "core/PurchasePlanPreparation.h"

#include "core/PurchaseOptions.h"

#include <QHash>

namespace {

const QString kShared = QStringLiteral("shared");
const QString kPrivate = QStringLiteral("private");
const QString kGroup = QStringLiteral("group");

const QString kNodeTypes = QStringLiteral("node_types");
const QString kNodeTypeId = QStringLiteral("node_type_id");
const QString kNodeTypeKey = QStringLiteral("node_type_key");
const QString kNodeTypeName = QStringLiteral("node_type_name");
const QString kRegionKey = QStringLiteral("region_key");
const QString kRegionId = QStringLiteral("region_id");
const QString kRegionName = QStringLiteral("region_name");
const QString kDurationDays = QStringLiteral("duration_days");
const QString kName = QStringLiteral("name");
const QString kDescription = QStringLiteral("description");
const QString kProductType = QStringLiteral("product_type");

const QString kSeparator = QStringLiteral(" \u00B7 ");
const QString kDefaultTypeName = QStringLiteral("独享节点");
const QString kDefaultRegionName = QStringLiteral("默认区服");

QString textOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    // The fallback covers a missing key only; a key that is present with an empty value gives an
    // empty text.
    return map.contains(key) ? PurchaseOptions::textForm(map.value(key)) : fallback;
}

struct PriceMapKey
{
    QString node;
    QString region;
    int count = 0;
};

// "3_guofu_5" -> node 3, region guofu, count 5; empty parts are dropped.
PriceMapKey splitPriceMapKey(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    PriceMapKey result;
    // value() past the end gives an empty string and toInt() gives 0 for non-numbers, so "3_guofu"
    // has count 0, which later means no member count.
    result.node = parts.value(0);
    result.region = parts.value(1);
    result.count = parts.value(2).toInt();
    return result;
}

struct GroupNodeType
{
    QString typeName;
    QString id;
    QString key;
};

GroupNodeType matchGroupNodeType(const QVariantList &nodeTypes, const QString &node)
{
    for (const QVariant &element : nodeTypes) {
        const QVariantMap nodeType = element.toMap();
        const QString id = PurchaseOptions::textForm(nodeType.value(kNodeTypeId));
        const QString key = PurchaseOptions::textForm(nodeType.value(kNodeTypeKey));
        // The price map key may hold either the id or the key of a node type; a side the node type
        // lacks is filled with the text that matched.
        if (id != node && key != node)
            continue;
        return {textOr(nodeType, kNodeTypeName, kDefaultTypeName), id.isEmpty() ? node : id,
                key.isEmpty() ? node : key};
    }
    return {kDefaultTypeName, node, node};
}

QVariantMap privateProduct(QVariantMap region, const QVariantMap &nodeType,
                           const QVariantMap &source)
{
    // The region's own fields win; the node type only fills gaps.
    for (const QString &key : {kNodeTypeId, kNodeTypeKey, kNodeTypeName}) {
        if (!region.contains(key) && nodeType.contains(key))
            region.insert(key, nodeType.value(key));
    }
    if (!region.contains(kRegionId) && region.contains(QStringLiteral("id")))
        region.insert(kRegionId, region.value(QStringLiteral("id")));
    if (!region.contains(kRegionKey) && region.contains(QStringLiteral("code")))
        region.insert(kRegionKey, region.value(QStringLiteral("code")));

    // Read after the merge above, so the node type's name is used when the region has none.
    const QString typeName = textOr(region, kNodeTypeName, kDefaultTypeName);
    const QString regionName = textOr(region, kRegionName, kDefaultRegionName);
    region.insert(kProductType, kPrivate);
    region.insert(kName, typeName + kSeparator + regionName);
    region.insert(kDescription, QStringLiteral("一人一址 · ") + typeName + kSeparator + regionName);

    // The nearest duration wins: the region's own, then the node type's, then that of the whole
    // mode.
    const bool hasOwnDays = region.contains(QStringLiteral("days")) || region.contains(kDurationDays);
    if (!hasOwnDays) {
        if (nodeType.contains(kDurationDays))
            region.insert(QStringLiteral("days"), nodeType.value(kDurationDays));
        else if (source.contains(kDurationDays))
            region.insert(QStringLiteral("days"), source.value(kDurationDays));
    }
    return region;
}

} // namespace

const QStringList &PurchasePlanPreparation::identityKeys()
{
    static const QStringList keys = {"product_id", "plan_id",      "sku_id",    "goods_id",
                                     "package_id", "product_code", "plan_code", "code",
                                     "key",        "id"};
    return keys;
}

const QStringList &PurchasePlanPreparation::nameKeys()
{
    static const QStringList keys = {"name",         "title",        "plan_name",
                                     "product_name", "package_name", "label"};
    return keys;
}

const QStringList &PurchasePlanPreparation::priceKeys()
{
    // duration_days counts as price evidence, so a map with a name and a duration but no price can
    // still be a product.
    static const QStringList keys = {"price",        "user_price",    "pay_price", "order_price",
                                     "sale_price",   "amount",        "origin_price",
                                     "duration_days", "price_info",   "prices",    "price_by_ip"};
    return keys;
}

const QStringList &PurchasePlanPreparation::modeAliases(const QString &mode)
{
    static const QStringList privateAliases = {"private", "exclusive", "dedicated"};
    static const QStringList groupAliases = {"group", "pintuan", "team"};
    static const QStringList sharedAliases = {"shared", "share", "common"};
    if (mode == kPrivate)
        return privateAliases;
    if (mode == kGroup)
        return groupAliases;
    return sharedAliases;
}

QVariant PurchasePlanPreparation::modePart(const QVariantMap &entry, const QString &mode)
{
    // Aliases are tried in order, and the first present one is taken even when its value is empty
    // or null.
    for (const QString &alias : modeAliases(mode)) {
        const auto it = entry.constFind(alias);
        if (it != entry.constEnd())
            return *it;
    }
    // An entry not split by mode serves as a whole, so all three modes can then show the same
    // products.
    return QVariant(entry);
}

QVariantMap PurchasePlanPreparation::preparePurchaseData(const QVariantMap &entry,
                                                         const QVariantList &games)
{
    QVariantMap prepared;
    for (const QString &mode : {kShared, kPrivate, kGroup})
        prepared.insert(mode, prepareMode(entry, mode, games));
    return prepared;
}

QVariantMap PurchasePlanPreparation::prepareMode(const QVariantMap &entry, const QString &mode,
                                                 const QVariantList &games)
{
    const QVariant part = modePart(entry, mode);
    // If the part is a list this map is empty, and only the searches that walk the part itself can
    // find anything in it.
    const QVariantMap modeMap = part.toMap();
    const bool isPrivate = mode == kPrivate;
    const bool isGroup = mode == kGroup;

    QVariantList products;
    if (isGroup)
        appendGroupPriceMapProducts(modeMap, products);
    // The general search could also find the price map's entries, but without the fields made from
    // their keys, so it runs only when the price map gave nothing.
    if (products.isEmpty()) {
        int visits = 0;
        collectProducts(part, products, 0, visits);
    }
    // Products built from node types replace the found ones instead of joining them; otherwise the
    // same offer could appear twice.
    if (isPrivate) {
        const QVariantList synthesized = synthesizePrivateProducts(modeMap);
        if (!synthesized.isEmpty())
            products = synthesized;
    }

    // The first product leads, so its own options outrank those elsewhere in the part; with no
    // product the invalid value finds nothing and the part decides.
    const QVariantList roots = {products.isEmpty() ? QVariant() : products.first(), part};

    QVariantList ipItems = PurchaseOptions::findOptionsInRoots(roots, PurchaseOptions::ipKind().searchKeys);
    if (ipItems.isEmpty() && (isPrivate || isGroup))
        ipItems = PurchaseOptions::nodeTypeOptions(modeMap);

    // Private regions always come from the node types, even when they list none.
    const QVariantList regionItems =
        isPrivate ? PurchaseOptions::privateRegionOptions(modeMap)
                  : PurchaseOptions::findOptionsInRoots(roots, PurchaseOptions::regionKind().searchKeys);

    const QVariantList teamItems = PurchaseOptions::findOptionsInRoots(roots, PurchaseOptions::teamKind().searchKeys);

    QVariantList gameItems = PurchaseOptions::findOptionsInRoots(roots, PurchaseOptions::gameKind().searchKeys);
    // The caller's games are a fallback only: a non-empty list found in the data hides them.
    if (gameItems.isEmpty())
        gameItems = games;

    return {
        {QStringLiteral("products"), products},
        {QStringLiteral("ipOptions"), PurchaseOptions::normalizeOptions(ipItems, PurchaseOptions::ipKind())},
        {QStringLiteral("regionOptions"), PurchaseOptions::normalizeOptions(regionItems, PurchaseOptions::regionKind())},
        {QStringLiteral("teamOptions"), PurchaseOptions::normalizeOptions(teamItems, PurchaseOptions::teamKind())},
        {QStringLiteral("gameOptions"), PurchaseOptions::normalizeOptions(gameItems, PurchaseOptions::gameKind())},
    };
}

bool PurchasePlanPreparation::looksLikeProduct(const QVariantMap &map)
{
    // Each group counts once, however many of its keys match: {"id": 1, "name": "A"} scores 2 and
    // passes, {"id": 1, "code": "x"} scores 1 and fails.
    const int hits = int(PurchaseOptions::containsAny(map, identityKeys()))
                     + int(PurchaseOptions::containsAny(map, nameKeys()))
                     + int(PurchaseOptions::containsAny(map, priceKeys()));
    return hits >= 2;
}

void PurchasePlanPreparation::collectProducts(const QVariant &value, QVariantList &products,
                                              int depth, int &visits)
{
    if (depth >= kMaxProductDepth)
        return;
    // Both limits hold across the whole walk, because products and visits are shared by every
    // recursive call.
    if (visits++ >= kMaxProductVisits || products.size() >= kMaxFoundProducts || !value.isValid())
        return;

    if (PurchaseOptions::isListValue(value)) {
        const QVariantList list = value.toList();
        for (const QVariant &element : list)
            collectProducts(element, products, depth + 1, visits);
        return;
    }
    if (!PurchaseOptions::isMapValue(value))
        return;

    const QVariantMap map = value.toMap();
    // A product is taken whole: nothing inside it is searched, so nested price or plan maps do not
    // become products of their own.
    if (looksLikeProduct(map)) {
        products.append(map);
        return;
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        collectProducts(it.value(), products, depth + 1, visits);
}

void PurchasePlanPreparation::appendGroupPriceMapProducts(const QVariantMap &source,
                                                          QVariantList &products)
{
    const QVariantMap priceMap = source.value(QStringLiteral("price_map")).toMap();
    if (priceMap.isEmpty())
        return;
    const QVariantList nodeTypes = source.value(kNodeTypes).toList();

    for (auto it = priceMap.constBegin(); it != priceMap.constEnd(); ++it) {
        // A price that is not a map, such as a bare number, converts to an empty map and is
        // skipped.
        QVariantMap product = it.value().toMap();
        if (product.isEmpty())
            continue;
        const PriceMapKey key = splitPriceMapKey(it.key());
        const GroupNodeType nodeType = matchGroupNodeType(nodeTypes, key.node);

        // For "3_guofu_5" with no matching node type, an entry without these fields gets
        // node_type_id "3", region_key "guofu", region_name 国服, member_count 5 and the name 独享节点 ·
        // 国服 · 5人.
        product.insert(kProductType, kGroup);
        product.insert(QStringLiteral("product_key"), it.key());
        if (!product.contains(kNodeTypeId))
            product.insert(kNodeTypeId, nodeType.id);
        if (!product.contains(kNodeTypeKey))
            product.insert(kNodeTypeKey, nodeType.key);
        if (!key.region.isEmpty()) {
            // Region and count from the key overwrite the entry's own, whereas ids, name and
            // description are only filled in when missing.
            product.insert(kRegionKey, key.region);
            product.insert(kRegionName, groupRegionName(key.region));
        }
        if (key.count > 0)
            product.insert(QStringLiteral("member_count"), key.count);

        // Read back from the product, so an entry's own region name is used when the key has no
        // region part.
        const QString regionName = PurchaseOptions::textForm(product.value(kRegionName));
        const QString countText = key.count > 0 ? QStringLiteral(" · %1人").arg(key.count) : QString();
        if (!product.contains(kName))
            product.insert(kName, nodeType.typeName + kSeparator + regionName + countText);
        if (!product.contains(kDescription))
            product.insert(kDescription, QStringLiteral("多人拼团 · ") + regionName + countText);
        products.append(product);
    }
}

QVariantList PurchasePlanPreparation::synthesizePrivateProducts(const QVariantMap &source)
{
    QVariantList products;
    const QVariantList nodeTypes = source.value(kNodeTypes).toList();
    for (const QVariant &nodeTypeValue : nodeTypes) {
        const QVariantMap nodeType = nodeTypeValue.toMap();
        if (nodeType.isEmpty())
            continue;
        QVariantList regions = nodeType.value(QStringLiteral("regions")).toList();
        // A node type without regions but with a price is itself the offer, so it stands in as its
        // own single region.
        if (regions.isEmpty()
            && (nodeType.contains(QStringLiteral("price")) || nodeType.contains(QStringLiteral("origin_price"))))
            regions = {nodeType};
        for (const QVariant &regionValue : regions) {
            const QVariantMap region = regionValue.toMap();
            if (region.isEmpty())
                continue;
            products.append(privateProduct(region, nodeType, source));
            // The limit counts over all node types together, so reaching it ends both loops.
            if (products.size() >= kMaxPrivateProducts)
                return products;
        }
    }
    return products;
}

QString PurchasePlanPreparation::groupRegionName(const QString &key)
{
    static const QHash<QString, QString> names = {
        {"guofu", QStringLiteral("国服")},       {"hanfu", QStringLiteral("韩服")},
        {"rifu", QStringLiteral("日服")},        {"yazhou", QStringLiteral("亚洲服")},
        {"global", QStringLiteral("国际服")},    {"international", QStringLiteral("国际服")}};
    // Matching ignores case and outer spaces, so "GuoFu" gives 国服; an unlisted key is returned as
    // it came.
    return names.value(key.trimmed().toLower(), key);
}
