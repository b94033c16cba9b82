// The distributed file service add-on: junctions, the volume location
// database and volume move and split jobs, through the JRH management
// library.
#include "config.h"
#include "jrh_frame.h"
#include "junction_sphere.h"
#include "module.h"
#include "vldb_sphere.h"
#include "volumejob_sphere.h"
#include "sphere.h"

namespace {

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {.sphere = &jrh_junction_sphere, .method = call_jrh_sphere},
      {.sphere = &jrh_vldb_sphere, .method = call_jrh_sphere},
      {.sphere = &jrh_volumejobcontrol_sphere, .method = call_jrh_sphere},
  };
  return init_module(env, exports, nullptr, spheres);
}

}  // namespace

VRA_MODULE(Init)
