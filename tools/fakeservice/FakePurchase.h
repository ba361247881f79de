#pragma once

#include <QJsonObject>
#include <QString>

class FakeState;

// The purchase side of the fake service: plans, orders, payments, group teams
// and team leaders (FakePurchaseOperations.cpp). Orders and teams live in
// FakeState::shop; each order carries the "user_id" of its buyer.
namespace FakePurchase {

// The demo plans: two shared plans, private lines with regions, a group price
// map with team sizes 2, 3 and 5, and the games a group covers.
QJsonObject demoEntry();
// Installs the demo plans and makes the given user a team leader (0: none).
void seedDemo(FakeState &state, qint64 leaderUserId = 0);

// Appends an order as it stands (an "order_id" is given when it has none) and
// returns its id. For tests that need orders of an exact shape.
qint64 addOrder(FakeState &state, QJsonObject order);
// The id that the next order made without one gets; later ones count up from it.
void setNextOrderId(FakeState &state, qint64 orderId);
// The id that the next team gets; later ones count up from it.
void setNextTeamId(FakeState &state, qint64 teamId);
// The order with that id, or an empty object.
QJsonObject order(const FakeState &state, qint64 orderId);
// Marks a pending order paid, as the payment provider's notice would: the
// buyer's membership is extended and a group order's seat counts as paid.
bool markPaid(FakeState &state, qint64 orderId);

} // namespace FakePurchase
