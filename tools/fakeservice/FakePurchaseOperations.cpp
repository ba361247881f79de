// Purchase: the purchase entry (plans and prices, public or with the member's
// membership), orders in the shared, private and group modes and for a seat in
// a leader's team, the WeChat Pay code, payment status, order list, detail and
// cancellation, group details and the team leaders' functions.
//
// Orders start as "pending_payment". They turn "paid" through
// FakePurchase::markPaid (the payment provider's notice), or by themselves on
// the n-th status query after a payment code was issued when
// FakeShop::paidAfterStatusQueries is n > 0 (the demo run uses 2). A pending
// order past its expiry reads as "expired".
#include "fakeservice/FakeOperations.h"
#include "fakeservice/FakePurchase.h"
#include "fakeservice/FakeService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

namespace {

// Fifteen minutes, or 900 seconds, from creation; newOrder turns it into the order's expire_at,
// which orderView compares with the clock.
constexpr qint64 orderLifetimeSeconds = 15 * 60;
constexpr qint64 teamLifetimeSeconds = 24 * 60 * 60;
constexpr qint64 secondsPerDay = 24 * 60 * 60;
constexpr int maximumPageSize = 50;
// Order and team ids count up from here.
constexpr qint64 orderIdBase = 880000;
constexpr qint64 teamIdBase = 5000;

// Values of payment_status, both stored and sent to clients. Handlers move an order only out of
// pending: to paid in markPaid, to closed in cancel, to expired in orderView.
const QString kPending = QStringLiteral("pending_payment");
const QString kPaid = QStringLiteral("paid");
const QString kClosed = QStringLiteral("closed");
const QString kExpired = QStringLiteral("expired");

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Service values compared as text, so 7, 7.0 and "7" are the same id.
QString textOf(const QJsonValue &value)
{
    // Seventeen significant digits keep distinct doubles distinct, and whole ids print without a
    // fraction: 2001.0 gives 2001.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isString())
        return value.toString().trimmed();
    // Missing, null and other kinds give an empty text, which the plan finders take as not given.
    return {};
}

// The counter holds only the offset from the base: with nextOrderNumber at 7 this returns 880007
// and leaves 8 behind. Each call uses up a number, so call it once per order.
qint64 nextOrderId(FakeShop &shop)
{
    return orderIdBase + shop.nextOrderNumber++;
}

// Reads a JSON id as an integer: 7, 7.9 and the text "7" all give 7. Text that is not a whole
// number, and missing or other values, give 0, which addOrder and groupDetail take as not given.
qint64 idOf(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString())
        return value.toString().trimmed().toLongLong();
    return 0;
}

// --- The demo plans ---

QJsonObject region(const char *key, int id, const char *name, double price, int productId)
{
    QJsonObject object{{QStringLiteral("region_key"), QString::fromUtf8(key)},
                       {QStringLiteral("region_id"), id},
                       {QStringLiteral("region_name"), QString::fromUtf8(name)}};
    // A product id of 0 marks a region without its own price, as in groupNodeTypes, where the
    // price depends on the team size and comes from price_map.
    if (productId > 0) {
        object.insert(QStringLiteral("price"), price);
        object.insert(QStringLiteral("product_id"), productId);
    }
    return object;
}

QJsonObject nodeType(int id, const char *key, const char *name, const QJsonArray &regions)
{
    return {{QStringLiteral("node_type_id"), id},
            {QStringLiteral("node_type_key"), QString::fromUtf8(key)},
            {QStringLiteral("node_type_name"), QString::fromUtf8(name)},
            {QStringLiteral("duration_days"), 30},
            {QStringLiteral("regions"), regions}};
}

QJsonObject priceItem(int productId, double price)
{
    return {{QStringLiteral("product_id"), productId}, {QStringLiteral("price"), price}};
}

QJsonObject sharedProduct(int productId, const char *name, double price, int days)
{
    return {{QStringLiteral("product_id"), productId},
            {QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("price"), price},
            {QStringLiteral("duration_days"), days}};
}

// The ids and region keys here must agree with the keys of groupPriceMap: node type 2 with rifu is
// priced there as 2_rifu_5. Combinations missing from the map have no price and cannot be ordered.
QJsonArray groupNodeTypes()
{
    return {
        nodeType(1, "standard", "标准拼团线路", {region("guofu", 11, "国服", 0, 0)}),
        nodeType(2, "premium", "高级拼团线路",
                 {region("guofu", 11, "国服", 0, 0), region("rifu", 13, "日服", 0, 0)}),
    };
}

// Product ids must be unique within the map, since findGroupPlan looks a plan up by product id
// alone and takes the first match. The id therefore fixes node type, region and size together:
// 3002 means type 1, guofu, three members.
QJsonObject groupPriceMap()
{
    return {
        {QStringLiteral("1_guofu_2"), priceItem(3001, 29.9)},
        {QStringLiteral("1_guofu_3"), priceItem(3002, 24.9)},
        {QStringLiteral("1_guofu_5"), priceItem(3003, 19.9)},
        {QStringLiteral("2_guofu_3"), priceItem(3004, 39.9)},
        {QStringLiteral("2_rifu_5"), priceItem(3005, 34.9)},
    };
}

