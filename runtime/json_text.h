// Answers written as JSON text. A large answer built key by key through
// Node-API costs the JS thread a property definition per key (each key
// internalised, each object's layout changed per key); written as JSON text
// on the worker thread instead, it becomes JS values in one JSON.parse call,
// which builds every object in its final layout at once.
//
// The writers mirror those of json.h, with the same texts and key order. A
// text is copied byte for byte, escaped only where JSON requires it; bytes
// that are not UTF-8 are replaced when the whole text is decoded, exactly as
// they are when a single value is created from them.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "json.h"

class JsonText {
 public:
  // key is null for an array element or the outermost object.
  void begin_object(const char* key = nullptr);
  void end_object() { out_ += '}'; }
  void begin_array(const char* key = nullptr);
  void end_array() { out_ += ']'; }
  void string(const char* key, const char* text, size_t length);
  void unsigned_number(const char* key, uint64_t value);
  void signed_number(const char* key, int64_t value);
  void boolean(const char* key, bool value);
  // A number that is not an integer, in the shortest text that reads back
  // as the same double; one that is not finite (no JSON number) as null.
  void real_number(const char* key, double value);
  // A key that is data (a resource's name, say), escaped as a text is; the
  // next writer is given no key and writes its value.
  void data_key(const char* key, size_t length);
  // A value that another JsonText holds, written whole (an array built
  // before the keys that precede it in the answer were known).
  void value(const char* key, const JsonText& text);

  // Room for a text of about this many bytes, so that a long listing is
  // not copied each time the text outgrows its buffer.
  void reserve(size_t bytes) { out_.reserve(bytes); }
  const std::string& text() const { return out_; }
  bool empty() const { return out_.empty(); }
  void clear() { out_.clear(); out_.shrink_to_fit(); }

 private:
  void name(const char* key);
  std::string out_;
};

// Writers of a named property (key null: an array element); a null text is
// written as "".
void create_string_utf8(JsonText& out, const char* key, Text text);
template <size_t N>
void create_field_utf8(JsonText& out, const char* key, const char (&field)[N]) {
  out.string(key, field, strnlen(field, N));
}
void create_boolean(JsonText& out, const char* key, int value);  // low byte of value
void create_int64(JsonText& out, const char* key, int64_t value);
void create_int32(JsonText& out, const char* key, int32_t value);
void create_uint32(JsonText& out, const char* key, uint32_t value);
void create_uint32_to_string_utf8(JsonText& out, const char* key, uint32_t value);
void create_int64_to_string_utf8(JsonText& out, const char* key, int64_t value);
void create_uint64_to_string_utf8(JsonText& out, const char* key, uint64_t value);
void add_string_to_array(JsonText& out, Text text);
template <size_t N>
void add_field_to_array(JsonText& out, const char (&field)[N]) {
  out.string(nullptr, field, strnlen(field, N));
}

// Builds on a worker thread the text of one object whose keys write(out)
// writes: the data keys of an answer. Returns false when memory ran out; the
// text is then left empty.
template <class Write>
bool write_json_text(JsonText& out, Write write) noexcept {
  try {
    out.begin_object();
    write(out);
    out.end_object();
    return true;
  } catch (...) {
    out.clear();
    return false;
  }
}

// Parses text (one object) and defines its keys, in order, on result. What
// cannot be parsed or defined is logged and left out.
void set_keys_from_json_text(napi_env env, napi_value result, const JsonText& text);
