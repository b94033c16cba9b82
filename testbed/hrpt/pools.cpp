// The volume-manager stand-in's pool model. State (state/hrpt.json):
//   {"pools": [{"name": "POOL1", "mountpoint", "originName",
//     "totalSpace", "freeSpace", "usedSpace", "purgeableSpace" (bytes),
//     "creationTime", "lastUpdated", "flags", "state" (2 deactive,
//     3 maintenance, 6 active), "blockSize", "sectorSize", "guid", "major",
//     "minor", "numberOfVolumes", "percentFull", "listCount",
//     "discardSupported", "scsiLbaSupported" (0 or 1),
//     "highWaterMark", "lowWaterMark", "mediaType", "lssType",
//     "lastRebuildTime",                          extended metadata
//     "deletedVolumes": [{"name", "referenceName", "deleteTime",
//                         "purgeTime", "state"}],
//     "cluster": {"yqrName", "virtualServerName", "cifsVirtualServerName"},
//     "move": {"referenceName", "source", "target", "size", "totalBlocks",
//              "doneBlocks", "major", "minor", "percent", "sourceStatus",
//              "targetStatus"},                  only while the pool moves
//     "fstrim": {"running", "finishedTime", "bytesTrimmed"},
//     "adReadiness": bit word}]}
// A pool's segments are the partitions of the device model that name it
// (partitions.cpp), in device order; its devices are the devices holding
// them, with the pool's share of each; its snapshots are those of the
// snapshot model on it (snapshots.cpp); its automatic discard is its flag
// ADISCARD_ENABLED. Extended metadata, deleted volumes and trim state exist
// only while the pool is active (kPoolNotActive otherwise), and only an
// active pool's list entry carries its media type and deleted volume count.
// Lists are allocated with malloc for the caller to free; an unknown pool
// answers kNoSuchObject.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

// The "state" value that counts as active in active() and fill_metadata; per the header, 2
// (deactive) and 3 (maintenance) are both treated as not active.
constexpr uint32_t kActive = 6;
// Bit of a pool's "flags" that HRPT_GetPoolAutoDiscardState reports: flags 0x2001 answers enabled
// 1, flags 0x0001 answers 0.
constexpr uint32_t kAutoDiscard = 0x2000;
constexpr uint32_t kDeletedVolumes = 1;  // HRPT_GetVolumesOnPool: list the deleted volumes

// What the state says about pools, indexed once per call.
class PoolModel {
 public:
  // One segment of a pool: the partition naming it and the device holding that partition, both
  // pointing into the model's state_.
  struct Segment {
    const json* partition;
    const json* device;
  };
  struct Share {  // a device holding segments of a pool
    const json* device;
    // Sum of the "size" fields of the pool's partitions on this device, filled by devices().
    uint64_t sectors;
  };

  // The indexes point into the model's own copy of the state: never copied.
  explicit PoolModel(json state) : state_(std::move(state)) {
    // Shared empty array returned for a missing or non-array key, so pools() and the loops below
    // need no null checks.
    static const json empty = json::array();
    auto list = [&](const char* key) -> const json& {
      auto v = state_.find(key);
      return v != state_.end() && v->is_array() ? *v : empty;
    };
    // pools_ points either into state_ or at the static empty array; it stays valid only while
    // this object lives.
    pools_ = &list("pools");
    // Indexes each partition that names a pool under that pool's name. Walking devices in order,
    // then their partitions in order, gives each pool its segments in device order, with all
    // segments on one device next to each other. Partitions with an empty "pool" are in no pool
    // and are skipped.
    for (const json& d : list("devices")) {
      auto parts = d.find("partitions");
      if (!d.is_object() || parts == d.end() || !parts->is_array()) continue;
      for (const json& p : *parts)
        if (p.is_object() && !text(p, "pool").empty()) segments_[text(p, "pool")].push_back({&p, &d});
    }
    // Snapshot names, indexed by their "pool" field in state order.
    for (const json& s : list("snapshots"))
      if (s.is_object()) snapshots_[text(s, "pool")].push_back(text(s, "name"));
  }

  // A copy would keep pools_ and the Segment pointers aimed into the other object's state_. With
  // copying declared deleted and no move constructor, model() can return only through guaranteed
  // copy elision.
  PoolModel(const PoolModel&) = delete;
  PoolModel& operator=(const PoolModel&) = delete;

  const json& pools() const { return *pools_; }
  // Looks the pool up by name among the pools; nullptr when absent, which on_pool turns into
  // kNoSuchObject.
  const json* find(const char* name) const { return find_named(*pools_, name); }

