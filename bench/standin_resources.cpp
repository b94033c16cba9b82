// The cluster SDK stand-in's share of a resource listing, for the resource
// benchmark: the calls one ListResources makes (count, records, node slots,
// the name of each node in a slot), made directly, and the records freed.
#include <dlfcn.h>
#include <node_api.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "module.h"
#include "platform/qlmsdk.h"

namespace {

template <class Fn>
Fn bind(void* library, const char* name) {
  return library != nullptr ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
}

// listResources(): milliseconds spent in the stand-in; -1 when it cannot be
// loaded.
napi_value list_resources(napi_env env, napi_callback_info) {
  double ms = -1;
  static void* qlm = dlopen("libqlmsdk.so", RTLD_NOW);  // kept loaded, as the add-on keeps it
  auto number = bind<int32_t (*)(int32_t*, uint32_t*)>(qlm, "QLM_NumberResources");
  auto information = bind<int32_t (*)(int32_t*, uint32_t*, qlm_resource_info_record**)>(qlm, "QLM_GetResourcesInformation");
  auto nodes = bind<int32_t (*)(int32_t*, uint32_t*, uint32_t*)>(qlm, "QLM_ListNodes");
  auto name = bind<int32_t (*)(int32_t*, uint32_t, char*)>(qlm, "QLM_NodeNumToName");
  if (number && information && nodes && name) {
    const auto start = std::chrono::steady_clock::now();
    int32_t pid = getpid();
    uint32_t expected = 0, count = 0;
    qlm_resource_info_record* records = nullptr;
    uint32_t numbers[QLM_NODE_SLOTS], addresses[QLM_NODE_SLOTS];
    char names[QLM_NODE_SLOTS][QLM_NODE_NAME_SIZE];
    number(&pid, &expected);
    information(&pid, &count, &records);
    nodes(&pid, numbers, addresses);
    for (size_t slot = 0; slot < QLM_NODE_SLOTS; ++slot)
      if (numbers[slot] != QLM_FREE_SLOT) name(&pid, numbers[slot], names[slot]);
    free(records);
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  napi_value result;
  napi_create_double(env, ms, &result);
  return result;
}

napi_value Init(napi_env env, napi_value exports) {
  napi_property_descriptor property = {"listResources", nullptr, list_resources, nullptr, nullptr, nullptr,
                                       napi_default, nullptr};
  napi_define_properties(env, exports, 1, &property);
  return exports;
}

}  // namespace

VRA_MODULE(Init)
