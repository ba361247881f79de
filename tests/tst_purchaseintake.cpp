// The purchase entry inside one running store: what is shown, what is cached, which
// games the plans are prepared with, the membership found in an entry, the trace line
// and sign-out. The store is one object per process, so the cases run in order and
// each sets up the state it needs; the first ones rely on nothing being cached yet.
#include "core/GlobalData.h"
#include "core/PurchasePlanPreparation.h"
#include "support/JsonFixture.h"
#include "support/MessageCapture.h"
#include "support/StoreSignalRecorder.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <functional>
#include <utility>

using StoreAction = std::function<void(GlobalData *)>;
// Lets a std::function be stored in a QVariant and so serve as a test data column. The macro has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(StoreAction)

namespace {

// Must equal the key under which the store writes its cache. With a different key the checks that
// nothing is cached would pass without proving anything, though those that expect a cached map
// would fail.
const QString kCacheKey = QStringLiteral("data/public_purchase_entry");

// Two shared plans, one private plan, a group part without products or games.
QVariantMap planEntry()
{
    // The rows below rely on these numbers: this entry counts as shared=2 private=1 group=0.
    return JsonFixture::map(R"({
        "shared": {"plans": [{"product_id": 1, "name": "月卡", "price": 30},
                             {"product_id": 2, "name": "季卡", "price": 80}]},
        "private": {"plans": [{"product_id": 3, "name": "独享月卡", "price": 200}]},
        "group": {"note": "暂无拼团"}})");
}

// Adds one top-level key to the plan entry, or replaces it. A "tag" makes otherwise equal entries
// differ, so a comparison tells which of them is shown or cached; a "membership" gives the store a
// record to find.
QVariantMap planEntryWith(const QString &key, const QVariant &value)
{
    QVariantMap entry = planEntry();
    entry.insert(key, value);
    return entry;
}

// Numbering starts at 1: gameList("c", 2) gives c1 and c2 with packages com.c1 and com.c2.
// Different prefixes keep common games and page games apart, and a count of 0 gives an empty list.
QVariantList gameList(const QString &prefix, int count)
{
    QVariantList list;
    for (int i = 1; i <= count; ++i)
        list << QVariantMap{{"id", prefix + QString::number(i)}, {"name", prefix + QString::number(i)},
                            {"package_name", "com." + prefix + QString::number(i)}};
    return list;
}

// The expected value comes from the same preparation function the program has, so these cases
// check which entry and which games the store hands over, not the preparation itself.
QVariantMap prepared(const QVariantMap &entry, const QVariantList &games)
{
    return PurchasePlanPreparation::preparePurchaseData(entry, games);
}

// The record the store holds after setMembership({}), and also after sign-out.
QVariantMap defaultMembership()
{
    return {{"vip_num", 0}, {"is_vip", false}};
}

// Opens the settings anew on each call, under the organization and application names set in
// initTestCase. A missing key gives an invalid QVariant, which is how the cases tell "nothing
// cached" from a cached map.
QVariant cachedInSettings()
{
    return QSettings().value(kCacheKey);
}

// The tail of the signals sent by clearSessionData, after those for account, membership and
// purchase entry. The lists are compared whole, so the order matters as much as the names.
QStringList clearedAfterEntry()
{
    return {"ordersChanged", "orderDetailChanged", "groupDetailChanged", "leaderEntryChanged",
            "leaderTeamsChanged", "leaderTeamDetailChanged"};
}

} // namespace

class PurchaseIntakeTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared here. The case that needs an empty
    // cache must stay first, since later cases write the cache and resetState does not remove it.
    void initTestCase();

    // Before anything is cached:
    void signedOutEntriesAreNotCached();

    void preparesWithPageElseCommonGames_data();
    void preparesWithPageElseCommonGames();
    void traceTimeIncludesViewHandlers();
    void membershipFoundInEntry_data();
    void membershipFoundInEntry();

    void signedInEntryIsCachedAndShownAfterSignOut();
    void emptySignedInEntryIsShownButNotCached();
    void publicEntryWhileSignedInOnlyRefreshesCache();
    void publicEntryWhileSignedOutIsShown();
    void signedOutEntryLeavesCache();

    void gameListChangePreparesAgain_data();
    void gameListChangePreparesAgain();

private:
    // Signed out, no games, no entry on display, default membership.
    void resetState();

    // Points to the one instance of the process, fetched in initTestCase and not deleted here.
    // What a case leaves in it is still there for the next.
    GlobalData *store = nullptr;
};