  // Both lookups return a shared empty vector for a pool with no segments or snapshots, so such a
  // pool still yields counts of 0.
  const std::vector<Segment>& segments(const std::string& pool) const { return lookup(segments_, pool); }
  const std::vector<std::string>& snapshots(const std::string& pool) const { return lookup(snapshots_, pool); }

  // Merges consecutive segments on the same device into one share; since one device's segments are
  // adjacent, each device appears once. Example: segments sda1 (size 100), sda2 (200) and sdb1
  // (50) give {sda, 300} and {sdb, 50}.
  std::vector<Share> devices(const std::string& pool) const {
    std::vector<Share> shares;
    for (const Segment& s : segments(pool)) {
      if (shares.empty() || shares.back().device != s.device) shares.push_back({s.device, 0});
      shares.back().sectors += number<uint64_t>(*s.partition, "size");
    }
    return shares;
  }

  // The plain record: no lists.
  void fill_plain(const json& p, hrpt_pool_record& r) const {
    // Zeroing first leaves the list pointers null and unset fields zero; fill_with_lists relies on
    // this running before it sets the lists.
    memset(&r, 0, sizeof r);
    const std::string name = text(p, "name");
    put(r.name, name);
    put(r.mount_point, text(p, "mountpoint"));
    put(r.origin_name, text(p, "originName"));
    r.total_space = number<uint64_t>(p, "totalSpace");
    r.free_space = number<int64_t>(p, "freeSpace");
    r.used_space = number<uint64_t>(p, "usedSpace");
    r.purgeable_space = number<uint64_t>(p, "purgeableSpace");
    r.creation_time = number<uint64_t>(p, "creationTime");
    r.last_updated = number<uint64_t>(p, "lastUpdated");
    r.flags = number<uint32_t>(p, "flags");
    r.state = number<uint32_t>(p, "state");
    r.block_size = number<uint32_t>(p, "blockSize");
    r.sector_size = number<uint32_t>(p, "sectorSize");
    parse_guid(text(p, "guid"), r.guid);
    r.major = number<uint32_t>(p, "major");
    r.minor = number<uint32_t>(p, "minor");
    r.volume_count = number<uint32_t>(p, "numberOfVolumes");
    // The segment and snapshot counts come from the partition and snapshot indexes, not from the
    // pool entry; "numberOfVolumes" above is taken from the entry as stored.
    r.segment_count = static_cast<uint32_t>(segments(name).size());
    r.percent_full = number<uint32_t>(p, "percentFull");
    r.list_count = number<uint32_t>(p, "listCount");
    // Only the first byte of each of these fields is set, to the stored 0 or 1.
    r.discard_supported[0] = number<uint8_t>(p, "discardSupported");
    r.scsi_lba_supported[0] = number<uint8_t>(p, "scsiLbaSupported");
    r.snapshot_count = static_cast<uint32_t>(snapshots(name).size());
  }

  // The plain record with its segment and snapshot lists.
  void fill_with_lists(const json& p, hrpt_pool_record& r) const {
    // This must come first, because fill_plain zeroes the record and would wipe lists set earlier.
    fill_plain(p, r);
    const std::string name = text(p, "name");
    const auto& segs = segments(name);
    // Lists follow index order (segments in device order, snapshots in state order). An empty list
    // stays nullptr through allocate, matching the count of 0 already set by fill_plain.
    r.segments = allocate<hrpt_pool_segment>(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) put(r.segments[i].partition_name, text(*segs[i].partition, "name"));
    const auto& snaps = snapshots(name);
    r.snapshots = allocate<hrpt_pool_snapshot_name>(snaps.size());
    for (size_t i = 0; i < snaps.size(); ++i) put(r.snapshots[i].name, snaps[i]);
  }

  // A list entry: the pool with its lists, its segments' partitions, its
  // devices, and for an active pool its deleted volumes and media type.
  void fill_metadata(const json& p, hrpt_pool_metadata_record& r) const {
    // The partition and device lists below come from the same segment index as the embedded pool's
    // segment list, so partition_count equals pool.segment_count.
    fill_with_lists(p, r.pool);
    const std::string name = text(p, "name");
    const auto& segs = segments(name);
    r.partitions = allocate<hrpt_partition_record>(segs.size());
    // Each partition record is filled with the name of the device that holds it.
    for (size_t i = 0; i < segs.size(); ++i) fill_partition(*segs[i].partition, text(*segs[i].device, "name"), r.partitions[i]);
    r.partition_count = static_cast<int32_t>(segs.size());
    const auto shares = devices(name);
    r.devices = allocate<hrpt_device_record>(shares.size());
    for (size_t i = 0; i < shares.size(); ++i) fill_device(*shares[i].device, r.devices[i]);
    r.device_count = static_cast<int64_t>(shares.size());
    // Tested on the state just copied into the record; for a pool in state 2 or 3, the deleted
    // volume count and media type stay zero from the memset.
    if (r.pool.state == kActive) {
      // A pool without "deletedVolumes" counts 0.
      r.deleted_volume_count = static_cast<int64_t>(p.value("deletedVolumes", json::array()).size());
      put(r.media_type, text(p, "mediaType"));
    }
  }

