// The configuration pipe on its own: its name and place, the reader check and
// the handover to real reader processes.

#include "platform/ConfigPipe.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// TMPDIR set to path while the object lives.
class TemporaryFolderSetting
{
public:
    // The old value is saved by the initializer before the body overwrites it. The variable
    // belongs to the whole process, so objects of this class that overlap must end in reverse
    // order of their making.
    explicit TemporaryFolderSetting(const QString &path)
        : m_saved(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderSetting()
    {
        // A null array means that the variable was not set, while one set to nothing gives an
        // empty array that is not null. Each state is put back as it was.
        if (m_saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_saved);
    }

private:
    QByteArray m_saved;
};

} // namespace

// ConfigPipe runs in the test process, and the other end is a real child process whose id is
// passed to deliver(), as the engine's would be. Pipes share the folder named by
// ConfigPipe::privateDirectory(). Tests that want a new place chosen remove that folder first,
// which only works when it is empty, so every pipe has to be closed by then.
class ConfigPipeTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared here, whatever the order of their definitions
    // below, and calls each _data function before its namesake.
    void initTestCase();
    void pipeIsPrivateFifoWithFreshName();
    void readerReceivesExactBytesThenEnd_data();
    void readerReceivesExactBytesThenEnd();
    void readerThatIsNotTheEngineIsRefused();
    void engineEndingWithoutReadingIsReported();
    void engineNeverOpeningTimesOut();
    void readerLeavingEarlyFailsTheWrite();
    void runtimeFolderMustBePrivate_data();
    void runtimeFolderMustBePrivate();
    void pipeFolderOnlyWhereNoOtherUserCanRenameIt_data();
    void pipeFolderOnlyWhereNoOtherUserCanRenameIt();
    void fifoPutInThePipesPlaceGetsNothing();
    void readerThatOpensButNeverReadsTimesOut();
    void onlyEmptyPipeFoldersOfEndedRunsAreRemoved();
    void freshPipeFolderIsHeldFromItsMaking();

private:
    // A reader process: the shell replaced by cat (so the reader is the process itself).
    void startReader(QProcess &process, const QString &pipePath, const QString &outputPath, double delaySeconds = 0);

    // Holds the readers' output files and the folders the tests set as TMPDIR; it is deleted with
    // its contents when the test object goes.
    QTemporaryDir m_work;
};

void ConfigPipeTest::initTestCase()
{
    QVERIFY(m_work.isValid());
}

void ConfigPipeTest::startReader(QProcess &process, const QString &pipePath, const QString &outputPath,
                                 double delaySeconds)
{
    // exec lets cat take over the shell's process id, so processId() names the process that opens
    // the pipe. Without it the reader would be a child of that process and be refused. The two
    // paths are passed as $0 and $1 instead of being put into the script, so they need no quoting.
    process.start("/bin/sh", {"-c", QStringLiteral("sleep %1; exec cat \"$0\" > \"$1\"").arg(delaySeconds), pipePath,
                              outputPath});
    QVERIFY(process.waitForStarted(5000));
}

void ConfigPipeTest::pipeIsPrivateFifoWithFreshName()
{
    ConfigPipe first;
    ConfigPipe second;
    int error = -1;
    QVERIFY(first.create(&error));
    QVERIFY(second.create(&error));
    QVERIFY(first.path() != second.path());

    const QString runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The random part is 32 hexadecimal digits in lower case. The runtime folder's path is escaped
    // because it may hold characters, such as a dot, that mean something in a pattern.
    const QRegularExpression form(QStringLiteral("^%1/vessin-[^/]+/vessin-config-[0-9a-f]{32}$")
                                      .arg(QRegularExpression::escape(runtimeDirectory)));
    QVERIFY2(form.match(first.path()).hasMatch(), qPrintable(first.path()));

    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(first.path()).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    // The mask drops the file type bits, so only the permissions are compared: 0600 for the pipe
    // and, below, 0700 for its folder.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(first.path()).absolutePath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(QFileInfo(first.path()).absolutePath(), ConfigPipe::privateDirectory());

    // Copied before close(), which empties path().
    const QString path = first.path();
    first.close();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(first.path().isEmpty());
}

