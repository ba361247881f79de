// What a new run of the state store restores from the files and settings that an
// earlier run left. Each case starts the store in a child process (globaldata-probe)
// with a prepared HOME and reads back what it restored and logged.
#include "core/GlobalData.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

struct ProbeRun
{
    QJsonObject result;
    QStringList logLines;
};

QString stateFolder(const QString &home)
{
    return home + QStringLiteral("/.local/share/Vessin/Vessin");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The text of a runtime-log line without its time stamp: "[INFO] ...".
QStringList withoutTimestamps(const QByteArray &output)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts)) {
        const int level = line.indexOf(QStringLiteral(" ["));
        lines << (level >= 0 ? line.mid(level + 1) : line);
    }
    return lines;
}

QString probePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/globaldata-probe");
}

// filesCannotGrow: the probe runs with a file-size limit of 0 (and SIGXFSZ ignored),
// so creating files works but every write to a file fails as on a full disk.
ProbeRun runProbe(const QString &home, const QStringList &arguments, bool filesCannotGrow = false)
{
    QProcess probe;
    probe.setEnvironment(TestEnvironment::childEnvironment(home));
    if (filesCannotGrow)
        probe.start(QStringLiteral("/bin/sh"),
                    QStringList{"-c", R"(trap "" XFSZ; ulimit -f 0 && exec "$0" "$@")", probePath()} + arguments);
    else
        probe.start(probePath(), arguments);
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        qWarning().noquote() << "probe failed:" << probe.errorString() << probe.readAllStandardError();
        return {};
    }
    return {QJsonDocument::fromJson(probe.readAllStandardOutput()).object(),
            withoutTimestamps(probe.readAllStandardError())};
}

QStringList dataLines(const QStringList &lines)
{
    QStringList found;
    for (const QString &line : lines)
        if (line.contains(QStringLiteral("[Data]")))
            found << line;
    return found;
}

QString parserError(const QByteArray &content)
{
    QJsonParseError error;
    QJsonDocument::fromJson(content, &error);
    return error.errorString();
}

} // namespace

class GlobalDataRestoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void restoresWhatAnEarlierRunSaved();
    void restoresFromFiles_data();
    void restoresFromFiles();
    void nodeConfigKeyComesFromSettings();
    void failedWriteKeepsOldFilesAndValues();
};

void GlobalDataRestoreTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/globaldata-probe")));
}

// This process saves through the store; a new process finds the same values.
void GlobalDataRestoreTest::restoresWhatAnEarlierRunSaved()
{
    const QString home = TestEnvironment::freshHome();
    GlobalData *store = GlobalData::instance();
    const QVariantMap game{
        {"id", "pubg"}, {"name", "绝地求生"}, {"country", "亚服"}, {"hue", 30}, {"hot", true},
        {"servers", QStringList{"亚服", "美服"}}, {"ip_list", QStringList{"10.0.0.0/8"}},
        {"introduction", "dropped"},
    };
    store->saveRecentBoostedGame(game);
    store->saveGameRouteSelection(QStringLiteral("pubg"), QStringLiteral("node-7"));
    store->saveGameRouteSelection(QStringLiteral("lol"), QStringLiteral("node-2"));

    const ProbeRun run = runProbe(home, {"pubg", "lol", "csgo"});
    const QString folder = stateFolder(home);

    QVariantMap expectedGame = game;
    expectedGame.remove(QStringLiteral("introduction"));
    QCOMPARE(run.result.value("recentBoostedGame").toObject().toVariantMap(),
             QJsonObject::fromVariantMap(expectedGame).toVariantMap());
    QCOMPARE(run.result.value("routes").toObject(),
             (QJsonObject{{"pubg", "node-7"}, {"lol", "node-2"}, {"csgo", ""}}));
    QCOMPARE(dataLines(run.logLines),
             (QStringList{
                 QStringLiteral("[INFO] [Data] 已从本地文件恢复最近加速游戏 id=pubg name=绝地求生 path=%1/recent_boosted_game.json")
                     .arg(folder),
                 QStringLiteral("[INFO] [Data] 已恢复游戏线路选择 count=2 path=%1/game_route_selections.json").arg(folder),
             }));
}

