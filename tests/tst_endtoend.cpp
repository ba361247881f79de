// The whole program as a user meets it: the real program (offscreen, as root,
// a temporary HOME) inside a network namespace of its own, against the fake
// service executable with its demo seed and the engine stand-in, driven
// through its QML items by the driver plugin (tests/helpers/e2edriver). The
// steps run in order on one program run; each checks from outside what a user
// would rely on: the engine's own record, the namespace's devices and table,
// the stored settings, the screenshots (the QR code decoded with zbarimg).
// Pages and dialogs are saved in both themes into build/screenshots/e2e.
#include "support/PrivateNetwork.h"
#include "support/ProgramDriver.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <memory>

#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Fifteen characters, the longest name Linux gives a network interface. The engine's configuration
// must carry the same name, which startsTheAcceleration() checks, since the routes are looked up
// by it.
const QString tunDevice = QStringLiteral("Microsoft-Wi-Fi");
// Not the first common game, which the home page shows from the start; its
// address list comes in the text form "a;b, c".
const QString chosenGame = QStringLiteral("龙脊战记"); // id 103
const QString chosenNode = QStringLiteral("广州 02");  // its configuration: port 18389, "demo-103-gz"

// Set once by main() before any test runs and read by showsTheRatesMoving(), which skips when it
// is false.
bool &sysfsShowsTheNamespace()
{
    static bool value = false;
    return value;
}

// The path is taken from the binaries' folder, not from the working directory: a binDir of
// build/bin gives build/screenshots/e2e once cleanPath() has resolved the "..".
QString screenshotDir()
{
    return QDir::cleanPath(TestEnvironment::binDir() + QStringLiteral("/../screenshots/e2e"));
}

// Returns both output channels as one trimmed text, so that a failure message holds what the
// command wrote to standard error. The flag is true only when the command ended within ten
// seconds, normally and with code 0; a program that cannot be started leaves it false.
QString runCommand(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

// The routes through the TUN device's gateway (not the device's own subnet).
QStringList routesThroughTheTunnel()
{
    bool ok = false;
    const QString output = runCommand(QStringLiteral("ip"), {"-4", "route", "show", "dev", tunDevice}, &ok);
    return ok ? output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral(" via ")) : QStringList();
}

// The text of the QR code in a picture (zbarimg's standard output; its
// standard error carries unrelated D-Bus notes).
QString decodedQrCode(const QString &picture)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {"--quiet", "--raw", picture});
    // A picture without a readable code makes zbarimg exit with a non-zero code, so no code, a
    // timeout and a missing program all give a null string.
    if (!zbar.waitForFinished(10000) || zbar.exitCode() != 0)
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

bool tunDeviceExists()
{
    // The exit code is the answer: ip fails for a device that does not exist, and its text is
    // ignored.
    bool ok = false;
    runCommand(QStringLiteral("ip"), {"link", "show", "dev", tunDevice}, &ok);
    return ok;
}

