/*
 * Keeps the service's accounts, sessions and games in plain lists and searches them linearly, the
 * first match winning. Lookups return pointers into those lists, or null when nothing matches, so
 * callers edit entries in place and must not keep a pointer across a change to the list. Sessions
 * tie a token and a device secret to a user.
 */
#include "FakeState.h"

#include <QRandomGenerator>

namespace {

QString randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toHex());
}

} // namespace

// Ids count up from 10001 and are not reused. The phone is not checked for duplicates;
// accountByPhone would find the earlier account. The returned reference holds only until the
// accounts list changes.
FakeAccount &FakeState::addAccount(const QString &phone, const QString &password,
                                   const QString &smsCode)
{
    FakeAccount account;
    account.userId = m_nextUserId++;
    account.phone = phone;
    account.password = password;
    account.smsCode = smsCode;
    accounts.append(account);
    return accounts.last();
}

FakeAccount *FakeState::accountByPhone(const QString &phone)
{
    for (FakeAccount &account : accounts) {
        if (account.phone == phone)
            return &account;
    }
    return nullptr;
}

FakeAccount *FakeState::accountById(qint64 userId)
{
    for (FakeAccount &account : accounts) {
        if (account.userId == userId)
            return &account;
    }
    return nullptr;
}

// An account with an empty code is passed over, so its phone gets the default code just like an
// unknown phone.
QString FakeState::smsCodeFor(const QString &phone) const
{
    for (const FakeAccount &account : accounts) {
        if (account.phone == phone && !account.smsCode.isEmpty())
            return account.smsCode;
    }
    return defaultSmsCode;
}

// Earlier sessions of the user stay in force, so one user can hold several. The caller gets a
// copy, and changing it leaves the stored session alone.
FakeSession FakeState::issueSession(qint64 userId, const QString &deviceId,
                                    const QString &deviceSecret)
{
    FakeSession session;
    session.userId = userId;
    session.deviceId = deviceId;
    // Issued without blanks: the client trims the secret before signing with it.
    session.deviceSecret = deviceSecret.isEmpty() ? randomHex(32) : deviceSecret;
    session.token = QStringLiteral("tok_") + randomHex(24);
    sessions.append(session);
    return session;
}

const FakeSession *FakeState::sessionByToken(const QString &token) const
{
    for (const FakeSession &session : sessions) {
        if (session.token == token)
            return &session;
    }
    return nullptr;
}

// Removing the session drops its secret too, so requests signed with it no longer match in
// FakeSignatureCheck. An unknown token changes nothing.
void FakeState::revokeToken(const QString &token)
{
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                  [&token](const FakeSession &s) { return s.token == token; }),
                   sessions.end());
}

FakeGame *FakeState::game(const QString &packageName, const QString &country)
{
    for (FakeGame &entry : games) {
        if (entry.packageName() == packageName && entry.country() == country)
            return &entry;
    }
    return nullptr;
}

FakeGame *FakeState::gameByPackage(const QString &packageName)
{
    for (FakeGame &entry : games) {
        if (entry.packageName() == packageName)
            return &entry;
    }
    return nullptr;
}

// Categories "A", "", "B", "A" give "A", "B".
QStringList FakeState::categories() const
{
    QStringList names;
    for (const FakeGame &entry : games) {
        if (!entry.category.isEmpty() && !names.contains(entry.category))
            names.append(entry.category);
    }
    return names;
}