void GlobalDataRestoreTest::restoresFromFiles_data()
{
    QTest::addColumn<QByteArray>("recentFile"); // null: no file
    QTest::addColumn<QByteArray>("routesFile"); // null: no file
    QTest::addColumn<QJsonObject>("recentGame");
    QTest::addColumn<QJsonObject>("routes");
    QTest::addColumn<QStringList>("logLines"); // %1 stands for the state folder

    const QByteArray none;
    const QJsonObject noRoutes{{"g", ""}, {"h", ""}};
    const QString restoredRoutes = QStringLiteral("[INFO] [Data] 已恢复游戏线路选择 count=%2 path=%1/game_route_selections.json");
    const QString invalidRoutes =
        QStringLiteral("[WARN] [Data] 游戏线路选择配置无效，已忽略 path=%1/game_route_selections.json error=");

    QTest::newRow("no files") << none << none << QJsonObject() << noRoutes << QStringList();
    QTest::newRow("only string values count")
        << none << QByteArray(R"({"g": 5, "h": "B", "i": null, "j": ["x"]})") << QJsonObject()
        << QJsonObject{{"g", ""}, {"h", "B"}} << QStringList{restoredRoutes.arg("%1", "1")};
    QTest::newRow("ids and keys trimmed, later duplicate wins")
        << none << QByteArray(R"({" g ": " A ", "g": "C", "h": "  ", "  ": "D"})") << QJsonObject()
        << QJsonObject{{"g", "C"}, {"h", ""}} << QStringList{restoredRoutes.arg("%1", "1")};
    QTest::newRow("empty table") << none << QByteArray("{}") << QJsonObject() << noRoutes
                                 << QStringList{restoredRoutes.arg("%1", "0")};
    QTest::newRow("routes file is an array")
        << none << QByteArray(R"(["g", "A"])") << QJsonObject() << noRoutes
        << QStringList{invalidRoutes + parserError("[]")};
    QTest::newRow("routes file does not parse")
        << none << QByteArray(R"({"g": "A")") << QJsonObject() << noRoutes
        << QStringList{invalidRoutes + parserError(R"({"g": "A")")};
    QTest::newRow("recent game taken whole")
        << QByteArray(R"({"id": "lol", "name": "英雄联盟", "introduction": "kept", "numericId": 7})") << none
        << QJsonObject{{"id", "lol"}, {"name", "英雄联盟"}, {"introduction", "kept"}, {"numericId", 7}} << noRoutes
        << QStringList{QStringLiteral("[INFO] [Data] 已从本地文件恢复最近加速游戏 id=lol name=英雄联盟 path=%1/recent_boosted_game.json")};
    QTest::newRow("recent game without name")
        << QByteArray(R"({"id": "cs2"})") << none << QJsonObject{{"id", "cs2"}} << noRoutes
        << QStringList{QStringLiteral("[INFO] [Data] 已从本地文件恢复最近加速游戏 id=cs2 name= path=%1/recent_boosted_game.json")};
    QTest::newRow("recent game with empty id") << QByteArray(R"({"id": "", "name": "x"})") << none << QJsonObject()
                                               << noRoutes << QStringList();
    QTest::newRow("recent game without id") << QByteArray(R"({"name": "x"})") << none << QJsonObject()
                                            << noRoutes << QStringList();
    QTest::newRow("recent game not an object") << QByteArray(R"([{"id": "lol"}])") << none << QJsonObject()
                                               << noRoutes << QStringList();
    QTest::newRow("recent game cut short") << QByteArray(R"({"id": "lol", "na)") << none << QJsonObject()
                                           << noRoutes << QStringList();
}

