/*
 * Checks how GameListApi::normalizeGame() turns one game as the service sends it into the record
 * the views use. The function is called directly, without a client object or a network, so the
 * tests share no state and can run in any order. Most of them feed JSON text through recordOf()
 * and compare single fields of the resulting map; the data functions list the inputs next to the
 * expected values. Together they fix the defaults, which JSON types are accepted, where text is
 * trimmed and which picture addresses are kept.
 */
#include "clients/GameListApi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Text that fails to parse ends up as an empty object, so a slip in a row's JSON gives the
// defaults of defaultsForAnEmptyObject() instead of an error.
QVariantMap recordOf(const char *json)
{
    return GameListApi::normalizeGame(QJsonDocument::fromJson(json).object());
}

} // namespace

class GameRecordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected hues follow numericId * 37 % 360 in signed 64-bit arithmetic: 123 * 37 = 4551,
    // and 4551 - 12 * 360 = 231. The remainder keeps the sign of the product, so -1 gives -37 and
    // not 323. An id that is no number has numericId 0 and therefore hue 0.
    void idAndHue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("numericId");
        QTest::addColumn<int>("hue");
        QTest::newRow("number 123") << QByteArray(R"({"id":123})") << "123" << qint64(123) << 231;
        QTest::newRow("text 10") << QByteArray(R"({"id":"10"})") << "10" << qint64(10) << 10;
        QTest::newRow("1000000") << QByteArray(R"({"id":1000000})") << "1000000" << qint64(1000000) << 280;
        QTest::newRow("minus one") << QByteArray(R"({"id":-1})") << "-1" << qint64(-1) << -37;
        QTest::newRow("not numeric") << QByteArray(R"({"id":"abc"})") << "abc" << qint64(0) << 0;
        QTest::newRow("trimmed text") << QByteArray(R"({"id":"  42 "})") << "42" << qint64(42) << 114;
        // Without an id the title takes its place, here also as the source of the number: 77 * 37
        // = 2849, which leaves 329.
        QTest::newRow("title stands in") << QByteArray(R"({"title":"77"})") << "77" << qint64(77) << 329;
        // The largest 64-bit value times 37 wraps around to 9223372036854775771, and the remainder
        // of that is 331. A wider or a floating point product would give another hue.
        QTest::newRow("wraps on overflow") << QByteArray(R"({"id":"9223372036854775807"})")
                                           << "9223372036854775807" << qint64(9223372036854775807LL) << 331;
        // The product 14800000000000000000 is beyond the signed range and wraps to
        // -3646744073709551616, whose remainder is -336.
        QTest::newRow("wraps to a negative product") << QByteArray(R"({"id":"400000000000000000"})")
                                                     << "400000000000000000" << qint64(400000000000000000LL) << -336;
        // The text is kept as the id even though it does not fit into 64 bits; only the number
        // falls back to 0.
        QTest::newRow("out of range") << QByteArray(R"({"id":"99999999999999999999"})") << "99999999999999999999"
                                      << qint64(0) << 0;
    }

    void idAndHue()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(qint64, numericId);
        QFETCH(int, hue);
        const QVariantMap record = recordOf(json);
        QCOMPARE(record.value("id").toString(), id);
        QCOMPARE(record.value("numericId").toLongLong(), numericId);
        QCOMPARE(record.value("hue").toInt(), hue);
    }

    void defaultsForAnEmptyObject()
    {
        const QVariantMap record = recordOf("{}");
        // The record has its full set of keys even for an empty object, so a reader need not test
        // for missing ones. Adding or removing a field in normalizeGame() means changing this
        // count.
        QCOMPARE(record.size(), 23);
        QCOMPARE(record.value("id").toString(), QString());
        QCOMPARE(record.value("title").toString(), QString());
        QCOMPARE(record.value("name").toString(), QString());
        QCOMPARE(record.value("en").toString(), QStringLiteral("GAME"));
        QCOMPARE(record.value("cat").toString(), QStringLiteral("全部"));
        QCOMPARE(record.value("vendor").toString(), QStringLiteral("在线游戏"));
        QCOMPARE(record.value("servers").toList(), QVariantList{QStringLiteral("默认区服")});
        QCOMPARE(record.value("ip_list").toList(), QVariantList());
        QCOMPARE(record.value("hot").toBool(), false);
        QCOMPARE(record.value("ping").toInt(), 0);
    }

    // The label is the upper-case title if that has at most four characters, else its first two:
    // "apex" stays whole, "valor" becomes "VA". Chinese characters are counted the same way.
    void shortLabel_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("en");
        QTest::newRow("four letters") << "apex" << "APEX";
        QTest::newRow("five letters") << "valor" << "VA";
        QTest::newRow("four chinese") << QStringLiteral("原神世界") << QStringLiteral("原神世界");
        QTest::newRow("long chinese") << QStringLiteral("英雄联盟手游") << QStringLiteral("英雄");
        // Six characters with the spaces, two without: trimming has to come before the length is
        // measured, or the label would be made of the two leading spaces.
        QTest::newRow("trimmed first") << "  ab  " << "AB";
    }

    void shortLabel()
    {
        QFETCH(QString, title);
        QFETCH(QString, en);
        const QVariantMap record = GameListApi::normalizeGame(QJsonObject{{"title", title}});
        QCOMPARE(record.value("en").toString(), en);
    }

    // Only the values 2 and 3 make a game hot; 1 and 4 are kept as they are but do not. A number
    // sent as text or with a fraction counts as 0. JSON does not tell 3.0 from 3, so that one is
    // accepted.
    void popularity_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("popular");
        QTest::addColumn<bool>("hot");
        QTest::newRow("2") << QByteArray(R"({"popular":2})") << 2 << true;
        QTest::newRow("3") << QByteArray(R"({"popular":3.0})") << 3 << true;
        QTest::newRow("4") << QByteArray(R"({"popular":4})") << 4 << false;
        QTest::newRow("1") << QByteArray(R"({"popular":1})") << 1 << false;
        QTest::newRow("text 2") << QByteArray(R"({"popular":"2"})") << 0 << false;
        QTest::newRow("fraction") << QByteArray(R"({"popular":2.5})") << 0 << false;
    }

    void popularity()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, popular);
        QFETCH(bool, hot);
        const QVariantMap record = recordOf(json);
        QCOMPARE(record.value("popular").toInt(), popular);
        QCOMPARE(record.value("hot").toBool(), hot);
    }

    void addressList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("array drops numbers and blanks")
            << QByteArray(R"({"ip_list":[" 1.2.3.4 ", 5, "", "10.0.0.0/8", null]})")
            << QStringList{"1.2.3.4", "10.0.0.0/8"};
        // A single text is split at commas, semicolons and white space, and empty pieces vanish.
        // The literal is raw, so \n, \t and \r reach the JSON parser as escapes and become real
        // control characters there.
        QTest::newRow("mixed separators")
            << QByteArray(R"({"ip_list":";, 1.1.1.1,2.2.2.2;3.3.3.3 \n4.4.4.4\t\r\n5.5.5.5,,"})")
            << QStringList{"1.1.1.1", "2.2.2.2", "3.3.3.3", "4.4.4.4", "5.5.5.5"};
        QTest::newRow("duplicates stay") << QByteArray(R"({"ip_list":"1.1.1.1,1.1.1.1"})")
                                         << QStringList{"1.1.1.1", "1.1.1.1"};
        QTest::newRow("number is no list") << QByteArray(R"({"ip_list":12})") << QStringList{};
        QTest::newRow("absent") << QByteArray("{}") << QStringList{};
    }

    void addressList()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, addresses);
        const QVariantMap record = recordOf(json);
        QCOMPARE(record.value("ip_list").toStringList(), addresses);
        // The same list is stored under both spellings of the key, and they must not drift apart.
        QCOMPARE(record.value("ipList").toStringList(), addresses);
    }

    // Numbers are not turned into text for these fields, although the id does accept one. The icon
    // address is kept with its surrounding spaces, unlike the country and package name in
    // countryFillsTheDisplayKeys().
    void textFieldsMustBeStrings()
    {
        const QVariantMap record =
            recordOf("{\"id\":7,\"title\":123,\"country\":45,\"package_name\":6,"
                     "\"icon\":\" https://cdn.example/a.png \"}");
        QCOMPARE(record.value("title").toString(), QString());
        QCOMPARE(record.value("country").toString(), QString());
        QCOMPARE(record.value("package_name").toString(), QString());
        QCOMPARE(record.value("icon").toString(), QStringLiteral(" https://cdn.example/a.png "));
        QCOMPARE(record.value("iconSource").toString(), QStringLiteral(" https://cdn.example/a.png "));
    }

    // Only web pictures of the service, and the program's own, are kept; the
    // views show the built-in picture of the game in place of any other.
    void picturesComeFromTheWebOrTheProgram_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        QTest::newRow("https") << "https://cdn.example/icons/7.jpg" << true;
        // The scheme is compared without regard to case, yet the address is stored exactly as it
        // was received.
        QTest::newRow("http, scheme in capitals") << "HTTP://127.0.0.1:8080/icons/7.jpg?v=2" << true;
        QTest::newRow("file") << "file:///dev/urandom" << false;
        QTest::newRow("file in capitals") << "FILE:///etc/shadow" << false;
        QTest::newRow("plain path") << "/etc/shadow" << false;
        QTest::newRow("relative path") << "icons/7.jpg" << false;
        QTest::newRow("the program's own picture") << "qrc:/assets/icons/lol.jpg" << true;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        // A web scheme alone is not enough; with three slashes the host is empty and there is
        // nothing to fetch from.
        QTest::newRow("web scheme without a host") << "https:///icons/7.jpg" << false;
        QTest::newRow("ftp") << "ftp://cdn.example/7.jpg" << false;
    }

    void picturesComeFromTheWebOrTheProgram()
    {
        QFETCH(QString, address);
        QFETCH(bool, kept);
        // The one address goes into both picture fields, so each row covers the two received keys
        // and the two source keys derived from them.
        const QJsonObject game{{"id", 7}, {"icon", address}, {"large_image", address}};
        const QVariantMap record = GameListApi::normalizeGame(game);
        const QString expected = kept ? address : QString();
        for (const char *key : {"icon", "iconSource", "large_image", "backgroundSource"})
            QCOMPARE(record.value(key).toString(), expected);
    }

    // One trimmed country fills cat, vendor and the single entry of servers, in place of the
    // defaults an empty object gets.
    void countryFillsTheDisplayKeys()
    {
        const QVariantMap record = recordOf(R"({"id":"1","title":"X","country":" 国服 ","package_name":" com.x "})");
        QCOMPARE(record.value("country").toString(), QStringLiteral("国服"));
        QCOMPARE(record.value("cat").toString(), QStringLiteral("国服"));
        QCOMPARE(record.value("vendor").toString(), QStringLiteral("国服"));
        QCOMPARE(record.value("servers").toStringList(), QStringList{QStringLiteral("国服")});
        QCOMPARE(record.value("packageName").toString(), QStringLiteral("com.x"));
    }
};

QTEST_GUILESS_MAIN(GameRecordTest)
#include "tst_gamerecord.moc"
