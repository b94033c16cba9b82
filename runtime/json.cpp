/*
 * Moves values between JS objects and C storage through Node-API. Readers fetch a named property,
 * check its type and convert it into the caller's storage, returning 0 or a reader code. Writers
 * build a JS value and define it on an object or set it as an array element, logging and returning
 * on failure. Every property reader goes through fetch, which refuses a non-object holder and
 * clears any exception raised on the way. Strings then pass through refuse_inner_nul, while
 * numbers and booleans pass through read_scalar, whose Strictness decides whether a wrong type is
 * ignored or refused.
 */
#include "json.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log.h"
#include "text.h"

namespace {

// The bound add_string_to_array_ext passes to format_text for the caller's message buffer.
constexpr size_t kMessageBound = 128;

// napi_typeof fills type only on success, so the status is checked before type is read.
bool is_object(napi_env env, napi_value value, napi_status* status) {
  napi_valuetype type;
  *status = napi_typeof(env, value, &type);
  if (*status != napi_ok) return false;
  // Functions count as objects since properties can be read from them; any other type, null
  // included, sets napi_object_expected so the caller logs a nonzero status.
  if (type == napi_object || type == napi_function) return true;
  *status = napi_object_expected;
  return false;
}

// Steps shared by every property reader: fetch the property of an object,
// then its type.
int fetch(napi_env env, napi_value object, const char* key, napi_value* value, napi_valuetype* type,
          const char* typeof_failure) {
  napi_status status;
  // The status logged is the failing step's own: napi_object_expected for a holder that is no
  // object, otherwise the status of the get.
  if (!is_object(env, object, &status) || (status = napi_get_named_property(env, object, key, value)) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("'%s' value could not be extracted, error: %d", key, status);
    return VRA_ERR_FETCH;
  }
  // typeof_failure is a format taking the key (%s) and then the status (%d), so each reader keeps
  // its own wording for this step.
  if ((status = napi_typeof(env, *value, type)) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR(typeof_failure, key, status);
    return VRA_ERR_TYPEOF;
  }
  return 0;
}

// fetch() for the string readers: a value of another type is logged with
// the reader's own wording (one "%s", the key) and refused with 40011.
int fetch_string(napi_env env, napi_value object, const char* key, napi_value* value, const char* not_string) {
  napi_valuetype type;
  if (int rc = fetch(env, object, key, value, &type, "Failed to check the napi_typeof of %s, error: %d")) return rc;
  if (type == napi_string) return 0;
  VRA_LOG_ERROR(not_string, key);
  return VRA_ERR_NOT_STRING;
}

// A text read whole must be the text that was sent: one holding a NUL byte
// would be read as the shorter text before it, so it is refused.
int refuse_inner_nul(const char* text, size_t length, const char* key) {
  // strlen stops at the first NUL: for "ab\0c" Node-API reports 4 bytes but strlen gives 2, so the
  // text is refused.
  if (strlen(text) == length) return 0;
  VRA_LOG_ERROR("'%s' value holds a NUL byte", key);
  return VRA_ERR_STRING;
}

// Length, allocation and copy of a string value into a new text.
int copy_new_text(napi_env env, napi_value value, const char* key, char** out) {
  size_t length = 0;
  // A null buffer makes Node-API report the length in bytes without the terminator; the second
  // call, with length + 1, then has room for the whole text.
  napi_status status = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
  if (status != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("'%s' value's length could not be found, error: %d", key, status);
    return VRA_ERR_STRING;
  }
  char* text = static_cast<char*>(calloc(length + 1, 1));
  if (text == nullptr) {
    VRA_LOG_ERROR("Failed to allocate memory to store received '%s'", key);
    return VRA_ERR_NO_MEMORY;
  }
  *out = text;
  // *out was set before this copy, so the caller still frees the text when this conversion or the
  // NUL check below fails.
  if ((status = napi_get_value_string_utf8(env, value, text, length + 1, &length)) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("'%s' value could not be converted, error: %d", key, status);
    return VRA_ERR_STRING;
  }
  return refuse_inner_nul(text, length, key);
}

// A number that is an integer within [low, high] (bounds included).
bool is_integer_within(double v, double low, double high) {
  // isfinite rejects NaN and infinities, trunc(v) == v rejects fractions such as 1.5, and the
  // bounds reject, for example, 4294967296.0 for uint32.
  return std::isfinite(v) && std::trunc(v) == v && v >= low && v <= high;
}

// Numeric and boolean readers differ only in the accepted type, the
// conversion and the code. Lenient: a value of another type leaves the output
// unchanged. Strict: such a value is refused with the reader's code (undefined
// still reads as absent), and so is a number that the type cannot hold
// exactly (`holds` says which can).
template <class T, class Convert>
int read_scalar(napi_env env, napi_value object, const char* key, T* out, napi_valuetype accepted, int code,
                const char* typeof_failure, Strictness strictness, bool (*holds)(double), Convert convert) {
  napi_value value;
  napi_valuetype type;
  if (int rc = fetch(env, object, key, &value, &type, typeof_failure)) return rc;
  const bool strict = strictness == Strictness::strict;
  if (type != accepted) {
    // A lenient reader returns 0 for any other type, so a default the caller put in *out survives.
    if (!strict || type == napi_undefined) return 0;
    VRA_LOG_ERROR("Unknown type of value received (%s).", key);
    return code;
  }
  // The range is checked on the double before conversion because Node-API's integer conversions
  // truncate or wrap instead of failing: for uint32, 4294967296 would read as 0.
  if (strict && holds != nullptr) {
    double number = 0;
    if (napi_get_value_double(env, value, &number) != napi_ok || !holds(number)) {
      clear_pending_exception(env);
      VRA_LOG_ERROR("'%s' value is not an integer within its range", key);
      return code;
    }
  }
  // Converting into a local and assigning only on success leaves *out unchanged on every refusal.
  T converted{};
  napi_status status = convert(value, &converted);
  if (status != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("'%s' value could not be converted, error: %d", key, status);
    return code;
  }
  *out = converted;
  return 0;
}

bool make_string(napi_env env, const char* text, size_t length, napi_value* value, napi_status* status) {
  *status = napi_create_string_utf8(env, text, length, value);
  return *status == napi_ok;
}

bool make_string(napi_env env, const char* text, napi_value* value, napi_status* status) {
  return make_string(env, text, strlen(text), value, status);
}

}  // namespace

