#include "rows.h"

#include "binding.h"
#include "keys.h"
#include "log.h"
#include "probes.h"

namespace {

constexpr PvfConfigTexts kPvfTexts = {
    "PVF is not installed on the server, so cannot execute PVF and Fsobjects operations",
    "PVF is not configured on the server, so cannot execute PVF or Fsobjects operations",
    "Couldn't find PVF configuration status",
    "Failed to fetch PVF configuration status, error: %s",
    "Failed to open file: %s, error: %s",
};

// Before every request: the file-system service is configured, and the
// VLDB client library is bound (a library that cannot be opened counts as
// bound; one that lacks an entry point is tried again by the next request).
int operations_precheck(napi_env, InstanceData* d) {
  if (check_for_pvf_service_running_status(d, kPvfTexts) != 0) return -1;
  if (!are_vlrpc_sharedlibs_loaded.load(std::memory_order_acquire)) load_pvf_vlrpc_shared_libraries_functions();
  if (are_vlrpc_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  set_failure(d, FF_ERR_NO_VLRPC, cat::failed_to_load_vlrpc_library, "",
              "VLRPC libraries couldn't be loaded to execute Fsobjects operations");
  VRA_LOG_ERROR("%s", d->description);
  return -1;
}

int read_operations_identity(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  return read_identity_key(env, request, d, get_dn_data, comn_keys[comn_key::dn], d->dn);
}

void ff_operations_work_complete(napi_env env, napi_status status, void* raw) { sphere_work_complete(env, status, raw); }

// The file-system error names and catalogue tags, then the envelope and
// the operation's data keys.
void ff_operations_work_complete_ext(napi_env env, napi_status status, void* raw) {
  if (raw != nullptr) finish_error_fields(static_cast<InstanceData*>(raw));
  ff_operations_work_complete(env, status, raw);
}

// A rename, delete, recovery or purge answers its handled objects on
// failure too, once its work has written them.
void ff_handled_answer(napi_env env, InstanceData* base, napi_value result) {
  if (!static_cast<OperationsData*>(base)->answer.empty()) ff_text_answer(env, base, result);
}

constexpr Operation kOperations[] = {
    {201, "BrowseDirectory", nullptr, get_browsedirectory_data, ff_browse, ff_text_answer},
    {202, "BrowseDirectory", nullptr, get_browsebypattern_data, ff_browse_by_pattern, ff_text_answer},
    {203, "Create", nullptr, get_create_data, ff_create, nullptr, {}, Effect::changes_state},
    {204, "DownloadFile", nullptr, get_download_data, ff_download, ff_download_answer},
    {205, "UploadFile", nullptr, get_upload_data, ff_upload, nullptr, {}, Effect::changes_state},
    {206, "Rename", nullptr, get_rename_data, ff_rename, ff_text_answer, {}, Effect::changes_state, ff_handled_answer},
    {207, "Delete", nullptr, get_delete_data, ff_delete, ff_text_answer, {}, Effect::changes_state, ff_handled_answer},
    {208, "ListSalvaged", nullptr, get_list_salvaged_data, ff_list_salvaged, ff_text_answer},
    {209, "RecoverSalvaged", nullptr, get_recover_salvaged_data, ff_recover_salvaged, ff_text_answer, {},
     Effect::changes_state, ff_handled_answer},
    {210, "PurgeSalvaged", nullptr, get_purge_salvaged_data, ff_purge_salvaged, ff_text_answer, {}, Effect::changes_state,
     ff_handled_answer},
    {211, "ResolveJunction", nullptr, get_resolve_junction_data, ff_resolve_junction, ff_text_answer},
};


}  // namespace

void ff_no_memory_for_data(OperationsData* d) {
  record_failure_as(d, ff_failure_log, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s",
                    "Failed to allocate memory for storing a file object's data");
}

void ff_name_failure(OperationsData* d, int32_t code) {
  record_failure_as(d, ff_failure_log, code, cat::failed_to_convert_unicode, "", "%s",
                    "Failed to convert unicode string to UTF8");
}

void ff_text_answer(napi_env env, InstanceData* base, napi_value result) {
  set_keys_from_json_text(env, result, static_cast<OperationsData*>(base)->answer);
}

constinit const Sphere ff_operations_sphere = {
    .name = "ff_operations_sphere",
    .area = "operations",
    .allocate = allocate_instance<OperationsData>,
    .release = release_instance<OperationsData>,
    .operations = kOperations,
    .precheck = operations_precheck,
    .read_identity = read_operations_identity,
    .operation_failure = "Failed to extract/convert '%s'",
    .complete = ff_operations_work_complete_ext,
    .unknown_operation = "A request has been received for an unknown operation: %d",
};
