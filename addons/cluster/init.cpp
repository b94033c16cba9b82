// The cluster add-on: the configuration of the server cluster the node
// belongs to, through the cluster SDK.
#include "config.h"
#include "log.h"
#include "module.h"
#include "qlm_sphere.h"
#include "sphere.h"

namespace {

// Once per process, whatever the number of contexts that load the add-on.
// The SDK is bound by the first request that needs it (a node without it
// still loads the add-on; each request tries again).
void start_up() { VRA_LOG_INFO("Cluster operations have been initialised"); }

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {&qlm_sphere},
  };
  return init_module(env, exports, start_up, spheres);
}

}  // namespace

VRA_MODULE(Init)
