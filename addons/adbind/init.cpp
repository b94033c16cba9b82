// The adbind add-on: joining the server to an Active Directory domain.
#include "adutil_sphere.h"
#include "config.h"
#include "log.h"
#include "module.h"
#include "sphere.h"

namespace {

// Once per process, whatever the number of contexts that load the add-on.
void start_up() {
  load_adbind_hrpt_functions();
  VRA_LOG_INFO("ADUtil queue has been initialized");
}

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {&adutil_sphere},
  };
  return init_module(env, exports, start_up, spheres);
}

}  // namespace

VRA_MODULE(Init)