void ConfigPipeTest::readerReceivesExactBytesThenEnd_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("delaySeconds");
    QTest::newRow("small configuration") << QByteArray(R"({"outbounds":[{"type":"direct"}]})") << 0.0;
    // 300 KiB is several times the 64 KiB a Linux pipe holds by default, so the delivery can only
    // finish while the reader drains it. Random bytes include zeros, which would cut the data
    // short if it were handled as a C string.
    QByteArray large(300 * 1024, Qt::Uninitialized);
    for (char &c : large)
        c = char(QRandomGenerator::global()->bounded(256));
    QTest::newRow("larger than the pipe's buffer, binary") << large << 0.0;
    QTest::newRow("reader opens 1500 ms late") << QByteArray("late but welcome") << 1.5;
    // Even with nothing to write, the reader must be let in and then see the end of the data, or
    // cat would never finish.
    QTest::newRow("empty configuration") << QByteArray() << 0.0;
}

void ConfigPipeTest::readerReceivesExactBytesThenEnd()
{
    QFETCH(QByteArray, data);
    QFETCH(double, delaySeconds);
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    // Named after the row, so no row can read what another one received.
    const QString output = m_work.filePath(QStringLiteral("received-%1").arg(QTest::currentDataTag()));
    QProcess reader;
    startReader(reader, pipe.path(), output, delaySeconds);

    // deliver() blocks the test until it has an outcome, so the reader has to be running before
    // the call.
    const ConfigPipe::Delivery delivery = pipe.deliver(reader.processId(), data);
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::Delivered));
    pipe.close();
    // cat only ends at the end of the data: the write end is closed.
    QVERIFY(reader.waitForFinished(5000));
    QCOMPARE(reader.exitCode(), 0);
    QFile received(output);
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), data);
}

void ConfigPipeTest::readerThatIsNotTheEngineIsRefused()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    const QString output = m_work.filePath("foreign");
    QProcess engine;
    // The shell stays and its child reads the pipe.
    engine.start("/bin/sh", {"-c", "cat \"$0\" > \"$1\"; sleep 5", pipe.path(), output});
    QVERIFY(engine.waitForStarted(5000));

    // The id passed is the shell's, while the process that opens the pipe is its child cat.
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), "secret configuration");
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::ForeignReader));
    QCOMPARE(delivery.errorCode, 5);
    pipe.close();
    // The stranger got nothing.
    QTRY_VERIFY(QFileInfo::exists(output));
    // The output file is created by the redirection before cat has read anything, so its existence
    // alone proves little. The pause gives wrongly delivered bytes time to land in it.
    QTest::qWait(100);
    QCOMPARE(QFileInfo(output).size(), 0);
    engine.kill();
    engine.waitForFinished(2000);
}

void ConfigPipeTest::engineEndingWithoutReadingIsReported()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QProcess engine;
    // Never opens the pipe and ends after 0.2 seconds.
    engine.start("/bin/sh", {"-c", "sleep 0.2"});
    QVERIFY(engine.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), "never read");
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::EngineGone));
    // The end of the process has to be noticed during the wait; an outcome that came only with the
    // timeout would be too late.
    QVERIFY(clock.elapsed() < ConfigPipe::readerWaitMilliseconds);
    engine.waitForFinished(2000);
}

void ConfigPipeTest::engineNeverOpeningTimesOut()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QProcess engine;
    // Has to outlive the reader wait, otherwise the outcome would be EngineGone instead of
    // TimedOut.
    engine.start("/bin/sh", {"-c", "sleep 10"});
    QVERIFY(engine.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), "never read");
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::TimedOut));
    // The 10 ms leave room for rounding between this clock and the one deliver() uses.
    QVERIFY(clock.elapsed() >= ConfigPipe::readerWaitMilliseconds - 10);
    engine.kill();
    engine.waitForFinished(2000);
}

void ConfigPipeTest::readerLeavingEarlyFailsTheWrite()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QProcess engine;
    // Reads a little, then goes away with the pipe's read end.
    engine.start("/bin/sh", {"-c", "exec head -c 16 \"$0\" > /dev/null", pipe.path()});
    QVERIFY(engine.waitForStarted(5000));
    // 4 MiB cannot fit into the pipe's buffer, so deliver() is still writing when head leaves
    // after 16 bytes. A small block could be buffered whole and count as delivered.
    const QByteArray data(4 * 1024 * 1024, 'x');
    // Without SIGPIPE being ignored, this would end the test process.
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), data);
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::WriteFailed));
    QCOMPARE(delivery.errorCode, 32);
    QVERIFY(engine.waitForFinished(5000));
}

