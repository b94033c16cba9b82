// pvf_volume_sphere: the PVF volumes of the server (operations 201 to 210).
// Here the reading operations: the volumes of the server or of one pool
// (with the server address of cluster-shared volumes, and the filter by that
// address), one volume's details, the compression statistics and the shadow
// (MRQ) volume pairs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cluster.h"
#include "flags.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "platform/vru.h"
#include "reader.h"
#include "spheres.h"
#include "storage_frame.h"
#include "text.h"

namespace {

// Answer keys of the volume objects that no storage key table holds.
constexpr const char* kVolumeKey = "volume";
// Keys of the objects built by volume_list_json and volume_compression_json. The kVolumeKey object
// holds one record: the volume's details for FetchVolumeDetails, or its compression figures for
// CompressionStats.
constexpr const char* kMountedKey = "mounted";
constexpr const char* kPurgeSizeKey = "purgeSize";
constexpr const char* kNonPurgeableSizeKey = "nonPurgeableSize";
constexpr const char* kTotalSizeKey = "totalSize";
constexpr const char* kObjectsKey = "objects";
constexpr const char* kCompressedFilesKey = "compressedFiles";
constexpr const char* kUncompressFilesKey = "uncompressFiles";
constexpr const char* kBlockSizeKey = "blockSize";
constexpr const char* kCompressedSizeKey = "compressedSize";
constexpr const char* kSupportedNameSpaceKey = "supportedNameSpace";
constexpr const char* kAttributesKey = "attributes";
constexpr const char* kAuthModelIdKey = "authModelID";
constexpr const char* kCreateTimeKey = "createTime";
constexpr const char* kModTimeKey = "modTime";
constexpr const char* kArchiveTimeKey = "archiveTime";
constexpr const char* kAccessTimeKey = "accessTime";
constexpr const char* kVolumeIdKey = "volumeID";
// Compression statistics.
constexpr const char* kLastRatioKey = "lastCompressionRatio";
// The first six keys sit at the top level of the CompressionStats answer and are taken from
// hrpt_compression_stats. The last three go inside the nested volume object and are taken from the
// volume record.
constexpr const char* kAverageRatioKey = "averageCompressionRatio";
constexpr const char* kUsedCompressionsKey = "usedCompressionActivities";
constexpr const char* kUsedDecompressionsKey = "usedDecompressionActivities";
constexpr const char* kQueuedCompressionsKey = "queuedCompressionActivities";
constexpr const char* kQueuedBackgroundKey = "queuedBackgroundCompressionActivities";
constexpr const char* kCompressionEnabledKey = "compressionEnabled";
constexpr const char* kCompressDeletedFilesKey = "compressDeletedFiles";
constexpr const char* kSpaceSavedKey = "spaceSaved";
// Shadow pairs.
constexpr const char* kPairCountKey = "mrqPairCount";
constexpr const char* kPairsKey = "mrqVolumePairs";
constexpr const char* kPrimaryVolumeKey = "primaryVolName";
constexpr const char* kPrimaryPoolKey = "primaryPool";
constexpr const char* kShadowVolumeKey = "shadowVolName";
constexpr const char* kShadowPoolKey = "shadowPool";

// The name of a volume the file system does not know, whichever part of the
// volume manager answered.
constexpr int32_t ZERR_VOLUME_NOT_FOUND = 20801;

// Message indices given to set_failure when the pair list comes back empty. Which one is used
// depends on whether a pool was named.
enum : int {
  kIndexNoPairsOnPool = 89,  // @@no-mrq-volume-pairs-found-on-pool
  kIndexNoPairs = 90,        // @@no-mrq-volume-pairs-found
};

// The server address of a shared volume, compared byte for byte.
constexpr size_t kServerAddressSize = sizeof(hrpt_volume_record::server_address);
// serverIP is declared with this size, so has_address never reads past the record's field.
static_assert(kServerAddressSize == 20);

// This sphere's wording of an unreadable key (the missing-key text is never
// used: its names are read without a presence test, or are optional).
constexpr ReaderTexts kVolumeNameTexts = {"Failed to extract/convert '%s'", "Failed to extract/convert '%s'"};
constexpr ReaderTexts kFilterTexts = {"Failed to extract/convert '%s.'", "Failed to extract/convert '%s.'"};

// The shadow pair list: its array, then its header.
struct PairListDeleter {
  // The array is freed first because it is reached through the header. unique_ptr calls this only
  // for a non-null list, so list itself is not tested.
  void operator()(hrpt_mrq_pair_list* list) const {
    free(list->pairs);
    free(list);
  }
};

// Per-request state. The get_*_data readers fill the names, the fetch_* work functions fill the
// results, and the answer functions read them afterwards. All four operations share the one
// struct, and each uses only its own fields.
struct VolumeData : StorageData {
  // The number of records in volumes. keep_server_volumes lowers it when it drops records.
  int32_t count;
  char volumeName[HRPT_NAME_SIZE];
  char poolName[HRPT_NAME_SIZE];
  // An empty serverIP means no filter. Otherwise it is compared byte for byte with each record's
  // server_address.
  char serverIP[kServerAddressSize];
  Owned<hrpt_volume_record> volumes;  // the listing
  hrpt_volume_record info;            // one volume, its name preset
  bool infoRead;                      // CompressionStats: info holds the named volume
  hrpt_compression_stats stats;
  // Takes the list returned by HRPT_GetMRQVolumePairList, whether the call succeeded or not.
  std::unique_ptr<hrpt_mrq_pair_list, PairListDeleter> pairs;
};

// Recovers the VolumeData from the raw pointer that the work callbacks receive.
VolumeData* volume_of(void* raw) { return instance_of<VolumeData>(raw); }

// ---- readers ---------------------------------------------------------------

template <size_t N>
int read_name(napi_env env, napi_value request, VolumeData* d, const char* key, Presence presence, char (&field)[N],
              const ReaderTexts& texts) {
  // read_name_key's negative failure result becomes 1, so callers can chain reads with || and stop
  // at the first unreadable key. N comes from the array, so the buffer length always matches the
  // field's declaration.
  return read_name_key(env, request, d, key, presence, field, N, texts) < 0;
}

// The listing is named by the keys given, `serverIP` winning over
// `poolName`; with neither it has no name.
int get_volume_list_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  // Operation 201 has an empty name in the table, so its name is chosen here from the keys
  // present. With neither key the name stays as it was.
  const char* pool_key = volume_keys[volume_key::poolName];
  const char* server_key = volume_keys[volume_key::serverIP];
  if (validate_key(env, request, server_key, false)) copy_text(d->operation_name, "FetchVolumesOnServer");
  else if (validate_key(env, request, pool_key, false)) copy_text(d->operation_name, "FetchVolumesOnPool");
  // Both filters are read even when both keys are present. fetch_volume_list then lists the pool
  // and filters that listing by serverIP, even though the name says server.
  if (read_storage_dn(env, request, d) ||
      read_name(env, request, d, pool_key, Presence::optional, d->poolName, kFilterTexts) ||
      read_name(env, request, d, server_key, Presence::optional, d->serverIP, kFilterTexts))
    return -1;
  return 0;
}

