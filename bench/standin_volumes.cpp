// The stand-ins' share of a volume listing, for the volume benchmark: the
// library calls one FetchVolumesOnServer makes, made directly (supervisor
// query, open, lock, list, close; one cluster lookup per pool of shared
// volumes; the volume id of each volume answered as text), and the list
// freed. The stand-ins keep their state in JSON files and journal their
// calls, so this share grows with the number of volumes and is reported
// apart from the add-on's own.
#include <dlfcn.h>
#include <node_api.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "module.h"
#include "platform/hrpt.h"
#include "platform/qlmsdk.h"
#include "platform/vru.h"

namespace {

template <class Fn>
Fn bind(void* library, const char* name) {
  return library != nullptr ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
}

// listVolumes(answered): milliseconds spent in the stand-ins, with the ids
// of the first `answered` volumes written as text; -1 when they cannot be
// loaded.
napi_value list_volumes(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1];
  int64_t answered = 0;
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) == napi_ok && argc == 1)
    napi_get_value_int64(env, argv[0], &answered);
  double ms = -1;
  // Loaded once and kept, as the add-on keeps them: the stand-ins' parsed
  // state lives as long as they stay loaded.
  static void* hrpt = dlopen("libhrpt.so", RTLD_NOW);
  static void* qlm = dlopen("libqlmsdk.so", RTLD_NOW);
  static void* vru = dlopen("libvru.so.0", RTLD_NOW);
  auto privilege = bind<int32_t (*)(uint32_t*, int32_t*)>(hrpt, "HRPT_GetUserSupervisorPrivilegeData");
  auto open = bind<int32_t (*)(int32_t, void*)>(hrpt, "HRPT_Open");
  auto lock = bind<int32_t (*)(uint32_t)>(hrpt, "HRPT_Lock");
  auto list = bind<int32_t (*)(hrpt_volume_record**, int32_t*)>(hrpt, "HRPT_GetVolumeListAndMetadataOnServer");
  auto close = bind<int32_t (*)()>(hrpt, "HRPT_Close");
  auto pool_info = bind<int32_t (*)(qlm_pool_record*)>(qlm, "QLM_GetPoolInfo");
  auto guid_text = bind<int32_t (*)(const uint8_t*, char*)>(vru, "vrulib_guid_to_string");
  if (privilege && open && lock && list && close && pool_info && guid_text) {
    const auto start = std::chrono::steady_clock::now();
    uint32_t uid = 0;
    int32_t supervisor = 0;
    hrpt_handle_t handle = 0;
    hrpt_volume_record* volumes = nullptr;
    int32_t count = 0;
    privilege(&uid, &supervisor);
    open(0, &handle);
    lock(HRPT_LOCK_MODE);
    list(&volumes, &count);
    close();
    std::unordered_set<std::string> looked_up;
    for (int32_t i = 0; volumes != nullptr && i < count; ++i) {
      const hrpt_volume_record& r = volumes[i];
      if (!(r.flags & HRPT_VOLUME_SHARED)) continue;
      std::string pool(r.pool_name, strnlen(r.pool_name, sizeof r.pool_name));
      if (!looked_up.insert(pool).second) continue;
      qlm_pool_record record = {};
      memcpy(record.pool_name, pool.data(), pool.size());
      pool_info(&record);
    }
    for (int64_t i = 0; volumes != nullptr && i < count && i < answered; ++i) {
      char text[VRU_GUID_STRING_SIZE] = {};
      guid_text(volumes[i].volume_id, text);
    }
    free(volumes);
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  napi_value result;
  napi_create_double(env, ms, &result);
  return result;
}

napi_value Init(napi_env env, napi_value exports) {
  napi_property_descriptor d = {};
  d.utf8name = "listVolumes";
  d.method = list_volumes;
  napi_define_properties(env, exports, 1, &d);
  return exports;
}

}  // namespace

VRA_MODULE(Init)
