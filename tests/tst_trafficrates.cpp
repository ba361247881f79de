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

// The test edits this state and the fake source reads it through a pointer, so a change shows at
// the next sample. sent and received are running sums, not amounts per sample, and now is a clock
// in milliseconds that moves only when a test moves it.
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
        // Counted before the failure check, so a failing read is still an attempt; on failure both
        // outputs stay untouched.
        ++m_counters->reads;
        if (m_counters->fail)
            return false;
        *sentOctets = m_counters->sent;
        *receivedOctets = m_counters->received;
        return true;
    }

    qint64 clockMilliseconds() override { return m_counters->now; }

private:
    // Not owned: the counters have to outlive the source.
    Counters *m_counters;
};

} // namespace

class TrafficRatesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so no rates or baseline carry over from one
    // test to the next.
    void init();

    void firstSampleOnlyLaysBaseline();
    void ratesAreSmoothed();
    void shorterWindowCountsPerSecond();
    void sumGoingDownOnlyLaysNewBaseline();
    void sampleWithoutElapsedTimeOnlyLaysNewBaseline();
    void failureDropsRatesToZeroOnce();
    void failureWithZeroRatesIsSilent();
    void samplerRunsEverySecond();

    void interfaceCountingRules_data();
    void interfaceCountingRules();
    void bridgedTrafficCountsOnce();
    void unreadableInterfaceListFails();

private:
    std::unique_ptr<SingBoxManager> makeManager();
    // Both deltas are unsigned and can only raise the sums; a test that needs a falling sum edits
    // m_counters itself.
    void sample(quint64 sentDelta, quint64 receivedDelta, qint64 elapsed);

    // Declared before m_manager, so it is destroyed after the manager whose source points at it.
    Counters m_counters;
    std::unique_ptr<SingBoxManager> m_manager;
};

void TrafficRatesTest::init()
{
    // The counters are reset before the manager is built because its constructor already reads
    // them. The sums start well above zero, so a manager that took its first totals for traffic
    // would show a rate at once.
    m_counters = Counters{5'000'000, 9'000'000, 10'000, false, 0};
    m_manager = std::make_unique<SingBoxManager>(std::make_unique<FakeCounterSource>(&m_counters));
}

// Moves the sums and the clock first and then takes one sample directly, without waiting for the
// manager's timer. One call therefore stands for exactly one measuring window of the given length.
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
    // The spy is attached after construction, so it counts only what follows the baseline.
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    sample(0, 0, 1000);
    // A measured window without traffic is still announced, although both rates stay at zero.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 0.0);
}

void TrafficRatesTest::ratesAreSmoothed()
{
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    // The new window weighs 0.65 and the old rate 0.35: 1,000,000 bytes in one second on top of a
    // rate of 0 give 650,000.
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650000.0);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 0.0);
    // The same traffic again gives 0.65 * 1,000,000 + 0.35 * 650,000 = 877,500, closer to the true
    // rate but not there yet.
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 877500.0);
    // The directions are averaged apart: the idle upload decays to 307,125 while the download
    // makes its first step, 0.65 * 2,000,000.
    sample(0, 2'000'000, 1000);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 877500.0 * 0.35);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 1'300'000.0);
}

void TrafficRatesTest::shorterWindowCountsPerSecond()
{
    // Half a second is scaled to a full one before smoothing: 500,000 bytes become 1,000,000 per
    // second and then 650,000, and 250,000 bytes become 325,000.
    sample(500'000, 250'000, 500);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 1'000'000.0 * 0.65);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 500'000.0 * 0.65);
}

