// The state store inside one running process: setters and their signals, the
// game-detail merge, sign-out, the clipboard and saving the persisted selections.
#include "core/GlobalData.h"
#include "support/MessageCapture.h"
#include "support/StoreSignalRecorder.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <utility>

using StoreAction = std::function<void(GlobalData *)>;
// Qt Test passes data columns around by meta-type, so the function type has to be declared before
// addColumn and QFETCH can name it. The macro must stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(StoreAction)

namespace {

// The title is derived from the id, so game("3", ...) is titled "T3". Tests that compare titles
// can therefore tell which record reached a result.
QVariantMap game(const QString &id, const QString &package, const QString &country)
{
    return {{"id", id}, {"package_name", package}, {"country", country}, {"title", "T" + id}};
}

// Worked out anew at each call because the tests switch to a new home while running. A path kept
// from before a freshHome() call would point to the earlier home. The organisation and application
// names set in initTestCase are part of the result.
QString stateFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// A file that can't be opened, text that isn't JSON and JSON that isn't an object all give an
// empty object. Callers therefore have to check for a value they expect, since an empty result
// alone doesn't tell these cases apart.
QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Holds 22 keys: 18 that belong to the saved record and the four at the end that saving drops.
// recentGameKeepsOnlyItsKeys relies on these numbers, so a key added here changes its expected
// size.
QVariantMap fullGame(const QString &id)
{
    return {
        {"id", id}, {"name", "英雄联盟"}, {"title", "英雄联盟"}, {"en", "LOL"}, {"hue", 210},
        {"cat", "MOBA"}, {"country", "艾欧尼亚"}, {"vendor", "R"}, {"hot", true}, {"popular", 3},
        {"ping", 42}, {"servers", QStringList{"艾欧尼亚", "祖安"}}, {"iconSource", "https://img/i.png"},
        {"backgroundSource", "https://img/b.png"}, {"packageName", "com.lol"}, {"package_name", "com.lol"},
        {"ip_list", QStringList{"1.2.3.0/24"}}, {"ipList", QStringList{"1.2.3.0/24"}},
        // Not part of the saved record:
        {"introduction", "long text"}, {"numericId", 7}, {"official_url", "https://lol"}, {"icon", "x"},
    };
}

} // namespace

// All tests share one store and run in the order declared here, so what one leaves behind is the
// starting point of the next. The tests of the initial state and of the time before a page has
// loaded must stay ahead of those that call setGames. A test that needs a known starting value has
// to set it itself.
class GlobalDataTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void constantProperties_data();
    void constantProperties();
    void settingsKeys();
    void nodeConfigKeyIsEmptyWithoutSetting();
    void initialState();
    void knownGamesBeforeAPage();

    void setAuthenticated_data();
    void setAuthenticated();
    void setMembershipMergesAndResets();

    void plainSettersEmitEveryTime_data();
    void plainSettersEmitEveryTime();
    void setGamesClampsTotalPages_data();
    void setGamesClampsTotalPages();

    void updateGameDetail_data();
    void updateGameDetail();
    void updateGameDetailEmitsOnlyOnRealChange();
    void knownGames_data();
    void knownGames();
    void knownGamesChangeBeforeTheLists();
    void knownGamesFollowTheDetail();

    void clearSessionDataClearsInOrder();
    void copyToClipboard();

    void recentGameKeepsOnlyItsKeys();
    void recentGameWithoutIdIsIgnored_data();
    void recentGameWithoutIdIsIgnored();
    void routeSelectionsSavedTrimmed();
    void routeSelectionWrittenOnlyOnChange();
    void failedSaveKeepsOldValues();

private:
    // Borrowed from GlobalData::instance() and not deleted here. It stays the same object for the
    // whole run.
    GlobalData *store = nullptr;
};

// Both names are set before the store is first requested, because the writable data location is
// built from them. With both set to the same word, the state folder ends in that word twice, which
// recentGameKeepsOnlyItsKeys checks.
void GlobalDataTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    store = GlobalData::instance();
    QVERIFY(store);
    QCOMPARE(GlobalData::instance(), store);
    // Without a parent, no QObject tree can delete the store while other code still holds the
    // pointer.
    QVERIFY(!store->parent());
}

// Each row pairs a property name with its exact text. The name is also used as the row's tag, so a
// failure names the property at once.
void GlobalDataTest::constantProperties_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    const QList<std::pair<const char *, const char *>> constants{
        {"apiBaseUrl", "https://api.vessin.invalid"},
        {"passportSmsSendPath", "/passport/sms/send"},
        {"passportSmsVerifyPath", "/passport/sms/verify"},
        {"passportSmsRegisterPath", "/passport/sms/register"},
        {"passportSmsLoginPath", "/passport/sms/login"},
        {"passportSmsRefreshPath", "/passport/sms/refresh"},
        {"passportResetPasswordSendPath", "/passport/sms/appresetpassword/send"},
        {"passportResetPasswordPath", "/passport/sms/appresetpassword"},
        {"smsSceneLogin", "login"},
        {"smsSceneRegister", "register"},
        {"smsSceneReset", "reset"},
        {"operationSendCode", "send_code"},
        {"operationLoginSms", "login_sms"},
        {"operationRegister", "register"},
        {"operationLoginPassword", "login_password"},
        {"operationRefresh", "refresh"},
        {"operationSendResetCode", "send_reset_code"},
        {"operationResetPassword", "reset_password"},
        {"vipEntryPath", "/api/vip/entry"},
        {"vipCreateOrderPath", "/api/vip/order/wechat-pay"},
        {"vipPayStatusPath", "/api/vip/order/pay-status"},
        {"vipOrdersPath", "/api/vip/orders"},
        {"vipCancelOrderPath", "/api/vip/order/cancel"},
        {"operationVipEntry", "vip_entry"},
        {"operationVipCreateOrder", "vip_create_order"},
        {"operationVipPayStatus", "vip_pay_status"},
        {"operationVipOrders", "vip_orders"},
        {"operationVipCancelOrder", "vip_cancel_order"},
        {"gameListPagePath", "/api/user/gamelist/pc/page"},
        {"gameListCommonPath", "/api/user/gamelist/common"},
        {"gameListDetailPath", "/api/user/gamelist/pc/detail"},
        {"acceleratorPcConfigPath", "/api/user/points/node-lists"},
    };
    for (const auto &[property, value] : constants)
        QTest::newRow(property) << QString::fromLatin1(property) << QString::fromLatin1(value);
}

