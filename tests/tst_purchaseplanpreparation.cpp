/*
 * Checks how one entry of purchase JSON becomes a prepared record for the shared, private and
 * group modes, with a product list and four option lists in each. A mode first picks its part of
 * the entry. Products then come from the group price map, from the private node types, or from a
 * bounded recursive search when those give nothing. The option lists are read from the first
 * product, the mode part or, for games, a separate game list. Small helpers build nested input and
 * reduce results to plain text lists, and the tests go from the single steps to the whole
 * preparation.
 */
#include "core/PurchasePlanPreparation.h"
#include "support/JsonFixture.h"
#include "support/TestEnvironment.h"

#include <QtTest>

using JsonFixture::canonical;
using JsonFixture::compact;

namespace {

// Puts the value under the given number of maps, so depth 2 gives {"a": {"a": inner}} and depth 0
// returns the value itself. The depth number is thus the level at which the search meets it.
QVariant nestedInMaps(int depth, const QVariant &inner)
{
    QVariant value = inner;
    for (int i = 0; i < depth; ++i)
        value = QVariantMap{{"a", value}};
    return value;
}

// Identity plus price is enough to be recognised as a product, so the search accepts these maps.
// The id equals the index, which lets a test tell which products survived a cut.
QVariantMap productNumbered(int i)
{
    return {{"product_id", i}, {"price", 10 + i}};
}

// An option without the key, or one that is not a map, contributes an empty string rather than
// being left out. The list length therefore stays equal to the option count, and a missing value
// shows up in the comparison.
QStringList valuesOf(const QVariantList &options, const QString &key = QStringLiteral("value"))
{
    QStringList values;
    for (const QVariant &option : options)
        values.append(option.toMap().value(key).toString());
    return values;
}

// A missing mode or a missing product list reads as an empty list here. Tests that need to know
// whether the list really exists have to look at the record itself.
QVariantList productsOf(const QVariantMap &prepared, const QString &mode)
{
    return prepared.value(mode).toMap().value("products").toList();
}

} // namespace

// The slots follow the processing order: recognising products, choosing the mode part, collecting,
// building from the price map or node types, and finally preparing whole modes. A failure in an
// early slot is likely to bring later ones down with it, so look at the first one first.
class PurchasePlanPreparationTest : public QObject
{
    Q_OBJECT

private slots:
    void looksLikeProduct_data();
    void looksLikeProduct();
    void groupRegionName_data();
    void groupRegionName();
    void modePart_data();
    void modePart();
    void collectProductsDepth_data();
    void collectProductsDepth();
    void collectProductsLimits();
    void collectProductsDoesNotLookInsideProducts();
    void groupPriceMapWorkedExample();
    void groupPriceMapKeys_data();
    void groupPriceMapKeys();
    void groupPriceMapKeepsOwnKeysAndOrder();
    void privateProducts_data();
    void privateProducts();
    void privateProductsStopAt64();
    void prepareModeShape();
    void prepareModes_data();
    void prepareModes();
    void preparedModesFromOneEntry();
    void gameOptionsFallBackToGameList();
};

void PurchasePlanPreparationTest::looksLikeProduct_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<bool>("expected");

    // Keys fall into groups such as identity, name and price, and a map needs a set key from at
    // least two groups. Product 1 with price 3 meets that through identity and price, and other
    // rows reach it through other pairs.
    QTest::newRow("identity and price") << QByteArray(R"({"product_id": 1, "price": 3})") << true;
    QTest::newRow("identity and name") << QByteArray(R"({"sku_id": "a", "title": "x"})") << true;
    QTest::newRow("name and price") << QByteArray(R"({"plan_name": "月卡", "amount": 30})") << true;
    // Two keys of the same group count once, so name plus title is still a single group and not a
    // product.
    QTest::newRow("two name keys only") << QByteArray(R"({"name": "a", "title": "b"})") << false;
    QTest::newRow("label and duration_days") << QByteArray(R"({"label": "a", "duration_days": 30})") << true;
    QTest::newRow("package_name and id") << QByteArray(R"({"package_name": "com.x", "id": 1})") << true;
    // Null keys do not count, which leaves just the name. Without this rule a record full of empty
    // fields would pass as a product.
    QTest::newRow("nulls are not set") << QByteArray(R"({"id": null, "name": "a", "price": null})") << false;
    QTest::newRow("one group only") << QByteArray(R"({"price": 1, "pay_price": 2, "prices": []})") << false;
    QTest::newRow("empty") << QByteArray("{}") << false;
}

void PurchasePlanPreparationTest::looksLikeProduct()
{
    QFETCH(QByteArray, map);
    QFETCH(bool, expected);
    QCOMPARE(PurchasePlanPreparation::looksLikeProduct(JsonFixture::map(map)), expected);
}

