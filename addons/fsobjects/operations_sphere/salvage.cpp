// ListSalvaged, RecoverSalvaged and PurgeSalvaged: deleted (salvageable)
// entries of a folder, through the file system with a root key of the
// caller's user id, so the file system applies the caller's rights.
//
// A deleted entry is named by the live folder it was deleted from (`path`),
// the deleted folders it lies in (the deleted path, outermost first, '\'
// between names) and ZIDs: one per deleted folder of the path, then one per
// name. Names repeat among deleted entries, so every step opens the entry by
// ZID and checks that its name is the one given.
//
// 208 lists the deleted entries of the folder the path and deleted path
// name, through the advanced filters (the deletor and the deletion time in
// place of owner and modification time) and paging as browsing does. It
// fails as a whole: a deletor that cannot be named fails it once the
// enumeration is done.
//
// 209 and 210 act on each element of their list in request order; a
// failure is kept per entry (a file-system status, an errno or -1) and the
// next entry is still handled. Recovery renames each deleted folder of the
// path back into the live tree, then the named entries; "recursive" also
// recovers the deleted contents of a recovered folder, level by level (the
// folders still to do wait in a list on the heap, so a tree as deep as a
// path allows costs no stack). Purging removes the named entries, the last
// folder of the deleted path when no names are given, or every deleted entry
// of the folder when neither ZIDs nor names nor a deleted path are given.
//
// Requests are checked whole before anything is done: a ZID for every
// deleted folder and name, and every path an element builds within 4095
// bytes. Every key is closed on every path.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "json.h"
#include "keys.h"
#include "log.h"
#include "rows.h"
#include "text.h"

namespace {

constexpr uint32_t kOpenForSalvage = 17;  // rights zOpen and zZIDOpen ask for
constexpr uint64_t kDirectoryMask = 1;
constexpr uint64_t kDeletedInfoMask = 3;
constexpr uint64_t kListMask = 4243;
constexpr uint64_t kRecoverMask = 3;
constexpr uint64_t kPurgeMask = 1;
constexpr uint32_t kDeletedEntries = 3;  // zEnumerate's entry kind
constexpr uint32_t kAllEntries = 0xFFFFFFFF;
constexpr size_t kPathLimit = FF_PATH_SIZE - 1;

const char* const kPathKey = comn_keys[comn_key::path];
const char* const kInodesKey = operations_keys[operations_key::inodes];
const char* const kNamesKey = comn_keys[comn_key::names];
const char* const kInfoKey = operations_keys[operations_key::deletedPathInfo];

// Calls visit(name, length) for each name of a deleted path, outermost
// first, empty ones passed over; stops early when visit answers false.
template <class Visit>
bool each_component(const char* deleted_path, Visit visit) {
  for (const char* p = deleted_path; *p != '\0';) {
    const size_t n = strcspn(p, "\\");
    if (n > 0 && !visit(p, n)) return false;
    p += n;
    if (*p != '\0') ++p;
  }
  return true;
}

size_t count_components(const char* deleted_path) {
  size_t count = 0;
  each_component(deleted_path, [&](const char*, size_t) { return ++count, true; });
  return count;
}

// ---- readers -------------------------------------------------------------------

// The object under kInfoKey of `object`: 1 when read, 0 when an optional
// one is absent, -1 after recording the failure (the Node-API status as the
// code when it is no object).
int read_info_object(napi_env env, napi_value object, InstanceData* d, Presence presence, napi_value* info) {
  return read_request_key(
      env, object, d, kInfoKey, presence,
      [&] {
        napi_valuetype type = napi_undefined;
        napi_status status = napi_get_named_property(env, object, kInfoKey, info);
        if (status == napi_ok) status = napi_typeof(env, *info, &type);
        if (status == napi_ok && type != napi_object) status = napi_object_expected;
        if (status != napi_ok) clear_pending_exception(env);
        return static_cast<int>(status);
      },
      ff_reader_texts);
}

// `inodes` of the deleted-path object: BigInts of unsigned 64-bit ZIDs
// (one that is not exactly such a value is refused), into an owned array.
int read_zids(napi_env env, napi_value info, InstanceData* d, Owned<uint64_t>* zids, uint32_t* count) {
  napi_value array;
  uint32_t length = 0;
  if (read_request_array(env, info, d, kInodesKey, Presence::required, ff_inodes_texts, &array, &length) < 0) return -1;
  if (length > 0) {
    zids->reset(static_cast<uint64_t*>(calloc(length, sizeof(uint64_t))));
    if (!*zids)
      return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s",
                            "Failed to allocate memory to store list of deleted inodes");
  }
  if (read_array_elements(env, d, kInodesKey, array, length, ff_inodes_texts, [&](uint32_t i, napi_value element) {
        bool lossless = false;
        napi_status status = napi_get_value_bigint_uint64(env, element, &zids->get()[i], &lossless);
        if (status == napi_ok && !lossless) status = napi_invalid_arg;
        if (status == napi_ok) return 0;
        clear_pending_exception(env);
        return refuse(d, ff_unreadable_status, kInodesKey, status);
      }) != 0)
    return -1;
  *count = length;
  return 0;
}

