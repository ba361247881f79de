/*
 * Tests start-up at two levels. The debugger argument filter is called directly on a hand-built
 * argv, while the other tests launch the whole program in a fresh home and judge it by exit code,
 * runtime log or standard error. Runs that should succeed go through
 * runUntilStartedThenTerminate(), which returns an Outcome for the test to inspect. Every test
 * that launches the program skips unless it runs as root, including the one that then drops to
 * another user.
 */
#include "core/QmlDebuggerArguments.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <vector>

namespace {

// Must match the logged text exactly: the tests that expect it to be absent would still pass with
// a wrong copy.
const QString perfLine = QStringLiteral(
    "[PERF] 已忽略 Qt Creator 注入的 QML Debugger；设置 VESSIN_ENABLE_QML_DEBUGGER=1 可显式启用");

QString runtimeLogIn(const QString &home)
{
    return home + QStringLiteral("/.local/share/Vessin/Vessin/runtime.log");
}

// Gives an empty string when the file cannot be opened, so a missing log shows up as a failed
// match in the caller.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct Outcome
{
    QString home;
    QString log;
    // These defaults cannot pass for success: a run that never logged its start keeps -100 and
    // CrashExit, and the callers' checks for 0 fail.
    int exitCode = -100;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
};

// Runs the program with a fresh home until it has logged its start, then ends it with SIGTERM.
Outcome runUntilStartedThenTerminate(const QStringList &arguments, const QStringList &extraEnvironment = {})
{
    Outcome outcome;
    outcome.home = TestEnvironment::freshHome();
    ProgramRun run(outcome.home, extraEnvironment);
    if (!run.start(arguments) || !run.waitForLog(QStringLiteral("[APP] 运行日志文件：")))
        return outcome;
    // The awaited line comes early in the log, so this gives later start-up steps time to run and
    // log before the signal. qWait keeps the event loop turning meanwhile.
    QTest::qWait(500);
    run.terminate();
    outcome.exitCode = run.exitCode();
    outcome.exitStatus = run.exitStatus();
    // Read only after the program has been ended, so that lines logged during shutdown are
    // included.
    outcome.log = readFile(runtimeLogIn(outcome.home));
    return outcome;
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void debuggerFilter_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("removed");

        // Two debugger arguments, one in the middle and one at the end, so the filter has to
        // remove more than one and close the gap: five entries become three.
        const QStringList five{"vessin", "-a", "-qmljsdebugger=port:1234", "-b", "-qmljsdebugger=x"};
        QTest::newRow("removed without the variable")
            << five << false << QStringList{"vessin", "-a", "-b"} << true << false << true;
        QTest::newRow("kept with the variable") << five << true << five << true << true << false;
        QTest::newRow("variable but no debugger argument")
            << QStringList{"vessin", "-a"} << true << QStringList{"vessin", "-a"} << false << false << false;
        QTest::newRow("no equals sign is not a debugger argument")
            << QStringList{"vessin", "-qmljsdebugger"} << false << QStringList{"vessin", "-qmljsdebugger"}
            << false << false << false;
        QTest::newRow("other letter case is not a debugger argument")
            << QStringList{"vessin", "-QmlJsDebugger=port:1"} << false
            << QStringList{"vessin", "-QmlJsDebugger=port:1"} << false << false << false;
        QTest::newRow("only the program name") << QStringList{"vessin"} << false << QStringList{"vessin"} << false
                                               << false << false;
    }

