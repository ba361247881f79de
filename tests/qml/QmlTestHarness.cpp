/*
 * Gives QML tests access to pixels, files, settings, child processes and engine context values
 * that QML cannot reach by itself. Everything visual goes through one window grab cropped to an
 * item, whose image is then saved as a PNG or handed to an external decoder. Outside tools run as
 * child processes, mostly with a blocking wait; only the general program runner keeps the event
 * loop turning. State between calls is limited to a borrowed engine pointer and the current
 * message capture, so the engine has to be set before the debugger values, and a capture started
 * before messages are read.
 */
#include "QmlTestHarness.h"

#include "support/MessageCapture.h"
#include "support/PrivateNetwork.h"
#include "support/ProcessMemory.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>
#include <QTest>

namespace {

// A theme switch starts colour and opacity fades (the title bar's and the
// sign-in modal's buttons, the hero's picture); the longest lasts 140 ms.
constexpr int themeAnimationMilliseconds = 300;
// After that the scene counts as settled once two grabs this far apart match.
constexpr int settledFrameGapMilliseconds = 50;
// Upper bound for the comparison loop: a scene that never stops moving still yields its latest
// grab, with no sign that it did not settle.
constexpr int settleLimitMilliseconds = 3000;

} // namespace

QmlTestHarness::QmlTestHarness(QObject *parent)
    : QObject(parent)
{
}

// Defaulted here and not in the header, because the unique_ptr needs the complete MessageCapture
// type to delete it.
QmlTestHarness::~QmlTestHarness() = default;

QString QmlTestHarness::screenshotDirectory() const
{
    return QStringLiteral(VESSIN_SCREENSHOT_DIR);
}

QString QmlTestHarness::homeDirectory() const
{
    return TestEnvironment::homeDir();
}

void QmlTestHarness::setEnvironment(const QString &name, const QString &value)
{
    if (value.isEmpty())
        qunsetenv(name.toLocal8Bit().constData());
    else
        qputenv(name.toLocal8Bit().constData(), value.toUtf8());
}

bool QmlTestHarness::hasSetting(const QString &key) const
{
    // A default-constructed QSettings finds its store through the application's organization and
    // application names, so these must be set before the call.
    return QSettings().contains(key);
}

QString QmlTestHarness::settingsFilePath() const
{
    return QSettings().fileName();
}

bool QmlTestHarness::makeLink(const QString &target, const QString &link) const
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    // QFile::link does not overwrite, so an existing entry has to go first. For a symbolic link
    // this removes the link itself, not its target; the result is ignored because there may be
    // nothing to remove.
    QFile::remove(link);
    return QFile::link(target, link);
}

bool QmlTestHarness::writeFile(const QString &path, const QString &text) const
{
    return TestEnvironment::writeFile(path, text.toUtf8());
}

QString QmlTestHarness::fileText(const QString &path) const
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool QmlTestHarness::setFolderImmutable(const QString &path, bool immutable) const
{
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {immutable ? QStringLiteral("+i") : QStringLiteral("-i"), path});
    return chattr.waitForFinished(5000) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
}

void QmlTestHarness::setEngine(QQmlEngine *engine)
{
    m_engine = engine;
}

QImage QmlTestHarness::grab(QQuickItem *item)
{
    if (!item || !item->window())
        return {};
    const QImage frame = item->window()->grabWindow();
    if (frame.isNull())
        return {};
    const qreal ratio = frame.devicePixelRatio();
    // The grabbed frame is in device pixels while the item is in scene units, hence the scaling.
    // At ratio 2, an item at x 10.25 and 100 wide spans 20.5 to 220.5, which toAlignedRect widens
    // to 20 to 221 so that no partly covered pixel is lost. The intersection then cuts off what
    // lies outside the window.
    const QRectF sceneRect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect pixels =
        QRectF(sceneRect.topLeft() * ratio, sceneRect.size() * ratio).toAlignedRect() & frame.rect();
    return pixels.isEmpty() ? QImage() : frame.copy(pixels);
}

QImage QmlTestHarness::settledGrab(QQuickItem *item)
{
    QTest::qWait(themeAnimationMilliseconds);
    QImage previous = grab(item);
    QElapsedTimer elapsed;
    elapsed.start();
    // Each differing grab becomes the reference for the next, so the loop compares neighbouring
    // frames and not every frame with the first. Two null grabs are equal too, so an item without
    // a window ends the loop at the first comparison.
    while (elapsed.elapsed() < settleLimitMilliseconds) {
        QTest::qWait(settledFrameGapMilliseconds);
        const QImage current = grab(item);
        if (current == previous)
            break;
        previous = current;
    }
    return previous;
}

bool QmlTestHarness::saveImage(const QImage &image, const QString &name) const
{
    if (image.isNull() || name.isEmpty())
        return false;
    QDir().mkpath(screenshotDirectory());
    return image.save(screenshotPath(name), "PNG");
}