  template <class Record>
  static Record* allocate(size_t n) {
    // calloc zeroes the records; zero entries give nullptr rather than an allocation, so callers
    // see a null list with count 0.
    return n ? static_cast<Record*>(calloc(n, sizeof(Record))) : nullptr;
  }

 private:
  template <class Map>
  static const typename Map::mapped_type& lookup(const Map& map, const std::string& key) {
    // One function-local static per Map type, returned by const reference for any missing key.
    static const typename Map::mapped_type none;
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
  }

  // Owned copy of the state; pools_, segments_ and each Segment point into it or into the static
  // empty array.
  json state_;
  const json* pools_;
  std::map<std::string, std::vector<Segment>> segments_;
  std::map<std::string, std::vector<std::string>> snapshots_;
};

// Reads the state anew on each call, so every request indexes the state as it is currently stored.
PoolModel model() { return PoolModel(testbed::read_state(kLibrary)); }

// A request about one named pool: journaled, faults applied, kNoSuchObject
// for an unknown name; otherwise answer(model, pool) gives the result.
template <class Answer>
int32_t on_pool(const char* entry, const char* name, json args, Answer answer) {
  // The model is built inside the served lambda, so the state is read and the name looked up only
  // when serve runs it.
  return serve(entry, std::move(args), [&] {
    const PoolModel pools = model();
    const json* p = pools.find(name);
    return p == nullptr ? kNoSuchObject : answer(pools, *p);
  });
}

// Only state 6 counts; states 2 and 3 answer kPoolNotActive in the entries that check this.
bool active(const json& p) { return number<uint32_t>(p, "state") == kActive; }

// Fills the device list for both HRPT_GetPoolDeviceList entries: size, free size and sector sizes
// come from the device, and pool_size from the pool's share. A pool with no segments gets a null
// list and count 0, and the call still answers 0.
int32_t pool_devices(const PoolModel& pools, const json& p, hrpt_pool_device_record** list, int32_t* count) {
  const auto shares = pools.devices(text(p, "name"));
  *list = PoolModel::allocate<hrpt_pool_device_record>(shares.size());
  for (size_t i = 0; i < shares.size(); ++i) {
    const json& d = *shares[i].device;
    hrpt_pool_device_record& r = (*list)[i];
    put(r.name, text(d, "name"));
    r.size = number<uint64_t>(d, "size");
    r.free_size = number<uint64_t>(d, "freeSize");
    r.pool_size = shares[i].sectors;
    r.logical_sector_size = number<uint32_t>(d, "logicalSectorSize");
    r.physical_sector_size = number<uint32_t>(d, "physicalSectorSize");
  }
  *count = static_cast<int32_t>(shares.size());
  return 0;
}

}  // namespace

// Copies the state into a fresh model. A pool is listed once however many of its segments lie on
// the device, and pools keep their state order. RAIDs call this with a RAID device's name,
// matching pools whose segments are partitions of the RAID itself.
hrpt_pool_record* hrpt_model::pools_on_device(const json& state, const std::string& device, int32_t* count) {
  const PoolModel pools(state);
  std::vector<const json*> on_device;
  for (const json& p : pools.pools())
    for (const auto& s : pools.segments(text(p, "name")))
      if (text(*s.device, "name") == device) {
        on_device.push_back(&p);
        break;
      }
  auto* list = PoolModel::allocate<hrpt_pool_record>(on_device.size());
  for (size_t i = 0; i < on_device.size(); ++i) pools.fill_plain(*on_device[i], list[i]);
  *count = static_cast<int32_t>(on_device.size());
  return list;
}