// `volumeName` has no presence test: an absent one is unreadable (40011).
int get_volume_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  if (read_name(env, request, d, comn_keys[comn_key::volumeName], Presence::unchecked, d->volumeName,
                kVolumeNameTexts))
    return -1;
  // HRPT_GetVolumeInfo takes the volume from info.name and fills the rest of the record in place.
  copy_text(d->info.name, d->volumeName);
  return 0;
}

int get_compression_stat_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  // Here volumeName may be absent. While it is empty, fetch_compression_stat fetches only the
  // statistics and skips the volume detail.
  if (read_name(env, request, d, comn_keys[comn_key::volumeName], Presence::optional_logged, d->volumeName,
                kVolumeNameTexts))
    return -1;
  copy_text(d->info.name, d->volumeName);
  return 0;
}

int get_mrq_list_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  const char* pool_key = volume_keys[volume_key::poolName];
  // Only when a pool key is present is the name replaced by the pool-specific one.
  if (validate_key(env, request, pool_key, false)) copy_text(d->operation_name, "FetchMrqVolumesListOnPool");
  // Returns 1 on an unreadable pool name, which the callers read as failure like the -1 of the
  // other readers.
  return read_name(env, request, d, pool_key, Presence::optional, d->poolName, kFilterTexts);
}

