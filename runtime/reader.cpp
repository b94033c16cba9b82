#include "reader.h"

#include <cerrno>

#include "convert.h"

namespace {

int record(InstanceData* data, const Refusal& refusal, int32_t code, const char* key, const char* format_key,
           auto... values) {
  return record_failure(data, code, refusal.index, refusal.key_as_args ? key : "", refusal.format, format_key,
                        values...);
}

}  // namespace

int refuse(InstanceData* data, const Refusal& refusal, const char* key, int status) {
  const int32_t code = refusal.code == VRA_CODE_OF_STATUS ? status : refusal.code;
  return record(data, refusal, code, key, key, status);
}

int read_request_array(napi_env env, napi_value object, InstanceData* data, const char* key, Presence presence,
                       const ArrayTexts& texts, napi_value* array, uint32_t* length) {
  napi_status status = napi_ok;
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
