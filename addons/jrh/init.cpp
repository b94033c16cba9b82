// The distributed file service add-on: junctions, through the JRH
// management library.
#include "config.h"
#include "jrh_frame.h"
#include "junction_sphere.h"
#include "module.h"
#include "sphere.h"

namespace {

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {.sphere = &jrh_junction_sphere, .method = call_jrh_sphere},
  };
  return init_module(env, exports, nullptr, spheres);
}

}  // namespace

VRA_MODULE(Init)
