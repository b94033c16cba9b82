#include "fs_frame.h"

#include <strings.h>

#include <span>

#include "convert.h"

#include "json.h"
#include "keys.h"
#include "log.h"
#include "platform/vru.h"
#include "text.h"

namespace {

constexpr size_t kNameSpaceSize = 16;

constexpr NamedValue kNameSpaces[] = {
    {ZNS_UTF8 | ZNS_LONG, "long"},
    {ZNS_UTF8 | ZNS_DOS, "dos"},
    {ZNS_UTF8 | ZNS_MAC, "mac"},
    {ZNS_UTF8 | ZNS_UNIX, "unix"},
};

int32_t set_name(Name* out, const char* fdn, const char* object_class) {
  out->fdn.reset(strdup(fdn));
  copy_text(out->object_class, object_class);
  return out->fdn ? 0 : VRA_ERR_NO_MEMORY;
}

// A found user: the library's FDN (taken over) and object class.
int32_t take_name(Name* out, vru_user_record& user) {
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
  if (get_at<uint16_t>(guid, 6) == 0) {
    const char* name = same_guid(guid, zSUPERVISOR_USERID) ? "[Supervisor]"
                       : same_guid(guid, zANYONE_USERID)   ? FF_PUBLIC_TRUSTEE
                                                           : FF_UNKNOWN_USER;
    return set_name(out, name, "user");
  }
  vru_user_record user = {};
  const int32_t rc = vrulib_get_userinfo_from_guid_v2(guid, VRU_LOOKUP_BY_GUID, &user);
  Owned<char> unused(user.name);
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
  if (rc != VRU_ERR_NO_SUCH_USER && rc != VRU_ERR_SID_UNRESOLVED) return rc;
  char text[VRU_SID_STRING_SIZE] = {};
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
  if (rc == 0) return 0;
  const NamedValue* row = find_named_value(kNameSpaces, text);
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
  const bool by_sid = held_by_sid(record, who);
  const int32_t rc = get_fdn(record + who.guid_at, record + who.sid_at, by_sid, out);
  if (rc == 0) return true;
  record_failure_as(d, log_format, rc, by_sid ? who.by_sid_row : who.by_guid_row, path, "%s",
                    by_sid ? who.by_sid : who.by_guid);
  return false;
}

int read_name_list(napi_env env, napi_value object, InstanceData* d, const char* key, const NameList& list,
                   uint64_t* bits, char* last) {
  napi_value array;
  uint32_t length = 0;
  if (read_request_array(env, object, d, key, Presence::required, list.texts, &array, &length) < 0) return -1;
  return read_array_elements(env, d, key, array, length, list.texts, [&](uint32_t, napi_value element) {
    char text[FF_LIST_TEXT_SIZE];
    size_t text_length = 0;
    if (get_named_value_to_string_ext(env, element, key, text, sizeof text, &text_length) != 0)
      return refuse(d, ff_unreadable_values, key);
    if (last != nullptr) copy_text(last, FF_LIST_TEXT_SIZE, text);
    const NamedValue* row = find_named_value(list.table, text);
    if (row == nullptr) return refuse(d, list.unknown, key);
    *bits |= row->value;
    return 0;
  });
}