// ---- work functions ----------------------------------------------------------

constexpr CallFailure kListFailure[] = {{0, 75}};
// Failure descriptors handed to storage_call or storage_work, one for each operation. The listing
// one gives only an index, with no text.
constexpr CallFailure kInfoFailure[] = {{0, 76, "Failed to fetch volume details."}};
constexpr CallFailure kStatsFailure[] = {{0, 83, "Failed to fetch compression statistics."}};
constexpr CallFailure kPairsFailure[] = {{0, 91, "Failed to fetch MRQ volumes list."}};

// A volume the volume manager does not know is answered as the file system
// names it.
int32_t get_volume_info(hrpt_volume_record* record) {
  const int32_t rc = HRPT_GetVolumeInfo(record);
  // Every other code passes through unchanged, 0 included.
  return rc == HRPT_ERR_NO_SUCH_VOLUME ? ZERR_VOLUME_NOT_FOUND : rc;
}

// pool_name may fill its field with no terminator, so its length is bounded by the field's size.
size_t pool_name_length(const hrpt_volume_record& r) { return strnlen(r.pool_name, sizeof r.pool_name); }

bool same_pool(const hrpt_volume_record& a, const hrpt_volume_record& b) {
  const size_t n = pool_name_length(a);
  // Lengths are compared first, so memcmp reads only bytes inside both names. For example, "P1"
  // and "P10" differ by length alone.
  return n == pool_name_length(b) && memcmp(a.pool_name, b.pool_name, n) == 0;
}

bool is_shared(const hrpt_volume_record& r) { return (r.flags & HRPT_VOLUME_SHARED) != 0; }

// The first shared volume of each pool, found in constant time per volume:
// an open-addressing table of list positions (plus one; 0 is a free slot),
// keyed by pool name. Without room for the table, the earlier volumes are
// scanned instead.
class FirstSharedOfPool {
 public:
  FirstSharedOfPool(const hrpt_volume_record* list, int32_t count) : list_(list) {
    // capacity is the smallest power of two that is at least 16 and at least twice count, so the
    // table is at most half full and probing always meets a free slot. For example, count 20 gives
    // 16, then 32, then 64, so mask_ is 63.
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(count)) capacity <<= 1;
    // calloc zeroes every slot, which marks them all free. If it fails, slots_ stays empty and
    // of() falls back to scanning.
    slots_.reset(static_cast<uint32_t*>(calloc(capacity, sizeof(uint32_t))));
    mask_ = capacity - 1;
  }

  // The position of the first shared volume of the pool of volume i (a
  // shared volume), which is i itself when no earlier one shares its pool.
  int32_t of(int32_t i) {
    if (!slots_) {
      // The fallback compares volume i with every earlier shared volume, so the whole pass is
      // quadratic in count.
      for (int32_t j = 0; j < i; ++j)
        if (is_shared(list_[j]) && same_pool(list_[j], list_[i])) return j;
      return i;
    }
    // Linear probing from the hashed slot, wrapping through mask_. share_server_addresses calls
    // of() only for shared volumes, so only shared volumes are ever stored.
    for (size_t slot = hash(list_[i]) & mask_;; slot = (slot + 1) & mask_) {
      uint32_t& entry = slots_.get()[slot];
      if (entry == 0) {
        // Storing i + 1 keeps 0 as the mark of a free slot. Volume i becomes its pool's first
        // shared volume.
        entry = static_cast<uint32_t>(i) + 1;
        return i;
      }
      // An entry of another pool is a collision, and probing moves on to the next slot.
      if (same_pool(list_[entry - 1], list_[i])) return static_cast<int32_t>(entry - 1);
    }
  }

 private:
  static size_t hash(const hrpt_volume_record& r) {
    // The same pool name always gives the same hash, so equal pools share one probe chain. The
    // caller masks the result down to the table size.
    uint64_t h = 14695981039346656037u;  // FNV-1a
    for (size_t k = 0, n = pool_name_length(r); k < n; ++k) h = (h ^ static_cast<uint8_t>(r.pool_name[k])) * 1099511628211u;
    return static_cast<size_t>(h);
  }

  // The listing is not owned here and must outlive this object. slots_ owns the table, and mask_
  // is capacity - 1.
  const hrpt_volume_record* list_;
  Owned<uint32_t> slots_;
  size_t mask_ = 0;
};

