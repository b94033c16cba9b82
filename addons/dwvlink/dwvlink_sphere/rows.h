// dwvlink_sphere: the pairing of this cluster with peer clusters, through the
// local pairing service (operations 1 to 13). The sphere's table (sphere.cpp)
// names the rows of:
//   - cluster.cpp: the cluster's pairing settings (pairing on or off,
//     automatic failover, address transforms) read and changed, its peers,
//     and the migration of a resource to another cluster;
//   - status.cpp: the connections to the peers and the status of the peers
//     and of the paired resources;
//   - monitors.cpp: the health monitors and failover rules, read and
//     replaced;
//   - resources.cpp: one resource's pairing data (flag, replacement scripts,
//     load and unload scripts with their parameters, preferred clusters),
//     read and changed.
// Here: the sphere's record, the frame every work function runs in, and the
// row functions the table names.
//
// Every request first checks that the pairing service is installed and
// configured, and binds the three pairing libraries when they are not bound
// (frame.cpp). A work function authorises its caller (supervisors only),
// allocates the record a read fills, and sends the request message; a
// message that fails answers the service's own value with the operation's
// failure text and row. Records belong to the request until it is
// released; answers are written as JSON text by the work function.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <memory>

#include "binding.h"
#include "catalogue.h"
#include "describe.h"
#include "identity.h"
#include "json_text.h"
#include "keys.h"
#include "log.h"
#include "platform/dwv.h"
#include "reader.h"
#include "sphere.h"
#include "work_frame.h"

// Every operation's name and what its work does (logged), by code; row 0
// is never selected.
struct DwvOperationName {
  const char* name;
  const char* work;
};
inline constexpr DwvOperationName dwv_operations[] = {
    {},
    {"GetClusterInfo", "Fetching DWV cluster Information"},
    {"SetClusterInfo", "Setting DWV cluster Information"},
    {"MigrateResource", "Migrate DWV resource to target cluster"},
    {"GetConnections", "Fetching DWV connections"},
    {"GetStatus", "Fetching DWV Cluster and resource Status"},
    {"GetPeerData", "Fetching DWV Peer Data"},
    {"GetClusterStatus", "Fetching DWV Cluster status"},
    {"IsDWVEnabled", "Fetching DWV Enable flag from Cluster info"},
    {"GetResourceStatus", "Fetching DWV Resource status"},
    {"GetMonitorHealthAf", "Fetching DWV Monitor Health for auto failover"},
    {"SetMonitorHealthAf", "Set DWV Monitor Health for auto failover"},
    {"GetResourceData", "Get DWV resource data"},
    {"SetResourceData", "Set DWV resource data"},
};
constexpr int32_t kDwvLastCode = 13;
static_assert(std::size(dwv_operations) == kDwvLastCode + 1);

// The work description of the request's operation, for log lines.
const char* dwv_work_of(const InstanceData* data);

// A row of the table: its name is the one dwv_operations gives its code.
constexpr Operation dwv_row(int32_t code, InputReader read, WorkFunction work, AnswerWriter answer,
                            Description description, Effect effect = Effect::reads) {
  return {code, dwv_operations[code].name, nullptr, read, work, answer, description, effect};
}


// Flags and switches are answered as the texts "true" and "false".
inline constexpr NamedValue kDwvTruth[] = {{1, "true"}, {0, "false"}};
// A connection's or a peer's state; a state the table lacks is "unknown".
inline constexpr NamedValue kDwvConnectionStates[] = {
    {0, "okay"}, {1, "authenticating"}, {2, "invalidCredentials"}, {3, "cannotConnect"}, {4, "notAuthorized"},
    {5, "unknown"}};
static_assert(std::size(kDwvConnectionStates) == DWV_CONNECTION_STATES);
// A paired resource's state: secondary here, any other value primary.
inline constexpr NamedValue kDwvResourceStates[] = {{DWV_RESOURCE_SECONDARY, "STATE_SECONDARY"},
                                                    {0, "STATE_PRIMARY"}};

// Release of the records the support library allocates: each owner makes
// the library's release call for its record and everything chained to it.
template <class Record, void (*release)(Record*)>
struct DwvRelease {
  void operator()(Record* record) const { release(record); }
};
void release_cluster(dwv_cluster_record* record);
void release_migrate(dwv_migrate_record* record);
void release_connections(dwv_peer_connections_record* record);
void release_status(dwv_status_record* record);
void release_monitor_rule(dwv_monitor_rule_record* record);
void release_resource(dwv_resource_record* record);
template <class Record, void (*release)(Record*)>
using DwvOwned = std::unique_ptr<Record, DwvRelease<Record, release>>;

struct DwvData : InstanceData {
  char dn[VRA_DN_SIZE];
  DwvOwned<dwv_cluster_record, release_cluster> cluster_rec;
  DwvOwned<dwv_peer_connections_record, release_connections> connections_rec;
  DwvOwned<dwv_migrate_record, release_migrate> migrate_rec;
  DwvOwned<dwv_status_record, release_status> status_rec;
  DwvOwned<dwv_monitor_rule_record, release_monitor_rule> monitor_rule_rec;
  DwvOwned<dwv_resource_record, release_resource> resource_rec;
  JsonText answer;
};

