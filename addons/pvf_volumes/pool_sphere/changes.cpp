// pvf_pool_sphere's lifecycle changes (rows.h): creating, deleting,
// activating and deactivating, growing, renaming and moving a pool. A shared
// pool is a cluster resource "<POOL>_SERVER", which goes offline before the
// pool is deleted or renamed and comes back online under the new name after
// a rename.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <thread>

#include "cluster.h"
#include "convert.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "names.h"
#include "rows.h"
#include "storage_flags.h"
#include "text.h"

namespace {

enum : int {
  VRA_ERR_INVALID_POOL_STATE = 40200,
  VRA_ERR_MOVE_IN_PROGRESS = 40205,
  VRA_ERR_POOL_STATUS = 40206,  // the volume manager could not read a shared pool's cluster status
  VRA_ERR_RESOURCE_NOT_FOUND = 40611,
  VRA_ERR_IPV4 = 40029,
};
// The device list and the keys of its entries.
constexpr ReaderTexts kDeviceListTexts = {"The data received doesn't contain %s", "Failed to extract/convert %s", false};

// Flags of the cluster pool record a new pool's cluster options fill.
enum : uint32_t {
  kClusterCifsName = 0x2,  // a CIFS virtual server name is given
  kClusterEnable = 0x20,   // enable the cluster resource
};
constexpr uint32_t kStateDeactive = 2;
constexpr uint32_t kStateMaintenance = 3;
// HRPT_ChangePoolState's last argument around a rename.
constexpr uint32_t kStateForRename = 1;
// A cluster status is polled this many times, a second apart.
constexpr int kStatusPolls = 60;

// The states a request may set, by the words it names them with (in any
// letter case), and as ChangePoolState answers them in lower case (the last
// row names every other state).
constexpr NamedValue kStateWords[] = {
    {kStateActive, "activate"}, {kStateDeactive, "deactivate"}, {kStateMaintenance, "maintenance"}};
constexpr NamedValue kPoolStates[] = {
    {kStateActive, "active"}, {kStateDeactive, "deactive"}, {kStateMaintenance, "maintenance"}, {0, "unknown"}};

// ---- readers ---------------------------------------------------------------

// The device list's array and its entries' sizes, refused without args.
constexpr ArrayTexts kDeviceArrayTexts = {
    .reader = kDeviceListTexts,
    .unreadable = {VRA_CODE_OF_STATUS, cat::failed_to_extract_convert, "Failed to extract/convert %s"},
    .length = {VRA_CODE_OF_STATUS, cat::failed_to_get_array_length_of_devices, "%.0sFailed to get devices array length",
               false},
    .element = {VRA_CODE_OF_STATUS, cat::failed_to_get_device_info_from_device_list,
                "%.0sFailed to get device info from device list", false},
};
constexpr SizeTexts kDeviceSizeTexts = {
    .not_a_number = {VRA_ERR_INVALID_NUMBER, cat::invalid_size_received, "%.0sFailed to convert the size - %s", false},
    .out_of_range = {VRA_ERR_OUT_OF_RANGE, cat::invalid_size_received, "%.0sReceived size(%s) is out of range.", false},
    .negative = {VRA_ERR_INVALID_NUMBER, cat::invalid_size_received, "%.0sReceived size(%s) is negative", false},
    .too_small = kSizeTooSmall,
};

// `devices`: an array of {deviceName, size}, into deviceList (an empty
// array gives count 0); each size at least the operation's minimum.
int read_device_entries(napi_env env, napi_value request, PoolData* d) {
  const char* key = pool_keys[pool_key::devices];
  napi_value devices;
  uint32_t length = 0;
  if (read_request_array(env, request, d, key, Presence::required, kDeviceArrayTexts, &devices, &length) < 0) return -1;
  if (length == 0) return 0;
  auto* entries = length <= INT32_MAX
                      ? static_cast<hrpt_pool_device_record*>(calloc(length, sizeof(hrpt_pool_device_record)))
                      : nullptr;
  if (entries == nullptr)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                          "Failed to allocate memory to store device list");
  d->deviceList.reset(entries);
  if (read_array_elements(env, d, key, devices, length, kDeviceArrayTexts, [&](uint32_t i, napi_value device) {
        hrpt_pool_device_record& entry = entries[i];
        return read_name_key(env, device, d, pool_keys[pool_key::deviceName], Presence::required, entry.name,
                             sizeof entry.name, kDeviceListTexts) < 0 ||
                       read_size_key(env, device, d, pool_keys[pool_key::size], kDeviceListTexts, kDeviceSizeTexts,
                                     &entry.size) != 0
                   ? -1
                   : 0;
      }) != 0)
    return -1;
  d->count = static_cast<int32_t>(length);
  return 0;
}

