/*
 * Passes the system's interface byte totals through unchanged and counts time from the object's
 * construction.
 */
#include "TrafficCounterSource.h"

#include "platform/NetworkInterfaceCounters.h"

TrafficCounterSource::TrafficCounterSource()
{
    // Calling elapsed() on a timer that was never started is undefined.
    m_clock.start();
}

TrafficCounterSource::~TrafficCounterSource() = default;

bool TrafficCounterSource::readTotals(quint64 *sentOctets, quint64 *receivedOctets)
{
    return NetworkInterfaceCounters::readTotals(sentOctets, receivedOctets);
}

qint64 TrafficCounterSource::clockMilliseconds()
{
    return m_clock.elapsed();
}