// No pool name is involved, so this never answers kNoSuchObject; an empty pool list gives a null
// list and count 0.
extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolListAndMetadata(hrpt_pool_metadata_record** list, int32_t* count) {
  return serve("HRPT_GetPoolListAndMetadata", json::object(), [&] {
    const PoolModel pools = model();
    const json& items = pools.pools();
    *list = PoolModel::allocate<hrpt_pool_metadata_record>(items.size());
    for (size_t i = 0; i < items.size(); ++i) pools.fill_metadata(items[i], (*list)[i]);
    *count = static_cast<int32_t>(items.size());
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolInfo(hrpt_pool_record* record, uint32_t level) {
  // The pool to read is named in the same record that receives it; a null record gives an empty
  // name.
  const std::string name = record ? field(record->name) : "";
  return on_pool("HRPT_GetPoolInfo", name.c_str(), {{"name", name}, {"level", level}},
                 [&](const PoolModel& pools, const json& p) {
                   // Any level other than these two answers kInvalidArgument and leaves the record
                   // as passed in.
                   if (level == HRPT_POOL_PLAIN) pools.fill_plain(p, *record);
                   else if (level == HRPT_POOL_WITH_LISTS) pools.fill_with_lists(p, *record);
                   else return kInvalidArgument;
                   return 0;
                 });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolExtMetadata(const char* pool, int64_t* high_water_mark,
                                                          int64_t* low_water_mark, char* media_type, char* lss_type,
                                                          uint32_t* last_rebuild_time) {
  return on_pool("HRPT_GetPoolExtMetadata", pool, {{"name", arg(pool)}}, [&](const PoolModel&, const json& p) {
    // The active check comes before any output is written, so on kPoolNotActive every output keeps
    // its value.
    if (!active(p)) return kPoolNotActive;
    *high_water_mark = number<int64_t>(p, "highWaterMark");
    *low_water_mark = number<int64_t>(p, "lowWaterMark");
    // snprintf cuts the text to the buffer size less one and always terminates it.
    snprintf(media_type, HRPT_MEDIA_TYPE_SIZE, "%s", text(p, "mediaType").c_str());
    snprintf(lss_type, HRPT_LSS_TYPE_SIZE, "%s", text(p, "lssType").c_str());
    *last_rebuild_time = number<uint32_t>(p, "lastRebuildTime");
    return 0;
  });
}

// Only the deleted volumes are modelled: a list of their names.
extern "C" TESTBED_EXPORT int32_t HRPT_GetVolumesOnPool(const char* pool, void** list, int32_t* count,
                                                        uint32_t kind) {
  return on_pool("HRPT_GetVolumesOnPool", pool, {{"name", arg(pool)}, {"kind", kind}},
                 [&](const PoolModel&, const json& p) {
                   // The kind is checked before the state, so a wrong kind on an inactive pool
                   // answers kInvalidArgument rather than kPoolNotActive.
                   if (kind != kDeletedVolumes) return kInvalidArgument;
                   if (!active(p)) return kPoolNotActive;
                   const json deleted = p.value("deletedVolumes", json::array());
                   // Each entry is a fixed HRPT_NAME_SIZE buffer in one calloc block; with no
                   // deleted volumes, the list is null and the count 0.
                   auto* names = PoolModel::allocate<char[HRPT_NAME_SIZE]>(deleted.size());
                   for (size_t i = 0; i < deleted.size(); ++i) put(names[i], text(deleted[i], "name"));
                   *list = names;
                   *count = static_cast<int32_t>(deleted.size());
                   return 0;
                 });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolDeviceList(const char* pool, hrpt_pool_device_record** list,
                                                         int32_t* count) {
  return on_pool("HRPT_GetPoolDeviceList", pool, {{"name", arg(pool)}},
                 [&](const PoolModel& pools, const json& p) { return pool_devices(pools, p, list, count); });
}

// Gives the same answer as HRPT_GetPoolDeviceList; only the entry name passed to serve differs.
extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolDeviceListV2(const char* pool, hrpt_pool_device_record** list,
                                                           int32_t* count) {
  return on_pool("HRPT_GetPoolDeviceListV2", pool, {{"name", arg(pool)}},
                 [&](const PoolModel& pools, const json& p) { return pool_devices(pools, p, list, count); });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetClusterPoolNames(hrpt_cluster_pool_record* record) {
  // The record names the pool in pool_name and receives the cluster names; it is not zeroed, so
  // fields other than the three set here keep their input.
  const std::string name = record ? field(record->pool_name) : "";
  return on_pool("HRPT_GetClusterPoolNames", name.c_str(), {{"name", name}}, [&](const PoolModel&, const json& p) {
    // A pool with no "cluster" object reads its names from an empty object.
    const json cluster = p.value("cluster", json::object());
    put(record->yqr_name, text(cluster, "yqrName"));
    put(record->virtual_server_name, text(cluster, "virtualServerName"));
    put(record->cifs_virtual_server_name, text(cluster, "cifsVirtualServerName"));
    return 0;
  });
}

// No deleted volume: kVolumeNotFound and no list.
extern "C" TESTBED_EXPORT int32_t HRPT_GetDeletedVolumesOnPool(const char* pool, hrpt_deleted_volume_record** list,
                                                               int32_t* count) {
  return on_pool("HRPT_GetDeletedVolumesOnPool", pool, {{"name", arg(pool)}}, [&](const PoolModel&, const json& p) {
    // Checks run in this order: an inactive pool answers kPoolNotActive even when it has no
    // deleted volumes.
    if (!active(p)) return kPoolNotActive;
    const json deleted = p.value("deletedVolumes", json::array());
    // list and count are left untouched on this answer.
    if (deleted.empty()) return kVolumeNotFound;
    *list = make_list<hrpt_deleted_volume_record>(deleted, count, [&](const json& v, hrpt_deleted_volume_record& r) {
      put(r.reference_name, text(v, "referenceName"));
      put(r.name, text(v, "name"));
      put(r.pool_name, text(p, "name"));
      r.delete_time = number<uint64_t>(v, "deleteTime");
      r.purge_time = number<uint64_t>(v, "purgeTime");
      r.state = number<uint32_t>(v, "state");
    });
    return 0;
  });
}

// The pool is named in the record's first field; a pool that is not moving
// answers kNoSuchObject.
extern "C" TESTBED_EXPORT int32_t HRPT_GetMoveInfo(hrpt_move_info_record* record) {
  // reference_name holds the pool name on input and the move's own reference name on success.
  const std::string name = record ? field(record->reference_name) : "";
  return on_pool("HRPT_GetMoveInfo", name.c_str(), {{"name", name}}, [&](const PoolModel&, const json& p) {
    auto move = p.find("move");
    if (move == p.end() || !move->is_object()) return kNoSuchObject;
    const json& m = *move;
    // The record is zeroed only once a move is found, so kNoSuchObject leaves it as passed in.
    memset(record, 0, sizeof *record);
    put(record->reference_name, text(m, "referenceName"));
    put(record->pool_name, text(p, "name"));
    put(record->source, text(m, "source"));
    put(record->target, text(m, "target"));
    record->size = number<uint64_t>(m, "size");
    record->total_blocks = number<uint64_t>(m, "totalBlocks");
    record->done_blocks = number<uint64_t>(m, "doneBlocks");
    record->major = number<uint32_t>(m, "major");
    record->minor = number<uint32_t>(m, "minor");
    record->percent = number<uint8_t>(m, "percent");
    put(record->source_status, text(m, "sourceStatus"));
    put(record->target_status, text(m, "targetStatus"));
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetFstrimState(const char* pool, uint64_t* running, uint32_t* finished_time,
                                                      uint64_t* bytes_trimmed, uint32_t options) {
  // options goes only into the request arguments; the answer never reads it.
  return on_pool("HRPT_GetFstrimState", pool, {{"name", arg(pool)}, {"options", options}},
                 [&](const PoolModel&, const json& p) {
                   if (!active(p)) return kPoolNotActive;
                   // A pool without "fstrim" reads its three values from an empty object.
                   const json fstrim = p.value("fstrim", json::object());
                   *running = number<uint64_t>(fstrim, "running");
                   *finished_time = number<uint32_t>(fstrim, "finishedTime");
                   *bytes_trimmed = number<uint64_t>(fstrim, "bytesTrimmed");
                   return 0;
                 });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolAutoDiscardState(const char* pool, uint32_t* enabled) {
  // No active check here: an inactive pool still answers from its flags.
  return on_pool("HRPT_GetPoolAutoDiscardState", pool, {{"name", arg(pool)}}, [&](const PoolModel&, const json& p) {
    *enabled = (number<uint32_t>(p, "flags") & kAutoDiscard) ? 1 : 0;
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_IsPoolReadyForADJoin(const char* pool, uint32_t* readiness,
                                                            const char* resource, uint32_t options) {
  // resource and options are only recorded as arguments; the readiness word comes from the pool
  // alone, active or not.
  json args = {{"name", arg(pool)}, {"resource", arg(resource)}, {"options", options}};
  return on_pool("HRPT_IsPoolReadyForADJoin", pool, std::move(args), [&](const PoolModel&, const json& p) {
    *readiness = number<uint32_t>(p, "adReadiness");
    return 0;
  });
}
