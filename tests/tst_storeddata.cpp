// What the program stores, in real files of a temporary home: the settings
// store, its folder, the data folder and the data files are never written
// through a link or into another user's file, a settings or data folder open
// to other users holds nothing of the program's, the window hears of every
// place it leaves alone, what the program writes is for its owner only, and
// the runtime log keeps every line of a run that is killed outright. The
// program runs as a child process (the places are checked once per process,
// at its start); the data files are saved by the store in this process.

#include "core/GlobalData.h"
#include "fakeservice/FakeService.h"
#include "support/MessageCapture.h"
#include "support/ProgramDriver.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user that is not the one running the tests.
constexpr uid_t otherUser = 4242;

const QString settingsWarning = QStringLiteral("[Data] 设置保存位置不安全，本次运行不读取也不保存设置");
const QString dataFileWarning = QStringLiteral("本地数据文件不安全，最近加速的游戏和线路选择本次不会保存");
const QString dataFolderLine = QStringLiteral("[Data] 数据保存位置不安全，本次运行不读取也不写入数据文件和运行日志");
const QString settingsNotKept = QStringLiteral("设置保存位置不安全，本次运行的设置和登录信息不会保存");
const QString dataNotKept = QStringLiteral("数据保存位置不安全，本次运行的运行日志、最近加速的游戏和线路选择不会保存");
// Over the 10 MiB at which a start removes the runtime log.
constexpr qint64 oversizedLogBytes = 11 * 1024 * 1024;

QString configFolder(const QString &home)
{
    return home + QStringLiteral("/.config/Vessin");
}

using TestEnvironment::dataFolder;
using TestEnvironment::settingsFile;
using TestEnvironment::writeFile;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

bool makeLink(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    QFile::remove(link);
    return QFile::link(target, link);
}

bool giveToOtherUser(const QString &path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), otherUser, otherUser) == 0 && ::chmod(name.constData(), mode) == 0;
}

QStringList serviceEnvironment(const FakeService &fake)
{
    return {QStringLiteral("VESSIN_API_BASE_URL=") + fake.baseUrl().toString()};
}

// The program with the end-to-end driver in it, which reads its window.
struct DrivenRun
{
    DrivenRun(const QString &home, const FakeService &fake)
        : ui(home + QStringLiteral("/runtime/e2e-driver.sock")), run(home, ui.environment() + serviceEnvironment(fake))
    {
    }

    // Started, with the catalogue page loaded.
    bool start() { return run.start() && ui.connect() && run.waitForLog(QStringLiteral("op=page success=true")); }

    QStringList storageWarnings()
    {
        QStringList texts;
        for (const QJsonValue &text : ui.get(ProgramDriver::context(QStringLiteral("globalData")),
                                             QStringLiteral("storageWarnings"))
                                          .toArray())
            texts << text.toString();
        return texts;
    }

    // Waits until the window has shown that many of the storage warnings.
    bool waitUntilShown(int warnings)
    {
        return ui.waitFor(QStringLiteral("window"), QStringLiteral("storageWarningsShown"), warnings);
    }

    ProgramDriver ui;
    ProgramRun run;
};

// A fresh home whose data folder someone else can change, as the test row
// names it, holding what a run may find there: an oversized runtime log and a
// recent game, which the program must leave as they are.
struct PlantedDataFolder
{
    explicit PlantedDataFolder(const QString &kind)
        : home(TestEnvironment::freshHome()),
          folder(kind == QLatin1String("link") ? home + QStringLiteral("/someone-elses") : dataFolder(home))
    {
        ready = QDir().mkpath(folder) && writeFile(folder + QStringLiteral("/runtime.log"), log)
                && writeFile(folder + QStringLiteral("/recent_boosted_game.json"), recentGame) && handOver(kind);
    }

    // Nothing more in the folder, and nothing changed.
    bool untouched() const
    {
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return entries == QStringList{"recent_boosted_game.json", "runtime.log"}
               && contentOf(folder + QStringLiteral("/runtime.log")) == log
               && contentOf(folder + QStringLiteral("/recent_boosted_game.json")) == recentGame;
    }

