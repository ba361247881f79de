#include "PlatformStartup.h"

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

void PlatformStartup::applyNativeWindowIcon(QWindow *window)
{
    window->setIcon(QIcon(QStringLiteral(":/assets/app.ico")));
}
