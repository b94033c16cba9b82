// The volume-manager stand-in's volume model. State (state/hrpt.json):
//   {"volumes": [{"name", "pool", "mountPoint",
//      "freeSize" (signed), "usedSize", "purgeableSize", "nonPurgeableSize",
//      "totalSize", "quota" (9223372036854771712: unlimited),
//      "createTime", "modifyTime", "archiveTime", "accessTime" (signed),
//      "objects", "files", "compressedFiles", "compressDeletedFiles",
//      "uncompressedFiles", "precompressedSize", "compressedSize",
//      "attributes", "encryptionType", "state" (2, 3, 6), "flags" (0x2
//      shared, 0x4 mounted, 0x8 no mount-point rename, 0x1000 AD enabled),
//      "nameSpaces", "nameSpace", "blockSize", "shredCount", "readAhead",
//      "authModelId", "volumeId" (GUID text),
//      "serverAddress" (the address the library itself reports for a shared
//      volume)}],
//    "compressionStats": {"lastRatio", "averageRatio", "queuedCompressions",
//      "queuedBackgroundCompressions", "usedCompressions", "usedDecompressions"},
//    "mrqPairs": [{"primaryVolume", "primaryPool", "shadowVolume", "shadowPool"}]}
// 64-bit fields take a number or its decimal text (JSON writers that go
// through doubles cannot keep every 64-bit value). Volumes carry the name
// of their pool; a pool that no volume names lists no volumes. An unknown
// volume answers kNoSuchVolume (HRPT_GetVolumeState, which asks the file
// system, kFsVolumeNotFound); a pool without MRQ pairs (a pair is on the
// pools of both its volumes) answers kNoMrqPairs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

constexpr int32_t kNoSuchVolume = HRPT_ERR_NO_SUCH_VOLUME;
constexpr int32_t kNoMrqPairs = HRPT_ERR_NO_MRQ_PAIRS;
constexpr int32_t kFsVolumeNotFound = 20801;

template <class T>
T wide(const json& o, const char* key) {
  auto v = o.find(key);
  if (v == o.end()) return T{};
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    if constexpr (std::is_signed_v<T>) return static_cast<T>(strtoll(s.c_str(), nullptr, 10));
    else return static_cast<T>(strtoull(s.c_str(), nullptr, 10));
  }
  return v->is_number() ? v->get<T>() : T{};
}

void fill_volume(const json& v, hrpt_volume_record& r) {
  memset(&r, 0, sizeof r);
  put(r.name, text(v, "name"));
  put(r.pool_name, text(v, "pool"));
  put(r.mount_point, text(v, "mountPoint"));
  r.free_size = wide<int64_t>(v, "freeSize");
  r.used_size = wide<uint64_t>(v, "usedSize");
  r.purgeable_size = wide<uint64_t>(v, "purgeableSize");
  r.quota = wide<uint64_t>(v, "quota");
  r.total_size = wide<uint64_t>(v, "totalSize");
  r.create_time = wide<int64_t>(v, "createTime");
  r.modify_time = wide<int64_t>(v, "modifyTime");
  r.archive_time = wide<int64_t>(v, "archiveTime");
  r.access_time = wide<int64_t>(v, "accessTime");
  r.objects = wide<uint64_t>(v, "objects");
  r.files = wide<uint64_t>(v, "files");
  r.compressed_files = wide<uint64_t>(v, "compressedFiles");
  r.compress_deleted_files = wide<uint64_t>(v, "compressDeletedFiles");
  r.uncompressed_files = wide<uint64_t>(v, "uncompressedFiles");
  r.precompressed_size = wide<uint64_t>(v, "precompressedSize");
  r.compressed_size = wide<uint64_t>(v, "compressedSize");
  r.attributes = wide<uint64_t>(v, "attributes");
  r.state = number<uint32_t>(v, "state");
  r.flags = number<uint32_t>(v, "flags");
  r.name_spaces = number<uint32_t>(v, "nameSpaces");
  r.name_space = number<uint32_t>(v, "nameSpace");
  r.block_size = number<uint32_t>(v, "blockSize");
  r.shred_count = number<uint32_t>(v, "shredCount");
  r.read_ahead = number<uint32_t>(v, "readAhead");
  r.auth_model_id = number<uint32_t>(v, "authModelId");
  parse_guid(text(v, "volumeId"), r.volume_id);
  r.encryption_type = wide<uint64_t>(v, "encryptionType");
  r.non_purgeable_size = wide<uint64_t>(v, "nonPurgeableSize");
  put(r.server_address, text(v, "serverAddress"));
}