// The fake service executable with its demo seed, on a free loopback port.
class FakeServiceProcess
{
public:
    // Starts the service without waiting for it; the address is unknown until waitUntilListening()
    // has returned true. Standard error goes to the log file that requestLog() reads, while
    // standard output stays with readLines().
    explicit FakeServiceProcess(const QString &logPath)
        : m_logPath(logPath)
    {
        m_process.setStandardErrorFile(logPath);
        m_process.start(TestEnvironment::binDir() + QStringLiteral("/vessin-fake-service"), {QStringLiteral("0")});
    }
    // Asks the service to end and kills it after five seconds. The last wait lets the process
    // finish before its QProcess is destroyed.
    ~FakeServiceProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    // The base URL and the demo account, once printed.
    bool waitUntilListening()
    {
        // readLines() also ends the wait when the process has died, so the address and the code
        // are checked again afterwards; an early exit then fails at once instead of after fifteen
        // seconds.
        return QTest::qWaitFor([this] { return readLines(); }, 15000) && m_baseUrl.startsWith(QLatin1String("http://127.0.0.1:")) && m_demo.contains(QStringLiteral("sms_code"));
    }
    QString baseUrl() const { return m_baseUrl; }
    QString demo(const QString &key) const { return m_demo.value(key); }
    // Its request log: one line per request, "POST <path> signature=<verdict> bytes=<n>".
    QString requestLog() const
    {
        // Read afresh on each call, because the service goes on writing while the tests poll it.
        QFile file(m_logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    // Takes in the lines that have arrived so far and tells whether waiting can end. What was read
    // stays in the members, so the next poll carries on from there.
    bool readLines()
    {
        // Only complete lines are taken; half a line stays in the buffer until the next poll.
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            // The first line is the base URL and has no key in front of it.
            if (m_baseUrl.isEmpty()) {
                m_baseUrl = line;
                continue;
            }
            // Splits at the first blank only, so a value may contain blanks itself: "sms_code
            // 1234" is stored as key "sms_code" with value "1234". A line without a blank gives -1
            // and is stored whole as both key and value.
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            m_demo.insert(line.left(blank), line.mid(blank + 1));
        }
        return m_demo.contains(QStringLiteral("sms_code")) || m_process.state() == QProcess::NotRunning;
    }

    QString m_logPath;
    QProcess m_process;
    QString m_baseUrl;
    QHash<QString, QString> m_demo;
};

// A veth pair inside the namespace and a trickle of raw Ethernet frames over
// it, so that the machine-wide rates (which leave out loopback and tunnels)
// have something to count. The frames carry the local experimental EtherType
// and no IP packet, so nothing is addressed to any host.
class TrafficSource
{
public:
    ~TrafficSource()
    {
        // The descriptor is still -1 when setUp() was not called or failed before opening it.
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // Makes the interfaces, then the socket, then the frame and the timer's action, each built on
    // the one before. Nothing is sent until start(). The text behind the pointer is written only
    // on failure, and the pointer must not be null.
    bool setUp(QString *problem)
    {
        // Both ends have to be up, since a veth end carries frames only while its peer is up too.
        const QList<QStringList> commands{
            {"link", "add", "e2e0", "type", "veth", "peer", "name", "e2e1"},
            {"link", "set", "e2e0", "up"},
            {"link", "set", "e2e1", "up"},
        };
        for (const QStringList &arguments : commands) {
            bool ok = false;
            const QString output = runCommand(QStringLiteral("ip"), arguments, &ok);
            if (!ok) {
                *problem = QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')), output);
                return false;
            }
        }
        m_socket = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0); // protocol 0: send only
        m_link.sll_family = AF_PACKET;
        // The index exists only after the commands above have made the interface; 0 means that
        // there is none of this name.
        m_link.sll_ifindex = static_cast<int>(::if_nametoindex("e2e0"));
        m_link.sll_halen = ETH_ALEN;
        std::copy(std::begin(peerAddress), std::end(peerAddress), m_link.sll_addr);
        if (m_socket < 0 || m_link.sll_ifindex == 0) {
            *problem = QStringLiteral("raw socket on e2e0: %1").arg(qt_error_string(errno));
            return false;
        }
        // The frame is 1200 bytes, within the usual Ethernet limit: bytes 0 to 5 hold the
        // destination, 6 to 11 the source, 12 and 13 the type, and the remaining 1186 are filler.
        m_frame = QByteArray(1200, 'x');
        std::copy(std::begin(peerAddress), std::end(peerAddress), m_frame.begin());
        std::copy(std::begin(ownAddress), std::end(ownAddress), m_frame.begin() + ETH_ALEN);
        m_frame[12] = char(0x88); // EtherType 0x88b5, local experimental
        m_frame[13] = char(0xb5);
        // The timer is a member, so the captured pointer cannot outlive the object. The result of
        // the send is ignored, as a lost frame only lowers the rate a little.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ::sendto(m_socket, m_frame.constData(), size_t(m_frame.size()), 0,
                     reinterpret_cast<const sockaddr *>(&m_link), sizeof m_link);
        });
        return true;
    }
    // One frame every 20 ms makes 50 a second, or 60000 bytes a second, well above the 10000 that
    // showsTheRatesMoving() waits for. The timer fires only while the event loop runs, as it does
    // inside QTest::qWaitFor().
    void start() { m_timer.start(20); }
    void stop() { m_timer.stop(); }

private:
    // The first byte 0x02 marks both addresses as locally administered and as belonging to a
    // single station, so they do not collide with a manufacturer's range.
    static constexpr unsigned char ownAddress[ETH_ALEN] = {0x02, 0, 0, 0, 0, 0x01};
    static constexpr unsigned char peerAddress[ETH_ALEN] = {0x02, 0, 0, 0, 0, 0x09};
    int m_socket = -1;
    sockaddr_ll m_link = {};
    QByteArray m_frame;
    QTimer m_timer;
};

} // namespace