// The views read these through the meta-object, so check them there.
void GlobalDataTest::constantProperties()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    const QMetaObject *meta = store->metaObject();
    // indexOfProperty gives -1 for an unknown name. The check that follows stops the row there and
    // prints the name, before the index is used.
    const int index = meta->indexOfProperty(property.toLatin1().constData());
    QVERIFY2(index >= 0, qPrintable(property));
    const QMetaProperty metaProperty = meta->property(index);
    // A constant property has a value that doesn't change, so bindings need no change signal for
    // it. It must also refuse writes, so that a view can't replace a path or an operation name.
    QVERIFY(metaProperty.isConstant());
    QVERIFY(!metaProperty.isWritable());
    QCOMPARE(metaProperty.read(store).toString(), value);
}

// These keys name stored values, and a value is found again only under exactly the same text. A
// changed key would leave what was stored under the old one unread.
void GlobalDataTest::settingsKeys()
{
    QCOMPARE(store->settingsDeviceIdKey(), QStringLiteral("auth/device_id"));
    QCOMPARE(store->settingsDeviceSecretKey(), QStringLiteral("auth/device_secret"));
    QCOMPARE(store->settingsTokenKey(), QStringLiteral("auth/token"));
    QCOMPARE(store->settingsPhoneKey(), QStringLiteral("auth/phone"));
    QCOMPARE(store->settingsAutoLoginKey(), QStringLiteral("auth/auto_login"));
}

void GlobalDataTest::nodeConfigKeyIsEmptyWithoutSetting()
{
    // If the property didn't exist, the index would be -1 and the QMetaProperty invalid. Its
    // isConstant() is then false, so a missing property fails at the next check and isn't mistaken
    // for an empty value.
    const QMetaProperty property =
        store->metaObject()->property(store->metaObject()->indexOfProperty("nodeConfigAesKeyBase64"));
    QVERIFY(property.isConstant());
    QCOMPARE(property.read(store).toString(), QString());
}

void GlobalDataTest::initialState()
{
    // Runs before any test changes the store (slots run in declaration order).
    QVERIFY(!store->loggedIn());
    QCOMPARE(store->userId(), 0);
    QCOMPARE(store->gamePage(), 1);
    QCOMPARE(store->gamePageSize(), 12);
    QCOMPARE(store->gameTotal(), 0);
    // One page even with no games, the same lower limit that setGames applies to the total it is
    // given.
    QCOMPARE(store->gameTotalPages(), 1);
    QVERIFY(!store->commonGamesLoaded());
    QVERIFY(!store->gamePageLoaded());
    QVERIFY(store->knownGames().isEmpty());
    QCOMPARE(store->knownGameIds(), QStringList());
    // An unknown id gives an invalid QVariant, not an empty map, so a caller can tell "no such
    // game" from a record.
    QCOMPARE(store->knownGame(QString()), QVariant());
    QCOMPARE(store->membership(), (QVariantMap{{"vip_num", 0}, {"is_vip", false}}));
    // QVariant compares numbers of different types by value, so false and 0 count as equal and the
    // map comparison above would accept either. The types are checked separately because views may
    // depend on them.
    QCOMPARE(store->membership().value("vip_num").typeId(), QMetaType::Int);
    QCOMPARE(store->membership().value("is_vip").typeId(), QMetaType::Bool);
    QVERIFY(store->recentBoostedGame().isEmpty());
    QVERIFY(store->purchaseEntry().isEmpty());
    QVERIFY(store->preparedPurchaseData().isEmpty());
}

// Until a page has loaded, the window knows the common games only.
void GlobalDataTest::knownGamesBeforeAPage()
{
    // Guards the order of the tests: once setGames has run, the page counts as loaded and this
    // case can't be reached any more.
    QVERIFY(!store->gamePageLoaded());
    // The third entry repeats id "1" with another package and country. It must be left out, so the
    // id alone decides what a duplicate is and the first record wins.
    const QVariantList common{game("1", "p", "c"), game("2", "p", "d"), game("1", "other", "x")};
    store->setCommonGames(common);
    QCOMPARE(store->knownGames(), (QVariantList{common.at(0), common.at(1)}));
    QCOMPARE(store->knownGameIds(), (QStringList{"1", "2"}));
}

// Login depends on a user id above zero and VIP on a VIP number above zero, each without regard to
// the other. The row with user id 0 and VIP number 3 shows this: not logged in, yet is_vip is
// true.
void GlobalDataTest::setAuthenticated_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("vipNum");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("isVip");
    QTest::newRow("member without vip") << 42 << 10 << 0 << true << false;
    QTest::newRow("vip") << 42 << 10 << 2 << true << true;
    QTest::newRow("vip one") << 7 << 0 << 1 << true << true;
    QTest::newRow("user id zero") << 0 << 5 << 3 << false << true;
    QTest::newRow("negative user id") << -1 << 0 << 0 << false << false;
}