napi_status set_named_value(napi_env env, napi_value object, const char* key, napi_value value) {
  const napi_property_descriptor property = {key, nullptr, nullptr, nullptr, nullptr, value, napi_default_jsproperty,
                                             nullptr};
  return napi_define_properties(env, object, 1, &property);
}

void clear_pending_exception(napi_env env) {
  bool pending = false;
  // Nothing is cleared when no exception is pending, so this may follow any failed call.
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored;
    napi_get_and_clear_last_exception(env, &ignored);
  }
}

bool validate_key(napi_env env, napi_value object, const char* key, bool log_absent) {
  bool present = false;
  napi_status status;
  // When the holder is no object, status keeps napi_object_expected from is_object and present
  // stays false.
  if (is_object(env, object, &status)) status = napi_has_named_property(env, object, key, &present);
  if (status == napi_ok && present) return true;
  clear_pending_exception(env);
  if (log_absent) VRA_LOG_ERROR("Failed to check if key '%s' is present in JSON object, error: %d", key, status);
  return false;
}

int get_named_property_to_string(napi_env env, napi_value object, const char* key, char* buffer, size_t size) {
  napi_value value;
  if (int rc = fetch_string(env, object, key, &value, "Unknown type of value received (%s).")) return rc;
  size_t copied = 0;
  // With a nonzero size, Node-API copies at most size - 1 bytes and terminates them, and copied
  // receives the bytes written: a 10-byte ASCII text into an 8-byte buffer gives 7.
  napi_status status = napi_get_value_string_utf8(env, value, buffer, size, &copied);
  if (status != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("'%s' value could not be converted: %zu, error: %d", key, copied, status);
    return VRA_ERR_STRING;
  }
  // A text cut to fit is the part that was copied; a NUL byte inside it
  // would cut it again, silently.
  return refuse_inner_nul(buffer, copied, key);
}