void set_server_address(hrpt_volume_record& r, const char* address, size_t size) {
  // The whole field is cleared, then at most sizeof - 1 bytes are copied, stopping at the first
  // NUL. The field therefore always ends in NUL. A full 20-byte source without a terminator keeps
  // its first 19 bytes.
  memset(r.server_address, 0, sizeof r.server_address);
  memcpy(r.server_address, address, strnlen(address, std::min(size, sizeof r.server_address - 1)));
}

// A shared volume is served from its pool's cluster resource: the cluster
// SDK is asked once per pool, for the pool's first shared volume, and the
// later ones take that volume's address. When the lookup fails the volume
// keeps the address the volume manager gave.
void share_server_addresses(VolumeData* d) {
  hrpt_volume_record* list = d->volumes.get();
  // An empty or failed listing has no addresses to share.
  if (list == nullptr || d->count <= 0) return;
  FirstSharedOfPool first(list, d->count);
  for (int32_t i = 0; i < d->count; ++i) {
    hrpt_volume_record& r = list[i];
    if (!is_shared(r)) continue;
    // A later shared volume of the same pool copies the first one's address. That is the cluster
    // address when its lookup succeeded, and the volume manager's address otherwise.
    if (const int32_t j = first.of(i); j != i) {
      set_server_address(r, list[j].server_address, sizeof list[j].server_address);
      continue;
    }
    // The pool record starts zeroed, and only its name is filled in before the lookup.
    qlm_pool_record pool = {};
    memcpy(pool.pool_name, r.pool_name, pool_name_length(r));
    // Receives the lookup's message text, which is not used further.
    char message[sizeof d->description] = {};
    // A non-zero return leaves the address the volume manager gave.
    if (get_cluster_info_by_poolname(&pool, message, sizeof message) == 0)
      set_server_address(r, pool.address, sizeof pool.address);
  }
}

bool has_address(const hrpt_volume_record& r, const char* address) {
  const size_t n = strlen(address);
  // The length and the bytes must both match. With an empty address, only records whose
  // server_address is empty match, which are the local volumes.
  return strnlen(r.server_address, sizeof r.server_address) == n && memcmp(r.server_address, address, n) == 0;
}

// Keeps, in their order, the volumes served from serverIP; when there is
// none, the server's local volumes (those without a server address).
void keep_server_volumes(VolumeData* d) {
  hrpt_volume_record* list = d->volumes.get();
  if (list == nullptr || d->count <= 0) return;
  int32_t matching = 0;
  // The first pass counts the matches, which decides between the requested address and the local
  // volumes.
  for (int32_t i = 0; i < d->count; ++i) matching += has_address(list[i], d->serverIP);
  const char* wanted = matching > 0 ? d->serverIP : "";
  int32_t kept = 0;
  // The second pass compacts the list in place, keeping order. For example, with volumes A to E
  // where B and D match, B moves to slot 0, D to slot 1, and count becomes 2.
  for (int32_t i = 0; i < d->count; ++i) {
    if (!has_address(list[i], wanted)) continue;
    // kept is below i here, so the two records never overlap.
    if (kept != i) memcpy(&list[kept], &list[i], sizeof list[i]);
    ++kept;
  }
  d->count = kept;
  if (matching == 0) VRA_LOG_INFO("No volumes found matching server IP, returning %d local volumes", kept);
}

