// pvf_userquota_sphere: the per-user space quotas of a PVF volume
// (operations 701 to 704). The file system keeps them in extended attributes
// of the volume's mount point (the quota attributes); the volume manager only
// tells whether the volume is active and where it is mounted, each under the
// lock for its one call; the identity library names the users the entries
// hold and gives the GUID or SID of a user to set.
//
// Stored values are read as far as they go: a name list holds at most 64
// names of at most 63 bytes (longer ones are logged and left out), a user
// quota list at most 2048 entries, and an entry count counts only the whole
// entries the value holds (none when negative).
#include <linux/limits.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "parsers/quota_value.h"
#include "platform/pvf_quota.h"
#include "platform/vru.h"
#include "probes.h"
#include "reader.h"
#include "sphere_exports.h"
#include "storage_frame.h"
#include "text.h"

namespace {

enum : int32_t {
  kErrGetXattr = 40012,
  kErrListXattr = 40013,
  kErrSetXattr = 40014,
  kErrNoAttributes = 40015,
  kErrVolumeNotFound = 20801,
  kErrVolumeNotActive = 20811,
  kErrVolumeNotAdEnabled = 21215,
  kEmptyAttribute = -1,
};
constexpr uint32_t kVolumeActive = 6;

constexpr size_t kUserNameSize = 256;
constexpr size_t kQuotaTextSize = 20;   // at most 19 digits
constexpr size_t kObjectClassCopy = 65;  // bytes of the identity library's object class copied in
constexpr const char* kNoLimitText = "9223372036854775807";
constexpr const char* kUserNotFound = "User Not Found";
constexpr const char* kUnknownClass = "unknown";

constexpr ReaderTexts kVolumeNameTexts = {"Volume name is missing.'", "Failed to extract/convert 'volumeName.'"};
constexpr ReaderTexts kQuotaNameTexts = {"UserQuota name is missing", "Failed to extract/convert 'userQuotaName'"};
constexpr ReaderTexts kSetTexts = {"The data received doesn't contain %s", "Failed to extract/convert '%s'"};

struct UserQuotaData : StorageData {
  char volumeName[HRPT_NAME_SIZE];
  char userQuotaName[HRPT_NAME_SIZE];
  char userName[kUserNameSize];
  char quota[kQuotaTextSize];
  bool quotaOverlong;  // the quota text sent had more than 19 characters
  Owned<pvf_user_quota_list> quotaList;
  Owned<pvf_quota_name_list> quotaNames;
};

UserQuotaData* userquota_of(void* raw) { return instance_of<UserQuotaData>(raw); }

// ---- readers ---------------------------------------------------------------------

// Every operation names its volume, read before the caller's GUID.
int read_volume_and_guid(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<UserQuotaData*>(base);
  if (read_name_key(env, request, d, comn_keys[comn_key::volumeName], Presence::required, d->volumeName,
                    sizeof d->volumeName, kVolumeNameTexts) < 0)
    return -1;
  return read_storage_guid(env, request, d);
}

int get_userquota_names_data(napi_env env, napi_value request, InstanceData* base) {
  return read_storage_dn(env, request, static_cast<UserQuotaData*>(base));
}

int get_userquota_list_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<UserQuotaData*>(base);
  return read_name_key(env, request, d, uq_keys[uq_key::userQuotaName], Presence::required, d->userQuotaName,
                       sizeof d->userQuotaName, kQuotaNameTexts) < 0;
}

// Every failure of these keys answers 40004, whatever the converter found.
template <class Read>
int read_set_key(napi_env env, napi_value request, InstanceData* d, const char* key, Presence presence, Read read) {
  return read_request_key(env, request, d, key, presence, [&] { return read() != 0 ? VRA_ERR_STRING : 0; },
                          kSetTexts) < 0;
}

