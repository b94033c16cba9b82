// Stand-in of the cluster SDK libqlmsdk.so. State (state/qlmsdk.json):
//   {"node": {"number": 1, "name": "vra-node1"},
//    "nodes": [{"slot": 0, "number": 1, "name": "vra-node1", ...}],  the node slots, resources.cpp
//    "resources": ["POOL1_SERVER", {"name": ...}, ...],  names as the SDK keeps them, or
//                                                        objects holding one (resources.cpp)
//    "pools": {"POOL1": {"address": "192.0.2.10"}},
//    "cluster": {...},                                   the configuration, cluster.cpp
//    "templates": [...], "repairs": 0,                   report.cpp
//    "events": [...], "eventStore": {...}}               events.cpp
// Served: QLM_NodeNumber (this node), QLM_NodeNumToName (this node, then the
// slots' nodes), QLM_MyNodeResourcesCount (the resources whose "node" is this
// node's "name", at most 255; kNotFound without "node", kInvalidArgument for
// a null count; journal args {"pid"}), QLM_FindResource (13 when the
// resource exists, kNotFound otherwise), QLM_GetPoolInfo; the configuration calls in cluster.cpp; the
// node slots and resources in resources.cpp; the nodes' status, templates,
// repair and the report in report.cpp; the event log in events.cpp
// ("events", "eventStore"). The rest of the binding table
// answers kUnimplemented (stubs.cpp). Result codes: codes.h.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "codes.h"
#include "platform/qlmsdk.h"
#include "state.h"
#include "testbed.h"

namespace {

using testbed::json;
using qlmsdk_standin::kInvalidArgument;
using qlmsdk_standin::kLibrary;
using qlmsdk_standin::kNotFound;

json section(const char* key) {
  json copy;
  testbed::view_state(kLibrary, [&](const json& state) {
    if (auto v = state.find(key); v != state.end()) copy = *v;
  });
  return copy;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t QLM_NodeNumber(int32_t* pid, uint32_t* node) {
  testbed::Call call(kLibrary, "QLM_NodeNumber", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  json n = section("node");
  if (!n.is_object() || node == nullptr) return call.finish(kNotFound);
  *node = n.value("number", 0u);
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_NodeNumToName(int32_t* pid, uint32_t node, char* name) {
  testbed::Call call(kLibrary, "QLM_NodeNumToName", {{"pid", pid ? *pid : 0}, {"node", node}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (name == nullptr) return call.finish(kNotFound);
  json nodes = section("nodes");
  if (!nodes.is_array()) nodes = json::array();
  nodes.insert(nodes.begin(), section("node"));
  for (const json& n : nodes)
    if (n.is_object() && n.value("number", 0u) == node) {
      std::string text = n.value("name", std::string());
      snprintf(name, QLM_NODE_NAME_SIZE, "%s", text.c_str());
      return call.finish(0);
    }
  return call.finish(kNotFound);
}

extern "C" TESTBED_EXPORT int32_t QLM_MyNodeResourcesCount(int32_t* pid, uint8_t* count) {
  testbed::Call call(kLibrary, "QLM_MyNodeResourcesCount", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (count == nullptr) return call.finish(kInvalidArgument);
  int32_t result = kNotFound;
  testbed::view_state(kLibrary, [&](const json& state) {
    const json& node = qlmsdk_standin::at(state, "node");
    if (!node.is_object()) return;
    const std::string_view name = qlmsdk_standin::text(node, "name");
    const json& resources = qlmsdk_standin::at(state, "resources");
    size_t n = 0;
    if (resources.is_array())
      for (const json& r : resources)
        if (r.is_object() && !name.empty() && qlmsdk_standin::text(r, "node") == name) ++n;
    *count = static_cast<uint8_t>(std::min<size_t>(n, UINT8_MAX));
    result = 0;
  });
  return call.finish(result);
}

extern "C" TESTBED_EXPORT int32_t QLM_FindResource(int32_t* pid, const char* name, int32_t flag, void* record) {
  testbed::Call call(kLibrary, "QLM_FindResource", {{"pid", pid ? *pid : 0}, {"name", name ? name : ""}, {"flag", flag}});
  if (auto injected = call.injected()) return call.finish(*injected);
  json resources = section("resources");
  if (resources.is_array() && name != nullptr)
    for (const json& r : resources)
      if (const json& n = r.is_object() ? r.value("name", json()) : r; n.is_string() && n.get<std::string>() == name)
        return call.finish(QLM_RESOURCE_FOUND);
  return call.finish(kNotFound);
}

extern "C" TESTBED_EXPORT int32_t QLM_GetPoolInfo(qlm_pool_record* record) {
  std::string pool = record ? std::string(record->pool_name, strnlen(record->pool_name, sizeof record->pool_name)) : "";
  testbed::Call call(kLibrary, "QLM_GetPoolInfo", {{"poolName", pool}});
  if (auto injected = call.injected()) return call.finish(*injected);
  json pools = section("pools");
  if (!pools.is_object() || !pools.contains(pool) || !pools[pool].is_object()) return call.finish(kNotFound);
  std::string address = pools[pool].value("address", std::string());
  snprintf(record->address, sizeof record->address, "%s", address.c_str());
  return call.finish(0);
}
