// The volume-manager stand-in's pool changes, on the pool model of pools.cpp
// (state/hrpt.json):
//   - creation and growth: on a free partition (which then names the pool),
//     or on devices, each given a new partition "<device><n>" of the size
//     asked (512-byte sectors) from its free space; a new pool is active and
//     mounted, and keeps its cluster options under "cluster";
//   - deletion frees the pool's partitions; renaming renames the pool
//     wherever it is named; a state change sets "state" (and MOUNTED for an
//     active pool); dismounting its volumes sets "volumesMounted" false;
//   - a move (the MOVE flag and a "move" record, still copying) and its end.
// A shared pool's cluster status is scripted under "cluster":
//   {"status": "running", "settlePolls": 2}
// "status" is what HRPT_GetClusterPoolStatus answers (default: "running"
// for a pool whose flags have SHARED, else "not found"); HRPT_SetClusterResource
// of its resource "<POOL>_SERVER" makes it "offline" (or "running" for
// "online") at the settlePolls-th query after it (default 1; negative:
// never). A query that answers 2 is a fault like any other. HRPT_RenameResource
// renames the resource in the cluster SDK's state (state/qlmsdk.json), upper-cased
// as the cluster keeps resource names (an object keeps its other fields).
// Every call is journaled with its arguments; an unknown pool answers
// kNoSuchObject.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

enum : uint32_t {
  kPoolShared = 0x2,
  kPoolMounted = 0x4,
  kPoolMove = 0x100,
  kPool64Bit = 0x200,
  kPartitionFree = 0x1,
  kPartitionShared = 0x2,
  kPartitionHasPool = 0x8,
  kPartitionActive = 0x10,
  kDeviceShared = 0x2,
  kPvfType = 105,
  kActive = 6,
};
constexpr int32_t kNoSpace = -28;           // a device lacks the free space asked for
constexpr int32_t kResourceNotFound = 5;    // the cluster knows no such resource
constexpr uint64_t kCreationTime = 1717400000;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// A GUID text made of prefix and 12 hex digits of a hash of name: the same
// name always gets the same GUID.
std::string guid_of(const char* prefix, const std::string& name) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ULL;
  char tail[16];
  snprintf(tail, sizeof tail, "%012llx", static_cast<unsigned long long>(hash & 0xffffffffffffULL));
  return prefix + std::string(tail);
}

json& list_of(json& state, const char* key) {
  json& list = state[key];
  if (!list.is_array()) list = json::array();
  return list;
}

json* find_pool(json& state, const char* name) { return find_named(list_of(state, "pools"), name); }

json* find_partition(json& state, const char* name, json** device) {
  for (json& d : list_of(state, "devices"))
    if (auto parts = d.find("partitions"); parts != d.end() && parts->is_array())
      for (json& p : *parts)
        if (name != nullptr && text(p, "name") == name) {
          *device = &d;
          return &p;
        }
  return nullptr;
}

// A request that changes the state: journaled, its fault applied, then
// change(state) gives the result (the state is written back when changed).
int32_t change(const char* entry, json args, const std::function<int32_t(json&)>& change) {
  return serve(entry, std::move(args), [&] {
    int32_t result = 0;
    testbed::with_state(kLibrary, [&](json& state) { result = change(state); });
    return result;
  });
}

// The same about one named pool.
int32_t change_pool(const char* entry, const char* name, json args, const std::function<int32_t(json&, json&)>& fn) {
  return change(entry, std::move(args), [&](json& state) {
    json* pool = find_pool(state, name);
    return pool == nullptr ? kNoSuchObject : fn(state, *pool);
  });
}

json device_args(const hrpt_pool_device_record* devices, int32_t count) {
  json list = json::array();
  for (int32_t i = 0; devices != nullptr && i < count; ++i)
    list.push_back({{"name", field(devices[i].name)}, {"sectors", devices[i].size}});
  return list;
}