// The quota text is read whole: a longer one than the field holds is kept
// as "too long" and refused as an invalid quota, never cut into another number.
int read_quota_text(napi_env env, napi_value request, UserQuotaData* d) {
  const char* key = uq_keys[uq_key::quota];
  return read_set_key(env, request, d, key, Presence::unchecked, [&] {
    char* text = nullptr;
    const int rc = get_named_property_to_string_ext(env, request, key, &text);
    Owned<char> owned(text);
    if (rc != 0 || text == nullptr) return rc != 0 ? rc : VRA_ERR_STRING;
    d->quotaOverlong = strlen(text) >= sizeof d->quota;
    if (!d->quotaOverlong) copy_text(d->quota, text);
    return 0;
  });
}

int read_user_data(napi_env env, napi_value request, UserQuotaData* d, bool with_quota) {
  VRA_LOG_INFO("Number of required properties received: %d", 3);
  const char* volume_key = comn_keys[comn_key::volumeName];
  const char* user_key = comn_keys[comn_key::userName];
  if (read_set_key(env, request, d, volume_key, Presence::required,
                   [&] { return get_named_property_to_name(env, request, volume_key, d->volumeName, sizeof d->volumeName); }) ||
      read_set_key(env, request, d, user_key, Presence::required,
                   [&] { return get_named_property_to_name(env, request, user_key, d->userName, sizeof d->userName); }))
    return -1;
  return with_quota ? read_quota_text(env, request, d) : 0;
}

int set_userquota_data(napi_env env, napi_value request, InstanceData* base) {
  return read_user_data(env, request, static_cast<UserQuotaData*>(base), true);
}

int delete_userquota_data(napi_env env, napi_value request, InstanceData* base) {
  return read_user_data(env, request, static_cast<UserQuotaData*>(base), false);
}

// ---- shared steps --------------------------------------------------------------------
// Each records its failure (code and description); the work function then
// gives it the operation's catalogue row and object.

constexpr CallFailure kStateFailures[] = {
    {kErrVolumeNotFound, cat::none, "The given volume could not be found."},
    {0, cat::none, "Unable to find the state of volume."},
};
constexpr CallFailure kInfoFailures[] = {
    {kErrVolumeNotFound, cat::none, "The given volume could not be found."},
    {0, cat::none, "Failed to fetch volume details."},
};

bool check_if_volume_is_active(UserQuotaData* d) {
  uint32_t state = 0;
  if (!storage_call(d, Locking::locked, kStateFailures, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeState),
                    [&] { return HRPT_GetVolumeState(d->volumeName, &state); }))
    return false;
  if (state == kVolumeActive) return true;
  set_failure(d, kErrVolumeNotActive, cat::none, "", "Volume not in active state.");
  VRA_LOG_ERROR("%s %s", d->description, d->volumeName);
  return false;
}

struct MountPoint {
  char path[sizeof hrpt_volume_record::mount_point + 1];
  bool ad_enabled;
};

// A volume the volume manager does not know is answered as the file system
// names it.
bool get_vol_mountpoint_ad_info(UserQuotaData* d, MountPoint* out) {
  hrpt_volume_record record = {};
  copy_text(record.name, d->volumeName);
  if (!storage_call(d, Locking::locked, kInfoFailures, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeInfo), [&] {
        const int32_t rc = HRPT_GetVolumeInfo(&record);
        return rc == HRPT_ERR_NO_SUCH_VOLUME ? kErrVolumeNotFound : rc;
      }))
    return false;
  memcpy(out->path, record.mount_point, sizeof record.mount_point);
  out->path[sizeof record.mount_point] = '\0';
  out->ad_enabled = (record.flags & HRPT_VOLUME_AD_ENABLED) != 0;
  return true;
}

bool volume_ready(UserQuotaData* d, MountPoint* mount) {
  return check_if_volume_is_active(d) && get_vol_mountpoint_ad_info(d, mount);
}

// The failed step's code and description, with the operation's row and
// object.
void answer_failure_for(UserQuotaData* d, int index, const char* object) {
  if (d->error_code == 0) return;
  d->error_index = index;
  copy_text(d->args, 64, object);
}

// A listing of the volume's quota attributes: authorised, the volume active
// and its mount point found, then list(d, mount point); a failure answers
// the operation's row and the volume.
void list_volume_quotas(UserQuotaData* d, Authorise how, int (*list)(UserQuotaData* d, const char* mount), int index) {
  storage_work_unlocked(d, how, [&] {
    MountPoint mount;
    if (volume_ready(d, &mount)) list(d, mount.path);
    answer_failure_for(d, index, d->volumeName);
  });
}

