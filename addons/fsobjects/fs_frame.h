// What the spheres of the fsobjects add-on share: the request's path and
// name space, keys of the file system closed on every path, fields of
// information records, the names of the identities those records hold, the
// caller's user id and the local folder a request's path names.
#pragma once

#include <node_api.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "identity.h"
#include "keys.h"
#include "names.h"
#include "owned.h"
#include "reader.h"
#include "records.h"
#include "sphere.h"
#include "zapi.h"

constexpr size_t FF_PATH_SIZE = 4096;        // a path of at most 4095 bytes
constexpr size_t FF_OBJECT_CLASS_SIZE = 65;  // the identity library's object class holds at most 64 bytes

constexpr int32_t FF_ERR_NAME_SPACE = 20700;
constexpr const char* FF_UNKNOWN_USER = "[Unknown user]";
constexpr const char* FF_PUBLIC_TRUSTEE = "[Public]";
constexpr const char* FF_EVERYONE = "Everyone";
constexpr const char* FF_EVERYONE_SID = "S-1-1-0";

// The wording of the two reader failures in this add-on.
inline constexpr ReaderTexts ff_reader_texts = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'"};

// A value the operation does not take, refused with the key as args.
inline constexpr Refusal ff_invalid_data = {VRA_ERR_INVALID_DATA, cat::received_invalid_data_for,
                                            "Received invalid data for %s"};
// A key whose value could not be fetched.
inline constexpr Refusal ff_unreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert, ff_reader_texts.unreadable};
// A key whose value could not be read, refused with the Node-API status as
// the code.
inline constexpr Refusal ff_unreadable_status = {VRA_CODE_OF_STATUS, cat::failed_to_extract_convert,
                                                 ff_reader_texts.unreadable};
// An element of a list that is no text (or too long a one).
inline constexpr const Refusal& ff_unreadable_values = kListWordUnreadable;

// How a list in a request is refused: absent or unreadable as the reader
// convention words it here, its length and an element by their own rows.
constexpr ArrayTexts ff_list_texts(int length_row, int element_row) {
  return list_texts(ff_reader_texts, ff_unreadable, length_row, element_row);
}

// The request flags' list (`requestFlags`), worded alike in every sphere.
inline constexpr ArrayTexts ff_request_flag_texts = ff_list_texts(
    cat::failed_to_get_array_length_of_requestflags, cat::failed_to_get_request_flag_from_request_flags_list);

// The name spaces a request names (`nameSpace`, in any case) and the
// name-space values they stand for.
inline constexpr NamedValue ff_name_spaces[] = {
    {ZNS_UTF8 | ZNS_LONG, "long"},
    {ZNS_UTF8 | ZNS_DOS, "dos"},
    {ZNS_UTF8 | ZNS_MAC, "mac"},
    {ZNS_UTF8 | ZNS_UNIX, "unix"},
};

// The request's `path` (required; refused when longer than 4095 bytes, never
// cut) and its optional `nameSpace` (ff_name_spaces; default long names) as
// the name-space value. 0, or -1 after recording the failure.
int ff_read_path_and_name_space(napi_env env, napi_value request, InstanceData* d, char* path, uint32_t* name_space);
// The optional `nameSpace` alone, as above.
int ff_read_name_space(napi_env env, napi_value request, InstanceData* d, uint32_t* name_space);

// A count by the strict rule: a present value that is not a whole number
// the type holds is refused, never read as 0. 0 when read or absent, -1
// after recording the failure.
int ff_read_count(napi_env env, napi_value request, InstanceData* d, const char* key, Presence presence, uint32_t* out);

