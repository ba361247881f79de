/*
 * Checks how AcceleratorApi turns the service's loosely shaped route lists into uniform records,
 * and how a request key, address and ticket are read from a node. Most cases are JSON texts in a
 * data function: fromJson() parses input and expectation, the API converts the input, and the
 * result is compared as JSON values. subsetMismatch() lets a row name only the keys it is about,
 * while recordKeepsServiceKeys() compares one whole record. The last tests tie both halves
 * together, since the key derived from a record has to equal that record's own id. No network or
 * shared state is involved, so the tests can run in any order.
 */
#include "engine/AcceleratorApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QTest>

namespace {

// A broken test text aborts the whole run, as it is a mistake in the table and not a result. A
// JSON null comes out as a QVariant of type Nullptr, which subsetMismatch() and configFallback()
// use as their mark for "absent".
QVariant fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    return document.toVariant();
}

// QJsonDocument holds only an array or an object at its top, so a bare scalar falls back to its
// plain text. Callers that must show the type wrap the value in a list: ["3"] and [3] then differ
// in the message.
QString compact(const QVariant &value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    return value.toString();
}

// Every key of `expected` must be in `actual` with an equal JSON value; a JSON null in
// `expected` means the key must be absent.
QString subsetMismatch(const QVariantMap &actual, const QVariantMap &expected)
{
    // Walks only the expected keys, so extra keys in the record go unnoticed here. The first
    // difference is returned as text, and an empty string means a match.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const bool wantAbsent = it.value().typeId() == QMetaType::Nullptr;
        if (wantAbsent) {
            if (actual.contains(it.key()))
                return QStringLiteral("key %1 should be absent").arg(it.key());
            continue;
        }
        if (!actual.contains(it.key()))
            return QStringLiteral("key %1 missing").arg(it.key());
        // Compared as JSON and not as QVariant, because the record holds an int where the parsed
        // expectation may hold another number type. 3 matches 3, but the text "3" does not.
        if (QJsonValue::fromVariant(actual.value(it.key()))
            != QJsonValue::fromVariant(it.value())) {
            return QStringLiteral("key %1: got %2, want %3")
                .arg(it.key(), compact(QVariantList{actual.value(it.key())}),
                     compact(QVariantList{it.value()}));
        }
    }
    return {};
}

// Routes found under one of these keys get no source_group, in contrast to the grouped keys below,
// whose name is written into each route.
const QStringList plainListKeys{"routes", "nodes", "lines", "list", "servers", "items"};
const QStringList groupedListKeys{"shared_list", "home_list", "idc_list", "isp_list",
                                  "native_list"};

} // namespace

// Each slot with a _data partner runs once per row of that partner. The remaining two slots check
// a single case written out in full.
class RouteRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void normalizeRoutes_data();
    void normalizeRoutes();
    void recordKeepsServiceKeys();
    void configFallback_data();
    void configFallback();
    void nodeRequestValues_data();
    void nodeRequestValues();
    void requestKeyAgreesWithRecordId_data();
    void requestKeyAgreesWithRecordId();
    void requestKeyIsInvokable();
};