// The value of a quota attribute, read whole: 0, or -1 with the failure recorded.
int read_attribute(UserQuotaData* d, const char* mount, const char* name, Owned<uint8_t>* value, size_t* size) {
  errno = 0;
  ssize_t n = getxattr(mount, name, nullptr, 0);
  if (n < 0)
    return record_failure(d, kErrGetXattr, cat::none, "", "Failed to get details of %s. %s", name, strerror(errno));
  *size = 0;
  if (n == 0) return 0;
  value->reset(static_cast<uint8_t*>(malloc(static_cast<size_t>(n))));
  if (!*value)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::none, "",
                          "Failed to allocate memory to store userquota information.");
  errno = 0;
  n = getxattr(mount, name, value->get(), static_cast<size_t>(n));
  if (n < 0)
    return record_failure(d, kErrGetXattr, cat::none, "", "Failed to get details of %s. %s", name, strerror(errno));
  *size = static_cast<size_t>(n);
  return 0;
}

// ---- FetchUserQuotaNames ------------------------------------------------------------------

int get_userquota_names(UserQuotaData* d, const char* mount) {
  errno = 0;
  ssize_t size = listxattr(mount, nullptr, 0);
  if (size < 0)
    return record_failure(d, kErrListXattr, cat::none, "", "Failed to get details of %s. %s", mount, strerror(errno));
  if (size == 0) return record_failure(d, kErrNoAttributes, cat::none, "", "No attributes found on path(%s).", mount);
  Owned<char> names(static_cast<char*>(malloc(static_cast<size_t>(size))));
  if (!names)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::none, "", "Failed to allocate memory to get list of xattr");
  errno = 0;
  size = listxattr(mount, names.get(), static_cast<size_t>(size));
  if (size < 0)
    return record_failure(d, kErrListXattr, cat::none, "", "Failed to get details of %s. %s", mount, strerror(errno));
  d->quotaNames.reset(static_cast<pvf_quota_name_list*>(calloc(1, sizeof(pvf_quota_name_list))));
  pvf_quota_name_list* list = d->quotaNames.get();
  if (list == nullptr)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::none, "", "Failed to allocate memory to store userquota names.");

  // Each name ends at its terminator or at the end of the listing.
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    const size_t length = strnlen(names.get() + at, static_cast<size_t>(size) - at);
    char name[XATTR_NAME_MAX + 1];
    const size_t kept = std::min(length, sizeof name - 1);
    memcpy(name, names.get() + at, kept);
    name[kept] = '\0';
    at += length + 1;
    if (strstr(name, PVF_QUOTA_MARK) == nullptr) continue;
    if (length >= sizeof list->names[0].name) {
      VRA_LOG_ERROR("Quota attribute name of %zu bytes left out: %.63s...", length, name);
      continue;
    }
    if (list->count == PVF_QUOTA_NAMES_MAX) {
      VRA_LOG_ERROR("More than %d quota attributes: %s left out", PVF_QUOTA_NAMES_MAX, name);
      continue;
    }
    Owned<uint8_t> value;
    size_t value_size = 0;
    if (read_attribute(d, mount, name, &value, &value_size) != 0) return -1;
    pvf_quota_name& entry = list->names[list->count++];
    copy_text(entry.name, name);
    entry.users = entries_held(name, value.get(), value_size);
    list->total_users += entry.users;
  }
  return 0;
}

void fetch_userquota_names(napi_env, void* raw) {
  list_volume_quotas(userquota_of(raw), Authorise::by_dn, get_userquota_names,
                     cat::failed_to_get_the_list_of_userquota_names_for);
}

// ---- FetchUserQuotaList ----------------------------------------------------------------

// quota - used, held at the limits of a signed 64-bit number.
int64_t available_space(int64_t quota, int64_t used) {
  int64_t available;
  if (!__builtin_sub_overflow(quota, used, &available)) return available;
  return used < 0 ? INT64_MAX : INT64_MIN;
}

