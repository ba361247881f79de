/*
 * Builds an interface name character by character, replacing forbidden ones and counting UTF-8
 * bytes. "Microsoft Wi-Fi" becomes "Microsoft-Wi-Fi", exactly 15 bytes.
 */
#include "TunInterfaceName.h"

namespace {

bool isForbidden(QChar c)
{
    return c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char(':');
}

} // namespace

QString TunInterfaceName::forSystem(const QString &templateName)
{
    QString name;
    int bytes = 0;
    const QString trimmed = templateName.trimmed();
    for (qsizetype i = 0; i < trimmed.size();) {
        // A surrogate pair is taken as one unit, so the cut cannot split it.
        const qsizetype length = trimmed.at(i).isHighSurrogate() && i + 1 < trimmed.size() ? 2 : 1;
        const QString character = isForbidden(trimmed.at(i)) ? QStringLiteral("-") : trimmed.mid(i, length);
        bytes += int(character.toUtf8().size());
        // The first character that does not fit ends the name; later, shorter ones are not tried,
        // so the result remains a prefix.
        if (bytes > maximumBytes)
            break;
        name += character;
        i += length;
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fallback();
    return name;
}

QString TunInterfaceName::fallback()
{
    return QStringLiteral("vessin-tun");
}
