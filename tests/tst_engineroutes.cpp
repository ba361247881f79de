// Game routes: the address parsing, the route layer's arguments and its
// bookkeeping with a recording route table, and the real routing table of a
// network namespace of our own, with routes of "the user" beside ours, while
// the engine stand-in holds its TUN device.

#include "engine/SingBoxManager.h"
#include "engine/SingBoxWorker.h"
#include "platform/NetworkDeviceWatch.h"
#include "platform/RouteRequest.h"
#include "support/EngineTestKit.h"
#include "support/MessageCapture.h"
#include "support/PrivateNetwork.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>

using namespace EngineTestKit;

namespace {

const QString gateway = QStringLiteral("172.19.0.1");
// Exactly 15 characters, the longest interface name Linux accepts. A longer one would be refused
// when the device is created or renamed.
const QString tunDevice = QStringLiteral("Microsoft-Wi-Fi");
// The tail of each recorded add and delete of an installed route. It spells out gateway and
// tunDevice again and must stay in step with both.
const QString viaTun = QStringLiteral(" via 172.19.0.1 dev Microsoft-Wi-Fi");

// The link of "the user" in the namespace: user0 (10.99.0.1/24) with its peer
// user1, and the routes the user has through it, as "ip" shows them: one of the
// same metric and protocol as ours, one of another metric, the default route.
const QString userDevice = QStringLiteral("user0");
// Nothing here assigns this address to the peer. It only has to lie inside user0's /24 for the
// kernel to accept it as a next hop, since the tests look up routes and send no traffic.
const QString userGateway = QStringLiteral("10.99.0.2");
// The kernel adds this route by itself once user0 has its address and is up. It is the whole table
// between tests, and cleanup() compares against it.
const QString userLink = QStringLiteral("10.99.0.0/24 dev user0 proto kernel scope link src 10.99.0.1");
// Each string is used three ways: split into arguments for "ip route add" and "delete", and as the
// line expected back from "ip route show". So it must be spelled as ip prints it. A route added
// without a protocol is shown without one, which is why two of them name none.
const QStringList userRoutes{
    QStringLiteral("default via 10.99.0.2 dev user0"),
    QStringLiteral("203.0.0.0/16 via 10.99.0.2 dev user0 proto static"),
    QStringLiteral("198.51.100.0/24 via 10.99.0.2 dev user0 metric 50"),
};

// Runs ip and returns its trimmed output, error text included. A caller that passes no ok pointer
// accepts failure silently, as cleanup() does for routes a test never added.
QString runIp(const QStringList &arguments, bool *ok = nullptr)
{
    QProcess ip;
    // Merging stderr into the output lets a failed QVERIFY2 print the reason ip gave.
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    // A timeout counts as failure through ok. The QProcess destructor then kills the ip process
    // that is still running.
    const bool finished = ip.waitForFinished(5000);
    if (ok)
        *ok = finished && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    return QString::fromLocal8Bit(ip.readAll()).trimmed();
}

// The namespace's main IPv4 table, line by line as "ip" shows it, in the kernel's order.
QStringList table()
{
    // The order of the lines is kept because the tests compare whole lists, and for two routes to
    // one network it tells which the kernel prefers.
    QStringList lines;
    for (const QString &line : runIp({"-4", "route", "show", "table", "main"}).split('\n', Qt::SkipEmptyParts))
        lines << line.simplified();
    // Each line has been through simplified(), since ip pads its lines with blanks that would
    // break an exact comparison.
    return lines;
}

// The device through which the kernel sends to address.
QString deviceFor(const QString &address)
{
    const QStringList words = runIp({"-4", "route", "get", address}).simplified().split(' ');
    const qsizetype dev = words.indexOf(QStringLiteral("dev"));
    // With no route to the address, ip prints an error without the word "dev" and the result is
    // empty. Tests use that empty string to mean unreachable.
    return dev >= 0 && dev + 1 < words.size() ? words.at(dev + 1) : QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls init() and cleanup()
// around each data row. Tests share m_workspace and, where there is one, the namespace's table, so
// each must hand both back as it found them. Tests of parsing and bookkeeping need no namespace;
// those that touch a kernel table begin with REQUIRE_NAMESPACE().
class EngineRoutesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // for each row.
    void parseRouteEntry_data();
    void parseRouteEntry();
    void parseRouteEntryNeedsAnEntry();
    void routeArgumentsAreChecked_data();
    void routeArgumentsAreChecked();
    void invalidArgumentsNeverReachTheTable();

    void sameNetworkIsAddedOnceInOneSession();
    void emptyListAddsNothing();
    void failingAddRollsBackInReverseOrder_data();
    void failingAddRollsBackInReverseOrder();
    void invalidElementRollsBackEarlierRoutes();
    void failingDeleteIsLoggedAndRemovalGoesOn();
    void routeAlreadyGoneCountsAsRemoved();
    void leftoverRoutesAreRemovedFirst();
    void engineEndingDuringRouteSetupFailsTheStart();

    void kernelTableTakesAndGivesBackOurRoutes();
    void kernelErrorTextFailsTheAdd_data();
    void kernelErrorTextFailsTheAdd();

    void namespaceTableHoldsExactlyTheGameNetworks();
    void namespaceRoutesGoWhenEngineEnds();
    void namespaceRoutesGoAtShutdown();
    void namespaceFailingAddLeavesNoRoute();
    void namespaceCancelDuringFirstAddRemovesIt();
    void userRoutesSurviveTheRun_data();
    void userRoutesSurviveTheRun();
    void defaultNetworkLeavesTheDefaultRoute();
    void routeDeletedDuringTheRunGivesNoWarning();
    void lostTunDeviceEndsTheRunAsAFailure_data();
    void lostTunDeviceEndsTheRunAsAFailure();
    void harmlessDeviceChangesKeepTheRun_data();
    void harmlessDeviceChangesKeepTheRun();
    void routesOfAKilledRunAreRemovedAndNothingElse();
    void startUpLeavesTheRoutesOfARunningEngine();

private:
    std::unique_ptr<SingBoxManager> makeManager() const { return m_workspace.makeManager(); }
    QStringList routeCalls() const { return m_workspace.routeCalls(); }
    void addUserRoutes();
    // A TUN device of our name that outlives the engines attached to it.
    void makePersistentTunDevice();
    // The program's backend in a child process, its engine on the game's
    // networks until the child is killed outright.
    bool runHostUntilStarted(ProgramRun &host, const QString &addresses);
    // Returns false when preparation, start or route setup fails, so callers wrap it in QVERIFY.
    // It leaves the manager running on success, and the caller has to end the run.
    bool startAndWaitUntilRunning(SingBoxManager *manager, SignalLog *log, const QVariantList &ipList);

    // Shared by all tests: it builds the managers, keeps the record of engine processes and holds
    // the recording route table. init() has it begin anew for each test.
    EngineWorkspace m_workspace;
};

// Builds the user's link once for the whole program. A failed check here makes Qt Test skip all
// the tests, because their expected tables start from this link.
void EngineRoutesTest::initTestCase()
{
    QVERIFY(m_workspace.isValid());
    PrivateNetwork::keepEngineOffTheMachine();
    // Returning here is no failure: the tests with a recording table still run, and those that
    // need a kernel table skip themselves.
    if (!PrivateNetwork::active()) {
        qInfo("routing table tests will be skipped: %s", qPrintable(PrivateNetwork::unavailableReason()));
        return;
    }
    bool ok = false;
    // A veth device has carrier only while its peer is up, hence the pair. Without carrier ip
    // would mark the routes "linkdown" and no expected line would match.
    const QString output = runIp({"link", "add", userDevice, "type", "veth", "peer", "name", "user1"}, &ok);
    QVERIFY2(ok, qPrintable(output));
    runIp({"address", "add", "10.99.0.1/24", "dev", userDevice}, &ok);
    QVERIFY(ok);
    runIp({"link", "set", "user1", "up"}, &ok);
    QVERIFY(ok);
    runIp({"link", "set", userDevice, "up"}, &ok);
    QVERIFY(ok);
}

void EngineRoutesTest::init()
{
    m_workspace.beginTest();
}

// Runs after failed and skipped tests as well, so what one test leaves behind is reported under
// its own name and doesn't upset the next.
void EngineRoutesTest::cleanup()
{
    // Comes before the look at the table, because an engine that is still alive would still hold
    // its TUN device and the routes through it.
    QVERIFY2(waitForEnginesGone(m_workspace.recordPath()), "an engine process outlived its test");
    if (!PrivateNetwork::active())
        return;
    // What "the user" added goes; nothing of ours may be left.
    for (const QString &route : userRoutes)
        runIp(QStringList{"route", "delete"} + route.split(' '));
    // Deletions of user routes that were never added fail unnoticed. What counts is this result:
    // just the link route, with nothing left of the TUN device or of routes with our protocol.
    QCOMPARE(table(), QStringList({userLink}));
}

// Skips the calling test where the machine's own table would be at stake;
// otherwise lets every route request through to the namespace's table.
#define REQUIRE_NAMESPACE()                                                                                    \
    do {                                                                                                       \
        if (!PrivateNetwork::active())                                                                         \
            QSKIP(qPrintable(QStringLiteral("needs a network namespace of its own: ")                        \
                             + PrivateNetwork::unavailableReason()));                                          \
        m_workspace.routes().passThrough();                                                                    \
    } while (false)

void EngineRoutesTest::addUserRoutes()
{
    // A QVERIFY2 that fails in here leaves only this helper. The calling test is marked as failed
    // but goes on.
    for (const QString &route : userRoutes) {
        bool ok = false;
        const QString output = runIp(QStringList{"route", "add"} + route.split(' '), &ok);
        QVERIFY2(ok, qPrintable(route + ": " + output));
    }
}

bool EngineRoutesTest::startAndWaitUntilRunning(SingBoxManager *manager, SignalLog *log, const QVariantList &ipList)
{
    // The list is handed over before the start, since the routes are installed as part of starting
    // and "started" is told only after them.
    manager->setRouteIpList(ipList);
    if (!manager->prepareRuntimeConfig(shadowsocksNode()) || !manager->start())
        return false;
    // Stops waiting on the first failure too, so a failed start doesn't use up the 15 seconds.
    // isRunning() then tells the two outcomes apart. Needs a fresh log, as a second "started"
    // would no longer match the count of 1.
    return QTest::qWaitFor([log] { return log->count("started") == 1 || !log->failures.isEmpty(); }, 15000)
           && manager->isRunning();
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
    // Only the top bit is kept: 203 is 11001011 in binary, which leaves 128.
    QTest::newRow("/1") << "203.0.113.7/1" << true << "128.0.0.0" << "128.0.0.0" << "";
    // A mask that ends inside an octet: 113 is 01110001, and with its last bit cleared it becomes
    // 112.
    QTest::newRow("/23") << "203.0.113.7/23" << true << "203.0.112.0" << "255.255.254.0" << "";
    // Blanks are dropped at both ends and around the slash. The error texts below likewise quote
    // the entry without its outer blanks.
    QTest::newRow("blanks everywhere") << "  203.0.113.7 / 24 \t" << true << "203.0.113.0" << "255.255.255.0" << "";
    // A plus sign is accepted in the prefix length but refused in an octet, as the last row shows.
    QTest::newRow("signed prefix") << "10.20.30.40/+8" << true << "10.0.0.0" << "255.0.0.0" << "";
    QTest::newRow("prefix 33") << " 203.0.113.7/33 " << false << "" << ""
                               << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/33");
    QTest::newRow("empty prefix") << "203.0.113.7/" << false << "" << ""
                                  << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/");
    QTest::newRow("prefix of letters") << "203.0.113.7/ab" << false << "" << ""
                                       << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/ab");
    QTest::newRow("negative prefix") << "203.0.113.7/-1" << false << "" << ""
                                     << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/-1");
    // Reported as a bad length, not a bad address: the part before the first slash is a valid
    // address, and "24/8" is no number.
    QTest::newRow("second slash") << "203.0.113.7/24/8" << false << "" << ""
                                  << QStringLiteral("游戏 IP 网段长度无效：203.0.113.7/24/8");
    QTest::newRow("IPv6 address") << "2001:db8::1" << false << "" << ""
                                  << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：2001:db8::1");
    // The length 32 would be valid for IPv4 too, so it is the address part that gets this entry
    // refused.
    QTest::newRow("IPv6 network") << "2001:db8::/32" << false << "" << ""
                                  << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：2001:db8::/32");
    QTest::newRow("host name") << "game.example.com" << false << "" << ""
                               << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：game.example.com");
    QTest::newRow("octet out of range") << "203.0.113.300" << false << "" << ""
                                        << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：203.0.113.300");
    // The message ends at the colon because nothing is left of the entry once trimmed.
    // installRoutes() skips blank entries before they can cause this error.
    QTest::newRow("blank") << "   " << false << "" << "" << QStringLiteral("游戏 IP 不是有效的 IPv4 地址：");
    // "010" is read as 10. C address functions such as inet_aton() take a leading zero as octal
    // and would give 8, which is a different network.
    QTest::newRow("leading zeros are decimal") << "010.001.002.003/32" << true << "10.1.2.3" << "255.255.255.255" << "";
    // inet_aton() would also accept this and read it as 0.0.0.10. Here four decimal parts are
    // required, so a mistyped entry can't turn into a route to somewhere else.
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
    // The expected error is empty in the rows that succeed, so the comparison after this one also
    // proves that success writes no message.
    QCOMPARE(SingBoxManager::parseRouteEntry(text, &entry, &message), ok);
    QCOMPARE(message, error);
    // After a refusal the contents of the entry are not looked at, so callers shouldn't rely on
    // them.
    if (ok) {
        QCOMPARE(entry.destination, destination);
        QCOMPARE(entry.mask, mask);
    }
    // The message is optional.
    QCOMPARE(SingBoxManager::parseRouteEntry(text, &entry), ok);
}

void EngineRoutesTest::parseRouteEntryNeedsAnEntry()
{
    // A null entry is refused although the address is valid, and the message stays as it was. An
    // empty or unchanged message therefore doesn't mean success; the return value does.
    QString message = QStringLiteral("untouched");
    QVERIFY(!SingBoxManager::parseRouteEntry("203.0.113.7", nullptr, &message));
    QCOMPARE(message, QStringLiteral("untouched"));
}

// ---- the route layer's arguments ----

void EngineRoutesTest::routeArgumentsAreChecked_data()
{
    QTest::addColumn<QStringList>("routeArguments");
    QTest::addColumn<QString>("request"); // "" when refused
    QTest::newRow("add") << QStringList{"add", "-p", "203.0.0.0", "mask", "255.255.0.0", "172.19.0.1"}
                         << "add 203.0.0.0/16 via 172.19.0.1";
    // An all-zero mask has no gap in it and is valid as /0, unlike the mask with a hole below.
    QTest::newRow("add default") << QStringList{"add", "-p", "0.0.0.0", "mask", "0.0.0.0", "172.19.0.1"}
                                 << "add 0.0.0.0/0 via 172.19.0.1";
    QTest::newRow("delete") << QStringList{"delete", "192.0.2.5", "mask", "255.255.255.255"} << "delete 192.0.2.5/32";
    QTest::newRow("mask with a hole") << QStringList{"delete", "10.0.0.0", "mask", "255.0.255.0"} << "";
    // Each argument must be one value. Text that adds further words of a route command after the
    // address is refused as a whole.
    QTest::newRow("gateway that is no address")
        << QStringList{"add", "-p", "10.0.0.0", "mask", "255.0.0.0", "172.19.0.1 dev lo"} << "";
    QTest::newRow("empty gateway") << QStringList{"add", "-p", "10.0.0.0", "mask", "255.0.0.0", ""} << "";
    QTest::newRow("short address") << QStringList{"delete", "10", "mask", "255.0.0.0"} << "";
    QTest::newRow("option in place of an address") << QStringList{"delete", "-4", "mask", "255.0.0.0"} << "";
    // The form is fixed: an add needs "-p" and a gateway, a delete takes neither. This row and the
    // next each break one half of that.
    QTest::newRow("add without -p") << QStringList{"add", "203.0.0.0", "mask", "255.255.0.0", "172.19.0.1"} << "";
    QTest::newRow("delete with a gateway")
        << QStringList{"delete", "203.0.0.0", "mask", "255.255.0.0", "172.19.0.1"} << "";
    QTest::newRow("unknown operation") << QStringList{"flush", "all"} << "";
}

void EngineRoutesTest::routeArgumentsAreChecked()
{
    QFETCH(QStringList, routeArguments);
    QFETCH(QString, request);
    RouteRequest read;
    // An empty request stands for refusal, so one column gives both the expected result and the
    // expected text.
    QCOMPARE(RouteRequest::fromArguments(routeArguments, &read), !request.isEmpty());
    if (!request.isEmpty())
        QCOMPARE(read.text(), request);
}

void EngineRoutesTest::invalidArgumentsNeverReachTheTable()
{
    auto manager = makeManager();
    QString error;
    // The check comes before the table is touched: the result is Failed, the error quotes the
    // arguments joined by blanks, and no call is recorded.
    QCOMPARE(manager->runRouteCommand({"delete", "10.0.0.0", "mask", "255.0.255.0"}, &error),
             RouteTable::Result::Failed);
    QCOMPARE(error, QStringLiteral("route 命令参数无效：delete 10.0.0.0 mask 255.0.255.0"));
    QVERIFY(routeCalls().isEmpty());
}

// ---- the bookkeeping, with a recording table ----

void EngineRoutesTest::sameNetworkIsAddedOnceInOneSession()
{
    auto manager = makeManager();
    QString error;
    QVERIFY(manager->installRoutes({"203.0.113.7", "203.0.113.9", "", "  "}, gateway, tunDevice, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(routeCalls(), QStringList({"add 203.0.0.0/16" + viaTun}));
    manager->removeRoutes();
    QCOMPARE(routeCalls(), QStringList({"add 203.0.0.0/16" + viaTun, "delete 203.0.0.0/16" + viaTun}));
    // The first removal has emptied the bookkeeping, so a repeated call does nothing. Several ways
    // of ending a run may therefore each call it.
    manager->removeRoutes();
    QCOMPARE(routeCalls().size(), 2);
    // The add and the later delete belong to the same session of the route table.
    QCOMPARE(m_workspace.routes().sessions(), 1);
}

void EngineRoutesTest::emptyListAddsNothing()
{
    auto manager = makeManager();
    // A list without a usable entry is a success with nothing to do, so a run without game
    // networks can still start.
    QVERIFY(manager->installRoutes({}, gateway, tunDevice));
    QVERIFY(manager->installRoutes({"", " "}, gateway, tunDevice));
    QVERIFY(routeCalls().isEmpty());
}

void EngineRoutesTest::failingAddRollsBackInReverseOrder_data()
{
    QTest::addColumn<QString>("systemError");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("kernel error text") << "File exists"
                                       << QStringLiteral("添加游戏路由失败：File exists → 172.19.0.1") << "File exists";
    QTest::newRow("no error text") << "" << QStringLiteral("添加游戏路由失败：192.0.2.9/24 → 172.19.0.1") << "<empty>";
}

void EngineRoutesTest::failingAddRollsBackInReverseOrder()
{
    QFETCH(QString, systemError);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    m_workspace.routes().failOn("add 192.0.2.0/24", systemError);

    auto manager = makeManager();
    QString error;
    // Has to be set before the call that logs. The test also fails if this line never comes, so
    // the wording of the log is checked as well.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("[Route] 添加失败 ip=192.0.2.9/24 destination=192.0.2.0 "
                                                   "mask=255.255.255.0 output=")
                                    + logged));
    QVERIFY(!manager->installRoutes({"203.0.113.7", "198.51.100.0/24", "192.0.2.9/24", "10.0.0.1"}, gateway,
                                    tunDevice, &error));
    QCOMPARE(error, message);
    // The two routes that went in are deleted, newest first. The one that failed gets no delete:
    // it was never ours, and with "File exists" that delete could hit somebody else's route.
    QCOMPARE(routeCalls(), QStringList({"add 203.0.0.0/16" + viaTun, "add 198.51.100.0/24" + viaTun,
                                        "add 192.0.2.0/24" + viaTun, "delete 198.51.100.0/24" + viaTun,
                                        "delete 203.0.0.0/16" + viaTun}));
    // Nothing is left recorded.
    manager->removeRoutes();
    // Still three adds and two deletes: the rollback has cleared the bookkeeping along with the
    // table.
    QCOMPARE(routeCalls().size(), 5);
}