// A killed run leaves its pipe folder; a later run removes it when it is
// empty and no live run holds it, and leaves everything else alone.
void ConfigPipeTest::onlyEmptyPipeFoldersOfEndedRunsAreRemoved()
{
    // Only the test's own folders are looked at: its private runtime folder
    // and a temporary folder of its own.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const TemporaryFolderSetting temporary(m_work.path());
    const QString own = ConfigPipe::privateDirectory();
    QVERIFY(own.startsWith(runtime + QStringLiteral("/vessin-")));

    // The mode is set by chmod because mkdir's own is filtered by the umask: 0755 under a umask of
    // 077 would become 0700. A failure gives an empty string, which the loop below checks for.
    const auto folder = [&](const QString &name, mode_t mode) {
        const QString path = runtime + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(path);
        if (::mkdir(encoded.constData(), 0700) != 0 || ::chmod(encoded.constData(), mode) != 0)
            return QString();
        return path;
    };
    // The folders ended and endedInTemporary meet every condition for removal. The others each
    // miss one: withPipe is not empty, live is locked, open has mode 0755, otherName has a further
    // part in its name and foreign, when run as root, belongs to another user.
    const QString ended = folder(QStringLiteral("vessin-Ended1"), 0700);
    const QString endedInTemporary = m_work.path() + QStringLiteral("/vessin-Ended2");
    QCOMPARE(::mkdir(QFile::encodeName(endedInTemporary).constData(), 0700), 0);
    const QString withPipe = folder(QStringLiteral("vessin-Piped1"), 0700);
    QVERIFY(QFile(withPipe + QStringLiteral("/vessin-config-0123")).open(QIODevice::WriteOnly));
    const QString live = folder(QStringLiteral("vessin-Alive1"), 0700);
    const QString open = folder(QStringLiteral("vessin-Open01"), 0755);
    const QString otherName = folder(QStringLiteral("vessin-test-Ended3"), 0700);
    const QString foreign = folder(QStringLiteral("vessin-Other1"), 0700);
    for (const QString &made : {ended, withPipe, live, open, otherName, foreign})
        QVERIFY(!made.isEmpty());
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
    // A run still alive holds a lock on its folder.
    const int liveLock = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(liveLock >= 0);
    QCOMPARE(::flock(liveLock, LOCK_SH), 0);
    // Frees the descriptor when a check below returns early.
    auto unlock = qScopeGuard([&] { ::close(liveLock); });

    QStringList removed = ConfigPipe::removeLeftoverFolders();
    removed.sort();
    QStringList expected{ended, endedInTemporary};
    // Both lists are sorted because the order in which folders are found is not part of the test.
    expected.sort();
    QCOMPARE(removed, expected);
    QVERIFY(!QFileInfo::exists(ended));
    QVERIFY(!QFileInfo::exists(endedInTemporary));
    // The run's own folder has to stay as well, although its name and mode fit, because this
    // process still holds it.
    for (const QString &kept : {own, withPipe, live, open, otherName, foreign})
        QVERIFY2(QFileInfo(kept).isDir(), qPrintable(kept));

    // Once its run has ended, the folder goes too.
    ::close(liveLock);
    // The descriptor is closed already; a second close could hit an unrelated file that got the
    // same number in the meantime.
    unlock.dismiss();
    // Only the lock had kept this folder. The exact list also shows that the other folders are
    // still passed over.
    QCOMPARE(ConfigPipe::removeLeftoverFolders(), QStringList{live});
    QVERIFY(QFileInfo(own).isDir());
}

// Another run's clean-up at the moment the folder has just been made finds
// nothing to remove: the folder is this run's from its making on.
void ConfigPipeTest::freshPipeFolderIsHeldFromItsMaking()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const TemporaryFolderSetting temporary(m_work.path());
    // A fresh folder is made once the one in use has gone.
    QVERIFY(QDir().rmdir(ConfigPipe::privateDirectory()));
    QString made;
    QStringList swept;
    bool survived = false;
    // The hook runs inside create(), right after the folder is made, which is the moment at which
    // another run's sweep could take it. It only records what it sees, since a failed QVERIFY in
    // the lambda would leave the lambda and not the test.
    ConfigPipe::setFolderMadeHook([&](const QString &path) {
        made = path;
        swept = ConfigPipe::removeLeftoverFolders();
        survived = QFileInfo(path).isDir();
    });
    // The hook refers to local variables, so it must be gone before they are. Declared after them,
    // this guard is destroyed first on every way out.
    const auto unhook = qScopeGuard([] { ConfigPipe::setFolderMadeHook(nullptr); });

    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QVERIFY(!made.isEmpty());
    QVERIFY2(survived && !swept.contains(made), qPrintable(swept.join(' ')));
    // The first place, not a fallback after the folder was taken away.
    const QString folder = QFileInfo(pipe.path()).path();
    QVERIFY2(folder.startsWith(runtime + QStringLiteral("/vessin-")), qPrintable(folder));
    // With the pipe in place, a later sweep has to pass the folder over too.
    QVERIFY(!ConfigPipe::removeLeftoverFolders().contains(folder));
    QVERIFY(QFileInfo(pipe.path()).exists());
}

