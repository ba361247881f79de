// The device watch on its own, on a TUN device of a network namespace of our
// own: what happens to a device while it is brought up is no loss.

#include "platform/NetworkDeviceWatch.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

const QString device = QStringLiteral("vessin-watch0");

} // namespace

class NetworkDeviceWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bringingUpIsNoLoss();

private:
    QList<NetworkDeviceWatch::Loss> m_losses;
};

void NetworkDeviceWatchTest::init()
{
    if (!PrivateNetwork::active())
        QSKIP(qPrintable(QStringLiteral("needs a network namespace of its own: ") + PrivateNetwork::unavailableReason()));
    m_losses.clear();
    QVERIFY(PrivateNetwork::runIp({"tuntap", "add", "dev", device, "mode", "tun"}));
}

void NetworkDeviceWatchTest::cleanup()
{
    if (PrivateNetwork::active())
        PrivateNetwork::runIp({"link", "delete", device});
}

// Watched from before it is up, the device goes through what the engine does
// to it (its address set and its mask changed, which removes and adds the
// address, its MTU set, up), then gets and loses a second address: none of it
// counts. Set down once it was up, it is lost.
void NetworkDeviceWatchTest::bringingUpIsNoLoss()
{
    NetworkDeviceWatch watch;
    QCOMPARE(watch.start(device, [this](NetworkDeviceWatch::Loss loss) { m_losses << loss; }),
             NetworkDeviceWatch::Start::Watching);
    const QList<QStringList> bringUp{
        {"address", "add", "172.19.0.1/32", "dev", device},
        {"address", "delete", "172.19.0.1/32", "dev", device},
        {"address", "add", "172.19.0.1/30", "dev", device},
        {"link", "set", device, "mtu", "9000"},
        {"link", "set", device, "up"},
        {"address", "add", "10.77.0.1/24", "dev", device},
        {"address", "delete", "10.77.0.1/24", "dev", device},
    };
    for (const QStringList &step : bringUp)
        QVERIFY(PrivateNetwork::runIp(step));
    QTest::qWait(NetworkDeviceWatch::settleMilliseconds + 300);
    QCOMPARE(m_losses, QList<NetworkDeviceWatch::Loss>());
    QVERIFY(watch.isWatching());

    QVERIFY(PrivateNetwork::runIp({"link", "set", device, "down"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_losses, QList<NetworkDeviceWatch::Loss>{NetworkDeviceWatch::Loss::Down}, 5000);
    QVERIFY(!watch.isWatching());
}

PRIVATE_NETWORK_TEST_MAIN(NetworkDeviceWatchTest)

#include "tst_networkdevicewatch.moc"
