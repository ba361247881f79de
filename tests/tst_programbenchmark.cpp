// Measurements of the whole program, not checks: they run only with
// VESSIN_PROGRAM_BENCHMARK=1 (as root, in a network namespace of the test's
// own) and print their figures. A yardstick that cannot be taken fails the run.
//  - start-up: time from the spawn to the first frame, peak memory (VmHWM) at
//    that frame, and peak and resident memory 3 s later, of the program
//    against the fake service beside a bare Qt Quick window of the same size
//    (tests/helpers/barewindow), both with the driver plugin, which notes the
//    first frame;
//  - acceleration: time from the start click to running (the window's
//    "boosting") for a game with 100 networks, beside 100 "ip route add"
//    commands on a veth pair and 100 fork/execs of /bin/true run one after
//    another;
//  - the run log: the GUI thread's CPU time of one appended line at 300 lines,
//    with the run-log modal closed and open;
//  - the catalogue: the longest stall of the GUI thread and the memory after a
//    page of 10,000 games (on the home page, then opening the library), the
//    settled memory with 12 and with 200 games that have pictures, and the
//    frames over 16.7 ms while the library shows 1,000 games under a moving
//    pointer.
// The GUI thread's times come from the driver inside the program
// (tests/helpers/e2edriver): CPU time of the thread, frames from the window's
// update request to its swap, and the longest gap between two runs of a 5 ms
// timer.
#include "fakeservice/FakeDemoPictures.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"
#include "support/PrivateNetwork.h"
#include "support/ProcessMemory.h"
#include "support/ProgramDriver.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using PrivateNetwork::runIp;

constexpr int startupRounds = 5;
constexpr int accelerationRounds = 5;
constexpr int networkCount = 100;
constexpr int logSamples = 40;
constexpr double frameBudgetMs = 1000.0 / 60.0;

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

double mebibytes(qint64 kilobytes)
{
    return kilobytes / 1024.0;
}

// Runs each command to its end, one after another; the total in
// milliseconds, or -1 when any of them failed.
double spawnAll(const QString &program, const QList<QStringList> &argumentLists)
{
    const qint64 start = nowNs();
    bool allRan = true;
    for (const QStringList &arguments : argumentLists) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning() << program << arguments << "failed:" << process.readAllStandardError();
            allRan = false;
        }
    }
    return allRan ? (nowNs() - start) / 1e6 : -1;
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

// Games beyond the demo's twelve, each with its own pictures on the fake's
// picture host, up to count games in all.
void addGames(FakeService &fake, int count)
{
    QList<FakeGame> &games = fake.state().games;
    for (int id = 1001; games.size() < count; ++id) {
        FakeGame game;
        game.record = QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("title"), QStringLiteral("测试游戏 %1").arg(id)},
            {QStringLiteral("package_name"), QStringLiteral("com.vessin.bench.game%1").arg(id)},
            {QStringLiteral("country"), QStringLiteral("国服")},
            {QStringLiteral("icon"), FakeDemoPictures::iconPath(id)},
            {QStringLiteral("large_image"), FakeDemoPictures::backgroundPath(id)},
            {QStringLiteral("popular"), id % 4},
            {QStringLiteral("ip_list"), QJsonArray{QStringLiteral("198.18.0.0/24")}},
        };
        game.category = QStringLiteral("射击");
        games.append(game);
    }
}

// From now on every catalogue page request gets all the fake's games on one page.
void answerWithOnePage(FakeService &fake)
{
    fake.state().cataloguePageSize = int(fake.state().games.size());
}

struct StartupFigures
{
    double firstFrameMs = -1;
    qint64 frameHwmKb = -1;
    qint64 settledHwmKb = -1;
    qint64 settledRssKb = -1;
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
        QRegularExpression(QStringLiteral("first-frame monotonic-ns=(\\d+) vmhwm-kb=(\\d+)")).match(run.log());
    result.firstFrameMs = (frame.captured(1).toLongLong() - spawnedAt) / 1e6;
    result.frameHwmKb = frame.captured(2).toLongLong();
    QTest::qWait(3000); // the start-up's loads and the first frames are done
    result.settledHwmKb = ProcessMemory::statusKb(run.processId(), "VmHWM");
    result.settledRssKb = ProcessMemory::statusKb(run.processId(), "VmRSS");
    run.terminate();
    return result;
}

