/*
 * Turns a request's arrays, word lists and byte-count texts into values. Each refusal is described
 * by a Refusal (code, catalogue row, format) and recorded through record_failure, so each failing
 * path returns -1 with the failure logged. read_name_list builds on read_request_array and
 * read_array_elements and ORs each word's table value into a bit mask.
 */
#include "reader.h"

#include <cerrno>

#include "convert.h"
#include "text.h"

namespace {

// Args get the key only when key_as_args is set; format_key and then the extra values fill the
// format in order.
int record(InstanceData* data, const Refusal& refusal, int32_t code, const char* key, const char* format_key,
           auto... values) {
  return record_failure(data, code, refusal.index, refusal.key_as_args ? key : "", refusal.format, format_key,
                        values...);
}

}  // namespace

int refuse(InstanceData* data, const Refusal& refusal, const char* key, int status) {
  // With VRA_CODE_OF_STATUS the failed Node-API status becomes the code; it is also the format's
  // second value.
  const int32_t code = refusal.code == VRA_CODE_OF_STATUS ? status : refusal.code;
  return record(data, refusal, code, key, key, status);
}

int read_request_array(napi_env env, napi_value object, InstanceData* data, const char* key, Presence presence,
                       const ArrayTexts& texts, napi_value* array, uint32_t* length) {
  napi_status status = napi_ok;
  // The reader does nothing and returns 0, so this call only tests presence and records a missing
  // required key; 0 and -1 are passed back unchanged.
  const int rc = read_request_key(env, object, data, key, presence, [] { return 0; }, texts.reader);
  if (rc <= 0) return rc;
  if ((status = napi_get_named_property(env, object, key, array)) != napi_ok) {
    clear_pending_exception(env);
    return refuse(data, texts.unreadable, key, status);
  }
  if ((status = napi_get_array_length(env, *array, length)) != napi_ok) {
    clear_pending_exception(env);
    return refuse(data, texts.length, key, status);
  }
  return 1;
}

int size_text_to_sectors(InstanceData* data, const char* key, const char* text, uint64_t minimum,
                         const SizeTexts& texts, uint64_t* sectors) {
  int64_t bytes = 0;
  // Example: "1048576" parses as 1048576 bytes, which gives 2048 sectors and is accepted when
  // minimum is at most 2048. Each other outcome records its own Refusal with the text as the
  // second value.
  switch (parse_byte_count(text, &bytes)) {
    case ByteCount::ok:
      get_size_from_bytes(static_cast<uint64_t>(bytes), sectors);
      if (*sectors >= minimum) return 0;
      return record(data, texts.too_small, texts.too_small.code, key, key, text);
    case ByteCount::not_a_number:
      return record(data, texts.not_a_number, texts.not_a_number.code, key, key, text);
    case ByteCount::out_of_range:
      return record(data, texts.out_of_range, texts.out_of_range.code, key, key, text, ERANGE);
    case ByteCount::negative:
      return record(data, texts.negative, texts.negative.code, key, key, text);
  }
  return -1;
}

int read_name_list(napi_env env, napi_value object, InstanceData* data, const char* key, const NameList& list,
                   uint64_t* bits, char* last) {
  napi_value array;
  uint32_t length = 0;
  const int present = read_request_array(env, object, data, key, list.absent != 0 ? Presence::optional : Presence::required,
                                         list.texts, &array, &length);
  if (present < 0) return -1;
  if (present == 0) {
    *bits = list.absent;
    return 0;
  }
  // An empty array is refused only when empty has a code; otherwise the loop never runs and *bits
  // stays as passed.
  if (length == 0 && list.empty.code != 0) return refuse(data, list.empty, key);
  return read_array_elements(env, data, key, array, length, list.texts, [&](uint32_t, napi_value element) {
    char word[VRA_LIST_WORD_SIZE];
    size_t word_length = 0;
    if (get_named_value_to_string_ext(env, element, key, word, sizeof word, &word_length) != 0)
      return refuse(data, list.unreadable_word, key, static_cast<int>(word_length));
    // last is written before the lookup, so an unknown word is still kept there.
    if (last != nullptr) copy_text(last, VRA_LIST_WORD_SIZE, word);
    const NamedValue* row = list.exact_case ? find_named_value_exact(list.table, word) : find_named_value(list.table, word);
    if (row == nullptr) return refuse(data, list.unknown, list.word_as_args ? word : key);
    *bits |= row->value;
    return 0;
  });
}
