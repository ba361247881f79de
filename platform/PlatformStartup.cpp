#include "PlatformStartup.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

bool PlatformStartup::isRunningElevated()
{
    return geteuid() == 0;
}

void PlatformStartup::showStartupWarning(const char *captionUtf8, const char *textUtf8)
{
    std::fprintf(stderr, "%s\n%s\n", captionUtf8, textUtf8);
    std::fflush(stderr);
}

void PlatformStartup::setApplicationIdentity(const QString &)
{
}

void PlatformStartup::mapFontFamilies()
{
    // Left to fontconfig, Han text outside a Chinese locale takes the
    // Japanese face, whose forms of many characters differ from the
    // Simplified Chinese ones; every locale gets the Simplified Chinese face.
    const QString chineseFace = QStringLiteral("Noto Sans CJK SC");
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei UI"), chineseFace);
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), chineseFace);
    // The default font keeps its own face for everything it draws; only the
    // characters it lacks come from the Chinese face first.
    const QFont defaultFont = QGuiApplication::font();
    QFont::insertSubstitutions(defaultFont.family(), {QFontInfo(defaultFont).family(), chineseFace});
}

void PlatformStartup::applyNativeWindowIcon(QWindow *window)
{
    window->setIcon(QIcon(QStringLiteral(":/assets/app.ico")));
}
