// qlm_sphere: the cluster the server belongs to, through the cluster SDK
// (operations 1 to 31). The sphere's table (sphere.cpp) names the rows of:
//   - configuration.cpp: the cluster-wide configuration (basic settings,
//     policies, resource priorities, protocol timers, RME groups), read and
//     changed;
//   - resources.cpp: the resources listed with their states and nodes, an
//     action on one, and a resource's configuration in five sections (read,
//     changed, given to a new resource);
//   - nodes.cpp: the member nodes with their status, the templates, the
//     repair of the cluster's directory objects, the cluster report;
//   - logs.cpp: the event log, filtered and paged.
// Here: the sphere's record, the frame every work function runs in, and the
// row functions and descriptions the table names.
//
// The frame: authorise the caller (supervisors only), bind the SDK when it is
// not bound, then make the SDK calls with the process id; a failed call
// answers the code the SDK's result maps to, with the operation's failure
// text and row. Records the SDK or a reader allocates are owned by the
// record until the request is released; answers are written as JSON text by
// the work function.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include <unistd.h>

#include "binding.h"
#include "catalogue.h"
#include "describe.h"
#include "identity.h"
#include "json_text.h"
#include "owned.h"
#include "platform/qlmsdk.h"
#include "qlm_records.h"
#include "qlm_rescfg.h"
#include "reader.h"
#include "sphere.h"
#include "work_frame.h"

// Every operation's name and what its work does (logged), by code; row 0
// is never selected.
struct QlmOperationName {
  const char* name;
  const char* work;
};
inline constexpr QlmOperationName qlm_operations[] = {
    {},
    {"GetClusterBasicConfiguration", "fetching cluster basic configuration"},
    {"GetClusterPoliciesConfiguration", "fetching cluster policies configuration"},
    {"GetClusterPrioritiesConfiguration", "fetching cluster priorities configuration"},
    {"GetClusterProtocolConfiguration", "fetching cluster protocol configuration"},
    {"GetClusterRMEGroupsConfiguration", "fetching cluster RME Groups configuration"},
    {"ListNodes", "fetching list of nodes and their details"},
    {"ListResources", "fetching list of resources and their details"},
    {"ListTemplates", "fetching list of templates and their details"},
    {"ExecuteResourceAction", "executing an action on the resource"},
    {"SetClusterBasicConfiguration", "setting cluster basic configuration"},
    {"SetClusterPoliciesConfiguration", "setting policies configuration of the cluster"},
    {"SetClusterPrioritiesConfiguration", "setting resources priority configuration of the cluster"},
    {"SetClusterProtocolConfiguration", "setting protocol configuration of the protocol"},
    {"SetClusterRMEGroupsConfiguration", "setting rmegroups configuration of the cluster"},
    {"SetClusterConfiguration", "setting configuration of the cluster"},
    {"AutoRepairCluster", "auto repairing cluster's Quorbel objects"},
    {"GetResourceProtocolConfiguration", "fetching protocol configuration of the resource"},
    {"GetResourcePolicyConfiguration", "fetching policy configuration of the resource"},
    {"GetResourcePreferredNodesConfiguration", "fetching preferred and unassigned nodes of the resource"},
    {"GetResourceScriptsConfiguration", "fetching scripts configuration of the resource"},
    {"GetResourceMonitoringConfiguration", "fetching monitoring configuration of the resource"},
    {"GetResourceConfiguration", "fetching configuration of the resource"},
    {"SetResourceProtocolConfiguration", "setting protocol configuration of the resource"},
    {"SetResourcePolicyConfiguration", "setting policy configuration of the resource"},
    {"SetResourcePreferredNodesConfiguration", "setting preferred nodes configuration of the resource"},
    {"SetResourceScriptsConfiguration", "setting scripts configuration of the resource"},
    {"SetResourceMonitoringConfiguration", "setting monitoring configuration of the resource"},
    {"SetResourceConfiguration", "setting configuration of the resource"},
    {"CreateResource", "creating resource"},
    {"RunReport", "run report"},
    {"GetEventLogs", "fetching event logs"},
};
constexpr int32_t kQlmLastCode = 31;
static_assert(std::size(qlm_operations) == kQlmLastCode + 1);

// The work description of the request's operation, for log lines.
const char* qlm_work_of(const InstanceData* data);

// A row of the table: its name is the one qlm_operations gives its code.
constexpr Operation qlm_row(int32_t code, InputReader read, WorkFunction work, AnswerWriter answer,
                            Description description, Effect effect = Effect::reads) {
  return {code, qlm_operations[code].name, nullptr, read, work, answer, description, effect};
}

// A resource's or a node's name in a request, with its terminator.
constexpr size_t QLM_RESOURCE_TEXT_SIZE = 257;

// The system's page size: a change's page, and a change's record at first.
size_t system_page_size();