void GlobalDataTest::setAuthenticated()
{
    QFETCH(int, userId);
    QFETCH(int, points);
    QFETCH(int, vipNum);
    QFETCH(bool, loggedIn);
    QFETCH(bool, isVip);
    // The empty map resets the membership first, as keys left by an earlier row or test would
    // otherwise survive the merge and break the exact comparison below. The second call then adds
    // one key that signing in must not remove.
    store->setMembership({});
    store->setMembership({{"vip_expire_at", 1700000000}});

    // Created after the preparation so that only the signals of setAuthenticated are recorded. The
    // order matters too: the account signal comes before the membership signal.
    StoreSignalRecorder recorder(store);
    store->setAuthenticated(QStringLiteral(" 13800138000 "), userId, points, vipNum);

    QCOMPARE(recorder.names, (QStringList{"accountChanged", "membershipChanged"}));
    QCOMPARE(store->loggedIn(), loggedIn);
    // The phone number is stored as given, with its blanks, unlike the game ids and route keys
    // that other methods trim.
    QCOMPARE(store->userPhone(), QStringLiteral(" 13800138000 "));
    QCOMPARE(store->userId(), userId);
    QCOMPARE(store->points(), points);
    QCOMPARE(store->authVipNum(), vipNum);
    // Signing in merges into the membership: vip_num and is_vip are overwritten, while the expiry
    // set before stays. For the row "vip" this gives vip_num 2, is_vip true and the old
    // vip_expire_at.
    const QVariantMap expected{{"vip_num", vipNum}, {"is_vip", isVip}, {"vip_expire_at", 1700000000}};
    QCOMPARE(store->membership(), expected);
    QCOMPARE(store->membership().value("is_vip").typeId(), QMetaType::Bool);
}

// A map with content is merged key by key, while an empty map resets everything to the two default
// keys. Passing an empty map to mean "no change" would therefore erase the membership.
void GlobalDataTest::setMembershipMergesAndResets()
{
    store->setMembership({});
    StoreSignalRecorder recorder(store);

    store->setMembership({{"vip_expire_at", 1800000000}});
    QCOMPARE(store->membership(),
             (QVariantMap{{"vip_num", 0}, {"is_vip", false}, {"vip_expire_at", 1800000000}}));

    // Only the keys passed in change. is_vip stays false although vip_num is now 3, because
    // setMembership doesn't derive one from the other as setAuthenticated does.
    store->setMembership({{"vip_num", 3}, {"plan_name", "年卡"}});
    QCOMPARE(store->membership(), (QVariantMap{{"vip_num", 3},
                                               {"is_vip", false},
                                               {"vip_expire_at", 1800000000},
                                               {"plan_name", "年卡"}}));

    // Handing the store its own value changes nothing but still emits, which makes this the third
    // signal. The reset below is the fourth.
    store->setMembership(store->membership());
    QCOMPARE(recorder.names.size(), 3);

    store->setMembership({});
    QCOMPARE(store->membership(), (QVariantMap{{"vip_num", 0}, {"is_vip", false}}));
    QCOMPARE(recorder.names, QStringList(4, QStringLiteral("membershipChanged")));
}

// Each row carries a setter call, the signal it must emit and the property that must then hold the
// value. A further plain setter can be covered by adding a row.
void GlobalDataTest::plainSettersEmitEveryTime_data()
{
    QTest::addColumn<StoreAction>("action");
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");

    const QVariantMap map{{"id", 1}, {"name", "x"}};
    const QVariantList list{map, QVariantMap{{"id", 2}}};
    // The lambdas capture by value because they run in the test function, after this data function
    // has returned and its local map and list are gone.
    QTest::newRow("orders") << StoreAction([list](GlobalData *s) { s->setOrders(list); })
                            << "ordersChanged" << "orders" << QVariant(list);
    QTest::newRow("order detail") << StoreAction([map](GlobalData *s) { s->setOrderDetail(map); })
                                  << "orderDetailChanged" << "orderDetail" << QVariant(map);
    QTest::newRow("group detail") << StoreAction([map](GlobalData *s) { s->setGroupDetail(map); })
                                  << "groupDetailChanged" << "groupDetail" << QVariant(map);
    QTest::newRow("leader entry") << StoreAction([map](GlobalData *s) { s->setLeaderEntry(map); })
                                  << "leaderEntryChanged" << "leaderEntry" << QVariant(map);
    QTest::newRow("leader teams") << StoreAction([list](GlobalData *s) { s->setLeaderTeams(list); })
                                  << "leaderTeamsChanged" << "leaderTeams" << QVariant(list);
    QTest::newRow("leader team detail")
        << StoreAction([map](GlobalData *s) { s->setLeaderTeamDetail(map); }) << "leaderTeamDetailChanged"
        << "leaderTeamDetail" << QVariant(map);
    // Called by name through the meta-object, which works only while the setter is a slot or is
    // marked invokable. A direct call would compile even without that.
    QTest::newRow("prepared purchase data")
        << StoreAction([map](GlobalData *s) {
               QMetaObject::invokeMethod(s, "setPreparedPurchaseData", Q_ARG(QVariantMap, map));
           })
        << "preparedPurchaseDataChanged" << "preparedPurchaseData" << QVariant(map);
    QTest::newRow("common games") << StoreAction([list](GlobalData *s) { s->setCommonGames(list); })
                                  << "commonGamesChanged" << "commonGames" << QVariant(list);
}