void PurchasePlanPreparationTest::groupRegionName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("guofu") << "guofu" << "国服";
    // Trimming and lower-casing serve the lookup alone: " GuoFu " is matched as guofu and gives
    // 国服.
    QTest::newRow("folded and trimmed") << " GuoFu " << "国服";
    QTest::newRow("hanfu") << "hanfu" << "韩服";
    QTest::newRow("rifu") << "RIFU" << "日服";
    QTest::newRow("yazhou") << "yazhou" << "亚洲服";
    QTest::newRow("global") << "global" << "国际服";
    QTest::newRow("international") << "International" << "国际服";
    // When the lookup fails the original text comes back with its spaces and case untouched, not
    // the trimmed form used for comparing.
    QTest::newRow("unknown kept as given") << " eu " << " eu ";
    QTest::newRow("empty") << "" << "";
}

void PurchasePlanPreparationTest::groupRegionName()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(PurchasePlanPreparation::groupRegionName(key), expected);
}

void PurchasePlanPreparationTest::modePart_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray all = R"({"shared": {"s": 1}, "private": {"p": 1}, "group": {"g": 1}})";
    QTest::newRow("shared own part") << all << "shared" << QByteArray(R"({"s": 1})");
    QTest::newRow("private own part") << all << "private" << QByteArray(R"({"p": 1})");
    QTest::newRow("group own part") << all << "group" << QByteArray(R"({"g": 1})");
    QTest::newRow("exclusive when private is absent")
        << QByteArray(R"({"exclusive": {"e": 1}, "dedicated": {"d": 1}})") << "private" << QByteArray(R"({"e": 1})");
    // In the sorted map exclusive comes before private, so this result shows that the order of the
    // alias list decides and not the order of the entry.
    QTest::newRow("private wins over exclusive")
        << QByteArray(R"({"exclusive": {"e": 1}, "private": {"p": 1}})") << "private" << QByteArray(R"({"p": 1})");
    QTest::newRow("team only when group and pintuan are absent")
        << QByteArray(R"({"team": {"t": 1}, "pintuan": {"pt": 1}})") << "group" << QByteArray(R"({"pt": 1})");
    QTest::newRow("team") << QByteArray(R"({"team": {"t": 1}})") << "group" << QByteArray(R"({"t": 1})");
    // The part is handed back in whatever shape it has, here a list. Callers must not assume a
    // map.
    QTest::newRow("common") << QByteArray(R"({"common": [1], "x": 2})") << "shared" << QByteArray("[1]");
    QTest::newRow("share before common")
        << QByteArray(R"({"common": 1, "share": 2})") << "shared" << QByteArray("2");
    // Presence of the alias decides, not its content. The null is returned as the part, and the
    // code does not go on to the whole entry, which here also contains x.
    QTest::newRow("null alias is still the part") << QByteArray(R"({"group": null, "x": 1})") << "group" << QByteArray("null");
    // An entry without an alias for the mode serves as the part itself, so a flat entry can feed
    // several modes.
    QTest::newRow("no alias: whole entry") << QByteArray(R"({"x": 1})") << "private" << QByteArray(R"({"x": 1})");
}

void PurchasePlanPreparationTest::modePart()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, mode);
    QFETCH(QByteArray, expected);
    QCOMPARE(compact(PurchasePlanPreparation::modePart(JsonFixture::map(entry), mode)), canonical(expected));
}

void PurchasePlanPreparationTest::collectProductsDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("found");

    // Levels 0 to 7 are examined and level 8 is not. This reaches one level deeper than the option
    // search, whose last level is 6, so the two limits must not be merged.
    QTest::newRow("depth 0") << 0 << true;
    QTest::newRow("depth 7") << 7 << true;
    QTest::newRow("depth 8") << 8 << false;
}

void PurchasePlanPreparationTest::collectProductsDepth()
{
    QFETCH(int, depth);
    QFETCH(bool, found);

    QVariantList products;
    int visits = 0;
    PurchasePlanPreparation::collectProducts(nestedInMaps(depth, productNumbered(1)), products, 0, visits);
    QCOMPARE(products.size(), found ? 1 : 0);

    // Lists count as levels too.
    QVariant inLists = productNumbered(1);
    for (int i = 0; i < depth; ++i)
        inLists = QVariantList{inLists};
    // The search appends to the list and adds to the counter it is given. Both have to be reset,
    // or the product found in the maps would be counted again for the lists.
    products.clear();
    visits = 0;
    PurchasePlanPreparation::collectProducts(inLists, products, 0, visits);
    QCOMPARE(products.size(), found ? 1 : 0);
}