// Fewer ZIDs than the deleted path's folders and the names would leave a
// folder or name without its ZID.
int check_zid_count(InstanceData* d, size_t needed, uint32_t given) {
  if (given >= needed) return 0;
  return refuse(d, ff_invalid_data, kInodesKey);
}

}  // namespace

int get_list_salvaged_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  auto read_deleted_path = [&] {
    napi_value info;
    const int present = read_info_object(env, request, d, Presence::optional, &info);
    if (present <= 0) return present;
    if (read_name_key(env, info, d, kPathKey, Presence::required, d->deleted_path, sizeof d->deleted_path,
                      ff_reader_texts) < 0 ||
        read_zids(env, info, d, &d->deleted_zids, &d->deleted_zid_count) != 0)
      return -1;
    d->has_deleted_path = true;
    return check_zid_count(d, count_components(d->deleted_path), d->deleted_zid_count);
  };
  const char* next_key = operations_keys[operations_key::nextINode];
  const bool failed =
      ff_read_path_and_name_space(env, request, d, d->path, &d->name_space) != 0 || read_deleted_path() != 0 ||
      read_typed_key(env, request, d, next_key, Presence::required, &d->next_inode, ff_reader_texts) < 0 ||
      ff_read_count(env, request, d, comn_keys[comn_key::ignoreCount], Presence::optional, &d->ignore_count) != 0 ||
      ff_read_count(env, request, d, comn_keys[comn_key::returnCount], Presence::required, &d->return_count) != 0 ||
      get_advanced_filters_info(env, request, d, &d->filters) != 0;
  if (!failed) return 0;
  VRA_LOG_ERROR("Failed to get data for listing salvaged.");
  return -1;
}

void release_salvage_element(SalvageElement& e) {
  for (uint32_t i = 0; e.names != nullptr && i < e.name_count; ++i) free(e.names[i]);
  free(e.names);
  free(e.path);
  free(e.deleted_path);
  free(e.zids);
  free(e.statuses);
  e = {};
}

namespace {

// `names` of the deleted-path object, when present, into owned texts.
int read_names(napi_env env, napi_value info, OperationsData* d, SalvageElement* e) {
  napi_value array;
  uint32_t length = 0;
  const int present = read_request_array(env, info, d, kNamesKey, Presence::optional, ff_names_texts, &array, &length);
  if (present <= 0 || length == 0) return present < 0 ? -1 : 0;
  e->names = static_cast<char**>(calloc(length, sizeof(char*)));
  if (e->names == nullptr)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s",
                          "Failed to allocate memory to store list of deleted file-object names");
  e->name_count = length;
  return read_array_elements(env, d, kNamesKey, array, length, ff_names_texts, [&](uint32_t i, napi_value element) {
    if (get_named_value_to_string(env, element, kNamesKey, &e->names[i]) == 0) return 0;
    return refuse(d, ff_unreadable_values, kNamesKey);
  });
}

// The longest path the element builds: its path (one trailing '\' left off
// when it has ZIDs), '\' and each folder of the deleted path, then '\' and
// its longest name.
size_t longest_path(const SalvageElement& e) {
  size_t length = strlen(e.path);
  if (e.zid_count > 0 && length > 0 && e.path[length - 1] == '\\') --length;
  each_component(e.deleted_path, [&](const char*, size_t n) { return length += 1 + n, true; });
  size_t name = 0;
  for (uint32_t i = 0; i < e.name_count; ++i) name = std::max(name, strlen(e.names[i]));
  return e.name_count > 0 ? length + 1 + name : length;
}