void EngineRoutesTest::invalidElementRollsBackEarlierRoutes()
{
    auto manager = makeManager();
    QString error;
    // Entries are parsed one at a time as they are added, not all beforehand. Two routes are
    // therefore already in the table when the IPv6 address is met, and they have to be taken out
    // again.
    QVERIFY(!manager->installRoutes({"203.0.113.7", "198.51.100.0/24", "2001:db8::1", "10.0.0.1"}, gateway,
                                    tunDevice, &error));
    QCOMPARE(error, QStringLiteral("游戏 IP 不是有效的 IPv4 地址：2001:db8::1"));
    QCOMPARE(routeCalls(), QStringList({"add 203.0.0.0/16" + viaTun, "add 198.51.100.0/24" + viaTun,
                                        "delete 198.51.100.0/24" + viaTun, "delete 203.0.0.0/16" + viaTun}));
}

void EngineRoutesTest::failingDeleteIsLoggedAndRemovalGoesOn()
{
    auto manager = makeManager();
    QVERIFY(manager->installRoutes({"203.0.113.7", "198.51.100.0/24", "192.0.2.1/32"}, gateway, tunDevice));
    m_workspace.routes().failOn("delete 198.51.100.0/24", "Operation not permitted");
    QTest::ignoreMessage(QtWarningMsg,
                         "[Route] 删除失败 destination=198.51.100.0 mask=255.255.255.0 output=Operation not permitted");
    manager->removeRoutes();
    // mid(3) skips the three adds. The failure of the middle delete doesn't keep the last route
    // from being removed.
    QCOMPARE(routeCalls().mid(3), QStringList({"delete 192.0.2.1/32" + viaTun, "delete 198.51.100.0/24" + viaTun,
                                               "delete 203.0.0.0/16" + viaTun}));
    manager->removeRoutes();
    // A route whose delete failed is dropped from the bookkeeping too and isn't tried again: three
    // adds and three deletes, no seventh call.
    QCOMPARE(routeCalls().size(), 6);
}