bool QmlTestHarness::saveScreenshot(QQuickItem *item, const QString &name)
{
    return saveImage(grab(item), name);
}

QString QmlTestHarness::decodeQrCode(QQuickItem *item)
{
    const QImage image = grab(item);
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("qrcode-XXXXXX.png")));
    if (image.isNull() || !file.open() || !image.save(&file, "PNG"))
        return {};
    // Closing flushes the PNG to disk before the other process reads it by name; the file itself
    // stays until the QTemporaryFile is destroyed at the end of the method.
    file.close();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file.fileName()});
    if (!zbar.waitForFinished(30000)) {
        qWarning("zbarimg did not run: %s", qPrintable(zbar.errorString()));
        return {};
    }
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

bool QmlTestHarness::saveThemeScreenshots(QQuickItem *item, const QString &name, QObject *themeOwner,
                                          const QString &themeProperty)
{
    if (!themeOwner)
        return false;
    const QByteArray property = themeProperty.toUtf8();
    const QVariant before = themeOwner->property(property);
    // An unknown property name reads as an invalid QVariant. Going on would make setProperty
    // create a dynamic property and yield two pictures of the same theme.
    if (!before.isValid())
        return false;
    // Each theme is grabbed once the fades that its switch started have ended.
    const auto grabIn = [&](bool lightTheme) {
        // Read before the property is set, since only a real change starts fades. If the property
        // begins as false, the dark picture is grabbed at once and only the light one waits; if it
        // begins as true, both wait.
        const bool switched = themeOwner->property(property).toBool() != lightTheme;
        themeOwner->setProperty(property, lightTheme);
        return switched ? settledGrab(item) : grab(item);
    };
    // Two separate statements, so the light picture is still attempted and the property still
    // restored when the dark one fails.
    const bool dark = saveImage(grabIn(false), name + QStringLiteral("-dark"));
    const bool light = saveImage(grabIn(true), name + QStringLiteral("-light"));
    themeOwner->setProperty(property, before);
    return dark && light;
}

void QmlTestHarness::startMessageCapture()
{
    // Destroys the old capture before the new one is constructed; the assignment alone would have
    // both alive for a moment.
    m_capture.reset();
    m_capture = std::make_unique<MessageCapture>();
}

QStringList QmlTestHarness::capturedMessages(const QString &level) const
{
    if (!m_capture)
        return {};
    static const QHash<QString, QtMsgType> levels{{QStringLiteral("debug"), QtDebugMsg},
                                                   {QStringLiteral("info"), QtInfoMsg},
                                                   {QStringLiteral("warning"), QtWarningMsg},
                                                   {QStringLiteral("critical"), QtCriticalMsg}};
    // An unknown level name, such as "fatal", falls back to the info messages.
    return m_capture->lines(levels.value(level, QtInfoMsg));
}

void QmlTestHarness::stopMessageCapture()
{
    m_capture.reset();
}

bool QmlTestHarness::privateNetwork() const
{
    return PrivateNetwork::active();
}

QStringList QmlTestHarness::routeTable() const
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"),
                                    QStringLiteral("table"), QStringLiteral("main")});
    if (!ip.waitForFinished(5000))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(ip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        lines << line.simplified();
    return lines;
}

int QmlTestHarness::runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        qWarning("%s did not start: %s", qPrintable(program), qPrintable(process.errorString()));
        return -1;
    }
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // A process that has already ended will not emit finished again, so entering the loop then
    // would hang until the 60-second timer.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Still running here means the timer ended the loop. The process is killed and waited for
    // before the local QProcess goes out of scope.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // A crashed program has no meaningful exit code, so it is reported as -1 like a failed start.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString QmlTestHarness::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

double QmlTestHarness::memoryKb(const QString &field) const
{
    return double(ProcessMemory::ownKb(field.toLatin1().constData()));
}

bool QmlTestHarness::resetMemoryPeak() const
{
    return ProcessMemory::resetOwnPeak();
}

void QmlTestHarness::setQmlDebuggerValues(bool active, bool requested)
{
    if (!m_engine)
        return;
    m_engine->rootContext()->setContextProperty(QStringLiteral("qmlDebuggerActive"), active);
    m_engine->rootContext()->setContextProperty(QStringLiteral("qmlDebuggerRequested"), requested);
}

QString QmlTestHarness::screenshotPath(const QString &name) const
{
    QString safe = name;
    // Path separators and dots are replaced as well, so the picture stays directly in the
    // screenshot folder: "shop/list 1" becomes "shop_list_1.png". Names that differ only in
    // replaced characters share one file.
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return QDir(screenshotDirectory()).filePath(safe + QStringLiteral(".png"));
}
