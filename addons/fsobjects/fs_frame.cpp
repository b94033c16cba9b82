/*
 * Helpers the fsobjects spheres share. They read a request's path, name space and counts; name an
 * identity an information record holds, through the identity library; and find the local folder a
 * volume path names, through the mount table. They also look up the caller and switch the thread's
 * file-system user. Request and folder helpers record their failure on the InstanceData and return
 * -1 or false. The naming functions return the identity library's code, which name_record_identity
 * records under the row of the identity's form.
 */
#include "fs_frame.h"

#include <mntent.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "convert.h"

#include "json.h"
#include "keys.h"
#include "log.h"
#include "platform/vru.h"
#include "text.h"

namespace {

constexpr size_t kNameSpaceSize = 16;

int32_t set_name(Name* out, const char* fdn, const char* object_class) {
  out->fdn.reset(strdup(fdn));
  copy_text(out->object_class, object_class);
  // The object class is copied even when strdup fails, so a VRA_ERR_NO_MEMORY result still leaves
  // out->object_class set.
  return out->fdn ? 0 : VRA_ERR_NO_MEMORY;
}

// A found user: the library's FDN (taken over) and object class.
int32_t take_name(Name* out, vru_user_record& user) {
  // The name is taken over and user.name cleared, so the record no longer owns it. The object
  // class is cut to 64 bytes and terminated, whatever the library wrote.
  out->fdn.reset(user.name);
  user.name = nullptr;
  if (!out->fdn) return VRA_ERR_NO_MEMORY;
  const size_t n = strnlen(user.object_class, FF_OBJECT_CLASS_SIZE - 1);
  memcpy(out->object_class, user.object_class, n);
  out->object_class[n] = '\0';
  return 0;
}

bool same_guid(const uint8_t* guid, const GUID_t& fixed) { return memcmp(guid, &fixed, sizeof fixed) == 0; }

// A GUID whose 16-bit word at byte 6 is zero is one of the fixed identities.
int32_t get_fdn_by_guid(const uint8_t* guid, Name* out) {
  // get_at reads the word by memcpy, so the GUID needs no alignment. A fixed GUID other than the
  // supervisor or anyone becomes "[Unknown user]", and all three are given the class "user".
  if (get_at<uint16_t>(guid, 6) == 0) {
    const char* name = same_guid(guid, zSUPERVISOR_USERID) ? "[Supervisor]"
                       : same_guid(guid, zANYONE_USERID)   ? FF_PUBLIC_TRUSTEE
                                                           : FF_UNKNOWN_USER;
    return set_name(out, name, "user");
  }
  vru_user_record user = {};
  const int32_t rc = vrulib_get_userinfo_from_guid_v2(guid, VRU_LOOKUP_BY_GUID, &user);
  // unused frees any name the library left when an error code is returned; on success it lets go
  // so take_name owns the name.
  Owned<char> unused(user.name);
  // A user the library does not know is named "[Unknown user]" with class "unknown" instead of
  // failing.
  if (rc == VRU_ERR_NO_SUCH_USER) return set_name(out, FF_UNKNOWN_USER, "unknown");
  if (rc != 0) return rc;
  unused.release();
  return take_name(out, user);
}

int32_t get_fdn_by_sid(const uint8_t* sid, Name* out) {
  vru_user_record user = {};
  const int32_t rc = vrulib_get_userinfo_from_sid_v2(sid, &user);
  Owned<char> unused(user.name);
  if (rc == 0) {
    unused.release();
    return take_name(out, user);
  }
  // Only "no such user" and "SID unresolved" go on to the Everyone check; any other library code
  // is returned unchanged.
  if (rc != VRU_ERR_NO_SUCH_USER && rc != VRU_ERR_SID_UNRESOLVED) return rc;
  char text[VRU_SID_STRING_SIZE] = {};
  // The SID's text is compared without case to "S-1-1-0". After that, an unresolved SID fails with
  // its code, while an unknown user is named "[Unknown user]".
  if (vrulib_sid_to_string(sid, text) == 0 && strcasecmp(text, FF_EVERYONE_SID) == 0)
    return set_name(out, FF_EVERYONE, "user");
  if (rc == VRU_ERR_SID_UNRESOLVED) return rc;
  return set_name(out, FF_UNKNOWN_USER, "unknown");
}

}  // namespace