void EngineRoutesTest::routeAlreadyGoneCountsAsRemoved()
{
    auto manager = makeManager();
    QVERIFY(manager->installRoutes({"203.0.113.7", "198.51.100.0/24"}, gateway, tunDevice));
    // Makes the table report this network as no longer there, a result of its own beside success
    // and failure.
    m_workspace.routes().goneOn("203.0.0.0/16");
    MessageCapture messages;
    // Finding a route gone is no error, since the goal is reached. It has to be logged below
    // warning level, or this line fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^\\[Route\\]")));
    manager->removeRoutes();
    QCOMPARE(messages.matching("[Route]"),
             QStringList({"[Route] 已删除 destination=198.51.100.0 mask=255.255.255.0",
                          QStringLiteral("[Route] 路由已不在路由表中，视为已删除 destination=203.0.0.0 mask=255.255.0.0")}));
    QCOMPARE(messages.lines(QtInfoMsg).size(), 2);
}

void EngineRoutesTest::leftoverRoutesAreRemovedFirst()
{
    auto manager = makeManager();
    QVERIFY(manager->installRoutes({"203.0.113.7"}, gateway, tunDevice));
    // There is no removeRoutes() in between: the second install deletes what the first one
    // recorded, so two lists never mix in the bookkeeping.
    QVERIFY(manager->installRoutes({"198.51.100.7/24"}, gateway, tunDevice));
    QCOMPARE(routeCalls(), QStringList({"add 203.0.0.0/16" + viaTun, "delete 203.0.0.0/16" + viaTun,
                                        "add 198.51.100.0/24" + viaTun}));
    // Each install opens a session of its own, in contrast to the add and delete of one list,
    // which share one.
    QCOMPARE(m_workspace.routes().sessions(), 2);
    manager->removeRoutes();
}