void list_user(pvf_user_quota& out, int32_t rc, vru_user_record& user, uint8_t source) {
  Owned<char> name(user.name);
  user.name = nullptr;
  if (rc != 0) VRA_LOG_ERROR("Failed to get information from vrulib - %d", rc);
  copy_text(out.user_name, name ? name.get() : kUserNotFound);
  out.identity_source = source;
  if (rc != 0) {
    copy_text(out.object_class, kUnknownClass);
  } else {
    const size_t n = strnlen(user.object_class, std::min(sizeof user.object_class, kObjectClassCopy));
    memcpy(out.object_class, user.object_class, n);
    out.object_class[n] = '\0';
  }
}

// The entries of the quota attribute the request names, each with its user
// as the identity library names it: 0, or -1 with the failure recorded.
int list_user_quotas(UserQuotaData* d, const char* mount) {
  const char* name = d->userQuotaName;
  const bool guid_layout = strstr(name, PVF_QUOTA_GUID_LAYOUT_MARK) != nullptr;
  d->quotaList.reset(static_cast<pvf_user_quota_list*>(calloc(1, sizeof(pvf_user_quota_list))));
  pvf_user_quota_list* list = d->quotaList.get();
  if (list == nullptr)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::none, "",
                          guid_layout ? "Failed to allocate memory to store list of userquota information."
                                      : "Failed to allocate memory to store the list of userquotas.");
  Owned<uint8_t> value;
  size_t size = 0;
  if (read_attribute(d, mount, name, &value, &size) != 0) return -1;
  if (size == 0) {
    VRA_LOG_ERROR("No value found for attribute-%s", name);
    return record_failure(d, kEmptyAttribute, cat::none, "", "No value found for attribute-%s", name);
  }
  if (size < sizeof(pvf_quota_header))
    return record_failure(d, kErrGetXattr, cat::none, "",
                          "Failed to get details of %s. Its value of %zu bytes is shorter than its header.", name,
                          size);
  const int32_t count = entries_held(name, value.get(), size);
  const uint8_t* entries = value.get() + sizeof(pvf_quota_header);
  for (int32_t i = 0; i < count; ++i) {
    pvf_user_quota& out = list->entries[i];
    vru_user_record user = {};
    int32_t rc;
    uint8_t source = 0;
    if (guid_layout) {
      pvf_quota_guid_entry e;
      memcpy(&e, entries + i * sizeof e, sizeof e);
      rc = vrulib_get_userinfo_from_guid_v2(e.guid, VRU_LOOKUP_BY_GUID, &user);
      out.quota = e.quota;
      out.used = e.used;
    } else {
      pvf_quota_entry e;
      memcpy(&e, entries + i * sizeof e, sizeof e);
      if (e.type == PVF_QUOTA_BY_GUID) {
        rc = vrulib_get_userinfo_from_guid_v2(e.identity.guid, VRU_LOOKUP_BY_GUID, &user);
      } else {
        rc = vrulib_get_userinfo_from_sid_v2(reinterpret_cast<const uint8_t*>(&e.identity.sid), &user);
        source = 1;
      }
      out.quota = e.quota;
      out.used = e.used;
    }
    out.available = available_space(out.quota, out.used);
    list_user(out, rc, user, source);
  }
  list->count = static_cast<uint32_t>(count);
  return 0;
}

void fetch_userquota_list(napi_env, void* raw) {
  list_volume_quotas(userquota_of(raw), Authorise::by_guid, list_user_quotas,
                     cat::failed_to_get_the_list_of_userquota_for);
}

// ---- SetUserQuota and DeleteUserQuota -------------------------------------------------------

// A quota is a whole decimal number of bytes, 0 or more, sent as at most 19
// characters.
bool parse_quota(const UserQuotaData* d, int64_t* quota) {
  if (d->quotaOverlong) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = strtoll(d->quota, &end, 10);
  const int error = errno;
  if (error == ERANGE || (error != 0 && value == 0) || end == d->quota || value < 0 || (error == 0 && *end != '\0'))
    return false;
  *quota = value;
  return true;
}