// The program against a fake service, with the driver connected and the
// start-up's catalogue page loaded.
class ProgramSession
{
public:
    explicit ProgramSession(FakeService &fake)
        : m_home(TestEnvironment::freshHome()),
          m_ui(m_home + QStringLiteral("/runtime/e2e-driver.sock")),
          m_run(m_home, m_ui.environment() + QStringList{QStringLiteral("VESSIN_API_BASE_URL=") + fake.baseUrl().toString()})
    {
    }
    ~ProgramSession() { m_run.terminate(); }

    bool start()
    {
        return m_run.start() && m_ui.connect() && m_run.waitForLog(QStringLiteral("op=page success=true status=200"), 30000);
    }
    ProgramDriver &ui() { return m_ui; }
    ProgramRun &run() { return m_run; }
    qint64 statusKb(const char *field) const { return ProcessMemory::statusKb(m_run.processId(), field); }

    // The GUI thread's CPU time around each action, a wait of settleMs after
    // it included (its frame and what it set off), in ms.
    template<typename Action>
    QList<double> guiCpuOf(int samples, int settleMs, Action action)
    {
        QList<double> costs;
        for (int i = 0; i < samples; ++i) {
            const qint64 before = m_ui.guiCpuNs();
            action(i);
            QTest::qWait(settleMs);
            costs << (m_ui.guiCpuNs() - before) / 1e6;
        }
        return costs;
    }

private:
    QString m_home;
    ProgramDriver m_ui;
    ProgramRun m_run;
};

struct FrameFigures
{
    int frames = 0;
    int overBudgetWall = 0;
    int overBudgetCpu = 0;
    double longestFrameMs = 0;
    double longestStallMs = 0;
};