void EngineRoutesTest::engineEndingDuringRouteSetupFailsTheStart()
{
    // The engine ends while the (slow) route request is still under way.
    qputenv("FAKE_ENGINE_MODE", "run:exit-after-ready:50");
    // The delay keeps the add under way well past the engine's end, so the start has to notice the
    // exit once the add returns, when it would otherwise report success.
    m_workspace.routes().slowOn("add", 1000);
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count("startFailed"), 1, 15000);
    // The start is reported as failed with its own text, and "started" never appears, although the
    // add itself succeeded.
    QCOMPARE(log.failures.first(), QStringLiteral("vessin-server 在线路准备期间已退出"));
    QCOMPARE(log.count("started"), 0);
    QVERIFY(!manager->isRunning());
    // Polled, since the manager may still be clearing up when the failure is told.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isStarting(), 5000);
    // The add was completed after the engine had gone, so its route must still be taken back.
    QCOMPARE(routeCalls().last(), "delete 203.0.0.0/16" + viaTun);
}

// ---- the kernel's table, without an engine ----

void EngineRoutesTest::kernelTableTakesAndGivesBackOurRoutes()
{
    REQUIRE_NAMESPACE();
    // Built directly and not through the workspace, so it doesn't use the recording table.
    SingBoxManager manager; // the system's own route table
    QString error;
    // No engine runs here and so there is no TUN device. The user's link stands in as the target,
    // which shows that gateway and device are taken from the arguments.
    QVERIFY2(manager.installRoutes({"203.0.113.7", "192.0.2.5/32"}, userGateway, userDevice, &error),
             qPrintable(error));
    // Protocol 86 marks our routes in the kernel and is what later tells them from the user's. ip
    // leaves out the /32 of a single address and lists the routes by destination.
    QCOMPARE(table(), QStringList({userLink,
                                   "192.0.2.5 via 10.99.0.2 dev user0 proto 86",
                                   "203.0.0.0/16 via 10.99.0.2 dev user0 proto 86"}));
    manager.removeRoutes();
    QCOMPARE(table(), QStringList({userLink}));
}