void RouteRecordsTest::normalizeRoutes_data()
{
    QTest::addColumn<QByteArray>("data");
    // The records expected, each with only the keys the case is about (null: absent).
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty data") << QByteArray("{}") << QByteArray("[]");
    // The map itself is the route. The row also fixes the defaults of a sparse record: zero
    // counts, false flags, an empty note, a trimmed name, and connect_host taken from web_url.
    QTest::newRow("data without list keys is one route")
        << QByteArray(R"({"id":"r1","name":" Tokyo ","web_url":"tk.example"})")
        << QByteArray(R"([{"id":"r1","name":"Tokyo","note":"","cur":0,"cap":0,"full":false,
                          "auto":false,"latency":0,"web_url":"tk.example",
                          "connect_host":"tk.example","source_group":null,"config":null}])");

    for (const QString &key : plainListKeys) {
        QTest::addRow("list under %s", qPrintable(key))
            << QStringLiteral(R"({"%1":[{"id":"a"},{"id":"b"}]})").arg(key).toUtf8()
            << QByteArray(R"([{"id":"a","source_group":null},{"id":"b","source_group":null}])");
    }
    for (const QString &key : groupedListKeys) {
        QTest::addRow("grouped list %s", qPrintable(key))
            << QStringLiteral(R"({"%1":[{"id":"a"}]})").arg(key).toUtf8()
            << QStringLiteral(R"([{"id":"a","source_group":"%1"}])").arg(key).toUtf8();
    }

    // QVariantMap would hand out its keys alphabetically, beginning with native_list, and the text
    // begins with it too. The expected order r, o, s, n therefore proves that the lists are read
    // by a fixed order of keys.
    QTest::newRow("lists joined in key order, not data order")
        << QByteArray(R"({"native_list":[{"id":"n"}],"nodes":[{"id":"o"}],"routes":[{"id":"r"}],
                         "shared_list":[{"id":"s"}]})")
        << QByteArray(R"([{"id":"r"},{"id":"o"},{"id":"s","source_group":"shared_list"},
                         {"id":"n","source_group":"native_list"}])");
    // The group name is only a default: "b" sits in idc_list and still keeps "custom".
    QTest::newRow("a route keeps its own source_group")
        << QByteArray(R"({"shared_list":[{"id":"a"}],
                         "idc_list":[{"id":"b","source_group":"custom"}]})")
        << QByteArray(R"([{"id":"a","source_group":"shared_list"},
                         {"id":"b","source_group":"custom"}])");
    // The presence of the key decides, not its value. Otherwise this map would be taken for a
    // single route with the id "x".
    QTest::newRow("null list key counts as found")
        << QByteArray(R"({"routes":null,"id":"x","name":"not a route"})") << QByteArray("[]");
    QTest::newRow("number under a list key yields nothing")
        << QByteArray(R"({"routes":5,"id":"x"})") << QByteArray("[]");
    QTest::newRow("JSON text of a list")
        << QByteArray(R"({"routes":"[{\"id\":\"t1\",\"name\":\"From text\"}]"})")
        << QByteArray(R"([{"id":"t1","name":"From text"}])");
    // The text is parsed and then searched again like data of its own, so the grouped key inside
    // it still names the group.
    QTest::newRow("JSON text of grouped lists")
        << QByteArray(R"({"list":"{\"isp_list\":[{\"id\":\"i\"}]}"})")
        << QByteArray(R"([{"id":"i","source_group":"isp_list"}])");
    QTest::newRow("text that is not JSON yields nothing")
        << QByteArray(R"({"routes":"not json"})") << QByteArray("[]");
    QTest::newRow("map under a list key is one route")
        << QByteArray(R"({"routes":{"id":"solo"}})") << QByteArray(R"([{"id":"solo"}])");
    // Groups can nest; the name nearest to the route is the one it gets, idc_list and not
    // home_list.
    QTest::newRow("inner group name wins")
        << QByteArray(R"({"home_list":{"idc_list":[{"id":"a"}]}})")
        << QByteArray(R"([{"id":"a","source_group":"idc_list"}])");
    // The kept route is the fourth element but is named number 1, so the skipped elements do not
    // advance the number in the fallback name.
    QTest::newRow("non-maps and empty maps are skipped and not counted")
        << QByteArray(R"({"routes":[5,{},"text",{"note":"only a note"}]})")
        << QByteArray(R"([{"id":"","name":"线路 1","note":"only a note"}])");
    // Here the number does advance: four automatic routes are dropped and the fifth is named
    // number 5. The fourth shows that "auto":false does not save a route whose type says auto,
    // whatever its letter case.
    QTest::newRow("automatic routes dropped but counted")
        << QByteArray(R"({"routes":[{"auto":true},{"type":"  AUTO "},{"is_auto":"yes"},
                         {"auto":false,"type":"Auto"},{"note":"kept"}]})")
        << QByteArray(R"([{"name":"线路 5","note":"kept","auto":false}])");
    QTest::newRow("explicit auto false is not automatic")
        << QByteArray(R"({"routes":[{"id":"m","auto":false,"type":"manual"}]})")
        << QByteArray(R"([{"id":"m","auto":false}])");

    // A cap of 0 means no limit, so 9 users on "cap0" are not full. With a cap above 0, reaching
    // it makes a route full even against an explicit false or "NO": 2 of 2 and 5 of 5 are full, 1
    // of 2 is not. A word such as "maybe" counts as no statement.
    QTest::newRow("full rules")
        << QByteArray(R"({"routes":[
               {"id":"cap0","cap":0,"cur":9},
               {"id":"digits","cap":"3","cur":3},
               {"id":"yes","full":"yes"},
               {"id":"word","full":"maybe","cap":0},
               {"id":"false-but-at-cap","full":false,"cur":2,"capacity":2},
               {"id":"is_full","is_full":1},
               {"id":"below","cur":1,"cap":2},
               {"id":"no","full":"NO","cur":5,"cap":5}]})")
        << QByteArray(R"([{"id":"cap0","full":false,"cap":0,"cur":9},
                         {"id":"digits","full":true,"cap":3,"cur":3},
                         {"id":"yes","full":true},
                         {"id":"word","full":false},
                         {"id":"false-but-at-cap","full":true,"cap":2},
                         {"id":"is_full","full":true},
                         {"id":"below","full":false},
                         {"id":"no","full":true}])");
    // Text must be a number as a whole: " 35 " gives 35, but "12abc" gives 0 and not 12. A true
    // counts as 1. A null is passed over in favour of the next spelling, so "current" supplies the
    // 4.
    QTest::newRow("lenient numbers")
        << QByteArray(R"({"routes":[
               {"id":"text","cur":"12","ping":" 35 "},
               {"id":"letters","cur":"12abc","latency":"fast"},
               {"id":"bool","online":true,"ms":7},
               {"id":"first present key","cur":null,"current":4,"limit":"9"}]})")
        << QByteArray(R"([{"id":"text","cur":12,"latency":35},
                         {"id":"letters","cur":0,"latency":0},
                         {"id":"bool","cur":1,"latency":7},
                         {"id":"first present key","cur":4,"cap":9}])");

    // A name is looked for in the route itself, then in nested maps and lists, then the id is
    // used, and last a number. The search reaches four levels down: a name inside a.b.c.d is
    // found, while one inside a.b.c.d.e is not, which leaves "deep" with its id and the sixth
    // route with number 6. Blank texts and maps do not count as names.
    QTest::newRow("name fallbacks")
        << QByteArray(R"({"routes":[
               {"id":"by-id"},
               {"title":"By title"},
               {"id":"x","meta":{"info":{"display_name":"Nested"}}},
               {"a":{"b":{"c":{"d":{"name":"Level four"}}}}},
               {"id":"deep","a":{"b":{"c":{"d":{"e":{"name":"Level five"}}}}}},
               {"a":{"b":{"c":{"d":{"e":{"name":"Level five"}}}}}},
               {"list":[{"label":"In a list"}]},
               {"name":"   ","show_name":"Blank name skipped"},
               {"name":{"zh":"a map is no text"},"note":"x"}]})")
        << QByteArray(R"([{"id":"by-id","name":"by-id"},
                         {"id":"","name":"By title"},
                         {"name":"Nested"},
                         {"name":"Level four"},
                         {"id":"deep","name":"deep"},
                         {"id":"","name":"线路 6"},
                         {"name":"In a list"},
                         {"name":"Blank name skipped"},
                         {"name":"线路 9"}])");
    // "name" is the first spelling looked for, yet the nested one loses to "title" because the
    // route's own level is finished first.
    QTest::newRow("own key wins over a nested one")
        << QByteArray(R"({"routes":[{"a":{"name":"nested"},"title":"own"}]})")
        << QByteArray(R"([{"name":"own"}])");
    // The parsed map is sorted by key, so "aa" is visited before "zz" although the text lists it
    // second.
    QTest::newRow("nested maps searched in key order")
        << QByteArray(R"({"routes":[{"zz":{"name":"later"},"aa":{"name":"earlier"}}]})")
        << QByteArray(R"([{"name":"earlier"}])");

    // A numeric 0 is a valid id and becomes the text "0", while a blank text is passed over for
    // node_id. A host serves as the id when no id key has a value.
    QTest::newRow("id rules")
        << QByteArray(R"({"routes":[
               {"id":0},
               {"id":"  ","node_id":"n5"},
               {"route_id":17},
               {"key":" k "},
               {"host":"only.host"}]})")
        << QByteArray(R"([{"id":"0","name":"0"},
                         {"id":"n5"},
                         {"id":"17"},
                         {"id":"k"},
                         {"id":"only.host","web_url":"only.host","connect_host":"only.host"}])");
    // An empty connect_host that is present stays empty, while a missing one is filled from the
    // address found. Each of host, webUrl, connect_host, address and a nested host can supply
    // web_url. With no address at all, neither key is added, so readers have to expect their
    // absence.
    QTest::newRow("address rules")
        << QByteArray(R"({"routes":[
               {"id":"a","host":"h.example","connect_host":""},
               {"id":"b","webUrl":"w.example"},
               {"id":"c","connect_host":"c.example"},
               {"id":"d","web_url":"  ","address":"addr.example"},
               {"id":"e","node":{"host":"nested.example"}},
               {"id":"f"}]})")
        << QByteArray(R"([{"web_url":"h.example","connect_host":""},
                         {"web_url":"w.example","connect_host":"w.example","webUrl":"w.example"},
                         {"web_url":"c.example","connect_host":"c.example"},
                         {"web_url":"addr.example","connect_host":"addr.example"},
                         {"web_url":"nested.example","connect_host":"nested.example"},
                         {"web_url":null,"connect_host":null}])");
    QTest::newRow("note")
        << QByteArray(R"({"routes":[{"id":"a","region":" EU "},{"id":"b","country_name":"JP"},
                         {"id":"c"}]})")
        << QByteArray(R"([{"note":"EU"},{"note":"JP"},{"note":""}])");
}

