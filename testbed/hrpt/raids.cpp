// The volume-manager stand-in's RAID model. A RAID device is a device of
// the device model (devices.cpp) whose "provisioning" is neither 0 nor 2;
// besides the device fields it uses "raidType" (0, 1 mirror, 5),
// "stripeSize" (512-byte units), "segments", "loadedSegments", "memberMap",
// "syncMap" and "raidFlags". Its members are the partitions of other
// devices whose "raid" names it, in device order; the pools on it are the
// pools with a segment on one of its own partitions (pools.cpp), listed as
// plain records without lists.
//   create   on the partition named (free, in no pool) and on a new
//            partition spanning each member device's free space (or the
//            size asked for), which must be a disk, not a RAID;
//   delete   refused while a pool lies on the RAID (kHasPool); its
//            members become plain partitions again;
//   expand   adds a member partition on each device named;
//   rename   renames the device and its members' "raid";
//   restripe sets RESTRIPING;
//   commands change a mirror's RAID flags; a RAID0 or RAID5 answers
//            kNotAMirror.
// An unknown RAID answers kNoSuchObject, a name in use kObjectExists. Lists
// are allocated with malloc for the caller to free.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

// Answer of HRPT_RaidCommand for any RAID whose raidType is not 1.
constexpr int32_t kNotAMirror = 23375;

// Device flag bits set on a new RAID device: always the first three plus kDeviceEnabled, with
// kDeviceMirror added for raidType 1 or kDeviceRaid0 for raidType 0.
enum : uint32_t {
  kDeviceInitialized = 0x1, kDeviceRaid = 0x4, kDeviceMirror = 0x8, kDeviceEnabled = 0x10, kDeviceRaid0 = 0x2000,
};
// Flags of a member partition: new members get all three, and delete clears only kPartitionRaid.
enum : uint32_t { kPartitionRaid = 0x4, kPartitionActive = 0x10, kPartitionInSync = 0x20 };
// Bits of a RAID device's "raidFlags", changed by HRPT_RestripeRaid and HRPT_RaidCommand; a new
// RAID starts with kRaidEnabled alone.
enum : uint32_t {
  kRaidEnabled = 0x1, kRaidRestriping = 0x2, kRaidDeactive = 0x4, kRaidSuspend = 0x10, kRaidPaused = 0x20,
};
constexpr uint32_t kRaidAutodetect = 253;  // type of a member partition made on a device
// Provisioning stored on a new RAID device; any value other than 0 or 2 makes is_raid accept it.
constexpr int kRaidProvisioning = 1;

// The device record's fields are the RAID record's first bytes.
static_assert(offsetof(hrpt_raid_record, member_count) == 316);
// Together these let fill_raid copy a whole device record as the RAID record's leading bytes: the
// device record's fields through provisioning end at or before member_count.
static_assert(offsetof(hrpt_device_record, provisioning) + 1 <= 316);

// Non-objects are never RAIDs, so is_raid can be applied to any array entry.
bool is_raid(const json& d) {
  if (!d.is_object()) return false;
  const int provisioning = number<int>(d, "provisioning");
  return provisioning != 0 && provisioning != 2;
}

// A name that exists but belongs to a plain disk also gives nullptr, so the RAID entry points
// answer kNoSuchObject for it.
json* find_raid(json& devices, const char* name) {
  json* d = find_named(devices, name);
  return d != nullptr && is_raid(*d) ? d : nullptr;
}

// The const_cast only lets the const overload reuse the lookup; nothing is modified through it.
const json* find_raid(const json& devices, const char* name) { return find_raid(const_cast<json&>(devices), name); }

// Shared empty array for state that has no "devices" array.
const json& devices_of(const json& state) {
  static const json none = json::array();
  auto list = state.find("devices");
  return list != state.end() && list->is_array() ? *list : none;
}

// Runs fn(partition, device) on every partition of every device.
template <class Fn>
void each_partition(json& devices, Fn fn) {
  // Skips devices that are not objects or have no "partitions" array, and skips partitions that
  // are not objects.
  for (json& d : devices) {
    auto parts = d.find("partitions");
    if (!d.is_object() || parts == d.end() || !parts->is_array()) continue;
    for (json& p : *parts)
      if (p.is_object()) fn(p, d);
  }
}

template <class Fn>
void each_partition(const json& devices, Fn fn) {
  // Wraps fn so it receives const references; this overload writes nothing.
  each_partition(const_cast<json&>(devices), [&](json& p, json& d) { fn(static_cast<const json&>(p), static_cast<const json&>(d)); });
}

