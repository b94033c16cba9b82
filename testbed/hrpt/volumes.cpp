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
// A volume may also carry "password" (an encrypted volume's), "yqrName" (its
// directory object, given unterminated when it fills the library's 256
// bytes) and "yqrFailure": {"result", "message"} (what updating that object
// answers).
// 64-bit fields take a number or its decimal text (JSON writers that go
// through doubles cannot keep every 64-bit value). Volumes carry the name
// of their pool; a pool that no volume names lists no volumes. An unknown
// volume answers kNoSuchVolume (HRPT_GetVolumeState, which asks the file
// system, kFsVolumeNotFound); a pool without MRQ pairs (a pair is on the
// pools of both its volumes) answers kNoMrqPairs.
// Changes: a volume is created on an active pool (kPoolNotActive otherwise,
// kNoSuchObject for an unknown pool, kObjectExists for a name in use), with a
// password it is encrypted; an update stores the record's changeable fields;
// mounting or activating an encrypted volume takes its password
// (kInvalidPassword otherwise); a deleted volume joins its pool's deleted
// volumes; a volume without a directory object answers kNoYqrObject.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

// HRPT error codes answered by the volume calls below. kFsVolumeNotFound is the file-system answer
// that only HRPT_GetVolumeState gives for an unknown volume.
constexpr int32_t kNoSuchVolume = HRPT_ERR_NO_SUCH_VOLUME;
constexpr int32_t kNoMrqPairs = HRPT_ERR_NO_MRQ_PAIRS;
constexpr int32_t kInvalidPassword = HRPT_ERR_INVALID_VOLUME_PASSWORD;
constexpr int32_t kNoYqrObject = HRPT_ERR_YQR_OBJECT_NOT_FOUND;
// Written as a volume's "state" on create and activate, and compared with a pool's "state" on
// create. kVolumeDeactive is the state a deactivated volume gets.
constexpr uint32_t kPoolActive = 6;
constexpr uint32_t kVolumeDeactive = 2;
constexpr uint64_t kEncrypted = HRPT_VOLUME_ENCRYPTED;
constexpr int32_t kFsVolumeNotFound = 20801;

// Reads a 64-bit field stored either as a JSON number or as decimal text. A missing key, or a
// value of any other type, gives 0. Text goes through strtoll or strtoull: text with no leading
// digits gives 0, an out-of-range value saturates, and "-1" read as unsigned gives the largest
// uint64_t.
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

// The record is zeroed first, so absent keys and the unwritten tails of text fields read as zero.
// 64-bit fields go through wide so that decimal text is accepted; 32-bit fields go through number.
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
  // The volume ID is parsed from its GUID text into the record's binary field.
  parse_guid(text(v, "volumeId"), r.volume_id);
  r.encryption_type = wide<uint64_t>(v, "encryptionType");
  r.non_purgeable_size = wide<uint64_t>(v, "nonPurgeableSize");
  put(r.server_address, text(v, "serverAddress"));
}