int update_userquota(UserQuotaData* d) {
  int64_t quota = 0;
  if (!parse_quota(d, &quota)) return record_failure(d, VRA_ERR_INVALID_DATA, cat::none, "", "Received invalid quota");
  MountPoint mount;
  if (!volume_ready(d, &mount)) return -1;

  vru_user_record user = {};
  const int32_t rc = vrulib_get_userinfo_from_name_v2(d->userName, VRU_LOOKUP_BY_NAME, &user);
  const Owned<char> user_name(user.name);  // the library's copy, freed on every path
  user.name = nullptr;
  if (rc != 0)
    return record_failure(
        d, rc, cat::none, "", "%s",
        rc == VRU_ERR_NO_SUCH_USER ? "User not found in Qbel and AD" : "Unable to fetch user information from VRULib");
  const bool ad_user = user.type == VRU_USER_AD;
  if (ad_user && !mount.ad_enabled)
    return record_failure(d, kErrVolumeNotAdEnabled, cat::none, "", "Volume is not enabled for AD");

  uint8_t value[PVF_QUOTA_SET_VALUE_SIZE] = {};
  getxattr(mount.path, PVF_QUOTA_SET_ATTRIBUTE, value, sizeof value);
  pvf_quota_header header;
  memcpy(&header, value, sizeof header);
  header.count = 1;
  memcpy(value, &header, sizeof header);
  pvf_quota_entry entry = {};
  if (ad_user) {
    entry.type = PVF_QUOTA_BY_SID;
    memcpy(entry.identity.sid.sid, user.sid, sizeof user.sid);
    entry.identity.sid.value = user.sid_value;
  } else {
    entry.type = PVF_QUOTA_BY_GUID;
    memcpy(entry.identity.guid, user.guid, sizeof user.guid);
  }
  entry.quota = quota;
  entry.used = 0;
  memcpy(value + sizeof header, &entry, sizeof entry);

  errno = 0;
  if (setxattr(mount.path, PVF_QUOTA_SET_ATTRIBUTE, value, sizeof value, 0) != 0)
    return record_failure(d, kErrSetXattr, cat::none, "", "%s", strerror(errno));
  return 0;
}

void set_userquota(napi_env, void* raw) {
  UserQuotaData* d = userquota_of(raw);
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    update_userquota(d);
    answer_failure_for(d, cat::failed_to_set_userquota_for_user, d->userName);
  });
}

// Removing a user's quota is setting it to no limit.
void delete_userquota(napi_env, void* raw) {
  UserQuotaData* d = userquota_of(raw);
  copy_text(d->quota, kNoLimitText);
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    update_userquota(d);
    answer_failure_for(d, cat::failed_to_perform_delete_userquota_for_user, d->userName);
  });
}

// ---- answers -------------------------------------------------------------------------------

void add_volume_name(napi_env env, napi_value result, const UserQuotaData* d) {
  create_field_utf8(env, result, comn_keys[comn_key::volumeName], d->volumeName);
}

void quota_names_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<UserQuotaData*>(base);
  const pvf_quota_name_list* list = d->quotaNames.get();
  add_volume_name(env, result, d);
  create_int64_to_string_utf8(env, result, uq_keys[uq_key::totalUsers], list != nullptr ? list->total_users : 0);
  add_records_to_json(env, result, uq_keys[uq_key::userQuotaNames], list != nullptr ? list->names : nullptr,
                      list != nullptr ? list->count : 0, [](napi_env env, napi_value o, const pvf_quota_name& n) {
                        create_field_utf8(env, o, uq_keys[uq_key::userQuotaName], n.name);
                        create_int64_to_string_utf8(env, o, uq_keys[uq_key::users], n.users);
                      });
}

// Where a listed user's identity comes from, by the entry's identity source.
constexpr NamedValue kIdentitySources[] = {{0, "Qbel"}, {1, "AD"}};