void fill_member(const json& p, const std::string& device, hrpt_raid_member_record& r) {
  // Zeroed first, so every field not set here is zero.
  memset(&r, 0, sizeof r);
  put(r.partition_name, text(p, "name"));
  put(r.device_name, device);
  put(r.pool_name, text(p, "pool"));
  r.start = number<uint64_t>(p, "start");
  r.size = number<uint64_t>(p, "size");
  r.type = number<uint32_t>(p, "type");
  r.flags = number<uint32_t>(p, "flags");
  r.restripe_percent = number<uint8_t>(p, "restripePercent");
  r.logical_sector_size = number<uint32_t>(p, "logicalSectorSize");
  r.provisioning = number<uint8_t>(p, "provisioning");
}

// Members are the partitions whose "raid" equals the RAID's name, on any device, in device order.
// At least one record is allocated, so the list is non-null even when count is 0; the caller frees
// it.
hrpt_raid_member_record* members_of(const json& devices, const std::string& raid, int32_t* count) {
  std::vector<std::pair<const json*, std::string>> found;
  each_partition(devices, [&](const json& p, const json& d) {
    if (text(p, "raid") == raid) found.push_back({&p, text(d, "name")});
  });
  auto* list = static_cast<hrpt_raid_member_record*>(calloc(found.empty() ? 1 : found.size(), sizeof(hrpt_raid_member_record)));
  for (size_t i = 0; i < found.size(); ++i) fill_member(*found[i].first, found[i].second, list[i]);
  *count = static_cast<int32_t>(found.size());
  return list;
}

// Builds the device part in a local record, zeroes the RAID record, then copies the leading bytes
// up to member_count, which the static_asserts keep in range; the member and pool lists are added
// after.
void fill_raid(const json& state, const json& d, hrpt_raid_record& r) {
  hrpt_device_record device;
  fill_device(d, device);
  memset(&r, 0, sizeof r);
  memcpy(&r, &device, offsetof(hrpt_raid_record, member_count));
  const std::string name = text(d, "name");
  r.members = members_of(devices_of(state), name, &r.member_count);
  // The pools whose segments are partitions of this RAID device.
  r.pools = pools_on_device(state, name, &r.pool_count);
}

// Runs change(devices, raid) on the named RAID in the state; its result is
// the call's. kNoSuchObject when there is no such RAID.
template <class Change>
int32_t change_raid(const char* name, Change change) {
  // Stays kNoSuchObject when the state has no devices array or no RAID by this name; change runs
  // only on a found RAID.
  int32_t result = kNoSuchObject;
  testbed::with_state(kLibrary, [&](json& state) {
    auto devices = state.find("devices");
    if (devices == state.end() || !devices->is_array()) return;
    // devices and raid refer into the state passed by with_state, so change makes its edits
    // through them during this call.
    if (json* raid = find_raid(*devices, name)) result = change(*devices, *raid);
  });
  return result;
}

// Reads the named RAID: answer(state, raid) gives the result.
template <class Answer>
int32_t on_raid(const char* name, Answer answer) {
  // Read-only counterpart of change_raid, with the same kNoSuchObject default.
  int32_t result = kNoSuchObject;
  testbed::view_state(kLibrary, [&](const json& state) {
    if (const json* raid = find_raid(devices_of(state), name)) result = answer(state, *raid);
  });
  return result;
}

// Device names of the members for the request arguments; a null members pointer gives an empty
// array whatever count says.
json device_names(const hrpt_raid_member_record* members, int32_t count) {
  json names = json::array();
  for (int32_t i = 0; members != nullptr && i < count; ++i) names.push_back(field(members[i].device_name));
  return names;
}

// Checks that each device named is a disk of the model; kNoSuchObject otherwise.
int32_t check_member_devices(const json& devices, const hrpt_raid_member_record* members, int32_t count) {
  // A count of 0 or less passes at once; otherwise members must hold count entries. A RAID named
  // as a member device answers kNoSuchObject, so members are made only on disks.
  for (int32_t i = 0; i < count; ++i) {
    const json* d = find_named(devices, field(members[i].device_name).c_str());
    if (d == nullptr || is_raid(*d)) return kNoSuchObject;
  }
  return 0;
}

