/*
 * Appends JSON text to one std::string per JsonText. The begin_ and end_ writers bracket objects
 * and arrays, and every other writer first calls name(), which decides from the last byte whether
 * a comma is due and writes the key. Writers must therefore be called in document order, with each
 * opened object or array closed, since nothing here checks nesting. The free create_ and add_
 * functions adapt typed arguments to these writers, some writing numbers as quoted decimal
 * strings. set_keys_from_json_text turns a finished text into JS values through the stored
 * JSON.parse and copies each own key onto the caller's result.
 */
#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "json.h"
#include "log.h"
#include "module.h"

// Adds the separating comma unless the text is empty or ends in '{', '[' or ':', which mark a
// container's start or a key just written; after {"a":1 the last byte is '1', so a comma comes
// first.
void JsonText::name(const char* key) {
  if (!out_.empty()) {
    const char last = out_.back();
    if (last != '{' && last != '[' && last != ':') out_ += ',';
  }
  // A null key writes only that comma, so the value stands bare, either as an array element or
  // after data_key's colon.
  if (key == nullptr) return;
  out_ += '"';
  out_ += key;  // keys are the system's own names: nothing to escape
  out_ += "\":";
}

// string() with a null key supplies the comma and the quotes; the trailing ':' then keeps the next
// writer from adding a comma.
void JsonText::data_key(const char* key, size_t length) {
  string(nullptr, key, length);
  out_ += ':';
}

void JsonText::begin_object(const char* key) {
  name(key);
  out_ += '{';
}

void JsonText::begin_array(const char* key) {
  name(key);
  out_ += '[';
}

// Copies runs of ordinary bytes whole and escapes only '"', '\' and bytes below 0x20; bytes from
// 0x80 up pass through unchanged.
void JsonText::string(const char* key, const char* text, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  name(key);
  out_.reserve(out_.size() + length + 2);
  out_ += '"';
  const char* run = text;  // start of the bytes not yet copied
  for (const char* p = text; p != text + length; ++p) {
    // Unsigned, so bytes from 0x80 up compare above 0x20 instead of as negative chars.
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(run, p);
    run = p + 1;
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += static_cast<char>(c);
    } else {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      out_.append(escape, sizeof escape);
    }
  }
  out_.append(run, text + length);
  out_ += '"';
}

namespace {

// Decimal digits of value (std::to_chars: no locale, no format parsing).
template <class Integer>
std::string_view decimal(char (&digits)[24], Integer value) {
  // 24 bytes hold any 64-bit value, which is at most 20 digits or a sign and 19, so to_chars
  // always fits.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, static_cast<size_t>(end - digits)};
}

}  // namespace

void JsonText::unsigned_number(const char* key, uint64_t value) {
  char digits[24];
  name(key);
  out_ += decimal(digits, value);
}

void JsonText::signed_number(const char* key, int64_t value) {
  char digits[24];
  name(key);
  out_ += decimal(digits, value);
}

void JsonText::value(const char* key, const JsonText& text) {
  name(key);
  out_ += text.out_;
}

void JsonText::boolean(const char* key, bool value) {
  name(key);
  out_ += value ? "true" : "false";
}

void create_string_utf8(JsonText& out, const char* key, Text text) {
  // A null Text is written as ""; strlen ends the text at its first NUL.
  const char* bytes = text.get() != nullptr ? text.get() : "";
  out.string(key, bytes, strlen(bytes));
}

// Only the low byte counts, so 256 casts to 0 and writes false.
void create_boolean(JsonText& out, const char* key, int value) { out.boolean(key, static_cast<uint8_t>(value) != 0); }
void create_int64(JsonText& out, const char* key, int64_t value) { out.signed_number(key, value); }
void create_int32(JsonText& out, const char* key, int32_t value) { out.signed_number(key, value); }
void create_uint32(JsonText& out, const char* key, uint32_t value) { out.unsigned_number(key, value); }

namespace {

// Writes the digits as a quoted string, so a value such as 18446744073709551615 reaches JS exactly
// rather than rounded to a double.
template <class Integer>
void write_decimal_text(JsonText& out, const char* key, Integer value) {
  char digits[24];
  const std::string_view text = decimal(digits, value);
  out.string(key, text.data(), text.size());
}

}  // namespace

void create_uint32_to_string_utf8(JsonText& out, const char* key, uint32_t value) {
  write_decimal_text(out, key, value);
}
void create_int64_to_string_utf8(JsonText& out, const char* key, int64_t value) { write_decimal_text(out, key, value); }
void create_uint64_to_string_utf8(JsonText& out, const char* key, uint64_t value) {
  write_decimal_text(out, key, value);
}

void add_string_to_array(JsonText& out, Text text) { create_string_utf8(out, nullptr, text); }

namespace {

// JSON.parse as it was when the add-on was loaded (a script replacing it
// later does not change how answers are built), or null.
napi_value json_parse(napi_env env) {
  // Returns null when there is no context data, no stored reference, or the reference cannot be
  // read.
  napi_value parse = nullptr;
  if (ContextData* context = context_data(env); context != nullptr && context->json_parse != nullptr &&
                                                napi_get_reference_value(env, context->json_parse, &parse) == napi_ok)
    return parse;
  return nullptr;
}

}  // namespace

void set_keys_from_json_text(napi_env env, napi_value result, const JsonText& text) {
  // Without JSON.parse, result is left untouched.
  napi_value parse = json_parse(env), source, parsed, names;
  uint32_t count = 0;
  if (parse == nullptr) {
    VRA_LOG_ERROR("JSON.parse is not available to build the answer");
    return;
  }
  // Stops at the first failing step. parse is called with itself as this, and only own,
  // enumerable, non-symbol keys are listed, with numeric keys given as strings.
  if (napi_create_string_utf8(env, text.text().data(), text.text().size(), &source) != napi_ok ||
      napi_call_function(env, parse, parse, 1, &source, &parsed) != napi_ok ||
      napi_get_all_property_names(env, parsed, napi_key_own_only,
                                  static_cast<napi_key_filter>(napi_key_enumerable | napi_key_skip_symbols),
                                  napi_key_numbers_to_strings, &names) != napi_ok ||
      napi_get_array_length(env, names, &count) != napi_ok) {
    // Clears any exception left by a failed step, such as a JSON.parse error, so it does not reach
    // the caller's JS.
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to build the answer from its text (%zu bytes)", text.text().size());
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    napi_value name, value;
    // A failed read stops the copy; keys already defined on result stay.
    if (napi_get_element(env, names, i, &name) != napi_ok || napi_get_property(env, parsed, name, &value) != napi_ok) {
      clear_pending_exception(env);
      VRA_LOG_ERROR("Failed to read key %u of the answer", i);
      return;
    }
    // napi_default_jsproperty makes the key writable, enumerable and configurable, as a plain
    // assignment does.
    const napi_property_descriptor key = {nullptr, name, nullptr, nullptr, nullptr, value, napi_default_jsproperty,
                                          nullptr};
    // A key that cannot be defined is only logged, and the loop goes on to the next key.
    if (napi_define_properties(env, result, 1, &key) != napi_ok) {
      clear_pending_exception(env);
      VRA_LOG_ERROR("Failed to set key %u of the answer", i);
    }
  }
}

// to_chars without a format gives the shortest text that reads back as the same double, so 0.1 is
// written as 0.1.
void JsonText::real_number(const char* key, double value) {
  name(key);
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  out_.append(text, ec == std::errc() ? end - text : 0);
}
