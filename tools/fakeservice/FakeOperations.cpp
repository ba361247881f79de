/*
 * Adds all five areas' routes to one service, calling each area's registration in turn.
 */
#include "FakeOperations.h"

namespace FakeOperations {

void registerAll(FakeService &service)
{
    registerPassport(service);
    registerCatalogue(service);
    registerNodes(service);
    registerDiagnostics(service);
    registerPurchase(service);
}

} // namespace FakeOperations
