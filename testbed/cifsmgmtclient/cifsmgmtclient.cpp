// Stand-in of the CIFS management client libcifsmgmtclient.so, which the
// add-ons bind by name. State (state/cifsmgmtclient.json; absent: an empty
// state):
//   {"connectionsCount": 7}     the clients connected to the CIFS server (0
//                               when absent)
// Served:
//   CIFSLIB_GetConnectionsCount: "connectionsCount" (a number that is not a
//     non-negative integer reads as 0; one over 2^32 - 1 is cut to it).
// Results: 0; kInvalidArgument (22) for a null out-pointer. Every call is
// journaled (journal/cifsmgmtclient.jsonl, args {}) and takes the state's
// faults and delays (testbed.h). The rest of the binding table answers
// kUnimplemented (stubs.cpp).
#include <cstdint>

#include "platform/cifsmgmtclient.h"
#include "testbed.h"

namespace {

using testbed::json;

constexpr const char* kLibrary = "cifsmgmtclient";
constexpr int32_t kInvalidArgument = 22;

}  // namespace

extern "C" TESTBED_EXPORT int32_t CIFSLIB_GetConnectionsCount(uint32_t* count) {
  testbed::Call call(kLibrary, "CIFSLIB_GetConnectionsCount", json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  if (count == nullptr) return call.finish(kInvalidArgument);
  *count = testbed::state_count(kLibrary, "connectionsCount");
  return call.finish(0);
}
