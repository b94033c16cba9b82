// The cluster SDK stand-in's share of the cluster benchmarks, its calls made
// directly and their records freed: those one ListResources makes (count,
// records, node slots, the name of each node in a slot), and the one of a
// page of the event log.
#include <dlfcn.h>
#include <node_api.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "module.h"
#include "platform/qlmsdk.h"

namespace {

constexpr size_t QLM_EVENT_COOKIE_FIELD = sizeof qlm_event_filter_record::cookie;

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

// pageEvents(returnCount, cookie): [milliseconds spent in the stand-in, the
// next page's cookie, the entries answered]; ms -1 when it cannot be loaded.
napi_value page_events(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  uint32_t count = 0;
  char cookie[QLM_EVENT_COOKIE_FIELD] = {};
  size_t length = 0;
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) == napi_ok && argc == 2) {
    napi_get_value_uint32(env, argv[0], &count);
    napi_get_value_string_utf8(env, argv[1], cookie, sizeof cookie, &length);
  }
  double ms = -1;
  uint32_t answered = 0;
  char next[QLM_EVENT_COOKIE_FIELD] = {};
  static void* qlm = dlopen("libqlmsdk.so", RTLD_NOW);
  auto logs = bind<int32_t (*)(int32_t*, qlm_event_filter_record*, qlm_event_log_record**)>(qlm, "QLM_GetEventLogs");
  auto* filter = static_cast<qlm_event_filter_record*>(calloc(1, QLM_EVENT_FILTER_SIZE));
  if (logs && filter) {
    filter->return_count = count;
    memcpy(filter->cookie, cookie, length);
    const auto start = std::chrono::steady_clock::now();
    int32_t pid = getpid();
    qlm_event_log_record* record = nullptr;
    logs(&pid, filter, &record);
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (record != nullptr) {
      answered = record->count;
      memcpy(next, record->cookie, sizeof record->cookie);
    }
    free(record);
  }
  free(filter);
  napi_value result, values[3];
  napi_create_array_with_length(env, 3, &result);
  napi_create_double(env, ms, &values[0]);
  napi_create_string_utf8(env, next, strnlen(next, sizeof next), &values[1]);
  napi_create_uint32(env, answered, &values[2]);
  for (uint32_t i = 0; i < 3; ++i) napi_set_element(env, result, i, values[i]);
  return result;
}

napi_value Init(napi_env env, napi_value exports) {
  const napi_property_descriptor properties[] = {
      {"listResources", nullptr, list_resources, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"pageEvents", nullptr, page_events, nullptr, nullptr, nullptr, napi_default, nullptr},
  };
  napi_define_properties(env, exports, 2, properties);
  return exports;
}

}  // namespace

VRA_MODULE(Init)