void PurchaseIntakeTest::initTestCase()
{
    // The names come before the store is first asked for, because a default QSettings finds its
    // storage by them. The checks below stop the run if the store or the settings already hold an
    // entry.
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    store = GlobalData::instance();
    QVERIFY(store->purchaseEntry().isEmpty());
    QVERIFY(store->preparedPurchaseData().isEmpty());
    QVERIFY(!cachedInSettings().isValid());
}

void PurchaseIntakeTest::resetState()
{
    // Signing out comes first, so that emptying the entry afterwards runs as for a signed-out user
    // and leaves the cache alone. The membership is reset after the entry, giving the default
    // record. What an earlier case cached survives, so a case that reads the cache has to fill it
    // itself.
    store->setAuthenticated(QString(), 0, 0, 0);
    store->setGames({}, {}, 1, 12, 0, 1);
    store->setCommonGames({});
    store->setPurchaseEntry({});
    store->setMembership({});
    QVERIFY(!store->loggedIn());
}

void PurchaseIntakeTest::signedOutEntriesAreNotCached()
{
    resetState();
    MessageCapture messages;
    // Created after resetState, here and in the other cases, so that the signals of the reset are
    // not among the recorded names.
    StoreSignalRecorder recorder(store);
    // An empty public entry is dropped entirely: no signal, no log line, no change on display.
    store->setPublicPurchaseEntry({});
    QCOMPARE(recorder.names, QStringList());
    QCOMPARE(messages.lines(QtInfoMsg), QStringList());

    // Signed out, an entry set this way is shown but not stored, unlike one passed to
    // setPublicPurchaseEntry.
    store->setPurchaseEntry(planEntry());
    QCOMPARE(store->purchaseEntry(), planEntry());
    QVERIFY(!cachedInSettings().isValid());

    // Nothing in the cache: sign-out empties the display.
    recorder.names.clear();
    store->clearSessionData();
    // There is no "trace" after the prepared data here. Sign-out traces only when it has a cached
    // entry to show, as signedInEntryIsCachedAndShownAfterSignOut expects.
    QCOMPARE(recorder.names, QStringList({"accountChanged", "membershipChanged", "purchaseEntryChanged",
                                          "preparedPurchaseDataChanged"})
                                 + clearedAfterEntry());
    QVERIFY(store->purchaseEntry().isEmpty());
    QVERIFY(store->preparedPurchaseData().isEmpty());
    QVERIFY(!cachedInSettings().isValid());
}

void PurchaseIntakeTest::preparesWithPageElseCommonGames_data()
{
    QTest::addColumn<QVariantMap>("entry");
    QTest::addColumn<QVariantList>("common");
    QTest::addColumn<QVariantList>("page");
    QTest::addColumn<QVariantList>("usedGames");
    QTest::addColumn<QString>("counts");

    // The lists differ in length, so groupGames in the trace already tells which one was used: 3
    // for the common games, 2 for the page list.
    const QVariantList common = gameList("c", 3);
    const QVariantList page = gameList("p", 2);
    QTest::newRow("no games") << planEntry() << QVariantList() << QVariantList() << QVariantList()
                              << "shared=2 private=1 group=0 groupGames=0";
    QTest::newRow("common games only") << planEntry() << common << QVariantList() << common
                                       << "shared=2 private=1 group=0 groupGames=3";
    QTest::newRow("page list wins") << planEntry() << common << page << page
                                    << "shared=2 private=1 group=0 groupGames=2";
    QTest::newRow("page list without common games") << planEntry() << QVariantList() << page << page
                                                    << "shared=2 private=1 group=0 groupGames=2";
    // An entry without any plans still takes the whole path and is traced, with every count at 0.
    QTest::newRow("no plans in the entry: zero counts")
        << JsonFixture::map(R"({"notice": "维护中"})") << QVariantList() << QVariantList() << QVariantList()
        << "shared=0 private=0 group=0 groupGames=0";
    // Without a part of their own, the shared and private plans are searched in the whole entry.
    QTest::newRow("group part only")
        << JsonFixture::map(R"({"group": {"products": [{"product_id": 7, "name": "拼团", "price": 9}]}})")
        << common << QVariantList() << common << "shared=1 private=1 group=1 groupGames=3";
}