    void debuggerFilter()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, keep);
        QFETCH(QStringList, expected);
        QFETCH(bool, requested);
        QFETCH(bool, active);
        QFETCH(bool, removed);

        // Owns the bytes that argv points into, so it must outlive argv and stay unchanged once
        // the pointers are taken. The second loop uses a non-const reference because data() must
        // give writable memory.
        std::vector<QByteArray> storage;
        for (const QString &argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &argument : storage)
            argv.push_back(argument.data());
        // Ends the array as main() receives it; the terminator is not counted in argc.
        argv.push_back(nullptr);
        int argc = int(arguments.size());

        // Works in place: argc and the order of the pointers are read back below as the result.
        const auto outcome = QmlDebuggerArguments::filter(argc, argv.data(), keep);

        QStringList seen;
        for (int i = 0; i < argc; ++i)
            seen << QString::fromLocal8Bit(argv[size_t(i)]);
        QCOMPARE(seen, expected);
        // The terminator has to move up with the arguments. For the first row argc drops from 5 to
        // 3, so argv[3] must be null.
        QCOMPARE(argv[size_t(argc)], nullptr);
        QCOMPARE(outcome.requested, requested);
        QCOMPARE(outcome.active, active);
        QCOMPARE(outcome.removedAny, removed);
    }

    void runsAsRootWritesStartupLineAndQuitsOnSigterm()
    {
        if (geteuid() != 0)
            QSKIP("the program refuses to start without root; run the tests as root");
        const Outcome run = runUntilStartedThenTerminate({});
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        // Takes the text before the first newline, so the test also requires that nothing is
        // logged ahead of the start line.
        const QString first = run.log.section('\n', 0, 0);
        const QRegularExpression pattern(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[INFO\\] \\[APP\\] 运行日志文件：(.+)$"));
        const QRegularExpressionMatch match = pattern.match(first);
        QVERIFY2(match.hasMatch(), qPrintable(first));
        QCOMPARE(match.captured(1), runtimeLogIn(run.home));
        // No debugger argument was passed, so nothing was ignored and the notice must not appear.
        QVERIFY(!run.log.contains(perfLine));
    }

    void debuggerArgumentsAtTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("perfLogged");
        QTest::newRow("variable unset: removed and logged") << QStringList{} << true;
        QTest::newRow("variable 1: kept, nothing logged")
            << QStringList{QStringLiteral("VESSIN_ENABLE_QML_DEBUGGER=1")} << false;
    }

    void debuggerArgumentsAtTheCommandLine()
    {
        if (geteuid() != 0)
            QSKIP("the program refuses to start without root; run the tests as root");
        QFETCH(QStringList, environment);
        QFETCH(bool, perfLogged);
        // A port nobody listens on; without "block" the debugger does not wait for a client.
        const Outcome run = runUntilStartedThenTerminate(
            {QStringLiteral("-a"), QStringLiteral("-qmljsdebugger=port:1,host:127.0.0.1"), QStringLiteral("-b")},
            environment);
        // Also guards the next check: a run that failed to start has an empty log, which would
        // satisfy the row expecting no notice.
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.log.contains(perfLine) == perfLogged, qPrintable(run.log));
    }

    // Root is needed here only to be able to give it up: setpriv switches to an unprivileged user
    // and then starts the program.
    void refusesToRunWithoutRoot()
    {
        if (geteuid() != 0)
            QSKIP("needs root to start the program as another user");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        const QString home = TestEnvironment::freshHome();
        QProcess program;
        program.setEnvironment(TestEnvironment::childEnvironment(home));
        // setpriv replaces itself with the program, so the exit code and the error output read
        // below are the program's own. Clearing the groups drops root's supplementary groups too.
        program.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), ProgramRun::programPath()});
        // False on a timeout and also when setpriv could not be started.
        QVERIFY(program.waitForFinished(20000));
        // Comes first because an exit code means nothing after a crash. For a normal exit, 740
        // less 2 * 256 leaves 228.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // The start-up returns 740; a POSIX exit status keeps its low eight bits.
        QCOMPARE(program.exitCode(), 740 & 0xff);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        // The refusal has to be the very first output, with no log line before it.
        QVERIFY2(errors.startsWith(QStringLiteral("需要管理员权限\n")), qPrintable(errors));
        QVERIFY(errors.contains(QStringLiteral("Vessin加速器必须使用管理员权限运行。\n\n请右键程序")));
        // The refusal must come before the program creates its log or its settings, so a refused
        // start leaves neither file behind.
        QVERIFY(!QFile::exists(runtimeLogIn(home)));
        QVERIFY(!QFile::exists(home + QStringLiteral("/.config/Vessin/Vessin.conf")));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
