// Stand-in of the file-protocol client library libvtxclient.so.0: the
// connections count, "connectionsCount" of state/vtxclient.json.
#include "platform/vtxclient.h"
#include "testbed.h"

namespace {
constexpr const char* kLibrary = "vtxclient";
}

extern "C" TESTBED_EXPORT int32_t VtxlibGetConnectionsCount(uint32_t* count) {
  testbed::Call call(kLibrary, "VtxlibGetConnectionsCount", {});
  if (auto injected = call.injected()) return call.finish(*injected);
  *count = testbed::read_state(kLibrary).value("connectionsCount", 0u);
  return call.finish(0);
}