// The entry is shown, its plans prepared with the page list or else the common games,
// and one trace line reports the product counts; the same text goes to the log.
void PurchaseIntakeTest::preparesWithPageElseCommonGames()
{
    QFETCH(QVariantMap, entry);
    QFETCH(QVariantList, common);
    QFETCH(QVariantList, page);
    QFETCH(QVariantList, usedGames);
    QFETCH(QString, counts);

    resetState();
    store->setCommonGames(common);
    store->setGames(page, {}, 1, 12, page.size(), 1);
    // Capturing starts after the game lists are set, so the log compared below holds only what
    // setPurchaseEntry writes.
    MessageCapture messages;
    StoreSignalRecorder recorder(store);
    store->setPurchaseEntry(entry);

    QCOMPARE(recorder.names, (QStringList{"purchaseEntryChanged", "preparedPurchaseDataChanged", "trace"}));
    QCOMPARE(store->purchaseEntry(), entry);
    QCOMPARE(JsonFixture::compact(store->preparedPurchaseData()), JsonFixture::compact(prepared(entry, usedGames)));

    const QString trace = recorder.traces.value(0);
    // The word after [Data] and the elapsed time are left open, while the counts are escaped and
    // anchored at the end, so nothing may follow them. A match looks like "[Data] word elapsed=3ms
    // shared=2 private=1 group=0 groupGames=3".
    const QRegularExpression format(QStringLiteral("^\\[Data\\] \\S+ elapsed=\\d+ms ") + QRegularExpression::escape(counts) + "$");
    QVERIFY2(format.match(trace).hasMatch(), qPrintable(trace));
    QCOMPARE(messages.lines(QtInfoMsg), QStringList{trace});
}

void PurchaseIntakeTest::traceTimeIncludesViewHandlers()
{
    resetState();
    // Store and test live in the same thread, so the slot runs inside the emit and holds up
    // setPurchaseEntry for 60 ms. The trace can report that time only if the clock is read after
    // the signal has been delivered.
    QMetaObject::Connection slowView =
        connect(store, &GlobalData::preparedPurchaseDataChanged, this, [] { QThread::msleep(60); });
    StoreSignalRecorder recorder(store);
    store->setPurchaseEntry(planEntry());
    // The store outlives this case, so a connection left in place would slow down each later one
    // that prepares plans.
    disconnect(slowView);

    const QRegularExpressionMatch elapsed =
        QRegularExpression(QStringLiteral("elapsed=(\\d+)ms")).match(recorder.traces.value(0));
    QVERIFY2(elapsed.hasMatch(), qPrintable(recorder.traces.value(0)));
    // Only a lower bound is checked, since a busy machine may take longer than the sleep asks for.
    QVERIFY2(elapsed.captured(1).toInt() >= 60, qPrintable(recorder.traces.value(0)));
}

void PurchaseIntakeTest::membershipFoundInEntry_data()
{
    QTest::addColumn<QVariantMap>("entry");
    // A null QByteArray differs from an empty one, and isNull() in the test picks the branch where
    // no membership may be found.
    QTest::addColumn<QByteArray>("membership"); // null: the record is left alone

    // Every case starts from the record {"vip_num": 0, "is_vip": false, "status": "before"}.
    const auto row = [](const char *name, const QByteArray &entry, const QByteArray &membership) {
        QTest::newRow(name) << JsonFixture::map(entry) << membership;
    };
    // The map found is merged into the record: vip_num changes from 0 to 3, while is_vip and
    // status stay.
    row("membership map", R"({"membership": {"vip_num": 3}})",
        R"({"vip_num": 3, "is_vip": false, "status": "before"})");
    // "gold" is text, not a map, so the search goes on to user.vip. Its expire_at is added beside
    // the existing keys.
    row("text passed over, vip map of the user",
        R"({"membership": "gold", "user": {"vip": {"expire_at": 1700000000}}})",
        R"({"vip_num": 0, "is_vip": false, "status": "before", "expire_at": 1700000000})");
    // Here the entry itself carries a membership key, "active", and is merged as a whole, so even
    // "plans" ends up in the record.
    row("own top level", R"({"active": true, "plans": [1]})",
        R"({"vip_num": 0, "is_vip": false, "status": "before", "active": true, "plans": [1]})");
    // Both maps would qualify, but only one is taken: vip_type from the other does not appear in
    // the result.
    row("member before vip", R"({"vip": {"vip_type": "vip"}, "member": {"member_type": "member"}})",
        R"({"vip_num": 0, "is_vip": false, "status": "before", "member_type": "member"})");
    // The top-level vip with 2 wins over the membership with 1 nested in user, because the direct
    // keys are tried before any container is opened.
    row("first level before containers",
        R"({"user": {"membership": {"vip_num": 1}}, "vip": {"vip_num": 2}})",
        R"({"vip_num": 2, "is_vip": false, "status": "before"})");
    // account is searched before data, so the result is 5 and not 4.
    row("containers in order", R"({"data": {"vip": {"vip_num": 4}}, "account": {"member": {"vip_num": 5}}})",
        R"({"vip_num": 5, "is_vip": false, "status": "before"})");
    // "level" alone does not make a map a membership, so the search continues into profile, where
    // valid_until does.
    row("map without membership keys passed over",
        R"({"membership": {"level": 9}, "profile": {"membership": {"valid_until": 1}}})",
        R"({"vip_num": 0, "is_vip": false, "status": "before", "valid_until": 1})");
    // The presence of the key decides, not its value. Once the map qualifies, its unrelated key x
    // is carried along too.
    row("null value counts", R"({"membership": {"vip_type": null, "x": 1}})",
        R"({"vip_num": 0, "is_vip": false, "status": "before", "vip_type": null, "x": 1})");
    // A container has to be a map; the elements of a list are not searched.
    row("container that is a list", R"({"data": [{"vip": {"vip_num": 4}}]})", QByteArray());
    // An empty membership map does not end the search, and the user map has nothing to offer
    // either, so the record stays as it was.
    row("no membership anywhere", R"({"membership": {}, "shared": {"plans": []}, "user": {"name": "x"}})",
        QByteArray());
    row("empty entry", "{}", QByteArray());
}