QJsonArray teamSizes()
{
    return {2, 3, 5};
}

QJsonArray groupGames()
{
    auto game = [](int id, const char *title, const char *packageName) {
        return QJsonObject{{QStringLiteral("game_id"), id},
                           {QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("package_name"), QString::fromUtf8(packageName)}};
    };
    return {game(101, "星海远征", "com.vessin.demo.starvoyage"),
            game(104, "Pixel Siege", "com.vessin.demo.pixelsiege"),
            game(110, "Frost Arena", "com.vessin.demo.frostarena")};
}

// --- Orders and teams in the shop ---

int orderIndex(const FakeShop &shop, qint64 orderId)
{
    // A linear search over an array that the handlers only append to or replace in place, so an
    // index stays valid for the rest of the request. The first match wins if two orders share an
    // id.
    for (int i = 0; i < shop.orders.size(); ++i) {
        if (idOf(shop.orders.at(i).toObject().value(QStringLiteral("order_id"))) == orderId)
            return i;
    }
    return -1;
}

int ownOrderIndex(const FakeShop &shop, qint64 orderId, qint64 userId)
{
    const int index = orderIndex(shop, orderId);
    if (index < 0 || idOf(shop.orders.at(index).toObject().value(QStringLiteral("user_id"))) != userId)
        return -1;
    return index;
}

// The caller's own order named by the body's "order_id": its index, or -1.
int calledOrderIndex(const FakeCall &call)
{
    // Reads the user id from call.session, so it may be used only by handlers on Signed routes.
    return ownOrderIndex(call.state.shop, idOf(call.body.value(QStringLiteral("order_id"))), call.session->userId);
}

int teamIndexById(const FakeShop &shop, qint64 teamId)
{
    for (int i = 0; i < shop.teams.size(); ++i) {
        if (idOf(shop.teams.at(i).toObject().value(QStringLiteral("team_id"))) == teamId)
            return i;
    }
    return -1;
}

int teamIndexByCode(const FakeShop &shop, const QString &code)
{
    // A blank code names no team; without this check it would match a team whose team_code is
    // missing.
    if (code.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < shop.teams.size(); ++i) {
        const QString teamCode = shop.teams.at(i).toObject().value(QStringLiteral("team_code")).toString();
        // Codes are made in upper case, and comparing without case lets a member type them in
        // lower case.
        if (teamCode.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The part of a team that is copied into an order's group. The copy goes stale as other members
// pay, which is why orderView builds it anew on each read.
QJsonObject teamSummary(const QJsonObject &team)
{
    return {{QStringLiteral("team_id"), team.value(QStringLiteral("team_id"))},
            {QStringLiteral("team_code"), team.value(QStringLiteral("team_code"))},
            {QStringLiteral("team_type"), team.value(QStringLiteral("team_type"))},
            {QStringLiteral("member_count"), team.value(QStringLiteral("member_count"))},
            {QStringLiteral("paid_member_count"), team.value(QStringLiteral("paid_member_count"))},
            {QStringLiteral("status"), team.value(QStringLiteral("status"))}};
}

bool isPending(const QJsonObject &order)
{
    return order.value(QStringLiteral("payment_status")).toString() == kPending;
}

// An order as the service shows it: state that can change with time (expiry)
// and the team's current figures.
QJsonObject orderView(FakeShop &shop, int index)
{
    QJsonObject order = shop.orders.at(index).toObject();
    const qint64 expiresAt = idOf(order.value(QStringLiteral("expire_at")));
    // An expire_at of 0 or none means the order never expires. The order still counts as pending
    // in the second named by expire_at and expires one second later.
    if (isPending(order) && expiresAt > 0 && expiresAt < now()) {
        order.insert(QStringLiteral("payment_status"), kExpired);
        order.insert(QStringLiteral("can_pay"), false);
        order.insert(QStringLiteral("can_cancel"), false);
        // Expiry is written back on the first view, since no timer does it here; handlers that
        // depend on the status therefore call orderView before isPending.
        shop.orders.replace(index, order);
    }
    // The stored group gives only the team id; the figures come from the team itself. If the team
    // is not found, the stored copy is returned. The refreshed figures are not written back here.
    const qint64 teamId = idOf(order.value(QStringLiteral("group")).toObject().value(QStringLiteral("team_id")));
    const int team = teamIndexById(shop, teamId);
    if (team >= 0) {
        const QJsonObject summary = teamSummary(shop.teams.at(team).toObject());
        order.insert(QStringLiteral("group"), summary);
        order.insert(QStringLiteral("group_status"), summary.value(QStringLiteral("status")));
    }
    return order;
}

QJsonObject payableView(const QJsonObject &order)
{
    return {{QStringLiteral("order_id"), order.value(QStringLiteral("order_id"))},
            {QStringLiteral("expire_at"), order.value(QStringLiteral("expire_at"))},
            {QStringLiteral("amount"), order.value(QStringLiteral("amount"))},
            {QStringLiteral("payment_status"), order.value(QStringLiteral("payment_status"))}};
}

QString randomCode(int length)
{
    // Leaves out I, O, 0 and 1, which are easy to confuse when a code is read aloud or typed.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString code;
    // bounded excludes its limit, and sizeof counts the closing null, so the index runs from 0 to
    // 31 over 32 characters.
    for (int i = 0; i < length; ++i)
        code.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)]));
    return code;
}