// A new member partition of the RAID on each device named, spanning its
// free space or `sectors` of it.
void add_member_partitions(json& devices, const std::string& raid, const hrpt_raid_member_record* members,
                           int32_t count, uint64_t sectors, uint32_t type) {
  // Precondition: check_member_devices has accepted the same members, since the result of
  // find_named is dereferenced without a null check.
  for (int32_t i = 0; i < count; ++i) {
    json& d = *find_named(devices, field(members[i].device_name).c_str());
    json& parts = d["partitions"];
    if (!parts.is_array()) parts = json::array();
    const uint64_t free_size = number<uint64_t>(d, "freeSize");
    // A sectors value of 0, or one at least the free space, takes all of it; freeSize 1000 with
    // sectors 400 gives a 400-sector member and leaves freeSize 600.
    const uint64_t size = sectors != 0 && sectors < free_size ? sectors : free_size;
    const std::string device = text(d, "name");
    std::string name;
    // Picks the first name of the form device plus number, counting up from the partition count
    // plus one, that is not taken: "sdb" with two partitions yields "sdb3", or "sdb4" if "sdb3"
    // exists.
    for (size_t n = parts.size() + 1; name.empty() || find_named(parts, name.c_str()); ++n)
      name = device + std::to_string(n);
    // A type of 0 becomes kRaidAutodetect. The start assumes the free space lies at the device's
    // end: size 2000 with freeSize 1000 starts at 1000.
    parts.push_back({{"name", name}, {"pool", ""}, {"raid", raid}, {"type", type ? type : kRaidAutodetect},
                     {"flags", kPartitionRaid | kPartitionActive | kPartitionInSync},
                     {"start", number<uint64_t>(d, "size") - free_size}, {"size", size},
                     {"logicalSectorSize", number<uint32_t>(d, "logicalSectorSize")}});
    // Moves the member's size from free to used, so a second member on the same device starts
    // after it.
    d["freeSize"] = free_size - size;
    d["usedSize"] = number<uint64_t>(d, "usedSize") + size;
  }
}

