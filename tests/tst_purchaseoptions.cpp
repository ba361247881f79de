/*
 * Checks how option lists are located in loosely shaped JSON and turned into uniform records with
 * a value, a text and, for map items, the raw source. Most cases are table rows of JSON text: the
 * search walks the roots for a kind's search keys, and its raw result goes on to normalisation
 * with the same kind. Options built from node types skip the search but pass through that same
 * normalisation. Further tests pin the depth, visit and item limits, where the caller owns the
 * visit counter that the search advances.
 */
#include "core/PurchaseOptions.h"
#include "support/JsonFixture.h"
#include "support/TestEnvironment.h"

#include <QtTest>

using JsonFixture::canonical;
using JsonFixture::compact;

namespace {

// Table rows carry the kind as text because a test column needs a plain value, and this turns it
// back into the shared kind object. A name that matches none of the three branches, such as a
// misspelt one, ends up as the game kind without an error.
const PurchaseOptions::Kind &kindNamed(const QString &name)
{
    if (name == "ip")
        return PurchaseOptions::ipKind();
    if (name == "region")
        return PurchaseOptions::regionKind();
    if (name == "team")
        return PurchaseOptions::teamKind();
    return PurchaseOptions::gameKind();
}

// The index is padded to three digits so that text order equals numeric order: item009 sorts
// before item010, while unpadded item9 would sort after item10. This matters when the texts become
// keys of a QVariantMap, which iterates in key order. It holds for counts up to 1000.
QVariantList numberedTexts(int count)
{
    QVariantList items;
    for (int i = 0; i < count; ++i)
        items.append(QStringLiteral("item%1").arg(i, 3, 10, QLatin1Char('0')));
    return items;
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row, so the two names must change together.
// A slot without such a partner runs a single time.
class PurchaseOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void containsAny_data();
    void containsAny();
    void firstString_data();
    void firstString();
    void searchAndNormalize_data();
    void searchAndNormalize();
    void searchDepthLimit_data();
    void searchDepthLimit();
    void visitLimitPerRoot_data();
    void visitLimitPerRoot();
    void sizeLimits_data();
    void sizeLimits();
    void nodeTypeOptions_data();
    void nodeTypeOptions();
    void privateRegionOptions_data();
    void privateRegionOptions();
    void privateRegionOptionWritesMissingNodeTypeIdsAsNoValue();
};

void PurchaseOptionsTest::containsAny_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("expected");

    // A key holding null counts the same as a missing key, while an empty text, an empty list or
    // the number 0 counts as set. The test is for presence of a value, not for a useful value.
    QTest::newRow("null is not set") << QByteArray(R"({"a": null})") << QStringList{"a"} << false;
    QTest::newRow("absent") << QByteArray(R"({"b": 1})") << QStringList{"a"} << false;
    QTest::newRow("empty text is set") << QByteArray(R"({"a": ""})") << QStringList{"a"} << true;
    QTest::newRow("later key set") << QByteArray(R"({"a": null, "b": 0})") << QStringList{"a", "b"} << true;
    QTest::newRow("empty list is set") << QByteArray(R"({"a": []})") << QStringList{"a"} << true;
    // With an empty key list there is nothing to look for, so the answer is false even though the
    // map has content.
    QTest::newRow("no keys") << QByteArray(R"({"a": 1})") << QStringList{} << false;
}

void PurchaseOptionsTest::containsAny()
{
    QFETCH(QByteArray, map);
    QFETCH(QStringList, keys);
    QFETCH(bool, expected);
    QCOMPARE(PurchaseOptions::containsAny(JsonFixture::map(map), keys), expected);
}

