/*
 * Sends messages through Qt's logging functions and checks the bytes that land in runtime.log. The
 * first slot opens one log in a temporary folder for the whole process; later slots append to that
 * same file, so they find their lines by text or by position and never assume an empty log. Cases
 * that depend on what lies at the path before opening, or that end the process, run in a separate
 * helper program, whose exit state, standard error and files are then inspected.
 */
#include "core/RuntimeLog.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

namespace {

// Capture 1 is the level word and capture 2 the message. "2026-01-01 00:00:00.000 [WARN] forged"
// gives WARN and forged.
const QRegularExpression linePattern(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[(DEBUG|INFO|WARN|CRITICAL|FATAL)\\] (.*)$"));

QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vessin-loghelper");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, so it is the caller's check on the
    // content that fails.
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QStringList linesOf(const QString &path)
{
    // Skipping empty parts drops the piece after the final line feed, so last() is the last line
    // written.
    return QString::fromUtf8(readAll(path)).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class RuntimeLogTest : public QObject
{
    Q_OBJECT

private:
    // The folder is removed together with the test object, so the log stays readable through all
    // slots.
    QTemporaryDir m_logDir;
    QString m_logPath;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        // Neither nested nor folder exists yet, so opening has to create the whole chain.
        RuntimeLog::openIn(m_logDir.path() + QStringLiteral("/nested/folder"));
        m_logPath = m_logDir.path() + QStringLiteral("/nested/folder/runtime.log");
        QCOMPARE(RuntimeLog::filePath(), m_logPath);
    }

    void startupLineNamesTheFile()
    {
        // A warning is on disk when its call returns, so the info line written before it can be
        // read as well.
        qWarning("flush marker");
        const QStringList lines = linesOf(m_logPath);
        QVERIFY(!lines.isEmpty());
        const QRegularExpressionMatch match = linePattern.match(lines.first());
        QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
        QCOMPARE(match.captured(1), QStringLiteral("INFO"));
        QCOMPARE(match.captured(2), QStringLiteral("[APP] 运行日志文件：%1").arg(m_logPath));
    }

    void levelWords_data()
    {
        // The enum travels as int, which needs no meta type declaration. QtFatalMsg has no row
        // because it would abort this process; the helper covers it.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("word");
        QTest::newRow("debug") << int(QtDebugMsg) << "DEBUG";
        QTest::newRow("info") << int(QtInfoMsg) << "INFO";
        QTest::newRow("warning") << int(QtWarningMsg) << "WARN";
        QTest::newRow("critical") << int(QtCriticalMsg) << "CRITICAL";
    }

    void levelWords()
    {
        QFETCH(int, type);
        QFETCH(QString, word);
        const QString text = QStringLiteral("level probe %1").arg(word);
        const QByteArray utf8 = text.toUtf8();
        switch (QtMsgType(type)) {
        case QtDebugMsg: qDebug("%s", utf8.constData()); break;
        case QtInfoMsg: qInfo("%s", utf8.constData()); break;
        case QtWarningMsg: qWarning("%s", utf8.constData()); break;
        default: qCritical("%s", utf8.constData()); break;
        }
        qWarning("flush marker");
        const QStringList lines = linesOf(m_logPath);
        // The flush marker comes after the probe, so the probe is searched for instead of taken
        // from the end.
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const QString &line) { return line.endsWith(text); });
        QVERIFY(found != lines.end());
        const QRegularExpressionMatch match = linePattern.match(*found);
        QVERIFY(match.hasMatch());
        QCOMPARE(match.captured(1), word);
    }

    void placeholdersInTheMessageStayAsTheyAre()
    {
        // Building the line with chained arg() calls could replace a %1 inside the message with a
        // later value. noquote() keeps QDebug from adding quotes.
        qWarning().noquote() << QStringLiteral("value %1 and %2 and %3 unchanged");
        const QStringList lines = linesOf(m_logPath);
        QVERIFY(lines.last().endsWith(QStringLiteral("[WARN] value %1 and %2 and %3 unchanged")));
    }

    void warningIsOnDiskBeforeTheCallReturns()
    {
        // A fresh UUID cannot match an earlier line, and no second message follows that could
        // flush this one.
        const QByteArray marker = QUuid::createUuid().toByteArray();
        qWarning("on disk %s", marker.constData());
        QVERIFY(readAll(m_logPath).contains(marker));
    }

