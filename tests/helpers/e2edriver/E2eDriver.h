#pragma once

#include <QJsonObject>
#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QQuickWindow;
class E2eFrameRecorder;
class E2ePropertyWatch;

// Drives the program's window for the end-to-end tests: listens on a local
// socket and answers one JSON object per line, each a command (find, get, set,
// call, click, move, type, grab, names, memory, watch, watched, guiCpu,
// recordFrames, stopFrames) with a target named by objectName.
// Also notes the first frame the window shows ("first-frame" on stderr, with
// the monotonic clock, for the start-up benchmark).
class E2eDriver : public QObject
{
    Q_OBJECT

public:
    explicit E2eDriver(const QString &socketPath, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void acceptClient();
    void readCommands();
    QJsonObject run(const QJsonObject &command);
    void watchWindow(QQuickWindow *window);
    void noteFirstFrame();

    QLocalServer *m_server = nullptr;
    QPointer<QLocalSocket> m_client;
    QPointer<QQuickWindow> m_window;
    bool m_firstFrameSeen = false;
    QList<E2ePropertyWatch *> m_watches;
    E2eFrameRecorder *m_frames = nullptr;
};