void RouteRecordsTest::normalizeRoutes()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);

    const QVariantList records = AcceleratorApi::normalizeRoutes(fromJson(data));
    const QVariantList wanted = fromJson(expected).toList();
    // The sizes must agree before the loop, as at(i) may not go past the end of the shorter list.
    // The whole result is printed because a count alone would not show which route was lost or
    // added.
    QVERIFY2(records.size() == wanted.size(), qPrintable(compact(records)));
    for (int i = 0; i < wanted.size(); ++i) {
        const QString mismatch = subsetMismatch(records.at(i).toMap(), wanted.at(i).toMap());
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("record %1: %2 in %3")
                                .arg(i).arg(mismatch, compact(records.at(i)))));
    }
}

void RouteRecordsTest::recordKeepsServiceKeys()
{
    const QVariantMap route = fromJson(R"({"id":7,"name":"Seoul","source":"idc",
        "waf_pass_ticket":"t","extra":{"deep":[1,2]},"cur":"3"})").toMap();
    const QVariantMap record = AcceleratorApi::normalizeRoute(route, 0);

    // Starting from the route itself makes the expectation exact: keys the normalizer does not
    // know, such as the ticket and the nested "extra", must survive unchanged, and a key added
    // beyond those below fails the comparison.
    QVariantMap expected = route;
    expected.insert("id", "7");
    expected.insert("name", "Seoul");
    expected.insert("note", "");
    expected.insert("cur", 3);
    expected.insert("cap", 0);
    expected.insert("full", false);
    expected.insert("auto", false);
    expected.insert("latency", 0);
    QCOMPARE(QJsonValue::fromVariant(record), QJsonValue::fromVariant(expected));
    // The JSON comparison cannot tell an int from a double, so the types are checked apart. The
    // input has the id as a number and cur as text, the reverse of what the record must hold.
    QCOMPARE(record.value("id").typeId(), QMetaType::QString);
    QCOMPARE(record.value("cur").typeId(), QMetaType::Int);
    QCOMPARE(record.value("full").typeId(), QMetaType::Bool);
}

