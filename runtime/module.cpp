/*
 * Registers the add-on in one context. init_module runs the optional start-up once per process and
 * gives the context a ContextData holding JSON.parse. It then keeps the exports of the first
 * registration, defines the hidden catalogue function and finally defines the spheres. When the
 * context data or the catalogue cannot be made, the failure is logged, any pending exception is
 * cleared and registration goes on. context_data reads the data back.
 */
#include "module.h"

#include <mutex>
#include <new>

#include "json.h"
#include "log.h"

namespace {

// Shared by every registration in the process, so worker threads never run start_up a second time.
std::once_flag start_up_once;

// Serves both as the instance-data finaliser and as direct cleanup when setting the data fails, so
// it must accept a null json_parse.
void release_context(napi_env env, void* data, void*) {
  auto* context = static_cast<ContextData*>(data);
  if (context->json_parse != nullptr) napi_delete_reference(env, context->json_parse);
  delete context;
}

// The context's JSON.parse, held for answers written as JSON text.
napi_ref reference_json_parse(napi_env env) {
  napi_value global, json, parse;
  napi_ref ref = nullptr;
  if (napi_get_global(env, &global) != napi_ok || napi_get_named_property(env, global, "JSON", &json) != napi_ok ||
      napi_get_named_property(env, json, "parse", &parse) != napi_ok ||
      napi_create_reference(env, parse, 1, &ref) != napi_ok) {
    // Clearing the exception keeps later Node-API calls of this registration from failing on it;
    // the context then keeps a null json_parse.
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to hold JSON.parse for the answers");
    return nullptr;
  }
  return ref;
}

// The exports of this add-on, as its first registration gave them.
std::span<const SphereExport> registered_exports;

// Builds the text from registered_exports, which holds the first registration's exports in
// whichever context calls it. Returns null on failure.
napi_value catalogue_text(napi_env env, napi_callback_info) {
  const std::string text = describe_exports(registered_exports);
  napi_value result = nullptr;
  if (napi_create_string_utf8(env, text.data(), text.size(), &result) != napi_ok) clear_pending_exception(env);
  return result;
}

// exports[Symbol.for("vra.catalogue")] = catalogue_text, not enumerable.
void define_catalogue(napi_env env, napi_value exports) {
  napi_value global, symbol, symbol_for, name, key, fn;
  if (napi_get_global(env, &global) != napi_ok || napi_get_named_property(env, global, "Symbol", &symbol) != napi_ok ||
      napi_get_named_property(env, symbol, "for", &symbol_for) != napi_ok ||
      napi_create_string_utf8(env, "vra.catalogue", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_call_function(env, symbol, symbol_for, 1, &name, &key) != napi_ok ||
      napi_create_function(env, "catalogue", NAPI_AUTO_LENGTH, catalogue_text, nullptr, &fn) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to define the add-on's catalogue");
    return;
  }
  // A zero-filled descriptor has napi_default attributes, so the property is neither enumerable,
  // writable nor configurable.
  napi_property_descriptor d = {};
  d.name = key;
  d.value = fn;
  if (napi_define_properties(env, exports, 1, &d) != napi_ok) {
    clear_pending_exception(env);
    VRA_LOG_ERROR("Failed to define the add-on's catalogue");
  }
}

}  // namespace

ContextData* context_data(napi_env env) {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok) return nullptr;
  return static_cast<ContextData*>(data);
}

napi_value init_module(napi_env env, napi_value exports, void (*start_up)(), std::span<const SphereExport> spheres) {
  if (start_up != nullptr) std::call_once(start_up_once, start_up);
  // A context registers an add-on once; should it ever register it again, it
  // keeps the data it has (setting new data would drop the old unreleased).
  if (context_data(env) == nullptr) {
    // Uses nothrow so that an allocation failure is logged instead of throwing out of the C entry
    // point.
    auto* context = new (std::nothrow) ContextData{};
    if (context != nullptr) context->json_parse = reference_json_parse(env);
    // When the data cannot be attached, it is released at once, and context_data stays null for
    // this context.
    if (context == nullptr || napi_set_instance_data(env, context, release_context, nullptr) != napi_ok) {
      VRA_LOG_ERROR("Failed to set the add-on's context data");
      if (context != nullptr) release_context(env, context, nullptr);
    }
  }
  static std::once_flag exports_once;
  // Only the span is kept, in a global, so spheres must point to storage that lasts as long as the
  // process.
  std::call_once(exports_once, [&] { registered_exports = spheres; });
  define_catalogue(env, exports);
  return define_spheres(env, exports, spheres);
}
