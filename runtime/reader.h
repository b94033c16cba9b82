// The input-reader convention shared by every sphere: test the key's
// presence, read it with the reader that fits its type, and on failure record
// code, catalogue row, args and description in the instance data:
//   absent and required  -> 40016, row 4, "Data received does not contain %s"
//                           (args the key, unless the wording leaves it out)
//   present, read failed -> reader's code, row 2, "Failed to extract/convert %s"
// A sphere whose answers word these two descriptions its own way passes its
// ReaderTexts; codes, rows and args stay the same.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

#include "catalogue.h"
#include "json.h"
#include "log.h"
#include "names.h"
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
    set_failure(data, VRA_ERR_MISSING, cat::data_received_does_not_contain, texts.missing_args ? key : "",
                texts.missing, key);
    VRA_LOG_ERROR("%s", data->description);
    return -1;
  }
  if (int rc = read()) {
    set_failure(data, rc, cat::failed_to_extract_convert, key, texts.unreadable, key);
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

// ---- refusals worded as data -----------------------------------------------------

// One way a request is refused: its code, catalogue row and description,
// and whether its args are the key. The description's format takes the key
// and then one more value that the use names (the Node-API status of a
// failed read, say); a wording leaves out what it does not say from the end,
// or begins with "%.0s" to leave out the key.
struct Refusal {
  int32_t code;
  int index;
  const char* format;
  bool key_as_args = true;
};
// A Refusal code that stands for the failed Node-API call's status.
constexpr int32_t VRA_CODE_OF_STATUS = INT32_MIN;

// How a refusal shows in the catalogue (a Node-API status as the code
// varies: 0).
constexpr Failure failure_of(const Refusal& r) { return {r.code == VRA_CODE_OF_STATUS ? 0 : r.code, r.index}; }

// Records and logs the refusal; returns -1.
int refuse(InstanceData* data, const Refusal& refusal, const char* key, int status = 0);

// How a request's array is refused: absent (the reader convention's
// wording), unreadable or not an array (status: the Node-API status), an
// element that cannot be fetched (status likewise).
struct ArrayTexts {
  ReaderTexts reader;
  Refusal unreadable;
  Refusal length;
  Refusal element;
};

// The common wording of a list's refusals, with the list's own rows for its
// length and an element.
constexpr ArrayTexts list_texts(const ReaderTexts& reader, const Refusal& unreadable, int length_row,
                                int element_row) {
  return {reader, unreadable, {VRA_ERR_ARRAY_LENGTH, length_row, "Failed to get array length of %s list"},
          {VRA_ERR_ELEMENT, element_row, "Failed to get an element from %s list"}};
}

// An array's own refusals as the catalogue lists them: its length, an
// element (its absence and an unreadable value are the reader convention's).
constexpr std::array<Failure, 2> list_failures(const ArrayTexts& t) {
  return {failure_of(t.length), failure_of(t.element)};
}

// The array under key of object, with its length: 1 when read, 0 when an
// optional array is absent, -1 after recording the failure.
int read_request_array(napi_env env, napi_value object, InstanceData* data, const char* key, Presence presence,
                       const ArrayTexts& texts, napi_value* array, uint32_t* length);

// Calls read(i, element) for each element of an array read above, in order,
// until one returns nonzero (after recording its failure): 0, or -1.
template <class Read>
int read_array_elements(napi_env env, InstanceData* data, const char* key, napi_value array, uint32_t length,
                        const ArrayTexts& texts, Read read) {
  for (uint32_t i = 0; i < length; ++i) {
    napi_value element;
    const napi_status status = napi_get_element(env, array, i, &element);
    if (status != napi_ok) {
      clear_pending_exception(env);
      return refuse(data, texts.element, key, status);
    }
    if (read(i, element) != 0) return -1;
  }
  return 0;
}

// ---- lists of words ------------------------------------------------------------

constexpr size_t VRA_LIST_WORD_SIZE = 64;  // each word of a list: at most 63 bytes

// An element of a word list that is no text, or too long for its field.
inline constexpr Refusal kListWordUnreadable = {VRA_ERR_STRING, cat::failed_to_extract_convert,
                                                "Failed to convert/extract %s values"};

// How one list of words (flags, actions, kinds of data) is read: its
// wording, the words it takes (in any case) and how a word its table does
// not hold is refused; optionally how an empty list is refused (code 0:
// an empty list reads as no bits).
struct NameList {
  ArrayTexts texts;
  Refusal unknown;
  std::span<const NamedValue> table;
  Refusal empty = {};
  // The unknown word's args: the word itself, or (by default) the key.
  bool word_as_args = false;
  // Words compared exactly, case included (by default: in any case).
  bool exact_case = false;
  // An element that is no text or too long a one (its format's second value:
  // the bytes read).
  Refusal unreadable_word = kListWordUnreadable;
  // Nonzero: the list may be left out, which reads as these bits.
  uint64_t absent = 0;
};

// A list of words under `key` into their bits (each word at most 63 bytes,
// refused when longer, never cut); the last word read is kept in last (when
// given, VRA_LIST_WORD_SIZE bytes): 0, or -1 after recording the refusal.
int read_name_list(napi_env env, napi_value object, InstanceData* data, const char* key, const NameList& list,
                   uint64_t* bits, char* last = nullptr);

// A word list's own refusals: the array's and a word its table does not
// hold (an empty list's, when it is refused, is the list's user's to list).
constexpr std::array<Failure, 3> list_failures(const NameList& l) {
  return {failure_of(l.texts.length), failure_of(l.texts.element), failure_of(l.unknown)};
}

// How a size sent as a decimal text of bytes is refused, by outcome. Each
// format takes the key and the text (a wording that does not name the key
// begins with "%.0s"); out_of_range's takes ERANGE after them.
struct SizeTexts {
  Refusal not_a_number;
  Refusal out_of_range;
  Refusal negative;
  Refusal too_small;  // fewer sectors than the operation's minimum
};

// A size text already read whole, as 512-byte sectors of at least minimum:
// 0 with *sectors, or -1 after recording the refusal.
int size_text_to_sectors(InstanceData* data, const char* key, const char* text, uint64_t minimum,
                         const SizeTexts& texts, uint64_t* sectors);