void PurchasePlanPreparationTest::collectProductsLimits()
{
    // 70 products in one list: the first 64 in list order.
    QVariantList seventy;
    for (int i = 0; i < 70; ++i)
        seventy.append(productNumbered(i));
    QVariantList products;
    int visits = 0;
    PurchasePlanPreparation::collectProducts(QVariantMap{{"plans", seventy}}, products, 0, visits);
    // The cap is reached in list order, so ids 0 to 63 are kept and 64 to 69 are dropped. Checking
    // both ends shows that the tail was cut and not the head.
    QCOMPARE(products.size(), 64);
    QCOMPARE(products.first().toMap().value("product_id").toInt(), 0);
    QCOMPARE(products.last().toMap().value("product_id").toInt(), 63);

    // 5000 values are examined: the root, 4998 scalars, then the product is the 5000th.
    for (const int scalars : {4998, 4999}) {
        QVariantList list;
        for (int i = 0; i < scalars; ++i)
            list.append(i);
        // The product goes last so that the search must pay for the scalars before reaching it.
        // With 4999 scalars it would be value 5001, which is over the limit.
        list.append(productNumbered(1));
        products.clear();
        visits = 0;
        PurchasePlanPreparation::collectProducts(list, products, 0, visits);
        QCOMPARE(products.size(), scalars == 4998 ? 1 : 0);
    }
}

void PurchasePlanPreparationTest::collectProductsDoesNotLookInsideProducts()
{
    // Product 1 is taken whole, with product 2 left inside its children. Under b, the map with
    // just a name is no product, and the next map has no product keys, so the search goes down to
    // z, where plan_id and title match.
    const QVariantMap entry = JsonFixture::map(R"({
        "a": {"product_id": 1, "price": 3, "children": [{"product_id": 2, "price": 4}]},
        "b": [{"name": "x"}, {"z": {"plan_id": 3, "title": "t"}}]})");
    QVariantList products;
    int visits = 0;
    PurchasePlanPreparation::collectProducts(entry, products, 0, visits);
    QCOMPARE(compact(products), canonical(R"([
        {"product_id": 1, "price": 3, "children": [{"product_id": 2, "price": 4}]},
        {"plan_id": 3, "title": "t"}])"));
}

void PurchasePlanPreparationTest::groupPriceMapWorkedExample()
{
    // The key 3_guofu_5 splits into node part 3, region guofu and member count 5. The node part
    // matches the numeric node_type_id 3 by its text form, which supplies 数据中心 for the name.
    const QVariantMap group = JsonFixture::map(R"({
        "price_map": {"3_guofu_5": {"product_id": 41, "price": 30}},
        "node_types": [{"node_type_id": 3, "node_type_name": "数据中心"}]})");
    QVariantList products;
    PurchasePlanPreparation::appendGroupPriceMapProducts(group, products);
    // The node type has no key of its own, so node_type_key falls back to the node part "3". The
    // id is written as text even though the source holds a number, while member_count is a real
    // number.
    QCOMPARE(compact(products), canonical(R"([{
        "product_id": 41, "price": 30, "product_type": "group", "product_key": "3_guofu_5",
        "node_type_id": "3", "node_type_key": "3", "region_key": "guofu", "region_name": "国服",
        "member_count": 5, "name": "数据中心 · 国服 · 5人", "description": "多人拼团 · 国服 · 5人"}])"));
}

