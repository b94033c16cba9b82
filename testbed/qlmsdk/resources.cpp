// The cluster SDK stand-in's nodes and resources. State (state/qlmsdk.json,
// beside "node", "pools" and "cluster"):
//   "nodes": [{"slot": 0, "number": 1, "name": "vra-node1", "address": "192.0.2.11"}, ...]
//       the cluster's node slots (0 to 31); a slot not listed is free.
//   "resources": [an element per resource, in the SDK's order]
//       An element is a name ("POOL1_SERVER": a resource of type "pool",
//       offline, with empty sections) or an object:
//       {"name": "POOL1_SERVER", "type": "pool" | "resource" | "template",
//        "address": "192.0.2.10", "lives": 1, "upSince": 1700000000,
//        "state": "offline" | "comatose" | "loading" | "unloading" | "online" |
//                 "alert" | "unassigned" | "quorumWait" | "yqrSync",
//        "node": "vra-node1",                       the node it runs on
//        "protocol": {"poolDN", "virtualServerName", "cifsServerName", "vtx": bool, "cifs": bool},
//        "policy": {"followsMaster": bool, "ignoreQuorum": bool, "startMode": "auto" | "manual",
//                   "failoverMode": "auto" | "manual", "failbackMode": "auto" | "manual" | "disable"},
//        "preferredNodes": [names], "unassignedNodes": [names],
//        "scripts": {"load": {"text", "timeout"}, "unload": {...}, "monitor": {...}},
//        "monitoring": {"enabled": bool, "pollingInterval", "maxFailures", "failuresPeriod",
//                       "failureAction": "comatose" | "migrate" | "reboot"}}
//       Every key but "name" may be left out. A change turns a name into an
//       object. The protocol's IP address is the resource's "address".
// Served:
//   QLM_ListNodes: the slots' numbers and addresses (network byte order);
//     a free slot holds QLM_FREE_SLOT in both.
//   QLM_NumberResources, QLM_GetResourcesInformation: the count, and a
//     malloc'd array of information records (texts cut to their fields),
//     kept between calls until the state changes.
//   QLM_ExecuteResourceAction: moves a resource's state as the table kMoves
//     says: offline -online-> online on the target, online -migrate-> online
//     on the target, online, comatose or unassigned -offline-> offline, alert
//     -alert actions-> online on the first preferred node, or where it is.
//     A target must be a node of the slots. Going online on a node sets
//     "upSince" to now; going offline clears "node" and "upSince". Journal
//     args: {"pid", "action", "resource", "target"}.
//   QLM_GetResourceConfigurationByType: a malloc'd record, zero-filled, of
//     whole system pages enough for its variable area, with the name, the
//     type text and the sections the type names (QLM_SECTION_*; 0 none).
//     The variable area holds the preferred, then the unassigned node
//     entries, then the load, unload and monitor scripts. A script's flag is
//     set when its "text" is there, its timeout flag when its "timeout" is.
//   QLM_SetResourceConfigurationByType, QLM_CreateResource: the caller's
//     record (at least one system page) is decoded without reading past its
//     fixed part and variable_in_use: every node list by its count, every
//     script whose flag is set. A set replaces the sections its type names,
//     each whole, in the resource the record names (type 0 changes nothing).
//     A creation adds the record's name with the type of its type flag and
//     the sections its mask names, offline, or online on this node ("node")
//     with QLM_RESOURCE_ONLINE_AFTER_CREATION. Journal args: {"pid", "type"
//     or "mask", "record"}, "record" holding the record as decoded, under
//     "name", "flags", "poolDN", "ipAddress", "virtualServerName",
//     "cifsServerName", "preferredNodes", "unassignedNodes", "loadScript",
//     "loadScriptTimeout", "unloadScript", "unloadScriptTimeout",
//     "monitorScript", "monitorScriptTimeout", "pollingInterval",
//     "maxFailures", "failuresPeriod" (a script without its flag: null),
//     whatever the outcome; a refused record journals what could be read.
// Results (codes.h), the state unchanged on every refusal: kNotFound (5) no
// such resource; kActionRefused (1) an action the resource's state does not
// allow; kNoSuchNode (6) a target (or, for alert-preferred-node, a first
// preferred node) that is no node of the slots; kResourceExists (17) a
// creation under a name in use; kInvalidType (21) section bits outside
// QLM_SECTION_ALL; kInvalidArgument (22) a null pointer, a creation without
// a name or without exactly one type flag; kInvalidPage (23) a record whose
// variable_in_use passes 1 MiB, or whose node list or flagged script cannot
// be read within it (an entry shorter than its head and a NUL, an entry that
// passes the bytes in use, a text without its NUL); kNoRoom (28) a node list
// of the state over 255 names; kNoMemory (12). The sections' names and their
// filling from the state: sections.h, shared with the report (events.cpp).
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "sections.h"
#include "state.h"
#include "platform/qlmsdk.h"
#include "testbed.h"