// One element of `recover` or `purge`.
int read_element(napi_env env, napi_value element, OperationsData* d, bool recover, SalvageElement* e) {
  auto read_text = [&](napi_value object, const char* key, char** field, bool path_code) {
    return read_request_key(
        env, object, d, key, Presence::required,
        [&] {
          const int rc = get_named_property_to_string_ext(env, object, key, field);
          return rc != 0 && path_code ? 1 : rc;
        },
        ff_reader_texts);
  };
  if (read_text(element, kPathKey, &e->path, true) < 0) return -1;
  napi_value info;
  if (read_info_object(env, element, d, Presence::required, &info) < 0) return -1;
  if (read_text(info, kPathKey, &e->deleted_path, false) < 0 || read_names(env, info, d, e) != 0) return -1;
  Owned<uint64_t> zids;
  if (read_zids(env, info, d, &zids, &e->zid_count) != 0) return -1;
  e->zids = zids.release();
  if (recover && validate_key(env, element, comn_keys[comn_key::requestFlags], false)) {
    uint64_t bits = 0;
    if (read_name_list(env, element, d, comn_keys[comn_key::requestFlags], kOperationFlagList, &bits) != 0) return -1;
    e->flags = static_cast<uint32_t>(bits);
  }
  const size_t components = count_components(e->deleted_path);
  if (check_zid_count(d, components + e->name_count, e->zid_count) != 0) return -1;
  // A purge with ZIDs names an entry only through its deleted path or names.
  if (!recover && e->zid_count > 0 && components == 0 && e->name_count == 0)
    return refuse(d, ff_invalid_data, kInodesKey);
  if (longest_path(*e) > kPathLimit)
    return record_failure(d, VRA_ERR_INVALID_DATA, cat::invalid_input_path, d->operation_name,
                          "Invalid path received for: '%s'", d->operation_name);
  e->statuses = static_cast<int32_t*>(calloc(e->name_count > 0 ? e->name_count : 1, sizeof(int32_t)));
  if (e->statuses == nullptr)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s",
                          "Failed to allocate memory to store list of error codes");
  return 0;
}

// The list under `key` into d->salvage.
int read_elements(napi_env env, napi_value request, OperationsData* d, const char* key, bool recover) {
  if (ff_read_name_space(env, request, d, &d->name_space) != 0) return -1;
  return read_element_list(
      env, request, d, key, "a salvaged entry", d->salvage,
      [&](napi_value element, SalvageElement* e) { return read_element(env, element, d, recover, e); });
}

}  // namespace

// `inodes` of `deletedPathInfo`, as read_zids reads them; the deleted path
// of a listing (read whole into its field) and of an element of a recovery
// or purge, as read_element reads it.
constexpr Field kZids = {.key = operations_keys[operations_key::inodes], .type = type::array, .element = type::bigint};
constexpr Field ff_listed_deleted_path[] = {field::text(comn_keys[comn_key::path], FF_PATH_SIZE - 1), kZids};
constexpr Field kElementDeletedPath[] = {
    field::text(comn_keys[comn_key::path]),
    field::texts(comn_keys[comn_key::names], Need::optional),
    kZids,
};
constexpr Field ff_recover_element[] = {
    field::text(comn_keys[comn_key::path]),
    field::object(operations_keys[operations_key::deletedPathInfo], kElementDeletedPath),
    field::flags(comn_keys[comn_key::requestFlags], kOperationFlags, Need::optional),
};
constexpr Field ff_purge_element[] = {
    field::text(comn_keys[comn_key::path]),
    field::object(operations_keys[operations_key::deletedPathInfo], kElementDeletedPath),
};

int get_recover_salvaged_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (read_elements(env, request, d, operations_keys[operations_key::recover], true) == 0) return 0;
  VRA_LOG_ERROR("Failed to get data for recovering salvaged.");
  return -1;
}

int get_purge_salvaged_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (read_elements(env, request, d, operations_keys[operations_key::purge], false) == 0) return 0;
  VRA_LOG_ERROR("Failed to get data for purging.");
  return -1;
}