// Needs only a core application, so the tests run without a display.
QTEST_GUILESS_MAIN(ConfigPipeTest)

#include "tst_configpipe.moc"

void ConfigPipeTest::runtimeFolderMustBePrivate_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("usesRuntimeFolder");
    // The owner has full access in all three rows; what decides is whether others have any. 0755
    // lets them list and enter the folder, 0733 lets them create and rename in it.
    QTest::newRow("0700 is used") << 0700 << true;
    QTest::newRow("0755 is not") << 0755 << false;
    QTest::newRow("0733 is not") << 0733 << false;
}

void ConfigPipeTest::runtimeFolderMustBePrivate()
{
    QFETCH(int, mode);
    QFETCH(bool, usesRuntimeFolder);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The mode is written in base 8, so 0700 gives "runtime-700" and each row has a folder of its
    // own.
    const QString runtime = m_work.filePath(QStringLiteral("runtime-%1").arg(mode, 0, 8));
    QVERIFY(QDir().mkpath(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    // A private folder that has gone is made again, in a place that is ours.
    const QString previous = ConfigPipe::privateDirectory();
    // With the earlier folder still there, create() could go on using it and the new
    // XDG_RUNTIME_DIR would not be tried. An empty path means there is nothing to remove.
    QVERIFY(previous.isEmpty() || QDir().rmdir(previous));
    ConfigPipe pipe;
    int error = 0;
    QVERIFY2(pipe.create(&error), qPrintable(QString::number(error)));
    const QString folder = QFileInfo(pipe.path()).absolutePath();
    // Two truth values are compared: the 0700 row demands that the pipe folder lies directly in
    // the runtime folder, the other rows that it does not.
    QCOMPARE(QFileInfo(folder).absolutePath() == QFileInfo(runtime).absoluteFilePath(), usesRuntimeFolder);
    if (!usesRuntimeFolder)
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    pipe.close();
    // rmdir only takes an empty folder, so this also shows that close() removed the FIFO, and it
    // clears the way for the next row.
    QVERIFY(QDir().rmdir(folder));
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

void ConfigPipeTest::pipeFolderOnlyWhereNoOtherUserCanRenameIt_data()
{
    QTest::addColumn<QString>("layout"); // folders below the work folder: name:mode[:nobody], the last is TMPDIR
    QTest::addColumn<bool>("usesTemporaryFolder");
    QTest::newRow("another user's folder, as sudo -E leaves TMPDIR") << "foreign:0755:nobody" << false;
    // In a sticky folder an entry can be renamed by the entry's owner, the folder's owner or root.
    // Here the folder's owner is nobody, so the sticky bit does not help; in the last row it is
    // root, and the folder is accepted.
    QTest::newRow("another user's sticky folder") << "foreign-sticky:01777:nobody" << false;
    // The inner folder is private, but the owner of the outer one could rename it with everything
    // in it, so each level of the path counts.
    QTest::newRow("ours, inside another user's folder") << "theirs:0755:nobody/ours:0700" << false;
    QTest::newRow("ours, but anyone may rename in it") << "open:0777" << false;
    QTest::newRow("ours") << "mine:0700" << true;
    QTest::newRow("root's and sticky, as /tmp") << "shared:01777" << true;
}

// Where TMPDIR names a folder in which another user could rename the pipe
// folder away (and put one of their own in its place), a folder of our own
// under /run takes its place.
void ConfigPipeTest::pipeFolderOnlyWhereNoOtherUserCanRenameIt()
{
    QFETCH(QString, layout);
    QFETCH(bool, usesTemporaryFolder);
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    if (::geteuid() != 0)
        QSKIP("making folders of another user needs root");

    QString temporary = m_work.path();
    // Each part adds one level. "theirs:0755:nobody/ours:0700" first makes theirs with mode 0755
    // and gives it to nobody, then makes ours inside it with mode 0700 and leaves it to root.
    // Afterwards temporary names the innermost folder.
    for (const QString &level : layout.split(QLatin1Char('/'))) {
        const QStringList parts = level.split(QLatin1Char(':'));
        temporary += QLatin1Char('/') + parts[0];
        const QByteArray native = QFile::encodeName(temporary);
        QVERIFY2(::mkdir(native.constData(), 0700) == 0 || errno == EEXIST, std::strerror(errno));
        QCOMPARE(::chmod(native.constData(), mode_t(parts[1].toInt(nullptr, 8))), 0);
        // value() gives an empty string when the third part is missing, where an index would be
        // out of range.
        if (parts.value(2) == QLatin1String("nobody"))
            QCOMPARE(::chown(native.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    // Without a runtime folder, TMPDIR is the place that create() has to judge.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const QString previous = ConfigPipe::privateDirectory();
    QVERIFY(previous.isEmpty() || QDir().rmdir(previous));

    ConfigPipe pipe;
    int error = 0;
    const bool created = pipe.create(&error);
    // The environment is put back before the result is checked, because a failing check returns at
    // once and would leave the changed values to the tests that follow.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedTemporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemporary);
    QVERIFY2(created, qPrintable(QString::number(error)));
    const QString folder = QFileInfo(pipe.path()).absolutePath();
    QCOMPARE(QFileInfo(folder).absolutePath(),
             usesTemporaryFolder ? QFileInfo(temporary).canonicalFilePath() : QStringLiteral("/run"));
    struct stat info = {};
    // lstat looks at the entry itself, so a symbolic link to a suitable folder would not pass.
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());
    // The wider mask includes the sticky and set-id bits: the mode has to be 0700 and nothing
    // more.
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    pipe.close();
    QVERIFY(QDir().rmdir(folder));
}

// The FIFO is opened once, when it is made: a FIFO that someone puts at its
// path afterwards is never written to, and the engine that opens it gets nothing.
void ConfigPipeTest::fifoPutInThePipesPlaceGetsNothing()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    const QByteArray path = QFile::encodeName(pipe.path());
    // The pipe's own FIFO lives on under the new name and stays open in ConfigPipe, while a second
    // FIFO takes the old path. The reader opens the second, so deliver() waits for a reader on the
    // first, where none comes.
    QCOMPARE(::rename(path.constData(), (path + ".moved").constData()), 0);
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    const QString output = m_work.filePath("substitute");
    QProcess reader;
    startReader(reader, pipe.path(), output);

    const ConfigPipe::Delivery delivery = pipe.deliver(reader.processId(), "secret configuration");
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::TimedOut));
    // Nobody opens the substitute for writing, so the reader is still blocked and would not end by
    // itself.
    reader.kill();
    reader.waitForFinished(2000);
    QCOMPARE(QFileInfo(output).size(), 0);
    pipe.close();
    ::unlink((path + ".moved").constData());
}

void ConfigPipeTest::readerThatOpensButNeverReadsTimesOut()
{
    ConfigPipe pipe;
    int error = 0;
    QVERIFY(pipe.create(&error));
    QProcess engine;
    // Holds the pipe open for reading and never reads.
    engine.start("/bin/sh", {"-c", "exec 3< \"$0\"; exec sleep 30", pipe.path()});
    QVERIFY(engine.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    // 1 MiB is more than the pipe holds by default, so writing stalls once the buffer is full. A
    // short text would fit into it and the missing reads would go unnoticed.
    const ConfigPipe::Delivery delivery = pipe.deliver(engine.processId(), QByteArray(1024 * 1024, 'x'));
    QCOMPARE(int(delivery.outcome), int(ConfigPipe::Outcome::TimedOut));
    // The reader is there early, so it is the write wait that must run out. The upper bound adds
    // both waits and 2 seconds for a slow machine.
    QVERIFY(clock.elapsed() >= ConfigPipe::writeWaitMilliseconds - 10);
    QVERIFY(clock.elapsed() < ConfigPipe::readerWaitMilliseconds + ConfigPipe::writeWaitMilliseconds + 2000);
    engine.kill();
    engine.waitForFinished(2000);
}
