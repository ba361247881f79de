// Measurements of the whole program, not checks: they run only with
// VESSIN_PROGRAM_BENCHMARK=1 (as root, in a network namespace of the test's
// own) and print their figures.
//  - start-up: time from the spawn to the first frame and peak memory (VmHWM)
//    of the program against the fake service, beside a bare Qt Quick window of
//    the same size (tests/helpers/barewindow), both with the driver plugin,
//    which notes the first frame;
//  - acceleration: time from the start click to running (the window's
//    "boosting") for a game with 100 networks, beside 100 "ip route add"
//    commands and 100 fork/execs of /bin/true run one after another.
#include "fakeservice/FakeService.h"
#include "fakeservice/FakeSeed.h"
#include "support/PrivateNetwork.h"
#include "support/ProgramDriver.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

namespace {

constexpr int startupRounds = 5;
constexpr int accelerationRounds = 5;
constexpr int networkCount = 100;

qint64 nowNs()
{
    return QDeadlineTimer::current().deadlineNSecs();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QString figures(const QList<double> &values, int decimals)
{
    QStringList texts;
    for (double value : values)
        texts << QString::number(value, 'f', decimals);
    return texts.join(QStringLiteral(", "));
}

// Peak resident memory of a running process, in kB.
qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Runs each command to its end, one after another; the total in milliseconds.
double spawnAll(const QString &program, const QList<QStringList> &argumentLists)
{
    const qint64 start = nowNs();
    for (const QStringList &arguments : argumentLists) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            qWarning() << program << arguments << "failed:" << process.readAllStandardError();
    }
    return (nowNs() - start) / 1e6;
}

QStringList benchmarkNetworks()
{
    QStringList networks;
    for (int i = 0; i < networkCount; ++i)
        networks << QStringLiteral("198.18.%1.0/24").arg(i);
    return networks;
}

int routesThroughTheTunnel()
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {"-4", "route", "show", "dev", "Microsoft-Wi-Fi"});
    ip.waitForFinished(10000);
    // Through the gateway: the device's own subnet route is left out.
    return ip.exitCode() == 0 ? int(ip.readAllStandardOutput().count(" via ")) : 0;
}

struct StartupFigures
{
    double firstFrameMs = -1;
    qint64 peakKb = -1;
};

StartupFigures measureStartup(const QString &program, const QStringList &environment)
{
    const QString home = TestEnvironment::freshHome();
    ProgramDriver driver(home + QStringLiteral("/runtime/e2e-driver.sock"));
    ProgramRun run(home, driver.environment() + environment);
    if (!program.isEmpty())
        run.setProgram(program);
    StartupFigures result;
    const qint64 spawnedAt = nowNs();
    if (!run.start() || !run.waitForLog(QStringLiteral("first-frame monotonic-ns="), 30000))
        return result;
    const QRegularExpressionMatch frame =
        QRegularExpression(QStringLiteral("first-frame monotonic-ns=(\\d+)")).match(run.log());
    result.firstFrameMs = (frame.captured(1).toLongLong() - spawnedAt) / 1e6;
    QTest::qWait(3000); // the start-up's loads and the first frames are done
    result.peakKb = peakMemoryKb(run.processId());
    run.terminate();
    return result;
}

} // namespace

