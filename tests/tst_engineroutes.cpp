// Game routes: the address parsing, the route layer's command lines with a
// stand-in "ip", and the real routing table of a network namespace of our own
// while the engine stand-in holds its TUN device.

#include "engine/SingBoxManager.h"
#include "platform/RouteCommand.h"
#include "support/EngineTestKit.h"
#include "support/PrivateNetwork.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace EngineTestKit;

namespace {

const QString gateway = QStringLiteral("172.19.0.1");

} // namespace

class EngineRoutesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parseRouteEntry_data();
    void parseRouteEntry();
    void parseRouteEntryNeedsAnEntry();
    void routeArgumentsMapToIproute2_data();
    void routeArgumentsMapToIproute2();

    void sameNetworkIsAddedOnce();
    void emptyListAddsNothing();
    void failingAddRollsBackInReverseOrder_data();
    void failingAddRollsBackInReverseOrder();
    void invalidElementRollsBackEarlierRoutes();
    void failingDeleteIsLoggedAndRemovalGoesOn();
    void leftoverRoutesAreRemovedFirst();
    void hangingCommandIsKilled();
    void missingRouteProgramFailsToStart();
    void engineEndingDuringRouteSetupFailsTheStart();

    void namespaceTableHoldsExactlyTheGameNetworks();
    void namespaceRoutesGoWhenEngineEnds();
    void namespaceRoutesGoAtShutdown();
    void namespaceFailingAddLeavesNoRoute();
    void namespaceCancelDuringFirstAddRemovesIt();

private:
    std::unique_ptr<SingBoxManager> makeManager() const { return m_workspace.makeManager(); }
    QStringList ipCalls() const { return readLines(m_workspace.ipRecordPath()); }
    QSet<QString> gatewayRoutes() const;

    EngineWorkspace m_workspace;
    QString m_realIp;
};

void EngineRoutesTest::initTestCase()
{
    QVERIFY(m_workspace.isValid());
    m_realIp = QStandardPaths::findExecutable(QStringLiteral("ip"));
    prependToPath(writeFakeIp(m_workspace.filePath(QStringLiteral("fake-ip"))));
    PrivateNetwork::keepEngineOffTheMachine();
    if (!PrivateNetwork::active())
        qInfo("routing table tests will be skipped: %s", qPrintable(PrivateNetwork::unavailableReason()));
}

void EngineRoutesTest::init()
{
    m_workspace.beginTest(EngineWorkspace::IpCalls::Recorded);
}

void EngineRoutesTest::cleanup()
{
    QVERIFY2(waitForEnginesGone(m_workspace.recordPath()), "an engine process outlived its test");
    if (PrivateNetwork::active())
        QCOMPARE(gatewayRoutes(), QSet<QString>());
}

// Skips the calling test where the machine's own table would be at stake;
// otherwise lets every route call through to the real program.
#define REQUIRE_NAMESPACE()                                                                                    \
    do {                                                                                                       \
        if (!PrivateNetwork::active())                                                                         \
            QSKIP(qPrintable(QStringLiteral("needs a network namespace of its own: ")                        \
                             + PrivateNetwork::unavailableReason()));                                          \
        qputenv("FAKE_IP_REAL", m_realIp.toLocal8Bit());                                                       \
    } while (false)

// The routes through the TUN gateway in the namespace's main table.
QSet<QString> EngineRoutesTest::gatewayRoutes() const
{
    QProcess ip;
    ip.start(m_realIp, {"-4", "route", "show"});
    if (!ip.waitForFinished(5000))
        return {QStringLiteral("<ip route show did not finish>")};
    QSet<QString> routes;
    for (const QString &line : QString::fromLocal8Bit(ip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.contains(QStringLiteral(" via ")))
            routes.insert(line.simplified());
    }
    return routes;
}

// ---- parsing ----

