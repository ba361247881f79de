// The fake service's own signed operation, not part of the service contract:
// answers with the session that signed the request, so tests and a curl
// check can prove a signature without touching any real operation.
#include "fakeservice/FakeOperations.h"
#include "fakeservice/FakeService.h"

namespace {

FakeReply signedSession(FakeCall &call)
{
    return FakeReply::ok(QJsonObject{
        {QStringLiteral("guid"), call.session->userId},
        {QStringLiteral("device_id"), call.session->deviceId},
    });
}

} // namespace

namespace FakeOperations {

void registerDiagnostics(FakeService &service)
{
    service.addRoute(QStringLiteral("/_fake/session"), FakeService::Access::Signed, signedSession);
}

} // namespace FakeOperations
