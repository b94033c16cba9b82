// What an operation reads and answers, as data next to its row: the keys of
// its request and of its successful answer, who may run it and the failures
// it can answer. The readers stay the one place that enforces a request; the
// description is what the catalogue (catalogue.json, index.d.ts, `vra ops`)
// is made from, and the suite holds it to the readers (the keys each reader
// looks up) and to the answers the add-ons give.
//
// A description names its keys with the key tables' own expressions
// (device_keys[device_key::deviceName]), and its words with the {value, name}
// tables the readers and writers use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "names.h"

// The JS types a key's value takes, as bits: a key that takes more than one
// names each (type::number | type::bigint).
namespace type {
enum : uint8_t {
  string = 0x1,
  boolean = 0x2,
  number = 0x4,
  bigint = 0x8,
  object = 0x10,  // its keys are the field's `fields`
  array = 0x20,   // its elements are of the field's `element` type
  null = 0x40,
};
}  // namespace type

// Whether a request must carry a key, or an answer always carries it.
enum class Need : uint8_t { required, optional };

struct Field {
  const char* key;
  uint8_t type;
  Need need = Need::required;
  uint32_t max_bytes = 0;  // a string's longest accepted value, in bytes; 0: none stated
  int64_t min = 0;         // a number's range; min == max == 0: none stated
  int64_t max = 0;
  std::span<const NamedValue> words = {};  // the words a string, or each string of an array, takes
  std::span<const Field> fields = {};      // an object's keys, or those of each object of an array
  uint8_t element = type::string;          // an array's elements
};

// A failure an operation can answer: its code (0 when it is the platform's
// own code, passed through) and its catalogue row (cat::none: no tag).
struct Failure {
  int32_t code;
  int index;
};

// One list from several, in order: a row's failures from shared pieces and
// its own, an answer's fields from the shapes it shares.
template <class T, size_t... N>
constexpr std::array<T, (N + ...)> join_lists(const std::array<T, N>&... lists) {
  std::array<T, (N + ...)> all{};
  size_t at = 0;
  ((
       [&] {
         for (const T& item : lists) all[at++] = item;
       }()),
   ...);
  return all;
}
template <size_t... N>
constexpr std::array<Failure, (N + ...)> failure_list(const std::array<Failure, N>&... lists) {
  return join_lists(lists...);
}
template <size_t N>
constexpr std::array<Failure, N> failure_list(const Failure (&list)[N]) {
  return std::to_array(list);
}

// Who may run an operation: anyone the identity step accepts, or a
// supervisor alone (the privilege switch refuses everyone else).
enum class Access : uint8_t { anyone, supervisor };

// An operation's description. Its request keys come after the sphere's
// identity keys; its failures after the sphere's own and those of the
// reader convention (a required key missing, a key that cannot be read).
struct Description {
  std::span<const Field> request = {};
  std::span<const Field> answer = {};
  Access access = Access::anyone;
  std::span<const Failure> failures = {};
  std::span<const Field> failure_answer = {};  // keys the row's failure_answer writes
  // The other names a successful answer's `operation` takes, when the reader
  // names the request by the keys it carries (a listing by its filter).
  std::span<const NamedValue> names = {};
};

// Shorthands for the common fields.
namespace field {
constexpr Field text(const char* key, uint32_t max_bytes = 0, Need need = Need::required) {
  return {.key = key, .type = type::string, .need = need, .max_bytes = max_bytes};
}
constexpr Field text(const char* key, Need need) { return text(key, 0, need); }
constexpr Field boolean(const char* key, Need need = Need::required) {
  return {.key = key, .type = type::boolean, .need = need};
}
constexpr Field number(const char* key, Need need = Need::required, int64_t min = 0, int64_t max = 0) {
  return {.key = key, .type = type::number, .need = need, .min = min, .max = max};
}
constexpr Field bigint(const char* key, Need need = Need::required) {
  return {.key = key, .type = type::bigint, .need = need};
}
// A string that is one of a table's words.
constexpr Field word(const char* key, std::span<const NamedValue> words, Need need = Need::required) {
  return {.key = key, .type = type::string, .need = need, .words = words};
}
constexpr Field object(const char* key, std::span<const Field> fields, Need need = Need::required) {
  return {.key = key, .type = type::object, .need = need, .fields = fields};
}
// An array of objects of the given keys.
constexpr Field objects(const char* key, std::span<const Field> fields, Need need = Need::required) {
  return {.key = key, .type = type::array, .need = need, .fields = fields, .element = type::object};
}
// An array of strings, each one of words when words are given (flag words).
constexpr Field texts(const char* key, Need need = Need::required, std::span<const NamedValue> words = {}) {
  return {.key = key, .type = type::array, .need = need, .words = words, .element = type::string};
}
constexpr Field flags(const char* key, std::span<const NamedValue> words, Need need = Need::required) {
  return texts(key, need, words);
}
constexpr Field optional(Field f) {
  f.need = Need::optional;
  return f;
}
// The one field of an object whose keys are names the request or the
// answer chooses (resources, say): it describes the value under every key.
inline constexpr char kAnyKey[] = "*";
constexpr Field any_key(Field f) {
  f.key = kAnyKey;
  return f;
}
}  // namespace field