FrameFigures frameFigures(const QJsonObject &record)
{
    FrameFigures result;
    for (const QJsonValue &value : record.value(QStringLiteral("frames")).toArray()) {
        const double wallMs = value.toObject().value(QStringLiteral("wallNs")).toDouble() / 1e6;
        const double cpuMs = value.toObject().value(QStringLiteral("cpuNs")).toDouble() / 1e6;
        ++result.frames;
        result.overBudgetWall += wallMs > frameBudgetMs ? 1 : 0;
        result.overBudgetCpu += cpuMs > frameBudgetMs ? 1 : 0;
        result.longestFrameMs = qMax(result.longestFrameMs, wallMs);
    }
    result.longestStallMs = record.value(QStringLiteral("longestStallNs")).toDouble() / 1e6;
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
        QList<double> programFrames, bareFrames, programFramePeaks, bareFramePeaks, programPeaks, barePeaks,
            programResident, bareResident;
        for (int round = 0; round < startupRounds; ++round) {
            const StartupFigures program = measureStartup(QString(), programEnvironment);
            const StartupFigures bare = measureStartup(bareWindow, {});
            QVERIFY(program.firstFrameMs > 0 && bare.firstFrameMs > 0);
            QVERIFY(program.settledHwmKb > 0 && bare.settledHwmKb > 0);
            programFrames << program.firstFrameMs;
            bareFrames << bare.firstFrameMs;
            programFramePeaks << mebibytes(program.frameHwmKb);
            bareFramePeaks << mebibytes(bare.frameHwmKb);
            programPeaks << mebibytes(program.settledHwmKb);
            barePeaks << mebibytes(bare.settledHwmKb);
            programResident << mebibytes(program.settledRssKb);
            bareResident << mebibytes(bare.settledRssKb);
        }
        qInfo("time to first frame (spawn to frame), ms: program median %.0f (%s) | bare Qt Quick window 1360x836 "
              "median %.0f (%s) | %.2fx",
              median(programFrames), qPrintable(figures(programFrames, 0)), median(bareFrames),
              qPrintable(figures(bareFrames, 0)), median(programFrames) / median(bareFrames));
        qInfo("peak memory VmHWM at the first frame, MiB: program median %.1f (%s) | bare window median %.1f | %.2fx",
              median(programFramePeaks), qPrintable(figures(programFramePeaks, 1)), median(bareFramePeaks),
              median(programFramePeaks) / median(bareFramePeaks));
        qInfo("settled 3 s after the first frame, MiB: program VmHWM median %.1f (%s), VmRSS %.1f | bare window "
              "VmHWM %.1f, VmRSS %.1f | VmHWM %.2fx",
              median(programPeaks), qPrintable(figures(programPeaks, 1)), median(programResident), median(barePeaks),
              median(bareResident), median(programPeaks) / median(barePeaks));
    }

    void startClickToRunningWithAHundredNetworks()
    {
        FakeService fake;
        fake.seedDemo();
        QVERIFY(fake.listen());
        const QStringList networks = benchmarkNetworks();
        fake.state().games[0].record.insert(QStringLiteral("ip_list"), QJsonArray::fromStringList(networks));
        const QString gameId = fake.state().games[0].record.value(QStringLiteral("id")).toVariant().toString();

        QList<double> startTimes;
        bool clicks = false;
        {
            ProgramSession session(fake);
            QVERIFY2(session.start(), qPrintable(session.ui().lastError() + session.run().log()));
            ProgramDriver &ui = session.ui();

            // Signed in and the game and its route ready, through the backend the views use.
            const FakeSeed::Credentials demo = FakeSeed::demoAccount();
            const QJsonObject passport = ProgramDriver::context(QStringLiteral("passportApi"));
            const QJsonValue scene = ui.get(ProgramDriver::context(QStringLiteral("globalData")), QStringLiteral("smsSceneLogin"));
            ui.call(passport, QStringLiteral("sendCode"), {demo.phone, scene});
            QTest::qWait(300);
            ui.call(passport, QStringLiteral("verifySms"), {demo.phone, demo.smsCode, false});
            QVERIFY2(ui.waitFor(QStringLiteral("window"), QStringLiteral("loggedIn"), true), qPrintable(session.run().log()));
            ui.call(QStringLiteral("window"), QStringLiteral("chooseGame"), {gameId});
            QVERIFY(QTest::qWaitFor([&] { return ui.get(QStringLiteral("window"), QStringLiteral("nodes.length")).toInt() > 0; }, 10000));
            QVERIFY(QTest::qWaitFor([&] {
                return !ui.get(QStringLiteral("window"), QStringLiteral("selectedNode.name")).toString().isEmpty()
                       && !ui.get(QStringLiteral("window"), QStringLiteral("routeConfigLoading")).toBool()
                       && !ui.get(QStringLiteral("window"), QStringLiteral("gameDetailLoading")).toBool();
            }, 10000));

            clicks = ui.shown(QStringLiteral("startArea"));
            for (int round = 0; round < accelerationRounds; ++round) {
                const int running = ui.watch(QStringLiteral("window"), QStringLiteral("boosting"), true);
                QVERIFY(running >= 0);
                if (clicks)
                    QVERIFY(ui.click(QStringLiteral("startArea")));
                else
                    ui.call(QStringLiteral("window"), QStringLiteral("toggleBoost"));
                QVERIFY2(ui.lastError().isEmpty(), qPrintable(ui.lastError()));
                const qint64 clickedAt = ui.lastActionAtNs();
                QVERIFY2(QTest::qWaitFor([&] { return ui.watchedAtNs(running) > 0; }, 30000), qPrintable(session.run().log()));
                startTimes << (ui.watchedAtNs(running) - clickedAt) / 1e6;
                QCOMPARE(routesThroughTheTunnel(), networkCount);
                ui.call(QStringLiteral("window"), QStringLiteral("toggleBoost"));
                QVERIFY(ui.waitFor(QStringLiteral("window"), QStringLiteral("boosting"), false));
                QVERIFY(QTest::qWaitFor([] { return routesThroughTheTunnel() == 0; }, 10000));
                QTest::qWait(500);
            }
        }

        // The same number of processes spawned directly: routes through a
        // veth pair of this namespace, then /bin/true.
        QVERIFY(runIp({"link", "add", "bench0", "type", "veth", "peer", "name", "bench1"}));
        const auto removeLink = qScopeGuard([] { runIp({"link", "delete", "bench0"}); });
        QVERIFY(runIp({"address", "add", "10.250.0.1/24", "dev", "bench0"}));
        QVERIFY(runIp({"link", "set", "bench1", "up"}));
        QVERIFY(runIp({"link", "set", "bench0", "up"}));
        QList<QStringList> routeCommands, trueCommands;
        for (const QString &network : networks) {
            routeCommands << QStringList{"route", "add", network, "via", "10.250.0.2", "dev", "bench0"};
            trueCommands << QStringList();
        }
        const double ipRoutesMs = spawnAll(QStringLiteral("ip"), routeCommands);
        QVERIFY2(ipRoutesMs >= 0, "an \"ip route add\" of the yardstick failed");
        const double forkExecMs = spawnAll(QStringLiteral("/bin/true"), trueCommands);
        QVERIFY2(forkExecMs >= 0, "a fork/exec of /bin/true failed");

        qInfo("start click to running, %d networks (%s): median %.0f ms (%s)", networkCount,
              clicks ? "the start button clicked" : "the start action called, no start button in the window",
              median(startTimes), qPrintable(figures(startTimes, 0)));
        qInfo("spawned directly: %d \"ip route add\" (veth) %.0f ms | %d fork/exec of /bin/true %.0f ms", networkCount,
              ipRoutesMs, networkCount, forkExecMs);
    }

    // One appended line of the run log at its 300 lines: the GUI thread's CPU
    // time, its frame included, less that of a read of a window property.
    void appendedLogLine()
    {
        FakeService fake;
        fake.seedDemo();
        QVERIFY(fake.listen());
        ProgramSession session(fake);
        QVERIFY2(session.start(), qPrintable(session.ui().lastError() + session.run().log()));
        ProgramDriver &ui = session.ui();
        QTest::qWait(1000);
        for (int i = 0; ui.get(QStringLiteral("window"), QStringLiteral("singBoxLogs.length")).toInt() < 300; ++i)
            ui.call(QStringLiteral("window"), QStringLiteral("appendAppLog"),
                    {QStringLiteral("[BENCH] 填充日志行 %1").arg(i), false, false});

        const auto append = [&ui](int i) {
            ui.call(QStringLiteral("window"), QStringLiteral("appendAppLog"),
                    {QStringLiteral("[BENCH] 新的一行 %1，带一些文字让它和引擎的输出一样长").arg(i), i % 7 == 0, false});
        };
        const auto read = [&ui](int) { ui.get(QStringLiteral("window"), QStringLiteral("logDialog")); };
        const double idle = median(session.guiCpuOf(logSamples, 60, read));
        const QList<double> closed = session.guiCpuOf(logSamples, 60, append);
        QVERIFY(ui.set(QStringLiteral("window"), QStringLiteral("logDialog"), true));
        QVERIFY(ui.waitUntilShown(QStringLiteral("logModal")));
        QTest::qWait(500);
        QVERIFY(ui.recordFrames());
        const QList<double> open = session.guiCpuOf(logSamples, 60, append);
        const FrameFigures frames = frameFigures(ui.stopFrames());
        QCOMPARE(ui.get(QStringLiteral("window"), QStringLiteral("singBoxLogs.length")).toInt(), 300);

        qInfo("appended run-log line at 300 lines, GUI thread CPU less %.2f ms of an idle read: modal closed median "
              "%.2f ms, open median %.2f ms (open: %d frames, longest %.1f ms, %d over %.1f ms by wall clock, %d by CPU)",
              idle, median(closed) - idle, median(open) - idle, frames.frames, frames.longestFrameMs,
              frames.overBudgetWall, frameBudgetMs, frames.overBudgetCpu);
    }

    // A page of 10,000 games with pictures arrives while the home page shows;
    // then the library opens on it.
    void tenThousandGamePage()
    {
        FakeService fake;
        fake.seedDemo();
        QVERIFY(fake.listen());
        ProgramSession session(fake);
        QVERIFY2(session.start(), qPrintable(session.ui().lastError() + session.run().log()));
        ProgramDriver &ui = session.ui();
        QTest::qWait(1500);
        const double before = mebibytes(session.statusKb("VmRSS"));
        addGames(fake, 10000);
        answerWithOnePage(fake);

        const int applied = ui.watch(QStringLiteral("window"), QStringLiteral("gameTotal"), 10000);
        QVERIFY(applied >= 0);
        QVERIFY(ui.recordFrames());
        ui.call(ProgramDriver::context(QStringLiteral("gameListApi")), QStringLiteral("loadPage"), {1, QString(), QString()});
        const qint64 requestedAt = ui.lastActionAtNs();
        QVERIFY2(QTest::qWaitFor([&] { return ui.watchedAtNs(applied) > 0; }, 120000), qPrintable(ui.lastError()));
        const qint64 appliedAt = ui.watchedAtNs(applied);
        ui.get(QStringLiteral("window"), QStringLiteral("tab"));
        const qint64 answeredAt = nowNs();
        QTest::qWait(3000);
        const FrameFigures home = frameFigures(ui.stopFrames());
        const double homeResident = mebibytes(session.statusKb("VmRSS"));

        QVERIFY(ui.recordFrames());
        ui.call(QStringLiteral("window"), QStringLiteral("selectTab"), {QStringLiteral("games"), 1});
        QVERIFY(ui.waitUntilShown(QStringLiteral("gameCard"), 60000));
        QTest::qWait(2000);
        const FrameFigures library = frameFigures(ui.stopFrames());
        QCOMPARE(ui.get(QStringLiteral("window"), QStringLiteral("games.length")).toInt(), 10000);

        qInfo("10,000-game page on the home page: request to applied %.0f ms, applied to the next answer of the "
              "window %.0f ms, longest GUI stall %.0f ms; VmRSS %.1f MiB before, %.1f MiB 3 s after",
              (appliedAt - requestedAt) / 1e6, (answeredAt - appliedAt) / 1e6, home.longestStallMs, before, homeResident);
        qInfo("library opened on the 10,000-game page: longest GUI stall %.0f ms, %d frames, %d over %.1f ms by wall "
              "clock; VmRSS %.1f MiB, VmHWM %.1f MiB",
              library.longestStallMs, library.frames, library.overBudgetWall, frameBudgetMs,
              mebibytes(session.statusKb("VmRSS")), mebibytes(session.statusKb("VmHWM")));
    }

    // The settled memory of the program whose catalogue holds 12 and 200
    // games with pictures (the page brings them all).
    void memoryWithPictures_data()
    {
        QTest::addColumn<int>("games");
        QTest::newRow("12 games") << 12;
        QTest::newRow("200 games") << 200;
    }

    void memoryWithPictures()
    {
        QFETCH(int, games);
        FakeService fake;
        fake.seedDemo();
        addGames(fake, games);
        answerWithOnePage(fake);
        QVERIFY(fake.listen());
        QList<double> resident, peaks;
        for (int round = 0; round < 2; ++round) {
            ProgramSession session(fake);
            QVERIFY2(session.start(), qPrintable(session.ui().lastError() + session.run().log()));
            QCOMPARE(session.ui().get(QStringLiteral("window"), QStringLiteral("games.length")).toInt(), games);
            QTest::qWait(5000); // the pictures downloaded and decoded
            resident << mebibytes(session.statusKb("VmRSS"));
            peaks << mebibytes(session.statusKb("VmHWM"));
        }
        qInfo("settled memory 5 s after the start-up's page, %d games with pictures: VmRSS median %.1f MiB (%s), "
              "VmHWM median %.1f MiB (%s)",
              games, median(resident), qPrintable(figures(resident, 1)), median(peaks), qPrintable(figures(peaks, 1)));
    }

    // The library shows a page of 1,000 games while the pointer moves over
    // its cards, fading their hover frames in and out.
    void libraryFramesWithAThousandGames()
    {
        FakeService fake;
        fake.seedDemo();
        addGames(fake, 1000);
        answerWithOnePage(fake);
        QVERIFY(fake.listen());
        ProgramSession session(fake);
        QVERIFY2(session.start(), qPrintable(session.ui().lastError() + session.run().log()));
        ProgramDriver &ui = session.ui();
        QCOMPARE(ui.get(QStringLiteral("window"), QStringLiteral("games.length")).toInt(), 1000);
        QTest::qWait(1500);

        QVERIFY(ui.recordFrames());
        ui.call(QStringLiteral("window"), QStringLiteral("selectTab"), {QStringLiteral("games"), 1});
        QVERIFY(ui.waitUntilShown(QStringLiteral("gameCard"), 30000));
        QTest::qWait(1500);
        const FrameFigures opening = frameFigures(ui.stopFrames());

        QVERIFY(ui.recordFrames());
        const QDeadlineTimer sweep(4000);
        for (int step = 0; !sweep.hasExpired(); ++step) {
            const double along = (step % 40) / 40.0;
            QVERIFY2(ui.move(QStringLiteral("gameGrid"), 20 + along * 1170, 40 + (step / 40 % 3) * 178),
                     qPrintable(ui.lastError()));
            QTest::qWait(25);
        }
        const FrameFigures shown = frameFigures(ui.stopFrames());

        qInfo("library with 1,000 games: opening stalls the GUI at most %.0f ms; under a moving pointer %d frames, "
              "%d over %.1f ms by wall clock, %d by CPU, longest %.1f ms, longest GUI stall %.0f ms",
              opening.longestStallMs, shown.frames, shown.overBudgetWall, frameBudgetMs, shown.overBudgetCpu,
              shown.longestFrameMs, shown.longestStallMs);
    }
};

PRIVATE_NETWORK_TEST_MAIN(ProgramBenchmark)

#include "tst_programbenchmark.moc"