// The device list of CreatePool, ChangePoolSize and MovePool; on any failure
// the list is freed.
int get_device_list_info_from_request(napi_env env, napi_value request, PoolData* d) {
  if (read_device_entries(env, request, d) == 0) return 0;
  d->deviceList.reset();
  d->count = 0;
  return -1;
}

// How CreatePool and ChangePoolSize word a request that names both kinds of
// space or neither.
struct SpaceTexts {
  Refusal both;
  Refusal neither;
  bool share_override;  // whether `shareOverride` goes with `devices`
};
constexpr SpaceTexts kCreateSpace = {
    {VRA_ERR_BAD_VALUE, cat::either_partition_or_devices_should_be_used_to_create_pool,
     "Either partition or devices should be used to create pool", false},
    {VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices,
     "The data received does not contain partition/devices information to create pool", false},
    true};
constexpr SpaceTexts kResizeSpace = {
    {VRA_ERR_BAD_VALUE, cat::either_partition_or_devices_should_be_used_to_change_pool_size,
     "Either partition or devices should be used to change pool size", false},
    {VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices,
     "The data received does not contain partition/devices information to change pool size", false},
    false};

// `poolName`, then exactly one of `devices` (with, for a new pool, the
// optional `shareOverride`) and `partition`.
int get_pool_space_data(napi_env env, napi_value request, PoolData* d, const SpaceTexts& texts) {
  if (read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                    kQuotedTexts) < 0)
    return -1;
  const char* partition = pool_keys[pool_key::partition];
  const bool has_devices = validate_key(env, request, pool_keys[pool_key::devices], false);
  const bool has_partition = validate_key(env, request, partition, false);
  if (has_devices && has_partition) return refuse(d, texts.both, partition);
  if (!has_devices && !has_partition) return refuse(d, texts.neither, partition);
  if (has_partition) {
    if (read_name_key(env, request, d, partition, Presence::required, d->partition, sizeof d->partition,
                      kQuotedTexts) < 0)
      return -1;
    d->options |= kOptionPartition;
    d->count = 0;
    return 0;
  }
  if (texts.share_override) {
    bool share_override = false;
    if (read_typed_key(env, request, d, pool_keys[pool_key::shareOverride], Presence::optional, &share_override,
                       kPoolNameTexts) < 0)
      return -1;
    if (share_override) d->options |= kOptionShareOverride;
  }
  return get_device_list_info_from_request(env, request, d);
}

// `clusterOptions` of a new pool, into the cluster pool record; not read
// when shareOverride makes the pool local.
int get_cluster_options_data(napi_env env, napi_value request, PoolData* d) {
  const char* key = pool_keys[pool_key::clusterOptions];
  if ((d->options & kOptionShareOverride) || !validate_key(env, request, key, false)) return 0;
  napi_value options;
  if (read_request_key(env, request, d, key, Presence::required,
                       [&] { return get_named_property_to_object(env, request, key, &options); }, kPoolNameTexts) < 0)
    return -1;
  const char* enable_key = pool_keys[pool_key::enableCluster];
  const char* server_key = comn_keys[comn_key::virtualServerName];
  if (require_keys(env, options, d, {enable_key, server_key}, kPoolNameTexts)) return -1;
  hrpt_cluster_pool_record& r = d->clusterOptions;
  bool enable = false;
  if (read_typed_key(env, options, d, enable_key, Presence::required, &enable, kPoolNameTexts) < 0) return -1;
  if (enable) d->options |= kOptionEnableCluster;
  const int has_ip = read_name_key(env, options, d, pool_keys[pool_key::ip], Presence::optional, r.ip_address,
                                   sizeof r.ip_address, kPoolNameTexts);
  if (has_ip < 0) return -1;
  if (has_ip > 0 && !validate_ipv4(r.ip_address))
    return record_failure(d, VRA_ERR_IPV4, cat::invalid_ip_received, "", "Invalid IP received");
  if (has_ip == 0 && enable)
    return record_failure(d, VRA_ERR_MISSING, cat::data_received_does_not_contain, "", "JS input does not contain ip");
  if (read_name_key(env, options, d, server_key, Presence::required, r.virtual_server_name,
                    sizeof r.virtual_server_name, kPoolNameTexts) < 0 ||
      read_name_key(env, options, d, pool_keys[pool_key::cifsVirtualServerName], Presence::optional,
                    r.cifs_virtual_server_name, sizeof r.cifs_virtual_server_name, kPoolNameTexts) < 0)
    return -1;
  d->options |= kOptionCluster;
  return 0;
}

}  // namespace