using namespace qlmsdk_standin;

namespace {

using testbed::json;

constexpr size_t kMaxVariableInUse = size_t{1} << 20;

size_t page_size() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<size_t>(size) : 4096;
}

// ---- Reading the state ----------------------------------------------------

json* find_resource(json& state, std::string_view name) {
  json& list = state["resources"];
  if (list.is_array())
    for (json& r : list)
      if (resource_name(r) == name) return &r;
  return nullptr;
}

const json* find_resource(const json& state, std::string_view name) {
  const json& list = at(state, "resources");
  if (list.is_array())
    for (const json& r : list)
      if (resource_name(r) == name) return &r;
  return nullptr;
}

bool is_slot_node(const json& state, std::string_view name) {
  const json& nodes = at(state, "nodes");
  if (!name.empty() && nodes.is_array())
    for (const json& n : nodes)
      if (number(n, "slot") < QLM_NODE_SLOTS && text(n, "name") == name) return true;
  return false;
}

// A name of the state turned into an object, so that it can take fields.
json& as_object(json& r) {
  if (!r.is_object()) r = json{{"name", resource_name(r)}};
  return r;
}

// Decodes the caller's record into the journal's keys: 0, or kInvalidPage
// with what could be read.
int32_t decode(const Record& rec, json& out) {
  out = {{"name", field(rec.name)},
         {"flags", rec.flags},
         {"poolDN", field(rec.pool_dn)},
         {"ipAddress", field(rec.ip_address)},
         {"virtualServerName", field(rec.virtual_server_name)},
         {"cifsServerName", field(rec.cifs_server_name)},
         {"pollingInterval", rec.polling_interval},
         {"maxFailures", rec.max_failures},
         {"failuresPeriod", rec.failures_period}};
  for (const Script& s : kScripts) {
    out[s.journal] = nullptr;
    out[s.journal_timeout] = rec.*s.timeout;
  }
  for (const NodeList& list : kNodeLists) out[list.key] = json::array();

  const size_t in_use = rec.variable_in_use;
  if (in_use > kMaxVariableInUse) return kInvalidPage;
  const uint8_t* area = reinterpret_cast<const uint8_t*>(&rec) + QLM_RESCFG_VARIABLE_AREA;
  int32_t result = 0;
  for (const NodeList& list : kNodeLists)
    if (!read_nodes(area, in_use, rec.*list.count, rec.*list.offset, out[list.key])) result = kInvalidPage;
  for (const Script& s : kScripts) {
    if (!(rec.flags & s.script_bit)) continue;
    const size_t offset = rec.*s.offset;
    const void* nul = offset < in_use ? memchr(area + offset, '\0', in_use - offset) : nullptr;
    if (nul == nullptr) {
      result = kInvalidPage;
      continue;
    }
    out[s.journal] = std::string(reinterpret_cast<const char*>(area + offset), static_cast<const uint8_t*>(nul) - (area + offset));
  }
  return result;
}

