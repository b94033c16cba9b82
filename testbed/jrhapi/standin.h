// What the JRH library stand-in's files (jrhapi.cpp, vldb.cpp, jobs.cpp)
// share: the library's name, its statuses, how a text argument is journaled
// and how a text goes into a fixed field of a record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "codecs.h"
#include "testbed.h"

namespace jrhapi_standin {

using testbed::json;

constexpr const char* kLibrary = "jrhapi";
constexpr int32_t kNoMemory = 20000;
constexpr int32_t kInvalidParameter = 20008;
constexpr int32_t kInvalidPath = 20405;
constexpr int32_t kExists = 20412;
constexpr int32_t kNoJunction = 20424;
constexpr int32_t kInvalidPathFormat = 20441;
constexpr int32_t kServiceNotRunning = -1006;  // the VLDB is absent, or stopped where it must run
constexpr int32_t kBadDatabasePath = -3000;    // a database path that is not absolute

inline bool is_utf8(const char* text) { return testbed::utf8_to_utf16(text).has_value(); }
inline bool readable(const char* text) { return text != nullptr && is_utf8(text); }
// A text argument as journaled: null for a null pointer or a text that is no UTF-8.
inline json arg(const char* text) { return readable(text) ? json(text) : json(); }
// An optional text argument: absent (null) or UTF-8.
inline bool optional_readable(const char* text) { return text == nullptr || is_utf8(text); }

inline std::optional<std::string> text_field(const json& o, const char* key) {
  if (!o.is_object()) return std::nullopt;
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A text into a record's field of `size` bytes, the rest zeroed; a text of
// `size` bytes or more fills the field to its end without a NUL, as the
// library does.
inline void put_text(char* field, size_t size, std::string_view text) {
  memset(field, 0, size);
  memcpy(field, text.data(), std::min(text.size(), size));
}
template <size_t N>
void put_text(char (&field)[N], std::string_view text) {
  put_text(field, N, text);
}

// A 64-bit hash of x, for the generated stores.
inline uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The modified time of what a call changes: the state's "now", else the
// local time ("MM/DD/YYYY hh:mm:ss AM").
std::string now_text(const json& state);

}  // namespace jrhapi_standin