// --- Plans chosen by a selection ---

struct Plan
{
    QString productType; // "shared", "private", "group"
    QJsonValue productId;
    QString name;
    double price = 0;
    int days = 30;
    int memberCount = 0;
    // Null for shared plans, which have no node type; regionKey is empty for them.
    QJsonValue nodeTypeId;
    QString regionKey;
};

// A mode missing from purchaseEntry gives an empty object, so the finders then loop over nothing
// and return false, which clients see as a bad request.
QJsonObject modePart(const FakeShop &shop, const QString &mode)
{
    return shop.purchaseEntry.value(mode).toObject();
}

// Name, price and days come from the service's own plans; the request supplies only the id, so a
// price in the body has no effect. The plan is written only on a match.
bool findSharedPlan(const FakeShop &shop, const QJsonObject &selection, Plan *plan)
{
    const QString wanted = textOf(selection.value(QStringLiteral("product_id")));
    for (const QJsonValue &value : modePart(shop, QStringLiteral("shared")).value(QStringLiteral("products")).toArray()) {
        const QJsonObject product = value.toObject();
        if (wanted.isEmpty() || textOf(product.value(QStringLiteral("product_id"))) != wanted)
            continue;
        plan->productType = QStringLiteral("shared");
        plan->productId = product.value(QStringLiteral("product_id"));
        plan->name = product.value(QStringLiteral("name")).toString();
        plan->price = product.value(QStringLiteral("price")).toDouble();
        plan->days = product.value(QStringLiteral("duration_days")).toInt(30);
        return true;
    }
    return false;
}

// Two ways to choose: by product_id alone, or by node_type_id plus region_id or region_key. Type 2
// with region_key rifu and product_id 2102 both lead to the plan at 109. The first region that
// satisfies either way wins, so if the two ways in one body disagree, the order of the plans
// decides.
bool findPrivatePlan(const FakeShop &shop, const QJsonObject &selection, Plan *plan)
{
    const QString wantedProduct = textOf(selection.value(QStringLiteral("product_id")));
    const QString wantedNode = textOf(selection.value(QStringLiteral("node_type_id")));
    const QString wantedRegion = textOf(selection.value(QStringLiteral("region_id")));
    const QString wantedRegionKey = textOf(selection.value(QStringLiteral("region_key")));
    for (const QJsonValue &typeValue : modePart(shop, QStringLiteral("private")).value(QStringLiteral("node_types")).toArray()) {
        const QJsonObject type = typeValue.toObject();
        for (const QJsonValue &regionValue : type.value(QStringLiteral("regions")).toArray()) {
            const QJsonObject region = regionValue.toObject();
            // The emptiness checks matter: a region without product_id gives an empty text, which
            // would otherwise equal a product_id missing from the request.
            const bool byProduct = !wantedProduct.isEmpty()
                && textOf(region.value(QStringLiteral("product_id"))) == wantedProduct;
            const bool bySelectors = !wantedNode.isEmpty()
                && textOf(type.value(QStringLiteral("node_type_id"))) == wantedNode
                && ((!wantedRegion.isEmpty() && textOf(region.value(QStringLiteral("region_id"))) == wantedRegion)
                    || (!wantedRegionKey.isEmpty()
                        && textOf(region.value(QStringLiteral("region_key"))) == wantedRegionKey));
            if (!byProduct && !bySelectors)
                continue;
            plan->productType = QStringLiteral("private");
            plan->productId = region.value(QStringLiteral("product_id"));
            plan->name = type.value(QStringLiteral("node_type_name")).toString() + QStringLiteral(" · ")
                + region.value(QStringLiteral("region_name")).toString();
            plan->price = region.value(QStringLiteral("price")).toDouble();
            plan->days = type.value(QStringLiteral("duration_days")).toInt(30);
            plan->nodeTypeId = type.value(QStringLiteral("node_type_id"));
            plan->regionKey = region.value(QStringLiteral("region_key")).toString();
            return true;
        }
    }
    return false;
}

// Group prices are keyed "<node_type_id>_<region_key>_<member count>".
bool findGroupPlan(const FakeShop &shop, const QJsonObject &selection, Plan *plan)
{
    const QString wantedProduct = textOf(selection.value(QStringLiteral("product_id")));
    const QJsonObject priceMap = modePart(shop, QStringLiteral("group")).value(QStringLiteral("price_map")).toObject();
    for (auto it = priceMap.constBegin(); it != priceMap.constEnd(); ++it) {
        const QJsonObject item = it.value().toObject();
        // A body with node type and region but no product_id finds nothing here, unlike with
        // private plans.
        if (wantedProduct.isEmpty() || textOf(item.value(QStringLiteral("product_id"))) != wantedProduct)
            continue;
        // For 1_guofu_3 the parts are 1, guofu and 3. A region key must not contain an underscore,
        // or the count would be read from the wrong part. A missing part reads as an empty text,
        // and so as 0 for the numbers.
        const QStringList parts = it.key().split(QLatin1Char('_'));
        plan->productType = QStringLiteral("group");
        plan->productId = item.value(QStringLiteral("product_id"));
        plan->price = item.value(QStringLiteral("price")).toDouble();
        plan->days = 30;
        plan->nodeTypeId = parts.value(0).toInt();
        plan->regionKey = parts.value(1);
        plan->memberCount = parts.value(2).toInt();
        plan->name = QStringLiteral("%1人拼团 · %2").arg(plan->memberCount).arg(plan->regionKey);
        return true;
    }
    return false;
}

