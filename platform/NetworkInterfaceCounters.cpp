#include "NetworkInterfaceCounters.h"

#include <QDir>
#include <QFile>

namespace {

// Link types (ARPHRD_*) that never count: loopback, and the tunnel types
// none/TUN, IP-in-IP, IPv6-in-IPv6, SIT, GRE and IPv6 GRE.
constexpr int excludedLinkTypes[] = {772, 65534, 768, 769, 776, 778, 823};

// Interface flags (IFF_*).
constexpr uint upFlag = 0x1;
constexpr uint loopbackFlag = 0x8;

QByteArray readSmallFile(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.read(256).trimmed() : QByteArray();
}

bool administrativelyUp(const QDir &interface)
{
    bool ok = false;
    const uint flags = readSmallFile(interface.filePath(QStringLiteral("flags")), &ok).toUInt(&ok, 16);
    return ok && (flags & upFlag) && !(flags & loopbackFlag);
}

// The file cannot be read while the interface is down.
bool hasCarrier(const QDir &interface)
{
    bool ok = false;
    return readSmallFile(interface.filePath(QStringLiteral("carrier")), &ok) == "1" && ok;
}

bool isTunnel(const QDir &interface)
{
    bool ok = false;
    const int type = readSmallFile(interface.filePath(QStringLiteral("type")), &ok).toInt(&ok);
    if (!ok)
        return true;
    for (int excluded : excludedLinkTypes) {
        if (type == excluded)
            return true;
    }
    // TUN and TAP devices, whatever link type they show.
    return interface.exists(QStringLiteral("tun_flags"));
}

bool isBridgePort(const QDir &interface)
{
    return interface.exists(QStringLiteral("brport"));
}

bool counts(const QDir &interface)
{
    return administrativelyUp(interface) && hasCarrier(interface) && !isTunnel(interface) && !isBridgePort(interface);
}

bool readCounter(const QDir &interface, const char *name, quint64 *value)
{
    bool ok = false;
    const QByteArray text = readSmallFile(interface.filePath(QStringLiteral("statistics/") + QLatin1String(name)), &ok);
    if (!ok)
        return false;
    *value = text.toULongLong(&ok);
    return ok;
}

} // namespace

bool NetworkInterfaceCounters::readTotals(quint64 *sentOctets, quint64 *receivedOctets)
{
    return readTotalsFrom(QStringLiteral("/sys/class/net"), sentOctets, receivedOctets);
}

bool NetworkInterfaceCounters::readTotalsFrom(const QString &classNetDirectory, quint64 *sentOctets,
                                              quint64 *receivedOctets)
{
    const QDir root(classNetDirectory);
    if (!root.exists() || !root.isReadable())
        return false;
    quint64 sent = 0;
    quint64 received = 0;
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        const QDir interface(root.filePath(name));
        quint64 tx = 0;
        quint64 rx = 0;
        // An interface whose counters cannot be read (it vanished meanwhile) is left out.
        if (!counts(interface) || !readCounter(interface, "tx_bytes", &tx) || !readCounter(interface, "rx_bytes", &rx))
            continue;
        sent += tx;
        received += rx;
    }
    *sentOctets = sent;
    *receivedOctets = received;
    return true;
}
