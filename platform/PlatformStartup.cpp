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
    mapFontFamilies(QFontInfo(QGuiApplication::font()).family());
}

void PlatformStartup::mapFontFamilies(const QString &defaultFace)
{
    // Left to fontconfig, Han text outside a Chinese locale takes the
    // Japanese face, whose forms of many characters differ from the
    // Simplified Chinese ones; every locale gets the Simplified Chinese face.
    const QString chineseFace = QStringLiteral("Noto Sans CJK SC");
    for (const QString &family : viewFontFamilies())
        QFont::insertSubstitution(family, chineseFace);
    // The default font keeps its own face for everything it draws; only the
    // characters it lacks come from the Chinese face first.
    QFont::insertSubstitutions(QGuiApplication::font().family(), {defaultFace, chineseFace});
}

QStringList PlatformStartup::viewFontFamilies()
{
    return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Segoe UI")};
}

void PlatformStartup::applyNativeWindowIcon(QWindow *window)
{
    // The application's icon is this same picture, read once at start.
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/assets/app.ico"));
    window->setIcon(icon);
}