// Each row: a price-map key, the node types, and the keys the product must end with.
void PurchasePlanPreparationTest::groupPriceMapKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("nodeTypes");
    QTest::addColumn<QByteArray>("expected");

    // One node type with different id and key lets the rows match it either way, by "3" or by
    // "dc", and still expect the same pair of ids.
    const QByteArray dc = R"([{"node_type_id": 3, "node_type_key": "dc", "node_type_name": "数据中心"}])";
    QTest::newRow("node, region, count")
        << "3_guofu_5" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "guofu", "region_name": "国服",
                          "member_count": 5, "name": "数据中心 · 国服 · 5人", "description": "多人拼团 · 国服 · 5人"})");
    QTest::newRow("matched by key")
        << "dc_hanfu_3" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "hanfu", "region_name": "韩服",
                          "member_count": 3, "name": "数据中心 · 韩服 · 3人", "description": "多人拼团 · 韩服 · 3人"})");
    // Without a third part there is no member_count at all, rather than a zero, and the name and
    // description leave out the 人 section.
    QTest::newRow("no count")
        << "3_guofu" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "guofu", "region_name": "国服",
                          "name": "数据中心 · 国服", "description": "多人拼团 · 国服"})");
    // Empty parts are removed before positions are assigned. Otherwise the doubled underscore
    // would make the region empty and push guofu into the place of the count.
    QTest::newRow("doubled underscore dropped")
        << "3__guofu_5" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "guofu", "region_name": "国服",
                          "member_count": 5, "name": "数据中心 · 国服 · 5人", "description": "多人拼团 · 国服 · 5人"})");
    QTest::newRow("count not a number")
        << "3_guofu_x" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "guofu", "region_name": "国服",
                          "name": "数据中心 · 国服", "description": "多人拼团 · 国服"})");
    // The count must be above zero. A zero is handled like a missing or unreadable count, so the
    // product is still created, just without a member count.
    QTest::newRow("count zero")
        << "3_guofu_0" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "guofu", "region_name": "国服",
                          "name": "数据中心 · 国服", "description": "多人拼团 · 国服"})");
    // The number does not fit in an int, so the conversion fails and the count is left out. A
    // wrapped or truncated number must not appear in the name.
    QTest::newRow("count out of range")
        << "3_guofu_99999999999" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "guofu", "region_name": "国服",
                          "name": "数据中心 · 国服", "description": "多人拼团 · 国服"})");
    // The region key keeps the spelling of the price-map key, and folding affects the looked-up
    // name alone. Code that compares region_key later therefore sees Guofu, not guofu.
    QTest::newRow("region as written, name folded")
        << "3_Guofu_5" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "Guofu", "region_name": "国服",
                          "member_count": 5, "name": "数据中心 · 国服 · 5人", "description": "多人拼团 · 国服 · 5人"})");
    QTest::newRow("unknown region keeps its key as name")
        << "3_eu_2" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "eu", "region_name": "eu",
                          "member_count": 2, "name": "数据中心 · eu · 2人", "description": "多人拼团 · eu · 2人"})");
    QTest::newRow("parts beyond the third ignored")
        << "3_guofu_5_extra" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "region_key": "guofu", "region_name": "国服",
                          "member_count": 5, "name": "数据中心 · 国服 · 5人", "description": "多人拼团 · 国服 · 5人"})");
    // With no matching node type the node part 9 serves as both id and key, and the name starts
    // with the general label 独享节点.
    QTest::newRow("no node type matches")
        << "9_rifu_4" << dc
        << QByteArray(R"({"node_type_id": "9", "node_type_key": "9", "region_key": "rifu", "region_name": "日服",
                          "member_count": 4, "name": "独享节点 · 日服 · 4人", "description": "多人拼团 · 日服 · 4人"})");
    QTest::newRow("match is case-sensitive; non-map node types read as empty")
        << "DC_rifu_4" << QByteArray(R"(["DC", {"node_type_key": "dc"}])")
        << QByteArray(R"({"node_type_id": "DC", "node_type_key": "DC", "region_key": "rifu", "region_name": "日服",
                          "member_count": 4, "name": "独享节点 · 日服 · 4人", "description": "多人拼团 · 日服 · 4人"})");
    // The match is made through the key, but the type's id is an empty text, so the node part dc
    // fills it. A matched type without a name gets the same general label as no match.
    QTest::newRow("matched type without a name key; empty id replaced")
        << "dc_yazhou_2" << QByteArray(R"([{"node_type_id": "", "node_type_key": "dc"}])")
        << QByteArray(R"({"node_type_id": "dc", "node_type_key": "dc", "region_key": "yazhou", "region_name": "亚洲服",
                          "member_count": 2, "name": "独享节点 · 亚洲服 · 2人", "description": "多人拼团 · 亚洲服 · 2人"})");
    // With no region part, region_key and region_name are left out, yet the separator is still
    // written. The trailing " · " in name and description is part of the expected text.
    QTest::newRow("node part only")
        << "3" << dc
        << QByteArray(R"({"node_type_id": "3", "node_type_key": "dc", "name": "数据中心 · ", "description": "多人拼团 · "})");
}

void PurchasePlanPreparationTest::groupPriceMapKeys()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, nodeTypes);
    QFETCH(QByteArray, expected);

    // The item holds nothing but a price, so the remaining fields of the product must come from
    // the key and the node types.
    const QVariantMap group{{"price_map", QVariantMap{{key, QVariantMap{{"price", 30}}}}},
                            {"node_types", JsonFixture::parse(nodeTypes)}};
    QVariantList products;
    PurchasePlanPreparation::appendGroupPriceMapProducts(group, products);
    QCOMPARE(products.size(), 1);

    // The rows list the fields that vary. The three that are the same for each key, price, type
    // and the full price-map key, are added here, and the whole map is compared so that an extra
    // field fails as well.
    QVariantMap want = JsonFixture::map(expected);
    want.insert("price", 30);
    want.insert("product_type", "group");
    want.insert("product_key", key);
    QCOMPARE(compact(products.first()), compact(want));
}