namespace {

// ---- the file system -------------------------------------------------------------

using Record = uint8_t[ZINFO_SIZE];

const VolumeID_t* volume_of(const uint8_t* record) {
  return reinterpret_cast<const VolumeID_t*>(record + ZINFO_VOLUME_ID_AT);
}

bool is_folder(const uint8_t* record) { return get_at<uint32_t>(record, ZINFO_ATTRIBUTES_AT) & ZATTR_DIRECTORY; }

void clear_record(uint8_t* record) {
  memset(record, 0, ZINFO_SIZE);
  put_at<uint32_t>(record, ZINFO_VERSION_AT, ZINFO_VERSION);
}

// The root key of the caller's user id; false with the failure recorded.
bool open_root(OperationsData* d, uint32_t uid, ZKey* root) {
  if (STATUS status = zRootKey(uid, &root->key)) {
    record_failure_as(d, ff_failure_log, status, cat::failed_to_authenticate_connection_with_pvf, d->operation_name,
                      "Failed to authenticate connection with PVF for '%s'", d->operation_name);
    return false;
  }
  root->open = true;
  return true;
}

// A folder by path and its information (mask 1): 0 or the status.
STATUS open_folder(Key_t root, uint32_t name_space, const char* path, ZKey* key, uint8_t* record) {
  if (STATUS status = zOpen(root, 0, name_space, path, kOpenForSalvage, &key->key)) return status;
  key->open = true;
  return zGetInfo(key->key, kDirectoryMask, ZINFO_SIZE, ZINFO_VERSION, record);
}

// A deleted entry of the folder `folder` (whose information `record` holds)
// opened by ZID, its information (mask 3) in record and its name checked:
// 0, the status, or -1 for another name.
STATUS ff_fetch_deleted_fo_information(Key_t folder, uint32_t name_space, uint64_t zid, const char* expected,
                                       ZKey* key, uint8_t* record) {
  if (STATUS status = zZIDOpen(folder, 0, name_space | ZNS_DELETED, volume_of(record), zid, kOpenForSalvage,
                               &key->key)) {
    VRA_LOG_ERROR("Failed to open: %s, parent: %llu, error: %lld", expected, static_cast<unsigned long long>(zid),
                  static_cast<long long>(status));
    return status;
  }
  key->open = true;
  if (STATUS status = zGetInfo(key->key, kDeletedInfoMask, ZINFO_SIZE, ZINFO_VERSION, record)) return status;
  char name[FF_NAME_SIZE];
  if (!zinfo_entry_name(record, ZINFO_SIZE, name)) return FF_ERR_NAME;
  if (strcmp(name, expected) == 0) return 0;
  VRA_LOG_ERROR("Specified name doesn't exist for the given zid/inode: %s - %s, zid/inode: %llu", expected, name,
                static_cast<unsigned long long>(zid));
  return FF_ERR_NAME;
}

// ---- listing ---------------------------------------------------------------------

// The deletor's name, or the failure recorded (the entry is then left out).
bool deletor_of(OperationsData* d, const uint8_t* record, Name* deletor) {
  return name_record_identity(d, record, ff_deletor, d->path, ff_failure_log, deletor);
}

bool append_salvaged(JsonText& list, const uint8_t* record, const char* name, const Name& deletor) noexcept {
  try {
    list.begin_object();
    create_string_utf8(list, comn_keys[comn_key::name], name);
    create_string_utf8(list, comn_keys[comn_key::type],
                       get_fileobject_type_string(is_folder(record) ? FF_TYPE_FOLDER : FF_TYPE_FILE));
    create_uint64_to_string_utf8(list, operations_keys[operations_key::inode], get_at<uint64_t>(record, ZINFO_ZID_AT));
    create_uint64_to_string_utf8(list, operations_keys[operations_key::size], get_at<uint64_t>(record, ZINFO_SIZE_AT));
    create_uint64_to_string_utf8(list, operations_keys[operations_key::deletedTime],
                                 get_at<uint64_t>(record, ZINFO_DELETED_TIME_AT));
    create_string_utf8(list, operations_keys[operations_key::deletor], deletor.fdn.get());
    create_field_utf8(list, operations_keys[operations_key::objectClass], deletor.object_class);
    list.end_object();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// A deleted entry as append_salvaged writes it.
constexpr Field ff_salvaged_entry[] = {
    field::text(comn_keys[comn_key::name]),
    field::word(comn_keys[comn_key::type], ff_entry_types),
    field::text(operations_keys[operations_key::inode]),
    field::text(operations_keys[operations_key::size]),
    field::text(operations_keys[operations_key::deletedTime]),
    field::text(operations_keys[operations_key::deletor]),
    field::text(operations_keys[operations_key::objectClass]),
};

namespace {

void list_no_memory(OperationsData* d) {
  record_failure_as(d, ff_failure_log, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                    "Failed to allocate memory for '%s'", d->operation_name);
}

// Walks the deleted path from the folder `current` holds: each deleted
// folder opened by ZID from the one before and its name checked. False with
// the failure recorded.
bool walk_deleted_path(OperationsData* d, ZKey* current, uint8_t* record) {
  const uint32_t name_space = d->name_space | ZNS_BY_PATH;
  size_t index = 0;
  return each_component(d->deleted_path, [&](const char* p, size_t n) {
    char part[FF_PATH_SIZE];
    memcpy(part, p, n);
    part[n] = '\0';
    ZKey next;
    const uint64_t zid = d->deleted_zids.get()[index++];
    if (STATUS status = zZIDOpen(current->key, 0, name_space | ZNS_DELETED, volume_of(record), zid, kOpenForSalvage,
                                 &next.key)) {
      record_failure_as(d, ff_failure_log, status, cat::failed_to_open, part, "Failed to open for: %s",
                        d->operation_name);
      return false;
    }
    next.open = true;
    if (STATUS status = zGetInfo(next.key, kDeletedInfoMask, ZINFO_SIZE, ZINFO_VERSION, record)) {
      record_failure_as(d, ff_failure_log, status, cat::failed_to_get_info, part,
                        "Failed to get metadata information for: %s", d->operation_name);
      return false;
    }
    char name[FF_NAME_SIZE];
    if (!zinfo_entry_name(record, ZINFO_SIZE, name)) {
      ff_name_failure(d, FF_ERR_NAME);
      return false;
    }
    if (strcmp(name, part) != 0) {
      VRA_LOG_ERROR("Directory with specified name doesn't exist: %s - %s, zid/inode: %llu", part, name,
                    static_cast<unsigned long long>(zid));
      record_failure_as(d, ff_failure_log, FF_ERR_NAME, cat::no_fileobject_with_zid, "", "%s",
                        "Directory with specified name doesn't exist for the given zid/inode");
      return false;
    }
    zClose(current->key);
    current->key = next.key;
    next.open = false;
    return true;
  });
}

// The deleted entries of the folder `folder` holds, through the filters,
// into list: true when the folder is exhausted, false when the page is full
// or the enumeration failed.
bool list_deleted(OperationsData* d, Key_t folder, uint8_t* record, JsonText& list) {
  uint64_t cookie = 0;
  uint32_t ignore = d->ignore_count;
  uint32_t returned = 0;
  for (;;) {
    uint64_t next = 0;
    clear_record(record);
    const STATUS status =
        zEnumerate(folder, cookie, kDeletedEntries, kAllEntries, kListMask, ZINFO_SIZE, ZINFO_VERSION, record, &next);
    if (status == zERR_NAME_NOT_FOUND_IN_DIRECTORY) return true;
    if (status != 0) {
      record_failure_as(d, ff_failure_log, status, cat::failed_to_list_salvaged, d->path, "%s",
                        "Failed to list salvaged entries");
      return false;
    }
    cookie = next;
    char name[FF_NAME_SIZE];
    if (!zinfo_entry_name(record, ZINFO_SIZE, name)) {
      ff_name_failure(d, FF_ERR_NAME);
      return false;
    }
    // A deleted entry has no link of its own to read: it is a folder or a
    // file by its attributes.
    const uint32_t type = is_folder(record) ? FF_TYPE_FOLDER : FF_TYPE_FILE;
    Name deletor;
    if (!deletor_of(d, record, &deletor)) continue;
    const FilterSubject subject = {name, type, deletor.fdn.get(), get_at<uint64_t>(record, ZINFO_DELETED_TIME_AT),
                                   get_at<uint64_t>(record, ZINFO_SIZE_AT)};
    if (!check_for_advanced_filters_match(d, d->filters, subject, &ignore)) continue;
    if (!append_salvaged(list, record, name, deletor)) {
      list_no_memory(d);
      return false;
    }
    if (++returned == d->return_count) {
      d->next_inode = next;
      return false;
    }
  }
}

}  // namespace

void ff_list_salvaged(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  uint32_t uid = 0;
  if (!find_caller(d, d->dn, &uid)) return;
  if (strchr(d->path, ':') == nullptr) {
    record_failure_as(d, ff_failure_log, VRA_ERR_INVALID_DATA, cat::invalid_input_path, d->operation_name,
                      "Invalid path received for: '%s'", d->operation_name);
    return;
  }
  std::string local;
  if (!local_folder(d, d->path, &local)) return;
  ZKey root, current;
  alignas(8) Record record = {};
  if (!open_root(d, uid, &root)) return;
  if (STATUS status = zOpen(root.key, 0, d->name_space | ZNS_BY_PATH, d->path, kOpenForSalvage, &current.key)) {
    record_failure_as(d, ff_failure_log, status, cat::failed_to_open, d->path, "Failed to open for: %s",
                      d->operation_name);
    return;
  }
  current.open = true;
  if (STATUS status = zGetInfo(current.key, kDirectoryMask, ZINFO_SIZE, ZINFO_VERSION, record)) {
    record_failure_as(d, ff_failure_log, status, cat::failed_to_get_info, d->path,
                      "Failed to get metadata information for: %s", d->operation_name);
    return;
  }
  if (d->has_deleted_path && !walk_deleted_path(d, &current, record)) return;
  if (!is_folder(record)) {
    record_failure_as(d, ff_failure_log, FF_ERR_NOT_DIRECTORY, cat::failed_to_list_salvaged, d->path,
                      "Path doesn't correspond to directory for: %s", d->operation_name);
    return;
  }
  JsonText list;
  try {
    list.begin_array();
  } catch (...) {
    return list_no_memory(d);
  }
  if (list_deleted(d, current.key, record, list)) d->next_inode = 0;  // the folder is exhausted
  if (d->error_code != 0) return;
  if (!write_json_text(d->answer, [&](JsonText& out) {
        create_uint64_to_string_utf8(out, operations_keys[operations_key::nextINode], d->next_inode);
        list.end_array();
        out.value(operations_keys[operations_key::salvagedList], list);
      }))
    list_no_memory(d);
}

namespace {

// ---- recovering and purging ------------------------------------------------------------

// A path being built in a buffer of 4096 bytes; an append that would not
// fit leaves it as it was and answers false.
class PathBuffer {
 public:
  explicit PathBuffer(const char* start) { set(start); }
  bool set(const char* text) {
    length_ = 0;
    text_[0] = '\0';
    return append(text);
  }
  bool append(const char* text) { return append(text, strlen(text)); }
  bool append(const char* text, size_t n) {
    if (length_ + n > kPathLimit) return false;
    memcpy(text_ + length_, text, n);
    length_ += n;
    text_[length_] = '\0';
    return true;
  }
  void drop_trailing_separator() {
    if (length_ > 0 && text_[length_ - 1] == '\\') text_[--length_] = '\0';
  }
  void truncate(size_t length) { text_[length_ = length] = '\0'; }
  const char* get() const { return text_; }
  size_t length() const { return length_; }
  bool ends_with_separator() const { return length_ > 0 && text_[length_ - 1] == '\\'; }

 private:
  char text_[FF_PATH_SIZE];
  size_t length_ = 0;
};

// What recovery and purging share: the request and the caller's root key.
struct Salvage {
  OperationsData* d;
  Key_t root;
};

STATUS rename_back(const Salvage& s, const uint8_t* record, uint64_t zid, const char* target) {
  const STATUS status = zZIDRename2(s.root, 0, volume_of(record), zid, ZNS_DELETED, zid, s.d->name_space, target, 1);
  if (status != 0)
    VRA_LOG_ERROR("Failed to recover: %s, error: %lld", target, static_cast<long long>(status));
  return status;
}

STATUS purge(const Salvage& s, const uint8_t* record, uint64_t zid, const char* what) {
  const STATUS status = zZIDDelete2(s.root, 0, volume_of(record), zid, ZNS_DELETED, 0);
  if (status != 0) VRA_LOG_ERROR("Failed to purge: %s, error: %lld", what, static_cast<long long>(status));
  return status;
}

// A folder whose deleted contents are still to be recovered.
struct Pending {
  std::string path;
};

// One level of a recursive recovery: the deleted entries of `folder`
// renamed back into it, and the folders among them pushed onto to_do so that
// the first recovered is entered first. A failure is kept in *result; one
// entry's failure does not stop the others.
void recover_level(const Salvage& s, const Pending& folder, uint8_t* record, std::vector<Pending>* to_do,
                   int32_t* result) {
  ZKey key;
  if (STATUS status = zOpen(s.root, 0, s.d->name_space, folder.path.c_str(), kOpenForSalvage, &key.key)) {
    VRA_LOG_ERROR("Failed to open: %s, error: %lld", folder.path.c_str(), static_cast<long long>(status));
    *result = static_cast<int32_t>(status);
    return;
  }
  key.open = true;
  std::vector<Pending> recovered;
  uint64_t cookie = 0;
  STATUS status = 0;
  for (;;) {
    uint64_t next = 0;
    clear_record(record);
    status = zEnumerate(key.key, cookie, kDeletedEntries, kAllEntries, kRecoverMask, ZINFO_SIZE, ZINFO_VERSION, record,
                        &next);
    if (status != 0) break;
    cookie = next;
    char name[FF_NAME_SIZE];
    if (!zinfo_entry_name(record, ZINFO_SIZE, name)) {
      *result = FF_ERR_NAME;
      continue;
    }
    std::string target = folder.path;
    if (target.empty() || target.back() != '\\') target += '\\';
    target += name;
    if (target.size() > kPathLimit) {
      VRA_LOG_ERROR("Failed to recover: %s\\%s, error: %d", folder.path.c_str(), name, ENAMETOOLONG);
      *result = ENAMETOOLONG;
      continue;
    }
    const uint64_t zid = get_at<uint64_t>(record, ZINFO_ZID_AT);
    if (STATUS renamed = rename_back(s, record, zid, target.c_str())) {
      *result = static_cast<int32_t>(renamed);
      continue;
    }
    if (is_folder(record)) recovered.push_back({std::move(target)});
  }
  if (status != zERR_NAME_NOT_FOUND_IN_DIRECTORY) {
    VRA_LOG_ERROR("Failed to list all salvaged entries under: %s, error: %lld", folder.path.c_str(),
                  static_cast<long long>(status));
    *result = static_cast<int32_t>(status);
  }
  for (auto it = recovered.rbegin(); it != recovered.rend(); ++it) to_do->push_back(std::move(*it));
}

// Recovers the deleted contents of the folder at `path` and, level by level,
// of every folder recovered on the way: each folder's entries are renamed
// back before any of its recovered folders is entered, and those are
// entered in the order they were recovered. The folders still to do wait on
// the heap. The last failure is the result (0 when nothing failed); one
// entry's failure does not stop the others.
int32_t ff_recursively_recover_salvaged(const Salvage& s, const char* path) {
  int32_t result = 0;
  std::vector<Pending> to_do;  // a stack: the next folder to enter is at the back
  try {
    to_do.push_back({path});
  } catch (...) {
    return ENOMEM;
  }
  alignas(8) Record record = {};
  while (!to_do.empty()) {
    const Pending folder = std::move(to_do.back());
    to_do.pop_back();
    try {
      recover_level(s, folder, record, &to_do, &result);
    } catch (...) {
      result = ENOMEM;  // the folders this level recovered are not entered
    }
  }
  return result;
}

// Opens the element's live folder (mask 1 information into record) and
// walks its deleted path from there, each folder fetched by ZID and, when
// recovering, renamed back into the live tree; `path` ends as the live path
// of the last folder. 0, or the status that ends the element.
STATUS walk_element(const Salvage& s, const SalvageElement& e, bool recover, ZKey* current, uint8_t* record,
                    PathBuffer* path) {
  if (STATUS status = open_folder(s.root, s.d->name_space, e.path, current, record)) {
    VRA_LOG_ERROR("Failed to open: %s, error: %lld", e.path, static_cast<long long>(status));
    return status;
  }
  if (e.zid_count == 0) return 0;
  path->drop_trailing_separator();
  uint32_t index = 0;
  STATUS result = 0;
  each_component(e.deleted_path, [&](const char* name, size_t n) {
    char part[FF_PATH_SIZE];
    memcpy(part, name, n);
    part[n] = '\0';
    if (!path->append("\\") || !path->append(part)) return result = ENAMETOOLONG, false;
    ZKey folder;
    const uint64_t zid = e.zids[index++];
    result = ff_fetch_deleted_fo_information(current->key, s.d->name_space, zid, part, &folder, record);
    if (result == 0 && recover) result = rename_back(s, record, zid, path->get());
    if (result != 0) return false;
    zClose(current->key);
    current->key = folder.key;
    folder.open = false;
    return true;
  });
  return result;
}

// Sets every status of the element to `status`.
void fail_element(SalvageElement& e, STATUS status) {
  for (uint32_t i = 0; i < std::max(e.name_count, 1u); ++i) e.statuses[i] = static_cast<int32_t>(status);
}

void recover_element(const Salvage& s, SalvageElement& e) {
  ZKey current;
  alignas(8) Record record = {};
  PathBuffer path(e.path);
  if (STATUS status = walk_element(s, e, true, &current, record, &path)) return fail_element(e, status);
  const bool recursive = e.flags & kFlagRecursive;
  if (e.name_count == 0) {
    if (recursive && is_folder(record)) e.statuses[0] = ff_recursively_recover_salvaged(s, path.get());
    return;
  }
  path.append("\\");
  const size_t prefix = path.length();
  const size_t components = count_components(e.deleted_path);
  alignas(8) Record folder_record;
  memcpy(folder_record, record, sizeof folder_record);
  for (uint32_t j = 0; j < e.name_count; ++j) {
    path.truncate(prefix);
    if (!path.append(e.names[j])) {
      e.statuses[j] = ENAMETOOLONG;
      continue;
    }
    memcpy(record, folder_record, sizeof record);
    ZKey entry;
    const uint64_t zid = e.zids[components + j];
    STATUS status = ff_fetch_deleted_fo_information(current.key, s.d->name_space, zid, e.names[j], &entry, record);
    if (status == 0) status = rename_back(s, record, zid, path.get());
    if (status == 0 && recursive && is_folder(record)) {
      status = ff_recursively_recover_salvaged(s, path.get());
      if (status != 0)
        VRA_LOG_ERROR("Failed to recover file objects under: %s, error: %lld", path.get(), static_cast<long long>(status));
    }
    e.statuses[j] = static_cast<int32_t>(status);
  }
}

void purge_element(const Salvage& s, SalvageElement& e) {
  ZKey current;
  alignas(8) Record record = {};
  PathBuffer path(e.path);
  if (STATUS status = walk_element(s, e, false, &current, record, &path)) return fail_element(e, status);
  if (e.zid_count == 0) {
    // every deleted entry directly inside the folder
    uint64_t cookie = 0;
    for (;;) {
      uint64_t next = 0;
      clear_record(record);
      STATUS status =
          zEnumerate(current.key, cookie, kDeletedEntries, kAllEntries, kPurgeMask, ZINFO_SIZE, ZINFO_VERSION, record, &next);
      if (status == zERR_NAME_NOT_FOUND_IN_DIRECTORY) return;
      if (status != 0) {
        VRA_LOG_ERROR("Failed to get next salvaged entry under: %s, error: %lld", e.path, static_cast<long long>(status));
        e.statuses[0] = static_cast<int32_t>(status);
        return;
      }
      cookie = next;
      status = zZIDDelete2(s.root, 0, volume_of(record), get_at<uint64_t>(record, ZINFO_ZID_AT), ZNS_DELETED, 0);
      if (status != 0) {
        VRA_LOG_ERROR("Failed to purge all entries of: %s, error: %lld", e.path, static_cast<long long>(status));
        e.statuses[0] = static_cast<int32_t>(status);
        return;
      }
    }
  }
  const size_t components = count_components(e.deleted_path);
  if (e.name_count == 0) {
    // the last folder of the deleted path itself
    e.statuses[0] = static_cast<int32_t>(purge(s, record, e.zids[components - 1], path.get()));
    return;
  }
  path.append("\\");
  const size_t prefix = path.length();
  alignas(8) Record folder_record;
  memcpy(folder_record, record, sizeof folder_record);
  for (uint32_t j = 0; j < e.name_count; ++j) {
    path.truncate(prefix);
    path.append(e.names[j]);
    memcpy(record, folder_record, sizeof record);
    ZKey entry;
    const uint64_t zid = e.zids[components + j];
    STATUS status = ff_fetch_deleted_fo_information(current.key, s.d->name_space, zid, e.names[j], &entry, record);
    if (status == 0) status = purge(s, record, zid, path.get());
    e.statuses[j] = static_cast<int32_t>(status);
  }
}

// The answer of a recovery or purge: the handled entries unless every one
// failed, the failed ones when some did, each in request order; an entry's
// path is the element's path less one trailing '\', its deleted path and,
// for a named entry, '\' and the name.
void write_handled_answer(OperationsData* d, uint32_t handled, uint32_t failed) {
  const SalvageElement* elements = d->salvage.get();
  auto list = [&](JsonText& out, const char* key, bool failures) {
    out.begin_array(key);
    for (int32_t i = 0; i < d->salvage.count(); ++i) {
      const SalvageElement& e = elements[i];
      std::string base = e.path;
      if (!base.empty() && base.back() == '\\') base.pop_back();
      base += e.deleted_path;
      for (uint32_t j = 0; j < std::max(e.name_count, 1u); ++j) {
        if ((e.statuses[j] != 0) != failures) continue;
        out.begin_object();
        if (failures) create_int32(out, comn_keys[comn_key::errorCode], e.statuses[j]);
        create_string_utf8(out, kPathKey, e.name_count > 0 ? (base + '\\' + e.names[j]).c_str() : base.c_str());
        out.end_object();
      }
    }
    out.end_array();
  };
  const bool written = write_json_text(d->answer, [&](JsonText& out) {
    if (handled > failed) {
      create_uint32_to_string_utf8(out, comn_keys[comn_key::successfulCount], handled - failed);
      list(out, comn_keys[comn_key::successfulList], false);
    }
    if (failed > 0) {
      create_uint32_to_string_utf8(out, comn_keys[comn_key::failedCount], failed);
      list(out, comn_keys[comn_key::failedList], true);
    }
  });
  if (!written && d->error_code == 0) list_no_memory(d);
}

// The frame of recovery and purging: the caller's root key, act(element)
// on each element in order, then the counts, the failure (code -1 and the
// description built from `format` and how many failed) and the answer. A
// request that fails before any element is handled answers no lists.
template <class Act>
void handle_elements(OperationsData* d, int index, const char* format, Act act) {
  ZKey root;
  uint32_t uid = 0;
  if (!find_caller(d, d->dn, &uid) || !open_root(d, uid, &root)) return;
  const Salvage s = {d, root.key};
  uint32_t handled = 0, failed = 0;
  SalvageElement* elements = d->salvage.get();
  for (int32_t i = 0; i < d->salvage.count(); ++i) {
    SalvageElement& e = elements[i];
    act(s, e);
    for (uint32_t j = 0; j < std::max(e.name_count, 1u); ++j, ++handled)
      if (e.statuses[j] != 0) ++failed;
  }
  if (failed > 0) record_failure(d, -1, index, "", format, failed == 1 ? "file object" : "all file objects");
  write_handled_answer(d, handled, failed);
}

}  // namespace

void ff_recover_salvaged(napi_env, void* raw) {
  handle_elements(operations_of(raw), cat::failed_to_recover, "Failed to recover %s", recover_element);
}

void ff_purge_salvaged(napi_env, void* raw) {
  handle_elements(operations_of(raw), cat::failed_to_purge, "Failed to purge %s", purge_element);
}