int get_create_pool_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  if (get_pool_space_data(env, request, d, kCreateSpace) || get_cluster_options_data(env, request, d)) {
    d->deviceList.reset();
    return -1;
  }
  return 0;
}

int get_change_pool_size_data(napi_env env, napi_value request, InstanceData* base) {
  return get_pool_space_data(env, request, static_cast<PoolData*>(base), kResizeSpace);
}

int get_move_pool_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) || get_device_list_info_from_request(env, request, d) ? -1 : 0;
}

// `state`, one of three words in any letter case.
int get_change_pool_state_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* key = pool_keys[pool_key::state];
  char word[32] = {};
  if (read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                    kPoolNameTexts) < 0 ||
      read_request_key(env, request, d, key, Presence::required,
                       [&] { return get_named_property_to_string(env, request, key, word, sizeof word); },
                       kPoolNameTexts) < 0)
    return -1;
  if (const NamedValue* row = find_named_value(kStateWords, word)) {
    d->state = row->value;
    return 0;
  }
  return record_failure(d, VRA_ERR_INVALID_POOL_STATE, cat::received_invalid_pool_state_in_the_request, "",
                        "Received invalid pool state %s in the request", word);
}

int get_rename_pool_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return read_name_key(env, request, d, pool_keys[pool_key::poolCurrentName], Presence::required, d->poolName,
                       sizeof d->poolName, kPoolNameTexts) < 0 ||
                 read_name_key(env, request, d, pool_keys[pool_key::poolNewName], Presence::required,
                               d->newPoolName, sizeof d->newPoolName, kPoolNameTexts) < 0
             ? -1
             : 0;
}

// ---- work functions ----------------------------------------------------------

namespace {

// Whether the pool is shared, from its plain record (row 100).
bool is_shared_pool(PoolData* d, bool* shared) {
  PlainPool pool(d->poolName);
  if (!read_plain_pool(d, pool, "Failed to check if the pool is shared or not.",
                       cat::failed_to_check_if_the_pool_is_shared_or_not))
    return false;
  *shared = (pool.record.flags & POOL_SHARED) != 0;
  return true;
}

// A pool's cluster status as the volume manager words it, whole and
// terminated.
struct ClusterStatus {
  char text[HRPT_CLUSTER_STATUS_SIZE + 1] = {};
  bool is(const char* word) const { return strcasecmp(text, word) == 0; }
};

// Asks the volume manager for a pool's cluster status; its result.
int32_t query_cluster_status(const char* pool, ClusterStatus& status) {
  memset(status.text, 0, sizeof status.text);
  return HRPT_GetClusterPoolStatus(pool, status.text, 0);
}

// Waits for a pool's cluster resource to report the wanted status: up to
// kStatusPolls queries, a second apart. False after recording the failure:
// the query's result, 40611 when the resource is not found, 40602 when the
// status never came.
bool wait_for_resource_status(PoolData* d, const char* pool, const char* wanted, int index,
                              const char* description) {
  int32_t code = VRA_ERR_CLUSTER;
  for (int poll = 0; poll < kStatusPolls; ++poll) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ClusterStatus status;
    const int32_t rc = HRPT_GetClusterPoolStatus == nullptr ? VRA_ERR_LIBRARY : query_cluster_status(pool, status);
    if (rc != 0) {
      code = rc;
      break;
    }
    if (status.is("not found")) {
      code = VRA_ERR_RESOURCE_NOT_FOUND;
      break;
    }
    if (status.is(wanted)) return true;
  }
  set_failure(d, code, index, "", "%s", description);
  VRA_LOG_ERROR("%s %s due to error %d", description, pool, code);
  return false;
}

