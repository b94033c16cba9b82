/*
 * Reads the parts of a request shared by the add-on's operations, names identities and reads lists
 * of names into bit masks. Each reader either fills its output and returns 0, or records the
 * failure through ff_refuse, which logs the description and returns -1. The nameSpace word is
 * matched case-insensitively against a four-row table; if it is absent, long names apply. get_fdn
 * sends a GUID or a SID to the identity library, except for fixed identities, and hands the name's
 * ownership to a Name. read_name_list reads the array with read_array, then ORs each element's
 * catalogue bit into the caller's mask.
 */
#include "fsframe.h"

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

struct NameSpace {
  uint32_t value;
  const char* name;
};

// Each row also carries ZNS_UTF8, so every accepted name space asks for UTF-8 names.
constexpr NameSpace kNameSpaces[] = {
    {ZNS_UTF8 | ZNS_LONG, "long"}, {ZNS_UTF8 | ZNS_DOS, "dos"}, {ZNS_UTF8 | ZNS_MAC, "mac"}, {ZNS_UTF8 | ZNS_UNIX, "unix"},
};

// strdup copies fdn, and the object class is written even when the copy fails; the caller learns
// of that only from VRA_ERR_NO_MEMORY.
int32_t set_name(Name* out, const char* fdn, const char* object_class) {
  out->fdn.reset(strdup(fdn));
  copy_text(out->object_class, object_class);
  return out->fdn ? 0 : VRA_ERR_NO_MEMORY;
}

// A found user: the library's FDN (taken over) and object class.
int32_t take_name(Name* out, vru_user_record& user) {
  // Nulling user.name passes the string's ownership to out, so it is freed once, by out->fdn.
  out->fdn.reset(user.name);
  user.name = nullptr;
  if (!out->fdn) return VRA_ERR_NO_MEMORY;
  // The class is cut to 64 bytes and terminated, whether or not the library's field is terminated.
  const size_t n = strnlen(user.object_class, FF_OBJECT_CLASS_SIZE - 1);
  memcpy(out->object_class, user.object_class, n);
  out->object_class[n] = '\0';
  return 0;
}

bool same_guid(const uint8_t* guid, const GUID_t& fixed) { return memcmp(guid, &fixed, sizeof fixed) == 0; }

// A GUID whose 16-bit word at byte 6 is zero is one of the fixed identities.
int32_t get_fdn_by_guid(const uint8_t* guid, Name* out) {
  // With a zero word, the Supervisor GUID gives "[Supervisor]", the anyone GUID gives "[Public]"
  // and any other GUID gives "[Unknown user]", all with class "user".
  if (get_at<uint16_t>(guid, 6) == 0) {
    const char* name = same_guid(guid, zSUPERVISOR_USERID) ? "[Supervisor]"
                       : same_guid(guid, zANYONE_USERID)   ? FF_PUBLIC_TRUSTEE
                                                           : FF_UNKNOWN_USER;
    return set_name(out, name, "user");
  }
  vru_user_record user = {};
  const int32_t rc = vrulib_get_userinfo_from_guid_v2(guid, VRU_LOOKUP_BY_GUID, &user);
  // Frees any name the library set on every failure return; it is released only when take_name
  // takes the name over.
  Owned<char> unused(user.name);
  // A GUID the library does not know is a success, named "[Unknown user]" with class "unknown".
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
  // Both not-found codes first check for S-1-1-0, in any case, which is named "Everyone" even
  // though the library has no user for it.
  if (rc != VRU_ERR_NO_SUCH_USER && rc != VRU_ERR_SID_UNRESOLVED) return rc;
  char text[VRU_SID_STRING_SIZE] = {};
  if (vrulib_sid_to_string(sid, text) == 0 && strcasecmp(text, FF_EVERYONE_SID) == 0)
    return set_name(out, FF_EVERYONE, "user");
  // An unresolved SID other than Everyone keeps the library's code; a SID of no user becomes
  // "[Unknown user]".
  if (rc == VRU_ERR_SID_UNRESOLVED) return rc;
  return set_name(out, FF_UNKNOWN_USER, "unknown");
}

}  // namespace

int ff_refuse(InstanceData* d, int code, int index, const char* args, const char* format, const char* key) {
  set_failure(d, code, index, args, format, key);
  VRA_LOG_ERROR("%s", d->description);
  return -1;
}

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
  // A result of 0 means the key is absent, so the long-name default set above stands.
  if (rc == 0) return 0;
  for (const NameSpace& row : kNameSpaces)
    if (strcasecmp(row.name, text) == 0) {
      *name_space = row.value;
      return 0;
    }
  // Any word other than long, dos, mac or unix is refused rather than falling back to the default.
  return ff_refuse(d, FF_ERR_NAME_SPACE, 2, ns_key, "%s", "Invalid namespace specified");
}

int32_t get_fdn(const uint8_t* guid, const uint8_t* sid, bool by_sid, Name* out) {
  return by_sid ? get_fdn_by_sid(sid, out) : get_fdn_by_guid(guid, out);
}

const NamedBit* find_name(std::span<const NamedBit> table, const char* name) {
  for (const NamedBit& row : table)
    if (strcasecmp(row.name, name) == 0) return &row;
  return nullptr;
}

int read_array(napi_env env, napi_value object, InstanceData* d, const char* key, int length_index, napi_value* array,
               uint32_t* length) {
  if (!validate_key(env, object, key, false))
    return ff_refuse(d, VRA_ERR_MISSING, 4, key, ff_reader_texts.missing, key);
  if (napi_get_named_property(env, object, key, array) != napi_ok) {
    clear_pending_exception(env);
    return ff_refuse(d, VRA_ERR_FETCH, 2, key, ff_reader_texts.unreadable, key);
  }
  if (napi_get_array_length(env, *array, length) != napi_ok) {
    clear_pending_exception(env);
    return ff_refuse(d, FF_ERR_ARRAY_LENGTH, length_index, key, "Failed to get array length of %s list", key);
  }
  return 0;
}

int read_name_list(napi_env env, napi_value object, InstanceData* d, const char* key, const NameList& list,
                   uint64_t* bits, char* last) {
  napi_value array;
  uint32_t length = 0;
  if (read_array(env, object, d, key, list.length_index, &array, &length) != 0) return -1;
  for (uint32_t i = 0; i < length; ++i) {
    napi_value element;
    if (napi_get_element(env, array, i, &element) != napi_ok) {
      clear_pending_exception(env);
      return ff_refuse(d, FF_ERR_ELEMENT, list.element_index, key, "Failed to get an element from %s list", key);
    }
    char text[FF_LIST_TEXT_SIZE];
    size_t text_length = 0;
    if (get_named_value_to_string_ext(env, element, key, text, sizeof text, &text_length) != 0)
      return ff_refuse(d, VRA_ERR_STRING, 2, key, "Failed to convert/extract %s values", key);
    // The name is copied before the lookup, so after an unknown-name refusal, last holds the
    // rejected name.
    if (last != nullptr) copy_text(last, FF_LIST_TEXT_SIZE, text);
    const NamedBit* row = find_name(list.table, text);
    // The first unknown name stops the list; bits from earlier names are already ORed into *bits.
    if (row == nullptr) return ff_refuse(d, list.unknown_code, list.unknown_index, key, "%s", list.unknown_text);
    *bits |= row->bit;
  }
  return 0;
}
