// Stand-in of the pairing support library libdwvlib.so. No state; every
// call is journaled (journal/dwvlib.jsonl) and faults apply as to any
// stand-in (state/dwvlib.json "faults").
// Served:
//   - the allocations: zero-filled blocks of the record's or entry's size
//     (DWVLIB_Alloc: of the size asked for); a fault's nonzero result makes
//     one answer null, its journal line says the injected result;
//   - the releases: null does nothing (journaled still); `all` 1 releases the
//     record or entry with everything chained to it (the cluster record its
//     peers and transforms with their texts, the peer connections record its
//     connections, a transform its texts and the rest of its chain), `all` 0
//     the record, or the entry with its own texts, alone; DWVLIB_FreeStatus
//     (both lists) and DWVLIB_FreeMigrateData take no `all` and release
//     everything. With `all` 1: the monitor rule record its monitors (with
//     their optional parameter texts) and rules, the resource record its
//     preferred clusters, replacement scripts with their texts, and load and
//     unload scripts with their texts and parameter lists; a script's
//     release, even with 0, takes its own texts and parameters along.
//     DWVLIB_FreeNVPairForIPC(record, 0) releases only the parameter list
//     the record holds and clears it (the record stays for the next script),
//     with 1 the record too. A faulted release still releases (its result is
//     only journaled). What hangs off a record is found through the message
//     schema (testbed/dwvipc_client/codec.h), the same walk the IPC client's
//     decoding builds by;
//   - DWVLIB_GuidToString(key, buffer, length): the key's lowercase
//     8-4-4-4-12 text; a length under 37, or a null key or buffer, answers
//     kTooShort (22) and writes nothing.
// The rest answers kUnimplemented (stubs.cpp).
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec.h"
#include "codecs.h"
#include "platform/dwv.h"
#include "testbed.h"

namespace {

using testbed::json;

constexpr const char* kLibrary = "dwvlib";
constexpr int32_t kTooShort = 22;

// A zero-filled block of size bytes, unless a fault says otherwise.
void* allocate(const char* entry, size_t size, json args = json::object()) {
  testbed::Call call(kLibrary, entry, std::move(args));
  if (auto injected = call.injected(); injected && *injected != 0) {
    call.finish(*injected);
    return nullptr;
  }
  void* block = calloc(1, size);
  call.finish(block == nullptr ? -1 : 0);
  return block;
}

template <class T>
T* allocate(const char* entry) {
  return static_cast<T*>(allocate(entry, sizeof(T)));
}

void journal_release(const char* entry, const void* record, int32_t all) {
  testbed::Call call(kLibrary, entry, {{"null", record == nullptr}, {"all", all}});
  call.finish(call.injected().value_or(0));
}

// A record of a message type: with all, its lists first.
void release_record(uint32_t type, void* record, bool all) {
  if (record == nullptr) return;
  if (all) dwv_codec::release_lists(*dwv_codec::schema_of(type), record, dwv_codec::kHeap);
  free(record);
}

// An entry of a list: with its texts, and with all the rest of its chain.
void release_entry(uint32_t type, size_t list, void* entry, bool all) {
  release_entries(*dwv_codec::schema_of(type)->lists[list].entry, entry, all, dwv_codec::kHeap);
}

// The lists of the schema rows, by position: the monitor rule record's,
// the resource record's and the script parameters record's.
constexpr size_t kMonitors = 0, kRules = 1;
constexpr size_t kPreferredClusters = 0, kLoadScripts = 2;
constexpr size_t kParameters = 0;

}  // namespace