// Asks the cluster to bring a resource to a state ("offline", or "online" on
// a node).
bool set_cluster_resource(PoolData* d, Locking locking, const char* resource, const char* state, const char* node,
                          int index, const char* description) {
  const CallFailure failure[] = {{0, index, description}};
  return storage_call(d, locking, failure, resource, STORAGE_ENTRY(HRPT_SetClusterResource),
                      [&] { return HRPT_SetClusterResource(resource, state, node); });
}

// How DeletePool and RenamePool word a resource that does not go offline.
struct OfflineTexts {
  const char* set;
  const char* wait;
};
constexpr OfflineTexts kDeleteOffline = {"Failed to set pool resource to offline state",
                                         "Pool resource failed to go to offline state"};
constexpr OfflineTexts kRenameOffline = {"Failed to set cluster resource to offline state",
                                         "Cluster resource failed to go to offline state"};

bool take_resource_offline(PoolData* d, Locking locking, const char* resource, const OfflineTexts& texts) {
  return set_cluster_resource(d, locking, resource, "offline", nullptr,
                              cat::failed_to_set_pool_resource_to_offline_state, texts.set) &&
         wait_for_resource_status(d, d->poolName, "offline", cat::pool_resource_failed_to_go_to_offline_state,
                                  texts.wait);
}

// After a failed rename a shared pool is left deactivated, its volumes
// dismounted, as its resource is offline; the rename's failure stays the
// answer and what these calls answer is logged.
void leave_deactivated(PoolData* d) {
  int32_t rc = HRPT_DismountAllVolumesFromPool == nullptr ? VRA_ERR_LIBRARY
                                                          : HRPT_DismountAllVolumesFromPool(d->poolName);
  if (rc != 0) VRA_LOG_ERROR("Failed to dismount volumes of %s after a failed rename due to error %d", d->poolName, rc);
  rc = HRPT_ChangePoolState == nullptr ? VRA_ERR_LIBRARY
                                       : HRPT_ChangePoolState(d->poolName, kStateDeactive, kStateForRename);
  if (rc != 0) VRA_LOG_ERROR("Failed to deactivate %s after a failed rename due to error %d", d->poolName, rc);
}

// Before a shared pool is renamed: the new resource name must fit whole (a
// cut name would name another resource), and the pool's resource, found
// under its cluster status, goes offline. Outside the lock; false after
// recording the failure.
bool take_renamed_pool_offline(PoolData* d, char (&resource)[QLM_RESOURCE_NAME_SIZE],
                               char (&renamed)[QLM_RESOURCE_NAME_SIZE]) {
  if (!make_pool_resource_name(d->newPoolName, renamed)) {
    set_failure(d, VRA_ERR_BAD_VALUE, cat::failed_to_rename_resource, "", "Failed to rename resource");
    VRA_LOG_ERROR("%s %s: the resource name of %s would be longer than %zu bytes", d->description, d->poolName,
                  d->newPoolName, QLM_RESOURCE_NAME_SIZE - 1);
    return false;
  }
  ClusterStatus status;
  const CallFailure failure[] = {{0, cat::failed_to_get_cluster_resource_status_for_renaming_pool,
                                  "Failed to get cluster resource status for renaming pool"}};
  if (!storage_call(d, Locking::unlocked, failure, d->poolName, STORAGE_ENTRY(HRPT_GetClusterPoolStatus),
                    [&] { return query_cluster_status(d->poolName, status); }))
    return false;
  if (status.is("not found")) {
    set_failure(d, VRA_ERR_RESOURCE_NOT_FOUND, cat::cluster_resource_not_found, "", "Resource not found");
    VRA_LOG_ERROR("%s for %s", d->description, d->poolName);
    return false;
  }
  if (!find_pool_resource(d, d->poolName, resource, nullptr)) return false;
  return status.is("offline") || take_resource_offline(d, Locking::unlocked, resource, kRenameOffline);
}