// Qt Test runs the slots in the order they are declared, and each finds the program as the one
// before left it. Moving a slot therefore changes what the later ones see. A step sets its flag
// once the state that later steps need is reached, and steps that depend on it skip when it is
// missing, so one failure is not reported many times over.
class EndToEndTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the program goes first, then the driver, and the
    // service it talks to last.
    std::unique_ptr<FakeServiceProcess> m_fake;
    std::unique_ptr<ProgramDriver> m_driver;
    std::unique_ptr<ProgramRun> m_program;
    TrafficSource m_traffic;
    QString m_home;
    QString m_engineRecordPath;
    bool m_signedIn = false;
    bool m_gameChosen = false;
    bool m_nodePicked = false;
    // The only flag that is cleared again, by stopsAndRemovesTheRoutes().
    bool m_engineRunning = false;

    // Usable only after initTestCase() has made the driver; before that the pointer is null.
    ProgramDriver &ui() { return *m_driver; }

    // The driver's error is read before the names are asked for, because that is a further
    // exchange with the driver and could replace it. The list of shown items tells at a glance
    // which page the program was really on.
    QString failureText(const QString &what)
    {
        const QString error = ui().lastError();
        const QString names = ui().names().join(QLatin1Char(' '));
        return what + QStringLiteral(": ") + error + QStringLiteral("\nshown: ") + names;
    }

    // The window grabbed in the theme it shows and in the other one.
    void saveBothThemes(const QString &name)
    {
        // The current theme comes first, so the first picture shows the window as the step left
        // it. With dawn true the files are written in the order "-light", "-dark".
        const bool dawn = ui().get(QStringLiteral("window"), QStringLiteral("dawn")).toBool();
        for (const bool light : {dawn, !dawn}) {
            ui().set(QStringLiteral("window"), QStringLiteral("dawn"), light);
            QTest::qWait(450); // the colour transitions settle
            QVERIFY2(ui().grab(QStringLiteral("%1/%2-%3.png").arg(screenshotDir(), name, light ? "light" : "dark")),
                     qPrintable(ui().lastError()));
        }
        // Later steps find the theme unchanged.
        ui().set(QStringLiteral("window"), QStringLiteral("dawn"), dawn);
    }

    // Opens a dialog or popup with a click, saves it in both themes and closes
    // it with another click.
    void saveDialog(const QJsonValue &opener, const QJsonValue &dialog, const QString &name, const QJsonValue &closer)
    {
        // Opener, dialog and closer may each be a plain item name or a nested description made by
        // ProgramDriver::within(). A failed check returns from this helper alone; the calling step
        // runs on but counts as failed.
        QVERIFY2(ui().click(opener), qPrintable(failureText(name + QStringLiteral(" opener"))));
        QVERIFY2(ui().waitUntilShown(dialog, 5000), qPrintable(failureText(name)));
        saveBothThemes(name);
        QVERIFY2(ui().click(closer), qPrintable(failureText(name + QStringLiteral(" close"))));
        // Waits until the dialog has really gone, so that the next click does not meet it while it
        // is closing.
        QVERIFY2(QTest::qWaitFor([&] { return !ui().shown(dialog); }, 5000), qPrintable(name));
    }

    // Clicks a cell of the rail and waits until the window reports the page: openPage(2, "vip")
    // clicks tabCell2. It gives up at once when the cell is not shown. Only the window's tab
    // property is awaited, so callers wait for the page's own items themselves.
    bool openPage(int tabIndex, const QString &page)
    {
        const QString cell = QStringLiteral("tabCell%1").arg(tabIndex);
        if (!ui().shown(cell))
            return false;
        return ui().click(cell) && ui().waitFor(QStringLiteral("window"), QStringLiteral("tab"), page, 5000);
    }

    // One JSON object per line, in the order in which they were written; a missing file gives an
    // empty list. Blank pieces, such as the one after the final line break, are left out. A line
    // that cannot be parsed stays as an empty object, so the positions of its neighbours hold.
    QList<QJsonObject> engineRecord() const
    {
        QList<QJsonObject> events;
        QFile file(m_engineRecordPath);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.trimmed().isEmpty())
                    events.append(QJsonDocument::fromJson(line).object());
            }
        }
        return events;
    }