int ff_read_path_and_name_space(napi_env env, napi_value request, InstanceData* d, char* path, uint32_t* name_space) {
  const char* path_key = comn_keys[comn_key::path];
  if (read_name_key(env, request, d, path_key, Presence::required, path, FF_PATH_SIZE, ff_reader_texts) < 0) return -1;
  return ff_read_name_space(env, request, d, name_space);
}

int ff_read_name_space(napi_env env, napi_value request, InstanceData* d, uint32_t* name_space) {
  *name_space = ZNS_UTF8 | ZNS_LONG;
  const char* ns_key = comn_keys[comn_key::nameSpace];
  char text[kNameSpaceSize];
  const int rc = read_name_key(env, request, d, ns_key, Presence::optional, text, sizeof text, ff_reader_texts);
  if (rc < 0) return -1;
  // A result of 0 means the key was absent, so the default written above stands.
  if (rc == 0) return 0;
  const NamedValue* row = find_named_value(ff_name_spaces, text);
  // An unlisted name space is refused with FF_ERR_NAME_SPACE and *name_space keeps the default.
  if (row == nullptr)
    return record_failure(d, FF_ERR_NAME_SPACE, cat::failed_to_extract_convert, ns_key, "Invalid namespace specified");
  *name_space = static_cast<uint32_t>(row->value);
  return 0;
}

int ff_read_count(napi_env env, napi_value request, InstanceData* d, const char* key, Presence presence,
                  uint32_t* out) {
  const int rc = read_request_key(
      env, request, d, key, presence,
      [&] { return get_named_property_to_uint32(env, request, key, out, Strictness::strict); }, ff_reader_texts);
  return rc < 0 ? -1 : 0;
}

int32_t get_fdn(const uint8_t* guid, const uint8_t* sid, bool by_sid, Name* out) {
  return by_sid ? get_fdn_by_sid(sid, out) : get_fdn_by_guid(guid, out);
}

bool name_record_identity(InstanceData* d, const uint8_t* record, const RecordIdentity& who, const char* path,
                          const char* log_format, Name* out) {
  // The form bit picks both the lookup (SID or GUID) and the catalogue row and description
  // recorded when it fails.
  const bool by_sid = held_by_sid(record, who);
  const int32_t rc = get_fdn(record + who.guid_at, record + who.sid_at, by_sid, out);
  if (rc == 0) return true;
  record_failure_as(d, log_format, rc, by_sid ? who.by_sid_row : who.by_guid_row, path, "%s",
                    by_sid ? who.by_sid : who.by_guid);
  return false;
}

// ---- the caller and the local folder ---------------------------------------------

namespace {

constexpr const char* kMountTable = "/etc/mtab";
constexpr size_t kMountLineSize = 4096;

// The mount folder of a volume, from the mount table: the first entry whose
// device is the volume's name (in any case) and that names its folder and
// options. 0 with *mount_dir, or -1 after recording the failure.
int get_volume_mount_path_from_name(InstanceData* d, const char* volume, Owned<char>* mount_dir) {
  FILE* table = setmntent(kMountTable, "r");
  // The failure code is errno from setmntent.
  if (table == nullptr)
    return record_failure_as(d, ff_failure_log, errno, cat::failed_to_open, kMountTable, "Failed to open file: %s",
                             kMountTable);
  // getmntent_r stores the entry's strings in this buffer. If malloc fails, the loop never runs
  // and the memory failure is recorded after the table is closed.
  Owned<char> line(static_cast<char*>(malloc(kMountLineSize)));
  struct mntent entry;
  bool found = false;
  while (line && getmntent_r(table, &entry, line.get(), kMountLineSize) != nullptr) {
    // Entries lacking a device, folder or options are skipped instead of matched.
    if (entry.mnt_fsname == nullptr || entry.mnt_dir == nullptr || entry.mnt_opts == nullptr) continue;
    if (strcasecmp(entry.mnt_fsname, volume) != 0) continue;
    mount_dir->reset(strdup(entry.mnt_dir));
    found = true;
    break;
  }
  endmntent(table);
  // The memory failure covers both a missing line buffer and a failed strdup of the found folder.
  if (!line || (found && !*mount_dir))
    return record_failure_as(d, ff_failure_log, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                             "Failed to allocate memory to store volume path: %s", volume);
  if (found) return 0;
  return record_failure_as(d, ff_failure_log, FF_ERR_NO_VOLUME, cat::volume_not_found_in_mtab, "", "%s",
                           "No volume exists with the specified name in mounted entries list");
}

}  // namespace

