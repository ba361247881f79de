/*
 * Fills a FakeState with fixed demo data built from two constant tables, one of games and one of
 * routes. applyDemo adds the account first, passes its user id on for the purchase plans, then
 * combines each game row with each route row, and ends with the common groups. Games are appended
 * while invite codes and groups are replaced, so a state should be seeded only once.
 */
#include "FakeSeed.h"

#include "fakeservice/FakeDemoPictures.h"
#include "fakeservice/FakePurchase.h"
#include "fakeservice/FakeState.h"

#include <QJsonArray>

namespace {

// The texts are UTF-8 literals and must be read with QString::fromUtf8, or the Chinese ones would
// be garbled. The id also goes into the picture paths, the official URL and the route ids, so it
// must be unique.
struct GameSeed
{
    int id;
    const char *title;
    const char *package;
    const char *country;
    const char *category;
    int popular;
    QJsonValue ipList; // an array, or the "a,b;c" text form some games use
    const char *introduction;
};

// Documentation address ranges only: nothing here is ever reachable.
const GameSeed gameSeeds[] = {
    {101, "星海远征", "com.vessin.demo.starvoyage", "国服", "角色扮演", 3,
     QJsonArray{"203.0.113.0/24", "198.51.100.10"}, "在无垠星海中组建舰队，探索未知星域。"},
    {102, "Aurora Racing", "com.vessin.demo.auroraracing", "国际服", "赛车", 2,
     QJsonArray{"198.51.100.0/25", "192.0.2.20"}, "极光赛道上的高速竞速。"},
    {103, "龙脊战记", "com.vessin.demo.dragonridge", "国服", "角色扮演", 0,
     QJsonValue("203.0.113.64/26;198.51.100.128/25, 192.0.2.33"), "踏上龙脊山脉，书写自己的战记。"},
    {104, "Pixel Siege", "com.vessin.demo.pixelsiege", "亚服", "射击", 3,
     QJsonArray{"192.0.2.0/26"}, "像素风格的攻城射击对战。"},
    {105, "雾港谜踪", "com.vessin.demo.mistharbor", "国服", "休闲", 1,
     QJsonArray{"198.51.100.200"}, "在雾气弥漫的港口解开层层谜题。"},
    {106, "Iron Valley", "com.vessin.demo.ironvalley", "美服", "射击", 2,
     QJsonArray{"203.0.113.128/25", "192.0.2.64/26"}, "钢铁山谷里的小队战术射击。"},
    {107, "云顶棋局", "com.vessin.demo.cloudchess", "国服", "竞技", 0,
     QJsonArray{"192.0.2.128/25"}, "策略为先的自走棋对决。"},
    {108, "Neon Drift", "com.vessin.demo.neondrift", "日服", "赛车", 0,
     QJsonArray{"198.51.100.64/26"}, "霓虹都市的夜间漂移赛。"},
    {109, "远古回响", "com.vessin.demo.ancientecho", "亚服", "角色扮演", 2,
     QJsonArray{"203.0.113.10", "203.0.113.11"}, "聆听远古文明留下的回响。"},
    {110, "Frost Arena", "com.vessin.demo.frostarena", "国际服", "竞技", 3,
     QJsonArray{"192.0.2.200", "198.51.100.250"}, "冰原竞技场中的五对五团战。"},
    {111, "小镇农场", "com.vessin.demo.townfarm", "国服", "休闲", 0,
     QJsonArray{"203.0.113.200"}, "经营属于你的田园小镇。"},
    {112, "Skyline Ops", "com.vessin.demo.skylineops", "美服", "射击", 1,
     QJsonArray{"198.51.100.32/27", "192.0.2.96/27"}, "天际线上的特种作战。"},
};

// Rows apply to every game; gameRoutes joins the game id and the suffix. Suffixes must differ, or
// two routes of one game would share an id.
struct RouteSeed
{
    const char *suffix;
    const char *name;
    const char *note;
    const char *group;
    // Compared with cap to derive "full": 50 of 50 is full, 120 of 200 is not.
    int cur;
    int cap;
    int latency;
};

const RouteSeed routeSeeds[] = {
    {"sh", "上海 01", "电信", "shared_list", 36, 200, 28},
    {"gz", "广州 02", "联通", "shared_list", 120, 200, 35},
    {"hk", "香港 专线", "IDC", "idc_list", 50, 50, 42}, // full
};

// The category is not part of the record; applyDemo stores it beside the record in FakeGame.
QJsonObject gameRecord(const GameSeed &seed)
{
    return QJsonObject{
        {QStringLiteral("id"), seed.id},
        {QStringLiteral("title"), QString::fromUtf8(seed.title)},
        {QStringLiteral("package_name"), QString::fromUtf8(seed.package)},
        {QStringLiteral("country"), QString::fromUtf8(seed.country)},
        // Paths on the service; the catalogue sends them as absolute URLs.
        {QStringLiteral("icon"), FakeDemoPictures::iconPath(seed.id)},
        {QStringLiteral("large_image"), FakeDemoPictures::backgroundPath(seed.id)},
        {QStringLiteral("popular"), seed.popular},
        {QStringLiteral("ip_list"), seed.ipList},
        {QStringLiteral("introduction"), QString::fromUtf8(seed.introduction)},
        {QStringLiteral("official_url"), QStringLiteral("https://vessin.invalid/games/%1").arg(seed.id)},
    };
}

// Only the port and password vary between routes. The single outbound still sits in an array,
// because "outbounds" is a list.
QJsonObject shadowsocksConfig(int port, const QString &password)
{
    const QJsonObject outbound{
        {QStringLiteral("type"), QStringLiteral("shadowsocks")},
        {QStringLiteral("tag"), QStringLiteral("proxy")},
        {QStringLiteral("server"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("server_port"), port},
        {QStringLiteral("method"), QStringLiteral("aes-128-gcm")},
        {QStringLiteral("password"), password},
    };
    return QJsonObject{{QStringLiteral("outbounds"), QJsonArray{outbound}}};
}

// Gives one route per row of routeSeeds, in table order. For game 101 the second row yields id
// 101-gz, web_url 101-gz.node.vessin.invalid, full false and port 18389.
QList<FakeRoute> gameRoutes(const GameSeed &seed)
{
    QList<FakeRoute> routes;
    int index = 0;
    for (const RouteSeed &routeSeed : routeSeeds) {
        const QString id = QStringLiteral("%1-%2").arg(seed.id).arg(QString::fromUtf8(routeSeed.suffix));
        FakeRoute route;
        route.route = QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), QString::fromUtf8(routeSeed.name)},
            {QStringLiteral("web_url"), QStringLiteral("%1.node.vessin.invalid").arg(id)},
            {QStringLiteral("note"), QString::fromUtf8(routeSeed.note)},
            {QStringLiteral("source_group"), QString::fromUtf8(routeSeed.group)},
            {QStringLiteral("cur"), routeSeed.cur},
            {QStringLiteral("cap"), routeSeed.cap},
            {QStringLiteral("full"), routeSeed.cur >= routeSeed.cap},
            {QStringLiteral("latency"), routeSeed.latency},
        };
        // index restarts at 0 for each game, so all games share ports 18388 to 18390, and 101-sh
        // and 102-sh differ only in the password made from the id. A row inserted into routeSeeds
        // shifts the ports of the rows after it.
        route.nodeConfig = shadowsocksConfig(18388 + index, QStringLiteral("demo-%1").arg(id));
        routes.append(route);
        ++index;
    }
    return routes;
}

} // namespace

