// Readers of request properties and writers of answer properties. Readers
// return 0 or a reader code; writers log their failures and go on. None of
// them throws into JS: an exception raised while reading (a throwing getter
// or Proxy trap) is cleared and reported as the read's failure.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Reader codes.
enum : int {
  VRA_ERR_FETCH = 40002,       // the property could not be fetched
  VRA_ERR_TYPEOF = 40003,      // its type could not be determined
  VRA_ERR_STRING = 40004,      // a string's length or text could not be read
  VRA_ERR_UINT32 = 40005,
  VRA_ERR_INT32 = 40006,
  VRA_ERR_INT64 = 40007,
  VRA_ERR_BOOL = 40008,
  VRA_ERR_NOT_STRING = 40011,  // a string was expected and another type found
  VRA_ERR_MISSING = 40016,     // a required property is missing
  VRA_ERR_NO_MEMORY = 40017,
};

// Codes of values that were read but cannot be used, shared by the areas.
enum : int {
  VRA_ERR_INVALID_DATA = 40018,    // the value is not one the operation takes (an empty list, a bad id)
  VRA_ERR_INVALID_NUMBER = 40019,  // a number sent as text is no number, or (some areas) a negative one
  VRA_ERR_OUT_OF_RANGE = 40020,    // a number or text is out of its range or too long
  VRA_ERR_ARRAY_LENGTH = 40022,    // an array's length could not be read
  VRA_ERR_ELEMENT = 40023,         // an array's element could not be read
};

// A failed Node-API call may leave a JS exception pending (a throwing getter
// or Proxy trap); it must not reach the caller, and every later Node-API call
// would fail while it is pending: clear it.
void clear_pending_exception(napi_env env);

// True when the object reports the key present (inherited properties and
// properties holding undefined count). With log_absent, a false answer is
// logged with the Node-API status (0 when the key is merely absent).
bool validate_key(napi_env env, napi_value object, const char* key, bool log_absent);

// Every string reader refuses (40004) a text holding a NUL byte: the text
// would be used as the shorter text before it, not the one that was sent.

// String into the caller's buffer, cut to size - 1 bytes and terminated.
int get_named_property_to_string(napi_env env, napi_value object, const char* key, char* buffer, size_t size);
// A name for a fixed-size field (size bytes with its terminator): a text that
// does not fit is refused with 40004, never cut, since a cut name can only
// name another object.
int get_named_property_to_name(napi_env env, napi_value object, const char* key, char* buffer, size_t size);
// String into a new malloc'ed text of length + 1 bytes; *out belongs to the
// caller also when the copy failed.
int get_named_property_to_string_ext(napi_env env, napi_value object, const char* key, char** out);

// An object-valued key (an array is one too); 40002 for a value that is no
// object.
int get_named_property_to_object(napi_env env, napi_value object, const char* key, napi_value* out);

// Numbers and booleans. Lenient (the default): a value of another type
// (undefined included) leaves *out unchanged and returns 0, and numbers are
// converted as Node-API does (truncated, wrapped for the 32-bit forms).
// Strict, for operations that change state: a present value of another type
// is refused with the reader's code, and so is a number that is not an
// integer within the type's range; undefined still reads as absent.
enum class Strictness { lenient, strict };
int get_named_property_to_uint32(napi_env env, napi_value object, const char* key, uint32_t* out,
                                 Strictness strictness = Strictness::lenient);
int get_named_property_to_int32(napi_env env, napi_value object, const char* key, int32_t* out,
                                Strictness strictness = Strictness::lenient);
int get_named_property_to_int64(napi_env env, napi_value object, const char* key, int64_t* out,
                                Strictness strictness = Strictness::lenient);
// BigInt only; strict also refuses a BigInt outside 0 .. 2^64 - 1.
int get_named_property_to_uint64(napi_env env, napi_value object, const char* key, uint64_t* out,
                                 Strictness strictness = Strictness::lenient);
int get_named_property_to_bool(napi_env env, napi_value object, const char* key, bool* out,
                               Strictness strictness = Strictness::lenient);

// A string value already fetched (key names it in log lines only) into a new
// malloc'ed text; *out belongs to the caller.
int get_named_value_to_string(napi_env env, napi_value value, const char* key, char** out);
// A string value into the caller's buffer of `size` bytes; *length receives
// the text's length. A text that does not fit (length + 1 > size) is refused
// with 40004 and the buffer is left empty.
int get_named_value_to_string_ext(napi_env env, napi_value value, const char* key, char* buffer, size_t size,
                                  size_t* length);

