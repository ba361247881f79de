#include "GlobalData.h"

#include <QHash>

GlobalData *GlobalData::instance()
{
    static GlobalData store;
    return &store;
}

GlobalData::GlobalData() = default;

QString GlobalData::apiBaseUrl() const
{
    return QStringLiteral("https://api.vessin.invalid");
}

QString GlobalData::translateServerMessage(const QString &message) const
{
    static const QHash<QString, QString> table{
        {QStringLiteral("not registered"), QStringLiteral("手机号未注册")},
        {QStringLiteral("phone already registered"), QStringLiteral("手机号已注册")},
        {QStringLiteral("admin phone not allowed"), QStringLiteral("该手机号不允许执行此操作")},
        {QStringLiteral("account disabled"), QStringLiteral("账号已被禁用")},
        {QStringLiteral("too many requests"), QStringLiteral("操作过于频繁，请稍后再试")},
        {QStringLiteral("send failed"), QStringLiteral("验证码发送失败，请稍后再试")},
        {QStringLiteral("verify failed"), QStringLiteral("验证码错误、已过期或验证失败")},
        {QStringLiteral("invalid credentials"), QStringLiteral("手机号或密码错误")},
        {QStringLiteral("invalid token"), QStringLiteral("登录状态已失效，请重新登录")},
        {QStringLiteral("password too short"), QStringLiteral("密码至少需要 6 位")},
        {QStringLiteral("password too long"), QStringLiteral("密码长度超过限制")},
        {QStringLiteral("password mismatch"), QStringLiteral("两次输入的密码不一致")},
        {QStringLiteral("invite bind failed"), QStringLiteral("邀请码绑定失败")},
        {QStringLiteral("reset failed"), QStringLiteral("密码修改失败，请稍后再试")},
        {QStringLiteral("bad request"), QStringLiteral("请求参数不合法")},
    };
    const auto found = table.constFind(message.trimmed().toLower());
    return found == table.constEnd() ? message : found.value();
}
