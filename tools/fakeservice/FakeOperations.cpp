#include "FakeOperations.h"

namespace FakeOperations {

void registerAll(FakeService &service)
{
    registerPassport(service);
    registerCatalogue(service);
    registerDiagnostics(service);
    registerPurchase(service);
}

} // namespace FakeOperations