int get_named_property_to_name(napi_env env, napi_value object, const char* key, char* buffer, size_t size) {
  napi_value value;
  if (int rc = fetch_string(env, object, key, &value, "Unknown type of value received (%s).")) return rc;
  size_t length = 0;
  // The too-long refusal and the NUL check both come from the _ext helper; the length it reports
  // is not needed here.
  return get_named_value_to_string_ext(env, value, key, buffer, size, &length);
}

int get_named_property_to_object(napi_env env, napi_value object, const char* key, napi_value* out) {
  napi_valuetype type;
  if (napi_get_named_property(env, object, key, out) != napi_ok || napi_typeof(env, *out, &type) != napi_ok) {
    clear_pending_exception(env);
    return VRA_ERR_FETCH;
  }
  // Node-API reports an array as napi_object, while null and functions have types of their own and
  // are refused.
  if (type == napi_object) return 0;
  VRA_LOG_ERROR("Unknown type of value received (%s).", key);
  return VRA_ERR_FETCH;
}

int get_named_property_to_string_ext(napi_env env, napi_value object, const char* key, char** out) {
  napi_value value;
  if (int rc = fetch_string(env, object, key, &value, "Unknown type of value received for: %s")) return rc;
  return copy_new_text(env, value, key, out);
}

int get_named_property_to_uint32(napi_env env, napi_value object, const char* key, uint32_t* out,
                                 Strictness strictness) {
  // 4294967295.0 is 2^32 - 1, exact as a double.
  return read_scalar(
      env, object, key, out, napi_number, VRA_ERR_UINT32, "Failed to check the napi_typeof of: %s, error: %d",
      strictness, [](double v) { return is_integer_within(v, 0, 4294967295.0); },
      [env](napi_value v, uint32_t* r) { return napi_get_value_uint32(env, v, r); });
}

int get_named_property_to_int32(napi_env env, napi_value object, const char* key, int32_t* out,
                                Strictness strictness) {
  // The bounds are -2^31 and 2^31 - 1, both exact as doubles.
  return read_scalar(
      env, object, key, out, napi_number, VRA_ERR_INT32, "Failed to check the napi_typeof of %s, error: %d",
      strictness, [](double v) { return is_integer_within(v, -2147483648.0, 2147483647.0); },
      [env](napi_value v, int32_t* r) { return napi_get_value_int32(env, v, r); });
}

int get_named_property_to_int64(napi_env env, napi_value object, const char* key, int64_t* out,
                                Strictness strictness) {
  // 2^63 itself is a double but not a signed 64-bit value.
  return read_scalar(
      env, object, key, out, napi_number, VRA_ERR_INT64, "Failed to check the napi_typeof of %s, error: %d",
      strictness, [](double v) { return is_integer_within(v, -0x1p63, 0x1p63) && v != 0x1p63; },
      [env](napi_value v, int64_t* r) { return napi_get_value_int64(env, v, r); });
}

int get_named_property_to_uint64(napi_env env, napi_value object, const char* key, uint64_t* out,
                                 Strictness strictness) {
  // holds is null because a BigInt cannot be read as a double; the lossless flag in the converter
  // takes its place.
  return read_scalar(env, object, key, out, napi_bigint, VRA_ERR_INT64,
                     "Failed to check the napi_typeof of %s, error: %d", strictness, nullptr,
                     [env, strictness](napi_value v, uint64_t* r) {
                       // lossless comes back false for a negative BigInt or one above 2^64 - 1:
                       // -1n then reads as 2^64 - 1, which the lenient mode keeps.
                       bool lossless = false;
                       napi_status status = napi_get_value_bigint_uint64(env, v, r, &lossless);
                       // A negative or wider BigInt would be read wrapped.
                       if (status == napi_ok && !lossless && strictness == Strictness::strict)
                         return napi_invalid_arg;
                       return status;
                     });
}

