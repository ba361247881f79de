#pragma once

#include <QString>

class FakeState;

// The demo data: one account and a dozen games, each with its address list and
// its routes with shadowsocks node configurations (servers on 127.0.0.1 only),
// and the purchase plans (FakePurchase::seedDemo) with the account as a team leader.
class FakeSeed
{
public:
    struct Credentials
    {
        QString phone;
        QString password;
        QString smsCode;
    };

    static Credentials demoAccount();
    static void applyDemo(FakeState &state);
};
