/*
 * Registers the file-system object operations (browse, pattern browse, create, download, upload,
 * rename, delete, and the salvaged-object list, recover and purge, plus junction resolution) as
 * one sphere that the shared request machinery drives. Each row of the operation table pairs a
 * numeric code with a request reader, a work function and an answer writer, plus field
 * descriptions for its request and answer, an access level and the failures it can report. The
 * sphere structure at the end ties in the shared hooks: the precheck of the PVF service and the
 * VLRPC libraries, reading the caller's DN identity, and the completion step that finishes error
 * fields. Every instance is allocated as OperationsData, which is what lets each hook cast the
 * InstanceData pointer it receives.
 */
#include "rows.h"

#include <array>
#include <cstdint>

#include "binding.h"
#include "keys.h"
#include "log.h"
#include "probes.h"

namespace {

// The five messages are given positionally, so their order must match the fields of
// PvfConfigTexts; the fourth takes one %s and the fifth takes two.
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
  // Any nonzero status stops the request here, before the VLRPC libraries are touched.
  if (check_for_pvf_service_running_status(d, kPvfTexts) != 0) return -1;
  // The flag is read again on the next line because the load attempt itself may have set it,
  // whether in this call or in another.
  if (!are_vlrpc_sharedlibs_loaded.load(std::memory_order_acquire)) load_pvf_vlrpc_shared_libraries_functions();
  if (are_vlrpc_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  // The code and tag match the FF_ERR_NO_VLRPC row of kOperationsFailures, and the description
  // recorded here is what gets logged next.
  set_failure(d, FF_ERR_NO_VLRPC, cat::failed_to_load_vlrpc_library, "",
              "VLRPC libraries couldn't be loaded to execute Fsobjects operations");
  VRA_LOG_ERROR("%s", d->description);
  return -1;
}

int read_operations_identity(napi_env env, napi_value request, InstanceData* base) {
  // The cast relies on the sphere allocating every instance through
  // allocate_instance<OperationsData>.
  auto* d = static_cast<OperationsData*>(base);
  // The caller's DN is read into d->dn by get_dn_data under the common dn key; the caller receives
  // the nonzero result on failure.
  return read_identity_key(env, request, d, get_dn_data, comn_keys[comn_key::dn], d->dn);
}

// Thin forwarder to the shared sphere completion, kept apart so the _ext variant can run its extra
// step first.
void ff_operations_work_complete(napi_env env, napi_status status, void* raw) { sphere_work_complete(env, status, raw); }

// The file-system error names and catalogue tags, then the envelope and
// the operation's data keys.
void ff_operations_work_complete_ext(napi_env env, napi_status status, void* raw) {
  // A null instance skips only the field finishing; the shared completion still runs with the null
  // pointer.
  if (raw != nullptr) finish_error_fields(static_cast<InstanceData*>(raw));
  ff_operations_work_complete(env, status, raw);
}

// A rename, delete, recovery or purge answers its handled objects on
// failure too, once its work has written them.
void ff_handled_answer_on_failure(napi_env env, InstanceData* base, napi_value result) {
  // An empty answer means the work has written nothing, so the result object is left untouched.
  if (!static_cast<OperationsData*>(base)->answer.empty()) ff_text_answer(env, base, result);
}

// ---- descriptions ----------------------------------------------------------------

constexpr Field kNextInode = field::bigint(operations_keys[operations_key::nextINode]);
// The two numbers bound the value to 0..UINT32_MAX, as .min and .max do for kLength; ignoreCount
// may be absent, while returnCount below must be present.
constexpr Field kIgnoreCount = field::number(comn_keys[comn_key::ignoreCount], Need::optional, 0, UINT32_MAX);
constexpr Field kReturnCount = field::number(comn_keys[comn_key::returnCount], Need::required, 0, UINT32_MAX);
constexpr Field kRequestFlags = field::flags(comn_keys[comn_key::requestFlags], kOperationFlags);
constexpr Field kOffset = field::bigint(operations_keys[operations_key::offset]);
// A transfer length is capped at FF_TRANSFER_SIZE; both download and upload also list
// ff_transfer_too_long among their failures.
constexpr Field kLength = {
    .key = operations_keys[operations_key::length], .type = type::bigint, .min = 0, .max = FF_TRANSFER_SIZE};

constexpr Field kBrowseRequest[] = {ff_path, ff_name_space, kNextInode, kIgnoreCount, kReturnCount, ff_filters_info};
constexpr Field kPatternRequest[] = {
    ff_path, ff_name_space, field::text(operations_keys[operations_key::pattern], FF_PATTERN_SIZE - 1)};
constexpr Field kCreateRequest[] = {ff_path, kRequestFlags};
constexpr Field kDownloadRequest[] = {ff_path, kOffset, kLength};
constexpr Field kUploadRequest[] = {ff_path, kRequestFlags, kOffset, kLength,
                                    field::text(operations_keys[operations_key::data])};
// Rename, delete, recover and purge carry no path of their own; each element of their object array
// names its target through its element description.
constexpr Field kRenameRequest[] = {ff_name_space,
                                    field::objects(operations_keys[operations_key::rename], ff_rename_element)};
constexpr Field kDeleteRequest[] = {ff_name_space,
                                    field::objects(operations_keys[operations_key::delete_], ff_delete_element)};
// deletedPathInfo is the only optional object among the request fields, and the
// kDeletedPathFailures rows describe what it can fail with.
constexpr Field kListSalvagedRequest[] = {
    ff_path,
    ff_name_space,
    field::object(operations_keys[operations_key::deletedPathInfo], ff_listed_deleted_path, Need::optional),
    kNextInode,
    kIgnoreCount,
    kReturnCount,
    ff_filters_info,
};
constexpr Field kRecoverRequest[] = {ff_name_space,
                                     field::objects(operations_keys[operations_key::recover], ff_recover_element)};
constexpr Field kPurgeRequest[] = {ff_name_space,
                                   field::objects(operations_keys[operations_key::purge], ff_purge_element)};
constexpr Field kPathRequest[] = {ff_path, ff_name_space};

// The answer returns nextINode as text, whereas requests take it as a bigint, so a caller passes
// it back in the other form.
constexpr Field kBrowseAnswer[] = {field::text(operations_keys[operations_key::nextINode]),
                                   field::objects(comn_keys[comn_key::list], ff_browse_entry)};
constexpr Field kDownloadAnswer[] = {field::text(operations_keys[operations_key::data])};
constexpr Field kListSalvagedAnswer[] = {
    field::text(operations_keys[operations_key::nextINode]),
    field::objects(operations_keys[operations_key::salvagedList], ff_salvaged_entry),
};
constexpr Field kJunctionAnswer[] = {field::number(comn_keys[comn_key::count]),
                                     field::objects(operations_keys[operations_key::jrhTargets], ff_junction_target)};

// Before every row: the file-system service configured (not installed, not
// configured, its configuration file unreadable: no tag) and the VLDB
// client library bound; in every work function the caller looked up.
constexpr Failure kOperationsFailures[] = {
    {VRA_ERR_PVF_NOT_INSTALLED, cat::none},
    {VRA_ERR_PVF_NOT_CONFIGURED, cat::none},
    {0, cat::none},
    {FF_ERR_NO_VLRPC, cat::failed_to_load_vlrpc_library},
    ff_caller_failure,
};

// Shared rows with code 0 that differ only by tag, reused by the open-folder and list-salvaged
// lists.
constexpr Failure kOpenFailure = {0, cat::failed_to_open};
constexpr Failure kInfoFailure = {0, cat::failed_to_get_info};
constexpr Failure kInvalidPath = {VRA_ERR_INVALID_DATA, cat::invalid_input_path};
// The folder of a browse opened as a folder (open_keys).
constexpr std::array<Failure, 4> kOpenFolderFailures = {
    ff_root_key_failure, kOpenFailure, kInfoFailure, Failure{FF_ERR_NOT_DIRECTORY, cat::failed_to_browse}};

// The browse failures are assembled from the filter, path, local-folder, open-folder and
// owner-naming lists, followed by rows for link reading, browsing, name conversion and memory.
constexpr auto kBrowseFailures = failure_list(
    ff_filter_failures, failure_list({kInvalidPath}), ff_local_folder_failures, kOpenFolderFailures,
    ff_naming_failures(ff_owner),
    failure_list({Failure{FF_ERR_READ_LINK, cat::failed_to_read_link}, Failure{0, cat::failed_to_browse},
                 Failure{FF_ERR_BROWSE_NAME, cat::failed_to_convert_unicode}, ff_no_memory_failure}));
constexpr auto kPatternFailures = failure_list(
    failure_list({failure_of(ff_invalid_data)}), kOpenFolderFailures, ff_naming_failures(ff_owner),
    failure_list({Failure{0, cat::failed_to_browse}, Failure{FF_ERR_NAME, cat::failed_to_convert_unicode},
                 ff_no_memory_failure}));
constexpr auto kCreateFailures = failure_list(
    list_failures(kOperationFlagList),
    failure_list({Failure{0, cat::failed_to_create_dir}, Failure{0, cat::failed_to_create_file}}));
constexpr Failure kDownloadFailures[] = {
    failure_of(ff_transfer_too_long), kOpenFailure, {0, cat::failed_to_read}, ff_no_memory_failure};
constexpr auto kUploadFailures = failure_list(
    list_failures(kOperationFlagList),
    failure_list({failure_of(ff_transfer_too_long), failure_of(ff_invalid_data),
                 Failure{VRA_ERR_INVALID_DATA, cat::invalid_options_to_upload}, kOpenFailure,
                 Failure{0, cat::failed_to_write_to_file}}));
// The elements' lists: their length and an element by the request flags'
// rows, as are the elements' own flags; memory for the elements and for the
// answer.
constexpr auto kElementFailures =
    failure_list(list_failures(kOperationFlagList), failure_list({ff_no_memory_failure}));
// Rename and delete add a single row with code -1 after their element-list failures; recover and
// purge below do the same.
constexpr auto kRenameFailures = failure_list(kElementFailures, failure_list({Failure{-1, cat::failed_to_rename}}));
constexpr auto kDeleteFailures = failure_list(kElementFailures, failure_list({Failure{-1, cat::failed_to_delete}}));
// A deleted path: its ZIDs, memory for them, fewer of them than it needs.
constexpr auto kDeletedPathFailures = failure_list(
    list_failures(ff_inodes_texts), failure_list({ff_no_memory_failure, failure_of(ff_invalid_data)}));
constexpr auto kListSalvagedFailures = failure_list(
    kDeletedPathFailures, ff_filter_failures, failure_list({kInvalidPath}), ff_local_folder_failures,
    ff_naming_failures(ff_deletor),
    failure_list({ff_root_key_failure, kOpenFailure, kInfoFailure, Failure{FF_ERR_NAME, cat::failed_to_convert_unicode},
                 Failure{FF_ERR_NAME, cat::no_fileobject_with_zid},
                 Failure{FF_ERR_NOT_DIRECTORY, cat::failed_to_list_salvaged},
                 Failure{0, cat::failed_to_list_salvaged}}));
// A recovery's or purge's elements: a deleted path with its names, the
// paths they build within 4095 bytes, the caller's root key.
constexpr auto kSalvageElementFailures =
    failure_list(kElementFailures, kDeletedPathFailures, list_failures(ff_names_texts),
                failure_list({kInvalidPath, ff_root_key_failure}));
constexpr auto kRecoverFailures =
    failure_list(kSalvageElementFailures, failure_list({Failure{-1, cat::failed_to_recover}}));
constexpr auto kPurgeFailures = failure_list(kSalvageElementFailures, failure_list({Failure{-1, cat::failed_to_purge}}));
constexpr Failure kJunctionFailures[] = {
    {FF_ERR_NOT_JUNCTION, cat::file_not_a_junction},
    {FF_ERR_READ_LINK, cat::failed_to_read_link},
    {FF_ERR_LINK_DATA, cat::invalid_junction_link_data},
    {FF_ERR_NON_PRODUCT, cat::non_pvf_junction_link_data},
    {FF_ERR_LINK_DATA, cat::invalid_non_pvf_junction_link_data},
    {FF_ERR_SYNTAX, cat::improper_junction_syntax},
    {FF_ERR_INCOMPLETE, cat::incomplete_junction_syntax},
    {FF_ERR_GUID, cat::failed_to_convert_guid_string},
    {FF_ERR_CONTEXT, cat::failed_to_convert_utf8},
    {FF_ERR_CONNECT, cat::failed_to_connect_to_vldb_server},
    {FF_ERR_LOOKUP, cat::failed_to_lookup_volume_guid},
    ff_no_memory_failure,
};

constexpr auto kAnyone = Access::anyone;

// Each row gives the operation code, its name, a reader, the work function and an answer writer,
// then the request and answer fields, the access level and the failures. 201 and 202 share the
// name BrowseDirectory, so only the code tells them apart. Create and upload have no answer writer
// and an empty answer description. The four handled-object operations add a fifth description
// entry and ff_handled_answer_on_failure, so their partial answer survives a failure.
constexpr Operation kOperations[] = {
    {201, "BrowseDirectory", nullptr, get_browsedirectory_data, ff_browse, ff_text_answer,
     {kBrowseRequest, kBrowseAnswer, kAnyone, kBrowseFailures}},
    {202, "BrowseDirectory", nullptr, get_browsebypattern_data, ff_browse_by_pattern, ff_text_answer,
     {kPatternRequest, kBrowseAnswer, kAnyone, kPatternFailures}},
    {203, "Create", nullptr, get_create_data, ff_create, nullptr, {kCreateRequest, {}, kAnyone, kCreateFailures},
     Effect::changes_state},
    // Reads the file whole as root: a supervisor's alone.
    {204, "DownloadFile", nullptr, get_download_data, ff_download, ff_download_answer,
     {kDownloadRequest, kDownloadAnswer, Access::supervisor, kDownloadFailures}},
    {205, "UploadFile", nullptr, get_upload_data, ff_upload, nullptr, {kUploadRequest, {}, kAnyone, kUploadFailures},
     Effect::changes_state},
    {206, "Rename", nullptr, get_rename_data, ff_rename, ff_text_answer,
     {kRenameRequest, ff_renamed_answer, kAnyone, kRenameFailures, ff_renamed_answer}, Effect::changes_state,
     ff_handled_answer_on_failure},
    {207, "Delete", nullptr, get_delete_data, ff_delete, ff_text_answer,
     {kDeleteRequest, ff_handled_answer, kAnyone, kDeleteFailures, ff_handled_answer}, Effect::changes_state,
     ff_handled_answer_on_failure},
    {208, "ListSalvaged", nullptr, get_list_salvaged_data, ff_list_salvaged, ff_text_answer,
     {kListSalvagedRequest, kListSalvagedAnswer, kAnyone, kListSalvagedFailures}},
    {209, "RecoverSalvaged", nullptr, get_recover_salvaged_data, ff_recover_salvaged, ff_text_answer,
     {kRecoverRequest, ff_handled_answer, kAnyone, kRecoverFailures, ff_handled_answer}, Effect::changes_state,
     ff_handled_answer_on_failure},
    {210, "PurgeSalvaged", nullptr, get_purge_salvaged_data, ff_purge_salvaged, ff_text_answer,
     {kPurgeRequest, ff_handled_answer, kAnyone, kPurgeFailures, ff_handled_answer}, Effect::changes_state,
     ff_handled_answer_on_failure},
    {211, "ResolveJunction", nullptr, get_resolve_junction_data, ff_resolve_junction, ff_text_answer,
     {kPathRequest, kJunctionAnswer, kAnyone, kJunctionFailures}},
};

}  // namespace

// Records VRA_ERR_NO_MEMORY under the memory_allocation_failure tag through ff_failure_log, with
// an empty third text.
void ff_no_memory_for_data(OperationsData* d) {
  record_failure_as(d, ff_failure_log, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s",
                    "Failed to allocate memory for storing a file object's data");
}

// The code comes from the caller; the browse, pattern and list-salvaged failure lists carry rows
// pairing FF_ERR_BROWSE_NAME or FF_ERR_NAME with this same unicode-conversion tag.
void ff_name_failure(OperationsData* d, int32_t code) {
  record_failure_as(d, ff_failure_log, code, cat::failed_to_convert_unicode, "", "%s",
                    "Failed to convert unicode string to UTF8");
}

// Every answering row of the table uses this writer except download, which has its own; the JSON
// text the work stored in answer is turned into keys on result.
void ff_text_answer(napi_env env, InstanceData* base, napi_value result) {
  set_keys_from_json_text(env, result, static_cast<OperationsData*>(base)->answer);
}

// constinit forces this structure to be built at compile time, so the table and texts it points to
// need no runtime initialisation order. The %s in operation_failure takes a field key, and the %d
// in unknown_operation takes the unmatched code.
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
    .identity = ff_identity,
    .failures = kOperationsFailures,
};
