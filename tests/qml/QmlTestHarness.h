#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class MessageCapture;
class QQmlEngine;
class QImage;
class QQuickItem;

// Test-only services for the QML tests (context object "harness"):
// screenshots into the build folder, a capture of the console messages, the
// test's temporary home and the context values that the program sets from
// its command line.
class QmlTestHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenshotDirectory READ screenshotDirectory CONSTANT)
    Q_PROPERTY(QString homeDirectory READ homeDirectory CONSTANT)

public:
    explicit QmlTestHarness(QObject *parent = nullptr);
    ~QmlTestHarness() override;

    QString screenshotDirectory() const;
    QString homeDirectory() const;

    // The engine whose root context setQmlDebuggerValues changes.
    void setEngine(QQmlEngine *engine);

    // Saves what the item shows as <screenshot folder>/<name>.png; name keeps
    // only letters, digits, "-" and "_". False when nothing could be saved.
    Q_INVOKABLE bool saveScreenshot(QQuickItem *item, const QString &name);
    // Saves <name>-dark.png and <name>-light.png with themeOwner's bool
    // property (the window's "dawn", a view's "lightMode") false and then
    // true, each once the theme's fades have ended, and restores the property.
    Q_INVOKABLE bool saveThemeScreenshots(QQuickItem *item, const QString &name, QObject *themeOwner,
                                          const QString &themeProperty);

    // The text of the QR code that the item shows, read back from its pixels by zbarimg;
    // empty when none is found (or zbarimg is missing, which is also logged).
    Q_INVOKABLE QString decodeQrCode(QQuickItem *item);

    // Console messages from now on; they still reach the test log.
    Q_INVOKABLE void startMessageCapture();
    // The texts captured at one level: "debug", "info", "warning", "critical".
    Q_INVOKABLE QStringList capturedMessages(const QString &level) const;
    Q_INVOKABLE void stopMessageCapture();

    // The test process's environment, which the engine stand-in inherits
    // (FAKE_ENGINE_MODE, FAKE_ENGINE_SCRIPT); an empty value removes the name.
    Q_INVOKABLE void setEnvironment(const QString &name, const QString &value);

    // Whether the settings store holds the key now.
    Q_INVOKABLE bool hasSetting(const QString &key) const;
    // The settings store's file.
    Q_INVOKABLE QString settingsFilePath() const;

    // Files of the test's home: a symbolic link at link to target (replacing
    // what is there), a file written with the text (replacing what is there),
    // the text of a file, and a folder made immutable (chattr +i: not even
    // root may write into it) or writable again. False where that cannot be done.
    Q_INVOKABLE bool makeLink(const QString &target, const QString &link) const;
    Q_INVOKABLE bool writeFile(const QString &path, const QString &text) const;
    Q_INVOKABLE QString fileText(const QString &path) const;
    Q_INVOKABLE bool setFolderImmutable(const QString &path, bool immutable) const;

    // Whether this process runs in a network namespace of its own, where the
    // engine stand-in makes a real TUN device and routes reach the kernel.
    Q_INVOKABLE bool privateNetwork() const;
    // That namespace's main IPv4 table, one route per line as "ip" shows it.
    Q_INVOKABLE QStringList routeTable() const;

    // Runs a program of the machine (xdotool, for real input) to its end while
    // the event loop turns, so that the windows take what it does as it
    // happens. Its exit code, or -1 when it did not start or end within a minute.
    Q_INVOKABLE int runProgram(const QString &program, const QStringList &arguments);

    // The text on the system clipboard.
    Q_INVOKABLE QString clipboardText() const;

    // This process's memory in kB: "VmRSS" (resident now) or "VmHWM" (the
    // peak since the start or since resetMemoryPeak); -1 when unknown.
    Q_INVOKABLE double memoryKb(const QString &field) const;
    Q_INVOKABLE bool resetMemoryPeak() const;

    // Stands in for the program's command line: documents created afterwards
    // read these values of "qmlDebuggerActive" and "qmlDebuggerRequested".
    Q_INVOKABLE void setQmlDebuggerValues(bool active, bool requested);

private:
    static QImage grab(QQuickItem *item);
    // A grab once the animations that were just started have run out.
    static QImage settledGrab(QQuickItem *item);
    bool saveImage(const QImage &image, const QString &name) const;
    QString screenshotPath(const QString &name) const;

    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<MessageCapture> m_capture;
};