void PurchaseOptionsTest::firstString_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");

    const QStringList all = {"a", "b", "c", "d", "e"};
    // Keys a to d hold null, an empty text, a list and a map, none of which yields a text, so the
    // lookup moves on to e. Stopping at the first key that is merely present would return an empty
    // string here.
    QTest::newRow("passes over null, empty, list, map")
        << QByteArray(R"({"a": null, "b": "", "c": [1], "d": {"x": 1}, "e": "found"})") << all
        << "found";
    // The JSON number 30.0 must come out as "30", without a decimal part, since identifiers and
    // amounts are compared as text later on.
    QTest::newRow("whole double in shortest form") << QByteArray(R"({"c": 30.0})") << all << "30";
    QTest::newRow("fraction") << QByteArray(R"({"a": 12.5})") << all << "12.5";
    QTest::newRow("boolean") << QByteArray(R"({"b": false})") << all << "false";
    QTest::newRow("not trimmed") << QByteArray(R"({"a": " x "})") << all << " x ";
    // A QVariantMap iterates a before z, so expecting "later" proves that the caller's key list
    // sets the priority and not the map.
    QTest::newRow("key order wins over map order")
        << QByteArray(R"({"a": "first", "z": "later"})") << QStringList{"z", "a"} << "later";
    QTest::newRow("nothing") << QByteArray(R"({"q": "x"})") << all << "";
}

void PurchaseOptionsTest::firstString()
{
    QFETCH(QByteArray, map);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    QCOMPARE(PurchaseOptions::firstString(JsonFixture::map(map), keys), expected);
}