    QString home;
    QString folder;
    QByteArray log = QByteArray(oversizedLogBytes, 'L');
    QByteArray recentGame = R"({"id":"planted-game","name":"星海远征"})";
    bool ready = false;

private:
    bool handOver(const QString &kind) const
    {
        if (kind == QLatin1String("link"))
            return makeLink(folder, dataFolder(home));
        if (kind == QLatin1String("another user's"))
            return giveToOtherUser(folder, 0755);
        return ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
    }
};

void addDataFolderRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a link") << "link" << QStringLiteral("a symbolic link");
    QTest::newRow("another user's") << "another user's" << QStringLiteral("owned by uid 4242, not by uid 0");
    QTest::newRow("writable by all") << "writable by all" << QStringLiteral("writable by other users (mode 0777)");
}

// Waits until the run has loaded the catalogue and cached the public shop
// entry in the settings (what it writes at every start), then ends it.
bool runUntilTheStartIsWritten(ProgramRun &run)
{
    return run.start() && run.waitForLog(QStringLiteral("[Data] 公开会员入口已缓存"))
           && run.waitForLog(QStringLiteral("op=page success=true")) && run.terminate() && run.exitCode() == 0;
}

} // namespace

class StoredDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
        QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
        GlobalData::instance();
        if (::geteuid() != 0)
            QSKIP("the program refuses to start without root, and only root gives files to another user");
        m_fake.seedDemo();
        QVERIFY(m_fake.listen());
    }

    // ---- the settings place, one run of the program each ----

    void settingsFileThatIsALinkIsLeftAlone()
    {
        const QString home = TestEnvironment::freshHome();
        const QString victim = home + QStringLiteral("/someone-elses.conf");
        const QByteArray original("[General]\nnot=the programs\n");
        QVERIFY(writeFile(victim, original));
        QVERIFY(QDir().mkpath(configFolder(home)));
        QVERIFY(makeLink(victim, settingsFile(home)));

        ProgramRun run(home, serviceEnvironment(m_fake));
        QVERIFY2(runUntilTheStartIsWritten(run), qPrintable(run.log()));
        QVERIFY2(run.log().contains(settingsWarning + QStringLiteral(" path=") + settingsFile(home)
                                    + QStringLiteral(" reason=file ") + settingsFile(home)
                                    + QStringLiteral(": a symbolic link")),
                 qPrintable(run.log()));
        QCOMPARE(contentOf(victim), original);
        QVERIFY(QFileInfo(settingsFile(home)).isSymLink());
        QVERIFY(!QFileInfo::exists(configFolder(home) + QStringLiteral("/protection.key")));
    }

    void settingsFolderOfAnotherUserIsLeftAlone_data()
    {
        QTest::addColumn<bool>("foreignOwner");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another user's, open to all") << true << QStringLiteral("owned by uid 4242, not by uid 0");
        QTest::newRow("ours, but writable by all") << false << QStringLiteral("writable by other users (mode 0777)");
    }

    // The key and the settings holding the sealed token never lie where
    // another user can write; the file there is read and changed by nobody.
    void settingsFolderOfAnotherUserIsLeftAlone()
    {
        QFETCH(bool, foreignOwner);
        QFETCH(QString, reason);
        const QString home = TestEnvironment::freshHome();
        const QByteArray planted("[auth]\ndevice_id=vessin-planted\ntoken=planted\n");
        QVERIFY(writeFile(settingsFile(home), planted));
        if (foreignOwner) {
            QVERIFY(giveToOtherUser(settingsFile(home), 0666));
            QVERIFY(giveToOtherUser(configFolder(home), 0777));
        } else {
            QCOMPARE(::chmod(QFile::encodeName(configFolder(home)).constData(), 0777), 0);
        }

        ProgramRun run(home, serviceEnvironment(m_fake));
        QVERIFY2(runUntilTheStartIsWritten(run), qPrintable(run.log()));
        QVERIFY2(run.log().contains(settingsWarning + QStringLiteral(" path=") + settingsFile(home)
                                    + QStringLiteral(" reason=folder ") + configFolder(home) + QStringLiteral(": ")
                                    + reason),
                 qPrintable(run.log()));
        QCOMPARE(contentOf(settingsFile(home)), planted);
        QCOMPARE(modeOf(settingsFile(home)), mode_t(foreignOwner ? 0666 : 0644));
        QCOMPARE(QDir(configFolder(home)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Vessin.conf"});
    }

    void settingsAreForTheirOwnerOnly_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("first run") << false;
        QTest::newRow("file left open by an earlier version") << true;
    }

    void settingsAreForTheirOwnerOnly()
    {
        QFETCH(bool, existing);
        const QString home = TestEnvironment::freshHome();
        if (existing) {
            QVERIFY(writeFile(settingsFile(home), "[auth]\nauto_login=true\n"));
            QCOMPARE(::chmod(QFile::encodeName(settingsFile(home)).constData(), 0666), 0);
        }
        ProgramRun run(home, serviceEnvironment(m_fake));
        QVERIFY2(runUntilTheStartIsWritten(run), qPrintable(run.log()));
        QVERIFY(!run.log().contains(settingsWarning));
        QVERIFY(contentOf(settingsFile(home)).contains("public_purchase_entry"));
        QCOMPARE(modeOf(settingsFile(home)), mode_t(0600));
        if (!existing)
            QCOMPARE(modeOf(configFolder(home)), mode_t(0700));
        QCOMPARE(modeOf(dataFolder(home) + QStringLiteral("/runtime.log")), mode_t(0600));
    }

    // ---- the data files ----

    // A data file that is a link at start is neither read nor replaced.
    void dataFileThatIsALinkIsNotRestored()
    {
        const QString home = TestEnvironment::freshHome();
        const QString victim = home + QStringLiteral("/planted.json");
        const QByteArray record(R"({"id":"101","name":"星海远征"})");
        QVERIFY(writeFile(victim, record));
        QVERIFY(makeLink(victim, dataFolder(home) + QStringLiteral("/recent_boosted_game.json")));
        ProgramRun run(home, serviceEnvironment(m_fake));
        QVERIFY(run.start());
        QVERIFY2(run.waitForLog(QStringLiteral("[Data] 本地数据文件不安全，已跳过读写 path=") + dataFolder(home)
                                + QStringLiteral("/recent_boosted_game.json reason=a symbolic link")),
                 qPrintable(run.log()));
        QVERIFY(run.terminate());
        QVERIFY(!run.log().contains(QStringLiteral("已从本地文件恢复最近加速游戏")));
        QCOMPARE(contentOf(victim), record);
    }

    void dataFilesAreNeitherWrittenThroughALinkNorIntoAnotherUsersFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("link");
        QTest::newRow("recent game, link") << "recent_boosted_game.json" << true;
        QTest::newRow("recent game, another user's") << "recent_boosted_game.json" << false;
        QTest::newRow("route choices, link") << "game_route_selections.json" << true;
        QTest::newRow("route choices, another user's") << "game_route_selections.json" << false;
    }

    void dataFilesAreNeitherWrittenThroughALinkNorIntoAnotherUsersFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, link);
        const QString home = TestEnvironment::freshHome();
        const QString path = dataFolder(home) + QLatin1Char('/') + file;
        const QString victim = link ? home + QStringLiteral("/victim.json") : path;
        const QByteArray original("{\"kept\":true}\n");
        QVERIFY(writeFile(victim, original));
        if (link)
            QVERIFY(makeLink(victim, path));
        else
            QVERIFY(giveToOtherUser(path, 0666));

        GlobalData *store = GlobalData::instance();
        QSignalSpy recentChanged(store, &GlobalData::recentBoostedGameChanged);
        MessageCapture messages;
        const QString gameId = QString::fromLatin1(QTest::currentDataTag());
        store->saveRecentBoostedGame({{"id", gameId}, {"name", "英雄联盟"}});
        store->saveGameRouteSelection(gameId, QStringLiteral("node-9"));

        QCOMPARE(contentOf(victim), original);
        QCOMPARE(QFileInfo(path).isSymLink(), link);
        const QString reason = link ? QStringLiteral("a symbolic link") : QStringLiteral("owned by uid 4242, not by uid 0");
        QCOMPARE(messages.matching(QStringLiteral("[Data] 本地数据文件不安全")),
                 QStringList{QStringLiteral("[Data] 本地数据文件不安全，已跳过读写 path=%1 reason=%2").arg(path, reason)});
        QCOMPARE(store->storageWarning(), dataFileWarning);
        if (file == QLatin1String("recent_boosted_game.json"))
            QCOMPARE(recentChanged.size(), 0);
        else
            QCOMPARE(store->savedGameRouteSelection(gameId), QString());
    }

    void savedDataFilesAreForTheirOwnerOnly()
    {
        const QString home = TestEnvironment::freshHome();
        const QString recent = dataFolder(home) + QStringLiteral("/recent_boosted_game.json");
        QVERIFY(writeFile(recent, "{}"));
        QCOMPARE(::chmod(QFile::encodeName(recent).constData(), 0644), 0);
        GlobalData *store = GlobalData::instance();
        store->saveRecentBoostedGame({{"id", "owner-only"}, {"name", "英雄联盟"}});
        store->saveGameRouteSelection(QStringLiteral("owner-only"), QStringLiteral("node-1"));
        QVERIFY(contentOf(recent).contains("owner-only"));
        QCOMPARE(modeOf(recent), mode_t(0600));
        QCOMPARE(modeOf(dataFolder(home) + QStringLiteral("/game_route_selections.json")), mode_t(0600));
    }

    // ---- the data folder ----

    void dataFolderOthersCanChangeIsLeftAlone_data() { addDataFolderRows(); }

    // Found at the start: no runtime log there, no data file read or written,
    // what lies there keeps its bytes (the oversized log too), and the window says so.
    void dataFolderOthersCanChangeIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const PlantedDataFolder planted(kind);
        QVERIFY(planted.ready);

        DrivenRun program(planted.home, m_fake);
        QVERIFY2(program.start(), qPrintable(program.run.log()));
        const QJsonObject store = ProgramDriver::context(QStringLiteral("globalData"));
        program.ui.call(store, QStringLiteral("saveRecentBoostedGame"), {QJsonObject{{"id", "101"}, {"name", "英雄联盟"}}});
        QVERIFY2(program.ui.lastError().isEmpty(), qPrintable(program.ui.lastError()));
        program.ui.call(store, QStringLiteral("saveGameRouteSelection"), {QStringLiteral("101"), QStringLiteral("node-1")});
        QVERIFY2(program.ui.lastError().isEmpty(), qPrintable(program.ui.lastError()));
        QCOMPARE(program.storageWarnings(), QStringList{dataNotKept});
        QVERIFY(program.waitUntilShown(1));
        QVERIFY(program.run.terminate());
        QCOMPARE(program.run.exitCode(), 0);

        QVERIFY(planted.untouched());
        const QString log = program.run.log();
        QVERIFY2(log.contains(QStringLiteral("[APP] 运行日志文件：打开失败")), qPrintable(log));
        QVERIFY2(log.contains(dataFolderLine + QStringLiteral(" path=%1 reason=%2").arg(dataFolder(planted.home), reason)),
                 qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("已从本地文件恢复最近加速游戏")));
        QVERIFY(!log.contains(QStringLiteral("最近加速游戏已保存")));
    }

    void dataFolderSwappedAfterTheStartIsLeftAlone_data() { addDataFolderRows(); }

    // Each save checks the folder again: one that someone else can change
    // after the start takes no file.
    void dataFolderSwappedAfterTheStartIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const PlantedDataFolder planted(kind);
        QVERIFY(planted.ready);

        GlobalData *store = GlobalData::instance();
        QSignalSpy recentChanged(store, &GlobalData::recentBoostedGameChanged);
        MessageCapture messages;
        const QString gameId = QString::fromLatin1(QTest::currentDataTag());
        store->saveRecentBoostedGame({{"id", gameId}, {"name", "英雄联盟"}});
        store->saveGameRouteSelection(gameId, QStringLiteral("node-9"));

        QVERIFY(planted.untouched());
        QCOMPARE(recentChanged.size(), 0);
        QCOMPARE(store->savedGameRouteSelection(gameId), QString());
        const QString line = QStringLiteral("[Data] 本地数据文件不安全，已跳过读写 path=%1/%2 reason=folder %1: %3");
        QCOMPARE(messages.matching(QStringLiteral("[Data] 本地数据文件不安全")),
                 (QStringList{line.arg(dataFolder(planted.home), "recent_boosted_game.json", reason),
                              line.arg(dataFolder(planted.home), "game_route_selections.json", reason)}));
        QVERIFY(store->storageWarnings().contains(dataFileWarning));
    }

    // ---- the window told ----

    void everyStartupWarningReachesTheWindow_data()
    {
        QTest::addColumn<QString>("dataPlace");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("settings file and a data file links")
            << "file" << QStringList{settingsNotKept, dataFileWarning};
        QTest::newRow("settings file and the data folder links")
            << "folder" << QStringList{settingsNotKept, dataNotKept};
    }

    // Both places refused at the start: the window shows each warning in
    // turn, the settings first.
    void everyStartupWarningReachesTheWindow()
    {
        QFETCH(QString, dataPlace);
        QFETCH(QStringList, warnings);
        const QString home = TestEnvironment::freshHome();
        QVERIFY(writeFile(home + QStringLiteral("/elsewhere/planted.conf"), "[General]\n"));
        QVERIFY(writeFile(home + QStringLiteral("/elsewhere/recent_boosted_game.json"), R"({"id":"planted"})"));
        QVERIFY(makeLink(home + QStringLiteral("/elsewhere/planted.conf"), settingsFile(home)));
        if (dataPlace == QLatin1String("file"))
            QVERIFY(makeLink(home + QStringLiteral("/elsewhere/recent_boosted_game.json"),
                             dataFolder(home) + QStringLiteral("/recent_boosted_game.json")));
        else
            QVERIFY(makeLink(home + QStringLiteral("/elsewhere"), dataFolder(home)));

        DrivenRun program(home, m_fake);
        QVERIFY2(program.start(), qPrintable(program.run.log()));
        QCOMPARE(program.storageWarnings(), warnings);
        QVERIFY2(program.waitUntilShown(warnings.size()), qPrintable(program.ui.lastError()));
        QVERIFY(program.run.terminate());
    }

    // ---- the runtime log ----

    // Killed outright, the run keeps every line it logged, info lines too:
    // each one reaches the file before it reaches the standard error stream.
    void killedRunKeepsItsLastLines()
    {
        const QString home = TestEnvironment::freshHome();
        ProgramRun run(home, serviceEnvironment(m_fake));
        QVERIFY(run.start());
        QVERIFY2(run.waitForLog(QStringLiteral("[Data] 会员购买选项已准备")), qPrintable(run.log()));
        QVERIFY(::kill(pid_t(run.processId()), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(run.exitStatus(), QProcess::CrashExit, 10000);
        run.terminate();

        const QString file = QString::fromUtf8(contentOf(run.runtimeLogPath()));
        QStringList infoLines;
        for (const QString &line : run.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.contains(QStringLiteral(" [INFO] ")))
                infoLines << line;
        }
        QVERIFY(infoLines.size() > 5);
        for (const QString &line : infoLines)
            QVERIFY2(file.contains(line), qPrintable(QStringLiteral("missing from runtime.log: ") + line));
    }

private:
    FakeService m_fake;
};

QTEST_GUILESS_MAIN(StoredDataTest)
#include "tst_storeddata.moc"