void RouteRecordsTest::configFallback_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expectedConfigs"); // one per record; null: no "config"

    // A route that carries engine keys is its own configuration and goes whole into "config", id
    // included. It is preferred to the config_json beside the list.
    QTest::newRow("route with outbounds carries its own map")
        << QByteArray(R"({"routes":[{"id":"a","outbounds":[{"type":"direct"}]}],
                         "config_json":"{}"})")
        << QByteArray(R"([{"id":"a","outbounds":[{"type":"direct"}]}])");
    // An empty map or list is enough: the key's presence is what counts, not its content.
    QTest::newRow("inbounds or route count too")
        << QByteArray(R"({"routes":[{"id":"a","route":{}},{"id":"b","inbounds":[]}]})")
        << QByteArray(R"([{"id":"a","route":{}},{"id":"b","inbounds":[]}])");
    // The null "config" is passed over and config_json is taken before runtime_config. Its text
    // stays text and is not parsed into a map.
    QTest::newRow("list-level fallback in key order")
        << QByteArray(R"({"routes":[{"id":"a"}],"config":null,"config_json":"{\"x\":1}",
                         "runtime_config":{"y":2}})")
        << QByteArray(R"(["{\"x\":1}"])");
    QTest::newRow("encrypted text taken unchanged")
        << QByteArray(R"({"routes":[{"id":"a"}],"encrypted_config":"BASE64=="})")
        << QByteArray(R"(["BASE64=="])");
    // Three sources compete here: the route's own "config" wins over its outbounds and over the
    // configuration beside the list.
    QTest::newRow("own config kept")
        << QByteArray(R"({"routes":[{"id":"a","config":{"own":true},"outbounds":[]}],
                         "config":{"list":true}})")
        << QByteArray(R"([{"own":true}])");
    QTest::newRow("no config anywhere")
        << QByteArray(R"({"routes":[{"id":"a"}]})") << QByteArray("[null]");
}

