#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// A user of the fake service.
struct FakeAccount
{
    qint64 userId = 0;
    QString phone;
    QString password;
    QString smsCode;        // the code every SMS to this phone "contains"
    int points = 0;
    int vipNum = 0;
    QJsonObject membership; // sent under "membership" with each sign-in when not empty
    bool disabled = false;
};

// What one sign-in issued: the token and the device secret that signs requests.
struct FakeSession
{
    qint64 userId = 0;
    QString deviceId; // X-Device-Id of the sign-in request ("" when it had none)
    QString deviceSecret;
    QString token;
};

// One acceleration route of a game with the node configuration it hands out.
struct FakeRoute
{
    QJsonObject route;      // the route map as the node list sends it ("id", "name", "web_url", ...)
    QJsonObject nodeConfig; // {"outbounds":[{"type":"shadowsocks",...}]}
};

struct FakeGame
{
    QJsonObject record;      // the catalogue record: id, title, package_name, country, icon,
                             // large_image, popular, ip_list, introduction, official_url
    QString category;        // catalogue page filter
    QList<FakeRoute> routes; // the game's node list

    QString packageName() const { return record.value(QStringLiteral("package_name")).toString(); }
    QString country() const { return record.value(QStringLiteral("country")).toString(); }
    QString title() const { return record.value(QStringLiteral("title")).toString(); }
};

struct FakeCommonGroup
{
    int type = 0;
    QString typeName;
    QStringList packageNames; // games of the group, in order
};

// The purchase side: plans (the purchase entry), orders, teams and team leaders
// (FakePurchaseOperations.cpp, FakePurchase.h).
struct FakeShop
{
    QJsonObject purchaseEntry; // the "data" of a purchase entry reply
    QJsonArray orders;
    QJsonArray teams;
    qint64 nextOrderNumber = 1;
    qint64 nextTeamNumber = 1;
    QList<qint64> leaderIds;         // users who may open leader teams
    int paidAfterStatusQueries = 0;  // > 0: a pending order with a payment code turns paid on that status query
    QHash<qint64, int> statusQueries; // order id -> status queries so far
};

// Everything the fake service knows. Handlers read and change it directly.
class FakeState
{
public:
    QList<FakeAccount> accounts;
    QList<FakeSession> sessions;
    QList<FakeGame> games;
    int cataloguePageSize = 12;                    // games per catalogue page
    QList<FakeCommonGroup> commonGroups;
    FakeShop shop;
    QStringList inviteCodes;                       // accepted "verify_code" values of a registration
    QString defaultSmsCode = QStringLiteral("123456"); // for phones without an account
    QHash<QString, QString> sentCodes;             // phone -> last code "sent"

    FakeAccount &addAccount(const QString &phone, const QString &password, const QString &smsCode);
    FakeAccount *accountByPhone(const QString &phone);
    FakeAccount *accountById(qint64 userId);
    // The code a text to this phone carries.
    QString smsCodeFor(const QString &phone) const;

    // Issues a token and a device secret (random hex unless given) to the user.
    FakeSession issueSession(qint64 userId, const QString &deviceId, const QString &deviceSecret = {});
    const FakeSession *sessionByToken(const QString &token) const;
    void revokeToken(const QString &token);

    FakeGame *game(const QString &packageName, const QString &country);
    FakeGame *gameByPackage(const QString &packageName);
    // Distinct non-empty categories in game order.
    QStringList categories() const;

private:
    qint64 m_nextUserId = 10001;
};