void GlobalDataRestoreTest::restoresFromFiles()
{
    QFETCH(QByteArray, recentFile);
    QFETCH(QByteArray, routesFile);
    QFETCH(QJsonObject, recentGame);
    QFETCH(QJsonObject, routes);
    QFETCH(QStringList, logLines);

    const QString home = TestEnvironment::freshHome();
    const QString folder = stateFolder(home);
    if (!recentFile.isNull())
        QVERIFY(writeFile(folder + QStringLiteral("/recent_boosted_game.json"), recentFile));
    if (!routesFile.isNull())
        QVERIFY(writeFile(folder + QStringLiteral("/game_route_selections.json"), routesFile));

    const ProbeRun run = runProbe(home, routes.keys());
    QVERIFY(!run.result.isEmpty());
    QCOMPARE(run.result.value("recentBoostedGame").toObject(), recentGame);
    QCOMPARE(run.result.value("routes").toObject(), routes);
    QStringList expectedLines;
    for (const QString &line : logLines)
        expectedLines << QString(line).replace(QStringLiteral("%1"), folder);
    QCOMPARE(dataLines(run.logLines), expectedLines);
}

void GlobalDataRestoreTest::nodeConfigKeyComesFromSettings()
{
    const QString home = TestEnvironment::freshHome();
    QCOMPARE(runProbe(home, {}).result.value("nodeConfigAesKeyBase64").toString(), QString());

    const QString key = QStringLiteral("q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJA=");
    {
        QSettings settings(home + QStringLiteral("/.config/Vessin/Vessin.conf"), QSettings::IniFormat);
        settings.setValue(GlobalData::nodeConfigAesKeySettingsKey(), key);
    }
    QCOMPARE(runProbe(home, {}).result.value("nodeConfigAesKeyBase64").toString(), key);
}

// A write that fails part-way (full disk) must neither damage the saved files nor
// change the values in memory, and must be reported as a failure.
void GlobalDataRestoreTest::failedWriteKeepsOldFilesAndValues()
{
    const QString home = TestEnvironment::freshHome();
    const QString folder = stateFolder(home);
    const ProbeRun first = runProbe(home, {"--save-recent", R"({"id": "old", "name": "旧游戏"})",
                                           "--save-route", "g", "old-route"});
    QCOMPARE(first.result.value("recentChanges").toInt(), 1);
    QFile recentFile(folder + QStringLiteral("/recent_boosted_game.json"));
    QFile routesFile(folder + QStringLiteral("/game_route_selections.json"));
    QVERIFY(recentFile.open(QIODevice::ReadOnly));
    QVERIFY(routesFile.open(QIODevice::ReadOnly));
    const QByteArray recentBefore = recentFile.readAll();
    const QByteArray routesBefore = routesFile.readAll();
    recentFile.close();
    routesFile.close();

    const ProbeRun run = runProbe(home,
                                  {"--save-recent", R"({"id": "new", "name": "新游戏"})", "--save-route", "g",
                                   "new-route", "g"},
                                  true);
    QVERIFY(!run.result.isEmpty());
    QCOMPARE(run.result.value("recentChanges").toInt(), 0);
    QCOMPARE(run.result.value("recentBoostedGame").toObject(), (QJsonObject{{"id", "old"}, {"name", "旧游戏"}}));
    QCOMPARE(run.result.value("routes").toObject(), (QJsonObject{{"g", "old-route"}}));

    const QStringList lines = dataLines(run.logLines);
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(2).startsWith(
                 QStringLiteral("[WARN] [Data] 最近加速游戏提交失败 path=%1/recent_boosted_game.json error=").arg(folder)),
             qPrintable(lines.at(2)));
    QVERIFY2(lines.at(3).startsWith(
                 QStringLiteral("[WARN] [Data] 游戏线路选择提交失败 gameId=g path=%1/game_route_selections.json error=")
                     .arg(folder)),
             qPrintable(lines.at(3)));

    QVERIFY(recentFile.open(QIODevice::ReadOnly));
    QVERIFY(routesFile.open(QIODevice::ReadOnly));
    QCOMPARE(recentFile.readAll(), recentBefore);
    QCOMPARE(routesFile.readAll(), routesBefore);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"game_route_selections.json", "recent_boosted_game.json"}));
}

QTEST_GUILESS_MAIN(GlobalDataRestoreTest)
#include "tst_globaldata_restore.moc"