// Copies one MRQ pair entry's four names into a zeroed record.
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
  // The record is both input and output. Its name is read before serve so it can be journaled, and
  // the whole record is overwritten on success.
  const std::string name = record != nullptr ? field(record->name) : std::string();
  return serve("HRPT_GetVolumeInfo", {{"name", name}}, [&] {
    // A copy, so v stays valid after the state has been read.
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
    // A missing "compressionStats" reads as an empty object, which sets every figure from an
    // absent key.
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
    // A pair matches when either of its pools is the given one, so a pair spanning two pools
    // appears in both pools' lists. A null pool matches every pair.
    hrpt_mrq_pair* pairs = make_list<hrpt_mrq_pair>(state_list("mrqPairs"), &count, fill_pair, [&](const json& p) {
      return pool == nullptr || text(p, "primaryPool") == pool || text(p, "shadowPool") == pool;
    });
    // No matching pair frees whatever make_list returned and answers kNoMrqPairs, leaving *list
    // null.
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

namespace {

// A request about one named volume of the state, which change(state, volume)
// may change; kNoSuchVolume for an unknown name.
template <class Change>
int32_t on_volume(const char* entry, const char* name, json args, Change change) {
  return serve(entry, std::move(args), [&] {
    int32_t result = kNoSuchVolume;
    testbed::with_state(kLibrary, [&](json& state) {
      // state["volumes"] creates the key as null when it is missing.
      if (json* v = find_named(state["volumes"], name)) result = change(state, *v);
    });
    return result;
  });
}

// "AES128" maps to 0 and "AES192" to 2. Any other key type, including a null one, maps to 3.
uint64_t encryption_type(const char* keytype) {
  const std::string k = keytype ? keytype : "";
  return k == "AES128" ? 0 : k == "AES192" ? 2 : 3;
}

// A volume counts as encrypted by its attributes bit alone, whatever "password" holds.
bool encrypted(const json& v) { return (wide<uint64_t>(v, "attributes") & kEncrypted) != 0; }

}  // namespace

extern "C" TESTBED_EXPORT int32_t HRPT_CreateVolume2(const char* name, const char* pool, const char* password,
                                                     const char* keytype, uint32_t create_flags, uint32_t ad_enable,
                                                     hrpt_volume_settings* settings) {
  // Only the settings' update mask is journaled; the settings are not otherwise read.
  json args = {{"name", arg(name)}, {"pool", arg(pool)}, {"password", arg(password)}, {"keytype", arg(keytype)},
               {"createFlags", create_flags}, {"ADEnable", ad_enable},
               {"updateMask", settings ? settings->update_mask : 0}};
  return serve("HRPT_CreateVolume2", std::move(args), [&] {
    int32_t result = 0;
    testbed::with_state(kLibrary, [&](json& state) {
      const json pools = state.value("pools", json::array());
      const json* p = find_named(pools, pool);
      // Checks run in order: an unknown name or pool, then an inactive pool, then a name in use.
      // An inactive pool with a taken name therefore answers kPoolNotActive.
      if (name == nullptr || p == nullptr) result = kNoSuchObject;
      else if (number<uint32_t>(*p, "state") != kPoolActive) result = kPoolNotActive;
      else if (find_named(state["volumes"], name) != nullptr) result = kObjectExists;
      if (result != 0) return;
      // Defaults for a new volume: mounted, and AD-enabled when ad_enable is nonzero. The quota is
      // stored as decimal text because the unlimited value cannot pass through a double intact;
      // wide reads it back.
      json v = {{"name", name}, {"pool", pool}, {"mountPoint", std::string("/media/pvf/") + name},
                {"state", kPoolActive}, {"flags", HRPT_VOLUME_MOUNTED | (ad_enable ? uint32_t{HRPT_VOLUME_AD_ENABLED} : 0u)},
                {"quota", std::to_string(HRPT_VOLUME_QUOTA_UNLIMITED)}, {"attributes", HRPT_VOLUME_SALVAGE},
                {"nameSpaces", 0x15}, {"nameSpace", 4}, {"blockSize", 4096}, {"shredCount", 1},
                {"readAhead", 65536}};
      // Any non-null password, even an empty one, marks the volume encrypted and stores the
      // password for later mount and activate checks.
      if (password != nullptr) {
        v["attributes"] = HRPT_VOLUME_SALVAGE | kEncrypted;
        v["encryptionType"] = encryption_type(keytype);
        v["password"] = password;
      }
      state["volumes"].push_back(std::move(v));
    });
    return result;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ChangeVolumeInfo(hrpt_volume_record* record, uint32_t options) {
  const std::string name = record != nullptr ? field(record->name) : std::string();
  // Only these fields change. The name, pool, sizes, counts and state stay as they were. quota and
  // attributes are stored as decimal text, which wide reads back. options is only journaled.
  return on_volume("HRPT_ChangeVolumeInfo", name.c_str(), {{"name", name}, {"options", options}},
                   [&](json&, json& v) {
                     v["mountPoint"] = field(record->mount_point);
                     v["quota"] = std::to_string(record->quota);
                     v["attributes"] = std::to_string(record->attributes);
                     v["flags"] = record->flags;
                     v["nameSpace"] = record->name_space;
                     v["shredCount"] = record->shred_count;
                     v["readAhead"] = record->read_ahead;
                     return 0;
                   });
}

extern "C" TESTBED_EXPORT int32_t HRPT_RenameVolume(const char* name, const char* new_name, const char* password) {
  json args = {{"name", arg(name)}, {"newName", arg(new_name)}, {"password", arg(password)}};
  return on_volume("HRPT_RenameVolume", name, std::move(args), [&](json& state, json& v) {
    // The password is only journaled. Renaming a volume to its own name answers kObjectExists,
    // because find_named finds the volume itself.
    if (new_name == nullptr || *new_name == '\0') return kInvalidArgument;
    if (find_named(state["volumes"], new_name) != nullptr) return kObjectExists;
    v["name"] = new_name;
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ChangeVolumeState(const char* name, int32_t change, const char* password) {
  json args = {{"name", arg(name)}, {"state", change}, {"password", arg(password)}};
  return on_volume("HRPT_ChangeVolumeState", name, std::move(args), [&](json&, json& v) {
    // The password is checked only when mounting or activating an encrypted volume. Unmount and
    // deactivate never need it.
    const bool opening = change == HRPT_VOLUME_MOUNT || change == HRPT_VOLUME_ACTIVATE;
    if (opening && encrypted(v) && (password == nullptr || text(v, "password") != password)) return kInvalidPassword;
    const uint32_t flags = number<uint32_t>(v, "flags");
    switch (change) {
      case HRPT_VOLUME_MOUNT: v["flags"] = flags | HRPT_VOLUME_MOUNTED; break;
      case HRPT_VOLUME_UNMOUNT: v["flags"] = flags & ~uint32_t{HRPT_VOLUME_MOUNTED}; break;
      // Activation sets the state but leaves the mounted flag alone. Deactivation also clears the
      // mounted flag.
      case HRPT_VOLUME_ACTIVATE: v["state"] = kPoolActive; break;
      case HRPT_VOLUME_DEACTIVATE:
        v["state"] = kVolumeDeactive;
        v["flags"] = flags & ~uint32_t{HRPT_VOLUME_MOUNTED};
        break;
      // Unknown change codes answer kInvalidArgument and leave the volume unchanged.
      default: return kInvalidArgument;
    }
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DeleteVolume(const char* name) {
  return serve("HRPT_DeleteVolume", {{"name", arg(name)}}, [&] {
    int32_t result = kNoSuchVolume;
    testbed::with_state(kLibrary, [&](json& state) {
      json& volumes = state["volumes"];
      for (size_t i = 0; name != nullptr && volumes.is_array() && i < volumes.size(); ++i) {
        if (text(volumes[i], "name") != name) continue;
        // The deleted volume is recorded in its pool's "deletedVolumes" (created on the first
        // push_back) with its name as both name and referenceName. A volume whose pool is unknown
        // is still removed.
        if (json* p = find_named(state["pools"], text(volumes[i], "pool").c_str()))
          (*p)["deletedVolumes"].push_back({{"name", name}, {"referenceName", name}, {"state", 0}});
        volumes.erase(i);
        result = 0;
        return;
      }
    });
    return result;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetVolumeYQRName(const char* name, char* object_name) {
  return on_volume("HRPT_GetVolumeYQRName", name, {{"name", arg(name)}}, [&](json&, json& v) {
    const std::string object = text(v, "yqrName");
    // A missing or empty "yqrName" answers kNoYqrObject and leaves object_name untouched.
    if (object.empty()) return kNoYqrObject;
    // Writes the name into the caller's buffer of HRPT_YQR_NAME_SIZE bytes.
    put_whole(object_name, HRPT_YQR_NAME_SIZE, object);
    return 0;
  });
}

// A volume's new object is named after the volume and its pool.
extern "C" TESTBED_EXPORT int32_t HRPT_UpdateVolumeYQR(const char* name, const char* object_name, uint32_t replace,
                                                       char* message) {
  // object_name and replace are only journaled; the object's name comes from the volume's pool and
  // name.
  json args = {{"name", arg(name)}, {"object", arg(object_name)}, {"replace", replace}};
  testbed::Call call(kLibrary, "HRPT_UpdateVolumeYQR", std::move(args));
  if (auto injected = call.injected()) {
    // An injected result still fills message, as "YQR update failed with <code>", before
    // finishing.
    snprintf(message, HRPT_YQR_MESSAGE_SIZE, "YQR update failed with %d", *injected);
    return call.finish(*injected);
  }
  int32_t result = kNoSuchVolume;
  testbed::with_state(kLibrary, [&](json& state) {
    json* v = find_named(state["volumes"], name);
    if (v == nullptr) return;
    // A nonzero "yqrFailure" result is answered with its message, and the object name is not
    // changed. An absent failure entry reads as result 0.
    const json failure = v->value("yqrFailure", json::object());
    result = number<int32_t>(failure, "result");
    if (result != 0) {
      snprintf(message, HRPT_YQR_MESSAGE_SIZE, "%s", text(failure, "message").c_str());
      return;
    }
    (*v)["yqrName"] = "cn=" + text(*v, "pool") + "_" + text(*v, "name");
  });
  return call.finish(result);
}
extern "C" TESTBED_EXPORT int32_t HRPT_GetVolumeState(const char* volume, uint32_t* state) {
  return serve("HRPT_GetVolumeState", {{"name", arg(volume)}}, [&] {
    const json volumes = state_list("volumes");
    // A null name is treated as an unknown volume and answers the file-system code.
    const json* v = volume != nullptr ? find_named(volumes, volume) : nullptr;
    if (v == nullptr) return kFsVolumeNotFound;
    *state = number<uint32_t>(*v, "state");
    return 0;
  });
}
