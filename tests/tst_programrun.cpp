// The program as a child process against the in-process fake service: what it
// loads at start, and what one run leaves for the next.
#include "fakeservice/FakeDemoPictures.h"
#include "fakeservice/FakeService.h"
#include "support/ProcessMemory.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

#include <unistd.h>

namespace {

// Each entry has the NAME=value form of an environment variable. ProgramRun takes the list as its
// second argument, and this is how every run here is pointed at the fake service or at a dead
// port.
QStringList baseUrlEnvironment(const QString &url)
{
    return {QStringLiteral("VESSIN_API_BASE_URL=") + url};
}

// Listening on port 0 makes the system pick a free port, and closing the server frees it again, so
// a connection to the returned address finds nobody listening and fails quickly instead of
// hanging. The port has to be read before close(), because a server that is not listening reports
// port 0.
QString closedPortUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    server.close();
    return url;
}

// QFile does not create directories, so the parents are made first. The file is flushed and closed
// when the local QFile goes out of scope, so the content is complete on disk before a caller
// starts the program.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Counts occurrences of the text, which equals the number of lines only while the text appears
// once per line. A file that cannot be opened gives 0, so a caller may poll before the log exists.
int linesContaining(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).count(text) : 0;
}

} // namespace

class ProgramRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A skip in initTestCase skips all the cases of the class, so without root nothing below is
    // run.
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("the program refuses to start without root; run the tests as root");
    }

    void loadsCatalogueAndShopAtStartThenRestoresTheShopWithTheServiceDown()
    {
        const QString home = TestEnvironment::freshHome();
        {
            // The inner scope ends the first run and then the service, in reverse order of
            // declaration, before the second run starts. Only the home directory carries over.
            FakeService fake;
            fake.seedDemo();
            QVERIFY(fake.listen());
            ProgramRun run(home, baseUrlEnvironment(fake.baseUrl().toString()));
            QVERIFY(run.start());
            QVERIFY2(run.waitForLog(QStringLiteral("[Data] 会员购买选项已准备")), qPrintable(run.log()));
            QVERIFY(run.waitForLog(QStringLiteral("op=page success=true status=200")));
            QVERIFY(run.log().contains(QStringLiteral("op=common success=true status=200")));
            QVERIFY(run.log().contains(QStringLiteral("[Data] 公开会员入口已缓存")));
            QStringList paths;
            for (const FakeRequest &request : fake.requests())
                paths << request.path;
            // The start-up loads once each; beyond them the window asks only for its
            // current game's detail. The loads go out together, so they may arrive
            // in any order, and a detail may overtake the last of them.
            const QStringList startupLoads{"/api/user/gamelist/common", "/api/user/gamelist/pc/page",
                                           "/api/pintuan/purchase/entry"};
            for (const QString &load : startupLoads)
                QCOMPARE(paths.count(load), 1);
            for (const QString &path : std::as_const(paths))
                QVERIFY2(startupLoads.contains(path) || path == QStringLiteral("/api/user/gamelist/pc/detail"),
                         qPrintable(path));
            const qsizetype firstDetail = paths.indexOf(QStringLiteral("/api/user/gamelist/pc/detail"));
            // indexOf gives -1 when no detail was asked for, which passes. Otherwise the detail
            // must follow the page list: with common, page, detail, entry the check is 2 > 1.
            QVERIFY(firstDetail < 0 || firstDetail > paths.indexOf(QStringLiteral("/api/user/gamelist/pc/page")));
            QVERIFY(run.terminate());
            // NormalExit rules out death by a signal, so the program has to end through its own
            // shutdown when asked to terminate.
            QCOMPARE(run.exitStatus(), QProcess::NormalExit);
            QCOMPARE(run.exitCode(), 0);
        }

        // Same home, but nothing answers at this address, so the shared=2 awaited below can only
        // come from what the first run stored.
        ProgramRun offline(home, baseUrlEnvironment(closedPortUrl()));
        QVERIFY(offline.start());
        QVERIFY2(offline.waitForLog(QStringLiteral("[Data] 已从本地缓存恢复公开会员入口，等待网络/登录刷新 shared=2")),
                 qPrintable(offline.log()));
        QVERIFY(offline.waitForLog(QStringLiteral("网络请求失败，请检查网络连接后重试")));
        QVERIFY(offline.terminate());
        QCOMPARE(offline.exitCode(), 0);
    }

    // Every picture of the catalogue comes without end: each one the window
    // asks for ends as a failed picture, and the program's peak memory stays
    // near that of a run whose pictures load (about 80 MiB).
    void endlessPicturesEndAsFailuresWithinBoundedMemory()
    {
        // Both limits are in kB, as the process status reports them: 256 MiB for the peak and 1
        // GiB for giving up early.
        constexpr qint64 peakBoundKb = 256 * 1024;
        constexpr qint64 runawayKb = 1024 * 1024; // where the wait stops
        const QString refusal = QStringLiteral("[Picture] 图片下载已中止");
        FakeService fake;
        fake.seedDemo();
        QVERIFY(fake.listen());
        // Twelve games with an icon and a background each make 24 faulty paths of 2^40 bytes. The
        // cast to qint64 comes before the shift because an int cannot be shifted by 40.
        for (int gameId = 101; gameId <= 112; ++gameId) {
            for (const QString &path : {FakeDemoPictures::iconPath(gameId), FakeDemoPictures::backgroundPath(gameId)})
                fake.setFault(path, FakeFault::oversized(qint64(1) << 40, false));
        }
        ProgramRun run(TestEnvironment::freshHome(), baseUrlEnvironment(fake.baseUrl().toString()));
        QVERIFY(run.start());

        QElapsedTimer waited;
        waited.start();
        int refused = 0;
        // The wait ends after 30 seconds, at 1 GiB of resident memory, or once every requested
        // picture has been refused. qWait keeps this process's event loop turning between polls,
        // which a plain sleep would not.
        while (waited.elapsed() < 30000 && ProcessMemory::statusKb(run.processId(), "VmRSS") < runawayKb) {
            QTest::qWait(20);
            refused = linesContaining(run.runtimeLogPath(), refusal);
            // Before the first picture request both counts are 0 and therefore equal, so the test
            // for more than zero keeps the loop from ending at once.
            if (refused > 0 && refused == fake.pictureRequestCount())
                break;
        }
        // Read before terminate(), since the process status disappears with the process. VmHWM is
        // the highest resident size so far, so a spike between two polls still counts.
        const qint64 peakKb = ProcessMemory::statusKb(run.processId(), "VmHWM");
        QVERIFY(run.terminate());
        qInfo("%d pictures refused, peak memory (VmHWM) %.1f MiB", refused, peakKb / 1024.0);
        QVERIFY2(peakKb < peakBoundKb, qPrintable(QStringLiteral("VmHWM %1 kB").arg(peakKb)));
        QVERIFY(refused > 0);
        QCOMPARE(refused, fake.pictureRequestCount());
    }

    void restoresTheRecentGameAndTheRouteSelections()
    {
        const QString home = TestEnvironment::freshHome();
        const QString dataDir = home + QStringLiteral("/.local/share/Vessin/Vessin");
        writeFile(dataDir + QStringLiteral("/recent_boosted_game.json"),
                  R"({"id":"101","name":"星海远征","package_name":"com.vessin.demo.starvoyage","country":"国服"})");
        // The second entry has spaces around its key and value. The expected count=2 means such an
        // entry must still be accepted.
        writeFile(dataDir + QStringLiteral("/game_route_selections.json"), R"({"101":"node-1"," 102 ":" node-7 "})");

        ProgramRun run(home, baseUrlEnvironment(closedPortUrl()));
        QVERIFY(run.start());
        QVERIFY2(run.waitForLog(QStringLiteral("[Data] 已从本地文件恢复最近加速游戏 id=101 name=星海远征 path=")
                                + dataDir + QStringLiteral("/recent_boosted_game.json")),
                 qPrintable(run.log()));
        QVERIFY(run.waitForLog(QStringLiteral("[Data] 已恢复游戏线路选择 count=2 path=") + dataDir
                               + QStringLiteral("/game_route_selections.json")));
        QVERIFY(run.terminate());
    }

    void anInvalidSelectionsFileIsIgnoredWithAWarning()
    {
        const QString home = TestEnvironment::freshHome();
        const QString dataDir = home + QStringLiteral("/.local/share/Vessin/Vessin");
        // A cut-off array is neither valid JSON nor the object of game ids that the other case
        // writes.
        writeFile(dataDir + QStringLiteral("/game_route_selections.json"), "[1,2");
        ProgramRun run(home, baseUrlEnvironment(closedPortUrl()));
        QVERIFY(run.start());
        QVERIFY2(run.waitForLog(QStringLiteral("[WARN] [Data] 游戏线路选择配置无效，已忽略 path=")),
                 qPrintable(run.log()));
        QVERIFY(run.terminate());
    }
};

QTEST_GUILESS_MAIN(ProgramRunTest)
#include "tst_programrun.moc"