// Builds the order without storing it, though the id is already used up; storeOrder appends it.
// Nothing is taken from the request except through the plan.
QJsonObject newOrder(FakeShop &shop, qint64 userId, const Plan &plan)
{
    const qint64 orderId = nextOrderId(shop);
    const QJsonObject amount{{QStringLiteral("order_price"), plan.price}};
    return {{QStringLiteral("order_id"), orderId},
            {QStringLiteral("order_no"), QStringLiteral("VS%1").arg(orderId)},
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("product_type"), plan.productType},
            {QStringLiteral("product_id"), plan.productId},
            {QStringLiteral("product_name"), plan.name},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("order_price"), plan.price},
            {QStringLiteral("duration_days"), plan.days},
            {QStringLiteral("payment_status"), kPending},
            {QStringLiteral("can_pay"), true},
            {QStringLiteral("can_cancel"), true},
            {QStringLiteral("created_at"), now()},
            {QStringLiteral("expire_at"), now() + orderLifetimeSeconds}};
}

// Like newOrder, it only builds the object; callers append it. The plan must come from
// findGroupPlan, because member_count is the number of paid seats the team needs and would be 0
// for other plans.
QJsonObject newTeam(FakeShop &shop, const QString &teamType, qint64 ownerId, const Plan &plan)
{
    const qint64 teamId = teamIdBase + shop.nextTeamNumber++;
    return {{QStringLiteral("team_id"), teamId},
            {QStringLiteral("team_code"), QStringLiteral("T") + randomCode(6)},
            {QStringLiteral("team_type"), teamType},
            {QStringLiteral("owner_id"), ownerId},
            {QStringLiteral("product_id"), plan.productId},
            {QStringLiteral("node_type_id"), plan.nodeTypeId},
            {QStringLiteral("region_key"), plan.regionKey},
            {QStringLiteral("price"), plan.price},
            {QStringLiteral("member_count"), plan.memberCount},
            {QStringLiteral("paid_member_count"), 0},
            {QStringLiteral("status"), QStringLiteral("forming")},
            {QStringLiteral("created_at"), now()},
            {QStringLiteral("expire_at"), now() + teamLifetimeSeconds}};
}

// The order is taken by value, so the caller's object stays unchanged. The id inside group is the
// one that orderView, markPaid and groupDetail use to find the team, not the top-level team_id.
QJsonObject withGroup(QJsonObject order, const QJsonObject &team)
{
    order.insert(QStringLiteral("group"), teamSummary(team));
    order.insert(QStringLiteral("group_status"), team.value(QStringLiteral("status")));
    order.insert(QStringLiteral("team_id"), team.value(QStringLiteral("team_id")));
    order.insert(QStringLiteral("team_code"), team.value(QStringLiteral("team_code")));
    return order;
}

FakeReply storeOrder(FakeShop &shop, const QJsonObject &order)
{
    // The append comes first because orderView works on a stored index; the new order is the last
    // one.
    shop.orders.append(order);
    return FakeReply::ok(QJsonObject{{QStringLiteral("order"), orderView(shop, shop.orders.size() - 1)}});
}

// --- Operations ---

FakeReply entry(FakeCall &call)
{
    // Unsigned calls get the public plans, but a signature that fails is refused rather than
    // treated as anonymous.
    if (call.request.signature.isSigned() && !call.request.signature.isValid())
        return FakeReply::failure(QStringLiteral("invalid token"));
    // A copy, so the caller's membership and server_time do not end up in the shared plans.
    QJsonObject data = call.state.shop.purchaseEntry;
    if (call.session) {
        if (const FakeAccount *account = call.state.accountById(call.session->userId)) {
            if (!account->membership.isEmpty())
                data.insert(QStringLiteral("membership"), account->membership);
        }
    }
    data.insert(QStringLiteral("server_time"), now());
    return FakeReply::ok(data);
}

FakeReply createSimpleOrder(FakeCall &call, bool (*find)(const FakeShop &, const QJsonObject &, Plan *))
{
    Plan plan;
    if (!find(call.state.shop, call.body, &plan))
        return FakeReply::failure(QStringLiteral("bad request"));
    return storeOrder(call.state.shop, newOrder(call.state.shop, call.session->userId, plan));
}

FakeReply createShared(FakeCall &call)
{
    return createSimpleOrder(call, findSharedPlan);
}

FakeReply createPrivate(FakeCall &call)
{
    return createSimpleOrder(call, findPrivatePlan);
}