void GlobalDataTest::plainSettersEmitEveryTime()
{
    QFETCH(StoreAction, action);
    QFETCH(QString, signalName);
    QFETCH(QString, property);
    QFETCH(QVariant, value);

    StoreSignalRecorder recorder(store);
    action(store);
    QCOMPARE(recorder.names, QStringList{signalName});
    QCOMPARE(store->property(property.toLatin1().constData()), value);
    // The same value a second time must emit again. These setters don't compare with the old
    // value, so a listener may take the signal as "new data arrived" even when the content is the
    // same.
    action(store);
    QCOMPARE(recorder.names, QStringList(2, signalName));
}

// Only the total number of pages is corrected: 0 and -4 both become 1, while 3 stays 3. The last
// row shows that page 0 and page size 0 are stored unchanged, so readers of those two can't rely
// on a lower limit.
void GlobalDataTest::setGamesClampsTotalPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("totalPages");
    QTest::addColumn<int>("storedTotalPages");
    QTest::newRow("normal") << 2 << 12 << 30 << 3 << 3;
    QTest::newRow("zero pages") << 1 << 12 << 0 << 0 << 1;
    QTest::newRow("negative pages") << 1 << 12 << 0 << -4 << 1;
    QTest::newRow("page and size zero kept") << 0 << 0 << 5 << 1 << 1;
}

void GlobalDataTest::setGamesClampsTotalPages()
{
    QFETCH(int, page);
    QFETCH(int, pageSize);
    QFETCH(int, total);
    QFETCH(int, totalPages);
    QFETCH(int, storedTotalPages);
    const QVariantList list{game("1", "p", "c")};
    // The blank entry and the number check that the categories are stored as they come, without
    // filtering or conversion to text.
    const QVariantList categories{"MOBA", "", 3};

    StoreSignalRecorder recorder(store);
    store->setGames(list, categories, page, pageSize, total, totalPages);

    QCOMPARE(recorder.names, QStringList{"gamesChanged"});
    QVERIFY(store->gamePageLoaded());
    QCOMPARE(store->games(), list);
    QCOMPARE(store->gameCategories(), categories);
    QCOMPARE(store->gamePage(), page);
    QCOMPARE(store->gamePageSize(), pageSize);
    QCOMPARE(store->gameTotal(), total);
    QCOMPARE(store->gameTotalPages(), storedTotalPages);
}

// The two merged columns hold the positions in each list that must take over the detail. A list
// whose column is empty must stay as it was and send no signal.
void GlobalDataTest::updateGameDetail_data()
{
    QTest::addColumn<QVariantList>("common");
    QTest::addColumn<QVariantList>("page");
    QTest::addColumn<QVariantMap>("detail");
    QTest::addColumn<QList<int>>("mergedCommon");
    QTest::addColumn<QList<int>>("mergedPage");
    QTest::addColumn<QStringList>("signalNames");

    // The lists are built to separate the matching rules. "p" occurs with the countries c, d and e
    // across both, and the last page entry has a capital "P" to show that case matters.
    const QVariantList common{game("1", "p", "c"), game("2", "p", "d"), game("3", "q", "c")};
    const QVariantList page{game("4", "p", "e"), game("7", "r", "d"), game("8", "P", "c")};
    // A null argument leaves its key out of the detail, while a blank one such as " " is still
    // inserted. This lets the rows test a missing key and a blank value as different inputs.
    auto detail = [](const QString &id, const QString &package, const QString &country) {
        QVariantMap d{{"introduction", "intro"}, {"official_url", "https://example.invalid"}};
        if (!id.isNull())
            d.insert("id", id);
        if (!package.isNull())
            d.insert("package_name", package);
        if (!country.isNull())
            d.insert("country", country);
        return d;
    };

    // With no country given, the package alone decides. "p" takes positions 0 and 1 of the common
    // games and position 0 of the page, although the three countries differ.
    QTest::newRow("package without country matches every country")
        << common << page << detail(QString(), "p", QString()) << QList<int>{0, 1} << QList<int>{0}
        << QStringList{"commonGamesChanged", "gamesChanged"};
    QTest::newRow("package and country")
        << common << page << detail(QString(), "p", "d") << QList<int>{1} << QList<int>{}
        << QStringList{"commonGamesChanged"};
    // Each list is searched on its own. The common games hold p with c at position 0, so the
    // package decides there. The page has p only with e, so id "7" picks position 1. The common
    // record also takes over the id "7", because every key of the detail is written.
    QTest::newRow("package with other country falls back to id")
        << common << page << detail("7", "p", "c") << QList<int>{0} << QList<int>{1}
        << QStringList{"commonGamesChanged", "gamesChanged"};
    // Trimming applies to the comparison only. The record found by "q" and "c" receives the
    // detail's own values, so its package_name becomes " q " with the blanks.
    QTest::newRow("surrounding blanks are trimmed")
        << common << page << detail(QString(), " q ", " c ") << QList<int>{2} << QList<int>{}
        << QStringList{"commonGamesChanged"};
    QTest::newRow("id only") << common << page << detail("8", QString(), QString()) << QList<int>{}
                             << QList<int>{2} << QStringList{"gamesChanged"};
    QTest::newRow("case counts") << common << page << detail(QString(), "P", QString()) << QList<int>{}
                                 << QList<int>{2} << QStringList{"gamesChanged"};
    QTest::newRow("matches nothing") << common << page << detail("99", "z", QString()) << QList<int>{}
                                     << QList<int>{} << QStringList{};
    // A country alone selects nothing; it only narrows a match by package. Otherwise this row
    // would change every game of country c.
    QTest::newRow("neither package nor id")
        << common << page << detail(QString(), QString(), "c") << QList<int>{} << QList<int>{}
        << QStringList{};
    // Blank text counts as missing for both keys, so this row ends like the one before.
    QTest::newRow("blank package and id") << common << page << detail(" ", " ", "c") << QList<int>{}
                                          << QList<int>{} << QStringList{};
    QTest::newRow("empty detail") << common << page << QVariantMap() << QList<int>{} << QList<int>{}
                                  << QStringList{};
}