extern "C" {

TESTBED_EXPORT int32_t DWVLIB_GuidToString(const uint8_t* key, char* buffer, uint32_t length) {
  testbed::Call call(kLibrary, "DWVLIB_GuidToString",
                     {{"key", key == nullptr ? json() : json(testbed::guid_text(key))}, {"length", length}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (key == nullptr || buffer == nullptr || length < DWV_KEY_TEXT_SIZE) return call.finish(kTooShort);
  const std::string text = testbed::guid_text(key);
  memcpy(buffer, text.c_str(), text.size() + 1);
  return call.finish(0);
}

TESTBED_EXPORT void* DWVLIB_Alloc(uint32_t size) { return allocate("DWVLIB_Alloc", size, {{"size", size}}); }
TESTBED_EXPORT void DWVLIB_Free(void* text) {
  journal_release("DWVLIB_Free", text, 1);
  free(text);
}

TESTBED_EXPORT dwv_cluster_record* DWVLIB_AllocCluster(void) {
  return allocate<dwv_cluster_record>("DWVLIB_AllocCluster");
}
TESTBED_EXPORT void DWVLIB_FreeCluster(dwv_cluster_record* record, int32_t all) {
  journal_release("DWVLIB_FreeCluster", record, all);
  release_record(EMSG_GET_CLUSTER_INFO, record, all == 1);
}

TESTBED_EXPORT dwv_xform* DWVLIB_AllocXform(void) { return allocate<dwv_xform>("DWVLIB_AllocXform"); }
TESTBED_EXPORT void DWVLIB_FreeXform(dwv_xform* xform, int32_t all) {
  journal_release("DWVLIB_FreeXform", xform, all);
  release_entry(EMSG_GET_CLUSTER_INFO, 1, xform, all == 1);
}

TESTBED_EXPORT dwv_status_record* DWVLIB_AllocStatus(void) { return allocate<dwv_status_record>("DWVLIB_AllocStatus"); }
TESTBED_EXPORT void DWVLIB_FreeStatus(dwv_status_record* record) {
  journal_release("DWVLIB_FreeStatus", record, 1);
  release_record(EMSG_GET_STATUS, record, true);
}

TESTBED_EXPORT dwv_migrate_record* DWVLIB_AllocMigrateData(void) {
  return allocate<dwv_migrate_record>("DWVLIB_AllocMigrateData");
}
TESTBED_EXPORT void DWVLIB_FreeMigrateData(dwv_migrate_record* record) {
  journal_release("DWVLIB_FreeMigrateData", record, 1);
  release_record(EMSG_MIGRATE_RESOURCE, record, true);
}

TESTBED_EXPORT dwv_peer_connections_record* DWVSDK_AllocPeerConnections(void) {
  return allocate<dwv_peer_connections_record>("DWVSDK_AllocPeerConnections");
}
TESTBED_EXPORT void DWVSDK_FreePeerConnections(dwv_peer_connections_record* record, int32_t all) {
  journal_release("DWVSDK_FreePeerConnections", record, all);
  release_record(EMSG_GET_CONNECTIONS, record, all == 1);
}

}  // extern "C"

extern "C" {

TESTBED_EXPORT dwv_monitor_rule_record* DWVLIB_AllocMonitorRule(void) {
  return allocate<dwv_monitor_rule_record>("DWVLIB_AllocMonitorRule");
}
TESTBED_EXPORT void DWVLIB_FreeMonitorRule(dwv_monitor_rule_record* record, int32_t all) {
  journal_release("DWVLIB_FreeMonitorRule", record, all);
  release_record(EMSG_GET_MONITOR_RULES, record, all == 1);
}

TESTBED_EXPORT dwv_monitor* DWVLIB_AllocMonitor(void) { return allocate<dwv_monitor>("DWVLIB_AllocMonitor"); }
TESTBED_EXPORT void DWVLIB_FreeMonitor(dwv_monitor* monitor, int32_t all) {
  journal_release("DWVLIB_FreeMonitor", monitor, all);
  release_entry(EMSG_GET_MONITOR_RULES, kMonitors, monitor, all == 1);
}

TESTBED_EXPORT dwv_rule* DWVLIB_AllocRuleForIPC(void) { return allocate<dwv_rule>("DWVLIB_AllocRuleForIPC"); }
TESTBED_EXPORT void DWVLIB_FreeRuleForIPC(dwv_rule* rule, int32_t all) {
  journal_release("DWVLIB_FreeRuleForIPC", rule, all);
  release_entry(EMSG_GET_MONITOR_RULES, kRules, rule, all == 1);
}

TESTBED_EXPORT dwv_resource_record* DWVLIB_AllocResource(void) {
  return allocate<dwv_resource_record>("DWVLIB_AllocResource");
}
TESTBED_EXPORT void DWVLIB_FreeResource(dwv_resource_record* record, int32_t all) {
  journal_release("DWVLIB_FreeResource", record, all);
  release_record(EMSG_GET_RESOURCE, record, all == 1);
}

TESTBED_EXPORT dwv_preferred_cluster* DWVSDK_AllocResourcePeer(void) {
  return allocate<dwv_preferred_cluster>("DWVSDK_AllocResourcePeer");
}
TESTBED_EXPORT void DWVLIB_FreeResourcePeer(dwv_preferred_cluster* peer, int32_t all) {
  journal_release("DWVLIB_FreeResourcePeer", peer, all);
  release_entry(EMSG_GET_RESOURCE, kPreferredClusters, peer, all == 1);
}

TESTBED_EXPORT dwv_script* DWVLIB_AllocScriptData(void) { return allocate<dwv_script>("DWVLIB_AllocScriptData"); }
TESTBED_EXPORT void DWVLIB_FreeScriptData(dwv_script* script, int32_t all) {
  journal_release("DWVLIB_FreeScriptData", script, all);
  release_entry(EMSG_GET_RESOURCE, kLoadScripts, script, all == 1);
}

TESTBED_EXPORT dwv_nvpair* DWVLIB_AllocNVPair(void) { return allocate<dwv_nvpair>("DWVLIB_AllocNVPair"); }
TESTBED_EXPORT void DWVLIB_FreeNVPair(dwv_nvpair* pair, int32_t all) {
  journal_release("DWVLIB_FreeNVPair", pair, all);
  release_entry(EMSG_GET_SCRIPT_PARAMS, kParameters, pair, all == 1);
}

TESTBED_EXPORT dwv_script_params_record* DWVLIB_AllocNVPairForIPC(void) {
  return allocate<dwv_script_params_record>("DWVLIB_AllocNVPairForIPC");
}
// 0: only the parameter list, the head cleared and the record kept.
TESTBED_EXPORT void DWVLIB_FreeNVPairForIPC(dwv_script_params_record* record, int32_t all) {
  journal_release("DWVLIB_FreeNVPairForIPC", record, all);
  if (record == nullptr) return;
  dwv_codec::release_lists(*dwv_codec::schema_of(EMSG_GET_SCRIPT_PARAMS), record, dwv_codec::kHeap);
  if (all == 1) free(record);
}

}  // extern "C"
