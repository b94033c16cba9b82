// BrowseDirectory: a folder's entries, one file-system request per entry.
//
// 201 enumerates the folder from its beginning, passes each entry through
// the advanced filters, passes over the first `ignoreCount` kept entries and
// returns up to `returnCount` (0: all) with the cookie to go on from
// (`nextINode`, "0" once the folder is exhausted). An entry the file system
// marks as a possible junction is told apart by its link: a link into
// "/../junction" is a junction, any other link is left out. 202 returns
// every entry that matches a wildcard pattern.
//
// The work runs as the caller's file-system user (given back when it ends)
// and opens the file system with the caller's user id, so both apply the
// caller's rights. Each entry's owner is named in the work. A link that
// cannot be read or an owner that cannot be named leaves its entry out and
// fails the request once the enumeration is done; a failure of the
// enumeration itself stops it. A failed request answers no list.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "records.h"
#include "rows.h"
#include "text.h"

namespace {

constexpr const char* kJunctionPrefix = "/../junction";
constexpr size_t kJunctionPrefixLength = 12;
constexpr size_t kLinkTargetLength = 21;  // bytes of a link's target read to tell a junction
constexpr uint32_t kOpenToBrowse = 16;    // rights zOpen asks for
constexpr uint64_t kDirectoryMask = 1;
constexpr uint64_t kEntryMask = 83;
constexpr uint32_t kAllEntries = 0xFFFFFFFF;

// ---- readers -------------------------------------------------------------------

// The pattern is read whole: a longer one than the file system takes is
// refused, since a cut pattern matches other names.
int read_pattern(napi_env env, napi_value request, OperationsData* d) {
  const char* key = operations_keys[operations_key::pattern];
  Owned<char> text;
  if (read_request_key(
          env, request, d, key, Presence::required,
          [&] {
            char* raw = nullptr;
            const int rc = get_named_property_to_string_ext(env, request, key, &raw);
            text.reset(raw);
            return rc;
          },
          ff_reader_texts) < 0)
    return -1;
  if (strlen(text.get()) >= sizeof d->pattern) return refuse(d, ff_invalid_data, key);
  copy_text(d->pattern, text.get());
  return 0;
}

}  // namespace

int get_browsedirectory_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  const char* next_key = operations_keys[operations_key::nextINode];
  const bool failed =
      ff_read_path_and_name_space(env, request, d, d->path, &d->name_space) != 0 ||
      read_typed_key(env, request, d, next_key, Presence::required, &d->next_inode, ff_reader_texts) < 0 ||
      ff_read_count(env, request, d, comn_keys[comn_key::ignoreCount], Presence::optional, &d->ignore_count) != 0 ||
      ff_read_count(env, request, d, comn_keys[comn_key::returnCount], Presence::required, &d->return_count) != 0 ||
      get_advanced_filters_info(env, request, d, &d->filters) != 0;
  if (!failed) return 0;
  VRA_LOG_ERROR("Failed to get data for browsing a directory.");
  return -1;
}

int get_browsebypattern_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (ff_read_path_and_name_space(env, request, d, d->path, &d->name_space) == 0 && read_pattern(env, request, d) == 0)
    return 0;
  VRA_LOG_ERROR("Failed to get data for browsing a directory by pattern.");
  return -1;
}

