#pragma once

#include <QStringList>

class QWindow;

// What the start-up needs of the operating system, in the program's own terms.
class PlatformStartup
{
public:
    // True when the process runs with the rights to change the routing table
    // and create tunnel devices (on Linux: effective user id 0).
    static bool isRunningElevated();

    // A warning shown before any Qt object exists (on Linux: written to stderr).
    static void showStartupWarning(const char *captionUtf8, const char *textUtf8);

    // The shell's application identity (nothing to do on Linux).
    static void setApplicationIdentity(const QString &identity);

    // Gives the window the program's icon in every size the system uses.
    static void applyNativeWindowIcon(QWindow *window);

    // Points the font families that the views name, and the default font's
    // fallback for Han text, at the faces this system draws Chinese with.
    // Runs once the application object exists.
    static void mapFontFamilies();
    // The same, with the face the default font resolves to already known.
    static void mapFontFamilies(const QString &defaultFace);

    // The font families that the views name.
    static QStringList viewFontFamilies();
};