void PurchaseIntakeTest::membershipFoundInEntry()
{
    QFETCH(QVariantMap, entry);
    QFETCH(QByteArray, membership);

    resetState();
    store->setMembership({{"status", "before"}});
    // Read back from the store instead of written out, because setMembership fills in the defaults
    // vip_num and is_vip beside the given status.
    const QVariantMap before = store->membership();
    StoreSignalRecorder recorder(store);
    store->setPurchaseEntry(entry);

    if (membership.isNull()) {
        QVERIFY(!recorder.names.contains("membershipChanged"));
        QCOMPARE(store->membership(), before);
        return;
    }
    // Looked for after the entry is shown and traced.
    QCOMPARE(recorder.names, (QStringList{"purchaseEntryChanged", "preparedPurchaseDataChanged", "trace",
                                          "membershipChanged"}));
    // The rows write vip_num before is_vip, while a QVariantMap sorts its keys, so the expected
    // text is brought into the same form before the comparison.
    QCOMPARE(JsonFixture::compact(store->membership()), JsonFixture::canonical(membership));
}

// While signed in a non-empty entry is cached; after sign-out it is shown again with
// the current games, but its membership is not taken over.
void PurchaseIntakeTest::signedInEntryIsCachedAndShownAfterSignOut()
{
    resetState();
    const QVariantMap entry = planEntryWith("membership", QVariantMap{{"vip_num", 3}, {"is_vip", true}});
    // The entry must be set after signing in, because only then does setPurchaseEntry write it to
    // the cache.
    store->setAuthenticated(QStringLiteral("13800138000"), 42, 10, 3);
    store->setPurchaseEntry(entry);
    // The entry is stored as a map, not as JSON text, so it can be compared directly after reading
    // it back.
    QCOMPARE(cachedInSettings().typeId(), QMetaType::QVariantMap);
    QCOMPARE(cachedInSettings().toMap(), entry);
    QCOMPARE(store->membership().value("vip_num"), QVariant(3));

    // These four games arrive after the entry was cached. The groupGames=4 expected below shows
    // that sign-out prepares the plans anew instead of bringing back the earlier result.
    const QVariantList common = gameList("c", 4);
    store->setCommonGames(common);
    store->setOrders({QVariantMap{{"id", 1}}});
    StoreSignalRecorder recorder(store);
    store->clearSessionData();

    // membershipChanged comes once, before the entry is shown again, and belongs to the reset. A
    // second one after "trace" would mean that the membership in the cached entry had been taken
    // over.
    QCOMPARE(recorder.names, QStringList({"accountChanged", "membershipChanged", "purchaseEntryChanged",
                                          "preparedPurchaseDataChanged", "trace"})
                                 + clearedAfterEntry());
    QVERIFY(!store->loggedIn());
    QCOMPARE(store->membership(), defaultMembership());
    QCOMPARE(store->purchaseEntry(), entry);
    QCOMPARE(JsonFixture::compact(store->preparedPurchaseData()), JsonFixture::compact(prepared(entry, common)));
    QVERIFY2(recorder.traces.value(0).endsWith("groupGames=4"), qPrintable(recorder.traces.value(0)));
    // Showing the cached entry does not use it up; it is still there for the next sign-out or
    // start.
    QCOMPARE(cachedInSettings().toMap(), entry);
}