void fetch_volume_list(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  FsUidScope fsuid;
  // When authorisation fails, nothing is listed.
  if (!storage_authorise(d, Authorise::by_dn, fsuid)) return;
  const bool on_pool = d->poolName[0] != '\0';
  hrpt_volume_record* list = nullptr;
  const bool listed =
      on_pool ? storage_call(d, Locking::locked, kListFailure, d->poolName,
                             STORAGE_ENTRY(HRPT_GetVolumeListAndMetadataOnPool),
                             [&] { return HRPT_GetVolumeListAndMetadataOnPool(&list, d->poolName, &d->count); })
              : storage_call(d, Locking::locked, kListFailure, "on server",
                             STORAGE_ENTRY(HRPT_GetVolumeListAndMetadataOnServer),
                             [&] { return HRPT_GetVolumeListAndMetadataOnServer(&list, &d->count); });
  // d->volumes takes whatever pointer the call returned, whether the call succeeded or not.
  d->volumes.reset(list);
  // A failed listing gets no address sharing and no filtering.
  if (!listed) return;
  // Outside the volume-manager lock.
  share_server_addresses(d);
  // Filtering comes after sharing, so shared volumes are matched on their cluster addresses.
  if (d->serverIP[0] != '\0') keep_server_volumes(d);
}

void fetch_volume_info(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  // info.name was set by get_volume_name_data, and get_volume_info fills the record in place.
  storage_work(d, Authorise::by_guid, kInfoFailure, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeInfo),
               [&] { return get_volume_info(&d->info); });
}

// Both calls under one lock.
void fetch_compression_stat(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  FsUidScope fsuid;
  if (!storage_authorise(d, Authorise::by_guid, fsuid)) return;
  // One lock is held across both calls, so the statistics and the volume record are read under the
  // same lock.
  storage_locked(d, [&] {
    // With no volume name, the statistics are server-wide and the volume call is skipped.
    if (!storage_call(d, Locking::held, kStatsFailure, d->volumeName[0] ? d->volumeName : "on server",
                      STORAGE_ENTRY(HRPT_GetCompressionStats), [&] { return HRPT_GetCompressionStats(&d->stats); }) ||
        d->volumeName[0] == '\0')
      return;
    // infoRead records whether the record was filled, so the answer adds the volume object only
    // then.
    d->infoRead = storage_call(d, Locking::held, kInfoFailure, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeInfo),
                               [&] { return get_volume_info(&d->info); });
  });
}

// No pair at all is an answer, not a failure of the volume manager: it is
// logged at info level only.
void fetch_mrq_volume_list(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  // With no pool, HRPT_GetMRQVolumePairList is passed a null pool and the answer covers the whole
  // server.
  const char* pool = d->poolName[0] != '\0' ? d->poolName : nullptr;
  int32_t result = 0;
  storage_work(d, Authorise::by_guid, kPairsFailure, pool != nullptr ? pool : "on server",
               STORAGE_ENTRY(HRPT_GetMRQVolumePairList), [&] {
                 hrpt_mrq_pair_list* list = nullptr;
                 // result is kept outside the lambda so that, after storage_work, the empty case
                 // can be told apart from success.
                 result = HRPT_GetMRQVolumePairList(pool, &list);
                 d->pairs.reset(list);
                 // The empty case is turned into 0 so that storage_work does not report it as a
                 // call failure.
                 return result == HRPT_ERR_NO_MRQ_PAIRS ? 0 : result;
               });
  // Only an empty list with no other error reaches the messages below.
  if (d->error_code != 0 || result != HRPT_ERR_NO_MRQ_PAIRS) return;
  // set_failure records the no-pairs code with the matching index and text. The text is then
  // logged from d->description.
  if (pool != nullptr) set_failure(d, result, kIndexNoPairsOnPool, pool, "No MRQ volume pairs found on pool(%s)", pool);
  else set_failure(d, result, kIndexNoPairs, "", "No MRQ volume pairs found");
  VRA_LOG_INFO("%s", d->description);
}

// ---- answers -------------------------------------------------------------------

const char* volume_state(uint32_t state) {
  // The state codes listed here get names, and any other code gives "Unknown".
  switch (state) {
    case 6: return "Active";
    case 2: return "Deactive";
    case 3: return "Maintenance";
    default: return "Unknown";
  }
}