void EngineRoutesTest::parseRouteEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("error");

    QTest::newRow("bare address is its /16") << "203.0.113.7" << true << "203.0.0.0" << "255.255.0.0" << "";
    QTest::newRow("/24") << "203.0.113.7/24" << true << "203.0.113.0" << "255.255.255.0" << "";
    QTest::newRow("/32") << "203.0.113.7/32" << true << "203.0.113.7" << "255.255.255.255" << "";
    QTest::newRow("/0") << "203.0.113.7/0" << true << "0.0.0.0" << "0.0.0.0" << "";
    QTest::newRow("/1") << "203.0.113.7/1" << true << "128.0.0.0" << "128.0.0.0" << "";
    QTest::newRow("/23") << "203.0.113.7/23" << true << "203.0.112.0" << "255.255.254.0" << "";
    QTest::newRow("blanks everywhere") << "  203.0.113.7 / 24 \t" << true << "203.0.113.0" << "255.255.255.0" << "";
    QTest::newRow("signed prefix") << "10.20.30.40/+8" << true << "10.0.0.0" << "255.0.0.0" << "";
    QTest::newRow("prefix 33") << " 203.0.113.7/33 " << false << "" << ""
                               << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/33");
    QTest::newRow("empty prefix") << "203.0.113.7/" << false << "" << ""
                                  << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/");
    QTest::newRow("prefix of letters") << "203.0.113.7/ab" << false << "" << ""
                                       << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/ab");
    QTest::newRow("negative prefix") << "203.0.113.7/-1" << false << "" << ""
                                     << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/-1");
    QTest::newRow("second slash") << "203.0.113.7/24/8" << false << "" << ""
                                  << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/24/8");
    QTest::newRow("IPv6 address") << "2001:db8::1" << false << "" << ""
                                  << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：2001:db8::1");
    QTest::newRow("IPv6 network") << "2001:db8::/32" << false << "" << ""
                                  << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：2001:db8::/32");
    QTest::newRow("host name") << "game.example.com" << false << "" << ""
                               << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：game.example.com");
    QTest::newRow("octet out of range") << "203.0.113.300" << false << "" << ""
                                        << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：203.0.113.300");
    QTest::newRow("blank") << "   " << false << "" << "" << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：");
    QTest::newRow("leading zeros are decimal") << "010.001.002.003/32" << true << "10.1.2.3" << "255.255.255.255" << "";
    QTest::newRow("short form") << "10" << false << "" << "" << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：10");
    QTest::newRow("three parts") << "1.2.3/24" << false << "" << ""
                                 << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：1.2.3/24");
    QTest::newRow("hex part") << "0x7f.1.2.3" << false << "" << ""
                              << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：0x7f.1.2.3");
    QTest::newRow("five parts") << "1.2.3.4.5" << false << "" << ""
                                << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：1.2.3.4.5");
    QTest::newRow("sign in a part") << "1.+2.3.4" << false << "" << ""
                                    << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：1.+2.3.4");
}

void EngineRoutesTest::parseRouteEntry()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, destination);
    QFETCH(QString, mask);
    QFETCH(QString, error);

    SingBoxManager::RouteEntry entry;
    QString message;
    QCOMPARE(SingBoxManager::parseRouteEntry(text, &entry, &message), ok);
    QCOMPARE(message, error);
    if (ok) {
        QCOMPARE(entry.destination, destination);
        QCOMPARE(entry.mask, mask);
    }
    // The message is optional.
    QCOMPARE(SingBoxManager::parseRouteEntry(text, &entry), ok);
}

void EngineRoutesTest::parseRouteEntryNeedsAnEntry()
{
    QString message = QStringLiteral("untouched");
    QVERIFY(!SingBoxManager::parseRouteEntry("203.0.113.7", nullptr, &message));
    QCOMPARE(message, QStringLiteral("untouched"));
}