// A group order joins the team named by "team_code", or opens a new team.
FakeReply createGroup(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    const QString teamCode = call.text(QStringLiteral("team_code"));
    Plan plan;
    int team = -1;
    if (!teamCode.isEmpty()) {
        team = teamIndexByCode(shop, teamCode);
        if (team < 0)
            return FakeReply::failure(QStringLiteral("team not found"));
        const QJsonObject existing = shop.teams.at(team).toObject();
        // The team's own product id replaces whatever the body names, so a member cannot join at
        // another team size or price.
        QJsonObject selection{{QStringLiteral("product_id"), existing.value(QStringLiteral("product_id"))}};
        if (!findGroupPlan(shop, selection, &plan))
            return FakeReply::failure(QStringLiteral("bad request"));
    } else {
        if (!findGroupPlan(shop, call.body, &plan))
            return FakeReply::failure(QStringLiteral("bad request"));
        // The new team is stored before the order, as the order refers to it by id. It starts with
        // no paid seats and counts its opener only once their order is paid.
        shop.teams.append(newTeam(shop, QStringLiteral("normal"), call.session->userId, plan));
        team = shop.teams.size() - 1;
    }
    const QJsonObject teamObject = shop.teams.at(team).toObject();
    // Only paid seats count, so a pending order reserves nothing: in a team of 3 with 2 paid,
    // several members can still order.
    if (teamObject.value(QStringLiteral("paid_member_count")).toInt()
        >= teamObject.value(QStringLiteral("member_count")).toInt())
        return FakeReply::failure(QStringLiteral("team full"));
    QJsonObject order = withGroup(newOrder(shop, call.session->userId, plan), teamObject);
    order.insert(QStringLiteral("package_name"), call.text(QStringLiteral("package_name")));
    return storeOrder(shop, order);
}

// Differs from joining in createGroup: a team code is required, the team must be a leader's, and
// the order is marked leader_join with a name of its own.
FakeReply createLeaderJoin(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    const int team = teamIndexByCode(shop, call.text(QStringLiteral("team_code")));
    if (team < 0 || shop.teams.at(team).toObject().value(QStringLiteral("team_type")).toString()
            != QLatin1String("leader"))
        return FakeReply::failure(QStringLiteral("team not found"));
    const QJsonObject teamObject = shop.teams.at(team).toObject();
    if (teamObject.value(QStringLiteral("paid_member_count")).toInt()
        >= teamObject.value(QStringLiteral("member_count")).toInt())
        return FakeReply::failure(QStringLiteral("team full"));
    Plan plan;
    const QJsonObject selection{{QStringLiteral("product_id"), teamObject.value(QStringLiteral("product_id"))}};
    if (!findGroupPlan(shop, selection, &plan))
        return FakeReply::failure(QStringLiteral("bad request"));
    plan.name = QStringLiteral("团长团席位 · %1").arg(teamObject.value(QStringLiteral("team_code")).toString());
    QJsonObject order = withGroup(newOrder(shop, call.session->userId, plan), teamObject);
    order.insert(QStringLiteral("order_type"), QStringLiteral("leader_join"));
    order.insert(QStringLiteral("package_name"), call.text(QStringLiteral("package_name")));
    return storeOrder(shop, order);
}

FakeReply pcPay(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    const int index = calledOrderIndex(call);
    if (index < 0)
        return FakeReply::failure(QStringLiteral("order not found"));
    // Viewing first applies expiry, so a code is not issued for an order whose time has run out.
    QJsonObject order = orderView(shop, index);
    if (!isPending(order))
        return FakeReply::failure(QStringLiteral("order not payable"));
    // payStatus counts queries only after this flag is set, so an order cannot turn paid by itself
    // before a code was issued.
    order.insert(QStringLiteral("pay_requested"), true);
    shop.orders.replace(index, order);
    QJsonObject payment = payableView(order);
    // The code is random and not stored; asking again gives a new one while the order and its
    // query count stay as they are.
    payment.insert(QStringLiteral("wechat"),
                   QJsonObject{{QStringLiteral("code_url"),
                                QStringLiteral("weixin://wxpay/bizpayurl?pr=") + randomCode(10)}});
    return FakeReply::ok(payment);
}

FakeReply payStatus(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    const qint64 orderId = idOf(call.body.value(QStringLiteral("order_id")));
    const int index = ownOrderIndex(shop, orderId, call.session->userId);
    if (index < 0)
        return FakeReply::failure(QStringLiteral("order not found"));
    QJsonObject order = orderView(shop, index);
    // The counter is raised only when every test before it holds, so queries before pcPay, or with
    // the setting at 0, do not count. With the setting at 2 the first query stores 1 and answers
    // pending, the second reaches 2 and marks the order paid.
    if (isPending(order) && order.value(QStringLiteral("pay_requested")).toBool()
        && shop.paidAfterStatusQueries > 0 && ++shop.statusQueries[orderId] >= shop.paidAfterStatusQueries) {
        FakePurchase::markPaid(call.state, orderId);
        // markPaid changes the stored order, not this copy, so it is read again; the index still
        // holds because orders are replaced in place.
        order = orderView(shop, index);
    }
    QJsonObject data{{QStringLiteral("order"), order}};
    if (order.value(QStringLiteral("payment_status")).toString() == kPaid) {
        if (const FakeAccount *account = call.state.accountById(call.session->userId))
            data.insert(QStringLiteral("membership"), account->membership);
    }
    return FakeReply::ok(data);
}

