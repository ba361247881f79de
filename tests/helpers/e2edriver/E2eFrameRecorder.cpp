/*
 * Measures frames and event-loop stalls against one clock. The event filter opens a frame at the
 * window's update request and frameSwapped() closes it, while a repeating timer measures the gaps
 * between its own ticks. Frames are noticed only once setWindow() has put the filter and the swap
 * connection in place.
 */
#include "E2eFrameRecorder.h"

#include <QEvent>
#include <QJsonArray>
#include <QQuickWindow>

#include <time.h>

E2eFrameRecorder::E2eFrameRecorder(QObject *parent)
    : QObject(parent)
{
    m_stallTimer.setTimerType(Qt::PreciseTimer);
    m_stallTimer.setInterval(5);
    connect(&m_stallTimer, &QTimer::timeout, this, &E2eFrameRecorder::tick);
}

qint64 E2eFrameRecorder::guiThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void E2eFrameRecorder::setWindow(QQuickWindow *window)
{
    m_window = window;
    window->installEventFilter(this);
    // Direct, so that both clocks are read during the swap signal itself. The CPU difference has
    // meaning only when that signal comes from the thread that handled the update request.
    connect(window, &QQuickWindow::frameSwapped, this, &E2eFrameRecorder::frameSwapped, Qt::DirectConnection);
}

void E2eFrameRecorder::start()
{
    m_frames.clear();
    m_frameStartWallNs = -1;
    m_longestStallNs = 0;
    m_clock.start();
    m_lastTickNs = 0;
    m_recording = true;
    m_stallTimer.start();
}

QJsonObject E2eFrameRecorder::stop()
{
    // Has to run while m_recording is still true: it counts the stretch since the last timeout, so
    // a stall reaching up to stop() is included.
    tick();
    m_stallTimer.stop();
    m_recording = false;
    QJsonArray frames;
    for (const Frame &frame : std::as_const(m_frames))
        frames.append(QJsonObject{{QStringLiteral("wallNs"), double(frame.wallNs)},
                                  {QStringLiteral("cpuNs"), double(frame.cpuNs)}});
    return QJsonObject{{QStringLiteral("frames"), frames},
                       {QStringLiteral("longestStallNs"), double(m_longestStallNs)}};
}

bool E2eFrameRecorder::eventFilter(QObject *watched, QEvent *event)
{
    // The window renders while it handles its update request.
    if (m_recording && watched == m_window && event->type() == QEvent::UpdateRequest) {
        m_frameStartWallNs = m_clock.nsecsElapsed();
        m_frameStartCpuNs = guiThreadCpuNs();
    }
    return QObject::eventFilter(watched, event);
}

void E2eFrameRecorder::frameSwapped()
{
    // A swap with no update request before it has no start time, which -1 marks.
    if (!m_recording || m_frameStartWallNs < 0)
        return;
    m_frames.append(Frame{m_clock.nsecsElapsed() - m_frameStartWallNs, guiThreadCpuNs() - m_frameStartCpuNs});
    m_frameStartWallNs = -1;
}

void E2eFrameRecorder::tick()
{
    if (!m_recording)
        return;
    const qint64 now = m_clock.nsecsElapsed();
    // The gap includes the timer's interval: ticks at 5 ms and 47 ms give 42 ms.
    m_longestStallNs = qMax(m_longestStallNs, now - m_lastTickNs);
    m_lastTickNs = now;
}