namespace {

// ---- the folder ------------------------------------------------------------------

// The root key for the caller and the folder opened, which must be a
// folder; false with the failure recorded.
bool open_keys(OperationsData* d, uint32_t uid, ZKey* root, ZKey* folder, uint8_t* record) {
  if (STATUS status = zRootKey(uid, &root->key)) {
    record_failure_as(d, ff_failure_log, status, cat::failed_to_authenticate_connection_with_pvf, d->operation_name,
                      "Failed to authenticate connection with PVF for '%s'", d->operation_name);
    return false;
  }
  root->open = true;
  if (STATUS status = zOpen(root->key, 0, d->name_space | ZNS_BY_PATH, d->path, kOpenToBrowse, &folder->key)) {
    record_failure_as(d, ff_failure_log, status, cat::failed_to_open, d->path, "Failed to open for: %s",
                      d->operation_name);
    return false;
  }
  folder->open = true;
  if (STATUS status = zGetInfo(folder->key, kDirectoryMask, ZINFO_SIZE, ZINFO_VERSION, record)) {
    record_failure_as(d, ff_failure_log, status, cat::failed_to_get_info, d->path,
                      "Failed to get metadata information for: %s", d->operation_name);
    return false;
  }
  if (!(get_at<uint32_t>(record, ZINFO_ATTRIBUTES_AT) & ZATTR_DIRECTORY)) {
    record_failure_as(d, ff_failure_log, FF_ERR_NOT_DIRECTORY, cat::failed_to_browse, d->path,
                      "Path doesn't correspond to directory for: %s", d->operation_name);
    return false;
  }
  return true;
}

// ---- entries -------------------------------------------------------------------------

enum class Kind { file, folder, junction, left_out };

// A possible junction is told apart by its link: a link whose target begins
// with "/../junction" is one, a plain file (or none) is a file, any other
// link is left out. A link that cannot be read records the failure.
Kind get_fileobject_type(OperationsData* d, uint32_t attributes, const std::string& folder, const char* name) {
  if (attributes & ZATTR_DIRECTORY) return Kind::folder;
  if (!(attributes & ZATTR_MAY_BE_JUNCTION)) return Kind::file;
  char path[PATH_MAX];
  char target[kLinkTargetLength + 1] = {};
  const int n = snprintf(path, sizeof path, "%s/%s", folder.c_str(), name);
  ssize_t length = -1;
  errno = ENAMETOOLONG;
  if (n >= 0 && static_cast<size_t>(n) < sizeof path) length = readlink(path, target, kLinkTargetLength);
  if (length < 0) {
    if (errno == EINVAL || errno == ENOENT) return Kind::file;
    VRA_LOG_ERROR("Failed to read link: %s, errno: %d", path, errno);
    set_failure(d, FF_ERR_READ_LINK, cat::failed_to_read_link, d->operation_name,
                "Failed to read contents of the path (link)");
    return Kind::left_out;
  }
  target[length] = '\0';
  return strncmp(target, kJunctionPrefix, kJunctionPrefixLength) == 0 ? Kind::junction : Kind::left_out;
}

// The owner's name, or the failure recorded (the entry is then left out).
bool owner_of(OperationsData* d, const uint8_t* record, Name* owner) {
  return name_record_identity(d, record, ff_owner, d->path, ff_failure_log, owner);
}

// One entry of the list; false when memory ran out.
bool append_entry(JsonText& list, const uint8_t* record, const char* name, uint32_t type, const Name& owner) noexcept {
  try {
    list.begin_object();
    create_string_utf8(list, comn_keys[comn_key::name], name);
    create_string_utf8(list, comn_keys[comn_key::type], get_fileobject_type_string(type));
    create_uint64_to_string_utf8(list, operations_keys[operations_key::modifiedTime],
                                 get_at<uint64_t>(record, ZINFO_MODIFIED_AT));
    create_string_utf8(list, operations_keys[operations_key::owner], owner.fdn.get());
    create_field_utf8(list, operations_keys[operations_key::objectClass], owner.object_class);
    create_string_utf8(list, operations_keys[operations_key::source], ff_source(held_by_sid(record, ff_owner)));
    create_uint64_to_string_utf8(list, operations_keys[operations_key::size], get_at<uint64_t>(record, ZINFO_SIZE_AT));
    list.end_object();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// An entry as append_entry writes it.
constexpr Field ff_browse_entry[] = {
    field::text(comn_keys[comn_key::name]),
    field::word(comn_keys[comn_key::type], ff_entry_types),
    field::text(operations_keys[operations_key::modifiedTime]),
    field::text(operations_keys[operations_key::owner]),
    field::text(operations_keys[operations_key::objectClass]),
    field::word(operations_keys[operations_key::source], ff_sources),
    field::text(operations_keys[operations_key::size]),
};

namespace {

// The answer: the cookie, then the list.
void write_browse_answer(OperationsData* d, const JsonText& list) {
  if (write_json_text(d->answer, [&](JsonText& out) {
        create_uint64_to_string_utf8(out, operations_keys[operations_key::nextINode], d->next_inode);
        out.value(comn_keys[comn_key::list], list);
        out.end_array();
      }))
    return;
  ff_no_memory_for_data(d);
}

bool begin_list(OperationsData* d, JsonText& list) noexcept {
  try {
    list.begin_array();
    return true;
  } catch (...) {
    ff_no_memory_for_data(d);
    return false;
  }
}

// The frame of both browse operations: the caller, then prepare() (false
// with the failure recorded), the folder, the list built by body(folder
// key, record, list) as the caller's file-system user and, when nothing
// failed, the answer. Keys are closed and the file-system user given back
// on every path. The switch comes after the file system has been opened:
// the process's first root key opens its device, which belongs to the
// process and not to the caller.
template <class Prepare, class Body>
void browse_work(OperationsData* d, Prepare prepare, Body body) {
  FsUidScope fsuid;
  ZKey root, folder;
  uint32_t uid = 0;
  alignas(8) uint8_t record[ZINFO_BROWSE_SIZE] = {};
  if (!find_caller(d, d->dn, &uid) || !prepare() || !open_keys(d, uid, &root, &folder, record) ||
      !work_as_caller(d, fsuid, uid))
    return;
  JsonText list;
  if (!begin_list(d, list)) return;
  if (body(folder.key, record, list)) d->next_inode = 0;  // the folder is exhausted
  if (d->error_code == 0) write_browse_answer(d, list);
}

bool enumeration_ended(OperationsData* d, STATUS status) {
  if (status == zERR_NAME_NOT_FOUND_IN_DIRECTORY) return true;
  record_failure_as(d, ff_failure_log, status, cat::failed_to_browse, d->path, "%s", "Failed to browse");
  return false;
}

}  // namespace

void ff_browse(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  std::string folder_path;
  // The path is checked before the mount table is read: a part after ':'
  // that climbs out of the volume would reach beyond it in the link checks.
  auto prepare = [&] {
    if (!valid_browse_path(d->path)) {
      record_failure_as(d, ff_failure_log, VRA_ERR_INVALID_DATA, cat::invalid_input_path, d->operation_name,
                        "Invalid path received for: '%s'", d->operation_name);
      return false;
    }
    return local_folder(d, d->path, &folder_path);
  };
  // true when the folder is exhausted, false when the page is full or the
  // enumeration failed
  browse_work(d, prepare, [&](Key_t folder, uint8_t* record, JsonText& list) {
    uint64_t cookie = 0;
    uint32_t ignore = d->ignore_count;
    uint32_t returned = 0;
    for (;;) {
      uint64_t next = 0;
      put_at<uint32_t>(record, ZINFO_VERSION_AT, ZINFO_VERSION);
      const STATUS status = zEnumerate(folder, cookie, 0, kAllEntries, kEntryMask, ZINFO_BROWSE_SIZE, ZINFO_VERSION,
                                       record, &next);
      if (status != 0) return enumeration_ended(d, status);
      cookie = next;
      char name[ZINFO_NAME_LIMIT + 1];
      if (!zinfo_entry_name(record, ZINFO_BROWSE_SIZE, name)) return ff_name_failure(d, FF_ERR_BROWSE_NAME), false;
      const uint32_t attributes = get_at<uint32_t>(record, ZINFO_ATTRIBUTES_AT);
      const Kind kind = get_fileobject_type(d, attributes, folder_path, name);
      if (kind == Kind::left_out) continue;
      const uint32_t type = kind == Kind::folder ? FF_TYPE_FOLDER : kind == Kind::junction ? FF_TYPE_JUNCTION : FF_TYPE_FILE;
      Name owner;
      if (!owner_of(d, record, &owner)) continue;
      const FilterSubject subject = {name, type, owner.fdn.get(), get_at<uint64_t>(record, ZINFO_MODIFIED_AT),
                                     get_at<uint64_t>(record, ZINFO_SIZE_AT)};
      if (!check_for_advanced_filters_match(d, d->filters, subject, &ignore)) continue;
      if (!append_entry(list, record, name, type, owner)) return ff_no_memory_for_data(d), false;
      if (++returned == d->return_count) {
        d->next_inode = next;
        return false;
      }
    }
  });
}

void ff_browse_by_pattern(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  browse_work(d, [] { return true; }, [&](Key_t folder, uint8_t* record, JsonText& list) {
    for (;;) {
      put_at<uint32_t>(record, ZINFO_VERSION_AT, ZINFO_VERSION);
      const STATUS status = zWildRead(folder, ZAPI_CHARFMT_UTF8, 0, d->pattern, kAllEntries, kEntryMask,
                                      ZINFO_BROWSE_SIZE, ZINFO_VERSION, record);
      if (status != 0) return enumeration_ended(d, status);
      char name[ZINFO_NAME_LIMIT + 1];
      if (!zinfo_entry_name(record, ZINFO_BROWSE_SIZE, name)) return ff_name_failure(d, FF_ERR_NAME), false;
      const uint32_t type =
          get_at<uint32_t>(record, ZINFO_ATTRIBUTES_AT) & ZATTR_DIRECTORY ? FF_TYPE_FOLDER : FF_TYPE_FILE;
      Name owner;
      if (!owner_of(d, record, &owner)) continue;
      if (!append_entry(list, record, name, type, owner)) return ff_no_memory_for_data(d), false;
    }
  });
}