// The pool is activated for the rename and renamed, under one lock; a shared
// pool that could not be renamed is left deactivated. True when renamed.
bool rename_pool_locked(PoolData* d, bool shared) {
  bool done = false;
  storage_locked(d, [&] {
    const CallFailure activate[] = {{0, cat::failed_to_change_pool_state_to_active_for}};
    if (!storage_call(d, Locking::held, activate, d->poolName, STORAGE_ENTRY(HRPT_ChangePoolState),
                      [&] { return HRPT_ChangePoolState(d->poolName, kStateActive, kStateForRename); })) {
      copy_text(d->args, HRPT_NAME_SIZE, d->poolName);
      return;
    }
    const CallFailure rename[] = {{0, cat::failed_to_rename_pool, "Failed to rename pool"}};
    done = storage_call(d, Locking::held, rename, d->poolName, STORAGE_ENTRY(HRPT_RenamePool),
                        [&] { return HRPT_RenamePool(d->poolName, d->newPoolName, 0, 0); });
    if (!done && shared) leave_deactivated(d);
  });
  return done;
}

// After a shared pool's rename, outside the lock: its resource takes the new
// name and comes online on this node.
void bring_renamed_pool_online(PoolData* d, char (&resource)[QLM_RESOURCE_NAME_SIZE],
                               const char (&renamed)[QLM_RESOURCE_NAME_SIZE]) {
  const CallFailure failure[] = {{0, cat::failed_to_rename_resource, "Failed to rename resource"}};
  if (!storage_call(d, Locking::unlocked, failure, resource, STORAGE_ENTRY(HRPT_RenameResource),
                    [&] { return HRPT_RenameResource(resource, renamed); })) {
    if (d->error_code >= 1 && d->error_code <= 30) d->error_code = convert_clstr_code_to_napi_code(d->error_code);
    return;
  }
  char node[QLM_NODE_NAME_SIZE] = {};
  if (find_pool_resource(d, d->newPoolName, resource, node) &&
      set_cluster_resource(d, Locking::unlocked, resource, "online", node,
                           cat::failed_to_set_cluster_resource_to_online_state,
                           "Failed to set cluster resource to online state"))
    wait_for_resource_status(d, d->newPoolName, "running", cat::pool_resource_failed_to_go_to_online_state,
                             "Cluster resource failed to go to online state after pool rename");
}

// The trim state of a pool whose move has just ended. The move cannot be
// undone by then: what cannot be read is logged and answered "Not known".
void read_moved_pool_trim_state(PoolData* d) {
  PlainPool pool(d->poolName);
  int32_t rc = HRPT_GetPoolInfo == nullptr ? VRA_ERR_LIBRARY : HRPT_GetPoolInfo(&pool.record, HRPT_POOL_PLAIN);
  if (rc != 0) {
    VRA_LOG_ERROR("Unable to get pool info. %s due to error %d", d->poolName, rc);
    copy_text(d->moveFstrimState, kFstrimStates[kTrimNotKnown].name);
    return;
  }
  const uint8_t(&discard)[8] = pool.record.discard_supported;
  if (std::all_of(std::begin(discard), std::end(discard), [](uint8_t b) { return b == 0; })) {
    copy_text(d->moveFstrimState, kFstrimStates[kTrimNotApplicable].name);
    return;
  }
  rc = HRPT_GetFstrimState == nullptr
           ? VRA_ERR_LIBRARY
           : HRPT_GetFstrimState(d->poolName, &d->fstrimRunning, &d->finishedTime, &d->bytesTrimmed, 0);
  if (rc != 0) {
    VRA_LOG_ERROR("Failed to get pool fstrim state %s due to error %d", d->poolName, rc);
    copy_text(d->moveFstrimState, kFstrimStates[kTrimNotKnown].name);
    return;
  }
  copy_text(d->moveFstrimState, kFstrimStates[d->fstrimRunning ? kTrimRunning : kTrimNotRunning].name);
}

}  // namespace

void create_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_create_pool, d->poolName, STORAGE_ENTRY(HRPT_CreatePoolV2), [&] {
    const hrpt_cluster_pool_record* cluster = nullptr;
    if (d->options & kOptionCluster) {
      if (d->clusterOptions.cifs_virtual_server_name[0] != '\0') d->clusterOptions.flags |= kClusterCifsName;
      if (d->options & kOptionEnableCluster) d->clusterOptions.flags |= kClusterEnable;
      cluster = &d->clusterOptions;
    }
    const bool on_partition = d->options & kOptionPartition;
    const uint32_t options = (d->options & kOptionShareOverride) ? HRPT_CREATE_POOL_SHARE_OVERRIDE : 0;
    return HRPT_CreatePoolV2(d->poolName, on_partition ? nullptr : d->deviceList.get(), on_partition ? 0 : d->count,
                             cluster, options, on_partition ? d->partition : nullptr);
  });
}

