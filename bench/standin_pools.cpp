// The volume-manager stand-in's share of a pool listing, for the pool
// benchmark: the library calls one FetchPoolsOnServer makes (supervisor
// query, open, lock, list, close), made directly, and the lists freed. The
// stand-in keeps its state in a JSON file it reads and writes on every call,
// so this share grows with the number of pools and is reported apart from the
// add-on's own.
#include <dlfcn.h>
#include <node_api.h>

#include <chrono>
#include <cstdlib>

#include "module.h"
#include "platform/hrpt.h"

namespace {

template <class Fn>
Fn bind(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// listPools(): milliseconds spent in the stand-in, or -1 when it cannot be loaded.
napi_value list_pools(napi_env env, napi_callback_info) {
  double ms = -1;
  if (void* library = dlopen("libhrpt.so", RTLD_NOW)) {
    auto privilege = bind<int32_t (*)(uint32_t*, int32_t*)>(library, "HRPT_GetUserSupervisorPrivilegeData");
    auto open = bind<int32_t (*)(int32_t, void*)>(library, "HRPT_Open");
    auto lock = bind<int32_t (*)(uint32_t)>(library, "HRPT_Lock");
    auto list = bind<int32_t (*)(hrpt_pool_metadata_record**, int32_t*)>(library, "HRPT_GetPoolListAndMetadata");
    auto close = bind<int32_t (*)()>(library, "HRPT_Close");
    if (privilege && open && lock && list && close) {
      const auto start = std::chrono::steady_clock::now();
      uint32_t uid = 0;
      int32_t supervisor = 0;
      hrpt_handle_t handle = 0;
      hrpt_pool_metadata_record* pools = nullptr;
      int32_t count = 0;
      privilege(&uid, &supervisor);
      open(0, &handle);
      lock(HRPT_LOCK_MODE);
      list(&pools, &count);
      close();
      for (int32_t i = 0; pools != nullptr && i < count; ++i) {
        free(pools[i].pool.segments);
        free(pools[i].pool.snapshots);
        free(pools[i].partitions);
        free(pools[i].devices);
      }
      free(pools);
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    dlclose(library);
  }
  napi_value result;
  napi_create_double(env, ms, &result);
  return result;
}

napi_value Init(napi_env env, napi_value exports) {
  napi_property_descriptor d = {};
  d.utf8name = "listPools";
  d.method = list_pools;
  napi_define_properties(env, exports, 1, &d);
  return exports;
}

}  // namespace

VRA_MODULE(Init)