void userquota_list_json(napi_env env, napi_value o, const pvf_user_quota& q) {
  create_field_utf8(env, o, comn_keys[comn_key::userName], q.user_name);
  create_int64_to_string_utf8(env, o, uq_keys[uq_key::quota], q.quota);
  create_int64_to_string_utf8(env, o, uq_keys[uq_key::used], q.used);
  create_int64_to_string_utf8(env, o, uq_keys[uq_key::available], q.available);
  create_string_utf8(env, o, uq_keys[uq_key::identitySource], kIdentitySources[q.identity_source == 1 ? 1 : 0].name);
  create_field_utf8(env, o, uq_keys[uq_key::objectClass], q.object_class);
}

void quota_list_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<UserQuotaData*>(base);
  const pvf_user_quota_list* list = d->quotaList.get();
  const uint32_t count = list != nullptr ? list->count : 0;
  add_volume_name(env, result, d);
  create_field_utf8(env, result, uq_keys[uq_key::userQuotaName], d->userQuotaName);
  create_uint64_to_string_utf8(env, result, uq_keys[uq_key::totalUsers], count);
  add_records_to_json(env, result, uq_keys[uq_key::userQuotas], list != nullptr ? list->entries : nullptr,
                      static_cast<int32_t>(count), userquota_list_json);
}

void user_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<UserQuotaData*>(base);
  add_volume_name(env, result, d);
  create_field_utf8(env, result, comn_keys[comn_key::userName], d->userName);
}

// A failed answer names what the request was about.
void userquota_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<UserQuotaData*>(base);
  if (d->volumeName[0] != '\0') add_volume_name(env, result, d);
  if (d->userQuotaName[0] != '\0') create_field_utf8(env, result, uq_keys[uq_key::userQuotaName], d->userQuotaName);
  if (d->userName[0] != '\0') create_field_utf8(env, result, comn_keys[comn_key::userName], d->userName);
}

// The storage pre-check, then the file system's metadata listing, switched
// on by the first request that finds the file-system service running when
// start-up did not.
int userquota_precheck(napi_env env, InstanceData* data) {
  if (storage_precheck(env, data) != 0) return -1;
  if (is_list_xattr_qn_metadata_enabled.load() == 0 && is_pvf_service_active() == 0) {
    enable_list_xattr_qn_metadata();
    is_list_xattr_qn_metadata_enabled.store(1);
  }
  return 0;
}

// ---- descriptions ----------------------------------------------------------------

// A quota attribute as quota_names_json writes it.
constexpr Field kQuotaNameRecord[] = {
    field::text(uq_keys[uq_key::userQuotaName]),
    field::text(uq_keys[uq_key::users]),
};
// A user's quota as userquota_list_json writes it.
constexpr Field kUserQuotaRecord[] = {
    field::text(comn_keys[comn_key::userName]),
    field::text(uq_keys[uq_key::quota]),
    field::text(uq_keys[uq_key::used]),
    field::text(uq_keys[uq_key::available]),
    field::word(uq_keys[uq_key::identitySource], kIdentitySources),
    field::text(uq_keys[uq_key::objectClass]),
};

// Every operation names its volume, read with the caller's GUID.
constexpr Field kUserQuotaIdentity[] = {object_name(comn_keys[comn_key::volumeName]), kStorageIdentity[0]};
constexpr Field kNamesRequest[] = {kStorageDn};
constexpr Field kListRequest[] = {object_name(uq_keys[uq_key::userQuotaName])};
constexpr Field kUserName = field::text(comn_keys[comn_key::userName], kUserNameSize - 1);
constexpr Field kSetRequest[] = {kUserName, field::text(uq_keys[uq_key::quota])};  // bytes, as decimal text
constexpr Field kDeleteRequest[] = {kUserName};

constexpr Field kNamesAnswer[] = {
    field::text(comn_keys[comn_key::volumeName]),
    field::text(uq_keys[uq_key::totalUsers]),
    field::objects(uq_keys[uq_key::userQuotaNames], kQuotaNameRecord),
};
constexpr Field kListAnswer[] = {
    field::text(comn_keys[comn_key::volumeName]),
    field::text(uq_keys[uq_key::userQuotaName]),
    field::text(uq_keys[uq_key::totalUsers]),
    field::objects(uq_keys[uq_key::userQuotas], kUserQuotaRecord),
};
constexpr Field kUserAnswer[] = {
    field::text(comn_keys[comn_key::volumeName]),
    field::text(comn_keys[comn_key::userName]),
};
constexpr Field kUserQuotaFailureKeys[] = {
    field::text(comn_keys[comn_key::volumeName], Need::optional),
    field::text(uq_keys[uq_key::userQuotaName], Need::optional),
    field::text(comn_keys[comn_key::userName], Need::optional),
};

