/*
 * Parses the route layer's argument list into numbers and formats such a request as text again.
 * Parsing selects the form by length and keywords, then validates the addresses and the mask
 * through the helpers; the text is rebuilt from the parsed numbers, not from the arguments.
 */
#include "RouteRequest.h"

#include "core/DottedIpv4.h"

namespace {

bool prefixOfMask(const QString &text, int *prefix)
{
    quint32 mask = 0;
    if (!DottedIpv4::isCanonical(text, &mask))
        return false;
    const quint32 inverted = ~mask;
    if ((inverted & (inverted + 1)) != 0) // the set bits must be the leading ones
        return false;
    int bits = 0;
    for (quint32 value = mask; value & 0x80000000u; value <<= 1)
        ++bits;
    *prefix = bits;
    return true;
}

bool readNetwork(const QString &destination, const QString &mask, RouteRequest *request)
{
    return DottedIpv4::isCanonical(destination, &request->destination)
           && prefixOfMask(mask, &request->prefixLength);
}

} // namespace

bool RouteRequest::fromArguments(const QStringList &arguments, RouteRequest *request)
{
    const QStringList &a = arguments;
    // Filled in place of *request, because readNetwork may store the destination before the mask
    // turns out to be bad; the caller's object changes only on success.
    RouteRequest read;
    if (a.size() == 6 && a[0] == QLatin1String("add") && a[1] == QLatin1String("-p")
        && a[3] == QLatin1String("mask")) {
        read.operation = Operation::Add;
        if (!readNetwork(a[2], a[4], &read) || !DottedIpv4::isCanonical(a[5], &read.gateway))
            return false;
    } else if (a.size() == 4 && a[0] == QLatin1String("delete") && a[2] == QLatin1String("mask")) {
        read.operation = Operation::Delete;
        if (!readNetwork(a[1], a[3], &read))
            return false;
    } else {
        return false;
    }
    *request = read;
    return true;
}

QString RouteRequest::text() const
{
    const QString network = DottedIpv4::text(destination) + QLatin1Char('/') + QString::number(prefixLength);
    // A delete carries no gateway, so none is printed.
    if (operation == Operation::Delete)
        return QStringLiteral("delete ") + network;
    return QStringLiteral("add ") + network + QStringLiteral(" via ") + DottedIpv4::text(gateway);
}
