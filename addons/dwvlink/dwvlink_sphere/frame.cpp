// The frame of every pairing request: the pre-check, the identity step, the
// request messages, the records' release and the completion.
#include "catalogue.h"
#include "keys.h"
#include "libraries.h"
#include "log.h"
#include "probes.h"
#include "rows.h"

namespace {

enum : int {
  VRA_ERR_DWV_NOT_INSTALLED = 41351,
  VRA_ERR_DWV_NOT_CONFIGURED = 41352,
  VRA_ERR_DWV_LIBRARIES = 41353,
};

// The pairing service's configuration file, read afresh by every request:
// installing or configuring the service takes effect without a reload.
constexpr ServiceConfiguration kDwvService = {
    .file = "/etc/sysconfig/tarvik/dwv",
    .configured = "DWV is installed and configured on this server",
    .not_installed = {VRA_ERR_DWV_NOT_INSTALLED, cat::dwv_not_installed,
                      "DWV is not installed on the server, so cannot execute DWV operations"},
    .not_configured = {VRA_ERR_DWV_NOT_CONFIGURED, cat::dwv_not_configured,
                       "DWV is not configured on the server, so cannot execute DWV operations"},
    .no_status = {VRA_ERR_DWV_NOT_CONFIGURED, cat::dwv_no_configuration_status,
                  "Couldn't find DWV configuration status"},
    .read_failed = {0, cat::dwv_no_configuration_status, "Failed to fetch DWV configuration status, error: %s"},
    .open_failed = {0, cat::failed_to_open, "Failed to open file: %s, error: %s"},
};

}  // namespace

const char* dwv_work_of(const InstanceData* data) {
  return data->operation >= 1 && data->operation <= kDwvLastCode ? dwv_operations[data->operation].work : "";
}

int check_for_dwv_running_status(InstanceData* data) { return check_service_configuration(data, kDwvService); }

int dwv_precheck(napi_env, InstanceData* data) {
  if (check_for_dwv_running_status(data) != 0) return -1;
  if (!are_dwv_sharedlibs_loaded.load(std::memory_order_acquire)) load_dwv_shared_libraries_functions();
  if (are_dwv_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  return record_failure(data, VRA_ERR_DWV_LIBRARIES, cat::failed_to_load_dwv_libraries, "",
                        "DWV libraries couldn't be loaded to execute DWV operations");
}

int read_dwv_dn(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<DwvData*>(base);
  return read_identity_key_as(env, request, data, get_dn_data, comn_keys[comn_key::dn], data->dn, kDwvTexts.unreadable);
}

bool dwv_allocated(InstanceData* data, const void* record, const char* memory_failure) {
  if (record != nullptr) return true;
  record_failure(data, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", memory_failure);
  return false;
}

int dwv_read_failed(const InstanceData* data) {
  VRA_LOG_ERROR("Failed to get data for %s, error: %d", dwv_work_of(data), data->error_code);
  return -1;
}

bool dwv_send(DwvData* data, const DwvMessage& message, void* record, uint32_t size) {
  const int32_t result = message.extended ? DWVIPC_SendEx(message.type, record, size, 0, 0, 0, -1)
                                          : DWVIPC_Send(message.type, record, size);
  if (result == 0 || (message.extended && result == DWVIPC_SENT)) return true;
  set_failure(data, result, message.index, "", "%s", message.failure);
  VRA_LOG_ERROR("%s, error: %d", data->description, result);
  return false;
}

void release_cluster(dwv_cluster_record* record) { DWVLIB_FreeCluster(record, 1); }
void release_migrate(dwv_migrate_record* record) { DWVLIB_FreeMigrateData(record); }
void release_connections(dwv_peer_connections_record* record) { DWVSDK_FreePeerConnections(record, 1); }
void release_status(dwv_status_record* record) { DWVLIB_FreeStatus(record); }

void dwv_text_answer(napi_env env, InstanceData* data, napi_value result) {
  set_keys_from_json_text(env, result, static_cast<DwvData*>(data)->answer);
}

// No file-system error name replaces a description here: only the tag.
void dwv_work_complete(napi_env env, napi_status status, void* raw) {
  if (raw != nullptr) set_error_tag(static_cast<InstanceData*>(raw));
  sphere_work_complete(env, status, raw);
}
