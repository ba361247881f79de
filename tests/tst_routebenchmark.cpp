// What a start costs per game network: from start() to `running` against the
// engine stand-in with 0, 10, 100 and 1,000 networks, and the route layer's
// installation alone, beside the same number of "ip route" commands run by a
// shell. A measurement, not a check: it runs only with VESSIN_ROUTE_BENCHMARK=1,
// inside a network namespace of its own, and prints its figures.

#include "engine/SingBoxManager.h"
#include "support/EngineTestKit.h"
#include "support/PrivateNetwork.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace EngineTestKit;

namespace {

using PrivateNetwork::runIp;

// With five rounds the sorted middle, index 2, is a figure that was really measured, and one slow
// or fast outlier cannot move it far.
constexpr int rounds = 5;
// 0 has to stay first: perNetworkCost() keeps its median as the base that the later counts
// subtract.
const int networkCounts[] = {0, 10, 100, 1000};

// count distinct /24 networks.
QVariantList gameNetworks(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("10.%1.%2.0/24").arg(i / 256).arg(i % 256);
    return list;
}

// Takes the list by value, so sorting leaves the caller's rounds in their order. An even number of
// values would give the upper of the two middle ones.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

double millisecondsSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The route layer's and the builder's lines, thousands per round, would drown the figures.
QtMessageHandler previousHandler = nullptr;
// Only info messages are dropped; a warning with the same prefix still reaches the handler that
// initTestCase() saved.
void dropProgramLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtInfoMsg && (text.startsWith(QLatin1String("[Route]")) || text.startsWith(QLatin1String("[Config]"))))
        return;
    previousHandler(type, context, text);
}

} // namespace

class RouteBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void perNetworkCost();

private:
    // These three return milliseconds, or -1 when the run failed. perNetworkCost() tells the two
    // apart by the sign.
    double startToRunning(int count);
    double installAlone(int count);
    double shellCommands(int count);

    EngineWorkspace m_workspace;
};

void RouteBenchmark::initTestCase()
{
    // A skip in initTestCase() skips the test functions too, so no interface is created outside a
    // private namespace.
    if (qEnvironmentVariable("VESSIN_ROUTE_BENCHMARK") != QLatin1String("1"))
        QSKIP("a measurement: set VESSIN_ROUTE_BENCHMARK=1 to run it");
    if (!PrivateNetwork::active())
        QSKIP(qPrintable(QStringLiteral("needs a network namespace of its own: ") + PrivateNetwork::unavailableReason()));
    QVERIFY(m_workspace.isValid());
    previousHandler = qInstallMessageHandler(dropProgramLines); // in front of the test runner's own
    QVERIFY(runIp({"link", "add", "bench0", "type", "veth", "peer", "name", "bench1"}));
    QVERIFY(runIp({"address", "add", "10.250.0.1/24", "dev", "bench0"}));
    QVERIFY(runIp({"link", "set", "bench1", "up"}));
    QVERIFY(runIp({"link", "set", "bench0", "up"}));
}

void RouteBenchmark::init()
{
    m_workspace.beginTest();
}

double RouteBenchmark::startToRunning(int count)
{
    SingBoxManager manager; // the system's own route table
    manager.setExecutablePath(standInPath());
    manager.setDataDirectory(m_workspace.filePath(QStringLiteral("data")));
    SignalLog log(&manager);
    manager.setRouteIpList(gameNetworks(count));
    if (!manager.prepareRuntimeConfig(shadowsocksNode()))
        return -1;
    // The clock starts after the configuration is prepared, so the figure covers start() and what
    // follows it.
    QElapsedTimer clock;
    clock.start();
    if (!manager.start())
        return -1;
    // A reported failure ends the wait at once instead of using up the 30 seconds; isRunning()
    // then decides which of the two happened.
    if (!QTest::qWaitFor([&log] { return log.count("started") == 1 || !log.failures.isEmpty(); }, 30000)
        || !manager.isRunning())
        return -1;
    const double elapsed = millisecondsSince(clock);
    manager.stop();
    QTest::qWaitFor([&log] { return log.count("stopped") == 1; }, 10000);
    waitForEnginesGone(m_workspace.recordPath());
    return elapsed;
}

double RouteBenchmark::installAlone(int count)
{
    SingBoxManager manager;
    const QVariantList networks = gameNetworks(count);
    QElapsedTimer clock;
    clock.start();
    const bool installed = manager.installRoutes(networks, QStringLiteral("10.250.0.2"), QStringLiteral("bench0"));
    // Read before removeRoutes(), so the removal is not counted. The removal itself matters to
    // shellCommands(), whose "ip route add" would fail on networks that are still routed.
    const double elapsed = millisecondsSince(clock);
    manager.removeRoutes();
    return installed ? elapsed : -1;
}

double RouteBenchmark::shellCommands(int count)
{
    QFile script(m_workspace.filePath(QStringLiteral("routes.sh")));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    for (const QVariant &network : gameNetworks(count))
        script.write(QStringLiteral("ip route add %1 via 10.250.0.2 dev bench0\n").arg(network.toString()).toUtf8());
    script.close();
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    // With -e the first failing command ends the script with its status; without it only the last
    // command would decide the exit code.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-e"), script.fileName()});
    const bool ran = shell.waitForFinished(120000) && shell.exitCode() == 0;
    const double elapsed = millisecondsSince(clock);
    runIp({"route", "flush", "dev", "bench0", "proto", "boot"});
    return ran ? elapsed : -1;
}

void RouteBenchmark::perNetworkCost()
{
    QList<double> startBase;
    for (int count : networkCounts) {
        QList<double> starts, installs, shells;
        // The three measurements alternate within a round, so a slow phase of the machine touches
        // all of them.
        for (int round = 0; round < rounds; ++round) {
            starts << startToRunning(count);
            installs << installAlone(count);
            shells << shellCommands(count);
            // Stops before a -1 could enter a median.
            QVERIFY(starts.last() >= 0 && installs.last() >= 0 && shells.last() >= 0);
        }
        const double start = median(starts);
        if (count == 0)
            startBase << start;
        // With a base of 20 ms, a start of 70 ms for 1,000 networks gives 0.05 ms per network.
        const double perStart = count ? (start - startBase.first()) / count : 0.0;
        const double install = median(installs);
        const double shell = median(shells);
        qInfo("networks %4d | start to running %8.2f ms (%+.4f ms per network over 0) | route layer alone "
              "%8.3f ms (%.4f ms per network) | shell with ip route add %8.2f ms (%.3f ms per network)",
              count, start, perStart, install, count ? install / count : 0.0, shell, count ? shell / count : 0.0);
    }
}

PRIVATE_NETWORK_TEST_MAIN(RouteBenchmark)

#include "tst_routebenchmark.moc"
