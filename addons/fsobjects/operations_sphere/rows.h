// ff_operations_sphere: operations on files and folders as a whole. The
// sphere's frame (sphere.cpp) checks before every request that the
// file-system service is configured and that the VLDB client library is
// bound, reads the caller's dn and dispatches by its table; each group of
// operations adds its rows' readers, work functions and answer writers
// (browse.cpp: browsing a folder, with filters and paging, or by pattern;
// files.cpp: creating, transferring, renaming and deleting files and
// folders; salvage.cpp: listing, recovering and purging deleted entries).
#pragma once

#include <node_api.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "filters.h"
#include "fs_frame.h"
#include "identity.h"
#include "json_text.h"
#include "keys.h"
#include "owned.h"
#include "sphere.h"

constexpr size_t FF_PATTERN_SIZE = 20;  // a wildcard pattern of at most 19 bytes
constexpr size_t FF_TRANSFER_SIZE = 65536;  // bytes one upload or download moves

// The operations' request flags ("requestFlags" of creating, uploading,
// renaming, deleting and recovering), read by name.
enum : uint32_t {
  kFlagFile = 0x1,
  kFlagDirectory = 0x2,
  kFlagAppend = 0x100,
  kFlagReplace = 0x200,
  kFlagRecursive = 0x400,
};
inline constexpr NamedValue kOperationFlags[] = {
    {kFlagFile, "file"},       {kFlagDirectory, "directory"}, {kFlagAppend, "append"},
    {kFlagReplace, "replace"}, {kFlagRecursive, "recursive"},
};
inline constexpr NameList kOperationFlagList = {
    ff_request_flag_texts,
    {-1, cat::failed_to_convert_request_flags, "Failed to convert request flag to internal value"},
    kOperationFlags,
};

// The lists of elements (Rename, Delete, RecoverSalvaged, PurgeSalvaged)
// are worded as the request flags are: their length and an element by the
// request flags' rows, an element that cannot be fetched with
// "requestFlags" as its key (read_element_list).
inline constexpr const ArrayTexts& kElementListTexts = ff_request_flag_texts;

// The ZIDs (`inodes`) and the names (`names`) of a deleted path.
inline constexpr ArrayTexts ff_inodes_texts =
    ff_list_texts(cat::failed_to_get_array_length_of_inodes, cat::failed_to_get_inode_from_list);
inline constexpr ArrayTexts ff_names_texts =
    ff_list_texts(cat::failed_to_get_array_length_of_names, cat::failed_to_get_name_from_list);

// A transfer's length beyond the transfer buffer.
inline constexpr Refusal ff_transfer_too_long = {VRA_ERR_OUT_OF_RANGE, cat::received_invalid_data_for,
                                                 "Received invalid data for %s"};

// The VLDB client library is not bound.
constexpr int32_t FF_ERR_NO_VLRPC = 41113;

// Codes of the operations' own failures.
constexpr int32_t FF_ERR_NOT_DIRECTORY = 40201;  // the path names no folder
constexpr int32_t FF_ERR_READ_LINK = 41105;      // a link's contents could not be read
constexpr int32_t FF_ERR_BROWSE_NAME = 4039;     // a browsed entry's name is no UTF-8
constexpr int32_t FF_ERR_NAME = -1;  // a name found by pattern or ZID is no UTF-8, or not the one given
// Junction resolution: the path is no junction, its link data are not a
// junction's, the link names another system's junction, a bad syntax, an
// unfinished one, the VLDB unreachable, the volume not found there, a GUID
// or management context that cannot be converted.
constexpr int32_t FF_ERR_NOT_JUNCTION = 41104;
constexpr int32_t FF_ERR_LINK_DATA = 41106;
constexpr int32_t FF_ERR_NON_PRODUCT = 41107;
constexpr int32_t FF_ERR_SYNTAX = 41108;
constexpr int32_t FF_ERR_INCOMPLETE = 41109;
constexpr int32_t FF_ERR_CONNECT = 41110;
constexpr int32_t FF_ERR_LOOKUP = 41111;
constexpr int32_t FF_ERR_GUID = 40038;
constexpr int32_t FF_ERR_CONTEXT = 40025;

// One element of a rename or delete: its flags, its status (0 or errno)
// and its paths (owned).
struct HandledObject {
  uint32_t flags;
  int32_t status;
  char* path;
  char* new_path;  // rename only
};
inline void release_handled_object(HandledObject& h) {
  free(h.path);
  free(h.new_path);
  h.path = h.new_path = nullptr;
}
using HandledObjects = OwnedRecords<HandledObject, release_handled_object>;

// One element of a recovery or purge: its flags, its live folder and
// deleted path, the ZIDs of the deleted path's folders then of its names,
// the names (none: the element stands for one entry) and a status per name
// (0: done). Everything it points to is owned.
struct SalvageElement {
  uint32_t flags;
  uint32_t name_count;
  uint32_t zid_count;
  char* path;
  char* deleted_path;
  uint64_t* zids;
  char** names;
  int32_t* statuses;  // name_count of them, or one without names
};
void release_salvage_element(SalvageElement& e);
using SalvageElements = OwnedRecords<SalvageElement, release_salvage_element>;

