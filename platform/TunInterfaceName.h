#pragma once

#include <QString>

// The name under which the system can create the engine's TUN device. The
// configuration template names it as on Windows ("Microsoft Wi-Fi"); a Linux
// interface name has no blanks, '/' or ':', is neither "." nor "..", and holds
// at most 15 bytes.
class TunInterfaceName
{
public:
    static constexpr int maximumBytes = 15;

    // The template's name made valid: blanks, '/' and ':' become '-', the text
    // is cut to whole characters within maximumBytes of UTF-8; a name that stays
    // empty or is "." or ".." becomes fallback().
    static QString forSystem(const QString &templateName);

    static QString fallback();
};