// The pre-check and the authorisation answer their own rows; every later
// step's failure (the lock and the entry points included) is answered with
// the operation's row (answer_failure_for).
constexpr Failure kUserQuotaFailures[] = {
    {VRA_ERR_LIBRARY, cat::hrpt_library_not_available},
    {0, cat::failed_to_validate_credentials_or_authorize_user},
};
// An operation's failures: the codes its steps record, each with the
// operation's row, then the libraries' own codes (0).
template <int Index, int32_t... Codes>
constexpr Failure kStepFailures[] = {{Codes, Index}..., {0, Index}};
// Each begins with volume_ready's: the volume unknown or not active, an
// entry point unbound; a user to set that the identity library does not know
// answers its code.
constexpr auto& kNamesFailures =
    kStepFailures<cat::failed_to_get_the_list_of_userquota_names_for, kErrVolumeNotFound, kErrVolumeNotActive,
                  VRA_ERR_LIBRARY, kErrListXattr, kErrNoAttributes, VRA_ERR_NO_MEMORY, kErrGetXattr>;
constexpr auto& kListFailures =
    kStepFailures<cat::failed_to_get_the_list_of_userquota_for, kErrVolumeNotFound, kErrVolumeNotActive,
                  VRA_ERR_LIBRARY, VRA_ERR_NO_MEMORY, kErrGetXattr, kEmptyAttribute>;
constexpr auto& kSetFailures =
    kStepFailures<cat::failed_to_set_userquota_for_user, VRA_ERR_INVALID_DATA, kErrVolumeNotFound,
                  kErrVolumeNotActive, VRA_ERR_LIBRARY, VRU_ERR_NO_SUCH_USER, kErrVolumeNotAdEnabled, kErrSetXattr>;
constexpr auto& kDeleteFailures =
    kStepFailures<cat::failed_to_perform_delete_userquota_for_user, kErrVolumeNotFound, kErrVolumeNotActive,
                  VRA_ERR_LIBRARY, VRU_ERR_NO_SUCH_USER, kErrVolumeNotAdEnabled, kErrSetXattr>;

constexpr auto kSupervisor = Access::supervisor;

constexpr Operation kUserQuotaOperations[] = {
    {701, "FetchUserQuotaNames", nullptr, get_userquota_names_data, fetch_userquota_names, quota_names_json,
     {kNamesRequest, kNamesAnswer, kSupervisor, kNamesFailures}},
    {702, "FetchUserQuotaList", nullptr, get_userquota_list_data, fetch_userquota_list, quota_list_json,
     {kListRequest, kListAnswer, kSupervisor, kListFailures}},
    {703, "SetUserQuota", nullptr, set_userquota_data, set_userquota, user_json,
     {kSetRequest, kUserAnswer, kSupervisor, kSetFailures}, Effect::changes_state},
    {704, "DeleteUserQuota", nullptr, delete_userquota_data, delete_userquota, user_json,
     {kDeleteRequest, kUserAnswer, kSupervisor, kDeleteFailures}, Effect::changes_state},
};

void userquota_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}


}  // namespace

constinit const Sphere pvf_userquota_sphere = {
    .name = "pvf_userquota_sphere",
    .area = "userquota",
    .allocate = allocate_instance<UserQuotaData>,
    .release = release_instance<UserQuotaData>,
    .operations = kUserQuotaOperations,
    .precheck = userquota_precheck,
    .read_identity = read_volume_and_guid,
    .operation_failure = "Failed to extract/convert 'operation. Retry.'",
    .complete = userquota_work_complete_ext,
    .failure_keys = userquota_failure_keys,
    .unknown_operation = "A request has been received for an unknown user quota operation.",
    .identity = kUserQuotaIdentity,
    .failures = kUserQuotaFailures,
    .failure_fields = kUserQuotaFailureKeys,
};