// Each row: the two search roots (first product, mode part), the option kind, and the
// normalised options expected.
void PurchaseOptionsTest::searchAndNormalize_data()
{
    // Both roots travel in one JSON list, with null in first place when there is no product. That
    // keeps the position of the mode part fixed.
    QTest::addColumn<QByteArray>("roots");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("list of texts")
        << QByteArray(R"([null, {"ip_types": ["residential", "datacenter"]}])") << "ip"
        << QByteArray(R"([{"value": "residential", "text": "residential"},
                          {"value": "datacenter", "text": "datacenter"}])");
    // The source lists residential first, but map keys are sorted, so datacenter leads the result.
    // A plain label has no map of its own to keep, so the raw record is built from the key and the
    // label.
    QTest::newRow("map of labels in key order")
        << QByteArray(R"([null, {"ip_types": {"residential": "住宅IP", "datacenter": "机房IP"}}])") << "ip"
        << QByteArray(R"([{"value": "datacenter", "text": "机房IP", "raw": {"label": "机房IP", "value": "datacenter"}},
                          {"value": "residential", "text": "住宅IP", "raw": {"label": "住宅IP", "value": "residential"}}])");
    // Entries that carry an identifier are used as they are, and the outer keys k1 and k2 vanish.
    // For k2 the empty code is passed over in favour of id 8, and with no name the text repeats
    // the value, giving "8" twice.
    QTest::newRow("map entry with its own id and code keeps them")
        << QByteArray(R"([null, {"regions": {"k1": {"id": 7, "code": "hk", "name": "香港"},
                                              "k2": {"id": 8, "code": ""}}}])") << "region"
        << QByteArray(R"([{"value": "hk", "text": "香港", "raw": {"id": 7, "code": "hk", "name": "香港"}},
                          {"value": "8", "text": "8", "raw": {"id": 8, "code": ""}}])");
    // An empty map or a list has no identifier inside, so the outer key supplies the value. It
    // supplies the text too, because such a label cannot be shown as text, yet the raw record
    // still keeps the label in its original form.
    QTest::newRow("map entry whose value is an empty map or list")
        << QByteArray(R"([null, {"areas": {"eu": {}, "us": [1, 2]}}])") << "region"
        << QByteArray(R"([{"value": "eu", "text": "eu", "raw": {"label": {}, "value": "eu"}},
                          {"value": "us", "text": "us", "raw": {"label": [1, 2], "value": "us"}}])");
    QTest::newRow("team sizes as numbers")
        << QByteArray(R"([null, {"team_sizes": [2, 3, 5]}])") << "team"
        << QByteArray(R"([{"value": "2", "text": "2"}, {"value": "3", "text": "3"}, {"value": "5", "text": "5"}])");
    QTest::newRow("team map items by count")
        << QByteArray(R"([null, {"member_counts": [{"count": 3}, {"size": 5, "label": "五人团"}]}])") << "team"
        << QByteArray(R"([{"value": "3", "text": "3", "raw": {"count": 3}},
                          {"value": "5", "text": "五人团", "raw": {"size": 5, "label": "五人团"}}])");
    // Unusable items drop out one by one without ending the list. The number 0 survives as "0"
    // because it has a text form, and the repeated "a" stays because normalisation does not remove
    // duplicates.
    QTest::newRow("skips lists, nulls, empty texts and valueless maps, keeps duplicates")
        << QByteArray(R"([null, {"ips": [[1], null, "", {"value": "", "code": null, "label": "x"}, "a", "a", 0]}])") << "ip"
        << QByteArray(R"([{"value": "a", "text": "a"}, {"value": "a", "text": "a"}, {"value": "0", "text": "0"}])");
    QTest::newRow("first product's own list wins over the mode part")
        << QByteArray(R"([{"product_id": 1, "price": 3, "ip_types": ["from-product"]},
                          {"ip_types": ["from-mode"]}])") << "ip"
        << QByteArray(R"([{"value": "from-product", "text": "from-product"}])");
    QTest::newRow("mode part when the product has none")
        << QByteArray(R"([{"product_id": 1, "price": 3}, {"ip_types": ["from-mode"]}])") << "ip"
        << QByteArray(R"([{"value": "from-mode", "text": "from-mode"}])");
    // An empty list under a search key is not an answer. If it ended the search, the jp region
    // nested under node_types would be missed.
    QTest::newRow("empty list at the top lets a nested one be found")
        << QByteArray(R"([null, {"regions": [], "node_types": [{"regions": [{"code": "jp", "name": "日本"}]}]}])") << "region"
        << QByteArray(R"([{"value": "jp", "text": "日本", "raw": {"code": "jp", "name": "日本"}}])");
    // The entry under b is written first, yet the one under a is found first because the map is
    // walked in sorted key order. Results therefore do not depend on how the JSON was laid out.
    QTest::newRow("nested lists searched in map order")
        << QByteArray(R"([null, {"b": {"regions": ["second"]}, "a": [{"regions": ["first"]}]}])") << "region"
        << QByteArray(R"([{"value": "first", "text": "first"}])");
    QTest::newRow("a text under a search key yields nothing, the next key is tried")
        << QByteArray(R"([null, {"ip_types": "residential", "ips": ["x"]}])") << "ip"
        << QByteArray(R"([{"value": "x", "text": "x"}])");
    QTest::newRow("search key order beats map order")
        << QByteArray(R"([null, {"ips": ["later"], "ip_types": ["first"]}])") << "ip"
        << QByteArray(R"([{"value": "first", "text": "first"}])");
    QTest::newRow("game items by package name")
        << QByteArray(R"([null, {"available_games": [{"package_name": "com.a", "name": "A"}, {"game_id": 9, "title": "B"}]}])") << "game"
        << QByteArray(R"([{"value": "com.a", "text": "A", "raw": {"package_name": "com.a", "name": "A"}},
                          {"value": "9", "text": "B", "raw": {"game_id": 9, "title": "B"}}])");
    QTest::newRow("nothing anywhere") << QByteArray(R"([null, {"x": [1, 2]}])") << "ip" << QByteArray("[]");
    QTest::newRow("scalar mode part") << QByteArray(R"([null, "text"])") << "ip" << QByteArray("[]");
}

void PurchaseOptionsTest::searchAndNormalize()
{
    QFETCH(QByteArray, roots);
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);

    // The same kind supplies the search keys here and the reading rules for normalisation below.
    // Mixing two kinds could find a list whose identifiers are then not recognised.
    const PurchaseOptions::Kind &k = kindNamed(kind);
    const QVariantList items = PurchaseOptions::findOptionsInRoots(JsonFixture::list(roots), k.searchKeys);
    QCOMPARE(compact(PurchaseOptions::normalizeOptions(items, k)), canonical(expected));
}

