// servers_sphere: the machine this server runs on (operations 101 to 104).
//   - configuration.cpp: host and domain name, operating system, product
//     version, physical or virtual machine (101);
//   - realtime.cpp: processors, memory, disk and swap, process states,
//     processor utilisation, load averages, boot time (102);
//   - services.cpp: counts taken from the product's services (103), and the
//     restart or shutdown of the machine (104).
// Here: the sphere's record and what the rows share. Every work function
// first authorises its caller (supervisors only: work_for_supervisor); the
// answers are written on the JS thread from the record's fields.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <memory>

#include "identity.h"
#include "keys.h"
#include "parsers/server_files.h"
#include "reader.h"
#include "sphere.h"
#include "work_frame.h"

// The kinds of data operation 102 reports, by request word.
enum : uint32_t {
  kRtCpu = 0x1,
  kRtStorage = 0x2,
  kRtRam = 0x4,
  kRtTasks = 0x8,
  kRtCpuUtilisation = 0x10,
  kRtLoadAverages = 0x20,
  kRtUptime = 0x40,
};
// The counts of operation 103.
enum : uint32_t {
  kVraQlmResources = 0x1,
  kVraCifsConnections = 0x2,
  kVraVtxConnections = 0x4,
};
// The actions of operation 104: a restart wins over a shutdown.
enum : uint32_t {
  kActionRestart = 0x1,
  kActionShutdown = 0x2,
};

// The server add-on's own codes.
enum : int32_t {
  SERVERS_ERR_NO_RTDATA = 41501,        // no real-time data asked for
  SERVERS_ERR_RTDATA_WORD = 41502,      // a kind of real-time data unknown
  SERVERS_ERR_NO_VRADATA = 41503,       // no service count asked for
  SERVERS_ERR_VRADATA_WORD = 41504,     // a service count unknown
  SERVERS_ERR_NO_ACTION = 41505,        // no action asked for
  SERVERS_ERR_ACTION_WORD = 41506,      // an action unknown
  SERVERS_ERR_NO_DATA_IN_FILE = 41508,  // a file lacks the data it should hold
  SERVERS_ERR_COLLECTOR = -1,           // the processor or process-table collector failed
};

// The action operation 104 starts once its request has been answered: its
// own work item and Promise (which no caller holds), and what it does.
struct ServerAction {
  napi_async_work work;
  napi_deferred deferred;
  napi_value promise;
  int32_t error;
  uint32_t actions;
};

struct ServersData : InstanceData {
  char dn[VRA_DN_SIZE];
  uint32_t requested;  // the request's words, as the operation's bits
  // 101
  char host_name[SERVER_TEXT_SIZE];
  char domain_name[SERVER_TEXT_SIZE];
  char os_name[SERVER_TEXT_SIZE];
  char os_version[SERVER_TEXT_SIZE];
  char product_version[SERVER_TEXT_SIZE];
  char machine_type[SERVER_TEXT_SIZE];
  // 102
  CpuFigures cpu;
  float frequency_scaling;  // not collected: always 0
  uint64_t memory_used, memory_free;
  uint64_t disk_used, disk_free, swap_used, swap_free;
  uint32_t tasks_total, tasks_running, tasks_sleeping, tasks_stopped, tasks_zombie;
  float utilisation;
  float loads[3];
  int64_t boot_time;
  // 103
  uint16_t resources_count;
  uint32_t cifs_connections;
  uint32_t vtx_connections;
  // 104: handed to the action's own work item by the completion.
  std::unique_ptr<ServerAction> action;
};

inline ServersData* servers_of(void* raw) { return instance_of<ServersData>(raw); }

// How this sphere words the reader convention's two failures.
inline constexpr ReaderTexts kServersTexts = {"The data received doesn't contain '%s'",
                                              "Failed to extract/convert '%s'"};
inline constexpr Refusal kServersUnreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert,
                                               kServersTexts.unreadable};

// Work functions and answer writers of the rows.
void servers_get_configuration_details(napi_env env, void* data);
void servers_convert_configdetails_to_json(napi_env env, InstanceData* data, napi_value result);
void servers_get_realtime_data(napi_env env, void* data);
void servers_convert_realtimedata_to_json(napi_env env, InstanceData* data, napi_value result);
void servers_get_data_from_vra_services(napi_env env, void* data);
void servers_convert_vradata_to_json(napi_env env, InstanceData* data, napi_value result);
void servers_execute_actions(napi_env env, void* data);
// Starts the action the request carries (completion, after the answer).
void start_server_action(napi_env env, std::unique_ptr<ServerAction> action);

// Sets an object made by fill(object) under key of result; a failure to
// make or set it is logged (create_failure, set_failure: "%s, error: %d")
// and the answer goes out without it.
template <class Fill>
void servers_answer_object(napi_env env, napi_value result, const char* key, const char* create_failure,
                           const char* set_failure, Fill fill) {
  napi_value object;
  napi_status status = napi_create_object(env, &object);
  if (status != napi_ok) {
    VRA_LOG_ERROR("%s, error: %d", create_failure, static_cast<int>(status));
    return;
  }
  fill(object);
  if ((status = napi_set_named_property(env, result, key, object)) != napi_ok)
    VRA_LOG_ERROR("%s, error: %d", set_failure, static_cast<int>(status));
}

extern const Sphere servers_sphere;