// Gives the pool the space asked for: the free partition, or a new
// partition on each device. Nothing changes unless all of it can be given.
// Adds the bytes given to *bytes.
int32_t give_space(json& state, const std::string& pool, const hrpt_pool_device_record* devices, int32_t count,
                   const char* partition, uint64_t* bytes) {
  if (partition != nullptr) {
    json* device = nullptr;
    json* p = find_partition(state, partition, &device);
    if (p == nullptr) return kNoSuchObject;
    if (!text(*p, "raid").empty()) return kDeviceHasRaid;
    if (!text(*p, "pool").empty()) return kHasPool;
    (*p)["pool"] = pool;
    (*p)["flags"] = (number<uint32_t>(*p, "flags") & ~kPartitionFree) | kPartitionHasPool | kPartitionActive;
    const uint64_t sector = number<uint64_t>(*p, "logicalSectorSize");
    *bytes += number<uint64_t>(*p, "size") * (sector ? sector : 512);
    return 0;
  }
  if (devices == nullptr && count != 0) return kInvalidArgument;
  std::vector<json*> targets;
  for (int32_t i = 0; i < count; ++i) {
    json* d = find_named(list_of(state, "devices"), field(devices[i].name).c_str());
    if (d == nullptr) return kNoSuchObject;
    const uint64_t sector = number<uint64_t>(*d, "logicalSectorSize") ? number<uint64_t>(*d, "logicalSectorSize") : 512;
    if (devices[i].size * 512 / sector > number<uint64_t>(*d, "freeSize")) return kNoSpace;
    targets.push_back(d);
  }
  for (int32_t i = 0; i < count; ++i) {
    json& d = *targets[i];
    const uint64_t sector = number<uint64_t>(d, "logicalSectorSize") ? number<uint64_t>(d, "logicalSectorSize") : 512;
    const uint64_t sectors = devices[i].size * 512 / sector;
    json& parts = list_of(d, "partitions");
    uint64_t start = 2048;
    for (const json& p : parts) start = std::max(start, number<uint64_t>(p, "start") + number<uint64_t>(p, "size"));
    std::string name;
    for (size_t n = parts.size() + 1; name.empty() || find_named(parts, name.c_str()) != nullptr; ++n)
      name = text(d, "name") + std::to_string(n);
    const bool shared = number<uint32_t>(d, "flags") & kDeviceShared;
    parts.push_back({{"name", name}, {"pool", pool}, {"type", kPvfType},
                     {"flags", kPartitionHasPool | kPartitionActive | (shared ? kPartitionShared : 0u)},
                     {"start", start}, {"size", sectors}, {"logicalSectorSize", sector},
                     {"major", number<uint32_t>(d, "major")}, {"minor", number<uint32_t>(d, "minor") + parts.size() + 1},
                     {"shared", shared ? 1 : 0}, {"guid", guid_of("0e1d2c3b-4a59-4687-9a5b-", name)}});
    d["freeSize"] = number<uint64_t>(d, "freeSize") - sectors;
    d["usedSize"] = number<uint64_t>(d, "usedSize") + sectors;
    *bytes += sectors * sector;
  }
  return 0;
}

