#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class AcceleratorApi;
class AuthApi;
class GameListApi;
class HttpManager;
class QQmlContext;
class QrCodeGenerator;
class RechargeApi;
class SingBoxManager;

// Creates the backend objects of one run, attaches them to the one transport,
// wires them to the state store and to one another, schedules the first
// service loads and supplies the views' context objects. Runs on the GUI
// thread after the runtime log is open; destroys its objects in reverse order.
class BackendSetup
{
public:
    using ContextObject = QPair<QString, QObject *>;

    BackendSetup();
    ~BackendSetup();

    BackendSetup(const BackendSetup &) = delete;
    BackendSetup &operator=(const BackendSetup &) = delete;

    // The context objects in the order the views expect them.
    QList<ContextObject> contextObjects() const;

    // Sets the context objects and the two QML debugger values on the root
    // context of the engine that loads the views; the program and the QML
    // tests both go through here.
    void exposeTo(QQmlContext *context, bool qmlDebuggerActive, bool qmlDebuggerRequested) const;

    HttpManager *httpManager() const { return m_httpManager.get(); }
    AuthApi *authApi() const { return m_authApi.get(); }
    GameListApi *gameListApi() const { return m_gameListApi.get(); }
    AcceleratorApi *acceleratorApi() const { return m_acceleratorApi.get(); }
    RechargeApi *rechargeApi() const { return m_rechargeApi.get(); }
    QrCodeGenerator *qrCodeGenerator() const { return m_qrCodeGenerator.get(); }
    SingBoxManager *singBoxManager() const { return m_singBoxManager.get(); }

private:
    void attachTransport();
    void connectEngineShutdown();
    void connectAccount();
    void connectCatalogue();
    void connectPurchases();
    void scheduleStartupLoads();

    // Declared in order of creation, so that they are destroyed in reverse.
    std::unique_ptr<HttpManager> m_httpManager;
    std::unique_ptr<AuthApi> m_authApi;
    std::unique_ptr<GameListApi> m_gameListApi;
    std::unique_ptr<AcceleratorApi> m_acceleratorApi;
    std::unique_ptr<RechargeApi> m_rechargeApi;
    std::unique_ptr<QrCodeGenerator> m_qrCodeGenerator;
    std::unique_ptr<SingBoxManager> m_singBoxManager;
};
