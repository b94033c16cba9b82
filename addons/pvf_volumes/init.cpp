// The storage add-on: devices, partitions, RAID devices, pools, volumes,
// pool snapshots and user quotas, through the volume manager.
#include "binding.h"
#include "config.h"
#include "hrpt_lock.h"
#include "module.h"
#include "probes.h"
#include "sphere.h"
#include "sphere_exports.h"

namespace {

// Once per process, whatever the number of contexts that load the add-on.
void start_up() {
  is_list_xattr_qn_metadata_enabled.store(0);
  is_hrpt_loaded.store(0);
  is_qlmsdk_loaded.store(0);
  if (probe_pvf_service() == 0) {
    enable_list_xattr_qn_metadata();
    is_list_xattr_qn_metadata_enabled.store(1);
  }
  load_hrpt_functions();
  load_qlmsdk_functions();
  init_hrpt_mutex();
}

napi_value Init(napi_env env, napi_value exports) {
  static const SphereExport spheres[] = {
      kNativeConfigExport,
      {&pvf_device_sphere},
      {&pvf_partition_sphere},
      {&pvf_pool_sphere},
      {&pvf_volume_sphere},
      {&pvf_raid_sphere},
      {&pvf_snapshot_sphere},
      {&pvf_userquota_sphere},
  };
  return init_module(env, exports, start_up, spheres);
}

}  // namespace

VRA_MODULE(Init)