// Replaces the sections that mask names in the state's resource r, each
// whole, from the decoded record d.
void apply(uint32_t mask, const json& d, json& r) {
  const uint64_t flags = d["flags"].get<uint64_t>();
  if (mask & QLM_SECTION_PROTOCOL) {
    r["address"] = d["ipAddress"];
    r["protocol"] = {{"poolDN", d["poolDN"]},
                     {"virtualServerName", d["virtualServerName"]},
                     {"cifsServerName", d["cifsServerName"]},
                     {"vtx", (flags & QLM_RESOURCE_VTX) != 0},
                     {"cifs", (flags & QLM_RESOURCE_CIFS) != 0}};
  }
  if (mask & QLM_SECTION_POLICY) {
    json p = {{"followsMaster", (flags & QLM_RESOURCE_FOLLOWS_MASTER) != 0}, {"ignoreQuorum", (flags & QLM_RESOURCE_IGNORE_QUORUM) != 0}};
    put_mode(p, "startMode", kStartModes, flags);
    put_mode(p, "failoverMode", kFailoverModes, flags);
    put_mode(p, "failbackMode", kFailbackModes, flags);
    r["policy"] = std::move(p);
  }
  if (mask & QLM_SECTION_MONITORING) {
    json m = {{"enabled", (flags & QLM_RESOURCE_MONITORING) != 0},
              {"pollingInterval", d["pollingInterval"]},
              {"maxFailures", d["maxFailures"]},
              {"failuresPeriod", d["failuresPeriod"]}};
    put_mode(m, "failureAction", kFailureActions, flags);
    r["monitoring"] = std::move(m);
  }
  if (mask & QLM_SECTION_PREFERRED_NODES)
    for (const NodeList& list : kNodeLists) r[list.key] = d[list.key];
  if (mask & QLM_SECTION_SCRIPTS) {
    json scripts = json::object();
    for (const Script& s : kScripts) {
      json script = json::object();
      if (flags & s.script_bit) script["text"] = d[s.journal];
      if (flags & s.timeout_bit) script["timeout"] = d[s.journal_timeout];
      if (!script.empty()) scripts[s.key] = std::move(script);
    }
    r["scripts"] = std::move(scripts);
  }
}

// ---- Information records, kept until the state changes --------------------

void fill_info(const json& r, qlm_resource_info_record& info) {
  memset(&info, 0, sizeof info);
  put(info.name, resource_name(r));
  put(info.type, resource_type(r));
  put(info.address, text(r, "address"));
  info.lives = static_cast<uint32_t>(number(r, "lives"));
  info.state = resource_state(r);
  put(info.node, text(r, "node"));
  const json& up = at(r, "upSince");
  info.up_since = up.is_number_integer() ? up.get<int64_t>() : 0;
}

struct InfoCache {
  std::mutex mutex;
  bool valid = false;
  uint64_t version = 0;
  std::vector<qlm_resource_info_record> records;
};

InfoCache& info_cache() {
  static InfoCache cache;
  return cache;
}

// ---- Resource actions -----------------------------------------------------

enum class Where { kTarget, kNowhere, kPreferred, kWhereItIs };
struct Move {
  uint32_t from;
  uint8_t action;
  uint32_t to;
  Where node;
};
constexpr Move kMoves[] = {
    {QLM_STATE_OFFLINE, QLM_ACTION_ONLINE, QLM_STATE_ONLINE, Where::kTarget},
    {QLM_STATE_ONLINE, QLM_ACTION_MIGRATE, QLM_STATE_ONLINE, Where::kTarget},
    {QLM_STATE_ONLINE, QLM_ACTION_OFFLINE, QLM_STATE_OFFLINE, Where::kNowhere},
    {QLM_STATE_COMATOSE, QLM_ACTION_OFFLINE, QLM_STATE_OFFLINE, Where::kNowhere},
    {QLM_STATE_UNASSIGNED, QLM_ACTION_OFFLINE, QLM_STATE_OFFLINE, Where::kNowhere},
    {QLM_STATE_ALERT, QLM_ACTION_ALERT_PREFERRED_NODE, QLM_STATE_ONLINE, Where::kPreferred},
    {QLM_STATE_ALERT, QLM_ACTION_ALERT_CURRENT_NODE, QLM_STATE_ONLINE, Where::kWhereItIs},
    {QLM_STATE_ALERT, QLM_ACTION_ALERT_STATE, QLM_STATE_ONLINE, Where::kWhereItIs},
};

