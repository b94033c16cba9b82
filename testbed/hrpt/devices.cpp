// The volume-manager stand-in's device model. State (state/hrpt.json):
//   {"devices": [{"name": "sdb", "path": "/dev/sdb", "size": 20971520,
//     "nativeSize", "freeSize", "usedSize" (logical sectors), "flags": 51,
//     "major", "minor", "sectors", "heads", "raidType", "segments",
//     "loadedSegments", "oldSegments", "raidFlags", "restripePercent",
//     "groupSync", "missingSegments", "elementSize", "stripeSize",
//     "memberMap", "inactiveMap", "syncMap", "guid": "8-4-4-4-12 hex",
//     "logicalSectorSize": 512, "physicalSectorSize": 4096, "provisioning": 0,
//     "partitions": [...] (see partitions.cpp)}]}
// The pools of a device are the pools of pools.cpp with a segment on it.
// Lists are allocated with malloc for the caller to free. An unknown device
// answers kNoSuchObject.
#include <cstdlib>
#include <cstring>
#include <string>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

enum : uint32_t {
  kInitialized = 0x1, kShared = 0x2, kGpt = 0x20, kMsdos = 0x40,
  kInitShared = 0x10000, kInitLocal = 0x20000,
};

}  // namespace

void hrpt_model::fill_device(const json& d, hrpt_device_record& r) {
  // Zeroing first means a missing or non-numeric key leaves its field 0. The guid also stays zero
  // when its text is not a GUID, since parse_guid leaves the field as it was.
  memset(&r, 0, sizeof r);
  put(r.name, text(d, "name"));
  put(r.path, text(d, "path"));
  r.size = number<uint64_t>(d, "size");
  r.native_size = number<uint64_t>(d, "nativeSize");
  r.free_size = number<uint64_t>(d, "freeSize");
  r.used_size = number<uint64_t>(d, "usedSize");
  r.flags = number<uint32_t>(d, "flags");
  r.major = number<uint32_t>(d, "major");
  r.minor = number<uint32_t>(d, "minor");
  r.sectors = number<uint16_t>(d, "sectors");
  r.heads = number<uint16_t>(d, "heads");
  r.raid_type = number<uint8_t>(d, "raidType");
  r.segments = number<uint8_t>(d, "segments");
  r.loaded_segments = number<uint8_t>(d, "loadedSegments");
  r.old_segments = number<uint8_t>(d, "oldSegments");
  r.raid_flags = number<uint8_t>(d, "raidFlags");
  r.restripe_percent = number<uint8_t>(d, "restripePercent");
  r.group_sync = number<uint8_t>(d, "groupSync");
  r.missing_segments = number<uint32_t>(d, "missingSegments");
  r.element_size = number<uint64_t>(d, "elementSize");
  r.stripe_size = number<uint32_t>(d, "stripeSize");
  r.member_map = number<uint32_t>(d, "memberMap");
  r.inactive_map = number<uint32_t>(d, "inactiveMap");
  r.sync_map = number<uint32_t>(d, "syncMap");
  parse_guid(text(d, "guid"), r.guid);
  r.logical_sector_size = number<uint32_t>(d, "logicalSectorSize");
  r.physical_sector_size = number<uint32_t>(d, "physicalSectorSize");
  r.provisioning = number<uint8_t>(d, "provisioning");
}

