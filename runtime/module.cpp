#include "module.h"

#include <mutex>
#include <new>

#include "log.h"

namespace {

std::once_flag start_up_once;

void release_context(napi_env, void* data, void*) { delete static_cast<ContextData*>(data); }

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
    auto* context = new (std::nothrow) ContextData{};
    if (context == nullptr || napi_set_instance_data(env, context, release_context, nullptr) != napi_ok) {
      VRA_LOG_ERROR("Failed to set the add-on's context data");
      delete context;
    }
  }
  return define_spheres(env, exports, spheres);
}