void PurchaseOptionsTest::searchDepthLimit_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("inList");
    QTest::addColumn<bool>("found");

    QTest::newRow("map at depth 0") << 0 << false << true;
    QTest::newRow("map at depth 6") << 6 << false << true;
    QTest::newRow("map at depth 7") << 7 << false << false;
    QTest::newRow("list levels count: depth 6") << 6 << true << true;
    QTest::newRow("list levels count: depth 7") << 7 << true << false;
}

void PurchaseOptionsTest::searchDepthLimit()
{
    QFETCH(int, depth);
    QFETCH(bool, inList);
    QFETCH(bool, found);

    const QVariantMap inner{{"ip_types", QVariantList{"deep"}}};
    QVariant root = inner;
    // Each pass adds one level around the target, so depth 2 gives {"a": {"a": inner}} or
    // [[inner]]. Both branches are wrapped in QVariant because the conditional operator needs a
    // common type.
    for (int i = 0; i < depth; ++i)
        root = inList ? QVariant(QVariantList{root}) : QVariant(QVariantMap{{"a", root}});

    int visits = 0;
    const QVariantList items = PurchaseOptions::findOptions(root, PurchaseOptions::ipKind().searchKeys, 0, visits);
    QCOMPARE(items.isEmpty(), !found);
    // A target at depth 6 takes 7 visits, for levels 0 to 6. At depth 7 the count is also 7: the
    // level beyond the limit is refused before it is counted, so the expected number is depth and
    // not depth + 1.
    QCOMPARE(visits, found ? depth + 1 : depth);
}

// The root counts one visit, each scalar sibling one more; "z" sorts after the siblings.
void PurchaseOptionsTest::visitLimitPerRoot_data()
{
    QTest::addColumn<int>("siblings");
    QTest::addColumn<bool>("found");

    // The sum is 1 for the root, 2998 siblings and 1 for the map under z, which makes exactly 3000
    // and is still allowed. One more sibling pushes the target to 3001.
    QTest::newRow("target is the 3000th value") << 2998 << true;
    QTest::newRow("target is the 3001st value") << 2999 << false;
}

void PurchaseOptionsTest::visitLimitPerRoot()
{
    QFETCH(int, siblings);
    QFETCH(bool, found);

    QVariantMap root;
    for (int i = 0; i < siblings; ++i)
        root.insert(QStringLiteral("a%1").arg(i, 5, 10, QLatin1Char('0')), i);
    // The list sits one map below the root so that reaching it costs a visit. Placed directly in
    // the root, it would not test the counter.
    root.insert("z", QVariantMap{{"ip_types", QVariantList{"late"}}});

    const QStringList keys = PurchaseOptions::ipKind().searchKeys;
    int visits = 0;
    QCOMPARE(PurchaseOptions::findOptions(root, keys, 0, visits).isEmpty(), !found);

    // Each root of a search has its own counter: an exhausted first root does not starve
    // the second one.
    const QVariantList roots = {root, QVariantMap{{"ips", QVariantList{"second"}}}};
    const QVariantList items = PurchaseOptions::findOptionsInRoots(roots, keys);
    // With 2999 siblings the first root gives nothing, and the second root must still deliver its
    // own list. A counter shared between roots would return an empty result instead.
    QCOMPARE(items, found ? QVariantList{"late"} : QVariantList{"second"});
}

void PurchaseOptionsTest::sizeLimits_data()
{
    QTest::addColumn<QVariant>("source");
    QTest::addColumn<QStringList>("expectedValues");

    QStringList first128;
    for (int i = 0; i < 128; ++i)
        first128.append(QStringLiteral("item%1").arg(i, 3, 10, QLatin1Char('0')));

    QTest::newRow("list of 200") << QVariant(numberedTexts(200)) << first128;

    // For a map source the keys become the option values, so the cut at 128 follows key order and
    // leaves item000 to item127, just as for the list.
    QVariantMap map200;
    for (const QVariant &key : numberedTexts(200))
        map200.insert(key.toString(), QStringLiteral("label"));
    QTest::newRow("map of 200") << QVariant(map200) << first128;

    // The cut comes before unusable items are dropped. The 128 nulls use up the whole allowance,
    // so a and b at positions 129 and 130 are lost. Filtering first would yield a and b and fail
    // this row.
    QVariantList skippedHead;
    for (int i = 0; i < 128; ++i)
        skippedHead.append(QVariant::fromValue(nullptr));
    skippedHead << "a" << "b";
    QTest::newRow("only the first 128 list items are taken") << QVariant(skippedHead) << QStringList{};
}