const char* name_space(uint32_t value) {
  // A value that is not listed, 3 among them, gives an empty string.
  switch (value) {
    case 0: return "DOS";
    case 1: return "MAC";
    case 2: return "UNIX";
    case 4: return "LONG";
    default: return "";
  }
}

const char* yes_no(bool value) { return value ? "Yes" : "No"; }

// The attribute names, then "Backup" unless backup is off, then the
// encryption of an encrypted volume; no key for an attribute word of 0.
void add_attributes(napi_env env, napi_value o, const hrpt_volume_record& r) {
  // An attribute word of 0 adds no key at all.
  if (r.attributes == 0) return;
  napi_value array;
  if (napi_create_array(env, &array) != napi_ok) {
    VRA_LOG_ERROR("Failed to create array to store %s", kAttributesKey);
    return;
  }
  uint32_t index = 0;
  // index is advanced by the flag names, so "Backup" and the encryption name follow them.
  add_flag_names_to_array(env, array, &index, attr_table, r.attributes);
  if (!(r.attributes & HRPT_VOLUME_BACKUP_OFF)) add_string_to_array(env, "Backup", index++, array);
  // The encryption name is added only when the table names that type; otherwise nothing is added.
  if (r.attributes & HRPT_VOLUME_ENCRYPTED)
    if (const char* name = flag_value_name(attr_encrypted_table, r.encryption_type))
      add_string_to_array(env, name, index++, array);
  if (napi_set_named_property(env, o, kAttributesKey, array) != napi_ok) VRA_LOG_ERROR("Failed to set %s", kAttributesKey);
}

void add_namespaces(napi_env env, napi_value o, uint32_t name_spaces) {
  // A word of 0 leaves the key out.
  if (name_spaces != 0) add_flag_names_to_json(env, o, kSupportedNameSpaceKey, namespace_table, name_spaces);
}

void volume_list_json(napi_env env, napi_value o, const hrpt_volume_record& r) {
  create_field_utf8(env, o, comn_keys[comn_key::volumeName], r.name);
  create_field_utf8(env, o, volume_keys[volume_key::poolName], r.pool_name);
  create_string_utf8(env, o, volume_keys[volume_key::state], volume_state(r.state));
  create_string_utf8(env, o, device_keys[device_key::shared], yes_no(r.flags & HRPT_VOLUME_SHARED));
  create_string_utf8(env, o, kMountedKey, yes_no(r.flags & HRPT_VOLUME_MOUNTED));
  create_field_utf8(env, o, volume_keys[volume_key::mountPoint], r.mount_point);
  // free_size is written as a signed 64-bit value, while the other sizes are unsigned.
  create_int64_to_string_utf8(env, o, pool_keys[pool_key::freeSize], r.free_size);
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::usedSize], r.used_size);
  create_uint64_to_string_utf8(env, o, kPurgeSizeKey, r.purgeable_size);
  create_uint64_to_string_utf8(env, o, kNonPurgeableSizeKey, r.non_purgeable_size);
  create_uint64_to_string_utf8(env, o, kTotalSizeKey, r.total_size);
  create_uint64_to_string_utf8(env, o, kObjectsKey, r.objects);
  create_uint64_to_string_utf8(env, o, comn_keys[comn_key::files], r.files);
  create_uint64_to_string_utf8(env, o, kCompressedFilesKey, r.compressed_files);
  create_uint64_to_string_utf8(env, o, kUncompressFilesKey, r.uncompressed_files);
  create_uint32_to_string_utf8(env, o, kBlockSizeKey, r.block_size);
  create_uint64_to_string_utf8(env, o, kCompressedSizeKey, r.compressed_size);
  // The record stores a "no rename" flag, so the answer inverts it.
  create_string_utf8(env, o, volume_keys[volume_key::allowMountPointRename],
                     yes_no(!(r.flags & HRPT_VOLUME_NO_MOUNT_POINT_RENAME)));
  create_string_utf8(env, o, pool_keys[pool_key::ADEnabled], yes_no(r.flags & HRPT_VOLUME_AD_ENABLED));
  // The unlimited sentinel is written as the word "unlimited" rather than as a number.
  if (r.quota == HRPT_VOLUME_QUOTA_UNLIMITED) create_string_utf8(env, o, volume_keys[volume_key::quota], "unlimited");
  else create_uint64_to_string_utf8(env, o, volume_keys[volume_key::quota], r.quota);
  add_namespaces(env, o, r.name_spaces);
  create_string_utf8(env, o, comn_keys[comn_key::nameSpace], name_space(r.name_space));
  add_attributes(env, o, r);
  create_uint32_to_string_utf8(env, o, volume_keys[volume_key::shredCount], r.shred_count);
  create_uint32_to_string_utf8(env, o, volume_keys[volume_key::readAhead], r.read_ahead);
  create_uint32_to_string_utf8(env, o, kAuthModelIdKey, r.auth_model_id);
  create_int64_to_string_utf8(env, o, kCreateTimeKey, r.create_time);
  create_int64_to_string_utf8(env, o, kModTimeKey, r.modify_time);
  create_int64_to_string_utf8(env, o, kArchiveTimeKey, r.archive_time);
  create_int64_to_string_utf8(env, o, kAccessTimeKey, r.access_time);
  // If the conversion fails, the buffer is cleared and volumeID becomes an empty string. The last
  // byte is always forced to NUL.
  char id[VRU_GUID_STRING_SIZE] = {};
  if (vrulib_guid_to_string(r.volume_id, id) != 0) memset(id, 0, sizeof id);
  id[sizeof id - 1] = '\0';
  create_string_utf8(env, o, kVolumeIdKey, id);
  // Only shared volumes get serverIP. In listings this is the address after
  // share_server_addresses; in the details answer it is the address the volume manager gave.
  if (is_shared(r)) create_field_utf8(env, o, volume_keys[volume_key::serverIP], r.server_address);
}

