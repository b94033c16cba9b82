/*
 * Establishes who a request comes from and what the worker thread may do for it. The identity
 * readers copy the guid, dn or auth token from the JavaScript request into fixed buffers, and
 * read_identity_key adds the catalogue row and the key to the instance data when a reader fails.
 * On the worker thread, get_uidmap or get_uidmap_by_dn turns the caller into a user id and a
 * supervisor flag. authorise then requires the flag and switches the thread's file-system ids to
 * root through an FsUidScope, whose destructor puts the previous ids back. Each failure path
 * writes the description, logs it and sets *error before returning -1.
 */
#include "identity.h"

#include <pwd.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "binding.h"
#include "catalogue.h"
#include "convert.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "platform/vru.h"
#include "probes.h"
#include "text.h"

namespace {

// Each description written here is bounded to 128 bytes, the size given for description buffers.
constexpr size_t kDescriptionBound = 128;
// The number of entries allocated for the first security-equivalence lookup by name.
constexpr uint32_t kSevListCapacity = 20;

int read_identity_string(napi_env env, napi_value request, const char* key, char* buffer, size_t size,
                         bool log_absent, char* description, int* error) {
  // A missing key gets VRA_ERR_MISSING, while a key that is present but cannot be converted keeps
  // the converter's own code; only the auth token asks for an absent key to be logged.
  if (!validate_key(env, request, key, log_absent)) {
    format_text(description, kDescriptionBound, "Data received does not contain %s", key);
    *error = VRA_ERR_MISSING;
  } else if (int rc = get_named_property_to_string(env, request, key, buffer, size)) {
    format_text(description, kDescriptionBound, "Failed to extract/convert %s", key);
    *error = rc;
  } else {
    return 0;
  }
  VRA_LOG_ERROR("%s", description);
  return -1;
}

// This is the shared failure tail: the text becomes the description and is logged, and code
// becomes *error; returning -1 lets callers return its result directly.
int fail(char* description, int* error, int code, const char* text) {
  format_text(description, kDescriptionBound, "%s", text);
  VRA_LOG_ERROR("%s", description);
  *error = code;
  return -1;
}

// The supervisor flag from the security equivalence of a directory user,
// looked up by name; the list grows once when the library asks for more.
int supervisor_from_name(const char* name, int32_t* supervisor, char* description, int* error) {
  uint32_t count = kSevListCapacity;
  Owned<uint8_t> list(static_cast<uint8_t*>(calloc(count, VRU_SEV_ENTRY_SIZE)));
  if (!list) return fail(description, error, VRA_ERR_NO_MEMORY, "Failed to allocate memory to get sev list");
  // Each UTF-8 byte yields at most one UTF-16 unit, so 2 * length + 2 units always fit with the
  // terminator: "abc" needs 4 units and gets 8.
  const size_t units = 2 * strlen(name) + 2;
  Owned<uint16_t> wide(static_cast<uint16_t*>(calloc(units, sizeof(uint16_t))));
  if (!wide) return fail(description, error, VRA_ERR_NO_MEMORY, "Failed to allocate memory for storing unicode name");
  if (convert_utf8_to_unicode(name, wide.get(), units * sizeof(uint16_t)) < 0)
    return fail(description, error, VRA_ERR_UTF16, "Unicode conversion failed for user info");
  int32_t rc = vrulib_get_sevlist_from_name(wide.get(), &count, list.get(), supervisor);
  // On VRU_ERR_BUFFER_TOO_SMALL the list is allocated again for the count the call left behind (at
  // least one entry) and the lookup is tried once more; any other code, or a second failure,
  // becomes *error.
  if (rc != 0) {
    VRA_LOG_ERROR("%d", rc);
    if (rc == VRU_ERR_BUFFER_TOO_SMALL) {
      list.reset(static_cast<uint8_t*>(calloc(count ? count : 1, VRU_SEV_ENTRY_SIZE)));
      if (!list) return fail(description, error, VRA_ERR_NO_MEMORY, "Failed to allocate memory to get sev list");
      rc = vrulib_get_sevlist_from_name(wide.get(), &count, list.get(), supervisor);
    }
    if (rc != 0) return fail(description, error, rc, "Failed to get sevlist for the user");
  }
  return 0;
}

// Steps shared by both lookups once the user is known: the supervisor flag
// from the volume manager when it can answer, else from the identity library.
int supervisor_of(const char* name, int32_t user_type, const uint8_t* sid, uint32_t uid, int32_t* supervisor,
                  char* description, int* error) {
  // The bound flag first: it is free, while the service probe may have to
  // start a process.
  if (is_hrpt_loaded.load(std::memory_order_acquire) != 0 && HRPT_GetUserSupervisorPrivilegeData != nullptr &&
      is_pvf_service_active() == 0) {
    int32_t privilege = 0;
    // When the volume manager is loaded, bound and its service is active, its answer is used, and
    // a failure there is returned without falling back to the identity library.
    if (int32_t rc = HRPT_GetUserSupervisorPrivilegeData(&uid, &privilege)) {
      format_text(description, kDescriptionBound, "Failed to get logged in user info");
      VRA_LOG_ERROR("%s due to error %d", description, rc);
      *error = rc;
      return -1;
    }
    *supervisor = privilege;
  } else if (user_type == VRU_USER_DIRECTORY) {
    // A directory user is looked up again by name to get the flag.
    if (supervisor_from_name(name, supervisor, description, error) != 0) return -1;
  } else {
    // Any other user type is looked up by its SID; the library allocates the list, and only the
    // supervisor flag is kept.
    uint32_t count = 0;
    uint8_t* raw = nullptr;
    int32_t rc = vrulib_get_sevlist_from_sid(sid, &count, &raw, supervisor);
    Owned<uint8_t> list(raw);
    if (rc != 0) return fail(description, error, rc, "Failed to get sevlist for the AD user");
  }
  VRA_LOG_INFO("User: %s Supervisor: %d", name, *supervisor);
  return 0;
}

int authorise(int lookup, int32_t supervisor, FsUidScope& scope, char* description, int* error) {
  // A failed lookup has already written the description and *error, so they are passed on
  // unchanged.
  if (lookup != 0) return -1;
  // A zero flag refuses the request with 40031 before any id is switched.
  if (supervisor == 0) return fail(description, error, VRA_ERR_NOT_SUPERVISOR, "Logged in user has insufficient privilege");
  VRA_LOG_INFO("Logged in user has supervisor rights");
  if (set_fs_uid_to_root(scope) != 0)
    return fail(description, error, VRA_ERR_NOT_SUPERVISOR, "Failed to switch the file-system user id to root");
  return 0;
}

}  // namespace

