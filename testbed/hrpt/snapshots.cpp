// The volume-manager stand-in's snapshot model. State (state/hrpt.json):
//   {"deviceMapperMajor": 253,
//    "snapshots": [{"name", "pool", "partition", "mountpoint",
//      "poolSize", "partitionSize" (512-byte sectors), "chunkSize",
//      "percentFull", "major", "minor", "flags"}]}
// A snapshot is created on a pool of the pool model, stored in one of the
// device model's partitions or in a new area of a device; it starts valid and online (on the
// device mapper's major number). Online and offline set and clear the
// MOUNTED flag. Unknown names answer kNoSuchObject.
#include <cstdint>
#include <string>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

// Flag bits kept in a snapshot's "flags". A new snapshot gets all three (0x4 | 0x8 | 0x10 = 0x1C).
// Online and offline toggle only kMounted, so kSnapshot and kValid stay set.
enum : uint32_t { kMounted = 0x4, kSnapshot = 0x8, kValid = 0x10 };
// The only two state values HRPT_ChangeSnapshotState accepts. Any other value answers
// kInvalidArgument before the state is opened.
enum : int32_t { kOnline = 1, kOffline = 2 };

// Zeroing the whole record first means every byte the puts and numbers leave unwritten reads as
// zero, such as the rest of each text field.
void fill_snapshot(const json& s, hrpt_snapshot_record& r) {
  memset(&r, 0, sizeof r);
  put(r.name, text(s, "name"));
  put(r.pool_name, text(s, "pool"));
  put(r.partition_name, text(s, "partition"));
  put(r.mount_point, text(s, "mountpoint"));
  r.pool_size = number<uint64_t>(s, "poolSize");
  r.partition_size = number<uint64_t>(s, "partitionSize");
  r.chunk_size = number<uint32_t>(s, "chunkSize");
  r.percent_full = number<uint32_t>(s, "percentFull");
  r.major = number<uint32_t>(s, "major");
  r.minor = number<uint32_t>(s, "minor");
  r.flags = number<uint32_t>(s, "flags");
}

// The named partition of any device of the device model, or null.
const json* find_partition(const json& devices, const char* name) {
  // Devices that are not objects, or that have no "partitions", are skipped. The first device
  // whose partitions hold the name wins, so a name repeated across devices resolves to the
  // earliest one.
  for (const json& d : devices) {
    if (!d.is_object()) continue;
    auto items = d.find("partitions");
    if (items == d.end()) continue;
    if (const json* found = find_named(*items, name)) return found;
  }
  return nullptr;
}

// Replaces a missing or non-array "snapshots" with an empty array so that push_back and erase
// always work on an array. The returned reference points into the state handed to with_state.
json& snapshots_of(json& state) {
  json& list = state["snapshots"];
  if (!list.is_array()) list = json::array();
  return list;
}

}  // namespace

