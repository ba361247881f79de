#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Where the engine controller's traffic sampler takes the machine's summed
// byte counters and its clock from. The default reads the system's network
// interfaces and a monotonic clock; tests give their own sums and times.
class TrafficCounterSource
{
public:
    TrafficCounterSource();
    virtual ~TrafficCounterSource();

    // Sums of the sent and received bytes of every interface that counts;
    // false when the interface table cannot be read.
    virtual bool readTotals(quint64 *sentOctets, quint64 *receivedOctets);

    // Milliseconds on a monotonic clock.
    virtual qint64 clockMilliseconds();

private:
    QElapsedTimer m_clock;
};
