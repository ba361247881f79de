#pragma once

#include <QString>

// The words of the views that name the operating system or its files.
class PlatformTexts
{
public:
    // The edition beside the version number: "Linux 版".
    static QString edition();
    // What the start-with-the-system preference does here.
    static QString autoStartDescription();
    // The tunnel engine's file name in the data folder, as the run log names it.
    static QString engineName();
};