private Q_SLOTS:
    // The order matters: the home folder supplies the paths, the service its address and the
    // driver its environment, and the program is started with all three. If this function skips or
    // fails, Qt Test runs none of the steps.
    void initTestCase()
    {
        if (!PrivateNetwork::active())
            QSKIP(qPrintable(QStringLiteral("needs a network namespace of its own: ") + PrivateNetwork::unavailableReason()));
        // The program loads the plugin at run time, so nothing at link time would show that it is
        // absent.
        QVERIFY2(QFile::exists(ProgramDriver::pluginDirectory() + QStringLiteral("/generic/libvessine2edriver.so")),
                 "the driver plugin is not built");
        // Old pictures go first, so that whatever lies in the folder afterwards comes from this
        // run.
        QDir(screenshotDir()).removeRecursively();
        QVERIFY(QDir().mkpath(screenshotDir()));
        QString problem;
        QVERIFY2(m_traffic.setUp(&problem), qPrintable(problem));

        m_home = TestEnvironment::freshHome();
        m_engineRecordPath = m_home + QStringLiteral("/engine-record.jsonl");
        m_fake = std::make_unique<FakeServiceProcess>(m_home + QStringLiteral("/fake-service.log"));
        QVERIFY2(m_fake->waitUntilListening(), "the fake service did not start");
        m_driver = std::make_unique<ProgramDriver>(m_home + QStringLiteral("/runtime/e2e-driver.sock"));
        m_program = std::make_unique<ProgramRun>(
            m_home, m_driver->environment()
                        + QStringList{QStringLiteral("VESSIN_API_BASE_URL=") + m_fake->baseUrl(),
                                      QStringLiteral("FAKE_ENGINE_RECORD=") + m_engineRecordPath});
        QVERIFY(m_program->start());
        QVERIFY2(ui().connect(), qPrintable(ui().lastError() + m_program->log()));
        // A window that has not drawn its first frame can be neither grabbed nor clicked in a
        // useful way, so the steps wait for it.
        QVERIFY2(QTest::qWaitFor([this] { return ui().command({{"cmd", "state"}}).toObject().value("firstFrame").toBool(); },
                                 20000),
                 qPrintable(m_program->log()));
        // The catalogue has arrived from the service.
        QVERIFY2(m_program->waitForLog(QStringLiteral("op=page success=true status=200")), qPrintable(m_program->log()));
    }

    // Qt Test calls this even when initTestCase() skipped or failed, hence the test for a program
    // that was never made.
    void cleanupTestCase()
    {
        if (m_program) {
            // The outcome is kept and checked only after the log is written, so that a program
            // that does not end still leaves its log behind.
            const bool ended = m_program->terminate();
            // The whole run's log beside the screenshots, for a look after a failure.
            QFile log(screenshotDir() + QStringLiteral("/program-log.txt"));
            if (log.open(QIODevice::WriteOnly))
                log.write(m_program->log().toUtf8());
            QVERIFY(ended);
            // Code 0 shows that the program quit in an orderly way when asked to.
            QCOMPARE(m_program->exitCode(), 0);
        }
        // Nothing of ours stays in the namespace's table after the quit.
        QVERIFY(routesThroughTheTunnel().isEmpty());
    }

    void showsTheHomePage()
    {
        QVERIFY2(ui().waitFor(QStringLiteral("window"), QStringLiteral("tab"), QStringLiteral("home")),
                 qPrintable(failureText("tab")));
        // The home folder is new and holds no stored sign-in; this is the starting point that the
        // sign-in step changes.
        QCOMPARE(ui().get(QStringLiteral("window"), QStringLiteral("loggedIn")).toBool(), false);
        saveBothThemes(QStringLiteral("01-home-signed-out"));
        QVERIFY2(ui().shown(QStringLiteral("homePage")), qPrintable(failureText("the home page (homePage)")));
    }

    // Looks into the registration and password views first, returning by their back links, then
    // signs in with the phone number and code that the service printed at its start. The side
    // trips come before any typing, so they cannot disturb a half-filled form.
    void signsInWithAnSmsCode()
    {
        QVERIFY2(ui().click(QStringLiteral("accountChipMouse")), qPrintable(failureText("the title bar's account chip")));
        QVERIFY2(ui().waitUntilShown(QStringLiteral("authModal"), 5000), qPrintable(failureText("the sign-in modal")));
        saveBothThemes(QStringLiteral("02-sign-in"));

        // The three views lie inside the same modal, and each is named within it, because names
        // such as backLink occur in more than one of them.
        const QJsonObject login = ProgramDriver::within(QStringLiteral("authModal"), QStringLiteral("loginView"));
        const QJsonObject registration = ProgramDriver::within(QStringLiteral("authModal"), QStringLiteral("registerView"));
        const QJsonObject reset = ProgramDriver::within(QStringLiteral("authModal"), QStringLiteral("forgotView"));
        saveDialog(ProgramDriver::within(login, QStringLiteral("registerLink")), registration,
                   QStringLiteral("02b-register"), ProgramDriver::within(registration, QStringLiteral("backLink")));
        // The link to the password reset is opened with the password form showing, so the tab is
        // switched first and switched back to the SMS form afterwards.
        QVERIFY(ui().click(ProgramDriver::within(login, QStringLiteral("passwordTab"))));
        saveDialog(ProgramDriver::within(login, QStringLiteral("forgotLink")), reset, QStringLiteral("02c-reset-password"),
                   ProgramDriver::within(reset, QStringLiteral("backLink")));
        QVERIFY(ui().waitUntilShown(login, 5000));
        QVERIFY(ui().click(ProgramDriver::within(login, QStringLiteral("smsTab"))));
        // Both fields have an inner item called "input"; nesting the description keeps the phone
        // number and the code apart.
        const QJsonObject phoneField = ProgramDriver::within(login, QStringLiteral("phoneField"));
        const QJsonObject codeField = ProgramDriver::within(login, QStringLiteral("codeField"));
        QVERIFY2(ui().click(ProgramDriver::within(phoneField, QStringLiteral("input"))), qPrintable(failureText("phone field")));
        QVERIFY(ui().type(m_fake->demo(QStringLiteral("phone"))));
        QVERIFY2(ui().click(ProgramDriver::within(codeField, QStringLiteral("actionMouse"))), qPrintable(failureText("send code")));
        // The code is typed only once the service's log shows the request, which proves that the
        // button reached the service and did not merely change its look.
        QVERIFY2(QTest::qWaitFor([this] { return m_fake->requestLog().contains(QStringLiteral("/sms")); }, 10000),
                 qPrintable(m_fake->requestLog()));
        QVERIFY(ui().click(ProgramDriver::within(codeField, QStringLiteral("input"))));
        QVERIFY(ui().type(m_fake->demo(QStringLiteral("sms_code"))));
        QVERIFY2(ui().click(ProgramDriver::within(ProgramDriver::within(login, QStringLiteral("consentRow")), QStringLiteral("box"))),
                 qPrintable(failureText("consent")));
        QVERIFY2(ui().click(ProgramDriver::within(login, QStringLiteral("loginButton"))), qPrintable(failureText("login button")));

        QVERIFY2(ui().waitFor(QStringLiteral("window"), QStringLiteral("loggedIn"), true), qPrintable(m_program->log()));
        QCOMPARE(ui().get(QStringLiteral("window"), QStringLiteral("userPhone")).toString(), m_fake->demo(QStringLiteral("phone")));
        QVERIFY(QTest::qWaitFor([this] { return !ui().shown(QStringLiteral("authModal")); }, 5000));
        // Set at the very end: if any check above fails, the steps that need an account skip.
        m_signedIn = true;
    }

    void choosesAGameFromTheLibrary()
    {
        QVERIFY2(openPage(1, QStringLiteral("games")), qPrintable(failureText("the rail's game library tab (tabCell1)")));
        // The grid holds many items called gameCard; the name in the card's own model picks the
        // right one.
        const QJsonObject card = ProgramDriver::where(QStringLiteral("gameCard"), QStringLiteral("modelData.name"), chosenGame);
        // The page is awaited before the card, so that a failure tells whether the page is missing
        // or only this game.
        QVERIFY2(ui().waitUntilShown(QStringLiteral("gameGrid"), 5000), qPrintable(failureText("the game library page (gameGrid)")));
        QVERIFY2(ui().waitUntilShown(card, 10000), qPrintable(failureText("game card")));
        saveBothThemes(QStringLiteral("03-game-library"));
        QVERIFY(ui().click(card));
        QVERIFY2(ui().waitFor(QStringLiteral("window"), QStringLiteral("selectedGame.name"), chosenGame, 5000),
                 qPrintable(failureText("selected game")));
        // The id matters later: the nodes of this game are named after it, as in "103-gz".
        QCOMPARE(ui().get(QStringLiteral("window"), QStringLiteral("gameId")).toString(), QStringLiteral("103"));
        m_gameChosen = true;
    }

    void picksANode()
    {
        if (!m_signedIn || !m_gameChosen)
            QSKIP("needs the sign-in and the game choice of the steps before");
        // Choosing a game may or may not have led back to the home page; the step accepts both.
        if (ui().get(QStringLiteral("window"), QStringLiteral("tab")).toString() != QLatin1String("home"))
            QVERIFY(openPage(0, QStringLiteral("home")));
        // The routes of the chosen game arrive from the service.
        QVERIFY2(QTest::qWaitFor([this] { return ui().get(QStringLiteral("window"), QStringLiteral("nodes.length")).toInt() > 0; },
                                 10000),
                 qPrintable(m_program->log()));
        QVERIFY2(ui().shown(QStringLiteral("lineArea")), qPrintable(failureText("the home page's line selector (lineArea)")));
        QVERIFY(ui().click(QStringLiteral("lineArea")));
        QVERIFY2(ui().waitUntilShown(QStringLiteral("nodeModal"), 5000), qPrintable(failureText("the node picker (nodeModal)")));
        const QJsonObject row = ProgramDriver::where(QStringLiteral("selectableRow"), QStringLiteral("node.name"), chosenNode);
        QVERIFY2(ui().waitUntilShown(row, 5000), qPrintable(failureText("route row")));
        saveBothThemes(QStringLiteral("04-node-picker"));
        QVERIFY(ui().click(row));
        QVERIFY2(ui().waitFor(QStringLiteral("window"), QStringLiteral("selectedNode.name"), chosenNode, 5000),
                 qPrintable(failureText("selected node")));
        // Selecting a node starts loading its configuration. The step ends only after that, so the
        // start button is not pressed in the middle of it.
        QVERIFY(ui().waitFor(QStringLiteral("window"), QStringLiteral("routeConfigLoading"), false, 10000));
        // The picker may have closed by itself after the choice; its button is clicked only while
        // it is still there, and the wait below covers both cases.
        if (ui().shown(QStringLiteral("nodeModal")) && ui().shown(QStringLiteral("closeButton")))
            ui().click(ProgramDriver::within(QStringLiteral("nodeModal"), QStringLiteral("closeButton")));
        QVERIFY(QTest::qWaitFor([this] { return !ui().shown(QStringLiteral("nodeModal")); }, 5000));
        m_nodePicked = true;
    }

    // Starts the engine and then checks the result from outside: the configuration it received,
    // the device it made and the routes the program added. A missing node choice does not skip the
    // step, as the checks follow whichever node the window has selected.
    void startsTheAcceleration()
    {
        if (!m_signedIn || !m_gameChosen)
            QSKIP("needs the sign-in and the game choice of the steps before");
        QVERIFY2(ui().shown(QStringLiteral("startArea")), qPrintable(failureText("the home page's start button (startArea)")));
        // Read before the click, so that the password in the configuration can be compared with
        // the node that was selected at the start.
        const QString nodeId = ui().get(QStringLiteral("window"), QStringLiteral("selectedNode.id")).toString();
        if (m_nodePicked)
            QCOMPARE(nodeId, QStringLiteral("103-gz"));
        QVERIFY(ui().click(QStringLiteral("startArea")));
        const QJsonObject manager = ProgramDriver::context(QStringLiteral("singBoxManager"));
        QVERIFY2(ui().waitFor(manager, QStringLiteral("running"), true, 20000), qPrintable(m_program->log()));
        // Set as soon as the engine runs, before the remaining checks, so that the stopping step
        // still runs if one of them fails.
        m_engineRunning = true;

        // The engine read its configuration from the pipe, with the chosen node's proxy in it.
        const QList<QJsonObject> events = engineRecord();
        // The record can hold other calls of the engine, so only a start whose first argument is
        // "run" counts, and the last such start wins. Its configuration is taken from the event
        // right behind it, where it is stored as Base64.
        QJsonObject runStart;
        QByteArray runConfig;
        for (int i = 0; i < events.size(); ++i) {
            const QJsonArray argv = events.at(i).value("argv").toArray();
            if (events.at(i).value("event") == QLatin1String("start") && argv.first().toString() == QLatin1String("run")) {
                runStart = events.at(i);
                if (i + 1 < events.size() && events.at(i + 1).value("event") == QLatin1String("config"))
                    runConfig = QByteArray::fromBase64(events.at(i + 1).value("config").toString().toLatin1());
            }
        }
        QVERIFY2(!runStart.isEmpty(), qPrintable(m_program->log()));
        const QJsonArray argv = runStart.value("argv").toArray();
        // The engine is called as "run -c path", so the path is the third argument.
        QCOMPARE(argv.at(1).toString(), QStringLiteral("-c"));
        const QString pipePath = argv.at(2).toString();
        QVERIFY2(QFileInfo(pipePath).fileName().startsWith(QLatin1String("vessin-config-")), qPrintable(pipePath));
        // By now the engine has read its configuration, and the name in the file system must be
        // gone.
        QVERIFY2(!QFile::exists(pipePath), "the configuration pipe is left behind");
        const QJsonObject config = QJsonDocument::fromJson(runConfig).object();
        // Bytes that are not a JSON object give an empty one, and the failure then prints them as
        // they arrived.
        QVERIFY2(!config.isEmpty(), runConfig.constData());
        bool proxyFound = false;
        for (const QJsonValue &outbound : config.value("outbounds").toArray()) {
            const QJsonObject object = outbound.toObject();
            proxyFound = proxyFound
                         || (object.value("server").toString() == QLatin1String("127.0.0.1")
                             && object.value("password").toString() == QLatin1String("demo-") + nodeId);
        }
        QVERIFY2(proxyFound, runConfig.constData());
        // The TUN inbound under the Linux name the routes use, its routes left to the program.
        QJsonObject tun;
        for (const QJsonValue &inbound : config.value("inbounds").toArray()) {
            if (inbound.toObject().value("type") == QLatin1String("tun"))
                tun = inbound.toObject();
        }
        QCOMPARE(tun.value("interface_name").toString(), tunDevice);
        // The default is true, so a missing entry fails the check as well; the configuration has
        // to switch the engine's own routing off explicitly.
        QCOMPARE(tun.value("auto_route").toBool(true), false);

        // The TUN device exists and the game's networks go through it.
        QVERIFY(tunDeviceExists());
        // The routes may appear a little after the engine reports that it runs, hence the wait. It
        // ends at three or more, and the exact count is compared further down.
        QVERIFY(QTest::qWaitFor([] { return routesThroughTheTunnel().size() >= 3; }, 5000));
        const QString routes = routesThroughTheTunnel().join(QLatin1Char('\n'));
        // A bare address stands for its /16 network.
        for (const char *network : {"203.0.113.64/26", "198.51.100.128/25", "192.0.0.0/16"})
            QVERIFY2(routes.contains(QLatin1String(network) + QLatin1String(" via 172.19.0.1")), qPrintable(routes));
        // Exactly three: a network that does not belong to the game would be sent through the
        // tunnel as well.
        QCOMPARE(routesThroughTheTunnel().size(), 3);

        // The window keeps a state of its own beside the manager's running property, so both are
        // checked.
        QVERIFY(ui().waitFor(QStringLiteral("window"), QStringLiteral("boosting"), true, 5000));
        saveBothThemes(QStringLiteral("05-home-boosting"));
    }

    // Sends frames over the veth pair and follows the rate from the manager's numbers to the text
    // on the dashboard, then stops and watches it fall. Each frame counts as sent on one end and
    // received on the other, so both directions move.
    void showsTheRatesMoving()
    {
        if (!m_engineRunning)
            QSKIP("needs the running acceleration of the step before");
        // Without the namespace's own view in /sys the counters would belong to other interfaces,
        // and the traffic made here would not be among them.
        if (!sysfsShowsTheNamespace())
            QSKIP(qPrintable(QStringLiteral("the rates come from /sys/class/net: ") + PrivateNetwork::unavailableReason()));
        m_traffic.start();
        const QJsonObject manager = ProgramDriver::context(QStringLiteral("singBoxManager"));
        QVERIFY2(QTest::qWaitFor([&] { return ui().get(manager, QStringLiteral("uploadBytesPerSecond")).toDouble() > 10000; }, 10000),
                 qPrintable(QString::number(ui().get(manager, QStringLiteral("uploadBytesPerSecond")).toDouble())));
        QVERIFY(ui().get(manager, QStringLiteral("downloadBytesPerSecond")).toDouble() > 10000);
        // The dashboard shows them: kilobytes a second while the traffic flows, bytes once it stops.
        const QJsonObject uploadText = ProgramDriver::within(QStringLiteral("uploadTile"), QStringLiteral("value"));
        QVERIFY2(QTest::qWaitFor([&] { return ui().get(uploadText, QStringLiteral("text")).toString().contains(QStringLiteral("K/s")); }, 5000),
                 qPrintable(failureText(ui().get(uploadText, QStringLiteral("text")).toString())));
        // Stopped before the falling rate is checked; the waits below allow the time it takes to
        // drop.
        m_traffic.stop();
        QVERIFY(QTest::qWaitFor([&] { return ui().get(manager, QStringLiteral("uploadBytesPerSecond")).toDouble() < 1000; }, 10000));
        // The blank in front of the unit keeps "K/s" and the like from matching.
        QVERIFY(QTest::qWaitFor([&] { return ui().get(uploadText, QStringLiteral("text")).toString().contains(QStringLiteral(" B/s")); }, 5000));
    }

    void stopsAndRemovesTheRoutes()
    {
        if (!m_engineRunning)
            QSKIP("needs the running acceleration of the step before");
        // The same button starts and stops the acceleration.
        QVERIFY(ui().click(QStringLiteral("startArea")));
        QVERIFY2(ui().waitFor(ProgramDriver::context(QStringLiteral("singBoxManager")), QStringLiteral("running"), false, 10000),
                 qPrintable(m_program->log()));
        m_engineRunning = false;
        QVERIFY(ui().waitFor(QStringLiteral("window"), QStringLiteral("boosting"), false, 5000));
        // Removal is not immediate, so routes and device are polled together until both are gone.
        QVERIFY(QTest::qWaitFor([] { return routesThroughTheTunnel().isEmpty() && !tunDeviceExists(); }, 10000));
        // Once the device has gone, the lookup by device finds nothing in any case, so the main
        // table is searched for one of the game's networks directly.
        QVERIFY(runCommand(QStringLiteral("ip"), {"-4", "route", "show", "table", "main"}).indexOf(QStringLiteral("203.0.113.64/26")) < 0);
    }

    void savesTheHomePopups()
    {
        // The home page is still open from the step before, and both popups are closed by the same
        // item behind them.
        saveDialog(QStringLiteral("serverArea"), QStringLiteral("serverPopup"), QStringLiteral("05b-server-popup"),
                   QStringLiteral("popupDismiss"));
        saveDialog(QStringLiteral("modeArea"), QStringLiteral("modePopup"), QStringLiteral("05c-mode-popup"),
                   QStringLiteral("popupDismiss"));
    }

    // Goes through the purchase as a user would, from the plan card to the QR code, and then waits
    // for the membership without a further click.
    void buysAPlanAndTheMembershipShows()
    {
        if (!m_signedIn)
            QSKIP("needs the sign-in of the step before");
        QVERIFY2(openPage(2, QStringLiteral("vip")), qPrintable(failureText("the rail's membership tab (tabCell2)")));
        QVERIFY2(ui().waitUntilShown(QStringLiteral("planCard"), 10000), qPrintable(failureText("the shop page's plan cards (planCard)")));
        saveBothThemes(QStringLiteral("06-shop"));
        QVERIFY(ui().click(QStringLiteral("planCard")));
        // A click toggles the box, so it is clicked only when it is shown and not yet ticked.
        if (ui().shown(QStringLiteral("agreementArea")) && !ui().get(QStringLiteral("agreementCheck"), QStringLiteral("checked")).toBool())
            QVERIFY(ui().click(QStringLiteral("agreementArea")));
        QVERIFY2(ui().shown(QStringLiteral("payButton")), qPrintable(failureText("the shop page's checkout bar (payButton)")));
        QVERIFY(ui().click(QStringLiteral("payButton")));
        // The dialog is awaited before the code in it, so a failure tells whether the dialog or
        // the picture is missing.
        QVERIFY2(ui().waitUntilShown(QStringLiteral("paymentDialog"), 10000), qPrintable(failureText("the payment dialog host (paymentDialog)")));
        QVERIFY2(ui().waitUntilShown(QStringLiteral("qrImage"), 10000), qPrintable(failureText("QR code")));
        // This also writes the dark picture that is decoded below, so it must come before it.
        saveBothThemes(QStringLiteral("07-payment"));

        // The QR code on the screen is the one the service gave for the order.
        const QString shot = screenshotDir() + QStringLiteral("/07-payment-dark.png");
        // An undecodable picture gives an empty text, which fails the prefix check that follows.
        const QString text = decodedQrCode(shot);
        QVERIFY2(text.startsWith(QLatin1String("weixin://wxpay/bizpayurl?pr=")), qPrintable(text));
        QVERIFY2(m_fake->requestLog().contains(QStringLiteral("pc-pay")), qPrintable(m_fake->requestLog()));

        // The fake marks the order paid on the second status query; the membership follows.
        QVERIFY2(QTest::qWaitFor([this] { return !ui().get(QStringLiteral("window"), QStringLiteral("vipType")).toString().isEmpty(); },
                                 30000),
                 qPrintable(m_program->log()));
        // The window and the data store each hold the membership, and both have to agree.
        QVERIFY(ui().get(ProgramDriver::context(QStringLiteral("globalData")), QStringLiteral("membership.is_vip")).toBool());
        // The code disappears by itself once the order is paid; nothing here closes it.
        QVERIFY(QTest::qWaitFor([this] { return !ui().shown(QStringLiteral("qrImage")); }, 10000));
        saveBothThemes(QStringLiteral("08-shop-member"));
    }

    void savesTheShopDialogs()
    {
        if (!m_signedIn)
            QSKIP("needs the sign-in of the step before");
        QVERIFY2(openPage(2, QStringLiteral("vip")) && ui().waitUntilShown(QStringLiteral("vipHero"), 5000), qPrintable(failureText("the shop page (vipHero)")));
        saveDialog(QStringLiteral("ordersButton"), QStringLiteral("orderHistory"), QStringLiteral("08b-order-history"),
                   QStringLiteral("ordersCloseButton"));
        // Group mode comes last and stays selected for the group dialog opened after the loop.
        for (const QString &mode : {QStringLiteral("private"), QStringLiteral("group")}) {
            const QString cell = QStringLiteral("modeCell_") + mode;
            QVERIFY2(ui().click(cell), qPrintable(failureText(cell)));
            saveBothThemes(QStringLiteral("06-shop-") + mode);
        }
        saveDialog(QStringLiteral("myGroupsButton"), QStringLiteral("groupDetailDialog"), QStringLiteral("08c-group-detail"),
                   ProgramDriver::within(QStringLiteral("groupDetailDialog"), QStringLiteral("closeButton")));

        // The leader centre, each of its sections.
        const QJsonObject leaderCentre = QJsonObject{{"name", "leaderCenter"}};
        QVERIFY2(ui().click(QStringLiteral("leaderCenterButton")), qPrintable(failureText("the leader centre button")));
        QVERIFY2(ui().waitUntilShown(leaderCentre, 5000), qPrintable(failureText("the leader centre")));
        // Each name serves three times: for "create" the tab is tab_create, the section
        // createSection, and the pictures end in create.
        for (const QString &section : {QStringLiteral("create"), QStringLiteral("teams"), QStringLiteral("join")}) {
            QVERIFY2(ui().click(ProgramDriver::within(leaderCentre, QStringLiteral("tab_") + section)),
                     qPrintable(failureText(section)));
            QVERIFY(ui().waitUntilShown(ProgramDriver::within(leaderCentre, section + QStringLiteral("Section")), 5000));
            saveBothThemes(QStringLiteral("08d-leader-centre-") + section);
        }
        QVERIFY(ui().click(ProgramDriver::within(leaderCentre, QStringLiteral("closeButton"))));
        QVERIFY(QTest::qWaitFor([&] { return !ui().shown(leaderCentre); }, 5000));
        // Puts the shop back into shared mode, which the loop above had left.
        QVERIFY(ui().click(QStringLiteral("modeCell_shared")));
    }

    void savesTheOtherPages()
    {
        QVERIFY2(openPage(3, QStringLiteral("settings")), qPrintable(failureText("the settings tab")));
        QVERIFY2(ui().waitUntilShown(QStringLiteral("settingsPage"), 5000), qPrintable(failureText("the settings page")));
        saveBothThemes(QStringLiteral("09-settings"));
        // The log window is opened from the settings page, so that page has to be open at this
        // point.
        saveDialog(QStringLiteral("logMouse"), QStringLiteral("logModal"), QStringLiteral("10-run-log"),
                   ProgramDriver::within(QStringLiteral("logModal"), QStringLiteral("closeButton")));
    }

    // Signs out and looks for remains of the account in three places: the window, the data store
    // and the settings file. Then it checks that the membership tab is closed to a signed-out
    // user.
    void signsOutAndTheAccountIsGone()
    {
        if (!m_signedIn)
            QSKIP("needs the sign-in of the step before");
        QVERIFY2(ui().click(QStringLiteral("accountChipMouse")), qPrintable(failureText("the title bar's account chip (accountChipMouse)")));
        QVERIFY2(ui().waitUntilShown(QStringLiteral("logoutArea"), 5000), qPrintable(failureText("the account menu (accountPopup, logoutArea)")));
        saveBothThemes(QStringLiteral("11-account-menu"));
        const QJsonObject store = ProgramDriver::context(QStringLiteral("globalData"));
        // Taken before the sign-out: an empty order list afterwards proves something only if there
        // were orders before.
        const bool boughtBefore = ui().get(store, QStringLiteral("orders.length")).toInt() > 0;
        QVERIFY(ui().click(QStringLiteral("logoutArea")));
        // Only this change is waited for. The values compared next are read at once, so they must
        // be cleared by the time the window reports the sign-out.
        QVERIFY(ui().waitFor(QStringLiteral("window"), QStringLiteral("loggedIn"), false, 5000));
        QCOMPARE(ui().get(QStringLiteral("window"), QStringLiteral("userPhone")).toString(), QString());
        QCOMPARE(ui().get(QStringLiteral("window"), QStringLiteral("vipType")).toString(), QString());
        QCOMPARE(ui().get(QStringLiteral("window"), QStringLiteral("points")).toInt(), 0);
        QCOMPARE(ui().get(store, QStringLiteral("membership.is_vip")).toBool(), false);
        QCOMPARE(ui().get(store, QStringLiteral("membership.vip_num")).toInt(), 0);
        if (boughtBefore)
            QCOMPARE(ui().get(store, QStringLiteral("orders.length")).toInt(), 0);

        // Nothing of the account stays in the settings store.
        QSettings stored(m_home + QStringLiteral("/.config/Vessin/Vessin.conf"), QSettings::NativeFormat);
        // Every stored key is checked: no value may contain the phone number, and a key whose name
        // contains "token", in upper or lower case, may stay only with an empty value.
        for (const QString &key : stored.allKeys()) {
            const QString value = stored.value(key).toString();
            QVERIFY2(!value.contains(m_fake->demo(QStringLiteral("phone"))), qPrintable(key));
            QVERIFY2(!key.contains(QStringLiteral("token"), Qt::CaseInsensitive) || value.isEmpty(), qPrintable(key));
        }
        saveBothThemes(QStringLiteral("12-signed-out"));

        // Signed out, the membership tab asks for a sign-in instead of showing the shop.
        QVERIFY(ui().click(QStringLiteral("tabCell2")));
        QVERIFY2(ui().waitUntilShown(QStringLiteral("authModal"), 5000), qPrintable(failureText("the sign-in modal")));
        QVERIFY(!ui().shown(QStringLiteral("vipHero")));
        QVERIFY(ui().click(ProgramDriver::within(QStringLiteral("authModal"), QStringLiteral("closeButton"))));
        QVERIFY(QTest::qWaitFor([this] { return !ui().shown(QStringLiteral("authModal")); }, 5000));
    }
};

// Written out because two calls have to come before the application object, which the usual test
// macro leaves no room for.
int main(int argc, char *argv[])
{
    // Child processes inherit the network namespace, so entering it first puts the ip commands,
    // the service and the program all into the same one.
    PrivateNetwork::enter();
    sysfsShowsTheNamespace() = PrivateNetwork::showOwnInterfacesInSysfs();
    // No GUI application is needed: the windows belong to the program under test, which runs as a
    // process of its own.
    QCoreApplication app(argc, argv);
    EndToEndTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endtoend.moc"
