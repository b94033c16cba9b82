// The server information add-on: the machine this server runs on, its
// figures, the product's services' counts, and its restart or shutdown.
#include "config.h"
#include "log.h"
#include "module.h"
#include "servers_sphere.h"
#include "sphere.h"
#include "vtx_setting_sphere.h"

namespace {

// Once per process, whatever the number of contexts that load the add-on.
void start_up() {
  VRA_LOG_INFO("Server operations have been initialised");
  create_vtx_server_setting_lock();
}

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {&servers_sphere},
      {&vtx_server_setting_sphere},
  };
  return init_module(env, exports, start_up, spheres);
}

}  // namespace

VRA_MODULE(Init)