void change_pool_size(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_change_pool_size, d->poolName, STORAGE_ENTRY(HRPT_ExpandPoolV2),
               [&] {
                 const bool on_partition = d->options & kOptionPartition;
                 return HRPT_ExpandPoolV2(d->poolName, on_partition ? nullptr : d->deviceList.get(),
                                          on_partition ? 0 : d->count, on_partition ? d->partition : nullptr);
               });
}

void move_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const CallFailure failure[] = {{0, cat::failed_to_move_pool, "Failed to move pool"}};
  storage_work(d, Authorise::by_guid, failure, d->poolName, STORAGE_ENTRY(HRPT_MovePoolV2),
               [&] { return HRPT_MovePoolV2(d->poolName, d->deviceList.get(), d->count); });
}

// Volumes are dismounted before a pool leaves the active state.
void change_pool_state(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const uint32_t state = static_cast<uint32_t>(d->state);
  storage_work(d, Authorise::by_guid, [&] {
    const CallFailure dismount[] = {{0, cat::failed_to_dismount_volumes_for_deactivating_pool}};
    if (state != kStateActive &&
        !storage_call(d, Locking::held, dismount, d->poolName, STORAGE_ENTRY(HRPT_DismountAllVolumesFromPool),
                      [&] { return HRPT_DismountAllVolumesFromPool(d->poolName); }))
      return;
    const CallFailure change[] = {{0, cat::failed_to_change_pool_state}};
    storage_call(d, Locking::held, change, d->poolName, STORAGE_ENTRY(HRPT_ChangePoolState),
                 [&] { return HRPT_ChangePoolState(d->poolName, state, 0); });
  });
}

// A shared pool's resource goes offline first; a pool the cluster does not
// know is deleted as a local one. The lock is held throughout, the waits
// included, so that nothing else changes the pool meanwhile.
void delete_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    bool shared = false;
    if (!is_shared_pool(d, &shared)) return;
    if (shared) {
      ClusterStatus status;
      const CallFailure failures[] = {
          {2, cat::failed_to_get_shared_pool_status_for_deletion, nullptr, VRA_ERR_POOL_STATUS},
          {0, cat::failed_to_get_shared_pool_status_for_deletion}};
      if (!storage_call(d, Locking::held, failures, d->poolName, STORAGE_ENTRY(HRPT_GetClusterPoolStatus),
                        [&] { return query_cluster_status(d->poolName, status); }))
        return;
      if (status.is("not found")) {
        VRA_LOG_INFO("No cluster resource for the shared pool %s: deleted as a local pool", d->poolName);
      } else if (!status.is("offline")) {
        char resource[QLM_RESOURCE_NAME_SIZE];
        if (!find_pool_resource(d, d->poolName, resource, nullptr) ||
            !take_resource_offline(d, Locking::held, resource, kDeleteOffline))
          return;
      }
    }
    const CallFailure failure[] = {{0, cat::failed_to_delete_pool}};
    storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_DeletePool),
                 [&] { return HRPT_DeletePool(d->poolName, 0); });
  });
}

// The rename runs in two locked sections; a shared pool's cluster steps run
// outside the lock: before, its resource goes offline; after, it is renamed
// "<NEW>_SERVER" and brought online on this node.
void rename_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    bool shared = false;
    if (!storage_locked(d, [&] { is_shared_pool(d, &shared); }) || d->error_code != 0) return;
    char resource[QLM_RESOURCE_NAME_SIZE] = {};
    char renamed[QLM_RESOURCE_NAME_SIZE] = {};
    if (shared && !take_renamed_pool_offline(d, resource, renamed)) return;
    if (rename_pool_locked(d, shared) && shared) bring_renamed_pool_online(d, resource, renamed);
  });
}

