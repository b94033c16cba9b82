// The volume-manager stand-in's partition model: the partitions of the
// devices of state/hrpt.json (see devices.cpp), each
//   {"name", "pool", "raid", "label", "guid", "type", "flags", "start",
//    "size" (logical sectors), "major", "minor", "shared",
//    "restripePercent", "logicalSectorSize", "provisioning"}
// A RAID member (non-empty "raid") can be neither deleted nor expanded
// (kDeviceHasRaid); a pool member cannot be expanded (kHasPool). An unknown
// partition answers kNoSuchObject. A name as long as the record's field
// fills it unterminated, as the library's may.
#include <cstdint>
#include <string>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

void hrpt_model::fill_partition(const json& p, const std::string& device, hrpt_partition_record& r) {
  memset(&r, 0, sizeof r);
  put_whole(r.name, sizeof r.name, text(p, "name"));
  put(r.device_name, device);
  put(r.pool_name, text(p, "pool"));
  put(r.raid_name, text(p, "raid"));
  put(r.label, text(p, "label"));
  parse_guid(text(p, "guid"), r.guid);
  r.type = number<uint32_t>(p, "type");
  r.flags = number<uint32_t>(p, "flags");
  r.start = number<uint64_t>(p, "start");
  r.size = number<uint64_t>(p, "size");
  r.major = number<uint32_t>(p, "major");
  r.minor = number<uint32_t>(p, "minor");
  r.shared = number<uint8_t>(p, "shared");
  r.restripe_percent = number<uint8_t>(p, "restripePercent");
  r.logical_sector_size = number<uint32_t>(p, "logicalSectorSize");
  r.provisioning = number<uint8_t>(p, "provisioning");
}

namespace {

// Every partition of every device, with the name of its device.
json all_partitions() {
  json out = json::array();
  for (const json& d : state_list("devices")) {
    if (!d.is_object()) continue;
    for (const json& p : d.value("partitions", json::array())) {
      json entry = p;
      entry["device"] = text(d, "name");
      out.push_back(std::move(entry));
    }
  }
  return out;
}

void fill_listed(const json& p, hrpt_partition_record& r) { fill_partition(p, text(p, "device"), r); }

// Runs change(partitions, index) on the named partition's device list, in the
// state; its result is the call's. kNoSuchObject when there is none.
template <class Change>
int32_t change_partition(const char* name, Change change) {
  int32_t result = kNoSuchObject;
  testbed::with_state(kLibrary, [&](json& state) {
    auto list = state.find("devices");
    if (list == state.end() || !list->is_array() || name == nullptr) return;
    for (json& d : *list) {
      auto parts = d.find("partitions");
      if (!d.is_object() || parts == d.end() || !parts->is_array()) continue;
      for (size_t i = 0; i < parts->size(); ++i)
        if ((*parts)[i].is_object() && text((*parts)[i], "name") == name) {
          result = change(*parts, i);
          return;
        }
    }
  });
  return result;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t HRPT_GetPartitionListAndMetadata(hrpt_partition_record** list, int32_t* count,
                                                                   uint32_t filter, uint32_t options) {
  return serve("HRPT_GetPartitionListAndMetadata", {{"filter", filter}, {"options", options}}, [&] {
    *list = make_list<hrpt_partition_record>(all_partitions(), count, fill_listed);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetPartitionInfo(hrpt_partition_record* record) {
  const std::string name = record ? field(record->name) : "";
  return serve("HRPT_GetPartitionInfo", {{"name", name}}, [&] {
    const json list = all_partitions();
    const json* p = find_named(list, name.c_str());
    if (p == nullptr) return kNoSuchObject;
    fill_listed(*p, *record);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DeletePartition(const char* name, uint32_t options) {
  return serve("HRPT_DeletePartition", {{"name", arg(name)}, {"options", options}}, [&] {
    return change_partition(name, [](json& parts, size_t i) {
      if (!text(parts[i], "raid").empty()) return kDeviceHasRaid;
      parts.erase(i);
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ExpandPartition(const char* name, uint64_t sectors, uint32_t options) {
  return serve("HRPT_ExpandPartition", {{"name", arg(name)}, {"sectors", sectors}, {"options", options}}, [&] {
    return change_partition(name, [&](json& parts, size_t i) {
      json& p = parts[i];
      if (!text(p, "raid").empty()) return kDeviceHasRaid;
      if (!text(p, "pool").empty()) return kHasPool;
      const uint64_t sector_size = number<uint64_t>(p, "logicalSectorSize");
      p["size"] = sectors * 512 / (sector_size ? sector_size : 512);
      return 0;
    });
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ModifyLabel(const char* name, const char* label, uint32_t options) {
  return serve("HRPT_ModifyLabel", {{"name", arg(name)}, {"label", arg(label)}, {"options", options}}, [&] {
    return change_partition(name, [&](json& parts, size_t i) {
      parts[i]["label"] = label ? label : "";
      return 0;
    });
  });
}