void GlobalDataTest::updateGameDetail()
{
    QFETCH(QVariantList, common);
    QFETCH(QVariantList, page);
    QFETCH(QVariantMap, detail);
    QFETCH(QList<int>, mergedCommon);
    QFETCH(QList<int>, mergedPage);
    QFETCH(QStringList, signalNames);
    // Both lists are set again for each row, since the merge changes the store and the next row
    // would otherwise start from merged records.
    store->setCommonGames(common);
    store->setGames(page, {}, 1, 12, page.size(), 1);

    StoreSignalRecorder recorder(store);
    store->updateGameDetail(detail);
    QCOMPARE(recorder.names, signalNames);

    // Builds the expected record from the old one by writing the detail's keys over it, then
    // compares whole maps. This also proves that other keys survive and that records outside the
    // merged positions are untouched. A failing QCOMPARE returns only from the lambda, but Qt Test
    // still marks the test as failed.
    const auto check = [&](const QVariantList &before, const QVariantList &after, const QList<int> &merged) {
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QVariantMap expected = before.at(i).toMap();
            if (merged.contains(i))
                for (auto it = detail.constBegin(); it != detail.constEnd(); ++it)
                    expected.insert(it.key(), it.value());
            QCOMPARE(after.at(i).toMap(), expected);
        }
    };
    check(common, store->commonGames(), mergedCommon);
    check(page, store->games(), mergedPage);
}

void GlobalDataTest::updateGameDetailEmitsOnlyOnRealChange()
{
    // The second record has no country, yet it matches as well because the detail names only the
    // package. The two changed records must still lead to a single signal.
    store->setCommonGames({game("1", "p", "c"), QVariantMap{{"id", "2"}, {"package_name", "p"}}});
    store->setGames({}, {}, 1, 12, 0, 1);
    const QVariantMap detail{{"package_name", "p"}, {"introduction", "intro"}, {"title", "New"}};

    StoreSignalRecorder recorder(store);
    store->updateGameDetail(detail);
    QCOMPARE(recorder.names, QStringList{"commonGamesChanged"});
    QCOMPARE(store->commonGames().at(0).toMap().value("title").toString(), QStringLiteral("New"));
    QCOMPARE(store->commonGames().at(0).toMap().value("country").toString(), QStringLiteral("c"));

    // The records now hold every value of the detail, so the same call again finds nothing to
    // change and the recorded list stays at one signal.
    store->updateGameDetail(detail);
    QCOMPARE(recorder.names, QStringList{"commonGamesChanged"});

    // A detail whose keys the element already holds with equal values changes nothing either.
    store->updateGameDetail({{"id", "2"}});
    QCOMPARE(recorder.names, QStringList{"commonGamesChanged"});
}

void GlobalDataTest::knownGames_data()
{
    QTest::addColumn<QVariantList>("common");
    QTest::addColumn<QVariantList>("page");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("titles");

    const QVariantMap one = game("1", "p", "c");
    // Same id as the common record but another title, so the title reveals which of the two was
    // kept.
    QVariantMap onePage = game("1", "p", "c");
    onePage.insert("title", "page record");
    const QVariantMap numericOne{{"id", 1}, {"title", "number"}};

    QTest::newRow("common games, then the page")
        << QVariantList{one, game("2", "p", "d")} << QVariantList{game("3", "q", "c"), game("4", "r", "c")}
        << QStringList{"1", "2", "3", "4"} << QStringList{"T1", "T2", "T3", "T4"};
    // The common record of id "1" wins over the page record, and the page adds only what is new.
    // The result is 1, 5 with the title "T1", not "page record".
    QTest::newRow("the common record of a game in both lists")
        << QVariantList{one} << QVariantList{game("5", "p", "c"), onePage} << QStringList{"1", "5"}
        << QStringList{"T1", "T5"};
    // The number 1 and the text "1" are the same game once both are read as text. The record from
    // the common games stays, which its title "number" shows.
    QTest::newRow("ids compared as text") << QVariantList{numericOne} << QVariantList{one} << QStringList{"1"}
                                          << QStringList{"number"};
    // Games keep the place of their first appearance. The second "4" and the later "1" are
    // dropped, which leaves 4, 1.
    QTest::newRow("the first of an id within the page")
        << QVariantList{} << QVariantList{game("4", "p", "c"), onePage, game("4", "x", "y"), one}
        << QStringList{"4", "1"} << QStringList{"T4", "page record"};
    // An invalid QVariant yields no id, so it must not appear as a game with an empty id in either
    // list.
    QTest::newRow("empty entries left out") << QVariantList{QVariant()} << QVariantList{QVariant(), one}
                                            << QStringList{"1"} << QStringList{"T1"};
    QTest::newRow("no games") << QVariantList{} << QVariantList{} << QStringList{} << QStringList{};
}

void GlobalDataTest::knownGames()
{
    QFETCH(QVariantList, common);
    QFETCH(QVariantList, page);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, titles);
    store->setCommonGames(common);
    store->setGames(page, {}, 1, 12, page.size(), 1);

    QStringList knownTitles;
    for (const QVariant &known : store->knownGames())
        knownTitles << known.toMap().value("title").toString();
    QCOMPARE(knownTitles, titles);
    QCOMPARE(store->knownGameIds(), ids);
    // The list of ids, the list of games and the lookup by id must agree at each position, because
    // callers may go from one to the other.
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(store->knownGame(ids.at(i)), store->knownGames().at(i));
    QCOMPARE(store->knownGame(QStringLiteral("no such game")), QVariant());
    // The lookup doesn't trim, so " 1" finds nothing even in rows where "1" is known. This differs
    // from updateGameDetail and the saved routes, which ignore surrounding blanks.
    QCOMPARE(store->knownGame(QStringLiteral(" 1")), QVariant());
}

