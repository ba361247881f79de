#include "NetworkInterfaceCounters.h"

#include <QDir>
#include <QFile>

namespace {

// Link types (ARPHRD_*) that never count: loopback, and the tunnel types
// none/TUN, IP-in-IP, IPv6-in-IPv6, SIT, GRE and IPv6 GRE.
constexpr int excludedLinkTypes[] = {772, 65534, 768, 769, 776, 778, 823};

QByteArray readSmallFile(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.read(256).trimmed() : QByteArray();
}

bool counts(const QDir &interface)
{
    bool ok = false;
    if (readSmallFile(interface.filePath(QStringLiteral("operstate")), &ok) != "up" || !ok)
        return false;
    const int type = readSmallFile(interface.filePath(QStringLiteral("type")), &ok).toInt(&ok);
    if (!ok)
        return false;
    for (int excluded : excludedLinkTypes) {
        if (type == excluded)
            return false;
    }
    return true;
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
