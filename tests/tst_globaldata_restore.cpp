// What a new run of the state store restores from the files and settings that an
// earlier run left. Each case starts the store in a child process (globaldata-probe)
// with a prepared HOME and reads back what it restored and logged.
#include "core/GlobalData.h"
#include "core/PurchasePlanPreparation.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

// Puts state under a fresh home, through a store or by writing the files directly, then starts the
// probe on that home and compares what it reports. The probe answers on two channels: a JSON
// object on standard output holds the values, and standard error carries the log, from which the
// [Data] lines are checked for text, number and order. Settings and files written by a test have
// to be flushed and closed before the probe starts, since the two processes share nothing but the
// disk. A probe that fails gives an empty result, so cases that expect empty values first check
// that the result as a whole is not empty.
struct ProbeRun
{
    // Empty when the probe failed or printed something other than a JSON object. A missing key
    // then reads as an empty value, so an empty expectation alone proves nothing about the run.
    QJsonObject result;
    // Standard error of the probe in the order it was printed, with blank lines dropped and time
    // stamps cut off.
    QStringList logLines;
};

using TestEnvironment::dataFolder;
using TestEnvironment::writeFile;

// The text of a runtime-log line without its time stamp: "[INFO] ...".
QStringList withoutTimestamps(const QByteArray &output)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts)) {
        // The first " [" is taken as the gap between time stamp and level: "12:00:00 [INFO] [Data]
        // x" gives position 8, and the text from 9 on is "[INFO] [Data] x". A line without such a
        // gap is kept whole.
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
    // Under sh -c the first argument after the script becomes $0 and the rest $@, so the probe
    // path and its arguments need no quoting of their own. exec replaces the shell, which makes
    // the exit status checked below that of the probe. The ignored signal is inherited through
    // exec; without the trap the first write would kill the probe instead of returning an error.
    // Pipes are not subject to the file-size limit, so the result and the log still arrive.
    QProcess probe;
    // This replaces the inherited environment instead of adding to it, so the list has to hold
    // everything the child needs.
    probe.setEnvironment(TestEnvironment::childEnvironment(home));
    if (filesCannotGrow)
        probe.start(QStringLiteral("/bin/sh"),
                    QStringList{"-c", R"(trap "" XFSZ; ulimit -f 0 && exec "$0" "$@")", probePath()} + arguments);
    else
        probe.start(probePath(), arguments);
    // A probe that cannot be started also ends up here, because waitForFinished() returns false
    // for it just as it does after 30 seconds without an exit.
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        qWarning().noquote() << "probe failed:" << probe.errorString() << probe.readAllStandardError();
        return {};
    }
    return {QJsonDocument::fromJson(probe.readAllStandardOutput()).object(),
            withoutTimestamps(probe.readAllStandardError())};
}

// Narrows the log to one category, so lines of other categories cannot upset the exact list
// comparisons made with the result.
QStringList dataLines(const QStringList &lines)
{
    QStringList found;
    for (const QString &line : lines)
        if (line.contains(QStringLiteral("[Data]")))
            found << line;
    return found;
}

using TestEnvironment::settingsFile;

// QSettings reads the slash as a group separator, so in the INI file this is the entry
// public_purchase_entry in the section [data].
const QString kCacheKey = QStringLiteral("data/public_purchase_entry");

// Two shared plans, one private plan and a group part without products.
const QByteArray kEntryJson = R"({
    "shared": {"plans": [{"product_id": 1, "name": "月卡", "price": 30},
                         {"product_id": 2, "name": "季卡", "price": 80}]},
    "private": {"plans": [{"product_id": 3, "name": "独享月卡", "price": 200}]},
    "group": {"note": "暂无拼团"}})";

// Text that does not parse, or whose top level is not an object, comes back as an empty object and
// not as an error.
QJsonObject jsonObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The expected value comes from the same preparation function, called with an empty second
// argument. The comparisons therefore show that the store prepares the restored entry this way;
// they do not check the prepared plans themselves.
QJsonObject preparedWithoutGames(const QJsonObject &entry)
{
    return QJsonObject::fromVariantMap(PurchasePlanPreparation::preparePurchaseData(entry.toVariantMap(), {}));
}