// Segments, maps and size of a RAID from its members.
void count_members(json& devices, json& raid) {
  // Recounts from every partition that names the RAID, so it runs after each change to the member
  // set.
  const std::string name = text(raid, "name");
  uint64_t smallest = 0;
  uint32_t n = 0;
  each_partition(devices, [&](json& p, json&) {
    if (text(p, "raid") != name) return;
    const uint64_t size = number<uint64_t>(p, "size");
    // smallest ends as the size of the smallest member, or 0 when there are none.
    smallest = n == 0 || size < smallest ? size : smallest;
    ++n;
  });
  // One set bit per member: 3 members give 0x7, and 32 or more give all ones, which avoids a shift
  // by 32 or more.
  const uint32_t map = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
  const uint32_t type = number<uint32_t>(raid, "raidType");
  // Members holding data: a mirror (raidType 1) counts one, RAID5 one fewer than its members, and
  // any other type all of them. With 3 members whose smallest size is 1000, RAID5 gives 2000, a
  // mirror 1000 and RAID0 3000.
  const uint64_t data_members = type == 1 ? 1 : type == 5 ? (n > 0 ? n - 1 : 0) : n;
  raid["segments"] = n;
  raid["loadedSegments"] = n;
  raid["memberMap"] = map;
  raid["syncMap"] = map;
  raid["size"] = smallest * data_members;
  raid["nativeSize"] = smallest * data_members;
  // The whole new size is recorded as free; segments, loaded segments and both maps always agree
  // after a recount.
  raid["freeSize"] = smallest * data_members;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t HRPT_CreateRaidWithPartition(const char* name, int32_t raid_type, uint32_t stripe_size,
                                                               uint64_t sectors, uint32_t partition_type,
                                                               hrpt_raid_member_record* partition,
                                                               int32_t partition_given,
                                                               hrpt_raid_member_record* members, int32_t count) {
  // Null when no partition record is passed, so the arguments show its absence.
  const json partition_name = partition ? json(field(partition->partition_name)) : json(nullptr);
  // Arguments in the order of the interface (an array keeps it).
  return serve("HRPT_CreateRaidWithPartition",
               {{"ordered", json::array({arg(name), raid_type, stripe_size, sectors, partition_type, partition_name,
                                         partition_given, device_names(members, count), count})}},
               [&] {
                 int32_t result = 0;
                 testbed::with_state(kLibrary, [&](json& state) {
                   json& devices = state["devices"];
                   if (!devices.is_array()) devices = json::array();
                   // A null or empty name takes the first unused "md" plus n, counting up from
                   // md0.
                   std::string raid = name ? name : "";
                   for (int n = 0; raid.empty(); ++n)
                     if (!find_named(devices, ("md" + std::to_string(n)).c_str())) raid = "md" + std::to_string(n);
                   // When several partitions share that name, the last one visited wins.
                   json* given = nullptr;
                   if (partition_given && partition)
                     each_partition(devices, [&](json& p, json&) {
                       if (text(p, "name") == field(partition->partition_name)) given = &p;
                     });
                   // Checks run in this order, and the state changes only once all of them pass,
                   // so a refused create leaves it untouched. A given partition must be in no RAID
                   // and no pool; without one, at least one member device is needed.
                   if (find_named(devices, raid.c_str())) result = kObjectExists;
                   else if (partition_given && given == nullptr) result = kNoSuchObject;
                   else if (given && !text(*given, "raid").empty()) result = kDeviceHasRaid;
                   else if (given && !text(*given, "pool").empty()) result = kHasPool;
                   else if (given == nullptr && count <= 0) result = kInvalidArgument;
                   else result = check_member_devices(devices, members, count);
                   if (result != 0) return;
                   // The given partition is marked before add_member_partitions and the push_back
                   // below, which can grow the arrays it points into.
                   if (given) {
                     (*given)["raid"] = raid;
                     (*given)["flags"] = number<uint32_t>(*given, "flags") | kPartitionRaid;
                   }
                   add_member_partitions(devices, raid, members, count, sectors, partition_type);
                   // raidType 1 is a mirror and 0 a RAID0; other types, such as 5, get neither
                   // bit.
                   const uint32_t kind = raid_type == 1 ? kDeviceMirror : raid_type == 0 ? kDeviceRaid0 : 0u;
                   // stripe_size arrives in bytes and is stored in 512-byte units, so 65536
                   // becomes 128. The RAID starts with no partitions of its own.
                   devices.push_back({{"name", raid}, {"path", "/dev/" + raid}, {"usedSize", 0},
                                      {"flags", kDeviceInitialized | kDeviceRaid | kDeviceEnabled | kind},
                                      {"raidType", raid_type}, {"raidFlags", kRaidEnabled},
                                      {"stripeSize", stripe_size / 512}, {"logicalSectorSize", 512},
                                      {"physicalSectorSize", 512}, {"provisioning", kRaidProvisioning},
                                      {"partitions", json::array()}});
                   // devices.back() is the RAID just pushed; its size and maps come from the given
                   // partition and the new members.
                   count_members(devices, devices.back());
                 });
                 return result;
               });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DeleteRaidV2(const char* name) {
  return serve("HRPT_DeleteRaidV2", {{"name", arg(name)}}, [&] {
    // Only the RAID's own partitions are checked, that is, pools lying on the RAID.
    return change_raid(name, [&](json& devices, json& raid) {
      for (const json& p : raid.value("partitions", json::array()))
        if (!text(p, "pool").empty()) return kHasPool;
      const std::string gone = text(raid, "name");
      // Members keep their space and become plain partitions again, free for a later create.
      each_partition(devices, [&](json& p, json&) {
        if (text(p, "raid") != gone) return;
        p["raid"] = "";
        p["flags"] = number<uint32_t>(p, "flags") & ~kPartitionRaid;
      });
      // The RAID is erased by address because raid refers into devices; it is erased last, since
      // raid must not be used after removal.
      for (size_t i = 0; i < devices.size(); ++i)
        if (&devices[i] == &raid) {
          devices.erase(i);
          break;
        }
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ValidateDeviceAndExpandRaid(const char* name, hrpt_raid_member_record* members,
                                                                   int32_t count) {
  return serve("HRPT_ValidateDeviceAndExpandRaid",
               {{"name", arg(name)}, {"devices", device_names(members, count)}, {"count", count}}, [&] {
                 return change_raid(name, [&](json& devices, json& raid) {
                   // Checked only once the RAID is found, so an unknown RAID answers kNoSuchObject
                   // even with a count of 0.
                   if (count <= 0) return kInvalidArgument;
                   if (int32_t rc = check_member_devices(devices, members, count)) return rc;
                   // New members take each device's whole free space with the autodetect type;
                   // count_members then recomputes size and maps over old and new members alike.
                   add_member_partitions(devices, text(raid, "name"), members, count, 0, 0);
                   count_members(devices, raid);
                   return 0;
                 });
               });
}

extern "C" TESTBED_EXPORT int32_t HRPT_RenameRaid(const char* name, const char* new_name) {
  return serve("HRPT_RenameRaid", {{"name", arg(name)}, {"newName", arg(new_name)}}, [&] {
    return change_raid(name, [&](json& devices, json& raid) {
      // Arguments are checked only after the RAID is found.
      if (new_name == nullptr || *new_name == '\0') return kInvalidArgument;
      // All devices are searched, the RAID itself included, so renaming a RAID to its own name
      // answers kObjectExists.
      if (find_named(devices, new_name)) return kObjectExists;
      // Members are matched by this old name after the rename.
      const std::string old = text(raid, "name");
      raid["name"] = new_name;
      raid["path"] = std::string("/dev/") + new_name;
      each_partition(devices, [&](json& p, json&) {
        if (text(p, "raid") == old) p["raid"] = new_name;
      });
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_RestripeRaid(const char* name) {
  return serve("HRPT_RestripeRaid", {{"name", arg(name)}}, [&] {
    // Unlike HRPT_RaidCommand, this accepts any RAID type.
    return change_raid(name, [&](json&, json& raid) {
      raid["raidFlags"] = number<uint32_t>(raid, "raidFlags") | kRaidRestriping;
      // Restripe progress starts over at 0.
      raid["restripePercent"] = 0;
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_RaidCommand(const char* name, int32_t command) {
  return serve("HRPT_RaidCommand", {{"name", arg(name)}, {"command", command}}, [&] {
    return change_raid(name, [&](json&, json& raid) {
      // The type is checked before the command, so any command on a RAID0 or RAID5 answers
      // kNotAMirror.
      if (number<int>(raid, "raidType") != 1) return kNotAMirror;
      uint32_t flags = number<uint32_t>(raid, "raidFlags");
      // 1 enables and 2 deactivates, each clearing the other's bit; 3 starts restriping, and 4
      // stops it while also clearing pause; 5 pauses and 6 resumes; 7 enables while clearing both
      // deactive and suspend.
      switch (command) {
        case 1: flags = (flags | kRaidEnabled) & ~kRaidDeactive; break;
        case 2: flags = (flags & ~kRaidEnabled) | kRaidDeactive; break;
        case 3: flags |= kRaidRestriping; break;
        case 4: flags &= ~(kRaidRestriping | kRaidPaused); break;
        case 5: flags |= kRaidPaused; break;
        case 6: flags &= ~kRaidPaused; break;
        case 7: flags = (flags | kRaidEnabled) & ~(kRaidDeactive | kRaidSuspend); break;
        default: return kInvalidArgument;
      }
      // Flags are stored only for a known command; kInvalidArgument leaves them as they were.
      raid["raidFlags"] = flags;
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetRaidPartitionList(const char* name, hrpt_raid_member_record** list,
                                                            int32_t* count) {
  return serve("HRPT_GetRaidPartitionList", {{"name", arg(name)}}, [&] {
    return on_raid(name, [&](const json& state, const json&) {
      *list = members_of(devices_of(state), name, count);
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetRaidInfoWithPoolandPartList(hrpt_raid_record* record) {
  // The record names the RAID on input and is overwritten whole by fill_raid.
  const std::string name = record ? field(record->name) : "";
  return serve("HRPT_GetRaidInfoWithPoolandPartList", {{"name", name}}, [&] {
    return on_raid(name.c_str(), [&](const json& state, const json& raid) {
      fill_raid(state, raid, *record);
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetRaidListWithPoolandPartList(hrpt_raid_record** list, int32_t* count) {
  return serve("HRPT_GetRaidListWithPoolandPartList", json::object(), [&] {
    // Always answers 0; with no RAIDs, the list still holds one zeroed record and count is 0.
    testbed::view_state(kLibrary, [&](const json& state) {
      std::vector<const json*> raids;
      for (const json& d : devices_of(state))
        if (is_raid(d)) raids.push_back(&d);
      *list = static_cast<hrpt_raid_record*>(calloc(raids.empty() ? 1 : raids.size(), sizeof(hrpt_raid_record)));
      for (size_t i = 0; i < raids.size(); ++i) fill_raid(state, *raids[i], (*list)[i]);
      *count = static_cast<int32_t>(raids.size());
    });
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolsOnRaid(const char* name, hrpt_pool_record** list, int32_t* count) {
  return serve("HRPT_GetPoolsOnRaid", {{"name", arg(name)}}, [&] {
    return on_raid(name, [&](const json& state, const json&) {
      *list = pools_on_device(state, name, count);
      return 0;
    });
  });
}