// Ends a pool's move once its copy is complete.
void finalize_pool_move(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    if (!pool_has_move(d)) return;
    copy_text(d->moveInfo.reference_name, d->poolName);
    const CallFailure info[] = {{0, cat::failed_to_get_the_pool_move_info, "Failed to get the pool move info"}};
    if (!storage_call(d, Locking::held, info, d->poolName, STORAGE_ENTRY(HRPT_GetMoveInfo),
                      [&] { return HRPT_GetMoveInfo(&d->moveInfo); }))
      return;
    const hrpt_move_info_record& move = d->moveInfo;
    const bool copied = move.done_blocks == move.total_blocks &&
                        strncmp(move.target_status, "Active", sizeof move.target_status) == 0;
    if (!copied) {
      set_failure(d, VRA_ERR_MOVE_IN_PROGRESS, cat::pool_move_is_in_progress, "", "Pool move is in progress");
      VRA_LOG_ERROR("%s: %s", d->description, d->poolName);
      return;
    }
    const CallFailure finalize[] = {{0, cat::unable_to_finailze_pool_move, "Unable to finailze pool move."}};
    if (!storage_call(d, Locking::held, finalize, d->poolName, STORAGE_ENTRY(HRPT_DeleteMovePool),
                      [&] { return HRPT_DeleteMovePool(d->poolName, 0); }))
      return;
    read_moved_pool_trim_state(d);
  });
}

// ---- answers -------------------------------------------------------------------

namespace {

// ChangePoolState answers the state it set in lower case.
const char* pool_state_word(uint64_t state) {
  const std::span<const NamedValue> states(kPoolStates);
  const char* name = name_of_value(states.first(states.size() - 1), state);
  return name != nullptr ? name : states.back().name;
}

}  // namespace

void pool_state_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_string_utf8(env, result, pool_keys[pool_key::poolState], pool_state_word(d->state));
}

void renamed_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_field_utf8(env, result, pool_keys[pool_key::poolNewName], d->newPoolName);
}

void move_finalized_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_field_utf8(env, result, pool_keys[pool_key::fstrimState], d->moveFstrimState);
}

// ---- descriptions ----------------------------------------------------------------

namespace {

// An entry of `devices`, as read_device_entries reads it.
constexpr Field kDeviceEntry[] = {
    field::text(pool_keys[pool_key::deviceName], sizeof hrpt_pool_device_record::name - 1),
    field::text(pool_keys[pool_key::size], VRA_SIZE_TEXT_SIZE - 1),
};
constexpr Field kDevices = field::objects(pool_keys[pool_key::devices], kDeviceEntry);
constexpr Field kPartition = object_name(pool_keys[pool_key::partition]);
// `clusterOptions`, as get_cluster_options_data reads it (`ip` is required
// when the cluster is enabled).
constexpr Field kClusterOptions[] = {
    field::boolean(pool_keys[pool_key::enableCluster]),
    field::text(pool_keys[pool_key::ip], sizeof hrpt_cluster_pool_record::ip_address - 1, Need::optional),
    field::text(comn_keys[comn_key::virtualServerName], sizeof hrpt_cluster_pool_record::virtual_server_name - 1),
    field::text(pool_keys[pool_key::cifsVirtualServerName],
                sizeof hrpt_cluster_pool_record::cifs_virtual_server_name - 1, Need::optional),
};

}  // namespace

// A new pool, or more space for one: exactly one of `devices` and
// `partition` (the reader refuses both, and neither).
constexpr Field kCreatePoolRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::optional(kDevices),
    field::optional(kPartition),
    field::boolean(pool_keys[pool_key::shareOverride], Need::optional),
    field::object(pool_keys[pool_key::clusterOptions], kClusterOptions, Need::optional),
};
constexpr Field kChangePoolSizeRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::optional(kDevices),
    field::optional(kPartition),
};
constexpr Field kMovePoolRequest[] = {object_name(pool_keys[pool_key::poolName]), kDevices};
constexpr Field kChangePoolStateRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::word(pool_keys[pool_key::state], kStateWords),
};
constexpr Field kRenamePoolRequest[] = {
    object_name(pool_keys[pool_key::poolCurrentName]),
    object_name(pool_keys[pool_key::poolNewName]),
};

constexpr Field kPoolStateAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::word(pool_keys[pool_key::poolState], kPoolStates),
};
constexpr Field kRenamedAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::poolNewName]),
};
constexpr Field kMoveFinalizedAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::word(pool_keys[pool_key::fstrimState], kFstrimStates),
};