void EngineRoutesTest::routeArgumentsMapToIproute2_data()
{
    QTest::addColumn<QStringList>("routeArguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("ipArguments");
    QTest::newRow("add") << QStringList{"add", "-p", "203.0.0.0", "mask", "255.255.0.0", "172.19.0.1"} << true
                         << QStringList{"route", "replace", "203.0.0.0/16", "via", "172.19.0.1"};
    QTest::newRow("add default") << QStringList{"add", "-p", "0.0.0.0", "mask", "0.0.0.0", "172.19.0.1"} << true
                                 << QStringList{"route", "replace", "0.0.0.0/0", "via", "172.19.0.1"};
    QTest::newRow("delete") << QStringList{"delete", "192.0.2.5", "mask", "255.255.255.255"} << true
                            << QStringList{"route", "delete", "192.0.2.5/32"};
    QTest::newRow("mask with a hole") << QStringList{"delete", "10.0.0.0", "mask", "255.0.255.0"} << false
                                      << QStringList();
    QTest::newRow("gateway that is no address")
        << QStringList{"add", "-p", "10.0.0.0", "mask", "255.0.0.0", "172.19.0.1 dev lo"} << false << QStringList();
    QTest::newRow("empty gateway") << QStringList{"add", "-p", "10.0.0.0", "mask", "255.0.0.0", ""} << false
                                   << QStringList();
    QTest::newRow("option in place of an address") << QStringList{"delete", "-4", "mask", "255.0.0.0"} << false
                                                   << QStringList();
    QTest::newRow("unknown operation") << QStringList{"flush", "all"} << false << QStringList();
}

void EngineRoutesTest::routeArgumentsMapToIproute2()
{
    QFETCH(QStringList, routeArguments);
    QFETCH(bool, ok);
    QFETCH(QStringList, ipArguments);
    QStringList mapped;
    QCOMPARE(RouteCommand::systemArguments(routeArguments, &mapped), ok);
    if (ok)
        QCOMPARE(mapped, ipArguments);
}

// ---- installation with a stand-in "ip" ----

void EngineRoutesTest::sameNetworkIsAddedOnce()
{
    SingBoxManager manager;
    QString error;
    QVERIFY(manager.installRoutes({"203.0.113.7", "203.0.113.9", "", "  "}, gateway, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(ipCalls(), QStringList({"route replace 203.0.0.0/16 via 172.19.0.1"}));
    manager.removeRoutes();
    QCOMPARE(ipCalls(), QStringList({"route replace 203.0.0.0/16 via 172.19.0.1", "route delete 203.0.0.0/16"}));
    manager.removeRoutes();
    QCOMPARE(ipCalls().size(), 2);
}

void EngineRoutesTest::emptyListAddsNothing()
{
    SingBoxManager manager;
    QVERIFY(manager.installRoutes({}, gateway));
    QVERIFY(manager.installRoutes({"", " "}, gateway));
    QVERIFY(ipCalls().isEmpty());
}

void EngineRoutesTest::failingAddRollsBackInReverseOrder_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("error output") << "RTNETLINK answers: File exists" << "2"
                                  << QStringLiteral("添加游戏路由失败：RTNETLINK answers: File exists → 172.19.0.1")
                                  << "RTNETLINK answers: File exists";
    QTest::newRow("exit code only") << "" << "1"
                                    << QStringLiteral("添加游戏路由失败：route 命令返回代码 1 → 172.19.0.1")
                                    << "<empty>";
}

void EngineRoutesTest::failingAddRollsBackInReverseOrder()
{
    QFETCH(QString, output);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    qputenv("FAKE_IP_FAIL_ON", "replace 192.0.2.0/24");
    qputenv("FAKE_IP_FAIL_OUTPUT", output.toUtf8());
    qputenv("FAKE_IP_FAIL_CODE", code.toUtf8());

    SingBoxManager manager;
    QString error;
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("[Route] 添加失败 ip=192.0.2.9/24 destination=192.0.2.0 "
                                                   "mask=255.255.255.0 output=")
                                    + logged));
    QVERIFY(!manager.installRoutes({"203.0.113.7", "198.51.100.0/24", "192.0.2.9/24", "10.0.0.1"}, gateway, &error));
    QCOMPARE(error, message);
    QCOMPARE(ipCalls(), QStringList({"route replace 203.0.0.0/16 via 172.19.0.1",
                                     "route replace 198.51.100.0/24 via 172.19.0.1",
                                     "route replace 192.0.2.0/24 via 172.19.0.1", "route delete 198.51.100.0/24",
                                     "route delete 203.0.0.0/16"}));
    // Nothing is left recorded.
    manager.removeRoutes();
    QCOMPARE(ipCalls().size(), 5);
}