FakeReply cancel(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    const int index = calledOrderIndex(call);
    if (index < 0)
        return FakeReply::failure(QStringLiteral("order not found"));
    QJsonObject order = orderView(shop, index);
    if (!isPending(order))
        return FakeReply::failure(QStringLiteral("order not cancellable"));
    // Closing keeps the order in the list and leaves its team as it is, since only paid orders
    // count as seats.
    order.insert(QStringLiteral("payment_status"), kClosed);
    order.insert(QStringLiteral("can_pay"), false);
    order.insert(QStringLiteral("can_cancel"), false);
    shop.orders.replace(index, order);
    return FakeReply::ok(QJsonObject{{QStringLiteral("order_id"), order.value(QStringLiteral("order_id"))}});
}

struct Paging
{
    int page = 1;
    int pageSize = 20;
};

Paging pagingOf(const FakeCall &call)
{
    Paging paging;
    // A page that is missing, not a number, 0 or negative becomes page 1.
    paging.page = qMax(1, int(idOf(call.body.value(QStringLiteral("page")))));
    paging.pageSize = qBound(1, int(idOf(call.body.value(QStringLiteral("page_size")))), maximumPageSize);
    return paging;
}

// With 45 entries and 20 a page, page 3 starts at 40, holds 5 entries and has_more is false, since
// 60 is not below 45. A page past the end gives an empty list and no error, with total still 45.
QJsonObject pageOf(const QJsonArray &all, const Paging &paging, const QString &listKey)
{
    QJsonArray slice;
    // Worked out in 64 bits, because a large page number times the page size can exceed an int.
    const qint64 first = qint64(paging.page - 1) * paging.pageSize;
    for (qint64 i = first; i < all.size() && i < first + paging.pageSize; ++i)
        slice.append(all.at(int(i)));
    return {{listKey, slice},
            {QStringLiteral("page"), paging.page},
            {QStringLiteral("page_size"), paging.pageSize},
            {QStringLiteral("total"), all.size()},
            {QStringLiteral("has_more"), first + paging.pageSize < all.size()}};
}

FakeReply orders(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    QJsonArray own;
    for (int i = shop.orders.size() - 1; i >= 0; --i) { // newest first
        // Every order of the caller goes through orderView, not just those on the page, so listing
        // also stores any expiry that has come due. Replacing in place keeps the loop index valid.
        if (idOf(shop.orders.at(i).toObject().value(QStringLiteral("user_id"))) == call.session->userId)
            own.append(orderView(shop, i));
    }
    return FakeReply::ok(pageOf(own, pagingOf(call), QStringLiteral("items")));
}

FakeReply orderDetail(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    const int index = calledOrderIndex(call);
    if (index < 0)
        return FakeReply::failure(QStringLiteral("order not found"));
    return FakeReply::ok(QJsonObject{{QStringLiteral("order"), orderView(shop, index)}});
}

QJsonObject teamDetail(const QJsonObject &team)
{
    QJsonObject detail = team;
    // The owner's user id stays inside the service; leaderTeams reads it from the stored team
    // instead.
    detail.remove(QStringLiteral("owner_id"));
    if (team.value(QStringLiteral("team_type")).toString() == QLatin1String("leader")) {
        detail.insert(QStringLiteral("join_payload"),
                      QJsonObject{{QStringLiteral("product_id"), team.value(QStringLiteral("product_id"))},
                                  {QStringLiteral("node_type_id"), team.value(QStringLiteral("node_type_id"))},
                                  {QStringLiteral("member_count"), team.value(QStringLiteral("member_count"))}});
        // The games a seat in the team may carry.
        detail.insert(QStringLiteral("available_games"), groupGames());
    }
    return detail;
}

// By "team_id", else "team_code", else the team of "order_id".
FakeReply groupDetail(FakeCall &call)
{
    FakeShop &shop = call.state.shop;
    int team = -1;
    // The first selector given decides alone: a team_id that matches no team is reported as not
    // found without trying team_code or order_id.
    if (idOf(call.body.value(QStringLiteral("team_id"))) >= 1) {
        team = teamIndexById(shop, idOf(call.body.value(QStringLiteral("team_id"))));
    } else if (!call.text(QStringLiteral("team_code")).trimmed().isEmpty()) {
        team = teamIndexByCode(shop, call.text(QStringLiteral("team_code")));
    } else {
        const int order = calledOrderIndex(call);
        if (order >= 0) {
            const QJsonObject group = shop.orders.at(order).toObject().value(QStringLiteral("group")).toObject();
            team = teamIndexById(shop, idOf(group.value(QStringLiteral("team_id"))));
        }
    }
    if (team < 0)
        return FakeReply::failure(QStringLiteral("team not found"));
    const QJsonObject teamObject = shop.teams.at(team).toObject();
    // Pending orders hold no seat, so more members than the team needs can end up paid; 4 paid of
    // 3 then gives 0 rather than -1.
    const int waitingSeats = qMax(0, teamObject.value(QStringLiteral("member_count")).toInt()
                                         - teamObject.value(QStringLiteral("paid_member_count")).toInt());
    const QJsonObject waiting{{QStringLiteral("remaining"), waitingSeats},
                              {QStringLiteral("expire_at"), teamObject.value(QStringLiteral("expire_at"))}};
    return FakeReply::ok(QJsonObject{{QStringLiteral("team"), teamDetail(teamObject)},
                                     {QStringLiteral("waiting"), waiting}});
}

