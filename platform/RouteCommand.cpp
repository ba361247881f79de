/*
 * Translates the route layer's arguments into arguments for iproute2 without running anything. The
 * form is picked by length and keywords, the helpers check the addresses and turn the netmask into
 * a prefix length, and the output list is written only after all checks have passed.
 */
#include "RouteCommand.h"

#include "core/DottedIpv4.h"

namespace {

// Only the plain dotted form that the route layer produces is taken.
bool dottedIPv4(const QString &text, quint32 *value)
{
    return DottedIpv4::isCanonical(text, value);
}

bool prefixOfMask(const QString &text, int *prefix)
{
    quint32 mask = 0;
    if (!dottedIPv4(text, &mask))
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

bool network(const QString &destination, const QString &mask, QString *text)
{
    quint32 address = 0;
    int prefix = 0;
    if (!dottedIPv4(destination, &address) || !prefixOfMask(mask, &prefix))
        return false;
    *text = destination + QLatin1Char('/') + QString::number(prefix);
    return true;
}

} // namespace

QString RouteCommand::program()
{
    return QStringLiteral("ip");
}

bool RouteCommand::systemArguments(const QStringList &routeArguments, QStringList *programArguments)
{
    const QStringList &a = routeArguments;
    QString destination;
    if (a.size() == 6 && a[0] == QLatin1String("add") && a[1] == QLatin1String("-p")
        && a[3] == QLatin1String("mask")) {
        // Parsed only to check a[5], whose text is passed on as it stands. "replace" also succeeds
        // when the route already exists, where "add" would report an error.
        quint32 gateway = 0;
        if (!network(a[2], a[4], &destination) || !dottedIPv4(a[5], &gateway))
            return false;
        *programArguments = {QStringLiteral("route"), QStringLiteral("replace"), destination,
                             QStringLiteral("via"), a[5]};
        return true;
    }
    if (a.size() == 4 && a[0] == QLatin1String("delete") && a[2] == QLatin1String("mask")) {
        if (!network(a[1], a[3], &destination))
            return false;
        *programArguments = {QStringLiteral("route"), QStringLiteral("delete"), destination};
        return true;
    }
    return false;
}