void PurchaseOptionsTest::sizeLimits()
{
    QFETCH(QVariant, source);
    QFETCH(QStringList, expectedValues);

    const QVariantMap modePart{{"ip_types", source}};
    const PurchaseOptions::Kind &kind = PurchaseOptions::ipKind();
    const QVariantList items = PurchaseOptions::findOptionsInRoots({QVariant(), modePart}, kind.searchKeys);
    // The bound is checked on the raw search result, before normalisation could hide an oversized
    // list by trimming it again.
    QVERIFY(items.size() <= PurchaseOptions::kMaxItems);

    QStringList values;
    for (const QVariant &option : PurchaseOptions::normalizeOptions(items, kind))
        values.append(option.toMap().value("value").toString());
    QCOMPARE(values, expectedValues);

    // The normalisation keeps at most 128 options from any longer list it is given.
    QCOMPARE(PurchaseOptions::normalizeOptions(numberedTexts(300), kind).size(), 128);
}

void PurchaseOptionsTest::nodeTypeOptions_data()
{
    QTest::addColumn<QByteArray>("modeMap");
    QTest::addColumn<QByteArray>("expected");

    // The second node type has just an id, so the number 4 stands in for value, label and text.
    // The raw record keeps it as a number, while the normalised value and text are "4".
    QTest::newRow("key, else id; name, else value; node type without both skipped")
        << QByteArray(R"({"node_types": [
               {"node_type_id": 3, "node_type_key": "dc", "node_type_name": "数据中心", "price": 9},
               {"node_type_id": 4},
               {"node_type_name": "无标识"},
               {"node_type_key": ""},
               "not a map", {}]})")
        << QByteArray(R"([
               {"value": "dc", "text": "数据中心", "raw": {"node_type_id": 3, "node_type_key": "dc", "node_type_name": "数据中心",
                                                        "price": 9, "value": "dc", "label": "数据中心", "text": "数据中心"}},
               {"value": "4", "text": "4", "raw": {"node_type_id": 4, "value": 4, "label": 4, "text": 4}}])");
    // The fallback to the id depends on the key being absent, not on it being empty. Here
    // node_type_key is present with null, so id 5 is not used and the node type yields no option.
    QTest::newRow("present key with null value gives no option")
        << QByteArray(R"({"node_types": [{"node_type_key": null, "node_type_id": 5}]})") << QByteArray("[]");
    QTest::newRow("no node types") << QByteArray(R"({"node_types": "x"})") << QByteArray("[]");
}

void PurchaseOptionsTest::nodeTypeOptions()
{
    QFETCH(QByteArray, modeMap);
    QFETCH(QByteArray, expected);
    const QVariantList items = PurchaseOptions::nodeTypeOptions(JsonFixture::map(modeMap));
    QCOMPARE(compact(PurchaseOptions::normalizeOptions(items, PurchaseOptions::ipKind())), canonical(expected));
}