namespace {

// A copy, so find_named's pointer into it stays valid after the state view has ended.
json devices() { return state_list("devices"); }

// Changes one device's flags in the state; false when there is no such device.
template <class Change>
bool change_device(const char* name, Change change) {
  // Stays false when the state has no "devices" array or name is null.
  bool found = false;
  testbed::with_state(kLibrary, [&](json& state) {
    auto list = state.find("devices");
    if (list == state.end() || !list->is_array()) return;
    for (json& d : *list) {
      // The loop does not stop at a match, so every device with that name is changed.
      if (!d.is_object() || name == nullptr || text(d, "name") != name) continue;
      uint32_t flags = number<uint32_t>(d, "flags");
      change(flags);
      // Written back even when unchanged, so a device without numeric "flags" gains one, starting
      // from 0.
      d["flags"] = flags;
      found = true;
    }
  });
  return found;
}

// A request about one named device: journaled, faults applied, kNoSuchObject
// for an unknown name; otherwise answer(device) gives the result.
template <class Answer>
int32_t on_device(const char* entry, const char* name, json args, Answer answer) {
  // list is held locally so that d still points into live JSON while answer runs.
  return serve(entry, std::move(args), [&] {
    json list = devices();
    const json* d = find_named(list, name);
    return d == nullptr ? kNoSuchObject : answer(*d);
  });
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t HRPT_GetDeviceListAndMetadata(hrpt_device_record** list, int32_t* count,
                                                                uint32_t mask) {
  testbed::Call call(kLibrary, "HRPT_GetDeviceListAndMetadata", {{"mask", mask}});
  // With an injected fault, *list and *count are left untouched.
  if (auto injected = call.injected()) return call.finish(*injected);
  // One cache shared by all calls. It is rebuilt only when the state's version changes, and each
  // call still gets its own calloc'ed copy with at least one record.
  static ListCache<hrpt_device_record> devices;
  *list = cached_list(devices, "devices", count, fill_device);
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetDeviceInfo(hrpt_device_record* record) {
  // The key is the record's own name field, read to at most its size so an unterminated
  // full-length name is kept whole. fill_device then overwrites the whole record.
  std::string name = record ? std::string(record->name, strnlen(record->name, sizeof record->name)) : "";
  return on_device("HRPT_GetDeviceInfo", name.c_str(), {{"name", name}}, [&](const json& d) {
    fill_device(d, *record);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_InitializeDisk(const char* name, int32_t gpt, uint32_t options) {
  testbed::Call call(kLibrary, "HRPT_InitializeDisk", {{"name", name ? name : ""}, {"gpt", gpt}, {"options", options}});
  if (auto injected = call.injected()) return call.finish(*injected);
  bool found = change_device(name, [&](uint32_t& flags) {
    // Example: flags 0x40 with gpt set gives (0x40 & ~0x60) | 0x1 | 0x20 = 0x21.
    flags = (flags & ~(kGpt | kMsdos)) | kInitialized | (gpt ? kGpt : kMsdos);
    // kInitLocal is tested after kInitShared, so an options value with both ends unshared. With
    // neither, the old shared bit is kept.
    if (options & kInitShared) flags |= kShared;
    if (options & kInitLocal) flags &= ~kShared;
  });
  return call.finish(found ? 0 : kNoSuchObject);
}

extern "C" TESTBED_EXPORT int32_t HRPT_SetDiskShared(const char* name, uint32_t shared) {
  testbed::Call call(kLibrary, "HRPT_SetDiskShared", {{"name", name ? name : ""}, {"shared", shared}});
  if (auto injected = call.injected()) return call.finish(*injected);
  // Any nonzero shared sets the bit.
  bool found = change_device(name, [&](uint32_t& flags) { flags = shared ? (flags | kShared) : (flags & ~kShared); });
  return call.finish(found ? 0 : kNoSuchObject);
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetSectorSize(const char* name, uint32_t* sector_size) {
  return on_device("HRPT_GetSectorSize", name, {{"name", name ? name : ""}}, [&](const json& d) {
    *sector_size = number<uint32_t>(d, "logicalSectorSize");
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetDevicePartitionListV2(const char* name, hrpt_partition_record** list,
                                                                int32_t* count) {
  // The records name the device as the caller spelled it. A device with no "partitions" gives
  // count 0 and a one-record allocation.
  return on_device("HRPT_GetDevicePartitionListV2", name, {{"name", arg(name)}}, [&](const json& d) {
    *list = make_list<hrpt_partition_record>(d.value("partitions", json::array()), count,
                                             [&](const json& p, hrpt_partition_record& r) { fill_partition(p, name, r); });
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetDevicePoolsV2(const char* name, hrpt_pool_record** list, int32_t* count) {
  return serve("HRPT_GetDevicePoolsV2", {{"name", arg(name)}}, [&] {
    // The state is read once, so the existence check and the pool listing see the same state.
    const json state = testbed::read_state(kLibrary);
    if (find_named(state.value("devices", json::array()), name) == nullptr) return kNoSuchObject;
    *list = pools_on_device(state, name, count);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_PartTypeToString(uint32_t type, char* out) {
  testbed::Call call(kLibrary, "HRPT_PartTypeToString", {{"type", type}});
  if (auto injected = call.injected()) return call.finish(*injected);
  // Any type other than these six gives "Unknown", and the call still succeeds.
  const char* name = type == 0x83 ? "Linux" : type == 0x82 ? "Linux swap" : type == 0xfd ? "Linux raid autodetect"
                   : type == 0x8e ? "Linux LVM" : type == 0xef ? "EFI System" : type == 0x69 ? "PVF" : "Unknown";
  // The name is truncated to fit HRPT_PART_TYPE_SIZE and is always terminated. A null out only
  // journals the call.
  if (out != nullptr) snprintf(out, HRPT_PART_TYPE_SIZE, "%s", name);
  return call.finish(0);
}