void TrafficRatesTest::sumGoingDownOnlyLaysNewBaseline()
{
    // Brings both rates to 650,000, so that a skipped sample can be told from one that resets
    // them.
    sample(1'000'000, 1'000'000, 1000);
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    // An interface went away (or a counter wrapped): the sent sum drops.
    m_counters.sent -= 3'000'000;
    // The received sum rises by 500,000 here, yet neither rate may move: one falling sum discards
    // the whole sample. The sums are unsigned, so a plain difference would wrap to a huge rate.
    sample(0, 500'000, 1000);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650000.0);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 650000.0);
    // The next difference is taken from the new, lower sums.
    sample(100'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    // The sent sum fell from 6,000,000 to 3,000,000 and now stands at 3,100,000. The difference of
    // 100,000 gives 65,000 + 227,500 = 292,500, while the idle download decays to 227,500.
    QCOMPARE(m_manager->uploadBytesPerSecond(), 100'000 * 0.65 + 650000.0 * 0.35);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 650000.0 * 0.35);
}

void TrafficRatesTest::sampleWithoutElapsedTimeOnlyLaysNewBaseline()
{
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    // The clock stands still, so there is no time to divide by and no rate to announce.
    sample(1'000'000, 0, 0);
    QCOMPARE(changed.count(), 0);
    sample(1'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    // The million bytes of the skipped sample are dropped, not carried over: only the last 1,000
    // count, giving 650. Carried over they would give 650,650.
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650.0);
}

void TrafficRatesTest::failureDropsRatesToZeroOnce()
{
    // Non-zero rates are needed first, since the failure is announced only when it changes
    // something.
    sample(1'000'000, 2'000'000, 1000);
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    m_counters.fail = true;
    // The rates fall straight to zero instead of decaying by 0.35, and that change is announced.
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 0.0);
    QCOMPARE(m_manager->downloadBytesPerSecond(), 0.0);
    // Further failures find the rates already at zero and stay silent.
    sample(0, 0, 1000);
    sample(0, 0, 1000);
    QCOMPARE(changed.count(), 1);

    // Back again: the first good sample only lays a new baseline.
    m_counters.fail = false;
    // The sums have grown by 8,000,000 since the last good sample. The failure must have discarded
    // the old baseline, or this would show up as one large burst.
    sample(7'000'000, 0, 1000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->uploadBytesPerSecond(), 0.0);
    sample(1'000'000, 0, 1000);
    QCOMPARE(changed.count(), 2);
    // Smoothing starts again from zero, so the result is 650,000 as in a fresh manager.
    QCOMPARE(m_manager->uploadBytesPerSecond(), 650000.0);
}

void TrafficRatesTest::failureWithZeroRatesIsSilent()
{
    // Both rates are still zero after construction, so a failure changes nothing; compare the
    // successful sample without traffic, which does signal.
    QSignalSpy changed(m_manager.get(), &SingBoxManager::networkStatsChanged);
    m_counters.fail = true;
    sample(0, 0, 1000);
    QCOMPARE(changed.count(), 0);
}

void TrafficRatesTest::samplerRunsEverySecond()
{
    // The macro runs the event loop while it waits, which lets the manager's timer fire. One read
    // comes from the constructor, so two timed ones are needed, about two seconds' worth; the
    // limit of five leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(m_counters.reads >= 3, 5000);
}

namespace {

// One entry of a fixture laid out like /sys/class/net.
struct FakeInterface {
    // The defaults describe an interface that counts, so a test case changes only the property it
    // is about.
    QString name;
    QByteArray flags = "0x1003"; // up, broadcast, multicast
    QByteArray carrier = "1";    // null: unreadable, as while the interface is down
    int type = 1;                // Ethernet
    QByteArray tx = "100";
    QByteArray rx = "200";
    QStringList markers;         // further entries: "brport", "bridge", "tun_flags"
};

void writeInterface(const QString &root, const FakeInterface &interface)
{
    const QString folder = root + '/' + interface.name;
    // Creates the interface's own folder as well, so it has to come before the files are written.
    QDir().mkpath(folder + "/statistics");
    // Null content leaves the file out, which is how a case makes an attribute unreadable. The
    // newline is added because sysfs attributes end with one.
    const auto write = [&](const QString &relative, const QByteArray &content) {
        if (content.isNull())
            return;
        QFile file(folder + '/' + relative);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content + '\n');
    };
    write("flags", interface.flags);
    write("carrier", interface.carrier);
    write("type", QByteArray::number(interface.type));
    write("statistics/tx_bytes", interface.tx);
    write("statistics/rx_bytes", interface.rx);
    // tun_flags is a file with a value, while the other markers become folders whose mere presence
    // counts.
    for (const QString &marker : interface.markers) {
        if (marker == QLatin1String("tun_flags"))
            write(marker, "0x1002");
        else
            QDir().mkpath(folder + '/' + marker);
    }
}

FakeInterface ethernet(const QString &name, const QByteArray &tx, const QByteArray &rx)
{
    FakeInterface interface;
    interface.name = name;
    interface.tx = tx;
    interface.rx = rx;
    return interface;
}

} // namespace

// Lets the struct pass through the data table's addColumn and QFETCH. The macro has to stand
// outside the namespace and before the first use.
Q_DECLARE_METATYPE(FakeInterface)

void TrafficRatesTest::interfaceCountingRules_data()
{
    // Each row holds one interface and whether its octets belong in the totals.
    QTest::addColumn<FakeInterface>("interface");
    QTest::addColumn<bool>("counts");

    FakeInterface plain = ethernet("eth1", "1000", "3000");
    QTest::newRow("up with a carrier") << plain << true;
    FakeInterface ppp = ethernet("ppp0", "1000", "3000");
    ppp.flags = "0x10d1"; // up, point-to-point, running, no ARP; operstate "unknown"
    ppp.type = 512;
    QTest::newRow("PPP link") << ppp << true;
    FakeInterface big = ethernet("wlan0", "20000000000", "40000000000"); // beyond 32 bits
    QTest::newRow("64-bit counters") << big << true;
    FakeInterface down = plain;
    // The usual 0x1003 without its lowest bit, which means up.
    down.flags = "0x1002";
    down.carrier = QByteArray();
    QTest::newRow("administratively down") << down << false;
    FakeInterface noCarrier = plain;
    noCarrier.carrier = "0";
    QTest::newRow("up without a carrier") << noCarrier << false;
    FakeInterface loopback = ethernet("lo", "1000", "3000");
    // Up (0x1) and loopback (0x8).
    loopback.flags = "0x9";
    loopback.type = 772;
    QTest::newRow("loopback") << loopback << false;
    FakeInterface loopbackFlag = plain;
    // The type stays Ethernet here, so the loopback flag alone has to exclude the interface.
    loopbackFlag.flags = "0x1009";
    QTest::newRow("loopback flag on another type") << loopbackFlag << false;
    // These keep the flags and carrier of an interface that counts, so only the type number can
    // exclude them. What they carry also passes through a real link and would be counted twice.
    for (const auto &[name, type] : {std::pair{"tun-type", 65534}, {"ipip", 768}, {"ip6tnl", 769}, {"sit", 776},
                                     {"gre", 778}, {"ip6gre", 823}}) {
        FakeInterface tunnel = ethernet(QString::fromLatin1(name), "1000", "3000");
        tunnel.type = type;
        QTest::newRow(name) << tunnel << false;
    }
    // The name reads like a Wi-Fi adapter and must not make it count.
    FakeInterface ourTun = ethernet("Microsoft-Wi-Fi", "1000", "3000");
    ourTun.flags = "0x10d1";
    ourTun.type = 65534;
    ourTun.markers = {"tun_flags"};
    QTest::newRow("the engine's TUN") << ourTun << false;
    // A TAP device has the Ethernet type, so only tun_flags tells it from a real card.
    FakeInterface tap = plain;
    tap.markers = {"tun_flags"};
    QTest::newRow("TAP device") << tap << false;
    FakeInterface port = plain;
    port.markers = {"brport"};
    QTest::newRow("bridge port") << port << false;
    FakeInterface bridge = plain;
    bridge.markers = {"bridge"};
    QTest::newRow("bridge") << bridge << true;
    // The sent counter is readable but the received one is not; the interface must then add
    // nothing, not half of its traffic.
    FakeInterface half = plain;
    half.rx = QByteArray();
    QTest::newRow("counters unreadable") << half << false;
    FakeInterface noFlags = plain;
    noFlags.flags = QByteArray();
    QTest::newRow("flags unreadable") << noFlags << false;
}

// Each case beside an interface that always counts (100 sent, 200 received).
void TrafficRatesTest::interfaceCountingRules()
{
    QFETCH(FakeInterface, interface);
    QFETCH(bool, counts);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    // No row may be named eth0, or its files would overwrite these.
    writeInterface(tree.path(), ethernet("eth0", "100", "200"));
    writeInterface(tree.path(), interface);

    quint64 sent = 0;
    quint64 received = 0;
    // Reading succeeds even in the rows with unreadable attributes: such an interface is skipped
    // and does not fail the whole sum.
    QVERIFY(NetworkInterfaceCounters::readTotalsFrom(tree.path(), &sent, &received));
    // A counting row with 1000 and 3000 gives 1100 and 3200; any other leaves 100 and 200.
    QCOMPARE(sent, 100 + (counts ? interface.tx.toULongLong() : 0));
    QCOMPARE(received, 200 + (counts ? interface.rx.toULongLong() : 0));
}

// A bridge with two ports, a Wi-Fi link and the engine's TUN: the
// bridged traffic once, the Wi-Fi link's, nothing of the TUN's.
void TrafficRatesTest::bridgedTrafficCountsOnce()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    FakeInterface bridge = ethernet("br0", "5000", "7000");
    bridge.markers = {"bridge"};
    FakeInterface first = ethernet("eth0", "3000", "4000");
    first.markers = {"brport"};
    FakeInterface second = ethernet("eth1", "2000", "3000");
    second.markers = {"brport"};
    FakeInterface tun = ethernet("Microsoft-Wi-Fi", "900", "900");
    tun.type = 65534;
    tun.markers = {"tun_flags"};
    for (const FakeInterface &interface : {bridge, first, second, ethernet("wlan0", "10", "20"), tun})
        writeInterface(tree.path(), interface);

    quint64 sent = 0;
    quint64 received = 0;
    QVERIFY(NetworkInterfaceCounters::readTotalsFrom(tree.path(), &sent, &received));
    // 5000 from the bridge and 10 from the Wi-Fi link. The ports' 3000 + 2000 are the same octets
    // seen again and would make it 10010.
    QCOMPARE(sent, quint64(5010));
    QCOMPARE(received, quint64(7020));

    // The machine's own table can be read too.
    QVERIFY(NetworkInterfaceCounters::readTotals(&sent, &received));
}

void TrafficRatesTest::unreadableInterfaceListFails()
{
    quint64 sent = 1;
    quint64 received = 1;
    // Only the returned false is checked, which sets a missing list apart from one whose sums are
    // zero.
    QVERIFY(!NetworkInterfaceCounters::readTotalsFrom("/nonexistent/class/net", &sent, &received));
}

// The sampler's timer needs an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TrafficRatesTest)

#include "tst_trafficrates.moc"