// The request's path is a volume name, ':' and a folder in that volume. The
// local folder is the volume's mount folder and that folder, joined by one
// '/' with every '\' turned into '/'; a ".." part, which would climb out of
// the volume, is refused.
bool valid_browse_path(const char* path) {
  const char* colon = strchr(path, ':');
  if (colon == nullptr) return false;
  // Splits the part after ':' at every '/' or '\'. Only a part of exactly "..", as in
  // "vol:a\..\b", is refused; "..." and "..x" pass. The volume name itself is not checked here.
  for (const char* part = colon + 1; *part != '\0';) {
    const size_t n = strcspn(part, "/\\");
    if (n == 2 && part[0] == '.' && part[1] == '.') return false;
    part += n;
    if (*part != '\0') ++part;
  }
  return true;
}

bool local_folder(InstanceData* d, const char* path, std::string* out) {
  const char* colon = strchr(path, ':');
  // Requires a ':' in path, as valid_browse_path checks.
  const std::string volume(path, static_cast<size_t>(colon - path));
  Owned<char> mount_dir;
  if (get_volume_mount_path_from_name(d, volume.c_str(), &mount_dir) != 0) return false;
  std::string rest(colon + 1);
  for (char& c : rest)
    if (c == '\\') c = '/';
  // For example, mount "/mnt/vol/" and path "vol:\docs\" give rest "/docs/" and skip 1. The folder
  // becomes "/mnt/vol", then "/mnt/vol/docs/" after the append, and "/mnt/vol/docs" once the
  // trailing '/' is stripped.
  size_t skip = 0;
  while (skip < rest.size() && rest[skip] == '/') ++skip;
  *out = mount_dir.get();
  while (!out->empty() && out->back() == '/') out->pop_back();
  // A rest that is empty or only slashes leaves the mount folder alone, without its trailing '/'.
  if (skip < rest.size()) out->append("/").append(rest, skip);
  while (out->size() > 1 && out->back() == '/') out->pop_back();
  return true;
}

bool find_caller(InstanceData* d, const char* dn, uint32_t* uid) {
  int32_t supervisor = 0;
  int error = 0;
  char ignored[129];
  // Only uid is kept from the lookup. On failure its error value is recorded as the code.
  if (get_uidmap_by_dn(dn, &supervisor, uid, ignored, &error) == 0) return true;
  record_failure_as(d, ff_failure_log, error, cat::failed_to_validate_credentials_or_authorize_user, d->operation_name,
                    "Failed to validate user DN for '%s'", d->operation_name);
  return false;
}

bool work_as_caller(InstanceData* d, FsUidScope& fsuid, uint32_t uid) {
  // The switch returns no code of its own, so -1 is recorded.
  if (set_fs_uid_to_user(fsuid, uid) == 0) return true;
  record_failure_as(d, ff_failure_log, -1, cat::failed_to_validate_credentials_or_authorize_user, d->operation_name,
                    "Failed to switch the file-system user for '%s'", d->operation_name);
  return false;
}
