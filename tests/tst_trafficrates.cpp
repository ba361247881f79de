// The machine's traffic rates: the moving average over counter sums and a
// clock given by the test, and the system's interface counters read from a
// folder laid out like /sys/class/net.

#include "engine/SingBoxManager.h"
#include "engine/TrafficCounterSource.h"
#include "platform/NetworkInterfaceCounters.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Counters {
    quint64 sent = 0;
    quint64 received = 0;
    qint64 now = 0;
    bool fail = false;
    int reads = 0;
};

class FakeCounterSource : public TrafficCounterSource
{
public:
    explicit FakeCounterSource(Counters *counters)
        : m_counters(counters)
    {
    }

    bool readTotals(quint64 *sentOctets, quint64 *receivedOctets) override
    {
        ++m_counters->reads;
        if (m_counters->fail)
            return false;
        *sentOctets = m_counters->sent;
        *receivedOctets = m_counters->received;
        return true;
    }

    qint64 clockMilliseconds() override { return m_counters->now; }

private:
    Counters *m_counters;
};

} // namespace

class TrafficRatesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void firstSampleOnlyLaysBaseline();
    void ratesAreSmoothed();
    void shorterWindowCountsPerSecond();
    void sumGoingDownOnlyLaysNewBaseline();
    void sampleWithoutElapsedTimeOnlyLaysNewBaseline();
    void failureDropsRatesToZeroOnce();
    void failureWithZeroRatesIsSilent();
    void samplerRunsEverySecond();

    void countersSumOnlyInterfacesThatCount();
    void unreadableInterfaceListFails();

private:
    std::unique_ptr<SingBoxManager> makeManager();
    void sample(quint64 sentDelta, quint64 receivedDelta, qint64 elapsed);

    Counters m_counters;
    std::unique_ptr<SingBoxManager> m_manager;
};

void TrafficRatesTest::init()
{
    m_counters = Counters{5'000'000, 9'000'000, 10'000, false, 0};
    m_manager = std::make_unique<SingBoxManager>(std::make_unique<FakeCounterSource>(&m_counters));
}

void TrafficRatesTest::sample(quint64 sentDelta, quint64 receivedDelta, qint64 elapsed)
{
    m_counters.sent += sentDelta;
    m_counters.received += receivedDelta;
    m_counters.now += elapsed;
    m_manager->updateNetworkStats();
}

void TrafficRatesTest::firstSampleOnlyLaysBaseline()
{
    // The constructor took the first sample.
    QCOMPARE(m_counters.reads, 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 0.0);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 0.0);
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    sample(0, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 0.0);
}

void TrafficRatesTest::ratesAreSmoothed()
{
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650000.0);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 0.0);
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 877500.0);
    sample(0, 2'000'000, 1000);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 877500.0 * 0.35);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 1'300'000.0);
}

void TrafficRatesTest::shorterWindowCountsPerSecond()
{
    sample(500'000, 250'000, 500);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 1'000'000.0 * 0.65);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 500'000.0 * 0.65);
}

void TrafficRatesTest::sumGoingDownOnlyLaysNewBaseline()
{
    sample(1'000'000, 1'000'000, 1000);
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    // An interface went away (or a counter wrapped): the sent sum drops.
    m_counters.sent -= 3'000'000;
    sample(0, 500'000, 1000);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650000.0);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 650000.0);
    // The next difference is taken from the new, lower sums.
    sample(100'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 100'000 * 0.65 + 650000.0 * 0.35);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 650000.0 * 0.35);
}

void TrafficRatesTest::sampleWithoutElapsedTimeOnlyLaysNewBaseline()
{
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    sample(1'000'000, 0, 0);
    QCOMPARE(changed.count(), 0);
    sample(1'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650.0);
}

void TrafficRatesTest::failureDropsRatesToZeroOnce()
{
    sample(1'000'000, 2'000'000, 1000);
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    m_counters.fail = true;
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 0.0);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 0.0);
    sample(0, 0, 1000);
    sample(0, 0, 1000);
    QCOMPARE(changed.count(), 1);

    // Back again: the first good sample only lays a new baseline.
    m_counters.fail = false;
    sample(7'000'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 0.0);
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650000.0);
}

void TrafficRatesTest::failureWithZeroRatesIsSilent()
{
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    m_counters.fail = true;
    sample(0, 0, 1000);
    QCOMPARE(changed.count(), 0);
}

void TrafficRatesTest::samplerRunsEverySecond()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_counters.reads >= 3, 5000);
}

namespace {

void writeInterface(const QString &root, const QString &name, const QByteArray &operstate, int type,
                    const QByteArray &tx, const QByteArray &rx)
{
    QDir().mkpath(root + '/' + name + "/statistics");
    const auto write = [&](const QString &relative, const QByteArray &content) {
        if (content.isNull())
            return;
        QFile file(root + '/' + name + '/' + relative);
        file.open(QIODevice::WriteOnly);
        file.write(content + '\n');
    };
    write("operstate", operstate);
    write("type", QByteArray::number(type));
    write("statistics/tx_bytes", tx);
    write("statistics/rx_bytes", rx);
}

} // namespace

void TrafficRatesTest::countersSumOnlyInterfacesThatCount()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString root = tree.path();
    writeInterface(root, "eth0", "up", 1, "100", "200");
    writeInterface(root, "wlan0", "up", 1, "20000000000", "40000000000"); // beyond 32 bits
    writeInterface(root, "eth1", "down", 1, "1000", "1000");
    writeInterface(root, "dormant0", "dormant", 1, "1000", "1000");
    writeInterface(root, "lo", "up", 772, "5000", "5000");
    writeInterface(root, "tun0", "up", 65534, "5000", "5000");
    writeInterface(root, "ipip0", "up", 768, "5000", "5000");
    writeInterface(root, "ip6tnl0", "up", 769, "5000", "5000");
    writeInterface(root, "sit0", "up", 776, "5000", "5000");
    writeInterface(root, "gre0", "up", 778, "5000", "5000");
    writeInterface(root, "ip6gre0", "up", 823, "5000", "5000");
    writeInterface(root, "half", "up", 1, "3000", QByteArray()); // counters unreadable: left out

    quint64 sent = 0;
    quint64 received = 0;
    QVERIFY(NetworkInterfaceCounters::readTotalsFrom(root, &sent, &received));
    QCOMPARE(sent, quint64(20000000100));
    QCOMPARE(received, quint64(40000000200));

    // The machine's own table can be read too.
    QVERIFY(NetworkInterfaceCounters::readTotals(&sent, &received));
}

void TrafficRatesTest::unreadableInterfaceListFails()
{
    quint64 sent = 1;
    quint64 received = 1;
    QVERIFY(!NetworkInterfaceCounters::readTotalsFrom("/nonexistent/class/net", &sent, &received));
}

QTEST_GUILESS_MAIN(TrafficRatesTest)

#include "tst_trafficrates.moc"