// The window reads the known games in its handlers of the lists' signals.
void GlobalDataTest::knownGamesChangeBeforeTheLists()
{
    QStringList order;
    // Ties the connections to this test. The store lives on and the lambdas hold references to
    // local variables, so without a context that ends here, later signals would call them after
    // those variables are gone.
    QObject context;
    connect(store, &GlobalData::knownGamesChanged, &context, [&] {
        // Reads the ids inside the handler to prove that the combined list is already up to date
        // when the signal arrives, not merely that a signal was sent.
        order << QStringLiteral("known ") + store->knownGameIds().join(',');
    });
    connect(store, &GlobalData::commonGamesChanged, &context, [&] { order << QStringLiteral("common"); });
    connect(store, &GlobalData::gamesChanged, &context, [&] { order << QStringLiteral("page"); });

    store->setCommonGames({game("1", "p", "c")});
    store->setGames({game("2", "p", "c")}, {}, 1, 12, 1, 1);
    // The combined list must be announced before the list that caused the change, or handlers of
    // the latter would read old games. The first entry is "known 1" because the page is still
    // empty from the last row of knownGames.
    QCOMPARE(order, (QStringList{"known 1", "common", "known 1,2", "page"}));
}

void GlobalDataTest::knownGamesFollowTheDetail()
{
    store->setCommonGames({game("1", "p", "c")});
    store->setGames({game("2", "q", "c")}, {}, 1, 12, 1, 1);
    QSignalSpy known(store, &GlobalData::knownGamesChanged);
    // Package "q" is found only on the page, so the combined list must be refreshed for a page
    // record too, with one signal. The second detail matches nothing and leaves the count at 1.
    store->updateGameDetail({{"package_name", "q"}, {"title", "detailed"}});
    QCOMPARE(known.count(), 1);
    QCOMPARE(store->knownGame(QStringLiteral("2")).toMap().value("title").toString(), QStringLiteral("detailed"));
    store->updateGameDetail({{"package_name", "nothing known"}, {"title", "x"}});
    QCOMPARE(known.count(), 1);
}

void GlobalDataTest::clearSessionDataClearsInOrder()
{
    TestEnvironment::freshHome();
    const QVariantList common{game("c1", "pc", "x")};
    const QVariantList page{game("g1", "pg", "y")};
    // Nearly every value that sign-out clears is filled first, so that an empty value afterwards
    // comes from the clearing and not from the initial state.
    store->setAuthenticated(QStringLiteral("13800138000"), 42, 10, 2);
    store->setMembership({{"vip_expire_at", 1}});
    store->setCommonGames(common);
    store->setGames(page, {"MOBA"}, 3, 12, 40, 4);
    store->setPreparedPurchaseData({{"shared", QVariantMap()}});
    store->setOrders({QVariantMap{{"id", 1}}});
    store->setOrderDetail({{"id", 1}});
    store->setGroupDetail({{"code", "G"}});
    store->setLeaderEntry({{"is_leader", true}});
    store->setLeaderTeams({QVariantMap{{"id", 5}}});
    store->setLeaderTeamDetail({{"id", 5}});
    store->saveRecentBoostedGame(fullGame("signout-game"));
    store->saveGameRouteSelection(QStringLiteral("signout-game"), QStringLiteral("route-1"));
    const QVariantMap recent = store->recentBoostedGame();
    // Without this check, the later comparison with the saved game could pass with two empty maps.
    QVERIFY(!recent.isEmpty());

    StoreSignalRecorder recorder(store);
    QVERIFY(QMetaObject::invokeMethod(store, "clearSessionData"));

    // The exact order is part of the contract, since handlers of an early signal may read values
    // announced later. purchaseEntryChanged is expected although this test puts nothing into
    // purchaseEntry, so the signal doesn't depend on there having been a value.
    QCOMPARE(recorder.names, (QStringList{"accountChanged", "membershipChanged", "purchaseEntryChanged",
                                          "preparedPurchaseDataChanged", "ordersChanged", "orderDetailChanged",
                                          "groupDetailChanged", "leaderEntryChanged", "leaderTeamsChanged",
                                          "leaderTeamDetailChanged"}));
    QVERIFY(!store->loggedIn());
    QCOMPARE(store->userPhone(), QString());
    QCOMPARE(store->userId(), 0);
    QCOMPARE(store->points(), 0);
    QCOMPARE(store->authVipNum(), 0);
    QCOMPARE(store->membership(), (QVariantMap{{"vip_num", 0}, {"is_vip", false}}));
    QVERIFY(store->purchaseEntry().isEmpty());
    QVERIFY(store->preparedPurchaseData().isEmpty());
    QVERIFY(store->orders().isEmpty());
    QVERIFY(store->orderDetail().isEmpty());
    QVERIFY(store->groupDetail().isEmpty());
    QVERIFY(store->leaderEntry().isEmpty());
    QVERIFY(store->leaderTeams().isEmpty());
    QVERIFY(store->leaderTeamDetail().isEmpty());
    // Kept across sign-out:
    QCOMPARE(store->commonGames(), common);
    // The game lists, the recent game and the saved routes aren't tied to the account. The list
    // signals are also missing from the recorded names above, so views of these lists aren't
    // refreshed by a sign-out.
    QCOMPARE(store->games(), page);
    QCOMPARE(store->gamePage(), 3);
    QCOMPARE(store->gameTotal(), 40);
    QCOMPARE(store->gameTotalPages(), 4);
    QCOMPARE(store->recentBoostedGame(), recent);
    QCOMPARE(store->savedGameRouteSelection(QStringLiteral("signout-game")), QStringLiteral("route-1"));
}

