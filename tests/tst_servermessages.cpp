// The table that turns the service's English failure messages into the program's texts.
#include "core/GlobalData.h"
#include "support/TestEnvironment.h"

#include <QtTest>

// Qt Test runs each slot once per row of the _data slot with the same name. All rows go through
// translateServerMessage() of the one shared GlobalData instance, and no slot depends on another
// having run.
class ServerMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void translates_data();
    void translates();
    void comparesTrimmedAndIgnoringCase_data();
    void comparesTrimmedAndIgnoringCase();
    void othersPassUnchanged_data();
    void othersPassUnchanged();
};

void ServerMessagesTest::translates_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    const QList<QPair<QString, QString>> table{
        {"not registered", "手机号未注册"},
        {"phone already registered", "手机号已注册"},
        {"admin phone not allowed", "该手机号不允许执行此操作"},
        {"account disabled", "账号已被禁用"},
        {"too many requests", "操作过于频繁，请稍后再试"},
        {"send failed", "验证码发送失败，请稍后再试"},
        {"verify failed", "验证码错误、已过期或验证失败"},
        {"invalid credentials", "手机号或密码错误"},
        {"invalid token", "登录状态已失效，请重新登录"},
        {"password too short", "密码至少需要 6 位"},
        {"password too long", "密码长度超过限制"},
        {"password mismatch", "两次输入的密码不一致"},
        {"invite bind failed", "邀请码绑定失败"},
        {"reset failed", "密码修改失败，请稍后再试"},
        {"bad request", "请求参数不合法"},
    };
    // Guards this list against a lost or added row. It does not count the entries GlobalData
    // holds, so a new message there needs a row here and a new number.
    QCOMPARE(table.size(), 15);
    // The English message doubles as the row name, so a failure names the entry concerned.
    for (const auto &entry : table)
        QTest::newRow(qPrintable(entry.first)) << entry.first << entry.second;
}

void ServerMessagesTest::translates()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(GlobalData::instance()->translateServerMessage(message), text);
}

void ServerMessagesTest::comparesTrimmedAndIgnoringCase_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // Only the outer blanks go: this compares as "invalid token".
    QTest::newRow("capitals and blanks") << "  INVALID TOKEN  " << "登录状态已失效，请重新登录";
    QTest::newRow("mixed case") << "Not Registered" << "手机号未注册";
    QTest::newRow("tab and line feed") << "\tbad request\n" << "请求参数不合法";
}

void ServerMessagesTest::comparesTrimmedAndIgnoringCase()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(GlobalData::instance()->translateServerMessage(message), text);
}

void ServerMessagesTest::othersPassUnchanged_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << "quota exceeded";
    // Two blanks between the words are not reduced to one, so this matches no entry.
    QTest::newRow("inner blanks differ") << "invalid  token";
    QTest::newRow("punctuation") << "invalid token.";
    QTest::newRow("empty") << "";
    QTest::newRow("Chinese") << "服务维护中";
}

void ServerMessagesTest::othersPassUnchanged()
{
    QFETCH(QString, message);
    // The input is also the expected value, so an unknown message must come back exactly as it was
    // given.
    QCOMPARE(GlobalData::instance()->translateServerMessage(message), message);
}

QTEST_GUILESS_MAIN(ServerMessagesTest)
#include "tst_servermessages.moc"