bool isLeader(const FakeCall &call)
{
    return call.state.shop.leaderIds.contains(call.session->userId);
}

FakeReply leaderEntry(FakeCall &call)
{
    const QJsonObject group = modePart(call.state.shop, QStringLiteral("group"));
    return FakeReply::ok(QJsonObject{
        {QStringLiteral("is_leader"), isLeader(call)},
        {QStringLiteral("node_types"), group.value(QStringLiteral("node_types"))},
        {QStringLiteral("member_counts"), group.value(QStringLiteral("team_sizes"))},
        {QStringLiteral("price_map"), group.value(QStringLiteral("price_map"))},
    });
}

FakeReply leaderCreate(FakeCall &call)
{
    if (!isLeader(call))
        return FakeReply::failure(QStringLiteral("not a team leader"));
    FakeShop &shop = call.state.shop;
    Plan plan;
    if (!findGroupPlan(shop, call.body, &plan))
        return FakeReply::failure(QStringLiteral("bad request"));
    // The product_id already fixes the size, so member_count is only a cross-check and may be left
    // out. Product 3002 passes with member_count 3 or none and is refused with 5.
    const int requestedCount = int(idOf(call.body.value(QStringLiteral("member_count"))));
    if (requestedCount >= 1 && requestedCount != plan.memberCount)
        return FakeReply::failure(QStringLiteral("bad request"));
    // No order is made for the leader, so the team starts with no paid seats and the leader takes
    // one only by joining.
    QJsonObject team = newTeam(shop, QStringLiteral("leader"), call.session->userId, plan);
    team.insert(QStringLiteral("country_id"), call.body.value(QStringLiteral("country_id")));
    shop.teams.append(team);
    return FakeReply::ok(QJsonObject{{QStringLiteral("team"), teamDetail(team)}});
}

FakeReply leaderTeams(FakeCall &call)
{
    QJsonArray own;
    const QJsonArray &teams = call.state.shop.teams;
    for (int i = teams.size() - 1; i >= 0; --i) {
        const QJsonObject team = teams.at(i).toObject();
        // Only leader teams are listed; a normal team that the same user opened through
        // createGroup also has them as owner_id and is left out.
        if (team.value(QStringLiteral("team_type")).toString() == QLatin1String("leader")
            && idOf(team.value(QStringLiteral("owner_id"))) == call.session->userId)
            own.append(teamDetail(team));
    }
    return FakeReply::ok(pageOf(own, pagingOf(call), QStringLiteral("teams")));
}

} // namespace