void PurchasePlanPreparationTest::groupPriceMapKeepsOwnKeysAndOrder()
{
    // One item brings its own value for the fields that the builder writes, two items are
    // unusable, and one carries just a region name. The plans list is there to show whether the
    // recursive search still runs.
    const QVariantMap entry = JsonFixture::map(R"({"group": {
        "price_map": {
            "1_guofu_5": {"price": 5, "name": "自有名称", "description": "自有描述",
                          "node_type_id": 77, "node_type_key": "own",
                          "product_type": "x", "product_key": "y", "region_key": "z", "region_name": "w",
                          "member_count": 99},
            "1_guofu_10": {"price": 10},
            "2_hanfu_3": "not a map",
            "2_hanfu_4": {},
            "3_rifu": {"price": 1, "region_name": "ignored"}
        },
        "plans": [{"product_id": 1, "price": 3}]}})");
    const QVariantList products = productsOf(PurchasePlanPreparation::preparePurchaseData(entry, {}), "group");

    // Price-map products in key order; the recursive search did not add "plans".
    QCOMPARE(valuesOf(products, "product_key"), (QStringList{"1_guofu_10", "1_guofu_5", "3_rifu"}));
    const QVariantMap own = products.at(1).toMap();
    // Name, description and the two node type ids are defaults: they are filled in when the item
    // lacks them, and its own values stay.
    QCOMPARE(own.value("name").toString(), QStringLiteral("自有名称"));
    QCOMPARE(own.value("description").toString(), QStringLiteral("自有描述"));
    QCOMPARE(own.value("node_type_id").toInt(), 77);
    QCOMPARE(own.value("node_type_key").toString(), QStringLiteral("own"));
    // Type, product key, region and member count describe the price-map key, so they replace what
    // the item says. The item's 99 members give way to the 5 from 1_guofu_5.
    QCOMPARE(own.value("product_type").toString(), QStringLiteral("group"));
    QCOMPARE(own.value("product_key").toString(), QStringLiteral("1_guofu_5"));
    QCOMPARE(own.value("region_key").toString(), QStringLiteral("guofu"));
    QCOMPARE(own.value("region_name").toString(), QStringLiteral("国服"));
    QCOMPARE(own.value("member_count").toInt(), 5);

    // Its region part replaced the item's own region name.
    QCOMPARE(products.at(2).toMap().value("region_name").toString(), QStringLiteral("日服"));
}

// Each row: the private mode map and the synthesised products expected.
void PurchasePlanPreparationTest::privateProducts_data()
{
    QTest::addColumn<QByteArray>("modeMap");
    QTest::addColumn<QByteArray>("expected");

    // Each region becomes one product that also carries its node type's id, key and name. The
    // second region has id and code, so region_id 6 and region_key jp are added beside them, and
    // later readers can rely on one pair of names.
    QTest::newRow("two regions of one node type")
        << QByteArray(R"({"node_types": [{"node_type_id": 1, "node_type_key": "dc", "node_type_name": "数据中心",
               "regions": [{"region_id": 5, "region_key": "hk", "region_name": "香港", "price": 9},
                           {"id": 6, "code": "jp", "region_name": "日本", "price": 8}]}]})")
        << QByteArray(R"([
               {"region_id": 5, "region_key": "hk", "region_name": "香港", "price": 9, "node_type_id": 1, "node_type_key": "dc",
                "node_type_name": "数据中心", "product_type": "private", "name": "数据中心 · 香港",
                "description": "一人一址 · 数据中心 · 香港"},
               {"id": 6, "code": "jp", "region_id": 6, "region_key": "jp", "region_name": "日本", "price": 8, "node_type_id": 1,
                "node_type_key": "dc", "node_type_name": "数据中心", "product_type": "private", "name": "数据中心 · 日本",
                "description": "一人一址 · 数据中心 · 日本"}])");
    // With an empty region list the priced node type itself becomes the product, keeping its empty
    // regions field and using 默认区服 as the region name. Node type 3 has neither price nor regions
    // and is left out.
    QTest::newRow("node type with a price and no regions is its own region")
        << QByteArray(R"({"node_types": [{"node_type_id": 2, "node_type_name": "住宅", "regions": [], "origin_price": 20},
                                         {"node_type_id": 3}]})")
        << QByteArray(R"([{"node_type_id": 2, "node_type_name": "住宅", "regions": [], "origin_price": 20,
               "product_type": "private", "name": "住宅 · 默认区服", "description": "一人一址 · 住宅 · 默认区服"}])");
    // Region a gets 7 from its node type, which beats the 30 of the mode map, and c gets 30
    // because node type 2 has no duration. Regions b and d have days or duration_days of their
    // own, so nothing is added to them.
    QTest::newRow("days from the node type, else the mode map; own days kept")
        << QByteArray(R"({"duration_days": 30, "node_types": [
               {"node_type_id": 1, "duration_days": 7, "regions": [{"region_key": "a"}, {"region_key": "b", "days": 1}]},
               {"node_type_id": 2, "regions": [{"region_key": "c"}, {"region_key": "d", "duration_days": 2}]}]})")
        << QByteArray(R"([
               {"region_key": "a", "node_type_id": 1, "product_type": "private", "name": "独享节点 · 默认区服",
                "description": "一人一址 · 独享节点 · 默认区服", "days": 7},
               {"region_key": "b", "days": 1, "node_type_id": 1, "product_type": "private", "name": "独享节点 · 默认区服",
                "description": "一人一址 · 独享节点 · 默认区服"},
               {"region_key": "c", "node_type_id": 2, "product_type": "private", "name": "独享节点 · 默认区服",
                "description": "一人一址 · 独享节点 · 默认区服", "days": 30},
               {"region_key": "d", "duration_days": 2, "node_type_id": 2, "product_type": "private",
                "name": "独享节点 · 默认区服", "description": "一人一址 · 独享节点 · 默认区服"}])");
    QTest::newRow("no duration anywhere gives no days")
        << QByteArray(R"({"node_types": [{"node_type_id": 1, "regions": [{"region_key": "a"}]}]})")
        << QByteArray(R"([{"region_key": "a", "node_type_id": 1, "product_type": "private", "name": "独享节点 · 默认区服",
               "description": "一人一址 · 独享节点 · 默认区服"}])");
    // Name and description are always rebuilt, unlike in the price-map products, which keep
    // theirs. The region's own node_type_name is used. An empty region_name counts as given, so
    // 默认区服 is not inserted and the text ends in the separator.
    QTest::newRow("own names replaced, own node type name wins, empty region name kept empty")
        << QByteArray(R"({"node_types": [{"node_type_id": 1, "node_type_name": "类型",
               "regions": [{"region_key": "a", "name": "旧", "description": "旧", "node_type_name": "自有",
                            "region_name": "", "region_id": null}]}]})")
        << QByteArray(R"([{"region_key": "a", "node_type_name": "自有", "region_name": "", "region_id": null, "node_type_id": 1,
               "product_type": "private", "name": "自有 · ", "description": "一人一址 · 自有 · "}])");
    // A node type without price or regions gives nothing, and so do regions that are texts or
    // empty maps. One bad element must not stop the others from being read.
    QTest::newRow("nothing usable")
        << QByteArray(R"({"node_types": [{"node_type_id": 1}, "x", {}, {"regions": ["x", {}]}]})") << QByteArray("[]");
}