struct OperationsData : InstanceData {
  char dn[VRA_DN_SIZE];
  char path[FF_PATH_SIZE];
  uint32_t name_space;
  uint32_t ignore_count;
  uint32_t return_count;
  uint64_t next_inode;  // read from the request; the answer's cookie
  char pattern[FF_PATTERN_SIZE];
  AdvancedFilters filters;
  JsonText answer;  // the data keys of a listing, written by its work
  uint32_t request_flags;  // operation flags of create and upload
  uint64_t offset;
  uint64_t length;
  uint8_t transfer[FF_TRANSFER_SIZE];  // an upload's bytes, a download's read
  HandledObjects handled;              // the elements of a rename or delete
  Owned<char> data_text;               // a download's bytes as base64 text
  char deleted_path[FF_PATH_SIZE];     // a salvage listing's deleted folders, outermost first
  Owned<uint64_t> deleted_zids;        // their ZIDs
  uint32_t deleted_zid_count;
  bool has_deleted_path;
  SalvageElements salvage;             // the elements of a recovery or purge
};

inline OperationsData* operations_of(void* raw) { return instance_of<OperationsData>(raw); }

// The list of elements under `key` into records, each element read by
// read(element, record) into its zero-filled record; on failure nothing is
// kept. `what` names one element when its memory cannot be had ("a rename
// entry").
template <class Record, void (*release)(Record&), class Read>
int read_element_list(napi_env env, napi_value request, OperationsData* d, const char* key, const char* what,
                      OwnedRecords<Record, release>& records, Read read) {
  napi_value array;
  uint32_t length = 0;
  if (read_request_array(env, request, d, key, Presence::required, kElementListTexts, &array, &length) < 0) return -1;
  auto* items = length > INT32_MAX ? nullptr : static_cast<Record*>(calloc(length ? length : 1, sizeof(Record)));
  if (items == nullptr)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                          "Failed to allocate memory to store %s", what);
  // Every record is zero-filled, so all of them can be released whatever
  // was read into them.
  records.reset(items, static_cast<int32_t>(length));
  // An element that cannot be fetched is refused naming requestFlags, as
  // its catalogue row does.
  const char* flags_key = comn_keys[comn_key::requestFlags];
  if (read_array_elements(env, d, flags_key, array, length, kElementListTexts,
                          [&](uint32_t i, napi_value element) { return read(element, &items[i]); }) == 0)
    return 0;
  records.reset(nullptr, 0);
  return -1;
}

// Records that memory for a listing's or a transfer's data ran out.
void ff_no_memory_for_data(OperationsData* d);
// Records that an entry's name could not be read as UTF-8, with code.
void ff_name_failure(OperationsData* d, int32_t code);

// Browsing (browse.cpp).
int get_browsedirectory_data(napi_env env, napi_value request, InstanceData* data);
int get_browsebypattern_data(napi_env env, napi_value request, InstanceData* data);
void ff_browse(napi_env env, void* data);
void ff_browse_by_pattern(napi_env env, void* data);

// Creating, transferring, renaming and deleting (files.cpp).
int get_create_data(napi_env env, napi_value request, InstanceData* data);
int get_download_data(napi_env env, napi_value request, InstanceData* data);
int get_upload_data(napi_env env, napi_value request, InstanceData* data);
int get_rename_data(napi_env env, napi_value request, InstanceData* data);
int get_delete_data(napi_env env, napi_value request, InstanceData* data);
void ff_create(napi_env env, void* data);
void ff_download(napi_env env, void* data);
void ff_upload(napi_env env, void* data);
void ff_rename(napi_env env, void* data);
void ff_delete(napi_env env, void* data);
void ff_download_answer(napi_env env, InstanceData* data, napi_value result);

// Listing, recovering and purging deleted entries (salvage.cpp).
int get_list_salvaged_data(napi_env env, napi_value request, InstanceData* data);
int get_recover_salvaged_data(napi_env env, napi_value request, InstanceData* data);
int get_purge_salvaged_data(napi_env env, napi_value request, InstanceData* data);
void ff_list_salvaged(napi_env env, void* data);
void ff_recover_salvaged(napi_env env, void* data);
void ff_purge_salvaged(napi_env env, void* data);
// Junction resolution (junction.cpp).
int get_resolve_junction_data(napi_env env, napi_value request, InstanceData* data);
void ff_resolve_junction(napi_env env, void* data);

// The keys a listing's work wrote as text.
void ff_text_answer(napi_env env, InstanceData* data, napi_value result);

// ---- descriptions ------------------------------------------------------------------
// Shapes the rows' readers read and their writers write, defined next to
// them; the rows' descriptions are next to the table (sphere.cpp).

// An entry of a browsed folder (browse.cpp) and of a listing of deleted
// entries (salvage.cpp).
extern const Field ff_browse_entry[7];
extern const Field ff_salvaged_entry[7];
// An element of `rename` and of `delete` (files.cpp), of `recover` and of
// `purge` (salvage.cpp).
extern const Field ff_rename_element[3];
extern const Field ff_delete_element[2];
extern const Field ff_recover_element[3];
extern const Field ff_purge_element[2];
// `deletedPathInfo` of a listing of deleted entries (salvage.cpp).
extern const Field ff_listed_deleted_path[2];
// The answer of a rename (files.cpp), and that of a delete, recovery or
// purge (files.cpp and salvage.cpp write the same keys): the handled and
// failed elements.
extern const Field ff_renamed_answer[4];
extern const Field ff_handled_answer[4];
// A junction's target (junction.cpp).
extern const Field ff_junction_target[3];

extern const Sphere ff_operations_sphere;