int32_t execute(json& state, uint8_t action, std::string_view resource, std::string_view target) {
  json* r = find_resource(state, resource);
  if (r == nullptr) return kNotFound;
  const uint32_t from = resource_state(*r);
  const Move* move = nullptr;
  for (const Move& m : kMoves)
    if (m.from == from && m.action == action) move = &m;
  if (move == nullptr) return kActionRefused;
  std::string node;
  if (move->node == Where::kTarget) node = target;
  if (move->node == Where::kPreferred) {
    const json& preferred = at(*r, "preferredNodes");
    node = preferred.is_array() && !preferred.empty() ? text(preferred[0]) : "";
  }
  if ((move->node == Where::kTarget || move->node == Where::kPreferred) && !is_slot_node(state, node)) return kNoSuchNode;

  json& o = as_object(*r);
  o["state"] = name_of(kStates, move->to);
  if (move->node == Where::kNowhere) {
    o["node"] = "";
    o["upSince"] = 0;
  } else if (move->node != Where::kWhereItIs) {
    o["node"] = node;
    o["upSince"] = static_cast<int64_t>(time(nullptr));
  }
  return 0;
}

// ---- Changes --------------------------------------------------------------

int32_t set_configuration(uint32_t type, const json& d) {
  int32_t result = kNotFound;
  testbed::with_state(kLibrary, [&](json& state) {
    json* r = find_resource(state, text(d["name"]));
    if (r == nullptr) return;
    result = 0;
    if (type != 0) apply(type, d, as_object(*r));
  });
  return result;
}

int32_t create(uint32_t mask, const json& d, std::string_view type) {
  int32_t result = kResourceExists;
  testbed::with_state(kLibrary, [&](json& state) {
    if (find_resource(state, text(d["name"])) != nullptr) return;
    const bool online = d["flags"].get<uint64_t>() & QLM_RESOURCE_ONLINE_AFTER_CREATION;
    json r = {{"name", d["name"]},
              {"type", type},
              {"address", ""},
              {"lives", 0},
              {"state", name_of(kStates, online ? QLM_STATE_ONLINE : QLM_STATE_OFFLINE)},
              {"node", online ? text(at(state, "node"), "name") : ""},
              {"upSince", online ? static_cast<int64_t>(time(nullptr)) : 0}};
    apply(mask, d, r);
    json& list = state["resources"];
    if (!list.is_array()) list = json::array();
    list.push_back(std::move(r));
    result = 0;
  });
  return result;
}

json arg(const char* value) { return value ? json(value) : json(nullptr); }

}  // namespace

