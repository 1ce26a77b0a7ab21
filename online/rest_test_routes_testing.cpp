#include "online/online_testing.h"

namespace KelvaneNet::Network::Testing {

// The REST routes come with the REST endpoints.
void InstallRestRoutes(KelvConnectTestServer&) {}

}  // namespace KelvaneNet::Network::Testing