    void controlCharactersAreWrittenEscaped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        // The line feed becomes a backslash and an n, so the forged time stamp stays inside the
        // real line.
        QTest::newRow("forged line after a line break")
            << QStringLiteral("route A\n2026-01-01 00:00:00.000 [WARN] forged")
            << QStringLiteral("route A\\n2026-01-01 00:00:00.000 [WARN] forged");
        QTest::newRow("terminal escape codes")
            << QStringLiteral("\x1b[31mred\x1b[0m\x1b]0;title\x07")
            << QStringLiteral("\\x1b[31mred\\x1b[0m\\x1b]0;title\\x07");
        // The explicit length 9 carries the text past the NUL. The literal is split before e
        // because \x7fe would be read as a single hex escape.
        QTest::newRow("NUL, carriage return, tab and DEL")
            << QString::fromUtf16(u"a\0b\rc\td\x7f" "e", 9) << QStringLiteral("a\\x00b\\x0dc\\x09d\\x7fe");
        // A backslash already in the message is not doubled, so a typed \n and an escaped line
        // feed look alike in the log.
        QTest::newRow("other text unchanged") << QStringLiteral("游戏 \\n é ~") << QStringLiteral("游戏 \\n é ~");
    }

    void controlCharactersAreWrittenEscaped()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        const QString marker = QUuid::createUuid().toString();
        qWarning().noquote() << marker + message;
        const QStringList lines = linesOf(m_logPath);
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const QString &line) { return line.contains(marker); });
        QVERIFY(found != lines.end());
        // Sections 1 to the end keep everything after the first "[WARN] ", including the second
        // one in the forged row.
        QCOMPARE(found->section(QStringLiteral("[WARN] "), 1, -1), marker + written);
        QCOMPARE(lines.last(), *found); // one message, one line
    }

    void longMessagesAreCut_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        // One short of the limit of 4096, so each row decides what falls on the last place.
        const QString limit(4096 - 1, QLatin1Char('a'));
        QTest::newRow("at the limit, whole") << limit + "z" << limit + "z";
        // 4095 + 2 = 4097 characters: 4096 are kept and 1 is reported as left out.
        QTest::newRow("one over the limit")
            << limit + "zy" << limit + QStringLiteral("z…[已截断，省略 1 个字符]");
        // 4095 + 20000 = 24095 characters, less the 4096 kept, leaves 19999.
        QTest::newRow("far over the limit")
            << limit + QString(20000, QLatin1Char('b')) << limit + QStringLiteral("b…[已截断，省略 19999 个字符]");
        // The key sign takes two UTF-16 units, at places 4096 and 4097. Cutting between them would
        // leave half a character, so only 4095 units stay and 4098 - 4095 = 3 are counted as left
        // out.
        QTest::newRow("a character is not split")
            << limit + QStringLiteral("🔑x") << limit + QStringLiteral("…[已截断，省略 3 个字符]");
        // The cut counts the message's own characters, before escaping.
        QTest::newRow("escaped after the cut")
            << QString(4096, QLatin1Char('\n')) + "q" << QStringLiteral("\\n").repeated(4096) + "…[已截断，省略 1 个字符]";
    }

    void longMessagesAreCut()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        qWarning().noquote() << message;
        QCOMPARE(linesOf(m_logPath).last().section(QStringLiteral("[WARN] "), 1, -1), written);
    }

    void twoThreadsWriteWholeLines()
    {
        const int perThread = 400;
        // The tag is captured by value because the thread runs after this lambda has returned.
        auto writer = [perThread](char tag) {
            return QThread::create([perThread, tag] {
                for (int i = 0; i < perThread; ++i)
                    qWarning("thread-%c line %d with some padding to make the write longer", tag, i);
            });
        };
        std::unique_ptr<QThread> a(writer('a'));
        std::unique_ptr<QThread> b(writer('b'));
        a->start();
        b->start();
        // The file is read only after both threads have ended, so the counts below are final.
        QVERIFY(a->wait(30000));
        QVERIFY(b->wait(30000));

        int seenA = 0;
        int seenB = 0;
        for (const QString &line : linesOf(m_logPath)) {
            if (!line.contains(QStringLiteral("thread-")))
                continue;
            QVERIFY2(linePattern.match(line).hasMatch(), qPrintable(line));
            QVERIFY2(line.endsWith(QStringLiteral("with some padding to make the write longer")), qPrintable(line));
            // Two messages run together in one line would count 2 here.
            QCOMPARE(line.count(QStringLiteral("thread-")), 1);
            (line.contains(QStringLiteral("thread-a")) ? seenA : seenB)++;
        }
        // The line checks cannot notice a message that is missing altogether; the totals do.
        QCOMPARE(seenA, perThread);
        QCOMPARE(seenB, perThread);
    }

    void sizeRuleAtOpening_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("kept");
        // 10 * 1024 * 1024 = 10485760. The limit itself still counts as kept, and deletion starts
        // at one byte above it.
        QTest::newRow("exactly 10 MiB is kept") << qint64(10485760) << true;
        QTest::newRow("one byte more is deleted") << qint64(10485761) << false;
        QTest::newRow("small file is kept") << qint64(12) << true;
    }

    void sizeRuleAtOpening()
    {
        QFETCH(qint64, size);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("runtime.log"));
        {
            // The inner block closes the file before the helper opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
        }
        QProcess helper;
        helper.start(helperPath(), {dir.path(), QStringLiteral("open")});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);

        const QByteArray content = readAll(path);
        if (kept) {
            QVERIFY(content.size() > size);
            // Skipping the old bytes shows that the startup line was appended behind them.
            QVERIFY(content.mid(int(size)).contains("[APP] 运行日志文件："));
        } else {
            const QString first = QString::fromUtf8(content).section('\n', 0, 0);
            QVERIFY2(linePattern.match(first).hasMatch(), qPrintable(first));
            QVERIFY(first.contains(QStringLiteral("[APP] 运行日志文件：")));
            // A small size proves that the 10485761 old bytes are gone and not merely preceded by
            // a new line.
            QVERIFY(content.size() < 4096);
        }
    }

    // A log path that cannot be opened as a plain file reports the failure, and
    // the run goes on with the standard error stream. The program runs as root:
    // something planted at the path is neither written through nor removed.
    void plantedPathIsLeftAlone_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a file") << "link";
        QTest::newRow("link to an oversized file") << "link-oversized";
        QTest::newRow("link to nothing") << "dangling";
        QTest::newRow("FIFO") << "fifo";
    }

    void plantedPathIsLeftAlone()
    {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("runtime.log"));
        const QString target = dir.filePath(QStringLiteral("victim"));
        const QByteArray victimContent = "precious\n";
        if (planted.startsWith(QStringLiteral("link"))) {
            QFile victim(target);
            QVERIFY(victim.open(QIODevice::WriteOnly));
            QCOMPARE(victim.write(victimContent), victimContent.size());
            // One byte over the limit, so a size rule that followed the link would delete or
            // replace something. Growing the file keeps its first bytes, which are compared at the
            // end.
            if (planted == QStringLiteral("link-oversized"))
                QVERIFY(victim.resize(RuntimeLog::maximumStartSize + 1));
        }
        if (planted == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (planted == QStringLiteral("fifo"))
            QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
        else
            QVERIFY(QFile::link(target, path));
        const qint64 victimSize = QFileInfo(target).size();

        QProcess helper;
        helper.start(helperPath(), {dir.path(), QStringLiteral("open")});
        // Opening a FIFO for writing normally blocks until a reader appears; the time limit turns
        // such a hang into a failure.
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("[INFO] [APP] 运行日志文件：打开失败")), qPrintable(errors));
        // A message sent after the failed opening still reaches standard error.
        QVERIFY(errors.contains(QStringLiteral("[INFO] info line after opening")));

        const QFileInfo atPath(path);
        // isFile() and isDir() follow links, so a link is ruled out first. A FIFO is neither file
        // nor folder.
        if (planted == QStringLiteral("folder") || planted == QStringLiteral("fifo")) {
            QVERIFY(!atPath.isSymLink());
            QVERIFY(!atPath.isFile());
            QCOMPARE(atPath.isDir(), planted == QStringLiteral("folder"));
            return;
        }
        QVERIFY(atPath.isSymLink());
        QCOMPARE(atPath.symLinkTarget(), target);
        if (planted == QStringLiteral("dangling")) {
            // Opening with creation through a dangling link would have made the target.
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        // An appended log line would change the size, and an overwrite would change the first
        // bytes.
        QCOMPARE(QFileInfo(target).size(), victimSize);
        QVERIFY(readAll(target).startsWith(victimContent));
    }

    void fatalMessageIsWrittenThenAborts()
    {
        QTemporaryDir dir;
        QProcess helper;
        helper.start(helperPath(), {dir.path(), QStringLiteral("fatal")});
        QVERIFY(helper.waitForFinished(30000));
        // QProcess reports an end by a signal, such as the one abort() raises, as CrashExit.
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
        QVERIFY(errors.contains(QStringLiteral("[FATAL] fatal line for the test")));
        // The closing line feed shows that the whole line reached the file before the abort.
        QVERIFY(readAll(dir.filePath(QStringLiteral("runtime.log"))).contains("[FATAL] fatal line for the test\n"));
    }
};

QTEST_GUILESS_MAIN(RuntimeLogTest)
#include "tst_runtimelog.moc"