void GlobalDataTest::copyToClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    // Starts as true so that the false checked below must have come from the call and not from the
    // variable's first value.
    bool copied = true;
    QVERIFY(QMetaObject::invokeMethod(store, "copyToClipboard", Q_RETURN_ARG(bool, copied),
                                      Q_ARG(QString, QString())));
    QVERIFY(!copied);
    QCOMPARE(clipboard->text(), QStringLiteral("before"));

    // Only empty text is refused. Three blanks are copied as they are, so the text is neither
    // trimmed nor tested for being blank.
    QVERIFY(store->copyToClipboard(QStringLiteral("   ")));
    QCOMPARE(clipboard->text(), QStringLiteral("   "));
    QVERIFY(store->copyToClipboard(QStringLiteral("GROUP-CODE 42")));
    QCOMPARE(clipboard->text(), QStringLiteral("GROUP-CODE 42"));
}

void GlobalDataTest::recentGameKeepsOnlyItsKeys()
{
    TestEnvironment::freshHome();
    const QString path = stateFolder() + QStringLiteral("/recent_boosted_game.json");
    // Checked before anything is saved, so that a wrong home stops the test before it can write
    // into the real data folder of the user running it.
    QVERIFY(path.startsWith(TestEnvironment::homeDir() + QStringLiteral("/.local/share/Vessin/Vessin/")));

    // The blanks show two rules at once: the record keeps the id as given, while the log message
    // prints it trimmed as "lol".
    QVariantMap input = fullGame(QStringLiteral(" lol "));
    // A key missing from the input must stay missing and not be added with an empty value. Of the
    // 22 keys, this one and the four dropped below leave 17.
    input.remove(QStringLiteral("ip_list"));
    QVariantMap expected = input;
    for (const char *dropped : {"introduction", "numericId", "official_url", "icon"})
        expected.remove(QString::fromLatin1(dropped));
    QCOMPARE(expected.size(), 17);

    MessageCapture messages;
    QSignalSpy changed(store, &GlobalData::recentBoostedGameChanged);
    QVERIFY(QMetaObject::invokeMethod(store, "saveRecentBoostedGame", Q_ARG(QVariantMap, input)));

    QCOMPARE(changed.count(), 1);
    QCOMPARE(store->recentBoostedGame(), expected);
    QCOMPARE(store->recentBoostedGame().value("id").toString(), QStringLiteral(" lol "));
    QCOMPARE(messages.lines(QtInfoMsg),
             QStringList{QStringLiteral("[Data] 最近加速游戏已保存 id=lol name=英雄联盟 path=%1").arg(path)});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // QJsonObject keeps its keys sorted, so backgroundSource comes first whatever order the map
    // was written in. The indented form uses four blanks.
    QVERIFY(content.startsWith("{\n    \"backgroundSource\": "));
    QCOMPARE(content, QJsonDocument(QJsonObject::fromVariantMap(expected)).toJson(QJsonDocument::Indented));
    // Nothing of the atomic write is left beside the file.
    QCOMPARE(QDir(stateFolder()).entryList(QDir::Files), QStringList{"recent_boosted_game.json"});
}

// A missing id, a blank id and an empty map are all treated as having no id, even when other
// fields are filled.
void GlobalDataTest::recentGameWithoutIdIsIgnored_data()
{
    QTest::addColumn<QVariantMap>("input");
    QTest::newRow("no id") << QVariantMap{{"name", "x"}, {"country", "c"}};
    QTest::newRow("blank id") << QVariantMap{{"id", "   "}, {"name", "x"}};
    QTest::newRow("empty map") << QVariantMap();
}

void GlobalDataTest::recentGameWithoutIdIsIgnored()
{
    QFETCH(QVariantMap, input);
    TestEnvironment::freshHome();
    // May hold a game saved by an earlier test. The ignored call has to leave that one in place
    // rather than clear it.
    const QVariantMap before = store->recentBoostedGame();

    MessageCapture messages;
    QSignalSpy changed(store, &GlobalData::recentBoostedGameChanged);
    store->saveRecentBoostedGame(input);

    QCOMPARE(changed.count(), 0);
    QCOMPARE(store->recentBoostedGame(), before);
    QVERIFY(messages.matching(QStringLiteral("[Data]")).isEmpty());
    // The home is new, so a file found here could only have been written by this call.
    QVERIFY(!QFile::exists(stateFolder() + QStringLiteral("/recent_boosted_game.json")));
}