void PurchaseOptionsTest::privateRegionOptions_data()
{
    QTest::addColumn<QByteArray>("modeMap");
    QTest::addColumn<QByteArray>("expected");

    // The first hk wins as a whole: its name and node type ids stay, and 香港2 is dropped. The jp
    // region is new, so it takes the ids of node type 2, where it was found.
    QTest::newRow("duplicate region across node types keeps the first node type's ids")
        << QByteArray(R"({"node_types": [
               {"node_type_id": 1, "node_type_key": "dc", "regions": [{"region_key": "hk", "region_name": "香港"}]},
               {"node_type_id": 2, "node_type_key": "res", "regions": [{"region_key": "hk", "region_name": "香港2"},
                                                                      {"region_key": "jp"}]}]})")
        << QByteArray(R"([
               {"value": "hk", "text": "香港", "raw": {"region_key": "hk", "region_name": "香港", "value": "hk", "label": "香港",
                                                    "text": "香港", "node_type_id": 1, "node_type_key": "dc"}},
               {"value": "jp", "text": "jp", "raw": {"region_key": "jp", "value": "jp", "label": "jp", "text": "jp",
                                                  "node_type_id": 2, "node_type_key": "res"}}])");
    // The general region kind would accept id or code, as the search rows show, but this builder
    // looks at region_key and region_id alone. The entry with id 5 and code sg must therefore be
    // gone before normalisation.
    QTest::newRow("region_id only is the value; id and code alone give nothing")
        << QByteArray(R"({"node_types": [{"node_type_id": 1, "node_type_key": "dc", "regions": [
               {"region_id": 12, "region_name": "东京"}, {"id": 5, "code": "sg"}, {}, "x", {"region_key": ""}]}]})")
        << QByteArray(R"([
               {"value": "12", "text": "东京", "raw": {"region_id": 12, "region_name": "东京", "value": 12, "label": "东京",
                                                    "text": "东京", "node_type_id": 1, "node_type_key": "dc"}}])");
    // HK and hk are two regions because case matters. The third entry has the same text HK under
    // region_id, so it is a duplicate of the first even though it comes from another field.
    QTest::newRow("identity compares the text form exactly")
        << QByteArray(R"({"node_types": [{"node_type_id": 1, "node_type_key": "a", "regions": [
               {"region_key": "HK"}, {"region_key": "hk"}, {"region_id": "HK"}]}]})")
        << QByteArray(R"([
               {"value": "HK", "text": "HK", "raw": {"region_key": "HK", "value": "HK", "label": "HK", "text": "HK",
                                                  "node_type_id": 1, "node_type_key": "a"}},
               {"value": "hk", "text": "hk", "raw": {"region_key": "hk", "value": "hk", "label": "hk", "text": "hk",
                                                  "node_type_id": 1, "node_type_key": "a"}}])");
    QTest::newRow("regions outside node types are not private regions")
        << QByteArray(R"({"regions": [{"region_key": "hk"}], "node_types": [{"node_type_id": 1}]})") << QByteArray("[]");
}

void PurchaseOptionsTest::privateRegionOptions()
{
    QFETCH(QByteArray, modeMap);
    QFETCH(QByteArray, expected);
    const QVariantList items = PurchaseOptions::privateRegionOptions(JsonFixture::map(modeMap));
    QCOMPARE(compact(PurchaseOptions::normalizeOptions(items, PurchaseOptions::regionKind())), canonical(expected));
}

void PurchaseOptionsTest::privateRegionOptionWritesMissingNodeTypeIdsAsNoValue()
{
    const QVariantList items = PurchaseOptions::privateRegionOptions(
        JsonFixture::map(R"({"node_types": [{"regions": [{"region_key": "hk", "node_type_id": 9}]}]})"));
    QCOMPARE(items.size(), 1);
    const QVariantMap region = items.first().toMap();
    // Presence is checked separately, since value() returns an invalid QVariant for a missing key
    // as well. Without this line the next check would pass even if the key had not been written.
    QVERIFY(region.contains("node_type_id"));
    QVERIFY(!region.value("node_type_id").isValid()); // the node type's (absent) value replaces the region's own
    QVERIFY(region.contains("node_type_key"));
    QVERIFY(!region.value("node_type_key").isValid());
}

// Runs on a QCoreApplication, so no display is needed. The class is declared in a .cpp file with
// Q_OBJECT, which is why its moc output has to be included after it.
QTEST_GUILESS_MAIN(PurchaseOptionsTest)
#include "tst_purchaseoptions.moc"