class ProgramBenchmark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (qEnvironmentVariable("VESSIN_PROGRAM_BENCHMARK") != QLatin1String("1"))
            QSKIP("a measurement: set VESSIN_PROGRAM_BENCHMARK=1 to run it");
        if (!PrivateNetwork::active())
            QSKIP(qPrintable(QStringLiteral("needs a network namespace of its own: ") + PrivateNetwork::unavailableReason()));
    }

    void startupBesideABareWindow()
    {
        FakeService fake;
        fake.seedDemo();
        QVERIFY(fake.listen());
        const QStringList programEnvironment{QStringLiteral("VESSIN_API_BASE_URL=") + fake.baseUrl().toString()};
        const QString bareWindow = TestEnvironment::binDir() + QStringLiteral("/../tests/vessin-barewindow");
        QList<double> programFrames, bareFrames, programPeaks, barePeaks;
        for (int round = 0; round < startupRounds; ++round) {
            const StartupFigures program = measureStartup(QString(), programEnvironment);
            const StartupFigures bare = measureStartup(bareWindow, {});
            QVERIFY(program.firstFrameMs > 0 && bare.firstFrameMs > 0);
            programFrames << program.firstFrameMs;
            bareFrames << bare.firstFrameMs;
            programPeaks << program.peakKb / 1024.0;
            barePeaks << bare.peakKb / 1024.0;
        }
        qInfo("time to first frame, ms: program median %.0f (%s) | bare Qt Quick window 1360x836 median %.0f (%s)",
              median(programFrames), qPrintable(figures(programFrames, 0)), median(bareFrames),
              qPrintable(figures(bareFrames, 0)));
        qInfo("peak memory VmHWM, MiB: program median %.1f (%s) | bare Qt Quick window median %.1f (%s)",
              median(programPeaks), qPrintable(figures(programPeaks, 1)), median(barePeaks),
              qPrintable(figures(barePeaks, 1)));
    }

    void startClickToRunningWithAHundredNetworks()
    {
        FakeService fake;
        fake.seedDemo();
        QVERIFY(fake.listen());
        const QStringList networks = benchmarkNetworks();
        fake.state().games[0].record.insert(QStringLiteral("ip_list"), QJsonArray::fromStringList(networks));
        const QString gameId = fake.state().games[0].record.value(QStringLiteral("id")).toVariant().toString();

        const QString home = TestEnvironment::freshHome();
        ProgramDriver ui(home + QStringLiteral("/runtime/e2e-driver.sock"));
        ProgramRun run(home, ui.environment() + QStringList{QStringLiteral("VESSIN_API_BASE_URL=") + fake.baseUrl().toString()});
        QVERIFY(run.start());
        QVERIFY2(ui.connect(), qPrintable(ui.lastError()));
        QVERIFY(run.waitForLog(QStringLiteral("op=page success=true status=200")));

        // Signed in and the game and its route ready, through the backend the views use.
        const FakeSeed::Credentials demo = FakeSeed::demoAccount();
        const QJsonObject passport = ProgramDriver::context(QStringLiteral("passportApi"));
        const QJsonValue scene = ui.get(ProgramDriver::context(QStringLiteral("globalData")), QStringLiteral("smsSceneLogin"));
        ui.call(passport, QStringLiteral("sendCode"), {demo.phone, scene});
        QTest::qWait(300);
        ui.call(passport, QStringLiteral("verifySms"), {demo.phone, demo.smsCode, false});
        QVERIFY2(ui.waitFor(QStringLiteral("window"), QStringLiteral("loggedIn"), true), qPrintable(run.log()));
        ui.call(QStringLiteral("window"), QStringLiteral("chooseGame"), {gameId});
        QVERIFY(QTest::qWaitFor([&] { return ui.get(QStringLiteral("window"), QStringLiteral("nodes.length")).toInt() > 0; }, 10000));
        QVERIFY(QTest::qWaitFor([&] {
            return !ui.get(QStringLiteral("window"), QStringLiteral("selectedNode.name")).toString().isEmpty()
                   && !ui.get(QStringLiteral("window"), QStringLiteral("routeConfigLoading")).toBool()
                   && !ui.get(QStringLiteral("window"), QStringLiteral("gameDetailLoading")).toBool();
        }, 10000));

        const bool clicks = ui.shown(QStringLiteral("startArea"));
        QList<double> startTimes;
        for (int round = 0; round < accelerationRounds; ++round) {
            const int running = ui.watch(QStringLiteral("window"), QStringLiteral("boosting"), true);
            QVERIFY(running >= 0);
            if (clicks)
                QVERIFY(ui.click(QStringLiteral("startArea")));
            else
                ui.call(QStringLiteral("window"), QStringLiteral("toggleBoost"));
            if (!ui.lastError().isEmpty())
                QSKIP(qPrintable(QStringLiteral("neither the start button (startArea) nor the start action is in the window yet: ")
                                 + ui.lastError()));
            const qint64 clickedAt = ui.lastActionAtNs();
            QVERIFY2(QTest::qWaitFor([&] { return ui.watchedAtNs(running) > 0; }, 30000), qPrintable(run.log()));
            startTimes << (ui.watchedAtNs(running) - clickedAt) / 1e6;
            QCOMPARE(routesThroughTheTunnel(), networkCount);
            ui.call(QStringLiteral("window"), QStringLiteral("toggleBoost"));
            QVERIFY(ui.waitFor(QStringLiteral("window"), QStringLiteral("boosting"), false));
            QVERIFY(QTest::qWaitFor([] { return routesThroughTheTunnel() == 0; }, 10000));
            QTest::qWait(500);
        }
        QVERIFY(run.terminate());

        // The same number of processes spawned directly.
        QProcess::execute(QStringLiteral("ip"), {"link", "add", "bench0", "type", "dummy"});
        QProcess::execute(QStringLiteral("ip"), {"link", "set", "bench0", "up"});
        QList<QStringList> routeCommands, trueCommands;
        for (const QString &network : networks) {
            routeCommands << QStringList{"route", "add", network, "dev", "bench0"};
            trueCommands << QStringList();
        }
        const double ipRoutesMs = spawnAll(QStringLiteral("ip"), routeCommands);
        const double forkExecMs = spawnAll(QStringLiteral("/bin/true"), trueCommands);
        QProcess::execute(QStringLiteral("ip"), {"link", "delete", "bench0"});

        qInfo("start click to running, %d networks (%s): median %.0f ms (%s)", networkCount,
              clicks ? "the start button clicked" : "the start action called, no start button in the window",
              median(startTimes), qPrintable(figures(startTimes, 0)));
        qInfo("spawned directly: %d \"ip route add\" %.0f ms | %d fork/exec of /bin/true %.0f ms", networkCount,
              ipRoutesMs, networkCount, forkExecMs);
    }
};

int main(int argc, char *argv[])
{
    PrivateNetwork::enter();
    QCoreApplication app(argc, argv);
    ProgramBenchmark test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programbenchmark.moc"