void EngineRoutesTest::kernelErrorTextFailsTheAdd_data()
{
    QTest::addColumn<QString>("routeGateway");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("systemError");
    QTest::newRow("no such device") << userGateway << "absent0" << qt_error_string(ENODEV);
    QTest::newRow("gateway not on the device") << "10.250.0.1" << userDevice << qt_error_string(ENETUNREACH);
}

void EngineRoutesTest::kernelErrorTextFailsTheAdd()
{
    REQUIRE_NAMESPACE();
    QFETCH(QString, routeGateway);
    QFETCH(QString, device);
    QFETCH(QString, systemError);
    SingBoxManager manager;
    QString error;
    QTest::ignoreMessage(QtWarningMsg, qPrintable("[Route] 添加失败 ip=203.0.113.7 destination=203.0.0.0 "
                                                  "mask=255.255.0.0 output="
                                                  + systemError));
    // The kernel's own text must come through unchanged in both the log line and the message.
    // qt_error_string() builds the expected text from the same errno.
    QVERIFY(!manager.installRoutes({"203.0.113.7"}, routeGateway, device, &error));
    QCOMPARE(error, QStringLiteral("添加游戏路由失败：%1 → %2").arg(systemError, routeGateway));
}

// ---- the real table, with the engine ----

void EngineRoutesTest::namespaceTableHoldsExactlyTheGameNetworks()
{
    REQUIRE_NAMESPACE();
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log,
                                     {"203.0.113.7", "203.0.113.9", "", "198.51.100.77/24", " 192.0.2.5 / 32 ",
                                      "10.20.30.40/8", "203.0.113.200/16"}));
    QCOMPARE(table(), QStringList({"10.0.0.0/8 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86",
                                   userLink,
                                   "172.19.0.0/30 dev Microsoft-Wi-Fi proto kernel scope link src 172.19.0.1",
                                   "192.0.2.5 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86",
                                   "198.51.100.0/24 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86",
                                   "203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86"}));
    QCOMPARE(m_workspace.routes().sessions(), 1);

    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(table(), QStringList({userLink}),
                              5000);
}

void EngineRoutesTest::namespaceRoutesGoWhenEngineEnds()
{
    REQUIRE_NAMESPACE();
    qputenv("FAKE_ENGINE_MODE", "exit-after-ready:800");
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log, {"203.0.113.7", "198.51.100.77/24"}));
    QCOMPARE(deviceFor("203.0.113.7"), tunDevice);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // Checked at once and not polled: by the time "stopped" is told, the routes are out of the
    // table. There is no default route here, so the address can't be reached at all.
    QCOMPARE(deviceFor("203.0.113.7"), QString());
    // mid(2) skips the two adds. The routes are deleted one by one, newest first, also when the
    // engine ends by itself.
    QCOMPARE(routeCalls().mid(2),
             QStringList({"delete 198.51.100.0/24" + viaTun, "delete 203.0.0.0/16" + viaTun}));
}

void EngineRoutesTest::namespaceRoutesGoAtShutdown()
{
    REQUIRE_NAMESPACE();
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log, {"203.0.113.7", "198.51.100.77/24"}));
    QCOMPARE(deviceFor("198.51.100.1"), tunDevice);
    // shutdown() does its work before it returns. The checks that follow run without an event loop
    // in between, as they would when the program quits.
    manager->shutdown();
    QCOMPARE(deviceFor("198.51.100.1"), QString());
    QVERIFY(!manager->isRunning());
}

void EngineRoutesTest::namespaceFailingAddLeavesNoRoute()
{
    REQUIRE_NAMESPACE();
    // This one add fails without reaching the kernel, while the others pass through, so the
    // rollback has real routes to remove.
    m_workspace.routes().failOn("add 192.0.2.5/32", "Network is unreachable");
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "198.51.100.77/24", "192.0.2.5/32"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QTest::ignoreMessage(QtWarningMsg, "[Route] 添加失败 ip=192.0.2.5/32 destination=192.0.2.5 mask=255.255.255.255 "
                                       "output=Network is unreachable");
    QVERIFY(manager->start());
    QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
    QCOMPARE(log.failures.first(), QStringLiteral("添加游戏路由失败：Network is unreachable → 172.19.0.1"));
    QCOMPARE(manager->lastError(), log.failures.first());
    // The error is set before the failure is told, so a slot on that signal can already read
    // lastError(). "starting" is false before either of them.
    QCOMPARE(log.sequence, QStringList({"starting:true", "starting:false", "lastError", "startFailed"}));
    QCOMPARE(routeCalls(), QStringList({"add 203.0.0.0/16" + viaTun, "add 198.51.100.0/24" + viaTun,
                                        "add 192.0.2.5/32" + viaTun, "delete 198.51.100.0/24" + viaTun,
                                        "delete 203.0.0.0/16" + viaTun}));
    QCOMPARE(deviceFor("203.0.113.7"), QString());
    // The engine is ended; its exit is no second report.
    QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    // qWait() keeps the event loop going, so a late signal from the engine's exit would be
    // delivered and counted below.
    QTest::qWait(300);
    QCOMPARE(log.failures.size(), 1);
    QCOMPARE(log.count("stopped"), 0);
}

