// Stand-in of the VLDB client library, found by the add-ons at
// /opt/tarvik/lib64/libvlrpc.so (testbed/run puts it there). It answers
// from state/vlrpc.json:
//   {"volumes": {"<32 hexadecimal digits of the volume GUID>":
//                 [{"server": "...", "volume": "..."}, ...]}}
// A lookup fills at most as many entries as the caller's count says and
// answers the number of entries the volume has (which may be more); an
// unknown GUID has none. A name as long as its buffer (257 units for a
// server, 32 for a volume) or longer fills it with no terminator. The
// journal holds each connection's context and each lookup's GUID.
// Connections are counted in the state's "connections" while open.
#include <algorithm>
#include <cstring>
#include <string>

#include "codecs.h"
#include "platform/vlrpc.h"
#include "testbed.h"

namespace {

using testbed::json;

constexpr const char* kLibrary = "vlrpc";

// A text argument as journaled: null when its units are no UTF-16 text.
json utf8_of(const uint16_t* text) {
  if (text == nullptr) return "";
  auto utf8 = testbed::utf16_to_utf8(text);
  return utf8 ? json(*utf8) : json();
}

// A name into a buffer of units UTF-16 units, as the library writes it: a
// name that fills the buffer (or would overflow it) is written up to the
// buffer's end with no terminator.
void put_utf16(const std::string& text, uint16_t* out, size_t units) {
  if (out == nullptr) return;
  const auto encoded = testbed::utf8_to_utf16(text.c_str());
  if (!encoded) {
    out[0] = 0;
    return;
  }
  const size_t written = std::min(encoded->size(), units);
  memcpy(out, encoded->data(), 2 * written);
  if (written < units) out[written] = 0;
}

void count_connections(int change) {
  testbed::with_state(kLibrary, [&](json& state) {
    state["connections"] = state.value("connections", 0) + change;
  });
}

int handles = 0;

}  // namespace

extern "C" {

TESTBED_EXPORT int32_t VLDB_Connect(const uint16_t* context, VLDB_HANDLE* handle, const uint16_t* user,
                                    const uint16_t* password) {
  testbed::Call call(kLibrary, "VLDB_Connect",
                     {{"context", utf8_of(context)}, {"user", utf8_of(user)}, {"password", utf8_of(password)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  *handle = &handles;
  count_connections(1);
  return call.finish(0);
}

TESTBED_EXPORT int32_t VLDB_LookupVolume(VLDB_HANDLE handle, const uint8_t* guid, uint64_t* count, uint16_t** servers,
                                         uint16_t** volumes) {
  const std::string hex = testbed::guid_hex(guid);
  testbed::Call call(kLibrary, "VLDB_LookupVolume", {{"guid", hex}, {"count", *count}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (handle != &handles) return call.finish(-1);
  json entries = json::array();
  testbed::view_state(kLibrary, [&](const json& state) {
    auto all = state.find("volumes");
    if (all == state.end() || !all->is_object()) return;
    auto list = all->find(hex);
    if (list != all->end() && list->is_array()) entries = *list;
  });
  for (size_t i = 0; i < entries.size() && i < *count; ++i) {
    put_utf16(entries[i].value("server", ""), servers[i], VLDB_SERVER_NAME_UNITS);
    put_utf16(entries[i].value("volume", ""), volumes[i], VLDB_VOLUME_NAME_UNITS);
  }
  *count = entries.size();
  return call.finish(0);
}

TESTBED_EXPORT int32_t VLDB_Disconnect(VLDB_HANDLE handle) {
  testbed::Call call(kLibrary, "VLDB_Disconnect", json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  if (handle != &handles) return call.finish(-1);
  count_connections(-1);
  return call.finish(0);
}

}  // extern "C"