int get_guid_data(napi_env env, napi_value request, char* guid, char* description, int* error) {
  return read_identity_string(env, request, comn_keys[comn_key::guid], guid, VRA_GUID_TEXT_SIZE, false, description,
                              error);
}

int get_dn_data(napi_env env, napi_value request, char* dn, char* description, int* error) {
  return read_identity_string(env, request, comn_keys[comn_key::dn], dn, VRA_DN_SIZE, false, description, error);
}

int get_authToken_data(napi_env env, napi_value request, char* token, char* description, int* error) {
  return read_identity_string(env, request, comn_keys[comn_key::authToken], token, VRA_AUTH_TOKEN_SIZE, true,
                              description, error);
}

int read_identity_key(napi_env env, napi_value request, InstanceData* data, IdentityReader reader, const char* key,
                      char* field) {
  // On failure the reader's description and code are kept, the row becomes the extract/convert
  // one, and the key is copied into args with a 64-byte bound.
  if (reader(env, request, field, data->description, &data->error_code) == 0) return 0;
  data->error_index = cat::failed_to_extract_convert;
  copy_text(data->args, 64, key);
  return -1;
}

int read_identity_key_as(napi_env env, napi_value request, InstanceData* data, IdentityReader reader, const char* key,
                         char* field, const char* format) {
  if (read_identity_key(env, request, data, reader, key, field) == 0) return 0;
  // The failure is set again with the reader's code and row, with its text made from format and
  // the key.
  set_failure(data, data->error_code, data->error_index, key, format, key);
  return -1;
}