int get_named_property_to_bool(napi_env env, napi_value object, const char* key, bool* out, Strictness strictness) {
  // A boolean has no range, so there is no holds check and both modes convert it the same way.
  return read_scalar(env, object, key, out, napi_boolean, VRA_ERR_BOOL,
                     "Failed to check the napi_typeof of %s, error: %d", strictness, nullptr,
                     [env](napi_value v, bool* r) { return napi_get_value_bool(env, v, r); });
}

int get_named_value_to_string(napi_env env, napi_value value, const char* key, char** out) {
  return copy_new_text(env, value, key, out);
}

int get_named_value_to_string_ext(napi_env env, napi_value value, const char* key, char* buffer, size_t size,
                                  size_t* length) {
  // The first call only measures the text, so a text that does not fit is refused before any of
  // its bytes are written.
  napi_status status = napi_get_value_string_utf8(env, value, nullptr, 0, length);
  if (status != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("'%s' value's length could not be found, error: %d", key, status);
    return VRA_ERR_STRING;
  }
  // A text of 8 bytes needs a size of at least 9.
  if (size == 0 || *length + 1 > size) {
    // A size of 0 means no byte may be written, so the buffer is emptied only when it has room.
    if (size) buffer[0] = '\0';
    VRA_LOG_ERROR("'%s' value does not fit %zu bytes: %zu", key, size, *length);
    return VRA_ERR_STRING;
  }
  // Copying with *length + 1 instead of size writes exactly the text and its terminator.
  if ((status = napi_get_value_string_utf8(env, value, buffer, *length + 1, length)) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("'%s' value could not be converted, error: %d", key, status);
    return VRA_ERR_STRING;
  }
  if (int rc = refuse_inner_nul(buffer, *length, key)) {
    // Emptying the buffer keeps the part before the NUL from being used by a caller that does not
    // check the code.
    buffer[0] = '\0';
    return rc;
  }
  return 0;
}

void create_string_utf8(napi_env env, napi_value object, const char* key, Text text) {
  // A null text becomes "", so strlen is never given null.
  const char* bytes = text.get() != nullptr ? text.get() : "";
  create_string_utf8(env, object, key, bytes, strlen(bytes));
}

void create_string_utf8(napi_env env, napi_value object, const char* key, const char* text, size_t size) {
  napi_value value;
  napi_status status;
  if (!make_string(env, text, size, &value, &status)) {
    // %.*s with size prints at most size bytes, so a log line never reads past an unterminated
    // field.
    VRA_LOG_ERROR("Failed to create NAPI string for %s: %.*s, error: %d", key, static_cast<int>(size), text, status);
    return;
  }
  set_named_value(env, object, key, value);
}

void create_pwd_string_utf8(napi_env env, napi_value object, const char* key, const char* text) {
  if (text == nullptr) text = "";
  napi_value value;
  napi_status status;
  if (!make_string(env, text, &value, &status)) {
    // The log line masks the text and keeps only the key and the status.
    VRA_LOG_ERROR("Failed to create NAPI string for %s: ****, error: %d", key, status);
    return;
  }
  set_named_value(env, object, key, value);
}

void create_boolean(napi_env env, napi_value object, const char* key, int value) {
  napi_value v;
  // Only the low byte counts: 0x100 reads as false and 0x101 as true.
  bool flag = (value & 0xff) != 0;
  napi_status status = napi_get_boolean(env, flag, &v);
  if (status != napi_ok) {
    VRA_LOG_ERROR("Failed to create NAPI value for %s: %d, error: %d", key, flag, status);
    return;
  }
  set_named_value(env, object, key, v);
}

void create_int64(napi_env env, napi_value object, const char* key, int64_t value) {
  napi_value v;
  napi_status status = napi_create_int64(env, value, &v);
  if (status != napi_ok) {
    VRA_LOG_ERROR("Failed to create NAPI value for %s: %" PRId64 ", error: %d", key, value, status);
    return;
  }
  set_named_value(env, object, key, v);
}