// Asking Qt's parser for the message keeps the expected log lines independent of its wording. For
// content that parses, such as "[]", the result is the text Qt uses for no error.
QString parserError(const QByteArray &content)
{
    QJsonParseError error;
    QJsonDocument::fromJson(content, &error);
    return error.errorString();
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot ending in _data is no test of its own:
// it fills the table for the slot of the same name without the suffix, which then runs once per
// row.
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
    void restoresCachedPurchaseEntry_data();
    void restoresCachedPurchaseEntry();
    void purchaseEntryCacheCarriesOverToNextRun_data();
    void purchaseEntryCacheCarriesOverToNextRun();
};

void GlobalDataRestoreTest::initTestCase()
{
    // QSettings and QStandardPaths build their default locations from these two names. They have
    // to be set before the store in this process is first used, and they match the
    // Vessin/Vessin.conf path that a later case writes by hand.
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    // A failure in initTestCase() stops the whole run, so a probe that was not built shows up once
    // here and not as a timeout or empty result in every case.
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/globaldata-probe")));
}

// This process saves through the store; a new process finds the same values.
void GlobalDataRestoreTest::restoresWhatAnEarlierRunSaved()
{
    // The home is prepared before instance() is first called, because the store in this process
    // has to save under the same home that the probe is given below.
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

    // "csgo" has no saved route, so the answer for it shows that an unknown game yields an empty
    // string and not a missing key.
    const ProbeRun run = runProbe(home, {"pubg", "lol", "csgo"});
    const QString folder = dataFolder(home);

    // Saving leaves out the introduction, so the restored record is compared with the game minus
    // that one field. The other fields, lists included, must survive.
    QVariantMap expectedGame = game;
    expectedGame.remove(QStringLiteral("introduction"));
    // Both sides go through JSON before they are compared; otherwise the int and QStringList
    // values of the original map would differ in type from what JSON gives back.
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

    // A null array means that no file is written, whereas QByteArray("") is empty but not null and
    // produces a file of zero bytes. The row "recent game file empty" depends on this difference.
    const QByteArray none;
    // The keys of this object double as the probe's arguments, so a row without expected routes
    // still asks for g and h and must get an empty string for both.
    const QJsonObject noRoutes{{"g", ""}, {"h", ""}};
    // The two-argument arg() fills both places in one pass, so arg("%1", "1") gives "count=1
    // path=%1/..." and leaves %1 standing for the folder. Two chained calls would put the count
    // where the folder belongs.
    const QString restoredRoutes = QStringLiteral("[INFO] [Data] 已恢复游戏线路选择 count=%2 path=%1/game_route_selections.json");
    const QString invalidRoutes =
        QStringLiteral("[WARN] [Data] 游戏线路选择配置无效，已忽略 path=%1/game_route_selections.json error=");

    QTest::newRow("no files") << none << none << QJsonObject() << noRoutes << QStringList();
    // The number 5 under g is not turned into "5": g reads as empty, and h is the single entry
    // behind count=1.
    QTest::newRow("only string values count")
        << none << QByteArray(R"({"g": 5, "h": "B", "i": null, "j": ["x"]})") << QJsonObject()
        << QJsonObject{{"g", ""}, {"h", "B"}} << QStringList{restoredRoutes.arg("%1", "1")};
    // Trimming turns " g " into a second g, and the value C replaces A. A blank value and a blank
    // key are both dropped, so one entry is left to count. The spaced key comes first in the text
    // as well as in sorted key order, so C wins whichever order is used.
    QTest::newRow("ids and keys trimmed, later duplicate wins")
        << none << QByteArray(R"({" g ": " A ", "g": "C", "h": "  ", "  ": "D"})") << QJsonObject()
        << QJsonObject{{"g", "C"}, {"h", ""}} << QStringList{restoredRoutes.arg("%1", "1")};
    // A valid but empty table is still reported, with count=0, while a missing file leaves no line
    // at all.
    QTest::newRow("empty table") << none << QByteArray("{}") << QJsonObject() << noRoutes
                                 << QStringList{restoredRoutes.arg("%1", "0")};
    // The array is valid JSON, so the warning ends in the parser's text for no error;
    // parserError("[]") supplies it.
    QTest::newRow("routes file is an array")
        << none << QByteArray(R"(["g", "A"])") << QJsonObject() << noRoutes
        << QStringList{invalidRoutes + parserError("[]")};
    QTest::newRow("routes file does not parse")
        << none << QByteArray(R"({"g": "A")") << QJsonObject() << noRoutes
        << QStringList{invalidRoutes + parserError(R"({"g": "A")")};
    // Restoring takes the record as it stands: the introduction, which saving would drop, and a
    // field like numericId both come through.
    QTest::newRow("recent game taken whole")
        << QByteArray(R"({"id": "lol", "name": "英雄联盟", "introduction": "kept", "numericId": 7})") << none
        << QJsonObject{{"id", "lol"}, {"name", "英雄联盟"}, {"introduction", "kept"}, {"numericId", 7}} << noRoutes
        << QStringList{QStringLiteral("[INFO] [Data] 已从本地文件恢复最近加速游戏 id=lol name=英雄联盟 path=%1/recent_boosted_game.json")};
    QTest::newRow("recent game without name")
        << QByteArray(R"({"id": "cs2"})") << none << QJsonObject{{"id", "cs2"}} << noRoutes
        << QStringList{QStringLiteral("[INFO] [Data] 已从本地文件恢复最近加速游戏 id=cs2 name= path=%1/recent_boosted_game.json")};
    const QString invalidRecent = QStringLiteral("[WARN] [Data] 最近加速游戏文件无效，已忽略 path=%1/recent_boosted_game.json error=");
    // An empty id counts as no id, so this row and the next expect the same message.
    QTest::newRow("recent game with empty id") << QByteArray(R"({"id": "", "name": "x"})") << none << QJsonObject()
                                               << noRoutes << QStringList{invalidRecent + "no id"};
    QTest::newRow("recent game without id") << QByteArray(R"({"name": "x"})") << none << QJsonObject()
                                            << noRoutes << QStringList{invalidRecent + "no id"};
    // The array holds a usable game, yet its top level decides: nothing inside is looked for.
    QTest::newRow("recent game not an object") << QByteArray(R"([{"id": "lol"}])") << none << QJsonObject()
                                               << noRoutes << QStringList{invalidRecent + "not a JSON object"};
    QTest::newRow("recent game cut short") << QByteArray(R"({"id": "lol", "na)") << none << QJsonObject()
                                           << noRoutes << QStringList{invalidRecent + parserError(R"({"id": "lol", "na)")};
    QTest::newRow("recent game file empty") << QByteArray("") << none << QJsonObject() << noRoutes
                                            << QStringList{invalidRecent + parserError("")};

    // The read stops at 1 MiB: a record padded to exactly that is still read whole.
    const qsizetype limit = 1024 * 1024;
    QByteArray padded = R"({"id": "lol"})";
    // The record itself has 13 bytes, so 1048576 - 13 = 1048563 spaces go in behind the opening
    // brace. Blanks there are legal JSON, which leaves the size as the one unusual thing about the
    // file.
    padded.insert(1, QByteArray(limit - padded.size(), ' '));
    QTest::newRow("recent game of exactly 1 MiB")
        << padded << none << QJsonObject{{"id", "lol"}} << noRoutes
        << QStringList{QStringLiteral("[INFO] [Data] 已从本地文件恢复最近加速游戏 id=lol name= path=%1/recent_boosted_game.json")};
    // One more blank at the end makes 1048577 bytes. The text would still parse, so the rejection
    // can come from the size alone.
    QTest::newRow("recent game over 1 MiB")
        << padded + ' ' << none << QJsonObject() << noRoutes
        << QStringList{QStringLiteral("[WARN] [Data] 最近加速游戏文件过大，已忽略 path=%1/recent_boosted_game.json "
                                      "size=1048577 limit=1048576")};
    // The log gives the full file size, 20 * 1048576 = 20971520, although no more than the limit
    // is of use to the store.
    QTest::newRow("recent game of 20 MiB junk")
        << QByteArray(20 * limit, 'j') << none << QJsonObject() << noRoutes
        << QStringList{QStringLiteral("[WARN] [Data] 最近加速游戏文件过大，已忽略 path=%1/recent_boosted_game.json "
                                      "size=20971520 limit=1048576")};
}

void GlobalDataRestoreTest::restoresFromFiles()
{
    QFETCH(QByteArray, recentFile);
    QFETCH(QByteArray, routesFile);
    QFETCH(QJsonObject, recentGame);
    QFETCH(QJsonObject, routes);
    QFETCH(QStringList, logLines);

    const QString home = TestEnvironment::freshHome();
    const QString folder = dataFolder(home);
    if (!recentFile.isNull())
        QVERIFY(writeFile(folder + QStringLiteral("/recent_boosted_game.json"), recentFile));
    if (!routesFile.isNull())
        QVERIFY(writeFile(folder + QStringLiteral("/game_route_selections.json"), routesFile));

    const ProbeRun run = runProbe(home, routes.keys());
    // Rows that expect an empty game would also match the empty result of a failed probe; this
    // check rules that out.
    QVERIFY(!run.result.isEmpty());
    QCOMPARE(run.result.value("recentBoostedGame").toObject(), recentGame);
    QCOMPARE(run.result.value("routes").toObject(), routes);
    QStringList expectedLines;
    // The folder is known only once this row has its home, so the placeholder left in the table is
    // filled in here.
    for (const QString &line : logLines)
        expectedLines << QString(line).replace(QStringLiteral("%1"), folder);
    QCOMPARE(dataLines(run.logLines), expectedLines);

    // Restoring only reads: a file that could not be used is left as it was.
    if (!recentFile.isNull()) {
        QFile file(folder + QStringLiteral("/recent_boosted_game.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == recentFile);
    }
}

void GlobalDataRestoreTest::nodeConfigKeyComesFromSettings()
{
    const QString home = TestEnvironment::freshHome();
    QCOMPARE(runProbe(home, {}).result.value("nodeConfigAesKeyBase64").toString(), QString());

    const QString key = QStringLiteral("q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJA=");
    {
        // The inner block matters: QSettings writes its changes to disk at the latest when it is
        // destroyed, and that has to happen before the probe starts.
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
    const QString folder = dataFolder(home);
    const ProbeRun first = runProbe(home, {"--save-recent", R"({"id": "old", "name": "旧游戏"})",
                                           "--save-route", "g", "old-route"});
    // One successful save counts as one change. This is the baseline for the 0 expected after the
    // failed save further down.
    QCOMPARE(first.result.value("recentChanges").toInt(), 1);
    QFile recentFile(folder + QStringLiteral("/recent_boosted_game.json"));
    QFile routesFile(folder + QStringLiteral("/game_route_selections.json"));
    QVERIFY(recentFile.open(QIODevice::ReadOnly));
    QVERIFY(routesFile.open(QIODevice::ReadOnly));
    const QByteArray recentBefore = recentFile.readAll();
    const QByteArray routesBefore = routesFile.readAll();
    // The same QFile objects are opened again after the second run, and open() fails on a file
    // that is still open.
    recentFile.close();
    routesFile.close();

    const ProbeRun run = runProbe(home,
                                  {"--save-recent", R"({"id": "new", "name": "新游戏"})", "--save-route", "g",
                                   "new-route", "g"},
                                  true);
    // The second probe must still finish normally: a failed write is an outcome it reports, not a
    // reason to stop.
    QVERIFY(!run.result.isEmpty());
    QCOMPARE(run.result.value("recentChanges").toInt(), 0);
    QCOMPARE(run.result.value("recentBoostedGame").toObject(), (QJsonObject{{"id", "old"}, {"name", "旧游戏"}}));
    QCOMPARE(run.result.value("routes").toObject(), (QJsonObject{{"g", "old-route"}}));

    const QStringList lines = dataLines(run.logLines);
    QCOMPARE(lines.size(), 4);
    // Just the beginning is compared, because the text after "error=" comes from the failing write
    // and may differ between systems.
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
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up. entryList() sorts by name, which fixes the order expected here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"game_route_selections.json", "recent_boosted_game.json"}));
}

void GlobalDataRestoreTest::restoresCachedPurchaseEntry_data()
{
    QTest::addColumn<QVariant>("storedValue"); // invalid: no value stored
    QTest::addColumn<bool>("restored");

    const QJsonObject entry = jsonObject(kEntryJson);
    QTest::newRow("map value") << QVariant(entry.toVariantMap()) << true;
    // The settings value is a plain string here, so the store has to parse it; the map row above
    // needs no parsing.
    QTest::newRow("JSON text of an object") << QVariant(QString::fromUtf8(kEntryJson)) << true;
    QTest::newRow("no value") << QVariant() << false;
    QTest::newRow("empty map") << QVariant(QVariantMap()) << false;
    QTest::newRow("JSON text of an empty object") << QVariant(QStringLiteral("{}")) << false;
    QTest::newRow("JSON text of an array") << QVariant(QStringLiteral(R"([{"shared": {}}])")) << false;
    QTest::newRow("text that is not JSON") << QVariant(QStringLiteral("月卡 30 元")) << false;
    // The first 40 bytes end inside the first plan, before any multi-byte character, so the text
    // is broken as JSON but still valid UTF-8.
    QTest::newRow("JSON text cut short") << QVariant(QString::fromUtf8(kEntryJson.left(40))) << false;
    // An INI file keeps a number as plain text, so the probe reads back the string "5" and has to
    // reject it as JSON that is no object.
    QTest::newRow("number") << QVariant(5) << false;
    QTest::newRow("list of maps") << QVariant(QVariantList{entry.toVariantMap()}) << false;
}

// The cache in the settings file, as a map or as JSON text, is on display at start
// with its plans prepared without games; anything else is ignored without a word.
void GlobalDataRestoreTest::restoresCachedPurchaseEntry()
{
    QFETCH(QVariant, storedValue);
    QFETCH(bool, restored);

    const QString home = TestEnvironment::freshHome();
    if (storedValue.isValid()) {
        // Going out of scope at the end of this block flushes the value to the file, as the probe
        // needs.
        QSettings settings(settingsFile(home), QSettings::IniFormat);
        settings.setValue(kCacheKey, storedValue);
    }

    const ProbeRun run = runProbe(home, {});
    QVERIFY(!run.result.isEmpty());
    if (!restored) {
        // Neither the raw entry nor the prepared data may be set, and the missing log line shows
        // that the value was passed over silently.
        QCOMPARE(run.result.value("purchaseEntry").toObject(), QJsonObject());
        QCOMPARE(run.result.value("preparedPurchaseData").toObject(), QJsonObject());
        QCOMPARE(dataLines(run.logLines), QStringList());
        return;
    }
    const QJsonObject entry = jsonObject(kEntryJson);
    QCOMPARE(run.result.value("purchaseEntry").toObject(), entry);
    QCOMPARE(run.result.value("preparedPurchaseData").toObject(), preparedWithoutGames(entry));
    // Restoring the cached entry fills in plans but no membership: these are the values of a user
    // without one.
    QCOMPARE(run.result.value("membership").toObject(), (QJsonObject{{"vip_num", 0}, {"is_vip", false}}));
    QCOMPARE(run.result.value("traces").toArray(), QJsonArray());
    // The counts are those of the plans lists: products 1 and 2 are shared, product 3 is private,
    // and the group part has no list, hence 0.
    QCOMPARE(dataLines(run.logLines),
             QStringList{QStringLiteral("[INFO] [Data] 已从本地缓存恢复公开会员入口，等待网络/登录刷新 shared=2 private=1 group=0")});
}

void GlobalDataRestoreTest::purchaseEntryCacheCarriesOverToNextRun_data()
{
    QTest::addColumn<QStringList>("firstRun");
    QTest::addColumn<QByteArray>("cachedEntry"); // null: nothing cached

    const QString a = QString::fromUtf8(kEntryJson);
    // Entry b has a single plan with product 9, so it cannot be mistaken for a. In the rows that
    // use both, b is stored first and must be gone afterwards.
    const QString b = QStringLiteral(R"({"shared": {"plans": [{"product_id": 9, "name": "年卡", "price": 300}]}})");
    QTest::newRow("public entry while signed out") << QStringList{"--public-entry", a} << kEntryJson;
    QTest::newRow("entry while signed in") << QStringList{"--sign-in", "42", "--purchase-entry", a} << kEntryJson;
    // The same argument as in the row above, but without a sign-in before it: the sign-in state
    // decides whether the entry reaches the cache.
    QTest::newRow("entry while signed out is not cached") << QStringList{"--purchase-entry", a} << QByteArray();
    QTest::newRow("empty public entry is not cached") << QStringList{"--public-entry", "{}"} << QByteArray();
    // The empty entry must not overwrite what the public entry stored earlier in the same run.
    QTest::newRow("empty entry while signed in keeps the cache")
        << QStringList{"--public-entry", a, "--sign-in", "42", "--purchase-entry", "{}"} << kEntryJson;
    QTest::newRow("later signed-in entry wins")
        << QStringList{"--public-entry", b, "--sign-in", "42", "--purchase-entry", a} << kEntryJson;
    // Together with the row before it this shows that the later entry wins whichever of the two
    // ways it came in.
    QTest::newRow("later public entry wins while signed in")
        << QStringList{"--sign-in", "42", "--purchase-entry", b, "--public-entry", a} << kEntryJson;
    QTest::newRow("sign-out keeps the cache")
        << QStringList{"--sign-in", "42", "--purchase-entry", a, "--sign-out"} << kEntryJson;
}

// What one run caches in the settings store, the next run shows at start.
void GlobalDataRestoreTest::purchaseEntryCacheCarriesOverToNextRun()
{
    QFETCH(QStringList, firstRun);
    QFETCH(QByteArray, cachedEntry);

    const QString home = TestEnvironment::freshHome();
    QVERIFY(!runProbe(home, firstRun).result.isEmpty());

    // Read before the second probe starts, so this is what the first run left and not something
    // the second one wrote.
    const QVariant stored = QSettings(settingsFile(home), QSettings::IniFormat).value(kCacheKey);
    const ProbeRun next = runProbe(home, {});
    QVERIFY(!next.result.isEmpty());
    if (cachedEntry.isNull()) {
        QVERIFY(!stored.isValid());
        QCOMPARE(next.result.value("purchaseEntry").toObject(), QJsonObject());
        QCOMPARE(dataLines(next.logLines), QStringList());
        return;
    }
    // Restoring accepts JSON text as well, but the store itself writes a map; a change of the
    // written form would fail here.
    QCOMPARE(stored.typeId(), QMetaType::QVariantMap);
    const QJsonObject entry = jsonObject(cachedEntry);
    QCOMPARE(QJsonObject::fromVariantMap(stored.toMap()), entry);
    QCOMPARE(next.result.value("purchaseEntry").toObject(), entry);
    QCOMPARE(next.result.value("preparedPurchaseData").toObject(), preparedWithoutGames(entry));
    QCOMPARE(dataLines(next.logLines),
             QStringList{QStringLiteral("[INFO] [Data] 已从本地缓存恢复公开会员入口，等待网络/登录刷新 shared=2 private=1 group=0")});
}

// Builds a main() around a QCoreApplication, so the test needs no display. The .moc include below
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(GlobalDataRestoreTest)
#include "tst_globaldata_restore.moc"
