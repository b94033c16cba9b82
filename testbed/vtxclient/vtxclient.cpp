// Stand-in of the file-protocol client library libvtxclient.so.0: the
// connections count, "connectionsCount" of state/vtxclient.json.
#include "platform/vtxclient.h"
#include "testbed.h"

extern "C" TESTBED_EXPORT int32_t VtxlibGetConnectionsCount(uint32_t* count) {
  testbed::Call call("vtxclient", "VtxlibGetConnectionsCount", {});
  if (auto injected = call.injected()) return call.finish(*injected);
  *count = testbed::read_state("vtxclient").value("connectionsCount", 0u);
  return call.finish(0);
}
