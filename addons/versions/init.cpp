// The versions add-on: one sphere, no library, no lock, no log-level control.
#include "module.h"
#include "sphere.h"
#include "version_sphere.h"

namespace {

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {{&version_sphere}};
  return init_module(env, exports, nullptr, spheres);
}

}  // namespace

VRA_MODULE(Init)