void EngineRoutesTest::namespaceCancelDuringFirstAddRemovesIt()
{
    REQUIRE_NAMESPACE();
    // The delay gives the test time to stop the manager before the remaining two networks are
    // requested.
    m_workspace.routes().slowOn("add 203.0.0.0/16", 1000);
    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "198.51.100.77/24", "192.0.2.5/32"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    // Waits for the first recorded call so that the stop falls into the route setup and not before
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(!routeCalls().isEmpty(), 15000);
    manager->stop();
    QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    // The add that was under way is undone, and the other two networks are never asked for.
    QTRY_COMPARE_WITH_TIMEOUT(routeCalls(),
                              QStringList({"add 203.0.0.0/16" + viaTun, "delete 203.0.0.0/16" + viaTun}), 5000);
    QTest::qWait(300);
    // Cancelling a start is neither a failure nor the end of a run: there is no "startFailed",
    // "started" or "stopped".
    QCOMPARE(log.sequence, QStringList({"starting:true", "starting:false"}));
}

void EngineRoutesTest::userRoutesSurviveTheRun_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("stop") << "stop";
    QTest::newRow("engine exits") << "exit";
    QTest::newRow("engine crashes") << "crash";
    QTest::newRow("failed start") << "failed start";
}

// The user's routes for the game's networks, of our metric and of another, and
// the default route: ours go before them while the engine runs, theirs stay and
// are the only ones left afterwards, without a failure line.
void EngineRoutesTest::userRoutesSurviveTheRun()
{
    REQUIRE_NAMESPACE();
    QFETCH(QString, ending);
    addUserRoutes();
    // Taken with the user's routes in place. The comparison at the end includes the order, so a
    // user route that was deleted and added again in another place would be noticed.
    const QStringList before = table();
    if (ending == "exit")
        qputenv("FAKE_ENGINE_MODE", "exit-after-ready:2000");
    if (ending == "failed start") {
        m_workspace.routes().failOn("add 192.0.2.5/32", "Network is unreachable");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Route\\] 添加失败 ip=192.0.2.5/32"));
    }
    // A delete that names its route too loosely could hit the user's route for the same network,
    // and the next one would then fail. That warning ends the test as a failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^\\[Route\\] 删除失败")));

    auto manager = makeManager();
    SignalLog log(manager.get());
    manager->setRouteIpList({"203.0.113.7", "198.51.100.77/24", "192.0.2.5/32"});
    QVERIFY(manager->prepareRuntimeConfig(shadowsocksNode()));
    QVERIFY(manager->start());
    // Here the run never gets as far as "started". The first two routes are already in the table
    // when the third fails, so this covers the rollback beside the user's routes.
    if (ending == "failed start") {
        QTRY_COMPARE_WITH_TIMEOUT(log.failures.size(), 1, 15000);
        QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
        QCOMPARE(table(), before);
        return;
    }

    QTRY_COMPARE_WITH_TIMEOUT(log.count("started"), 1, 15000);
    QCOMPARE(deviceFor("203.0.113.7"), tunDevice);
    // The user's route to this /24 has metric 50. Ours has none, which counts as 0, and the lower
    // metric wins.
    QCOMPARE(deviceFor("198.51.100.77"), tunDevice);
    QCOMPARE(deviceFor("192.0.2.5"), tunDevice);
    QCOMPARE(deviceFor("192.0.2.6"), userDevice);
    for (const QString &route : userRoutes)
        QVERIFY2(table().contains(route), qPrintable(route));

    if (ending == "stop")
        manager->stop();
    if (ending == "crash")
        QCOMPARE(::kill(pid_t(startsOf(m_workspace.record(), "run").first().pid), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // The kind of exit is passed on as it was. Only the killed engine reports a crash.
    QCOMPARE(log.stops.first().second, ending == "crash" ? QProcess::CrashExit : QProcess::NormalExit);
    QTRY_COMPARE_WITH_TIMEOUT(table(), before, 5000);
    QCOMPARE(deviceFor("203.0.113.7"), userDevice);
}

void EngineRoutesTest::defaultNetworkLeavesTheDefaultRoute()
{
    REQUIRE_NAMESPACE();
    addUserRoutes();
    const QStringList before = table();
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^\\[Route\\]")));
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log, {"203.0.113.7/0"}));
    // Ours stands first and is the one used. The user's stays behind it and takes over again once
    // ours is deleted.
    QCOMPARE(table().first(), QStringLiteral("default via 172.19.0.1 dev Microsoft-Wi-Fi proto 86"));
    QCOMPARE(deviceFor("192.0.2.77"), tunDevice);
    QVERIFY(table().contains(QStringLiteral("default via 10.99.0.2 dev user0")));
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(table(), before, 5000);
    QCOMPARE(deviceFor("192.0.2.77"), userDevice);
}

void EngineRoutesTest::routeDeletedDuringTheRunGivesNoWarning()
{
    REQUIRE_NAMESPACE();
    MessageCapture messages;
    // Any route warning fails the test, so the delete of a route that has gone must not be logged
    // as one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^\\[Route\\]")));
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log, {"203.0.113.7", "198.51.100.77/24"}));
    bool ok = false;
    // Plays somebody removing one of our routes by hand. Gateway and device are named so that
    // exactly this route goes.
    runIp({"route", "delete", "203.0.0.0/16", "via", gateway, "dev", tunDevice}, &ok);
    QVERIFY(ok);
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // The capture also holds the lines below warning level, where the route that had gone is
    // noted. The other route is still removed, as the next check shows.
    QVERIFY(messages.matching("[Route]").contains(
        QStringLiteral("[Route] 路由已不在路由表中，视为已删除 destination=203.0.0.0 mask=255.255.0.0")));
    QCOMPARE(deviceFor("198.51.100.1"), QString());
}