void EngineRoutesTest::invalidElementRollsBackEarlierRoutes()
{
    SingBoxManager manager;
    QString error;
    QVERIFY(!manager.installRoutes({"203.0.113.7", "198.51.100.0/24", "2001:db8::1", "10.0.0.1"}, gateway, &error));
    QCOMPARE(error, QStringLiteral("游戏 IP 不是有效的 IPv4 地址：2001:db8::1"));
    QCOMPARE(ipCalls(), QStringList({"route replace 203.0.0.0/16 via 172.19.0.1",
                                     "route replace 198.51.100.0/24 via 172.19.0.1", "route delete 198.51.100.0/24",
                                     "route delete 203.0.0.0/16"}));
}

void EngineRoutesTest::failingDeleteIsLoggedAndRemovalGoesOn()
{
    SingBoxManager manager;
    QVERIFY(manager.installRoutes({"203.0.113.7", "198.51.100.0/24", "192.0.2.1/32"}, gateway));
    qputenv("FAKE_IP_FAIL_ON", "delete 198.51.100.0/24");
    qputenv("FAKE_IP_FAIL_OUTPUT", "RTNETLINK answers: No such process");
    QTest::ignoreMessage(QtWarningMsg, "[Route] 删除失败 destination=198.51.100.0 mask=255.255.255.0 output=RTNETLINK "
                                       "answers: No such process");
    manager.removeRoutes();
    QCOMPARE(ipCalls().mid(3), QStringList({"route delete 192.0.2.1/32", "route delete 198.51.100.0/24",
                                            "route delete 203.0.0.0/16"}));
    manager.removeRoutes();
    QCOMPARE(ipCalls().size(), 6);
}

void EngineRoutesTest::leftoverRoutesAreRemovedFirst()
{
    SingBoxManager manager;
    QVERIFY(manager.installRoutes({"203.0.113.7"}, gateway));
    QVERIFY(manager.installRoutes({"198.51.100.7/24"}, gateway));
    QCOMPARE(ipCalls(), QStringList({"route replace 203.0.0.0/16 via 172.19.0.1", "route delete 203.0.0.0/16",
                                     "route replace 198.51.100.0/24 via 172.19.0.1"}));
    manager.removeRoutes();
}

void EngineRoutesTest::hangingCommandIsKilled()
{
    qputenv("FAKE_IP_HANG_ON", "replace");
    SingBoxManager manager;
    QString error;
    QVERIFY(!manager.installRoutes({"203.0.113.7"}, gateway, &error));
    QCOMPARE(error, QStringLiteral("添加游戏路由失败：route 命令执行超时 → 172.19.0.1"));
}

void EngineRoutesTest::missingRouteProgramFailsToStart()
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_workspace.filePath("empty-folder").toLocal8Bit());
    QString output = QStringLiteral("untouched");
    QString error;
    const bool ok = SingBoxManager::runRouteCommand({"delete", "203.0.0.0", "mask", "255.255.0.0"}, &output, &error);
    qputenv("PATH", path);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QCOMPARE(output, QStringLiteral("untouched"));
}

void EngineRoutesTest::engineEndingDuringRouteSetupFailsTheStart()
{
    // The engine ends while the (slow) route command still runs.
    qputenv("FAKE_ENGINE_MODE", "run:exit-after-ready:50");
    qputenv("FAKE_IP_SLOW_ON", "replace");
    qputenv("FAKE_IP_SLOW", "1");
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("startFailed"), 1, 15000);
    QCOMPARE(log.failures.first(), QStringLiteral("vessin-server 在线路准备期间已退出"));
    QCOMPARE(log.count("started"), 0);
    QVERIFY(!manager->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isStarting(), 5000);
    QVERIFY(ipCalls().last().startsWith(QStringLiteral("route delete 203.0.0.0/16")));
}

// ---- the real table, inside the namespace ----