void RouteRecordsTest::configFallback()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expectedConfigs);

    const QVariantList records = AcceleratorApi::normalizeRoutes(fromJson(data));
    const QVariantList configs = fromJson(expectedConfigs).toList();
    QCOMPARE(records.size(), configs.size());
    for (int i = 0; i < configs.size(); ++i) {
        const QVariantMap record = records.at(i).toMap();
        // contains() is needed because a missing key and a null value both turn into a JSON null,
        // so comparing values would not notice a null "config" in the record.
        if (configs.at(i).typeId() == QMetaType::Nullptr) {
            QVERIFY(!record.contains("config"));
            continue;
        }
        QCOMPARE(QJsonValue::fromVariant(record.value("config")),
                 QJsonValue::fromVariant(configs.at(i)));
    }
}

void RouteRecordsTest::nodeRequestValues_data()
{
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("requestKey");
    QTest::addColumn<QString>("ticket");

    // Without any id the address doubles as the request key, here one found two maps down.
    QTest::newRow("address only nested")
        << QByteArray(R"({"meta":{"endpoint":{"host":"nested.example"}}})")
        << "nested.example" << "nested.example" << "";
    QTest::newRow("id before node_id")
        << QByteArray(R"({"node_id":"n-2","id":"i-1","web_url":"w"})") << "w" << "i-1" << "";
    QTest::newRow("node_id when id blank")
        << QByteArray(R"({"id":" ","node_id":"n-2","web_url":"w"})") << "w" << "n-2" << "";
    // The value is trimmed and either spelling will do. With no id in the node, its address "w" is
    // also the key.
    QTest::newRow("ticket by either spelling")
        << QByteArray(R"({"web_url":"w","wafPassTicket":" tk "})") << "w" << "w" << "tk";
    QTest::newRow("snake-case ticket first")
        << QByteArray(R"({"web_url":"w","waf_pass_ticket":"a","wafPassTicket":"b"})")
        << "w" << "w" << "a";
    // Unlike an address, a ticket is taken from the node's own level only.
    QTest::newRow("nested ticket not taken")
        << QByteArray(R"({"web_url":"w","extra":{"waf_pass_ticket":"x"}})") << "w" << "w" << "";
    // A name is neither an address nor an id, so all three values are empty and not some fallback.
    QTest::newRow("nothing") << QByteArray(R"({"name":"n"})") << "" << "" << "";
}