void PurchaseIntakeTest::emptySignedInEntryIsShownButNotCached()
{
    resetState();
    const QVariantMap cached = planEntryWith("tag", "cached");
    store->setAuthenticated(QStringLiteral("13800138000"), 42, 0, 0);
    store->setPurchaseEntry(cached);

    StoreSignalRecorder recorder(store);
    // The empty entry replaces what is on display and goes through preparation and trace like any
    // other, but the cached one is kept.
    store->setPurchaseEntry({});
    QCOMPARE(recorder.names, (QStringList{"purchaseEntryChanged", "preparedPurchaseDataChanged", "trace"}));
    QVERIFY(store->purchaseEntry().isEmpty());
    // resetState left both game lists empty, hence the empty second argument.
    QCOMPARE(store->preparedPurchaseData(), prepared({}, {}));
    QCOMPARE(cachedInSettings().toMap(), cached);

    store->clearSessionData();
    QCOMPARE(store->purchaseEntry(), cached);
}

void PurchaseIntakeTest::publicEntryWhileSignedInOnlyRefreshesCache()
{
    resetState();
    const QVariantMap own = planEntryWith("tag", "own");
    // The tag is not ASCII on purpose of the size check below: its two characters take six bytes
    // in UTF-8, so counting characters would give another number than counting bytes.
    const QVariantMap shop = planEntryWith("tag", "公开");
    store->setAuthenticated(QStringLiteral("13800138000"), 42, 0, 0);
    store->setPurchaseEntry(own);
    const QVariantMap preparedOwn = store->preparedPurchaseData();

    MessageCapture messages;
    StoreSignalRecorder recorder(store);
    store->setPublicPurchaseEntry(shop);
    // No signal at all: what a signed-in user sees must not change when the public entry arrives.
    QCOMPARE(recorder.names, QStringList());
    const qsizetype bytes = QJsonDocument(QJsonObject::fromVariantMap(shop)).toJson(QJsonDocument::Compact).size();
    QCOMPARE(messages.lines(QtInfoMsg), QStringList{QStringLiteral("[Data] 公开会员入口已缓存 bytes≈%1").arg(bytes)});
    QCOMPARE(store->purchaseEntry(), own);
    QCOMPARE(store->preparedPurchaseData(), preparedOwn);
    // There is a single cache slot, so the public entry has replaced the user's own, and sign-out
    // then shows the public one.
    QCOMPARE(cachedInSettings().toMap(), shop);

    store->clearSessionData();
    QCOMPARE(store->purchaseEntry(), shop);
}

void PurchaseIntakeTest::publicEntryWhileSignedOutIsShown()
{
    resetState();
    const QVariantMap shop = planEntryWith("membership", QVariantMap{{"is_vip", true}});
    store->setCommonGames(gameList("c", 2));
    MessageCapture messages;
    StoreSignalRecorder recorder(store);
    store->setPublicPurchaseEntry(shop);

    // Signed out, the public entry takes the same path as setPurchaseEntry, including the
    // membership look-up at the end. Only the showing of a cached entry at sign-out leaves that
    // look-up out.
    QCOMPARE(recorder.names, (QStringList{"purchaseEntryChanged", "preparedPurchaseDataChanged", "trace",
                                          "membershipChanged"}));
    QCOMPARE(store->purchaseEntry(), shop);
    QCOMPARE(JsonFixture::compact(store->preparedPurchaseData()),
             JsonFixture::compact(prepared(shop, gameList("c", 2))));
    QCOMPARE(store->membership().value("is_vip"), QVariant(true));
    QCOMPARE(cachedInSettings().toMap(), shop);
    const QStringList info = messages.lines(QtInfoMsg);
    QCOMPARE(info.size(), 2);
    // The caching line comes before the trace line, so the entry is stored before it is shown.
    QVERIFY2(info.at(0).startsWith(QStringLiteral("[Data] 公开会员入口已缓存 bytes≈")), qPrintable(info.at(0)));
    QCOMPARE(info.at(1), recorder.traces.value(0));
}