// Used by the details and the compression answers; write picks the fields. If the object cannot be
// created, the key is left out.
void add_object(napi_env env, napi_value result, const char* key, const hrpt_volume_record& r,
                void (*write)(napi_env, napi_value, const hrpt_volume_record&)) {
  napi_value o;
  if (napi_create_object(env, &o) != napi_ok) {
    VRA_LOG_ERROR("Failed to create object to store %s", key);
    return;
  }
  write(env, o, r);
  if (napi_set_named_property(env, result, key, o) != napi_ok) VRA_LOG_ERROR("Failed to set %s", key);
}

void volumes_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<VolumeData*>(base);
  // count has already been lowered by keep_server_volumes when the listing was filtered.
  add_records_to_json(env, result, pool_keys[pool_key::volumes], d->volumes.get(), d->count, volume_list_json);
}

void volume_answer(napi_env env, InstanceData* base, napi_value result) {
  add_object(env, result, kVolumeKey, static_cast<VolumeData*>(base)->info, volume_list_json);
}

// The space compression saved; none when the compressed files take more
// room than before (the difference would wrap around).
uint64_t space_saved(const hrpt_volume_record& r) {
  // For example, 1000 bytes before compression and 300 after give 700. Equal sizes give 0.
  return r.compressed_size < r.precompressed_size ? r.precompressed_size - r.compressed_size : 0;
}

void volume_compression_json(napi_env env, napi_value o, const hrpt_volume_record& r) {
  create_field_utf8(env, o, comn_keys[comn_key::volumeName], r.name);
  // The enabled flag comes from the attribute word, not from the statistics.
  create_string_utf8(env, o, kCompressionEnabledKey, yes_no(r.attributes & HRPT_VOLUME_COMPRESSION));
  create_uint64_to_string_utf8(env, o, comn_keys[comn_key::files], r.files);
  create_uint64_to_string_utf8(env, o, kCompressedFilesKey, r.compressed_files);
  create_uint64_to_string_utf8(env, o, kCompressDeletedFilesKey, r.compress_deleted_files);
  create_uint64_to_string_utf8(env, o, kUncompressFilesKey, r.uncompressed_files);
  create_uint64_to_string_utf8(env, o, kSpaceSavedKey, space_saved(r));
}