extern "C" TESTBED_EXPORT int32_t QLM_ListNodes(int32_t* pid, uint32_t* numbers, uint32_t* addresses) {
  testbed::Call call(kLibrary, "QLM_ListNodes", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (numbers == nullptr || addresses == nullptr) return call.finish(kInvalidArgument);
  for (size_t i = 0; i < QLM_NODE_SLOTS; ++i) numbers[i] = addresses[i] = QLM_FREE_SLOT;
  testbed::view_state(kLibrary, [&](const json& state) {
    const json& nodes = at(state, "nodes");
    if (!nodes.is_array()) return;
    for (const json& n : nodes) {
      const uint64_t slot = number(n, "slot");
      if (slot >= QLM_NODE_SLOTS) continue;
      numbers[slot] = static_cast<uint32_t>(number(n, "number"));
      addresses[slot] = ipv4(text(n, "address"));
    }
  });
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_NumberResources(int32_t* pid, uint32_t* count) {
  testbed::Call call(kLibrary, "QLM_NumberResources", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (count == nullptr) return call.finish(kInvalidArgument);
  testbed::view_state(kLibrary, [&](const json& state) {
    const json& list = at(state, "resources");
    *count = static_cast<uint32_t>(list.is_array() ? list.size() : 0);
  });
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_GetResourcesInformation(int32_t* pid, uint32_t* count, qlm_resource_info_record** records) {
  testbed::Call call(kLibrary, "QLM_GetResourcesInformation", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (count == nullptr || records == nullptr) return call.finish(kInvalidArgument);
  int32_t result = 0;
  testbed::view_state(kLibrary, [&](const json& state, uint64_t version) {
    InfoCache& cache = info_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.valid || cache.version != version) {
      const json& list = at(state, "resources");
      cache.records.resize(list.is_array() ? list.size() : 0);
      for (size_t i = 0; i < cache.records.size(); ++i) fill_info(list[i], cache.records[i]);
      cache.version = version;
      cache.valid = true;
    }
    const size_t n = cache.records.size();
    auto* out = static_cast<qlm_resource_info_record*>(malloc((n > 0 ? n : 1) * sizeof(qlm_resource_info_record)));
    if (out == nullptr) {
      result = kNoMemory;
      return;
    }
    if (n > 0) memcpy(out, cache.records.data(), n * sizeof(qlm_resource_info_record));
    *count = static_cast<uint32_t>(n);
    *records = out;
  });
  return call.finish(result);
}

extern "C" TESTBED_EXPORT int32_t QLM_ExecuteResourceAction(int32_t* pid, uint8_t action, const char* resource, const char* target) {
  testbed::Call call(kLibrary, "QLM_ExecuteResourceAction",
                     {{"pid", pid ? *pid : 0}, {"action", action}, {"resource", arg(resource)}, {"target", arg(target)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (resource == nullptr) return call.finish(kInvalidArgument);
  int32_t result = kNotFound;
  testbed::with_state(kLibrary, [&](json& state) { result = execute(state, action, resource, target ? target : ""); });
  return call.finish(result);
}

extern "C" TESTBED_EXPORT int32_t QLM_GetResourceConfigurationByType(int32_t* pid, const char* resource, uint32_t type,
                                                                     qlm_resource_config_record** record) {
  testbed::Call call(kLibrary, "QLM_GetResourceConfigurationByType",
                     {{"pid", pid ? *pid : 0}, {"resource", arg(resource)}, {"type", type}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (resource == nullptr || record == nullptr) return call.finish(kInvalidArgument);
  if (type & ~QLM_SECTION_ALL) return call.finish(kInvalidType);
  Record fixed{};
  Area area;
  int32_t result = kNotFound;
  testbed::view_state(kLibrary, [&](const json& state) {
    if (const json* r = find_resource(state, resource)) result = fill(*r, type, fixed, area);
  });
  if (result != 0) return call.finish(result);
  const size_t page = page_size();
  const size_t size = (QLM_RESCFG_VARIABLE_AREA + area.bytes().size() + page - 1) / page * page;
  auto* out = static_cast<Record*>(calloc(1, size));
  if (out == nullptr) return call.finish(kNoMemory);
  *out = fixed;
  out->variable_in_use = static_cast<uint32_t>(area.bytes().size());
  memcpy(reinterpret_cast<uint8_t*>(out) + QLM_RESCFG_VARIABLE_AREA, area.bytes().data(), area.bytes().size());
  *record = out;
  return call.finish(0);
}

// The record is decoded before an injected fault applies, so that the
// journal shows what the caller asked for either way.
extern "C" TESTBED_EXPORT int32_t QLM_SetResourceConfigurationByType(int32_t* pid, uint32_t type, qlm_resource_config_record* record) {
  const int32_t caller = pid ? *pid : 0;
  testbed::Call call(kLibrary, "QLM_SetResourceConfigurationByType", {{"pid", caller}, {"type", type}});
  json decoded;
  const int32_t readable = record ? decode(*record, decoded) : kInvalidArgument;
  call.set_args({{"pid", caller}, {"type", type}, {"record", decoded}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (record == nullptr) return call.finish(kInvalidArgument);
  if (type & ~QLM_SECTION_ALL) return call.finish(kInvalidType);
  if (readable != 0) return call.finish(readable);
  return call.finish(set_configuration(type, decoded));
}

extern "C" TESTBED_EXPORT int32_t QLM_CreateResource(int32_t* pid, uint32_t mask, qlm_resource_config_record* record) {
  const int32_t caller = pid ? *pid : 0;
  testbed::Call call(kLibrary, "QLM_CreateResource", {{"pid", caller}, {"mask", mask}});
  json decoded;
  const int32_t readable = record ? decode(*record, decoded) : kInvalidArgument;
  call.set_args({{"pid", caller}, {"mask", mask}, {"record", decoded}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (record == nullptr) return call.finish(kInvalidArgument);
  if (mask & ~QLM_SECTION_ALL) return call.finish(kInvalidType);
  const uint64_t type_bits = record->flags & (QLM_RESOURCE_POOL | QLM_RESOURCE_RESOURCE | QLM_RESOURCE_TEMPLATE);
  const char* type = name_of(kTypes, type_bits);
  if (*type == '\0' || record->name[0] == '\0') return call.finish(kInvalidArgument);
  if (readable != 0) return call.finish(readable);
  return call.finish(create(mask, decoded, type));
}