void PurchasePlanPreparationTest::privateProducts()
{
    QFETCH(QByteArray, modeMap);
    QFETCH(QByteArray, expected);
    QCOMPARE(compact(PurchasePlanPreparation::synthesizePrivateProducts(JsonFixture::map(modeMap))),
             canonical(expected));
}

void PurchasePlanPreparationTest::privateProductsStopAt64()
{
    QVariantList nodeTypes;
    // Ten node types with ten regions offer 100 products. Six full node types give 60, and the
    // remaining four are r6_0 to r6_3, so the limit spans the whole result and is not applied per
    // node type.
    for (int t = 0; t < 10; ++t) {
        QVariantList regions;
        for (int r = 0; r < 10; ++r)
            regions.append(QVariantMap{{"region_key", QStringLiteral("r%1_%2").arg(t).arg(r)}});
        nodeTypes.append(QVariantMap{{"node_type_id", t}, {"regions", regions}});
    }
    const QVariantList products = PurchasePlanPreparation::synthesizePrivateProducts({{"node_types", nodeTypes}});
    QCOMPARE(products.size(), 64);
    QCOMPARE(products.last().toMap().value("region_key").toString(), QStringLiteral("r6_3"));
}

void PurchasePlanPreparationTest::prepareModeShape()
{
    // Even with no entry and no games the three modes exist with their five lists, so callers can
    // read a prepared record without checking for missing keys.
    const QVariantMap prepared = PurchasePlanPreparation::preparePurchaseData({}, {});
    QCOMPARE(prepared.keys(), (QStringList{"group", "private", "shared"}));
    for (const QVariant &mode : prepared) {
        const QVariantMap record = mode.toMap();
        QCOMPARE(record.keys(),
                 (QStringList{"gameOptions", "ipOptions", "products", "regionOptions", "teamOptions"}));
        for (const QVariant &list : record) {
            // The type is checked first because toList() also returns an empty list for an invalid
            // value. Without this line a missing or null list would pass the next check.
            QCOMPARE(list.typeId(), int(QMetaType::QVariantList));
            QVERIFY(list.toList().isEmpty());
        }
    }
}

