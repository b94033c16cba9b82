// The fsobjects add-on: the properties of files and folders in PVF volumes
// and the operations on them as a whole (browsing), reached through the file system's device /dev/zapi.
#include "config.h"
#include "log.h"
#include "module.h"
#include "operations_sphere/rows.h"
#include "properties_sphere.h"
#include "sphere.h"

namespace {

void start_up() { VRA_LOG_INFO("File-Folders Properties and Operations has been initialised"); }

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {&ff_properties_sphere},
      {&ff_operations_sphere},
  };
  return init_module(env, exports, start_up, spheres);
}

}  // namespace

VRA_MODULE(Init)
