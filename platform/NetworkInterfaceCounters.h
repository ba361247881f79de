#pragma once

#include <QString>
#include <QtGlobal>

// The machine's byte counters, summed over the interfaces that carry real
// traffic: on Linux the entries of /sys/class/net that are administratively up
// and have a carrier (whatever their operational state: PPP links report
// "unknown"), except loopback, the tunnel link types and TUN/TAP devices (the
// engine's own among them), and except the ports of a bridge, whose traffic
// the bridge counts already.
class NetworkInterfaceCounters
{
public:
    // False when the interface list cannot be read.
    static bool readTotals(quint64 *sentOctets, quint64 *receivedOctets);

    // The same over another folder laid out like /sys/class/net (for tests).
    static bool readTotalsFrom(const QString &classNetDirectory, quint64 *sentOctets, quint64 *receivedOctets);
};