void GlobalDataTest::routeSelectionsSavedTrimmed()
{
    TestEnvironment::freshHome();
    const QString path = stateFolder() + QStringLiteral("/game_route_selections.json");

    MessageCapture messages;
    StoreSignalRecorder recorder(store);
    // Both the game id and the route key are trimmed before they are stored: " trim-g " and " A "
    // become trim-g and A. If either is blank, as in the last two calls, nothing is stored.
    store->saveGameRouteSelection(QStringLiteral(" trim-g "), QStringLiteral(" A "));
    store->saveGameRouteSelection(QStringLiteral("trim-h"), QStringLiteral("B"));
    store->saveGameRouteSelection(QStringLiteral("  "), QStringLiteral("C"));
    store->saveGameRouteSelection(QStringLiteral("trim-i"), QStringLiteral("  "));

    QVERIFY(recorder.names.isEmpty());
    // The lookup trims the game id as well, so "trim-g " finds the entry. A game without a saved
    // route gives empty text.
    QCOMPARE(store->savedGameRouteSelection(QStringLiteral("trim-g ")), QStringLiteral("A"));
    QCOMPARE(store->savedGameRouteSelection(QStringLiteral("trim-h")), QStringLiteral("B"));
    QCOMPARE(store->savedGameRouteSelection(QStringLiteral("trim-i")), QString());
    QCOMPARE(store->savedGameRouteSelection(QStringLiteral("unknown")), QString());
    // Exactly two messages for four calls, so the two ignored ones are silent. The messages show
    // the trimmed values.
    QCOMPARE(messages.matching(QStringLiteral("[Data] 游戏线路选择已保存")),
             (QStringList{QStringLiteral("[Data] 游戏线路选择已保存 gameId=trim-g routeKey=A path=%1").arg(path),
                          QStringLiteral("[Data] 游戏线路选择已保存 gameId=trim-h routeKey=B path=%1").arg(path)}));

    // Single keys are checked instead of the whole object, because the table in memory outlives a
    // change of home and still holds routes saved by earlier tests.
    const QJsonObject saved = readJsonObject(path);
    QCOMPARE(saved.value("trim-g").toString(), QStringLiteral("A"));
    QCOMPARE(saved.value("trim-h").toString(), QStringLiteral("B"));
    QVERIFY(!saved.contains(QStringLiteral("trim-i")));
}

void GlobalDataTest::routeSelectionWrittenOnlyOnChange()
{
    TestEnvironment::freshHome();
    const QString path = stateFolder() + QStringLiteral("/game_route_selections.json");
    store->saveGameRouteSelection(QStringLiteral("once-other"), QStringLiteral("X"));
    store->saveGameRouteSelection(QStringLiteral("once-g"), QStringLiteral("A"));
    QVERIFY(QFile::exists(path));
    // Removing the file makes a write visible: if the next call saved anything, the file would be
    // back. Saving A over A must not bring it back.
    QVERIFY(QFile::remove(path));

    MessageCapture messages;
    store->saveGameRouteSelection(QStringLiteral("once-g"), QStringLiteral("A"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(messages.matching(QStringLiteral("[Data]")).isEmpty());

    // A changed route creates the file again. The entry once-other must be in it although the file
    // was gone, which shows that the table comes from memory and not from what is on disk.
    store->saveGameRouteSelection(QStringLiteral("once-g"), QStringLiteral("B"));
    const QJsonObject saved = readJsonObject(path);
    QCOMPARE(saved.value("once-g").toString(), QStringLiteral("B"));
    // The whole table is written, not only the entry that changed.
    QCOMPARE(saved.value("once-other").toString(), QStringLiteral("X"));
}

void GlobalDataTest::failedSaveKeepsOldValues()
{
    TestEnvironment::freshHome();
    // These saves succeed and provide the old values that the failed saves below must leave in
    // place.
    store->saveRecentBoostedGame(fullGame(QStringLiteral("kept-game")));
    store->saveGameRouteSelection(QStringLiteral("kept-g"), QStringLiteral("old-route"));
    const QVariantMap recent = store->recentBoostedGame();
    QCOMPARE(recent.value("id").toString(), QStringLiteral("kept-game"));

    // A regular file where the organisation folder should be: no state file can be made.
    const QString home = TestEnvironment::freshHome();
    // Opening a file doesn't create missing folders, so this relies on .local/share already being
    // there in the new home. The empty file then occupies the name that the state folder needs.
    QFile blocker(home + QStringLiteral("/.local/share/Vessin"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Read after the switch to the second home, so that it matches the path printed in the
    // warnings.
    const QString folder = stateFolder();

    MessageCapture messages;
    StoreSignalRecorder recorder(store);
    store->saveRecentBoostedGame(fullGame(QStringLiteral("new-game")));
    store->saveGameRouteSelection(QStringLiteral("kept-g"), QStringLiteral("new-route"));

    // A failed save emits nothing and leaves memory as it was. A view therefore doesn't show a
    // choice that would be gone after a restart.
    QVERIFY(recorder.names.isEmpty());
    QCOMPARE(store->recentBoostedGame(), recent);
    QCOMPARE(store->savedGameRouteSelection(QStringLiteral("kept-g")), QStringLiteral("old-route"));
    QVERIFY(messages.lines(QtInfoMsg).isEmpty());
    const QStringList warnings = messages.lines(QtWarningMsg);
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).startsWith(QStringLiteral("[Data] 最近加速游戏保存失败 path=%1/recent_boosted_game.json error=")
                                           .arg(folder)),
             qPrintable(warnings.at(0)));
    // The message must not stop at "error=", so a reason for the failure has to follow.
    QVERIFY(!warnings.at(0).endsWith(QStringLiteral("error=")));
    QVERIFY2(warnings.at(1).startsWith(
                 QStringLiteral("[Data] 游戏线路选择保存失败 gameId=kept-g path=%1/game_route_selections.json error=")
                     .arg(folder)),
             qPrintable(warnings.at(1)));

    // Once the folder can be made again, the next save goes through.
    QVERIFY(QFile::remove(blocker.fileName()));
    // Works only because memory still holds old-route. Had the failed save already stored
    // new-route, this call would count as unchanged and nothing would be written.
    store->saveGameRouteSelection(QStringLiteral("kept-g"), QStringLiteral("new-route"));
    QCOMPARE(store->savedGameRouteSelection(QStringLiteral("kept-g")), QStringLiteral("new-route"));
}

// Creates the application object that the clipboard test needs and runs the slots. The moc include
// after it is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(GlobalDataTest)
#include "tst_globaldata.moc"
