/*
 * Reads the logLevel word from the first argument's object and matches it against kLevels. A match
 * is stored in vra_rest_log_level. Every path returns nullptr, and failures are only logged.
 * kNativeConfigExport registers the method together with its request schema.
 */
#include "config.h"

#include "json.h"
#include "keys.h"
#include "log.h"
#include "names.h"

namespace {

// The log levels by the words that name them, in any case.
constexpr NamedValue kLevels[] = {{LOG_DEBUG, "debug"}, {LOG_ERR, "error"}, {LOG_INFO, "info"}, {LOG_WARNING, "warn"}};
// The request schema holds one field, logLevel, which must be one of the words in kLevels.
constexpr Field kConfigRequest[] = {field::word(comn_keys[comn_key::logLevel], kLevels)};

}  // namespace

const SphereExport kNativeConfigExport = {
    .sphere = nullptr, .name = "native_config_sphere", .method = native_config_sphere, .request = kConfigRequest};

napi_value native_config_sphere(napi_env env, napi_callback_info info) {
  // Room is made for two arguments, but only argv[0] is read.
  size_t argc = 2;
  napi_value argv[2];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok) {
    VRA_LOG_ERROR("Failed to retrieve data.");
    return nullptr;
  }
  napi_value value;
  napi_valuetype type;
  napi_status status = napi_typeof(env, argv[0], &type);
  // Functions are objects too, so they are accepted. Any other type becomes napi_object_expected,
  // which skips the property read.
  if (status == napi_ok && type != napi_object && type != napi_function) status = napi_object_expected;
  if (status != napi_ok ||
      (status = napi_get_named_property(env, argv[0], comn_keys[comn_key::logLevel], &value)) != napi_ok) {
    // A pending exception is cleared so the failure never reaches the JavaScript caller as a
    // throw.
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to read native configuration, error: %d", status);
    return nullptr;
  }
  size_t length = 0;
  // With a null buffer this call reports only the byte length, not counting the terminator.
  if ((status = napi_get_value_string_utf8(env, value, nullptr, 0, &length)) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to get log level string length, error: %d", status);
    return nullptr;
  }
  char word[6];
  // Five bytes fit the longest word plus its terminator. Longer input is rejected rather than cut,
  // so "warning" cannot match as "warni".
  if (length > sizeof word - 1) {
    VRA_LOG_ERROR("Log level string size is more than expected: %d <%lu>", static_cast<int>(sizeof word), length);
    return nullptr;
  }
  if ((status = napi_get_value_string_utf8(env, value, word, sizeof word, &length)) != napi_ok) {
    VRA_LOG_ERROR("Failed to get the log level string, error: %d", status);
    return nullptr;
  }
  if (const NamedValue* level = find_named_value(kLevels, word)) {
    // A relaxed store suffices because readers need only the level value itself.
    vra_rest_log_level.store(static_cast<int32_t>(level->value), std::memory_order_relaxed);
    return nullptr;
  }
  // An unknown word leaves the current level unchanged.
  VRA_LOG_ERROR("Read invalid log level from prod.env file: %s", word);
  return nullptr;
}