// A field of an information record.
template <class T>
T get_at(const uint8_t* record, size_t offset) {
  T v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

template <class T>
void put_at(uint8_t* record, size_t offset, T v) {
  memcpy(record + offset, &v, sizeof v);
}

// An entry's name as UTF-8 of at most 767 bytes: the file system's records
// are read with zinfo_entry_name.
constexpr size_t FF_NAME_SIZE = ZINFO_NAME_LIMIT + 1;

// A key of the file system, closed when the scope ends.
struct ZKey {
  Key_t key = 0;
  bool open = false;
  ZKey() = default;
  ZKey(const ZKey&) = delete;
  ZKey& operator=(const ZKey&) = delete;
  ~ZKey() {
    if (open) zClose(key);
  }
};

// A name the identity library (or the fixed identities) gave an identity.
struct Name {
  Owned<char> fdn;
  char object_class[FF_OBJECT_CLASS_SIZE];
};

// The name of an identity held by GUID or, with by_sid, by SID: 0, or the
// identity library's code. The fixed identities ("[Supervisor]", "[Public]",
// "Everyone") are named without asking; a user the library does not know is
// "[Unknown user]"; a SID that names no user and is no domain SID fails
// (VRU_ERR_SID_UNRESOLVED).
int32_t get_fdn(const uint8_t* guid, const uint8_t* sid, bool by_sid, Name* out);

// An identity an information record holds: where its GUID and its SID lie,
// the bit of the identity forms (at ZINFO_IDENTITY_FORMS_AT) that says it
// is held by SID, and the rows and descriptions of a failure to name it by
// either form.
struct RecordIdentity {
  size_t guid_at;
  size_t sid_at;
  uint8_t sid_form;
  int by_sid_row;
  int by_guid_row;
  const char* by_sid;
  const char* by_guid;
};
inline constexpr RecordIdentity ff_owner = {
    ZINFO_OWNER_AT, ZINFO_OWNER_SID_AT, 0x1, cat::failed_to_fetch_owner_fdn_from_vru_by_sid,
    cat::failed_to_fetch_owner_fdn_from_vru_by_guid, "Failed to get owner's FDN from VRU using SID",
    "Failed to get owner's FDN from VRU using GUID"};
inline constexpr RecordIdentity ff_modifier = {
    ZINFO_MODIFIER_AT, ZINFO_MODIFIER_SID_AT, 0x2, cat::failed_to_fetch_modifier_fdn_from_vru_by_sid,
    cat::failed_to_fetch_modifier_fdn_from_vru_by_guid, "Failed to get modifier's FDN from VRU using SID",
    "Failed to get modifier's FDN from VRU using GUID"};
inline constexpr RecordIdentity ff_archiver = {
    ZINFO_ARCHIVER_AT, ZINFO_ARCHIVER_SID_AT, 0x8, cat::failed_to_fetch_archiver_fdn_from_vru_by_sid,
    cat::failed_to_fetch_archiver_fdn_from_vru_by_guid, "Failed to get archiver's FDN from VRU using SID",
    "Failed to get archiver's FDN from VRU using GUID"};
inline constexpr RecordIdentity ff_deletor = {
    ZINFO_DELETOR_AT, ZINFO_DELETOR_SID_AT, 0x10, cat::failed_to_fetch_deletor_fdn_from_vru_by_sid,
    cat::failed_to_fetch_deletor_fdn_from_vru_by_guid, "Failed to get deletor's FDN from VRU using SID",
    "Failed to get deletor's FDN from VRU using GUID"};

inline bool held_by_sid(const uint8_t* record, const RecordIdentity& who) {
  return record[ZINFO_IDENTITY_FORMS_AT] & who.sid_form;
}

// Where an identity an answer names comes from (`source`), by whether it is
// held by SID: a directory user (by GUID) or an AD user. The same words name
// the user types in requests.
inline constexpr NamedValue ff_sources[] = {{0, "qbel_user"}, {1, "ad_user"}};
inline const char* ff_source(bool by_sid) { return ff_sources[by_sid ? 1 : 0].name; }

// The name of who in record into *out: true, or false after recording the
// identity library's code (path as args, logged with log_format as
// record_failure_as takes it).
bool name_record_identity(InstanceData* d, const uint8_t* record, const RecordIdentity& who, const char* path,
                          const char* log_format, Name* out);

// ---- the caller and the local folder ------------------------------------------------

// The mount table names no volume of the request's name.
constexpr int32_t FF_ERR_NO_VOLUME = 41112;

// How the operations' work functions log a failure (record_failure_as), as
// the functions below do: its description, its args and its code.
inline constexpr const char* ff_failure_log = "%s: %s, error: %d";

// The user id of the caller named by dn (false with the failure recorded),
// and the thread's file-system user and group switched to the caller's.
bool find_caller(InstanceData* d, const char* dn, uint32_t* uid);
bool work_as_caller(InstanceData* d, FsUidScope& fsuid, uint32_t uid);
// The request's path names a volume (it holds ':' and climbs nowhere), and
// the local folder it names below the volume's mount folder (false with the
// failure recorded).
bool valid_browse_path(const char* path);
bool local_folder(InstanceData* d, const char* path, std::string* out);

// ---- descriptions ------------------------------------------------------------------

// What both spheres share in the catalogue: the caller's dn, read before the
// row is chosen (cut to fit, never refused); the request's path and name
// space; the failures of the caller's lookup (find_caller, work_as_caller),
// of the root key for the caller, of memory, of the local folder and of
// naming a record's identity.
inline constexpr Field ff_identity[] = {field::text(comn_keys[comn_key::dn])};
inline constexpr Field ff_path = field::text(comn_keys[comn_key::path], FF_PATH_SIZE - 1);
inline constexpr Field ff_name_space = field::word(comn_keys[comn_key::nameSpace], ff_name_spaces, Need::optional);

inline constexpr Failure ff_caller_failure = {0, cat::failed_to_validate_credentials_or_authorize_user};
inline constexpr Failure ff_root_key_failure = {0, cat::failed_to_authenticate_connection_with_pvf};
inline constexpr Failure ff_no_memory_failure = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure};

// Naming who in a record fails with the identity library's code.
constexpr std::array<Failure, 2> ff_naming_failures(const RecordIdentity& who) {
  return {Failure{0, who.by_sid_row}, Failure{0, who.by_guid_row}};
}
// local_folder: the mount table unreadable, memory, no such volume.
inline constexpr std::array<Failure, 3> ff_local_folder_failures = {
    Failure{0, cat::failed_to_open}, ff_no_memory_failure, Failure{FF_ERR_NO_VOLUME, cat::volume_not_found_in_mtab}};
