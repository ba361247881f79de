/*
 * Chooses every text at compile time through Q_OS_WIN, so one build carries one wording; any
 * system other than Windows gets the Linux texts.
 */
#include "PlatformTexts.h"

QString PlatformTexts::edition()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows 版");
#else
    return QStringLiteral("Linux 版");
#endif
}

QString PlatformTexts::autoStartDescription()
{
#ifdef Q_OS_WIN
    return QStringLiteral("登录 Windows 后静默启动到托盘，打开游戏前加速已就绪。");
#else
    return QStringLiteral("登录桌面后静默启动到托盘，打开游戏前加速已就绪。");
#endif
}

QString PlatformTexts::engineName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("vessin-server.exe");
#else
    return QStringLiteral("vessin-server");
#endif
}