namespace {
// create_int32 and create_uint32 differ only in the Node-API creator, which each passes as a
// lambda capturing env and value by reference.
template <class T, class Create>
void create_small_number(napi_env env, napi_value object, const char* key, T value, Create create) {
  napi_value v;
  napi_status status = create(&v);
  if (status != napi_ok) {
    char shown[16];
    // The value is shown as unsigned, so an int32 of -1 is logged as 4294967295.
    snprintf(shown, sizeof shown, "%u\n", static_cast<unsigned>(value));
    VRA_LOG_ERROR("Failed to create napi int for %s: %s, error: %d", key, shown, status);
    return;
  }
  set_named_value(env, object, key, v);
}
}  // namespace

void create_int32(napi_env env, napi_value object, const char* key, int32_t value) {
  create_small_number(env, object, key, value, [&](napi_value* v) { return napi_create_int32(env, value, v); });
}

void create_uint32(napi_env env, napi_value object, const char* key, uint32_t value) {
  create_small_number(env, object, key, value, [&](napi_value* v) { return napi_create_uint32(env, value, v); });
}

void create_double(napi_env env, napi_value object, const char* key, double value) {
  napi_value v;
  napi_status status = napi_create_double(env, value, &v);
  if (status != napi_ok) {
    VRA_LOG_ERROR("Failed to create napi double for %s: %lf, error: %d", key, value, status);
    return;
  }
  set_named_value(env, object, key, v);
}

void create_uint32_to_string_utf8(napi_env env, napi_value object, const char* key, uint32_t value) {
  // 64 bytes hold any 32- or 64-bit decimal with its sign and terminator, and create_field_utf8
  // reads the array within its size.
  char text[64] = {};
  snprintf(text, sizeof text, "%u", value);
  create_field_utf8(env, object, key, text);
}

void create_int64_to_string_utf8(napi_env env, napi_value object, const char* key, int64_t value) {
  char text[64] = {};
  snprintf(text, sizeof text, "%" PRId64, value);
  create_field_utf8(env, object, key, text);
}

void create_uint64_to_string_utf8(napi_env env, napi_value object, const char* key, uint64_t value) {
  char text[64] = {};
  snprintf(text, sizeof text, "%" PRIu64, value);
  create_field_utf8(env, object, key, text);
}

void create_ull_to_string_utf8(napi_env env, napi_value object, const char* key, unsigned long long value) {
  char text[64] = {};
  snprintf(text, sizeof text, "%llu", value);
  create_field_utf8(env, object, key, text);
}

void add_string_to_array(napi_env env, Text text, uint32_t index, napi_value array) {
  // As with create_string_utf8, a null text becomes "" before its length is taken.
  const char* bytes = text.get() != nullptr ? text.get() : "";
  add_string_to_array(env, bytes, strlen(bytes), index, array);
}

void add_string_to_array(napi_env env, const char* text, size_t size, uint32_t index, napi_value array) {
  napi_value value;
  napi_status status;
  if (!make_string(env, text, size, &value, &status)) {
    VRA_LOG_ERROR("Failed to create NAPI string, error: %d", status);
    return;
  }
  if ((status = napi_set_element(env, array, index, value)) != napi_ok) {
    // A failed set may leave an exception pending from a setter or Proxy trap, which would make
    // later Node-API calls fail.
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to add data into NAPI array, error: %d", status);
  }
}

int add_string_to_array_ext(napi_env env, napi_value array, uint32_t index, Text given, char* message) {
  const char* text = given.get() != nullptr ? given.get() : "";
  napi_value value;
  napi_status status;
  // The value returned is the Node-API status itself, so 0 here is napi_ok.
  if (!make_string(env, text, &value, &status)) {
    VRA_LOG_ERROR("Failed to create NAPI string for: %s, error: %d", text, status);
    // The message repeats the logged text without the status, bounded by kMessageBound.
    format_text(message, kMessageBound, "Failed to create NAPI string for: %s", text);
    return status;
  }
  if ((status = napi_set_element(env, array, index, value)) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to add NAPI string \"%s\" into array object, error: %d", text, status);
    format_text(message, kMessageBound, "Failed to add NAPI string \"%s\" into array object", text);
    return status;
  }
  return 0;
}
