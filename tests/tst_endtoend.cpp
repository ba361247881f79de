// The whole program as a user meets it: the real program (offscreen, as root,
// a temporary HOME) inside a network namespace of its own, against the fake
// service executable and the engine stand-in, driven through its QML items by
// the driver plugin (tests/helpers/e2edriver). Checks from outside: the
// engine's own record, the namespace's devices and table, screenshots.
#include "support/PrivateNetwork.h"
#include "support/ProgramDriver.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

QString screenshotDir()
{
    return QDir::cleanPath(TestEnvironment::binDir() + QStringLiteral("/../screenshots/e2e"));
}

// The fake service executable with its demo seed, on a free loopback port.
class FakeServiceProcess
{
public:
    explicit FakeServiceProcess(const QString &logPath)
    {
        m_process.setStandardErrorFile(logPath);
        m_process.start(TestEnvironment::binDir() + QStringLiteral("/vessin-fake-service"), {QStringLiteral("0")});
    }
    ~FakeServiceProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    // The base URL and the demo account's lines, once printed.
    bool waitUntilListening()
    {
        if (!QTest::qWaitFor([this] { return readLines(); }, 15000))
            return false;
        return m_baseUrl.startsWith(QLatin1String("http://127.0.0.1:"));
    }
    QString baseUrl() const { return m_baseUrl; }
    QString demo(const QString &key) const { return m_demo.value(key); }

private:
    bool readLines()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (m_baseUrl.isEmpty()) {
                m_baseUrl = line;
                continue;
            }
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            m_demo.insert(line.left(blank), line.mid(blank + 1));
        }
        return m_demo.contains(QStringLiteral("sms_code")) || m_process.state() == QProcess::NotRunning;
    }

    QProcess m_process;
    QString m_baseUrl;
    QHash<QString, QString> m_demo;
};

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!PrivateNetwork::active())
            QSKIP(qPrintable(QStringLiteral("needs a network namespace of its own: ") + PrivateNetwork::unavailableReason()));
        QVERIFY2(QFile::exists(ProgramDriver::pluginDirectory() + QStringLiteral("/generic/libvessine2edriver.so")),
                 "the driver plugin is not built");
        QDir().mkpath(screenshotDir());
    }

    void drivesTheWindow()
    {
        const QString home = TestEnvironment::freshHome();
        FakeServiceProcess fake(home + QStringLiteral("/fake-service.log"));
        QVERIFY(fake.waitUntilListening());
        ProgramDriver driver(home + QStringLiteral("/runtime/e2e-driver.sock"));
        ProgramRun program(home, driver.environment()
                                     + QStringList{QStringLiteral("VESSIN_API_BASE_URL=") + fake.baseUrl(),
                                                   QStringLiteral("FAKE_ENGINE_RECORD=") + home + QStringLiteral("/engine-record.jsonl")});
        QVERIFY(program.start());
        QVERIFY2(driver.connect(), qPrintable(driver.lastError() + program.log()));
        QVERIFY(QTest::qWaitFor([&] { return driver.command({{"cmd", "state"}}).toObject().value("firstFrame").toBool(); }, 20000));
        qInfo() << driver.names();
        QVERIFY2(driver.grab(screenshotDir() + "/start.png"), qPrintable(driver.lastError()));
        QVERIFY(program.terminate());
    }
};

int main(int argc, char *argv[])
{
    PrivateNetwork::enter();
    QCoreApplication app(argc, argv);
    EndToEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endtoend.moc"