namespace FakePurchase {

QJsonObject demoEntry()
{
    const QJsonObject shared{
        {QStringLiteral("products"),
         QJsonArray{sharedProduct(1001, "共享加速 · 月卡", 19.9, 30),
                    sharedProduct(1002, "共享加速 · 季卡", 49.9, 90)}}};
    const QJsonObject privatePart{
        {QStringLiteral("node_types"),
         QJsonArray{nodeType(1, "standard", "标准独享",
                             {region("guofu", 11, "国服", 59.0, 2001), region("hanfu", 12, "韩服", 69.0, 2002)}),
                    nodeType(2, "premium", "高级独享",
                             {region("guofu", 11, "国服", 99.0, 2101), region("rifu", 13, "日服", 109.0, 2102)})}}};
    const QJsonObject group{{QStringLiteral("price_map"), groupPriceMap()},
                            {QStringLiteral("node_types"), groupNodeTypes()},
                            {QStringLiteral("team_sizes"), teamSizes()},
                            {QStringLiteral("available_games"), groupGames()}};
    return {{QStringLiteral("shared"), shared},
            {QStringLiteral("private"), privatePart},
            {QStringLiteral("group"), group}};
}

void seedDemo(FakeState &state, qint64 leaderUserId)
{
    // Replaces the plans entirely but keeps existing orders and teams. Calling it again does not
    // add the leader twice.
    state.shop.purchaseEntry = demoEntry();
    if (leaderUserId > 0 && !state.shop.leaderIds.contains(leaderUserId))
        state.shop.leaderIds.append(leaderUserId);
}

qint64 addOrder(FakeState &state, QJsonObject order)
{
    // An order with its own id keeps it and does not move the counter, so tests that choose ids
    // must avoid those the counter will reach.
    qint64 orderId = idOf(order.value(QStringLiteral("order_id")));
    if (orderId < 1) {
        orderId = nextOrderId(state.shop);
        order.insert(QStringLiteral("order_id"), orderId);
    }
    state.shop.orders.append(order);
    return orderId;
}

// Stores the offset that nextOrderId adds back: 880100 becomes 100, and the next order gets
// 880100.
void setNextOrderId(FakeState &state, qint64 orderId)
{
    state.shop.nextOrderNumber = orderId - orderIdBase;
}

void setNextTeamId(FakeState &state, qint64 teamId)
{
    state.shop.nextTeamNumber = teamId - teamIdBase;
}

// Returns the stored order as it is, without the expiry and team figures that orderView would
// bring up to date.
QJsonObject order(const FakeState &state, qint64 orderId)
{
    const int index = orderIndex(state.shop, orderId);
    return index < 0 ? QJsonObject() : state.shop.orders.at(index).toObject();
}

bool markPaid(FakeState &state, qint64 orderId)
{
    FakeShop &shop = state.shop;
    const int index = orderIndex(shop, orderId);
    if (index < 0)
        return false;
    QJsonObject order = shop.orders.at(index).toObject();
    // Paying twice has no effect: the second call finds the order paid and returns false before
    // the team or membership is touched. The stored status decides, so an order past expire_at
    // that nobody has viewed still counts as pending.
    if (!isPending(order))
        return false;
    order.insert(QStringLiteral("payment_status"), kPaid);
    order.insert(QStringLiteral("paid_at"), now());
    order.insert(QStringLiteral("can_pay"), false);
    order.insert(QStringLiteral("can_cancel"), false);
    shop.orders.replace(index, order);

    const qint64 teamId = idOf(order.value(QStringLiteral("group")).toObject().value(QStringLiteral("team_id")));
    const int team = teamIndexById(shop, teamId);
    if (team >= 0) {
        QJsonObject teamObject = shop.teams.at(team).toObject();
        const int paid = teamObject.value(QStringLiteral("paid_member_count")).toInt() + 1;
        teamObject.insert(QStringLiteral("paid_member_count"), paid);
        // For a team of 3 the third payment makes the count 3 and sets the status to success; the
        // first two leave it forming.
        if (paid >= teamObject.value(QStringLiteral("member_count")).toInt())
            teamObject.insert(QStringLiteral("status"), QStringLiteral("success"));
        shop.teams.replace(team, teamObject);
    }

    // An order whose buyer has no account, as addOrder allows, is still marked paid and true is
    // returned.
    if (FakeAccount *account = state.accountById(idOf(order.value(QStringLiteral("user_id"))))) {
        // At least one day, so an order added without duration_days still extends the membership.
        const qint64 days = qMax<qint64>(1, idOf(order.value(QStringLiteral("duration_days"))));
        // Time left is kept: with 10 days remaining a 30-day plan ends 40 days from now, while a
        // lapsed or missing expiry counts from now.
        const qint64 from = qMax(now(), idOf(account->membership.value(QStringLiteral("vip_expire_at"))));
        account->vipNum = qMax(account->vipNum, 1);
        account->membership.insert(QStringLiteral("is_vip"), true);
        account->membership.insert(QStringLiteral("vip_num"), account->vipNum);
        account->membership.insert(QStringLiteral("vip_expire_at"), from + days * secondsPerDay);
        account->membership.insert(QStringLiteral("plan_name"), order.value(QStringLiteral("product_name")));
    }
    return true;
}

} // namespace FakePurchase

namespace FakeOperations {

// The handlers on Signed routes read call.session without testing it, so they depend on that
// access; entry is the one that copes with no session.
void registerPurchase(FakeService &service)
{
    using Access = FakeService::Access;
    // The entry answers anonymous callers too (the public purchase entry).
    service.addRoute(QStringLiteral("/api/pintuan/purchase/entry"), Access::Open, entry);
    service.addRoute(QStringLiteral("/api/pintuan/order/shared/create"), Access::Signed, createShared);
    service.addRoute(QStringLiteral("/api/pintuan/order/private/create"), Access::Signed, createPrivate);
    service.addRoute(QStringLiteral("/api/pintuan/order/group/create"), Access::Signed, createGroup);
    service.addRoute(QStringLiteral("/api/pintuan/leader/join/order/create"), Access::Signed, createLeaderJoin);
    service.addRoute(QStringLiteral("/api/pintuan/order/pc-pay"), Access::Signed, pcPay);
    service.addRoute(QStringLiteral("/api/pintuan/order/pay/status"), Access::Signed, payStatus);
    service.addRoute(QStringLiteral("/api/pintuan/order/cancel"), Access::Signed, cancel);
    service.addRoute(QStringLiteral("/api/pintuan/orders"), Access::Signed, orders);
    service.addRoute(QStringLiteral("/api/pintuan/order/detail"), Access::Signed, orderDetail);
    service.addRoute(QStringLiteral("/api/pintuan/group/detail"), Access::Signed, groupDetail);
    service.addRoute(QStringLiteral("/api/pintuan/leader/entry"), Access::Signed, leaderEntry);
    service.addRoute(QStringLiteral("/api/pintuan/leader/create"), Access::Signed, leaderCreate);
    service.addRoute(QStringLiteral("/api/pintuan/leader/teams"), Access::Signed, leaderTeams);
}

} // namespace FakeOperations