// A device made by "ip tuntap" persists with no process attached, unlike one that vanishes when
// its engine ends. It gets the address and /30 expected of the engine's own device, so the gateway
// is reachable.
void EngineRoutesTest::makePersistentTunDevice()
{
    for (const QStringList &arguments : {QStringList{"tuntap", "add", "dev", tunDevice, "mode", "tun"},
                                         QStringList{"address", "add", "172.19.0.1/30", "dev", tunDevice},
                                         QStringList{"link", "set", tunDevice, "up"}}) {
        bool ok = false;
        const QString output = runIp(arguments, &ok);
        QVERIFY2(ok, qPrintable(arguments.join(' ') + ": " + output));
    }
}

// Runs the backend in a separate process because the test has to kill it without ending itself.
// The addresses are one comma-separated argument. If it returns false, the host's log has the
// reason.
bool EngineRoutesTest::runHostUntilStarted(ProgramRun &host, const QString &addresses)
{
    const QString nodePath = m_workspace.filePath(QStringLiteral("node.json"));
    QFile node(nodePath);
    if (!node.open(QIODevice::WriteOnly) || node.write(shadowsocksNode()) <= 0)
        return false;
    // Closing writes out the buffered data before the child opens the file.
    node.close();
    host.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/vessin-enginehost"));
    return host.start({standInPath(), m_workspace.filePath(QStringLiteral("data")), nodePath, addresses})
           && host.waitForLog(QStringLiteral("[EngineHost] started"));
}

void EngineRoutesTest::lostTunDeviceEndsTheRunAsAFailure_data()
{
    // The change is a ready argument list for ip, and the second column is the part of the message
    // that names what happened to the device.
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("what");

    QTest::newRow("deleted") << QStringList{"link", "delete", tunDevice} << QStringLiteral("已被删除");
    QTest::newRow("set down") << QStringList{"link", "set", tunDevice, "down"} << QStringLiteral("已被停用");
    QTest::newRow("renamed") << QStringList{"link", "set", tunDevice, "name", "vessin-moved"}
                             << QStringLiteral("已被重命名");
    // The device stays and is still up, yet without its address the kernel drops the /30, and the
    // gateway can no longer be reached through it.
    QTest::newRow("address removed") << QStringList{"address", "delete", "172.19.0.1/30", "dev", tunDevice}
                                     << QStringLiteral("已失去地址");
}

// Deleted, set down or stripped of its address while the game runs through
// it, the device takes the routes along; renamed, it no longer is the device
// the run set up. Either way the engine is ended and its end told as a
// failure, not as the user's stop.
void EngineRoutesTest::lostTunDeviceEndsTheRunAsAFailure()
{
    QFETCH(QStringList, change);
    QFETCH(QString, what);
    REQUIRE_NAMESPACE();
    auto manager = makeManager();
    SignalLog log(manager.get());
    MessageCapture messages;
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log, {"203.0.113.7", "198.51.100.77/24"}));
    QCOMPARE(deviceFor("203.0.113.7"), tunDevice);
    // Read before the device is touched, so that the check further down asks about the process
    // that was running at that moment.
    const qint64 engine = startsOf(m_workspace.record(), "run").first().pid;

    bool ok = false;
    const QString output = runIp(change, &ok);
    QVERIFY2(ok, qPrintable(output));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    // One failure, with the device's name and what happened to it. The same text must then be in
    // lastError(), where it can be read after the signal.
    QCOMPARE(log.engineFailures, QStringList{QStringLiteral("加速网卡 Microsoft-Wi-Fi %1，加速已中断").arg(what)});
    QCOMPARE(manager->lastError(), log.engineFailures.first());
    QVERIFY(!manager->isRunning());
    QVERIFY(!processAlive(engine));
    // The engine was asked to end exactly once, even though a single change of the device may
    // cause several notifications from the kernel.
    QCOMPARE(eventsNamed(m_workspace.record(), "SIGTERM").size(), 1);
    QVERIFY(messages.matching(QStringLiteral("[Engine]"))
                .contains(QStringLiteral("[Engine] 加速网卡%1，正在停止 vessin-server device=Microsoft-Wi-Fi").arg(what)));
    // Searches for the gateway and not for whole lines, so it also covers routes that moved along
    // with a renamed device.
    QVERIFY2(!table().join('\n').contains(QStringLiteral("via 172.19.0.1")), qPrintable(table().join('\n')));
}

void EngineRoutesTest::harmlessDeviceChangesKeepTheRun_data()
{
    QTest::addColumn<QStringList>("change");

    QTest::newRow("address added") << QStringList{"address", "add", "10.77.0.1/24", "dev", tunDevice};
    QTest::newRow("mtu changed") << QStringList{"link", "set", tunDevice, "mtu", "1400"};
}

// A start, which brings the device up, and then changes of the device that
// take no route away leave the run as it is.
void EngineRoutesTest::harmlessDeviceChangesKeepTheRun()
{
    QFETCH(QStringList, change);
    REQUIRE_NAMESPACE();
    auto manager = makeManager();
    SignalLog log(manager.get());
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log, {"203.0.113.7"}));
    bool ok = false;
    const QString output = runIp(change, &ok);
    QVERIFY2(ok, qPrintable(output));
    // Longer than a loss takes to be told.
    QTest::qWait(NetworkDeviceWatch::settleMilliseconds + SingBoxWorker::deviceEndGraceMilliseconds + 500);
    // A loss reported wrongly would have shown by now as a failure, a stopped run or a route that
    // no longer leads through the device.
    QVERIFY(log.engineFailures.isEmpty());
    QVERIFY(manager->isRunning());
    QCOMPARE(log.count("stopped"), 0);
    QCOMPARE(deviceFor("203.0.113.7"), tunDevice);
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

