#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QQuickWindow;

// What the GUI thread spends, for the program benchmark: each frame from the
// window's update request to its swap (wall clock and the GUI thread's CPU
// time), and the longest the event loop went without running a 5 ms timer.
// Records between start() and stop(); the GUI thread's CPU time is read at
// any moment.
class E2eFrameRecorder : public QObject
{
    Q_OBJECT

public:
    explicit E2eFrameRecorder(QObject *parent = nullptr);

    void setWindow(QQuickWindow *window);
    void start();
    // {frames: [{wallNs, cpuNs}...], longestStallNs}
    QJsonObject stop();

    static qint64 guiThreadCpuNs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameSwapped();
    void tick();

    struct Frame
    {
        qint64 wallNs = 0;
        qint64 cpuNs = 0;
    };

    QPointer<QQuickWindow> m_window;
    bool m_recording = false;
    QElapsedTimer m_clock;
    qint64 m_frameStartWallNs = -1;
    qint64 m_frameStartCpuNs = -1;
    QList<Frame> m_frames;
    QTimer m_stallTimer;
    qint64 m_lastTickNs = -1;
    qint64 m_longestStallNs = 0;
};
