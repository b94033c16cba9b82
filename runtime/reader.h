// The input-reader convention shared by every sphere: test the key's
// presence, read it with the reader that fits its type, and on failure record
// code, catalogue row, args and description in the instance data:
//   absent and required  -> 40016, row 4, "Data received does not contain %s"
//                           (args the key, unless the wording leaves it out)
//   present, read failed -> reader's code, row 2, "Failed to extract/convert %s"
// A sphere whose answers word these two descriptions its own way passes its
// ReaderTexts; codes, rows and args stay the same.
#pragma once

#include <cstdint>
#include <type_traits>

#include "json.h"
#include "log.h"
#include "sphere.h"

enum class Presence {
  required,
  optional,
  optional_logged,  // optional, and its absence is logged
  unchecked,        // read without a presence test: an absent key fails as its reader does
};

// The descriptions of the two failures; each "%s" is the key. A wording that
// names the key itself may leave it out of args when the key is missing.
struct ReaderTexts {
  const char* missing;
  const char* unreadable;
  bool missing_args = true;
};
inline constexpr ReaderTexts kReaderTexts = {"Data received does not contain %s", "Failed to extract/convert %s"};

// Returns 1 when the key was read, 0 when an optional key is absent (the
// field keeps its default), -1 on failure. read() returns a reader code.
template <class Read>
int read_request_key(napi_env env, napi_value request, InstanceData* data, const char* key, Presence presence,
                     Read read, const ReaderTexts& texts = kReaderTexts) {
  if (presence != Presence::unchecked && !validate_key(env, request, key, presence == Presence::optional_logged)) {
    if (presence != Presence::required) return 0;
    set_failure(data, VRA_ERR_MISSING, 4, texts.missing_args ? key : "", texts.missing, key);
    VRA_LOG_ERROR("%s", data->description);
    return -1;
  }
  if (int rc = read()) {
    set_failure(data, rc, 2, key, texts.unreadable, key);
    VRA_LOG_ERROR("%s", data->description);
    return -1;
  }
  return 1;
}

// How the selected operation reads its typed keys: strictly when it changes
// state, leniently otherwise (a listing given `"bootDevice": "true"` still
// answers).
inline Strictness strictness_of(const InstanceData* data) {
  return data->row != nullptr && data->row->effect == Effect::changes_state ? Strictness::strict
                                                                            : Strictness::lenient;
}

// A boolean or number key by the convention, with the operation's strictness
// (and the sphere's wording, if it has its own). Returns as read_request_key.
template <class T>
int read_typed_key(napi_env env, napi_value request, InstanceData* data, const char* key, Presence presence, T* out,
                   const ReaderTexts& texts = kReaderTexts) {
  const Strictness strictness = strictness_of(data);
  return read_request_key(env, request, data, key, presence, [&] {
    if constexpr (std::is_same_v<T, bool>) return get_named_property_to_bool(env, request, key, out, strictness);
    else if constexpr (std::is_same_v<T, uint32_t>) return get_named_property_to_uint32(env, request, key, out, strictness);
    else if constexpr (std::is_same_v<T, int32_t>) return get_named_property_to_int32(env, request, key, out, strictness);
    else if constexpr (std::is_same_v<T, int64_t>) return get_named_property_to_int64(env, request, key, out, strictness);
    else if constexpr (std::is_same_v<T, uint64_t>) return get_named_property_to_uint64(env, request, key, out, strictness);
    else static_assert(sizeof(T) == 0, "no reader for this type");
  }, texts);
}

// A name for a fixed-size field by the convention: a name that does not fit
// is refused (40004, row 2, the key as args), never cut.
inline int read_name_key(napi_env env, napi_value request, InstanceData* data, const char* key, Presence presence,
                         char* field, size_t size, const ReaderTexts& texts = kReaderTexts) {
  return read_request_key(
      env, request, data, key, presence, [&] { return get_named_property_to_name(env, request, key, field, size); },
      texts);
}