void compression_stat_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<VolumeData*>(base);
  const hrpt_compression_stats& s = d->stats;
  create_uint32_to_string_utf8(env, result, kLastRatioKey, s.last_ratio);
  create_uint32_to_string_utf8(env, result, kAverageRatioKey, s.average_ratio);
  create_uint32_to_string_utf8(env, result, kUsedCompressionsKey, s.used_compressions);
  create_uint32_to_string_utf8(env, result, kUsedDecompressionsKey, s.used_decompressions);
  create_uint32_to_string_utf8(env, result, kQueuedCompressionsKey, s.queued_compressions);
  create_uint32_to_string_utf8(env, result, kQueuedBackgroundKey, s.queued_background_compressions);
  // The nested volume object appears only when fetch_compression_stat read the named volume.
  if (d->infoRead) add_object(env, result, kVolumeKey, d->info, volume_compression_json);
}

void mrq_volumes_info_json(napi_env env, napi_value o, const hrpt_mrq_pair& p) {
  create_field_utf8(env, o, kPrimaryVolumeKey, p.primary_volume);
  create_field_utf8(env, o, kPrimaryPoolKey, p.primary_pool);
  create_field_utf8(env, o, kShadowVolumeKey, p.shadow_volume);
  create_field_utf8(env, o, kShadowPoolKey, p.shadow_pool);
}

void mrq_volumes_list_json(napi_env env, InstanceData* base, napi_value result) {
  const hrpt_mrq_pair_list* list = static_cast<VolumeData*>(base)->pairs.get();
  // A null list or a null array gives a count of 0, so no array entries are read.
  const uint32_t count = list != nullptr && list->pairs != nullptr ? list->count : 0;
  create_uint32(env, result, kPairCountKey, count);
  // The array length is capped at INT32_MAX for the signed count parameter, while mrqPairCount
  // reports the full count.
  add_records_to_json(env, result, kPairsKey, list != nullptr ? list->pairs : nullptr,
                      static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)), mrq_volumes_info_json);
}

// A failed answer names the volume it was about.
void volume_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<VolumeData*>(base);
  // The volume name is added only when one was read.
  if (d->volumeName[0] != '\0') create_string_utf8(env, result, comn_keys[comn_key::volumeName], d->volumeName);
}

// Each entry holds the operation number, its name, a reader, a work function and an answer
// function. Operation 201's empty name is filled by get_volume_list_data.
constexpr Operation kVolumeOperations[] = {
    {201, "", nullptr, get_volume_list_data, fetch_volume_list, volumes_answer},
    {202, "FetchVolumeDetails", nullptr, get_volume_name_data, fetch_volume_info, volume_answer},
    {209, "CompressionStats", nullptr, get_compression_stat_data, fetch_compression_stat, compression_stat_json},
    {210, "FetchMrqVolumesList", nullptr, get_mrq_list_data, fetch_mrq_volume_list, mrq_volumes_list_json},
};

void volume_work_complete_ext(napi_env env, napi_status status, void* raw) {
  // Completion is handed unchanged to the shared sphere handler.
  sphere_work_complete_ext(env, status, raw);
}

// Connects this file's allocation, operations, failure keys and completion to the common sphere
// runner.
constexpr Sphere kVolumeSphere = {
    .name = "pvf_volume_sphere",
    .area = "volume",
    .allocate = allocate_instance<VolumeData>,
    .release = release_instance<VolumeData>,
    .operations = kVolumeOperations,
    .precheck = storage_precheck,
    .read_identity = read_storage_guid,
    .operation_failure = "Failed to extract/convert 'operation. Retry.'",
    .complete = volume_work_complete_ext,
    .failure_keys = volume_failure_keys,
    .unknown_operation = "A request has been received for an unknown operation.",
};

}  // namespace

// The exported entry point. Each call is dispatched through run_sphere with this sphere's
// descriptor.
napi_value pvf_volume_sphere(napi_env env, napi_callback_info info) {
  return run_sphere(env, info, kVolumeSphere);
}