FakeSeed::Credentials FakeSeed::demoAccount()
{
    return {QStringLiteral("13800138000"), QStringLiteral("vessin123"), QStringLiteral("246810")};
}

void FakeSeed::applyDemo(FakeState &state)
{
    const Credentials credentials = demoAccount();
    // Held by reference so that the points reach the object addAccount returned and not a copy.
    // The account comes before the plans because they need its userId.
    FakeAccount &account = state.addAccount(credentials.phone, credentials.password, credentials.smsCode);
    account.points = 1200;
    state.inviteCodes = {QStringLiteral("VESSIN2024")};

    // Shared, private and group plans; the demo account leads teams, and a
    // paid-for order turns "paid" on the second status query.
    FakePurchase::seedDemo(state, account.userId);
    // Set after FakePurchase::seedDemo, so this count holds whatever the seeding put there.
    state.shop.paidAfterStatusQueries = 2;

    for (const GameSeed &seed : gameSeeds) {
        FakeGame game;
        game.record = gameRecord(seed);
        game.category = QString::fromUtf8(seed.category);
        game.routes = gameRoutes(seed);
        state.games.append(game);
    }

    // Groups refer to games by package name, so each string must match a package in gameSeeds; a
    // typo would still compile. A game may be in several groups, as starvoyage is.
    state.commonGroups = {
        {1, QStringLiteral("热门推荐"),
         {QStringLiteral("com.vessin.demo.starvoyage"), QStringLiteral("com.vessin.demo.pixelsiege"),
          QStringLiteral("com.vessin.demo.frostarena"), QStringLiteral("com.vessin.demo.auroraracing")}},
        {2, QStringLiteral("最近更新"),
         {QStringLiteral("com.vessin.demo.ancientecho"), QStringLiteral("com.vessin.demo.ironvalley"),
          QStringLiteral("com.vessin.demo.starvoyage")}},
    };
}