// Each row: an entry, a mode, and selected parts of the prepared mode record
// ("products" as the list of product ids or keys, option lists as their values).
void PurchasePlanPreparationTest::prepareModes_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("productIds");
    QTest::addColumn<QStringList>("ipValues");
    QTest::addColumn<QStringList>("regionValues");
    QTest::addColumn<QStringList>("teamValues");

    // The found plan and the region outside the node types are decoys: neither may show up once
    // products and regions are taken from the node types.
    const QByteArray privateWithNodeTypes = R"({"private": {
        "plans": [{"product_id": "found", "price": 1}],
        "regions": [{"code": "outside"}],
        "node_types": [
            {"node_type_id": 1, "node_type_key": "dc", "node_type_name": "数据中心",
             "regions": [{"region_key": "hk", "product_id": "p-hk", "region_name": "香港"}]},
            {"node_type_id": 2, "node_type_name": "住宅",
             "regions": [{"region_key": "hk", "product_id": "p-hk2"}, {"region_id": 8, "product_id": "p-8"}]}]}})";
    // Both hk regions stay as products, since p-hk and p-hk2 belong to different node types, but
    // as region options they collapse into one hk. The second node type has no key, so its ip
    // option is its id, 2.
    QTest::newRow("private: synthesised products replace found ones, regions from node types")
        << privateWithNodeTypes << "private" << QStringList{"p-hk", "p-hk2", "p-8"} << QStringList{"dc", "2"}
        << QStringList{"hk", "8"} << QStringList{};

    // Node type 1 has no price and no regions, so no product is built and the found one remains.
    // The listed hk is still ignored, because private regions are taken from node types alone.
    QTest::newRow("private: found products stay without synthesis; regions empty even when listed")
        << QByteArray(R"({"private": {"plans": [{"product_id": "found", "price": 1}], "regions": ["hk"],
                                      "node_types": [{"node_type_id": 1}]}})")
        << "private" << QStringList{"found"} << QStringList{"1"} << QStringList{} << QStringList{};

    // The priced node type becomes a product without any product id, which is why the expected id
    // is its node_type_id, 1. Node types fill the ip options just when no explicit list is found.
    QTest::newRow("private: own ip list beats node types")
        << QByteArray(R"({"private": {"ip_types": ["static"], "node_types": [{"node_type_id": 1, "price": 3}]}})")
        << "private" << QStringList{"1"} << QStringList{"static"} << QStringList{} << QStringList{};

    QTest::newRow("group: node types as ip options, team sizes, regions searched")
        << QByteArray(R"({"group": {"price_map": {"dc_guofu_3": {"price": 3}, "dc_guofu_5": {"price": 5}},
                                    "node_types": [{"node_type_key": "dc", "node_type_name": "数据中心"}],
                                    "team_sizes": [3, 5], "areas": {"guofu": "国服"}}})")
        << "group" << QStringList{"dc_guofu_3", "dc_guofu_5"} << QStringList{"dc"} << QStringList{"guofu"}
        << QStringList{"3", "5"};

    // Node types replace a missing ip list in the private and group modes, but the shared mode
    // leaves the ip options empty.
    QTest::newRow("shared: never node-type options")
        << QByteArray(R"({"shared": {"plans": [{"plan_id": "s1", "amount": 9}], "node_types": [{"node_type_id": 1}]}})")
        << "shared" << QStringList{"s1"} << QStringList{} << QStringList{} << QStringList{};

    QTest::newRow("first product's ip list wins over the mode part")
        << QByteArray(R"({"shared": {"ip_types": ["mode"], "plans": [{"plan_id": "s1", "amount": 9, "ip_types": ["own"]}]}})")
        << "shared" << QStringList{"s1"} << QStringList{"own"} << QStringList{} << QStringList{};

    // The text "closed" is taken as the group part, so the plans and team sizes beside it are not
    // read. A mode can thus be emptied although the rest of the entry holds data.
    QTest::newRow("alias holding a text hides the entry")
        << QByteArray(R"({"group": "closed", "plans": [{"plan_id": "s1", "amount": 9}], "team_sizes": [2]})")
        << "group" << QStringList{} << QStringList{} << QStringList{} << QStringList{};

    QTest::newRow("no alias: the whole entry, found products in every mode")
        << QByteArray(R"({"plans": [{"plan_id": "s1", "amount": 9}], "team_sizes": [2]})")
        << "group" << QStringList{"s1"} << QStringList{} << QStringList{} << QStringList{"2"};
}