// Sets an answer property as an assignment would (writable, enumerable,
// configurable), but defined rather than assigned: an object given many keys
// this way keeps V8's fast property layout, where assigned keys turn it into
// a slow dictionary after a dozen or so. Returns the Node-API status.
napi_status set_named_value(napi_env env, napi_value object, const char* key, napi_value value);

// The text a writer takes: a terminated text by pointer (null for ""), or a
// string literal. A fixed-size array is neither: a field that a library
// filled to its last byte has no terminator, so an array is written with
// create_field_utf8, which reads at most the array's size, and passing one
// here does not compile (an array that is not a literal cannot be read by
// the constant-evaluated constructor).
class Text {
 public:
  template <class P>
    requires std::is_pointer_v<std::remove_cvref_t<P>> && std::is_convertible_v<P, const char*>
  Text(P&& text) : text_(text) {}
  Text(std::nullptr_t) {}
  template <size_t N>
  consteval Text(const char (&literal)[N]) : text_(literal) {}
  const char* get() const { return text_; }

 private:
  const char* text_ = nullptr;
};

// Writers of a named property; a null text is written as "".
void create_string_utf8(napi_env env, napi_value object, const char* key, Text text);
// A text field of a fixed size (a library record's, or a buffer of the
// request's): at most `size` bytes, whether or not it is terminated.
void create_string_utf8(napi_env env, napi_value object, const char* key, const char* text, size_t size);
template <size_t N>
void create_field_utf8(napi_env env, napi_value object, const char* key, const char (&field)[N]) {
  create_string_utf8(env, object, key, field, strnlen(field, N));
}
void create_pwd_string_utf8(napi_env env, napi_value object, const char* key, const char* text);
void create_boolean(napi_env env, napi_value object, const char* key, int value);  // low byte of value
void create_int64(napi_env env, napi_value object, const char* key, int64_t value);
void create_int32(napi_env env, napi_value object, const char* key, int32_t value);
void create_uint32(napi_env env, napi_value object, const char* key, uint32_t value);
void create_double(napi_env env, napi_value object, const char* key, double value);
// 64-bit quantities do not fit a JS number exactly: decimal text instead.
void create_uint32_to_string_utf8(napi_env env, napi_value object, const char* key, uint32_t value);
void create_int64_to_string_utf8(napi_env env, napi_value object, const char* key, int64_t value);
void create_uint64_to_string_utf8(napi_env env, napi_value object, const char* key, uint64_t value);
void create_ull_to_string_utf8(napi_env env, napi_value object, const char* key, unsigned long long value);

// An object being answered through Node-API, for record writers written once
// for both this and JsonText (json_text.h): the writers above, taking it.
struct NapiObject {
  napi_env env;
  napi_value object;
};
inline void create_string_utf8(NapiObject o, const char* key, Text text) {
  create_string_utf8(o.env, o.object, key, text);
}
template <size_t N>
void create_field_utf8(NapiObject o, const char* key, const char (&field)[N]) {
  create_field_utf8(o.env, o.object, key, field);
}
inline void create_int64(NapiObject o, const char* key, int64_t value) { create_int64(o.env, o.object, key, value); }
inline void create_uint32(NapiObject o, const char* key, uint32_t value) {
  create_uint32(o.env, o.object, key, value);
}
inline void create_uint64_to_string_utf8(NapiObject o, const char* key, uint64_t value) {
  create_uint64_to_string_utf8(o.env, o.object, key, value);
}

// Writers of an array element.
void add_string_to_array(napi_env env, Text text, uint32_t index, napi_value array);
// A text field of a fixed size, as create_field_utf8 reads it.
void add_string_to_array(napi_env env, const char* text, size_t size, uint32_t index, napi_value array);
template <size_t N>
void add_field_to_array(napi_env env, const char (&field)[N], uint32_t index, napi_value array) {
  add_string_to_array(env, field, strnlen(field, N), index, array);
}
// Returns the Node-API status; on failure also writes a message into the
// caller's 128-byte-bounded message buffer (usually its description).
int add_string_to_array_ext(napi_env env, napi_value array, uint32_t index, Text text, char* message);
