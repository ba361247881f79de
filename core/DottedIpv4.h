#pragma once

#include <QString>

// IPv4 addresses as the route layer reads and writes them: exactly four
// decimal parts of 0 to 255. The system's address parser also takes short
// ("10"), octal ("010.1.2.3") and hex forms, which would name another network
// than the one the text shows.
class DottedIpv4
{
public:
    // Leading zeros are read as decimal ("010" is 10).
    static bool parse(const QString &text, quint32 *address);

    // The canonical text: "a.b.c.d" without leading zeros.
    static QString text(quint32 address);

    // The text is exactly what text() would write for its address.
    static bool isCanonical(const QString &text, quint32 *address = nullptr);
};