inline DwvData* dwv_of(void* raw) { return instance_of<DwvData>(raw); }

// The request's keys as this sphere words their failures.
inline constexpr ReaderTexts kDwvTexts = {"The data received doesn't contain '%s'", "Failed to extract/convert: '%s'"};

// The pre-check of every request: the service configured, the libraries
// bound (frame.cpp).
int dwv_precheck(napi_env env, InstanceData* data);
// Sphere identity step: the caller's DN (row 2 and the key on failure).
int read_dwv_dn(napi_env env, napi_value request, InstanceData* data);

// A reader's record: allocated by alloc, or the failure recorded (40017,
// row 7, memory_failure as description). True when it was allocated.
bool dwv_allocated(InstanceData* data, const void* record, const char* memory_failure);
// Logs a reader's failure with the row's work; returns -1.
int dwv_read_failed(const InstanceData* data);

// A work function's frame: authorise the caller, then body().
template <class Body>
void dwv_work(DwvData* data, Body&& body) {
  work_for_supervisor(data, data->dn, body);
}

// A request message and how its failure answers: the service's value, with
// description and row.
struct DwvMessage {
  uint32_t type;
  bool extended;  // sent with DWVIPC_SendEx, which also succeeds with DWVIPC_SENT
  const char* failure;
  int index;
};
// Sends the message with record: 0 when it succeeded, else the service's
// (or the client's) value; nothing is recorded.
int32_t dwv_message_result(const DwvMessage& message, void* record, uint32_t size);
// Sends the message with record: true when it succeeded; otherwise the
// failure is recorded and logged.
bool dwv_send(DwvData* data, const DwvMessage& message, void* record, uint32_t size);
template <class Record>
bool dwv_send(DwvData* data, const DwvMessage& message, Record* record) {
  return dwv_send(data, message, record, sizeof(Record));
}
// How a failed message shows in the catalogue: the service's own value.
constexpr Failure failure_of(const DwvMessage& m) { return {0, m.index}; }

// The answer the work wrote as JSON text.
void dwv_text_answer(napi_env env, InstanceData* data, napi_value result);
// Writes the answer's data keys on the worker thread (40017, row 7, when
// memory runs out).
template <class Write>
void dwv_answer(DwvData* data, Write write) {
  write_answer_text(data, data->answer, write);
}

// The completion function: the catalogue tag, then the envelope.
void dwv_work_complete(napi_env env, napi_status status, void* data);

// How an element's text fails: the value could not be fetched, or it could
// not be copied (no text, a NUL inside, too long for its field).
struct DwvTextRefusals {
  Refusal fetch;
  Refusal copy;
};
inline constexpr DwvTextRefusals kDwvElementText = {
    {VRA_ERR_ELEMENT, cat::failed_to_extract_convert, "Failed to convert/extract %s values"},
    {VRA_ERR_STRING, cat::failed_to_extract_convert, "Failed to convert/extract %s values"},
};
// A name of an element for a field of size bytes (a longer one is refused,
// never cut): 0, or -1 after recording the refusal.
int dwv_read_element_name(napi_env env, napi_value element, InstanceData* data, const char* key, char* field,
                          size_t size, const DwvTextRefusals& refusals = kDwvElementText);
// A text of any length into a new buffer of the support library (length + 1
// bytes) that *text owns from then on. How each step fails: fetched (40002
// or the given), its length read, memory (40017, row 7, "%s": the key),
// copied.
struct DwvTextTexts {
  Refusal fetch;
  Refusal length;
  const char* memory;
  Refusal copy;
};
int dwv_read_any_text(napi_env env, napi_value object, InstanceData* data, const char* key, char** text,
                      const DwvTextTexts& texts);

// The configuration status check of every request (frame.cpp): 0, or -1
// after recording the failure.
int check_for_dwv_running_status(InstanceData* data);

// A read: authorise the caller, allocate the record into owner (memory
// running out fails as memory_failure words it: 40017, row 7), send the
// message that fills it, then write the answer from it.
template <class Owner, class Allocate, class Write>
void dwv_read(DwvData* data, Owner& owner, Allocate allocate, const char* memory_failure, const DwvMessage& message,
              Write write) {
  dwv_work(data, [&] {
    owner.reset(allocate());
    if (!dwv_allocated(data, owner.get(), memory_failure)) return;
    if (!dwv_send(data, message, owner.get())) return;
    dwv_answer(data, [&](JsonText& out) { write(out, *owner); });
  });
}

// Writes a list under key as an array, one object per entry in list order
// (write(out, entry) writes the object's keys); an empty list writes no key
// and logs empty_log (by default "DWV <key> list in instance data is NULL").
// next(entry) is the entry's successor.
template <class Entry, class Next, class Write>
void dwv_write_list(JsonText& out, const char* key, const Entry* first, Next next, Write write,
                    const char* empty_log = nullptr) {
  if (first == nullptr) {
    if (empty_log != nullptr) VRA_LOG_INFO("%s", empty_log);
    else VRA_LOG_INFO("DWV %s list in instance data is NULL", key);
    return;
  }
  out.begin_array(key);
  for (const Entry* entry = first; entry != nullptr; entry = next(*entry)) {
    out.begin_object();
    write(out, *entry);
    out.end_object();
  }
  out.end_array();
}
