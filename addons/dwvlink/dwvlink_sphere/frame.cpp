// The frame of every pairing request: the pre-check, the identity step, the
// request messages, the records' release and the completion.
#include <cstring>

#include "catalogue.h"
#include "keys.h"
#include "libraries.h"
#include "log.h"
#include "probes.h"
#include "rows.h"

namespace {

// Codes of the pre-check's refusals; a missing configuration status reuses the not-configured code
// with its own catalogue entry.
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

// Operation codes from 1 to kDwvLastCode index dwv_operations; any other code, 0 included, gives
// an empty text, so log lines can still print it.
const char* dwv_work_of(const InstanceData* data) {
  return data->operation >= 1 && data->operation <= kDwvLastCode ? dwv_operations[data->operation].work : "";
}

int check_for_dwv_running_status(InstanceData* data) { return check_service_configuration(data, kDwvService); }

// Configuration is checked before the libraries, so a server without the service never loads them.
// The loaded flag is read again after the load attempt, since that attempt can leave it unset;
// only then is the libraries failure recorded. Returns 0 to go on.
int dwv_precheck(napi_env, InstanceData* data) {
  if (check_for_dwv_running_status(data) != 0) return -1;
  if (!are_dwv_sharedlibs_loaded.load(std::memory_order_acquire)) load_dwv_shared_libraries_functions();
  if (are_dwv_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  return record_failure(data, VRA_ERR_DWV_LIBRARIES, cat::failed_to_load_dwv_libraries, "",
                        "DWV libraries couldn't be loaded to execute DWV operations");
}

// base must point to a DwvData; the dn key is read into data->dn, and an unreadable value is
// refused with kDwvTexts.unreadable.
int read_dwv_dn(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<DwvData*>(base);
  return read_identity_key_as(env, request, data, get_dn_data, comn_keys[comn_key::dn], data->dn, kDwvTexts.unreadable);
}

bool dwv_allocated(InstanceData* data, const void* record, const char* memory_failure) {
  if (record != nullptr) return true;
  // The text is passed as a %s argument, so a percent sign in it is not read as a format.
  record_failure(data, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", memory_failure);
  return false;
}

// Always -1, so a reader can end with return dwv_read_failed(data) once its failure is recorded.
int dwv_read_failed(const InstanceData* data) {
  VRA_LOG_ERROR("Failed to get data for %s, error: %d", dwv_work_of(data), data->error_code);
  return -1;
}

// Extended messages go through DWVIPC_SendEx, whose DWVIPC_SENT becomes 0; a plain send's result
// is returned as is. Callers take 0 as success and any other value as the error code.
int32_t dwv_message_result(const DwvMessage& message, void* record, uint32_t size) {
  const int32_t result = message.extended ? DWVIPC_SendEx(message.type, record, size, 0, 0, 0, -1)
                                          : DWVIPC_Send(message.type, record, size);
  return message.extended && result == DWVIPC_SENT ? 0 : result;
}

bool dwv_send(DwvData* data, const DwvMessage& message, void* record, uint32_t size) {
  const int32_t result = dwv_message_result(message, record, size);
  if (result == 0) return true;
  // The send's own result becomes the error code; the log line reads the description that
  // set_failure has just filled.
  set_failure(data, result, message.index, "", "%s", message.failure);
  VRA_LOG_ERROR("%s, error: %d", data->description, result);
  return false;
}

// One releaser per record kind, each passing the record to the library's matching free call.
void release_cluster(dwv_cluster_record* record) { DWVLIB_FreeCluster(record, 1); }
void release_migrate(dwv_migrate_record* record) { DWVLIB_FreeMigrateData(record); }
void release_connections(dwv_peer_connections_record* record) { DWVSDK_FreePeerConnections(record, 1); }
void release_status(dwv_status_record* record) { DWVLIB_FreeStatus(record); }
void release_monitor_rule(dwv_monitor_rule_record* record) { DWVLIB_FreeMonitorRule(record, 1); }
void release_resource(dwv_resource_record* record) { DWVLIB_FreeResource(record, 1); }

int dwv_read_element_name(napi_env env, napi_value element, InstanceData* data, const char* key, char* field,
                          size_t size, const DwvTextRefusals& refusals) {
  const int rc = get_named_property_to_name(env, element, key, field, size);
  if (rc == 0) return 0;
  VRA_LOG_ERROR("'%s' value could not be converted %d.", key, rc);
  // A value that is missing or of the wrong type gets the fetch refusal; any other failure gets
  // the copy refusal.
  return refuse(data, rc == VRA_ERR_FETCH || rc == VRA_ERR_TYPEOF ? refusals.fetch : refusals.copy, key);
}

int dwv_read_any_text(napi_env env, napi_value object, InstanceData* data, const char* key, char** text,
                      const DwvTextTexts& texts) {
  // Two passes: the first asks only for the UTF-8 length, the second copies into a library buffer
  // of length + 1 bytes. Each Node-API failure clears the pending exception before the refusal, so
  // no exception stays pending once the refusal is recorded.
  napi_value value;
  napi_status status = napi_get_named_property(env, object, key, &value);
  if (status != napi_ok) {
    clear_pending_exception(env);
    return refuse(data, texts.fetch, key, status);
  }
  size_t length = 0;
  if ((status = napi_get_value_string_utf8(env, value, nullptr, 0, &length)) != napi_ok) {
    clear_pending_exception(env);
    return refuse(data, texts.length, key, status);
  }
  *text = static_cast<char*>(DWVLIB_Alloc(static_cast<uint32_t>(length + 1)));
  // Once *text is set the caller owns it, also when the copy below is refused.
  if (*text == nullptr)
    return record_failure(data, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", texts.memory, key);
  size_t copied = 0;
  // Example: the value "ab\0c" copies 4 bytes while strlen stops at 2, so it is refused.
  status = napi_get_value_string_utf8(env, value, *text, length + 1, &copied);
  // A NUL byte inside would cut the text short of what was sent.
  if (status != napi_ok || strlen(*text) != copied) {
    clear_pending_exception(env);
    return refuse(data, texts.copy, key, status);
  }
  return 0;
}

void dwv_text_answer(napi_env env, InstanceData* data, napi_value result) {
  // Copies the keys of the JSON text held in answer onto the result object.
  set_keys_from_json_text(env, result, static_cast<DwvData*>(data)->answer);
}

// No file-system error name replaces a description here: only the tag.
void dwv_work_complete(napi_env env, napi_status status, void* raw) {
  // The tag is set only when there is instance data; sphere_work_complete gets raw either way.
  if (raw != nullptr) set_error_tag(static_cast<InstanceData*>(raw));
  sphere_work_complete(env, status, raw);
}