void PurchaseIntakeTest::signedOutEntryLeavesCache()
{
    resetState();
    const QVariantMap shop = planEntryWith("tag", "shop");
    store->setPublicPurchaseEntry(shop);
    // This entry takes over the display while the cache keeps the shop entry, so the two now
    // differ.
    store->setPurchaseEntry(planEntryWith("tag", "other"));
    QCOMPARE(cachedInSettings().toMap(), shop);
    // clearSessionData falls back to the cache even when nobody was signed in, replacing "other"
    // with "shop".
    store->clearSessionData();
    QCOMPARE(store->purchaseEntry(), shop);
}

void PurchaseIntakeTest::gameListChangePreparesAgain_data()
{
    QTest::addColumn<bool>("entryHeld");
    // The page list held before the action runs; an empty one means that only common games are
    // there.
    QTest::addColumn<QVariantList>("pageBefore");
    QTest::addColumn<StoreAction>("action");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QVariantList>("usedGames"); // with the signal above: the games prepared with

    // Three common games here against the five the test sets beforehand, so a preparation with the
    // old list would not match.
    const QVariantList common = gameList("c", 3);
    const QVariantList page = gameList("p", 2);
    // The lists are captured by value because the action runs in the test function, after this one
    // has returned.
    const StoreAction setCommon = [common](GlobalData *s) { s->setCommonGames(common); };
    const StoreAction setPage = [page](GlobalData *s) { s->setGames(page, {"MOBA"}, 1, 12, 2, 1); };
    const StoreAction setEmptyPage = [](GlobalData *s) { s->setGames({}, {}, 2, 12, 0, 0); };

    QTest::newRow("common games, no page list") << true << QVariantList() << setCommon
                                                << QStringList{"commonGamesChanged", "preparedPurchaseDataChanged"}
                                                << common;
    // While a page list is held, the common games are not used for the plans, so changing them
    // prepares nothing.
    QTest::newRow("common games while a page list is held")
        << true << page << setCommon << QStringList{"commonGamesChanged"} << QVariantList();
    // Without an entry there is nothing to prepare, and the list reports only its own change.
    QTest::newRow("common games without an entry")
        << false << QVariantList() << setCommon << QStringList{"commonGamesChanged"} << QVariantList();
    QTest::newRow("page list") << true << QVariantList() << setPage
                               << QStringList{"gamesChanged", "preparedPurchaseDataChanged"} << page;
    // An empty page list set this way is used as it is: the plans are prepared with no games,
    // although five common ones are held. This differs from setPurchaseEntry, which falls back to
    // the common games when the page list is empty.
    QTest::newRow("empty page list, common games held")
        << true << page << setEmptyPage << QStringList{"gamesChanged", "preparedPurchaseDataChanged"}
        << QVariantList();
    QTest::newRow("page list without an entry")
        << false << QVariantList() << setPage << QStringList{"gamesChanged"} << QVariantList();
}

// A game list that changes while an entry is held prepares the plans again, silently
// apart from the one signal: no trace line, no membership look-up.
void PurchaseIntakeTest::gameListChangePreparesAgain()
{
    QFETCH(bool, entryHeld);
    QFETCH(QVariantList, pageBefore);
    QFETCH(StoreAction, action);
    QFETCH(QStringList, signalNames);
    QFETCH(QVariantList, usedGames);

    resetState();
    // The membership is there to be ignored: if a change of games searched the entry again,
    // membershipChanged would turn up in the names.
    const QVariantMap entry = planEntryWith("membership", QVariantMap{{"vip_num", 1}});
    store->setCommonGames(gameList("c", 5));
    store->setGames(pageBefore, {}, 1, 12, pageBefore.size(), 1);
    if (entryHeld)
        store->setPurchaseEntry(entry);
    const QVariantMap sentinel{{"sentinel", true}};
    // Set last, since the calls above would overwrite it. Where no preparation is expected, the
    // marker must still be there afterwards; where one is, it must be gone.
    store->setPreparedPurchaseData(sentinel);

    StoreSignalRecorder recorder(store);
    action(store);
    // The whole list is compared, so an extra signal such as "trace" fails the case as surely as a
    // missing one.
    QCOMPARE(recorder.names, signalNames);
    if (signalNames.contains("preparedPurchaseDataChanged"))
        QCOMPARE(JsonFixture::compact(store->preparedPurchaseData()), JsonFixture::compact(prepared(entry, usedGames)));
    else
        QCOMPARE(store->preparedPurchaseData(), sentinel);
}

// Creates a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(PurchaseIntakeTest)
#include "tst_purchaseintake.moc"