// CreatePool, ChangePoolSize and MovePool: their own refusals, then those of
// the device list (its memory, its array, its entries and their sizes), then
// the library's.
constexpr std::array<Failure, 6> kDeviceListFailures = {{
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    {0, cat::failed_to_get_array_length_of_devices},
    {0, cat::failed_to_get_device_info_from_device_list},
    {VRA_ERR_INVALID_NUMBER, cat::invalid_size_received},
    {VRA_ERR_OUT_OF_RANGE, cat::invalid_size_received},
    {ZERR_HRPT_SIZE_TOO_SMALL, cat::size_received_is_lesser_than_the_minimum_required_size},
}};
constexpr std::array<Failure, 10> kCreatePoolFailures =
    failure_list(std::to_array<Failure>({{VRA_ERR_BAD_VALUE, cat::either_partition_or_devices_should_be_used_to_create_pool},
                                         {VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices},
                                         {VRA_ERR_IPV4, cat::invalid_ip_received}}),
                 kDeviceListFailures, std::to_array<Failure>({{0, cat::failed_to_create_pool}}));
constexpr std::array<Failure, 9> kChangePoolSizeFailures = failure_list(
    std::to_array<Failure>({{VRA_ERR_BAD_VALUE, cat::either_partition_or_devices_should_be_used_to_change_pool_size},
                            {VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices}}),
    kDeviceListFailures, std::to_array<Failure>({{0, cat::failed_to_change_pool_size}}));
constexpr std::array<Failure, 7> kMovePoolFailures =
    failure_list(kDeviceListFailures, std::to_array<Failure>({{0, cat::failed_to_move_pool}}));
constexpr Failure kChangePoolStateFailures[] = {
    {VRA_ERR_INVALID_POOL_STATE, cat::received_invalid_pool_state_in_the_request},
    {0, cat::failed_to_dismount_volumes_for_deactivating_pool},
    {0, cat::failed_to_change_pool_state},
};
// A shared pool's resource going offline: not found (its name too long, or
// the cluster's lookup), not set offline, or not reported offline.
constexpr Failure kDeletePoolFailures[] = {
    {0, cat::failed_to_check_if_the_pool_is_shared_or_not},
    {VRA_ERR_POOL_STATUS, cat::failed_to_get_shared_pool_status_for_deletion},
    {0, cat::failed_to_get_shared_pool_status_for_deletion},
    {VRA_ERR_BAD_VALUE, cat::failed_to_find_resource_for_pool},
    {0, cat::failed_to_find_resource_for_pool},
    {0, cat::failed_to_set_pool_resource_to_offline_state},
    {0, cat::pool_resource_failed_to_go_to_offline_state},
    {0, cat::failed_to_delete_pool},
};
// Before the rename, the resource going offline (as DeletePool's); the
// rename itself; after it, the resource renamed and brought online.
constexpr Failure kRenamePoolFailures[] = {
    {0, cat::failed_to_check_if_the_pool_is_shared_or_not},
    {VRA_ERR_BAD_VALUE, cat::failed_to_rename_resource},
    {0, cat::failed_to_get_cluster_resource_status_for_renaming_pool},
    {VRA_ERR_RESOURCE_NOT_FOUND, cat::cluster_resource_not_found},
    {VRA_ERR_BAD_VALUE, cat::failed_to_find_resource_for_pool},
    {0, cat::failed_to_find_resource_for_pool},
    {0, cat::failed_to_set_pool_resource_to_offline_state},
    {0, cat::pool_resource_failed_to_go_to_offline_state},
    {0, cat::failed_to_change_pool_state_to_active_for},
    {0, cat::failed_to_rename_pool},
    {0, cat::failed_to_rename_resource},
    {0, cat::failed_to_set_cluster_resource_to_online_state},
    {0, cat::pool_resource_failed_to_go_to_online_state},
};
constexpr Failure kFinalizeMoveFailures[] = {
    {0, cat::failed_to_get_pool_info},
    {VRA_ERR_NO_MOVE, cat::pool_does_not_have_any_move},
    {0, cat::failed_to_get_the_pool_move_info},
    {VRA_ERR_MOVE_IN_PROGRESS, cat::pool_move_is_in_progress},
    {0, cat::unable_to_finailze_pool_move},
};