// A run killed outright leaves its routes on a device that outlives it; the
// next run removes exactly those (our protocol, gateway and device): at its
// start-up, and again before it adds routes of its own.
void EngineRoutesTest::routesOfAKilledRunAreRemovedAndNothingElse()
{
    REQUIRE_NAMESPACE();
    // With a device that went away with its engine, the kernel would drop the routes as well and
    // nothing would be left over to find.
    makePersistentTunDevice();
    // Removes the device also when a check returns early. Otherwise it would outlive the test and
    // spoil the tables of those that follow. Routes through it go along with it.
    const auto removeDevice = qScopeGuard([] { runIp({"link", "delete", tunDevice}); });
    // Not ours: another protocol through our device, and ours through another.
    const QStringList others{"10.9.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi proto static",
                             "192.0.2.128/25 via 10.99.0.2 dev user0 proto 86"};
    for (const QString &route : others) {
        bool ok = false;
        const QString output = runIp(QStringList{"route", "add"} + route.split(' '), &ok);
        QVERIFY2(ok, qPrintable(route + ": " + output));
    }
    // A TUN device with no process attached has no carrier, and ip then adds "linkdown" to its
    // routes. Dropping the word lets the same text match with and without an engine.
    const auto withoutFlags = [] {
        QStringList lines = table();
        for (QString &line : lines)
            line.remove(QStringLiteral(" linkdown"));
        return lines;
    };

    {
        ProgramRun host(TestEnvironment::freshHome());
        QVERIFY2(runHostUntilStarted(host, QStringLiteral("203.0.113.7,198.51.100.77/24")), qPrintable(host.log()));
        QVERIFY(withoutFlags().contains("203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86"));
        // SIGKILL leaves the host no chance to delete its routes, which is the situation under
        // test.
        QCOMPARE(::kill(pid_t(host.processId()), SIGKILL), 0);
        // The engine has to be gone as well: while one still holds the device, the start-up leaves
        // the routes alone.
        QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    }
    // Makes sure there is something left over. Without this check the removal below could pass
    // with nothing to remove.
    QVERIFY2(withoutFlags().contains("198.51.100.0/24 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86"),
             qPrintable(table().join('\n')));

    // Must exist before the manager, whose start-up writes the lines looked for below.
    MessageCapture messages;
    // Creating the manager is enough to set off the sweep; no run is started yet.
    auto manager = makeManager();
    QTRY_VERIFY_WITH_TIMEOUT(!withoutFlags().contains("198.51.100.0/24 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86"),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(messages.matching(QStringLiteral("[Route] 已删除上次运行遗留的路由")).size(), 2, 5000);
    QVERIFY(messages.matching(QStringLiteral("[Route] 已删除上次运行遗留的路由"))
                .contains(QStringLiteral("[Route] 已删除上次运行遗留的路由 destination=203.0.0.0 mask=255.255.0.0 "
                                         "gateway=172.19.0.1 device=Microsoft-Wi-Fi")));
    // The sweep is asked for by device and gateway, and "unserved" limits it to a device that no
    // engine holds.
    QCOMPARE(m_workspace.routes().sweeps(), QStringList{"dev Microsoft-Wi-Fi via 172.19.0.1 unserved"});
    // Each of these differs from our routes in one respect: the first has another protocol, the
    // second another gateway and device. All three must match before a route is removed.
    for (const QString &route : others)
        QVERIFY2(withoutFlags().contains(route), qPrintable(route));

    // Left again by hand after the start-up: the start looks once more, before
    // its first route, so that the same network is not refused as existing.
    bool ok = false;
    runIp({"route", "add", "203.0.0.0/16", "via", gateway, "dev", tunDevice, "proto", "86"}, &ok);
    QVERIFY(ok);
    // Not among the networks of the run that follows, which shows that the sweep goes by protocol,
    // gateway and device and not by the new list.
    runIp({"route", "add", "100.64.0.0/10", "via", gateway, "dev", tunDevice, "proto", "86"}, &ok);
    QVERIFY(ok);
    SignalLog log(manager.get());
    QVERIFY(startAndWaitUntilRunning(manager.get(), &log, {"203.0.113.7"}));
    // This time without "unserved": by now the run's own engine holds the device, and that
    // condition would keep the sweep from doing anything.
    QCOMPARE(m_workspace.routes().sweeps().last(), QStringLiteral("dev Microsoft-Wi-Fi via 172.19.0.1"));
    QVERIFY(!withoutFlags().contains("100.64.0.0/10 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86"));
    // Exactly once: the leftover was removed and the run added its own. Had the leftover stayed,
    // the add would have failed and so would the start.
    QCOMPARE(withoutFlags().count("203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi proto 86"), 1);
    manager->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
    QVERIFY(waitForEnginesGone(m_workspace.recordPath()));
    // The route through user0 isn't removed along with the TUN device, so both are deleted by hand
    // before cleanup() compares the table.
    for (const QString &route : others) {
        QVERIFY2(withoutFlags().contains(route), qPrintable(route));
        runIp(QStringList{"route", "delete"} + route.split(' '));
    }
}

// The routes of a device an engine still holds may be another run's: the
// start-up leaves them, and only a start of its own clears the device.
void EngineRoutesTest::startUpLeavesTheRoutesOfARunningEngine()
{
    REQUIRE_NAMESPACE();
    auto running = makeManager();
    SignalLog log(running.get());
    QVERIFY(startAndWaitUntilRunning(running.get(), &log, {"203.0.113.7"}));
    const QStringList before = table();

    MessageCapture messages;
    // The running manager has already swept, at its start-up and before its first route, so the
    // new sweep is counted from here.
    const int sweepsBefore = int(m_workspace.routes().sweeps().size());
    auto starting = makeManager();
    // Waiting for the second manager's sweep matters: without it the unchanged table below could
    // just mean that the sweep hadn't happened yet.
    QTRY_COMPARE_WITH_TIMEOUT(m_workspace.routes().sweeps().size(), sweepsBefore + 1, 5000);
    QCOMPARE(m_workspace.routes().sweeps().last(), QStringLiteral("dev Microsoft-Wi-Fi via 172.19.0.1 unserved"));
    // The request is the same as after a killed run. It is the engine holding the device that
    // makes it leave the first manager's route in place.
    QCOMPARE(table(), before);
    QVERIFY(messages.matching(QStringLiteral("[Route] 已删除上次运行遗留的路由")).isEmpty());
    running->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("stopped"), 1, 10000);
}

PRIVATE_NETWORK_TEST_MAIN(EngineRoutesTest)

#include "tst_engineroutes.moc"