void EngineRoutesTest::namespaceTableHoldsExactlyTheGameNetworks()
{
    REQUIRE_NAMESPACE();
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "203.0.113.9", "", "198.51.100.77/24", " 192.0.2.5 / 32 ",
                             "10.20.30.40/8", "203.0.113.200/16"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(gatewayRoutes(), QSet<QString>({"203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi",
                                             "198.51.100.0/24 via 172.19.0.1 dev Microsoft-Wi-Fi",
                                             "192.0.2.5 via 172.19.0.1 dev Microsoft-Wi-Fi",
                                             "10.0.0.0/8 via 172.19.0.1 dev Microsoft-Wi-Fi"}));

    manager->stop();
    // The routes go with the stop request, before the engine has ended.
    QTRY_COMPARE_WITH_TIMEOUT(gatewayRoutes(), QSet<QString>(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

void EngineRoutesTest::namespaceRoutesGoWhenEngineEnds()
{
    REQUIRE_NAMESPACE();
    qputenv("FAKE_ENGINE_MODE", "exit-after-ready:800");
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "198.51.100.77/24"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(gatewayRoutes().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    QCOMPARE(gatewayRoutes(), QSet<QString>());
    QCOMPARE(ipCalls().mid(2), QStringList({"route delete 198.51.100.0/24", "route delete 203.0.0.0/16"}));
}

void EngineRoutesTest::namespaceRoutesGoAtShutdown()
{
    REQUIRE_NAMESPACE();
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "198.51.100.77/24"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(gatewayRoutes().size(), 2);
    manager->shutdown();
    QCOMPARE(gatewayRoutes(), QSet<QString>());
    QVERIFY(!manager->isRunning());
}

void EngineRoutesTest::namespaceFailingAddLeavesNoRoute()
{
    REQUIRE_NAMESPACE();
    qputenv("FAKE_IP_FAIL_ON", "replace 192.0.2.5/32");
    qputenv("FAKE_IP_FAIL_OUTPUT", "RTNETLINK answers: Network is unreachable");
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "198.51.100.77/24", "192.0.2.5/32"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QTest::ignoreMessage(QtWarningMsg, "[Route] 添加失败 ip=192.0.2.5/32 destination=192.0.2.5 mask=255.255.255.255 "
                                       "output=RTNETLINK answers: Network is unreachable");
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QCOMPARE(log.failures.first(),
             QStringLiteral("添加游戏路由失败：RTNETLINK answers: Network is unreachable → 172.19.0.1"));
    QCOMPARE(manager->lastError(), log.failures.first());
    QCOMPARE(log.sequence, QStringList({"starting:true", "starting:false", "lastError", "startFailed"}));
    QCOMPARE(gatewayRoutes(), QSet<QString>());
    QCOMPARE(ipCalls(), QStringList({"route replace 203.0.0.0/16 via 172.19.0.1",
                                     "route replace 198.51.100.0/24 via 172.19.0.1",
                                     "route replace 192.0.2.5/32 via 172.19.0.1", "route delete 198.51.100.0/24",
                                     "route delete 203.0.0.0/16"}));
    // The engine is ended; its exit is no second report.
    QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    QTest::qWait(300);
    QCOMPARE(log.failures.size(), 1);
    QCOMPARE(log.count("stopped"), 0);
}

void EngineRoutesTest::namespaceCancelDuringFirstAddRemovesIt()
{
    REQUIRE_NAMESPACE();
    qputenv("FAKE_IP_SLOW_ON", "replace 203.0.0.0/16");
    qputenv("FAKE_IP_SLOW", "1");
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "198.51.100.77/24", "192.0.2.5/32"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_VERIFY_WITH_TIMEOUT(!ipCalls().isEmpty(), 15000);
    manager->stop();
    QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    QTRY_COMPARE_WITH_TIMEOUT(ipCalls(), QStringList({"route replace 203.0.0.0/16 via 172.19.0.1",
                                                      "route delete 203.0.0.0/16"}),
                              5000);
    QCOMPARE(gatewayRoutes(), QSet<QString>());
    QTest::qWait(300);
    QCOMPARE(log.sequence, QStringList({"starting:true", "starting:false"}));
}

int main(int argc, char *argv[])
{
    PrivateNetwork::enter();
    QCoreApplication app(argc, argv);
    EngineRoutesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engineroutes.moc"