// Reads the same key that a newly created snapshot copies into its "major".
extern "C" TESTBED_EXPORT int32_t HRPT_GetDeviceMapperMajorNumber(uint32_t* major) {
  return serve("HRPT_GetDeviceMapperMajorNumber", json::object(), [&] {
    *major = number<uint32_t>(testbed::read_state(kLibrary), "deviceMapperMajor");
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetSnapshotListAndMetadata(hrpt_snapshot_record** list, const char* pool,
                                                                  int32_t* count) {
  // A null pool lists every snapshot; otherwise only snapshots whose "pool" text equals it are
  // listed.
  return serve("HRPT_GetSnapshotListAndMetadata", {{"pool", arg(pool)}}, [&] {
    *list = make_list<hrpt_snapshot_record>(state_list("snapshots"), count, fill_snapshot,
                                            [&](const json& s) { return pool == nullptr || text(s, "pool") == pool; });
    return 0;
  });
}

// With a partition, the store is looked up among the partitions of all devices and device is
// ignored. Without one, device is looked up by name and the snapshot's size is the given sectors.
// options is only journaled.
extern "C" TESTBED_EXPORT int32_t HRPT_CreateSnapshotV2(const char* pool, const char* name, const char* device,
                                                        uint64_t sectors, const char* partition, uint32_t options) {
  json args = {{"pool", arg(pool)},           {"name", arg(name)},
               {"device", arg(device)},       {"sectors", sectors},
               {"partition", arg(partition)}, {"options", options}};
  return serve("HRPT_CreateSnapshotV2", std::move(args), [&] {
    int32_t result = 0;
    testbed::with_state(kLibrary, [&](json& state) {
      // Taken by value, so on_pool and store point into these copies and are untouched when the
      // snapshot list is changed below.
      const json devices = state.value("devices", json::array());
      const json pools = state.value("pools", json::array());
      const json* on_pool = find_named(pools, pool);
      const json* store = partition ? find_partition(devices, partition) : find_named(devices, device);
      json& list = snapshots_of(state);
      // A missing name, pool or store answers kNoSuchObject ahead of the duplicate-name check. So
      // kObjectExists is answered only when both the pool and the store exist.
      if (name == nullptr || on_pool == nullptr || store == nullptr) {
        result = kNoSuchObject;
      } else if (find_named(list, name) != nullptr) {
        result = kObjectExists;
      } else {
        // Only used when a partition was given; a device's sector size is read but not used.
        const uint64_t sector_size = number<uint64_t>(*store, "logicalSectorSize");
        // Sizes are in 512-byte sectors. totalSpace 1048576 gives poolSize 2048. A partition size
        // of 1000 with logicalSectorSize 4096 gives 1000*4096/512 = 8000, and a missing or zero
        // sector size counts as 512, giving 1000. The minor is the list length before the append,
        // so the first snapshot gets 0.
        list.push_back({{"name", name},
                        {"pool", pool},
                        {"partition", partition ? partition : device},
                        {"mountpoint", ""},
                        {"poolSize", number<uint64_t>(*on_pool, "totalSpace") / 512},
                        {"partitionSize", partition ? number<uint64_t>(*store, "size") * (sector_size ? sector_size : 512) / 512
                                                    : sectors},
                        {"chunkSize", 8},
                        {"percentFull", 0},
                        {"major", number<uint32_t>(state, "deviceMapperMajor")},
                        {"minor", list.size()},
                        {"flags", kMounted | kSnapshot | kValid}});
      }
    });
    return result;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DeleteSnapshot(const char* name) {
  return serve("HRPT_DeleteSnapshot", {{"name", arg(name)}}, [&] {
    int32_t result = kNoSuchObject;
    testbed::with_state(kLibrary, [&](json& state) {
      json& list = snapshots_of(state);
      // A null name never matches, so the result stays kNoSuchObject. Only the first entry with
      // the name is erased, because the lambda returns at once.
      for (size_t i = 0; i < list.size(); ++i)
        if (name != nullptr && text(list[i], "name") == name) {
          list.erase(i);
          result = 0;
          return;
        }
    });
    return result;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ChangeSnapshotState(const char* name, int32_t state_value, uint32_t options) {
  return serve("HRPT_ChangeSnapshotState", {{"name", arg(name)}, {"state", state_value}, {"options", options}}, [&] {
    // Checked before with_state, so a bad value leaves the state unread and unwritten.
    if (state_value != kOnline && state_value != kOffline) return kInvalidArgument;
    int32_t result = kNoSuchObject;
    testbed::with_state(kLibrary, [&](json& state) {
      json* s = find_named(snapshots_of(state), name);
      if (s == nullptr) return;
      const uint32_t flags = number<uint32_t>(*s, "flags");
      (*s)["flags"] = state_value == kOnline ? (flags | kMounted) : (flags & ~uint32_t{kMounted});
      result = 0;
    });
    return result;
  });
}