// The pool whose cluster resource is named resource ("<POOL>_SERVER", any case).
json* pool_of_resource(json& state, const char* resource) {
  if (resource == nullptr) return nullptr;
  for (json& p : list_of(state, "pools"))
    if (upper(text(p, "name") + "_SERVER") == upper(resource)) return &p;
  return nullptr;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t HRPT_CreatePoolV2(const char* pool, const hrpt_pool_device_record* devices,
                                                    int32_t count, const hrpt_cluster_pool_record* cluster,
                                                    uint32_t options, const char* partition) {
  json cluster_args = nullptr;
  if (cluster != nullptr)
    cluster_args = {{"virtualServerName", field(cluster->virtual_server_name)},
                    {"cifsVirtualServerName", field(cluster->cifs_virtual_server_name)},
                    {"ip", field(cluster->ip_address)},
                    {"flags", cluster->flags}};
  json args = {{"name", arg(pool)},    {"devices", device_args(devices, count)}, {"count", count},
               {"cluster", cluster_args}, {"options", options},                  {"partition", arg(partition)}};
  return change("HRPT_CreatePoolV2", std::move(args), [&](json& state) {
    if (pool == nullptr || *pool == '\0') return kInvalidArgument;
    if (find_pool(state, pool) != nullptr) return kObjectExists;
    uint64_t bytes = 0;
    if (int32_t rc = give_space(state, pool, devices, count, partition, &bytes)) return rc;
    const bool shared = cluster != nullptr && (cluster->flags & 0x20);
    json created = {{"name", pool}, {"mountpoint", std::string("/opt/pvf/pools/") + pool}, {"originName", ""},
                    {"totalSpace", bytes}, {"freeSpace", bytes}, {"usedSpace", 0}, {"purgeableSpace", 0},
                    {"creationTime", kCreationTime}, {"lastUpdated", kCreationTime},
                    {"flags", kPoolMounted | kPool64Bit | (shared ? kPoolShared : 0u)}, {"state", kActive},
                    {"blockSize", 4096}, {"sectorSize", 512}, {"guid", guid_of("d1e2f3a4-b5c6-4d7e-8f90-", pool)}, {"major", 253},
                    {"minor", 10 + list_of(state, "pools").size()}, {"numberOfVolumes", 0}, {"percentFull", 0},
                    {"listCount", 1}, {"discardSupported", 0}, {"scsiLbaSupported", 0}, {"highWaterMark", 90},
                    {"lowWaterMark", 80}, {"mediaType", "PVF 5.2"}, {"lssType", "LSS64"}, {"lastRebuildTime", 0}};
    if (cluster != nullptr)
      created["cluster"] = {{"virtualServerName", field(cluster->virtual_server_name)},
                            {"cifsVirtualServerName", field(cluster->cifs_virtual_server_name)}};
    list_of(state, "pools").push_back(std::move(created));
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ExpandPoolV2(const char* pool, const hrpt_pool_device_record* devices,
                                                    int32_t count, const char* partition) {
  json args = {{"name", arg(pool)}, {"devices", device_args(devices, count)}, {"count", count},
               {"partition", arg(partition)}};
  return change_pool("HRPT_ExpandPoolV2", pool, std::move(args), [&](json& state, json& p) {
    uint64_t bytes = 0;
    if (int32_t rc = give_space(state, pool, devices, count, partition, &bytes)) return rc;
    p["totalSpace"] = number<uint64_t>(p, "totalSpace") + bytes;
    p["freeSpace"] = number<int64_t>(p, "freeSpace") + static_cast<int64_t>(bytes);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DeletePool(const char* pool, uint32_t options) {
  return change("HRPT_DeletePool", {{"name", arg(pool)}, {"options", options}}, [&](json& state) {
    json& pools = list_of(state, "pools");
    for (size_t i = 0; i < pools.size(); ++i) {
      if (pool == nullptr || text(pools[i], "name") != pool) continue;
      pools.erase(i);
      for (json& d : list_of(state, "devices"))
        for (json& p : list_of(d, "partitions"))
          if (text(p, "pool") == pool) {
            p["pool"] = "";
            p["flags"] = number<uint32_t>(p, "flags") & ~(kPartitionHasPool | kPartitionActive);
          }
      return 0;
    }
    return kNoSuchObject;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DismountAllVolumesFromPool(const char* pool) {
  return change_pool("HRPT_DismountAllVolumesFromPool", pool, {{"name", arg(pool)}}, [&](json&, json& p) {
    p["volumesMounted"] = false;
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ChangePoolState(const char* pool, uint32_t state_value, uint32_t options) {
  json args = {{"name", arg(pool)}, {"state", state_value}, {"options", options}};
  return change_pool("HRPT_ChangePoolState", pool, std::move(args), [&](json&, json& p) {
    if (state_value != 2 && state_value != 3 && state_value != kActive) return kInvalidArgument;
    const uint32_t flags = number<uint32_t>(p, "flags");
    p["state"] = state_value;
    p["flags"] = state_value == kActive ? (flags | kPoolMounted) : (flags & ~uint32_t{kPoolMounted});
    if (state_value == kActive) p["volumesMounted"] = true;
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_RenamePool(const char* pool, const char* new_name, uint32_t options,
                                                  uint32_t flags) {
  json args = {{"name", arg(pool)}, {"newName", arg(new_name)}, {"options", options}, {"flags", flags}};
  return change_pool("HRPT_RenamePool", pool, std::move(args), [&](json& state, json& p) {
    if (new_name == nullptr || *new_name == '\0') return kInvalidArgument;
    if (find_pool(state, new_name) != nullptr) return kObjectExists;
    p["name"] = new_name;
    if (!text(p, "mountpoint").empty()) p["mountpoint"] = std::string("/opt/pvf/pools/") + new_name;
    for (json& d : list_of(state, "devices"))
      for (json& part : list_of(d, "partitions"))
        if (text(part, "pool") == pool) part["pool"] = new_name;
    for (json& s : list_of(state, "snapshots"))
      if (text(s, "pool") == pool) s["pool"] = new_name;
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_MovePoolV2(const char* pool, const hrpt_pool_device_record* devices,
                                                  int32_t count) {
  json args = {{"name", arg(pool)}, {"devices", device_args(devices, count)}, {"count", count}};
  return change_pool("HRPT_MovePoolV2", pool, std::move(args), [&](json& state, json& p) {
    if (p.contains("move")) return kObjectExists;
    if (devices == nullptr || count <= 0) return kInvalidArgument;
    const std::string target = field(devices[0].name);
    if (find_named(list_of(state, "devices"), target.c_str()) == nullptr) return kNoSuchObject;
    std::string source;
    for (json& d : list_of(state, "devices"))
      for (const json& part : list_of(d, "partitions"))
        if (source.empty() && text(part, "pool") == pool) source = text(part, "name");
    const uint64_t size = number<uint64_t>(p, "totalSpace");
    p["flags"] = number<uint32_t>(p, "flags") | kPoolMove;
    p["move"] = {{"referenceName", std::string(pool) + "_move"}, {"source", source}, {"target", target},
                 {"size", size}, {"totalBlocks", size / 4096}, {"doneBlocks", 0}, {"major", 253}, {"minor", 9},
                 {"percent", 0}, {"sourceStatus", "Active"}, {"targetStatus", "Copying"}};
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DeleteMovePool(const char* pool, uint32_t options) {
  return change_pool("HRPT_DeleteMovePool", pool, {{"name", arg(pool)}, {"options", options}}, [&](json&, json& p) {
    if (!p.contains("move")) return kNoSuchObject;
    p.erase("move");
    p["flags"] = number<uint32_t>(p, "flags") & ~uint32_t{kPoolMove};
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetClusterPoolStatus(const char* pool, char* status, uint32_t options) {
  return change_pool("HRPT_GetClusterPoolStatus", pool, {{"name", arg(pool)}, {"options", options}},
                     [&](json&, json& p) {
                       static const json none = json::object();
                       auto found = p.find("cluster");
                       const bool scripted = found != p.end() && found->is_object();
                       if (scripted)
                         if (auto pending = found->find("pending"); pending != found->end()) {
                           const int64_t polls = number<int64_t>(*pending, "polls") - 1;
                           if (polls <= 0) {
                             (*found)["status"] = text(*pending, "status");
                             found->erase("pending");
                           } else {
                             (*pending)["polls"] = polls;
                           }
                         }
                       std::string current = text(scripted ? *found : none, "status");
                       if (current.empty()) current = (number<uint32_t>(p, "flags") & kPoolShared) ? "running" : "not found";
                       snprintf(status, HRPT_CLUSTER_STATUS_SIZE, "%s", current.c_str());
                       return 0;
                     });
}

extern "C" TESTBED_EXPORT int32_t HRPT_SetClusterResource(const char* resource, const char* state_text,
                                                          const char* node) {
  json args = {{"resource", arg(resource)}, {"state", arg(state_text)}, {"node", arg(node)}};
  return change("HRPT_SetClusterResource", std::move(args), [&](json& state) {
    json* p = pool_of_resource(state, resource);
    if (p == nullptr) return kResourceNotFound;
    const std::string wanted = state_text == nullptr ? "" : state_text;
    if (wanted != "offline" && wanted != "online") return kInvalidArgument;
    json& cluster = (*p)["cluster"];
    if (!cluster.is_object()) cluster = json::object();
    const int64_t settle = cluster.contains("settlePolls") ? number<int64_t>(cluster, "settlePolls") : 1;
    if (node != nullptr) cluster["node"] = node;
    if (settle >= 0) cluster["pending"] = {{"status", wanted == "online" ? "running" : "offline"}, {"polls", settle}};
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_RenameResource(const char* resource, const char* new_name) {
  return serve("HRPT_RenameResource", {{"resource", arg(resource)}, {"newName", arg(new_name)}}, [&] {
    int32_t result = kResourceNotFound;
    if (resource == nullptr || new_name == nullptr) return kInvalidArgument;
    testbed::with_state("qlmsdk", [&](json& state) {
      for (json& r : list_of(state, "resources")) {
        // A resource is a name, or an object whose other fields the rename keeps.
        json& name = r.is_object() ? r["name"] : r;
        if (name.is_string() && upper(name.get<std::string>()) == upper(resource)) {
          name = upper(new_name);
          result = 0;
        }
      }
    });
    return result;
  });
}
