// The uidmap add-on: the caller's user id and supervisor flag.
#include "config.h"
#include "module.h"
#include "sphere.h"
#include "uidmap_sphere.h"

namespace {

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {&uidmap_sphere},
  };
  return init_module(env, exports, nullptr, spheres);
}

}  // namespace

VRA_MODULE(Init)