struct QlmData : InstanceData {
  char dn[VRA_DN_SIZE];
  // The field mask of a configuration change, the section mask of a
  // resource change, the action bits of a resource action.
  uint32_t request_flags;
  Owned<qlm_basic_config_record> basic;
  // A configuration page: the SDK's, or the change's (page_size bytes).
  Owned<qlm_cluster_config_page> page;
  size_t page_size;
  // The resources and the cluster's node slots (free ones QLM_FREE_SLOT,
  // named "").
  uint32_t resource_count;
  Owned<qlm_resource_info_record> resources;
  uint32_t node_numbers[QLM_NODE_SLOTS];
  uint32_t node_addresses[QLM_NODE_SLOTS];
  char node_names[QLM_NODE_SLOTS][QLM_NODE_NAME_SIZE];
  // The resource a request names, and an action's target node.
  char resource_name[QLM_RESOURCE_TEXT_SIZE];
  char target_node_name[QLM_RESOURCE_TEXT_SIZE];
  // A resource's configuration: the SDK's, or a change's as its reader
  // builds it.
  Owned<qlm_resource_config_record> sdk_rescfg;
  QlmRescfg rescfg{system_page_size()};
  // The member nodes with their status, and the templates.
  qlm_node_list_area node_list;
  uint32_t template_count;
  Owned<qlm_template_record> templates;
  // The report; the event log and its filter.
  Owned<qlm_report_record> report;
  QlmEventFilter event_filters;
  Owned<qlm_event_log_record> event_logs;
  JsonText answer;
};

inline QlmData* qlm_of(void* raw) { return instance_of<QlmData>(raw); }

// The request's keys as this sphere words their failures.
inline constexpr ReaderTexts kQlmTexts = {"The data received doesn't contain '%s'", "Failed to extract/convert: '%s'"};

// Sphere identity step: the caller's DN (row 2 and the key on failure).
int read_qlm_dn(napi_env env, napi_value request, InstanceData* data);

// A section of a change: an object under key of object (missing: 40016,
// row 4; no object: 40002, row 2). 0, or -1 after recording the refusal.
int qlm_read_section(napi_env env, napi_value object, QlmData* data, const char* key, napi_value* section);

// Logs a reader's failure with the row's work.
void qlm_log_read_failure(const InstanceData* data);

// The reader of a change: read() builds it; memory running out on the way
// fails as memory_failure words it (40017, row 7). On failure release()
// drops what was built and the row's work is logged.
template <class Read, class Release>
int qlm_read_change(napi_env env, napi_value request, QlmData* data, const char* memory_failure, Read read,
                    Release release) {
  int rc = -1;
  try {
    rc = read(env, request, data);
  } catch (const std::bad_alloc&) {
    set_failure(data, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", memory_failure);
  }
  if (rc == 0) return 0;
  release();
  qlm_log_read_failure(data);
  return -1;
}
// An IPv4 address (network byte order) as dotted text.
void qlm_address_text(JsonText& out, const char* key, uint32_t address);

// Whether the SDK is bound (it is bound again when it is not); otherwise
// records the failure that the request's operation answers and returns false.
bool qlm_sdk_bound(QlmData* data);
// How a failed SDK call is logged: the description and the code, or the
// description, an object (the resource, say) and the code.
struct QlmLog {
  const char* format = "%s, error: %d";
  const char* object = nullptr;
};
// A failed SDK call: the mapped code, the row failures gives for result.
void qlm_call_failed(QlmData* data, int32_t result, std::span<const CallFailure> failures, const QlmLog& log = {});
// An entry point the bound SDK lacks: answered as an SDK that is not bound.
void qlm_entry_missing(QlmData* data, const char* entry);

// A cluster work function: authorise the caller, bind the SDK, then
// body(pid) with the address of the process id every SDK call takes first.
template <class Body>
void qlm_work(QlmData* data, Body&& body) {
  work_for_supervisor(data, data->dn, [&] {
    if (!qlm_sdk_bound(data)) return;
    int32_t pid = getpid();
    body(&pid);
  });
}

// One SDK call of a work function: true when it succeeded; otherwise the
// failure is recorded. An entry point the SDK lacks fails as an SDK that is
// not bound.
template <class Call>
bool qlm_call(QlmData* data, std::span<const CallFailure> failures, bool entry_bound, const char* entry,
              Call&& call, const QlmLog& log = {}) {
  if (!entry_bound) {
    qlm_entry_missing(data, entry);
    return false;
  }
  const int32_t result = call();
  if (result == 0) return true;
  qlm_call_failed(data, result, failures, log);
  return false;
}
template <class Call>
bool qlm_call(QlmData* data, const CallFailure& failure, bool entry_bound, const char* entry, Call&& call,
              const QlmLog& log = {}) {
  return qlm_call(data, {&failure, 1}, entry_bound, entry, call, log);
}
#define QLM_ENTRY(name) (name != nullptr), #name

// How the sphere answers an SDK that is not bound, by operation: the early
// operations (1 to 24) and the late ones (25 to 31).
constexpr int32_t VRA_ERR_QLM_LIBRARY = 41301;
inline constexpr Failure kQlmUnboundEarly = {VRA_ERR_QLM_LIBRARY, cat::failed_to_load_cluster_library};
inline constexpr Failure kQlmUnboundLate = {-1, cat::failed_to_get_cluster_info};

// The answer the work wrote as JSON text.
void qlm_text_answer(napi_env env, InstanceData* data, napi_value result);