void RouteRecordsTest::nodeRequestValues()
{
    QFETCH(QByteArray, node);
    QFETCH(QString, address);
    QFETCH(QString, requestKey);
    QFETCH(QString, ticket);

    const QVariantMap map = fromJson(node).toMap();
    QCOMPARE(AcceleratorApi::nodeAddress(map), address);
    QCOMPARE(AcceleratorApi::nodeRequestKey(map), requestKey);
    QCOMPARE(AcceleratorApi::nodeTicket(map), ticket);
}

// The window asks for a node's configuration with the node's record and matches the
// reply by the node id the client derived from it: for every record that id must be
// the record's own "id", and an address must always give a non-empty key.
void RouteRecordsTest::requestKeyAgreesWithRecordId_data()
{
    // The rows have no column for the expected key, since the test reads it from the record. Each
    // row reaches the id by another way: id over node_id, node_id, route_id, host, a nested
    // address, and a number turned into text.
    QTest::addColumn<QByteArray>("route");
    QTest::newRow("id and different node_id") << QByteArray(R"({"id":"A","node_id":"B"})");
    QTest::newRow("node_id only") << QByteArray(R"({"node_id":"B","host":"h"})");
    QTest::newRow("route_id only") << QByteArray(R"({"route_id":"R","web_url":"w"})");
    QTest::newRow("host only") << QByteArray(R"({"host":"h"})");
    QTest::newRow("nested address") << QByteArray(R"({"x":{"connectHost":"c"}})");
    QTest::newRow("numeric id") << QByteArray(R"({"id":12,"web_url":"w"})");
}

void RouteRecordsTest::requestKeyAgreesWithRecordId()
{
    QFETCH(QByteArray, route);
    const QVariantMap record = AcceleratorApi::normalizeRoute(fromJson(route).toMap(), 0);
    QCOMPARE(AcceleratorApi::nodeRequestKey(record), record.value("id").toString());
    // The second check covers what equality alone would let pass: an empty id matching an empty
    // key although the node has an address.
    if (!AcceleratorApi::nodeAddress(record).isEmpty())
        QVERIFY(!AcceleratorApi::nodeRequestKey(record).isEmpty());
}

void RouteRecordsTest::requestKeyIsInvokable()
{
    AcceleratorApi api;
    QString key;
    const QVariantMap node{{"node_id", "n1"}};
    // The method is looked up by name at run time, as a QML caller would do it. Losing its
    // invokable mark or changing its parameter or return type would still compile, and only this
    // call would fail.
    QVERIFY(QMetaObject::invokeMethod(&api, "nodeRequestKey", Q_RETURN_ARG(QString, key),
                                      Q_ARG(QVariantMap, node)));
    QCOMPARE(key, QStringLiteral("n1"));
}

// The tests need no window system, so the guiless main with a QCoreApplication is enough.
QTEST_GUILESS_MAIN(RouteRecordsTest)
#include "tst_routerecords.moc"