void fill_pair(const json& p, hrpt_mrq_pair& r) {
  memset(&r, 0, sizeof r);
  put(r.primary_volume, text(p, "primaryVolume"));
  put(r.shadow_volume, text(p, "shadowVolume"));
  put(r.primary_pool, text(p, "primaryPool"));
  put(r.shadow_pool, text(p, "shadowPool"));
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t HRPT_GetVolumeListAndMetadataOnServer(hrpt_volume_record** list, int32_t* count) {
  return serve("HRPT_GetVolumeListAndMetadataOnServer", json::object(), [&] {
    *list = make_list<hrpt_volume_record>(state_list("volumes"), count, fill_volume);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetVolumeListAndMetadataOnPool(hrpt_volume_record** list, const char* pool,
                                                                      int32_t* count) {
  return serve("HRPT_GetVolumeListAndMetadataOnPool", {{"pool", arg(pool)}}, [&] {
    *list = make_list<hrpt_volume_record>(state_list("volumes"), count, fill_volume,
                                          [&](const json& v) { return pool != nullptr && text(v, "pool") == pool; });
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetVolumeInfo(hrpt_volume_record* record) {
  const std::string name = record != nullptr ? field(record->name) : std::string();
  return serve("HRPT_GetVolumeInfo", {{"name", name}}, [&] {
    const json volumes = state_list("volumes");
    const json* v = find_named(volumes, name.c_str());
    if (v == nullptr) return kNoSuchVolume;
    fill_volume(*v, *record);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetCompressionStats(hrpt_compression_stats* stats) {
  return serve("HRPT_GetCompressionStats", json::object(), [&] {
    const json state = testbed::read_state(kLibrary);
    const json s = state.value("compressionStats", json::object());
    stats->last_ratio = number<uint32_t>(s, "lastRatio");
    stats->average_ratio = number<uint32_t>(s, "averageRatio");
    stats->queued_compressions = number<uint32_t>(s, "queuedCompressions");
    stats->queued_background_compressions = number<uint32_t>(s, "queuedBackgroundCompressions");
    stats->used_compressions = number<uint32_t>(s, "usedCompressions");
    stats->used_decompressions = number<uint32_t>(s, "usedDecompressions");
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetMRQVolumePairList(const char* pool, hrpt_mrq_pair_list** list) {
  return serve("HRPT_GetMRQVolumePairList", {{"pool", arg(pool)}}, [&] {
    *list = nullptr;
    int32_t count = 0;
    hrpt_mrq_pair* pairs = make_list<hrpt_mrq_pair>(state_list("mrqPairs"), &count, fill_pair, [&](const json& p) {
      return pool == nullptr || text(p, "primaryPool") == pool || text(p, "shadowPool") == pool;
    });
    if (count == 0) {
      free(pairs);
      return kNoMrqPairs;
    }
    *list = static_cast<hrpt_mrq_pair_list*>(calloc(1, sizeof(hrpt_mrq_pair_list)));
    (*list)->pairs = pairs;
    (*list)->count = static_cast<uint32_t>(count);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetVolumeState(const char* volume, uint32_t* state) {
  return serve("HRPT_GetVolumeState", {{"name", arg(volume)}}, [&] {
    const json volumes = state_list("volumes");
    const json* v = volume != nullptr ? find_named(volumes, volume) : nullptr;
    if (v == nullptr) return kFsVolumeNotFound;
    *state = number<uint32_t>(*v, "state");
    return 0;
  });
}
