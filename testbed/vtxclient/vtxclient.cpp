// Stand-in of the file-protocol client library libvtxclient.so.0, which the
// add-ons link (they record its SONAME; the testbed's loader path finds this
// build). State (state/vtxclient.json; absent: an empty state):
//   {"connectionsCount": 4}     the clients connected to the file-protocol
//                               server (0 when absent)
// Served:
//   VtxlibGetConnectionsCount: "connectionsCount" (a number that is not a
//     non-negative integer reads as 0; one over 2^32 - 1 is cut to it).
// Results: 0; kInvalidArgument (22) for a null out-pointer. Every call is
// journaled (journal/vtxclient.jsonl, args {}) and takes the state's faults
// and delays (testbed.h). Entry points of the binding list that are not
// served answer kUnimplemented (stubs.cpp).
#include <cstdint>

#include "platform/vtxclient.h"
#include "testbed.h"

namespace {

using testbed::json;

constexpr const char* kLibrary = "vtxclient";
constexpr int32_t kInvalidArgument = 22;

}  // namespace

// ---- Connections ----------------------------------------------------------

extern "C" TESTBED_EXPORT int32_t VtxlibGetConnectionsCount(uint32_t* count) {
  testbed::Call call(kLibrary, "VtxlibGetConnectionsCount", json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  if (count == nullptr) return call.finish(kInvalidArgument);
  *count = testbed::state_count(kLibrary, "connectionsCount");
  return call.finish(0);
}
