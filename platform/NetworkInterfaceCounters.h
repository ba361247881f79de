#pragma once

#include <QString>
#include <QtGlobal>

// The machine's byte counters, summed over the interfaces that carry real
// traffic: on Linux the entries of /sys/class/net whose operstate is "up" and
// whose link type is neither loopback nor a tunnel.
class NetworkInterfaceCounters
{
public:
    // False when the interface list cannot be read.
    static bool readTotals(quint64 *sentOctets, quint64 *receivedOctets);

    // The same over another folder laid out like /sys/class/net (for tests).
    static bool readTotalsFrom(const QString &classNetDirectory, quint64 *sentOctets, quint64 *receivedOctets);
};
