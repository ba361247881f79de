#pragma once

#include <QObject>

#include <memory>

class BackendSetup;
class FakeService;
class FakeServiceProbe;
class PictureNetworkAccessManagerFactory;
class QQmlEngine;
class QmlTestHarness;

// Set-up of the QML test runner: each test file (one per process) gets the
// program's real backend, built by the program's own set-up, against the
// in-process fake service on 127.0.0.1 and the engine stand-in, in the
// temporary home of the test process, and the program's network access for
// the pictures; the engine's root context holds the program's context objects
// and the test-only "fakeService" and "harness".
class QmlTestSetup : public QObject
{
    Q_OBJECT

public:
    QmlTestSetup();
    ~QmlTestSetup() override;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
    void cleanupTestCase();

private:
    void startBackend();

    std::unique_ptr<FakeService> m_fakeService;
    std::unique_ptr<FakeServiceProbe> m_fakeServiceProbe;
    std::unique_ptr<QmlTestHarness> m_harness;
    std::unique_ptr<BackendSetup> m_backend;
    std::unique_ptr<PictureNetworkAccessManagerFactory> m_pictureNetwork;
};