void PurchasePlanPreparationTest::prepareModes()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, mode);
    QFETCH(QStringList, productIds);
    QFETCH(QStringList, ipValues);
    QFETCH(QStringList, regionValues);
    QFETCH(QStringList, teamValues);

    const QVariantMap record = PurchasePlanPreparation::prepareMode(JsonFixture::map(entry), mode, {});
    QStringList ids;
    for (const QVariant &product : record.value("products").toList()) {
        const QVariantMap map = product.toMap();
        // Products are named differently by origin, so the most specific identifier is tried
        // first. Group products must show their price-map key even when they also have a
        // product_id, and node_type_id is the last resort for built private products.
        ids.append(map.contains("product_key") ? map.value("product_key").toString()
                   : map.contains("product_id") ? map.value("product_id").toString()
                   : map.contains("plan_id")    ? map.value("plan_id").toString()
                                                : map.value("node_type_id").toString());
    }
    QCOMPARE(ids, productIds);
    QCOMPARE(valuesOf(record.value("ipOptions").toList()), ipValues);
    QCOMPARE(valuesOf(record.value("regionOptions").toList()), regionValues);
    QCOMPARE(valuesOf(record.value("teamOptions").toList()), teamValues);
}

void PurchasePlanPreparationTest::preparedModesFromOneEntry()
{
    const QVariantMap entry = JsonFixture::map(R"({
        "shared": {"plans": [{"product_id": "s", "price": 1}]},
        "private": {"plans": [{"product_id": "p", "price": 2}]},
        "group": {"plans": [{"product_id": "g", "price": 3}]}})");
    const QVariantMap prepared = PurchasePlanPreparation::preparePurchaseData(entry, {});
    // Each part holds a single plan with a different id, so a mode that read the whole entry or a
    // neighbour's part would show a foreign or additional id.
    QCOMPARE(valuesOf(productsOf(prepared, "shared"), "product_id"), QStringList{"s"});
    QCOMPARE(valuesOf(productsOf(prepared, "private"), "product_id"), QStringList{"p"});
    QCOMPARE(valuesOf(productsOf(prepared, "group"), "product_id"), QStringList{"g"});

    // The private node-type options from the private part.
    const QVariantMap ipFallback = JsonFixture::map(R"({"node_types": [{"node_type_key": "dc", "node_type_id": 1,
                                                                       "node_type_name": "数据中心", "price": 3}]})");
    // There is no private alias, so the whole entry acts as the private part. The node type record
    // gains value, label and text before normalisation, which is why these appear in raw beside
    // the original fields.
    const QVariantMap privateRecord = PurchasePlanPreparation::prepareMode(ipFallback, "private", {});
    QCOMPARE(compact(privateRecord.value("ipOptions")), canonical(R"([{"value": "dc", "text": "数据中心",
        "raw": {"node_type_key": "dc", "node_type_id": 1, "node_type_name": "数据中心", "price": 3,
                "value": "dc", "label": "数据中心", "text": "数据中心"}}])"));
}

void PurchasePlanPreparationTest::gameOptionsFallBackToGameList()
{
    // The four games cover the identifiers in turn: a package name that beats the id, an empty
    // package name that gives way to game_id, a bare id, and no identifier at all.
    const QVariantList games = JsonFixture::list(R"([
        {"package_name": "com.a", "name": "游戏A", "id": 1},
        {"package_name": "", "game_id": 2, "title": "游戏B"},
        {"id": 3, "label": "游戏C"},
        {"name": "无标识"}])");

    const QVariantMap fromGames = PurchasePlanPreparation::prepareMode({}, "group", games);
    // The fourth game has a name but nothing that could serve as a value, so it is dropped and
    // three options remain.
    QCOMPARE(valuesOf(fromGames.value("gameOptions").toList()), (QStringList{"com.a", "2", "3"}));
    QCOMPARE(valuesOf(fromGames.value("gameOptions").toList(), "text"), (QStringList{"游戏A", "游戏B", "游戏C"}));

    const QVariantMap fromEntry =
        PurchasePlanPreparation::prepareMode(JsonFixture::map(R"({"games": [{"id": 9, "name": "自带"}]})"), "group", games);
    // A game list in the entry replaces the separate one completely. The result is just 9, not 9
    // followed by the three general games.
    QCOMPARE(valuesOf(fromEntry.value("gameOptions").toList()), QStringList{"9"});

    QVERIFY(PurchasePlanPreparation::prepareMode({}, "group", {}).value("gameOptions").toList().isEmpty());

    // An alias holding a scalar hides the entry, but the game list still feeds the options.
    const QVariantMap hidden = PurchasePlanPreparation::prepareMode(JsonFixture::map(R"({"share": 0})"), "shared", games);
    // The number 0 under share is the shared part and offers nothing to search, so the options
    // come from the game list, again without the game that has no identifier.
    QCOMPARE(hidden.value("gameOptions").toList().size(), 3);
}

// These tests need no GUI either, so a core application is enough. The included moc output must
// carry this file's base name, so renaming the file means changing that line too.
QTEST_GUILESS_MAIN(PurchasePlanPreparationTest)
#include "tst_purchaseplanpreparation.moc"