int get_uidmap(const char* guid_text, int32_t* supervisor, uint32_t* uid, char* description, int* error) {
  uint8_t guid[VRU_GUID_SIZE] = {};
  // The GUID text must parse before any lookup; if it does not, the error is 40024.
  if (vrulib_string_to_guid(guid_text, guid) != 0)
    return fail(description, error, VRA_ERR_GUID, "Failed to get guid for the user");
  int32_t user_type = 0, reserved = 0;
  uint8_t sid[VRU_SID_SIZE] = {};
  char* raw_name = nullptr;
  int32_t rc = vrulib_get_userinfo_from_guid(guid, &user_type, sid, uid, &reserved, &raw_name);
  Owned<char> name(raw_name);
  if (rc != 0) {
    VRA_LOG_ERROR("Guid based look up has failed with %d", rc);
    return fail(description, error, rc, "Failed to get logged in user info");
  }
  // A null name from a successful lookup is passed on as an empty string, which is used for the
  // log line and for a lookup by name.
  return supervisor_of(name ? name.get() : "", user_type, sid, *uid, supervisor, description, error);
}

int get_uidmap_by_dn(const char* dn, int32_t* supervisor, uint32_t* uid, char* description, int* error) {
  int32_t user_type = 0, reserved = 0;
  uint8_t guid[VRU_GUID_SIZE] = {};
  uint8_t sid[VRU_SID_SIZE] = {};
  int32_t rc = vrulib_get_userinfo_from_name(dn, &user_type, guid, sid, uid, &reserved);
  if (rc != 0) {
    VRA_LOG_ERROR("Name based look up has failed with %d", rc);
    return fail(description, error, rc, "Failed to get logged in user info");
  }
  return supervisor_of(dn, user_type, sid, *uid, supervisor, description, error);
}

int FsUidScope::enter(uid_t uid, gid_t gid) {
  // Restoring first means a second enter on the same scope saves the original ids, not the ones
  // the first enter set.
  restore();
  // setfsuid and setfsgid answer the previous value whether or not they
  // changed anything: ask again (an invalid id changes nothing) to see what
  // is in force. The group goes first and comes back last.
  const gid_t previous_gid = static_cast<gid_t>(setfsgid(gid));
  if (static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))) != gid) {
    // The group goes back so that a failed enter leaves nothing changed.
    setfsgid(previous_gid);
    VRA_LOG_ERROR("Failed to switch the file-system group id to %u", gid);
    return -1;
  }
  const uid_t previous_uid = static_cast<uid_t>(setfsuid(uid));
  if (static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) != uid) {
    // Both ids go back, the user first, in the reverse of the switch order.
    setfsuid(previous_uid);
    setfsgid(previous_gid);
    VRA_LOG_ERROR("Failed to switch the file-system user id to %u", uid);
    return -1;
  }
  previous_uid_ = previous_uid;
  previous_gid_ = previous_gid;
  // When both ids already had the requested values, the scope is not marked active, so restore
  // changes nothing.
  active_ = previous_uid != uid || previous_gid != gid;
  return 0;
}

void FsUidScope::restore() {
  if (!active_) return;
  setfsuid(previous_uid_);
  setfsgid(previous_gid_);
  active_ = false;
}

gid_t primary_group_of(uid_t uid) {
  constexpr gid_t kOverflowGroup = 65534;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system states no bound, so a 16384-byte buffer is used instead.
  if (size <= 0) size = 16384;
  Owned<char> buffer(static_cast<char*>(malloc(static_cast<size_t>(size))));
  // The overflow group is also the answer when the buffer cannot be allocated or getpwuid_r fails.
  if (!buffer) return kOverflowGroup;
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.get(), static_cast<size_t>(size), &found) != 0 || found == nullptr)
    return kOverflowGroup;
  return found->pw_gid;
}

// Group 0 is set together with user 0.
int set_fs_uid_to_root(FsUidScope& scope) { return scope.enter(0, 0); }

// The user's primary group, not root's, goes with the user id.
int set_fs_uid_to_user(FsUidScope& scope, uid_t uid) { return scope.enter(uid, primary_group_of(uid)); }

int set_uid_for_storage_operations(const char* guid, FsUidScope& scope, char* description, int* error) {
  int32_t supervisor = 0;
  uint32_t uid = 0;
  // The lookup's result goes to authorise, which returns -1 at once when the lookup failed.
  const int lookup = get_uidmap(guid, &supervisor, &uid, description, error);
  return authorise(lookup, supervisor, scope, description, error);
}

int set_uid_for_storage_operations_by_dn(const char* dn, FsUidScope& scope, char* description, int* error) {
  int32_t supervisor = 0;
  uint32_t uid = 0;
  const int lookup = get_uidmap_by_dn(dn, &supervisor, &uid, description, error);
  return authorise(lookup, supervisor, scope, description, error);
}
