/*
 * Converts between dotted text and a 32-bit number whose highest byte is the first part; the
 * canonical check parses, writes back and compares.
 */
#include "DottedIpv4.h"

#include <QStringList>

#include <algorithm>

bool DottedIpv4::parse(const QString &text, quint32 *address)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString &part : parts) {
        const bool digitsOnly = std::all_of(part.begin(), part.end(),
                                            [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        // Three digits at most keep toInt() from overflowing. all_of is true for an empty part,
        // hence the separate test.
        if (part.isEmpty() || part.size() > 3 || !digitsOnly)
            return false;
        const int octet = part.toInt();
        if (octet > 255)
            return false;
        value = (value << 8) | quint32(octet);
    }
    if (address)
        *address = value;
    return true;
}

QString DottedIpv4::text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool DottedIpv4::isCanonical(const QString &text, quint32 *address)
{
    quint32 value = 0;
    if (!parse(text, &value) || DottedIpv4::text(value) != text)
        return false;
    if (address)
        *address = value;
    return true;
}
