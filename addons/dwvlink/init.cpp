// The cluster pairing add-on: this cluster's pairing with peer clusters,
// through the local pairing service.
#include "config.h"
#include "dwvlink_sphere.h"
#include "libraries.h"
#include "log.h"
#include "module.h"
#include "sphere.h"

namespace {

// Once per process, whatever the number of contexts that load the add-on.
// The spheres are registered either way: a request that finds the libraries
// unbound binds them again.
void start_up() {
  if (load_dwv_shared_libraries_functions() == 0) VRA_LOG_INFO("DWV operations have been initialised");
  else VRA_LOG_INFO("DWV operations have been initialised to ignore requests");
}

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {&dwvlink_sphere},
  };
  return init_module(env, exports, start_up, spheres);
}

}  // namespace

VRA_MODULE(Init)
