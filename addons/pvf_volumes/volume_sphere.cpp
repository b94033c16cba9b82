// pvf_volume_sphere: the PVF volumes of the server (operations 201 to 210).
// The reading operations: the volumes of the server or of one pool (with the
// server address of cluster-shared volumes, and the filter by that address),
// one volume's details, the compression statistics and the shadow (MRQ)
// volume pairs. The changing ones: creating, updating (the volume is read,
// only the settings the request names are changed, and it is written back and
// read again), renaming, mounting or activating and their reverse, deleting,
// and adding or replacing a volume's object in the YQR directory.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>

#include "cluster.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "platform/vru.h"
#include "reader.h"
#include "sphere_exports.h"
#include "storage_flags.h"
#include "storage_frame.h"
#include "text.h"

namespace {

// The name of a volume the file system does not know, whichever part of the
// volume manager answered.
constexpr int32_t ZERR_VOLUME_NOT_FOUND = 20801;
// Codes of the file system for a request the volume sphere refuses itself.
constexpr int32_t ZERR_INVALID_VOLUME_STATE = 20807;
// ZERR_VOLUME_NOT_ACTIVE is recorded by volume_is_active when the state it reads back is not
// HRPT_VOLUME_STATE_ACTIVE. ZERR_YQR_OBJECT_EXISTS is recorded by the directory object's callback
// when the volume already holds an object.
constexpr int32_t ZERR_VOLUME_NOT_ACTIVE = 20811;
constexpr int32_t ZERR_YQR_OBJECT_EXISTS = 20820;
// Recorded by get_volume_update_data when a request sends `ADEnable` as false, because an update
// may only turn AD on.
constexpr int32_t VRA_ERR_AD_DISABLE = 40300;

// A password is 2 to 16 bytes.
constexpr size_t kPasswordMin = 2;
// Size of the keytype buffer with its terminator, so a keytype text holds at most 7 bytes;
// kCreateRequest describes the same limit.
constexpr size_t kKeytypeSize = 8;
// The largest read-ahead a request may ask for, in blocks.
constexpr uint32_t kReadAheadMaxBlocks = 1024;

// The server address of a shared volume, compared byte for byte.
constexpr size_t kServerAddressSize = sizeof(hrpt_volume_record::server_address);
// The serverIP buffer and every address comparison below are sized by this field. The build stops
// if the record's field changes size, so the buffers and the request description stay in step.
static_assert(kServerAddressSize == 20);

// This sphere's wording of an unreadable key (the missing-key text is never
// used: its names are read without a presence test, or are optional).
constexpr ReaderTexts kVolumeNameTexts = {"Failed to extract/convert '%s'", "Failed to extract/convert '%s'"};
// Used for the listing filters `poolName` and `serverIP`. Both are read as optional, so only the
// unreadable wording can appear.
constexpr ReaderTexts kFilterTexts = {"Failed to extract/convert '%s.'", "Failed to extract/convert '%s.'"};
// The changing operations' wording.
constexpr ReaderTexts kChangeTexts = {"The data received doesn't contain %s", "Failed to extract/convert '%s'"};
// Used only for `force`, in get_volume_yqr_update_data.
constexpr ReaderTexts kForceTexts = {"Failed to extract/convert '%s' flag", "Failed to extract/convert '%s' flag"};

// The shadow pair list: its array, then its header.
struct PairListDeleter {
  // The array pointer is read from the header, so the header must be freed last. A list whose
  // `pairs` is null frees only the header, since free of a null pointer does nothing.
  void operator()(hrpt_mrq_pair_list* list) const {
    free(list->pairs);
    free(list);
  }
};

// Per-request state. A reader fills it from the JS request, a work function fills in the results
// on the worker, and an answer function turns them into the reply. The works test d->error_code
// before writing an answer.
struct VolumeData : StorageData {
  // Number of records in `volumes`. keep_server_volumes lowers it after compacting the array in
  // place, so later code must use this count, not the length the library returned.
  int32_t count;
  char volumeName[HRPT_NAME_SIZE];
  char poolName[HRPT_NAME_SIZE];
  // The listing's server filter. The work filters only when its first byte is not 0.
  char serverIP[kServerAddressSize];
  Owned<hrpt_volume_record> volumes;  // the listing
  JsonText answer;                    // listing, details, update: the data keys
  // Its `name` is copied from volumeName by the readers, so HRPT_GetVolumeInfo knows which volume
  // to fill. update_volume also uses it as the record it changes and writes back.
  hrpt_volume_record info;            // one volume, its name preset
  bool infoRead;                      // CompressionStats: info holds the named volume
  hrpt_compression_stats stats;
  // Owns the shadow pair list returned by HRPT_GetMRQVolumePairList, which is freed through
  // PairListDeleter.
  std::unique_ptr<hrpt_mrq_pair_list, PairListDeleter> pairs;
  // The changing operations.
  hrpt_volume_settings settings;  // CreateVolume, UpdateVolume
  char newVolumeName[HRPT_NAME_SIZE];
  char password[HRPT_VOLUME_PASSWORD_SIZE];
  char keytype[kKeytypeSize];
  // Set from kStates by get_change_volume_state_data. The reader treats 0 as "no state chosen".
  int32_t state;  // HRPT_VOLUME_MOUNT ... HRPT_VOLUME_DEACTIVATE
  bool force;     // UpdateVolumeYQR: replace an existing object

  // The password is wiped on release whichever step ended the request, so it does not remain in
  // freed memory.
  ~VolumeData() { explicit_bzero(password, sizeof password); }
};

// Recovers the typed request state from the opaque pointer that the async work hands to each work
// function.
VolumeData* volume_of(void* raw) { return instance_of<VolumeData>(raw); }

// ---- readers ---------------------------------------------------------------

template <size_t N>
int read_name(napi_env env, napi_value request, VolumeData* d, const char* key, Presence presence, char (&field)[N],
              const ReaderTexts& texts) {
  // Turns read_name_key's result into 1 for a failure and 0 otherwise, so several reads can be
  // chained with || and stop at the first failure. A result that is not negative counts as
  // success, whether the key was read or absent.
  return read_name_key(env, request, d, key, presence, field, N, texts) < 0;
}

// The names of a listing by the filter it names.
constexpr NamedValue kListNames[] = {{0, "FetchVolumesOnServer"}, {1, "FetchVolumesOnPool"}};
// The same tables are handed to the operation descriptions of 201 and 210, so the names a reader
// may choose are the ones described.
constexpr NamedValue kPairListNames[] = {{0, "FetchMrqVolumesListOnPool"}};

// The listing is named by the keys given, `serverIP` winning over
// `poolName`; with neither it has no name.
int get_volume_list_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  const char* pool_key = volume_keys[volume_key::poolName];
  const char* server_key = volume_keys[volume_key::serverIP];
  // validate_key is used here only as a presence test. With both keys, say pool P and server X,
  // the name is FetchVolumesOnServer, yet list_volumes still lists pool P, and keep_server_volumes
  // then filters that listing by X.
  if (validate_key(env, request, server_key, false)) copy_text(d->operation_name, kListNames[0].name);
  else if (validate_key(env, request, pool_key, false)) copy_text(d->operation_name, kListNames[1].name);
  // The storage DN is read before the filters. Each filter is optional, and the work tests each
  // one by its first byte.
  if (read_storage_dn(env, request, d) ||
      read_name(env, request, d, pool_key, Presence::optional, d->poolName, kFilterTexts) ||
      read_name(env, request, d, server_key, Presence::optional, d->serverIP, kFilterTexts))
    return -1;
  return 0;
}

// `volumeName` has no presence test: an absent one is unreadable (40011).
int get_volume_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  // This reader is shared by FetchVolumeDetails and DeleteVolume.
  if (read_name(env, request, d, comn_keys[comn_key::volumeName], Presence::unchecked, d->volumeName,
                kVolumeNameTexts))
    return -1;
  // info.name must carry the name before fetch_volume_info calls HRPT_GetVolumeInfo on info.
  copy_text(d->info.name, d->volumeName);
  return 0;
}

int get_compression_stat_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  // The name is optional here. With no name, the work fetches only the server-wide statistics and
  // skips the volume details.
  if (read_name(env, request, d, comn_keys[comn_key::volumeName], Presence::optional_logged, d->volumeName,
                kVolumeNameTexts))
    return -1;
  copy_text(d->info.name, d->volumeName);
  return 0;
}

int get_mrq_list_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  const char* pool_key = volume_keys[volume_key::poolName];
  // The name FetchMrqVolumesListOnPool is set only when `poolName` is present; otherwise the name
  // from the operation table stays.
  if (validate_key(env, request, pool_key, false)) copy_text(d->operation_name, kPairListNames[0].name);
  // When poolName's first byte is 0, fetch_mrq_volume_list asks for the pairs with no pool filter.
  return read_name(env, request, d, pool_key, Presence::optional, d->poolName, kFilterTexts);
}

// An optional password, read whole: one of 2 to 16 bytes is kept as sent,
// any other is refused (never cut into another password).
int read_password(napi_env env, napi_value request, VolumeData* d) {
  const char* key = comn_keys[comn_key::password];
  // The received string is held by `text`, so it can be wiped below before it is released, whether
  // it is kept or refused.
  Owned<char> text;
  size_t length = 0;
  // The result is positive when the key was read, 0 when the optional key is absent, and negative
  // after a recorded failure; the lines below depend on these three cases.
  const int read = read_request_key(
      env, request, d, key, Presence::optional,
      [&] {
        char* out = nullptr;
        const int rc = get_named_property_to_string_ext(env, request, key, &out);
        text.reset(out);
        return rc;
      },
      kChangeTexts);
  if (text) length = strlen(text.get());
  // The length must be at least kPasswordMin and leave room for the terminator in d->password.
  // Example: a 1-byte password gives length 1 and is refused. An absent password gives length 0,
  // but `read` is then 0, so the refusal is never reported.
  const bool fits = length >= kPasswordMin && length < sizeof d->password;
  // Copying length + 1 bytes takes the terminator too, so the stored password is a complete C
  // string.
  if (read > 0 && fits) memcpy(d->password, text.get(), length + 1);
  // The received copy is wiped whether it was kept or refused.
  if (text) explicit_bzero(text.get(), length);
  // A read failure keeps the code the reader recorded. An absent password returns 0 and writes
  // nothing into d->password.
  if (read <= 0) return read;
  if (!fits)
    return record_failure(d, HRPT_ERR_INVALID_VOLUME_PASSWORD, cat::invalid_password_length, "",
                          "Invalid 'password' length");
  return 0;
}

// Turns an unset text field into nullptr, so the library receives no password or keytype rather
// than an empty one.
const char* or_null(const char* text) { return text[0] != '\0' ? text : nullptr; }

int get_volume_create_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  const char* volume_key = comn_keys[comn_key::volumeName];
  const char* pool_key = volume_keys[volume_key::poolName];
  const char* keytype_key = volume_keys[volume_key::keytype];
  // Both names are required. They are read only after require_keys succeeds, so a missing key gets
  // the "doesn't contain" wording and an unreadable one gets the conversion wording.
  if (require_keys(env, request, d, {volume_key, pool_key}, kChangeTexts) ||
      read_name(env, request, d, volume_key, Presence::unchecked, d->volumeName, kChangeTexts) ||
      read_name(env, request, d, pool_key, Presence::unchecked, d->poolName, kChangeTexts) ||
      read_password(env, request, d))
    return -1;
  if (validate_key(env, request, keytype_key, false)) {
    // A keytype needs a password. The check reads the password buffer, which read_password fills
    // only when a password was sent and accepted.
    if (d->password[0] == '\0')
      return record_failure(d, VRA_ERR_MISSING, cat::keytype_is_found_but_the_password_is_not_found, "",
                            "The 'keytype' is passed, but the 'password' is not");
    if (read_name(env, request, d, keytype_key, Presence::unchecked, d->keytype, kChangeTexts)) return -1;
  }
  bool ad_enable = false;
  // A negative result means a failure was recorded. An absent key keeps false, so a volume is
  // created without AD unless the request says true.
  if (read_typed_key(env, request, d, volume_keys[volume_key::ADEnable], Presence::optional, &ad_enable, kChangeTexts) < 0)
    return -1;
  d->settings.ad_enable = ad_enable;
  return 0;
}

// One optional boolean setting of an update: its field and its mask bit.
struct UpdateFlag {
  const char* key;
  // A pointer to the settings member that the key fills, so one loop can serve every boolean
  // setting.
  uint8_t hrpt_volume_settings::*field;
  uint32_t bit;
};

int read_update_flags(napi_env env, napi_value request, VolumeData* d, std::span<const UpdateFlag> flags) {
  for (const UpdateFlag& f : flags) {
    bool value = false;
    // An absent key gives 0 and is skipped, leaving both the field and its mask bit untouched, so
    // apply_settings leaves that attribute of the volume as it was.
    const int read = read_typed_key(env, request, d, f.key, Presence::optional_logged, &value, kChangeTexts);
    if (read < 0) return -1;
    if (read == 0) continue;
    d->settings.*(f.field) = value;
    // The mask bit, not the value, tells apply_settings that the key was sent, because false is a
    // real setting here.
    d->settings.update_mask |= f.bit;
  }
  return 0;
}

// Reads the settings an update names, in the order their keys are checked.
// A quota left out keeps the volume's (-1, as a negative one does).
int get_volume_update_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  hrpt_volume_settings& s = d->settings;
  // Set before any read, so an absent `quota` leaves -1. A sent 0 means unlimited, and a positive
  // value is a byte count.
  s.quota = -1;
  if (read_name(env, request, d, comn_keys[comn_key::volumeName], Presence::unchecked, d->volumeName, kChangeTexts))
    return -1;
  // update_volume fetches info by this name before changing it.
  copy_text(d->info.name, d->volumeName);
  bool ad_enable = false;
  const int ad = read_typed_key(env, request, d, volume_keys[volume_key::ADEnable], Presence::optional_logged, &ad_enable, kChangeTexts);
  if (ad < 0) return -1;
  // Only enabling AD is accepted. `false` is refused before any later key is read, while `true`
  // sets both the value and its mask bit.
  if (ad > 0 && !ad_enable)
    return record_failure(d, VRA_ERR_AD_DISABLE, cat::ad_disable_is_not_supported, "", "AD disable is not supported");
  if (ad > 0) {
    s.ad_enable = 1;
    s.update_mask |= HRPT_VOLUME_UPDATE_AD_ENABLE;
  }
  // The keys are read in the order of kUpdateRequest, with shredCount between the two groups. That
  // order decides which failure is reported when a request has several bad keys.
  const UpdateFlag kFirst[] = {
      {volume_keys[volume_key::compression], &hrpt_volume_settings::compression, HRPT_VOLUME_UPDATE_COMPRESSION},
      {volume_keys[volume_key::backup], &hrpt_volume_settings::backup, HRPT_VOLUME_UPDATE_BACKUP},
      {volume_keys[volume_key::dataShred], &hrpt_volume_settings::data_shred, HRPT_VOLUME_UPDATE_DATA_SHRED},
  };
  const UpdateFlag kSecond[] = {
      {comn_keys[comn_key::dirQuota], &hrpt_volume_settings::dir_quota, HRPT_VOLUME_UPDATE_DIR_QUOTA},
      {volume_keys[volume_key::MFL], &hrpt_volume_settings::mfl, HRPT_VOLUME_UPDATE_MFL},
      {volume_keys[volume_key::salvage], &hrpt_volume_settings::salvage, HRPT_VOLUME_UPDATE_SALVAGE},
      {volume_keys[volume_key::userspaceRestriction], &hrpt_volume_settings::userspace_restriction,
       HRPT_VOLUME_UPDATE_USERSPACE_RESTRICTION},
      {volume_keys[volume_key::migration], &hrpt_volume_settings::migration, HRPT_VOLUME_UPDATE_MIGRATION},
      {volume_keys[volume_key::allowMountPointRename], &hrpt_volume_settings::allow_mount_point_rename,
       HRPT_VOLUME_UPDATE_ALLOW_MOUNT_POINT_RENAME},
  };
  if (read_update_flags(env, request, d, kFirst) ||
      read_typed_key(env, request, d, volume_keys[volume_key::shredCount], Presence::optional_logged, &s.shred_count, kChangeTexts) < 0 ||
      read_update_flags(env, request, d, kSecond))
    return -1;
  int read = read_typed_key(env, request, d, comn_keys[comn_key::nameSpace], Presence::optional_logged, &s.name_space, kChangeTexts);
  if (read < 0) return -1;
  // The name space is a number, so its presence is taken from the read result and marked with its
  // bit.
  if (read > 0) s.update_mask |= HRPT_VOLUME_UPDATE_NAME_SPACE;
  // The mount point goes into the volume record's field: one that does not
  // fit there is refused.
  if (read_name_key(env, request, d, volume_keys[volume_key::mountPoint], Presence::optional_logged, s.mount_point,
                    sizeof d->info.mount_point, kChangeTexts) < 0)
    return -1;
  // readAhead is kept in blocks here. apply_settings clamps it and converts it to bytes using the
  // volume's block size, which is only known after the fetch.
  read = read_typed_key(env, request, d, volume_keys[volume_key::readAhead], Presence::optional_logged, &s.read_ahead, kChangeTexts);
  if (read < 0) return -1;
  if (read > 0) s.update_mask |= HRPT_VOLUME_UPDATE_READ_AHEAD;
  // Returns 1 when the quota cannot be read and 0 otherwise, like the other readers.
  return read_typed_key(env, request, d, volume_keys[volume_key::quota], Presence::optional_logged, &s.quota, kChangeTexts) < 0;
}

int get_volume_rename_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  const char* volume_key = comn_keys[comn_key::volumeName];
  const char* new_key = volume_keys[volume_key::newVolumeName];
  // Both names are required; the optional password is read last.
  return require_keys(env, request, d, {volume_key, new_key}, kChangeTexts) ||
         read_name(env, request, d, volume_key, Presence::unchecked, d->volumeName, kChangeTexts) ||
         read_name(env, request, d, new_key, Presence::unchecked, d->newVolumeName, kChangeTexts) ||
         read_password(env, request, d);
}

// The states a request may ask for, in lower case only.
constexpr NamedValue kStates[] = {
    {HRPT_VOLUME_MOUNT, "mount"},
    {HRPT_VOLUME_UNMOUNT, "unmount"},
    {HRPT_VOLUME_ACTIVATE, "activate"},
    {HRPT_VOLUME_DEACTIVATE, "deactivate"},
};

int get_change_volume_state_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  const char* volume_key = comn_keys[comn_key::volumeName];
  const char* state_key = volume_keys[volume_key::state];
  char state[HRPT_NAME_SIZE] = {};
  if (require_keys(env, request, d, {volume_key, state_key}, kChangeTexts) ||
      read_name(env, request, d, volume_key, Presence::unchecked, d->volumeName, kChangeTexts) ||
      read_request_key(
          env, request, d, state_key, Presence::unchecked,
          [&] { return get_named_property_to_string(env, request, state_key, state, sizeof state); }, kChangeTexts) < 0)
    return -1;
  // The row must also equal the text byte for byte, so only the four lower-case words are taken.
  // "Mount" or "mounted" leave d->state unset.
  if (const NamedValue* row = find_named_value(kStates, state); row != nullptr && strcmp(row->name, state) == 0)
    d->state = static_cast<int32_t>(row->value);
  // 0 means no state was chosen. The refusal carries the received text as the object name.
  if (d->state == 0)
    return record_failure(d, ZERR_INVALID_VOLUME_STATE, cat::invalid_volume_state_received, state,
                          "Invalid volume state received.");
  // The password is read only after the state is accepted, so a bad state is reported before a bad
  // password.
  return read_password(env, request, d);
}

// `force` has no presence test: left out, it is false.
int get_volume_yqr_update_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VolumeData*>(base);
  if (read_name(env, request, d, comn_keys[comn_key::volumeName], Presence::unchecked, d->volumeName, kChangeTexts))
    return -1;
  // A read failure returns 1. A true value lets update_directory_object replace an object the
  // volume already has.
  return read_typed_key(env, request, d, volume_keys[volume_key::force], Presence::unchecked, &d->force, kForceTexts) < 0;
}

// ---- work functions ----------------------------------------------------------

constexpr CallFailure kListFailure[] = {{0, cat::failed_to_get_the_list_of_volumes}};
constexpr CallFailure kInfoFailure[] = {{0, cat::failed_to_fetch_volume_details, "Failed to fetch volume details."}};
constexpr CallFailure kStatsFailure[] = {
    {0, cat::failed_to_fetch_compression_statistics, "Failed to fetch compression statistics."}};
constexpr CallFailure kPairsFailure[] = {
    {0, cat::failed_to_fetch_mrq_volumes_list, "Failed to fetch MRQ volumes list."}};

// A volume the volume manager does not know is answered as the file system
// names it.
int32_t get_volume_info(hrpt_volume_record* record) {
  // Every fetch of one volume goes through here. Details, compression statistics, the update and
  // its re-read therefore all report an unknown volume with the same file-system code.
  const int32_t rc = HRPT_GetVolumeInfo(record);
  return rc == HRPT_ERR_NO_SUCH_VOLUME ? ZERR_VOLUME_NOT_FOUND : rc;
}

// strnlen keeps the length within the field even when the name fills the field without a
// terminator.
size_t pool_name_length(const hrpt_volume_record& r) { return strnlen(r.pool_name, sizeof r.pool_name); }

bool same_pool(const hrpt_volume_record& a, const hrpt_volume_record& b) {
  const size_t n = pool_name_length(a);
  // Lengths are compared first, then bytes, so "P" and "P2" differ even though one is a prefix of
  // the other.
  return n == pool_name_length(b) && memcmp(a.pool_name, b.pool_name, n) == 0;
}

// This flag decides whether a volume gets a cluster address and a `serverIP` key.
bool is_shared(const hrpt_volume_record& r) { return (r.flags & HRPT_VOLUME_SHARED) != 0; }

// The first shared volume of each pool, found in constant time per volume:
// an open-addressing table of list positions (plus one; 0 is a free slot),
// keyed by pool name. Without room for the table, the earlier volumes are
// scanned instead.
class FirstSharedOfPool {
 public:
  // The capacity is a power of two, at least 16 and at least twice count. At most count entries
  // are stored, so the table is never more than half full and a probe always reaches a free slot.
  // Example: count 20 needs 40, so the capacity grows 16, 32, 64 and mask_ is 63. If calloc fails,
  // slots_ stays empty and `of` falls back to scanning.
  FirstSharedOfPool(const hrpt_volume_record* list, int32_t count) : list_(list) {
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(count)) capacity <<= 1;
    slots_.reset(static_cast<uint32_t*>(calloc(capacity, sizeof(uint32_t))));
    // With a power-of-two capacity, hash & mask_ equals the hash modulo the capacity.
    mask_ = capacity - 1;
  }

  // The position of the first shared volume of the pool of volume i (a
  // shared volume), which is i itself when no earlier one shares its pool.
  int32_t of(int32_t i) {
    // The fallback scans all earlier shared volumes, so its cost grows with the square of count,
    // but it gives the same answer as the table.
    if (!slots_) {
      for (int32_t j = 0; j < i; ++j)
        if (is_shared(list_[j]) && same_pool(list_[j], list_[i])) return j;
      return i;
    }
    // Linear probing: a slot holding another pool's entry passes the search to the next slot,
    // wrapping around at the end of the table.
    for (size_t slot = hash(list_[i]) & mask_;; slot = (slot + 1) & mask_) {
      uint32_t& entry = slots_.get()[slot];
      // A free slot means no earlier shared volume of this pool exists. i is stored as i + 1, so 0
      // still marks a free slot, and i becomes the pool's first volume.
      if (entry == 0) {
        entry = static_cast<uint32_t>(i) + 1;
        return i;
      }
      // Only shared volumes are ever stored, because `of` is called only for them. A match is
      // therefore an earlier shared volume of the same pool.
      if (same_pool(list_[entry - 1], list_[i])) return static_cast<int32_t>(entry - 1);
    }
  }

 private:
  static size_t hash(const hrpt_volume_record& r) {
    // Only the name bytes within pool_name_length are hashed, as same_pool compares them, so equal
    // pools always land on the same probe chain.
    uint64_t h = 14695981039346656037u;  // FNV-1a
    for (size_t k = 0, n = pool_name_length(r); k < n; ++k) h = (h ^ static_cast<uint8_t>(r.pool_name[k])) * 1099511628211u;
    return static_cast<size_t>(h);
  }

  // Borrowed from the caller. The list must outlive this object and keep its order while `of` is
  // called.
  const hrpt_volume_record* list_;
  Owned<uint32_t> slots_;
  size_t mask_ = 0;
};

void set_server_address(hrpt_volume_record& r, const char* address, size_t size) {
  memset(r.server_address, 0, sizeof r.server_address);
  // The whole field is cleared and at most its size minus one bytes are copied, so the result is
  // always terminated. Example: a 20-byte unterminated source copies 19 bytes, and the last byte
  // stays 0.
  memcpy(r.server_address, address, strnlen(address, std::min(size, sizeof r.server_address - 1)));
}

// A shared volume is served from its pool's cluster resource: the cluster
// SDK is asked once per pool, for the pool's first shared volume, and the
// later ones take that volume's address. When the lookup fails the volume
// keeps the address the volume manager gave.
void share_server_addresses(VolumeData* d) {
  hrpt_volume_record* list = d->volumes.get();
  // An empty or failed listing has nothing to fill.
  if (list == nullptr || d->count <= 0) return;
  FirstSharedOfPool first(list, d->count);
  for (int32_t i = 0; i < d->count; ++i) {
    hrpt_volume_record& r = list[i];
    if (!is_shared(r)) continue;
    // A later volume of a pool copies the address already held by its pool's first shared volume,
    // so the cluster is asked at most once per pool. Volumes are visited in order, so that first
    // volume was handled on an earlier pass.
    if (const int32_t j = first.of(i); j != i) {
      set_server_address(r, list[j].server_address, sizeof list[j].server_address);
      continue;
    }
    // pool is zero-initialised, so the copied name ends where its bytes end.
    qlm_pool_record pool = {};
    memcpy(pool.pool_name, r.pool_name, pool_name_length(r));
    char message[sizeof d->description] = {};
    // If this lookup fails, later volumes of the same pool copy this volume's own address, not a
    // cluster address.
    if (get_cluster_info_by_poolname(&pool, message, sizeof message) == 0)
      set_server_address(r, pool.address, sizeof pool.address);
  }
}

bool has_address(const hrpt_volume_record& r, const char* address) {
  // An exact match over the field's bounded length. An empty address matches only records whose
  // server_address is empty, which is how keep_server_volumes selects local volumes.
  const size_t n = strlen(address);
  return strnlen(r.server_address, sizeof r.server_address) == n && memcmp(r.server_address, address, n) == 0;
}

// Keeps, in their order, the volumes served from serverIP; when there is
// none, the server's local volumes (those without a server address).
void keep_server_volumes(VolumeData* d) {
  hrpt_volume_record* list = d->volumes.get();
  if (list == nullptr || d->count <= 0) return;
  int32_t matching = 0;
  // The first pass counts the matches, so the second pass knows whether to keep serverIP's volumes
  // or fall back to the local ones.
  for (int32_t i = 0; i < d->count; ++i) matching += has_address(list[i], d->serverIP);
  // Example: with five volumes, two served from X and three local, a request for X keeps two. A
  // request for Y matches none and keeps the three local ones.
  const char* wanted = matching > 0 ? d->serverIP : "";
  int32_t kept = 0;
  for (int32_t i = 0; i < d->count; ++i) {
    if (!has_address(list[i], wanted)) continue;
    // Records are moved down in place and keep their order. `kept` never passes i, so no record is
    // overwritten before it has been moved.
    if (kept != i) memcpy(&list[kept], &list[i], sizeof list[i]);
    ++kept;
  }
  // The records past `kept` stay allocated but are no longer answered.
  d->count = kept;
  if (matching == 0) VRA_LOG_INFO("No volumes found matching server IP, returning %d local volumes", kept);
}

// Answer texts, written by the works below.
void write_volumes_text(VolumeData* d);
void write_volume_text(VolumeData* d);

// The volumes of the pool named, or of the server, under the lock for that
// one call; false after recording the failure.
bool list_volumes(VolumeData* d) {
  hrpt_volume_record* list = nullptr;
  // A pool filter picks the pool listing even when serverIP is also given. "on server" names the
  // object in a failure of the server-wide call.
  const bool listed =
      d->poolName[0] != '\0'
          ? storage_call(d, Locking::locked, kListFailure, d->poolName,
                         STORAGE_ENTRY(HRPT_GetVolumeListAndMetadataOnPool),
                         [&] { return HRPT_GetVolumeListAndMetadataOnPool(&list, d->poolName, &d->count); })
          : storage_call(d, Locking::locked, kListFailure, "on server",
                         STORAGE_ENTRY(HRPT_GetVolumeListAndMetadataOnServer),
                         [&] { return HRPT_GetVolumeListAndMetadataOnServer(&list, &d->count); });
  // Ownership is taken whether or not the call succeeded, so a list returned alongside an error is
  // still released with the request.
  d->volumes.reset(list);
  return listed;
}

// The shared volumes' addresses are found outside the volume-manager lock.
void fetch_volume_list(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  // The lock is taken only around the listing call inside list_volumes. The cluster lookups and
  // the filtering run after it is released.
  storage_work_unlocked(d, Authorise::by_dn, [&] {
    if (!list_volumes(d)) return;
    share_server_addresses(d);
    if (d->serverIP[0] != '\0') keep_server_volumes(d);
    // The answer text is written on the worker, and only when no step recorded a failure.
    if (d->error_code == 0) write_volumes_text(d);
  });
}

void fetch_volume_info(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  // Authorised by GUID, whereas the listing is authorised by DN.
  storage_work(d, Authorise::by_guid, kInfoFailure, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeInfo),
               [&] { return get_volume_info(&d->info); });
  // The text is written only when the fetch succeeded.
  if (d->error_code == 0) write_volume_text(d);
}

// Both calls under one lock.
void fetch_compression_stat(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    // The statistics are always fetched. The volume fetch follows only when the statistics
    // succeeded and a name was given; with no name, a failure names "on server".
    if (!storage_call(d, Locking::held, kStatsFailure, d->volumeName[0] ? d->volumeName : "on server",
                      STORAGE_ENTRY(HRPT_GetCompressionStats), [&] { return HRPT_GetCompressionStats(&d->stats); }) ||
        d->volumeName[0] == '\0')
      return;
    // infoRead stays false when this fetch fails, so compression_stat_json leaves out the volume
    // object. The failure has still been recorded.
    d->infoRead = storage_call(d, Locking::held, kInfoFailure, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeInfo),
                               [&] { return get_volume_info(&d->info); });
  });
}

// No pair at all is an answer, not a failure of the volume manager: it is
// logged at info level only.
void fetch_mrq_volume_list(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  // A null pool means no pool filter, and failures then name "on server".
  const char* pool = d->poolName[0] != '\0' ? d->poolName : nullptr;
  int32_t result = 0;
  storage_work(d, Authorise::by_guid, kPairsFailure, pool != nullptr ? pool : "on server",
               STORAGE_ENTRY(HRPT_GetMRQVolumePairList), [&] {
                 hrpt_mrq_pair_list* list = nullptr;
                 // The result is kept so the no-pairs code can still be recognised after
                 // storage_work, which sees it as success.
                 result = HRPT_GetMRQVolumePairList(pool, &list);
                 d->pairs.reset(list);
                 // Mapping no-pairs to 0 keeps storage_work from recording the general
                 // kPairsFailure.
                 return result == HRPT_ERR_NO_MRQ_PAIRS ? 0 : result;
               });
  // Only the no-pairs case continues. It is recorded with the library's own code and with a
  // category that depends on whether a pool was named.
  if (d->error_code != 0 || result != HRPT_ERR_NO_MRQ_PAIRS) return;
  if (pool != nullptr)
    set_failure(d, result, cat::no_mrq_volume_pairs_found_on_pool, pool, "No MRQ volume pairs found on pool(%s)", pool);
  else
    set_failure(d, result, cat::no_mrq_volume_pairs_found, "", "No MRQ volume pairs found");
  // Logs at info level the description that set_failure just wrote.
  VRA_LOG_INFO("%s", d->description);
}

// A wrong password names the volume.
constexpr CallFailure kInvalidPassword = {.result = HRPT_ERR_INVALID_VOLUME_PASSWORD,
                                          .index = cat::invalid_password_for_volume,
                                          .description = "Specified password is invalid.",
                                          .names_object = true};
constexpr CallFailure kCreateFailure[] = {{0, cat::failed_to_create_volume, "Failed to create volume."}};
constexpr CallFailure kDeleteFailure[] = {{0, cat::failed_to_delete_volume, "Failed to delete volume."}};
// A wrong password is reported with its own code and category; other failures use the general
// rename row.
constexpr CallFailure kRenameFailure[] = {kInvalidPassword,
                                          {0, cat::failed_to_rename_volume, "Failed to rename volume."}};
constexpr CallFailure kFetchBeforeUpdate[] = {
    {0, cat::failed_to_fetch_volume_information_for_updating, "Failed to fetch volume information before updating."}};
constexpr CallFailure kUpdateFailure[] = {{0, cat::failed_to_update_the_volume, "Failed to update volume."}};
constexpr CallFailure kFetchAfterUpdate[] = {
    {0, cat::failed_to_fetch_volume_information_after_updating, "Failed to fetch volume information after updating."}};
// The general state-change row also names the volume.
constexpr CallFailure kStateFailure[] = {kInvalidPassword,
                                         {.index = cat::failed_to_change_volume_state,
                                          .description = "Failed to change volume state.",
                                          .names_object = true}};
constexpr CallFailure kYqrStateFailure[] = {{.index = cat::unable_to_find_the_state_of_volume,
                                             .description = "Unable to find the state of volume.",
                                             .names_object = true}};

void create_volume(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  // or_null turns an unsent password or keytype into nullptr.
  storage_work(d, Authorise::by_guid, kCreateFailure, d->volumeName, STORAGE_ENTRY(HRPT_CreateVolume2), [&] {
    return HRPT_CreateVolume2(d->volumeName, d->poolName, or_null(d->password), or_null(d->keytype),
                              d->settings.create_flags, d->settings.ad_enable, &d->settings);
  });
}

// Turns an attribute on or off, saying so; one already as asked is left as
// it is, with a warning.
void apply_enable(hrpt_volume_record& r, const char* volume, bool enable, const char* name, uint64_t bit) {
  // The bit is tested as the record holds it, so only a real change is made and logged.
  const bool set = (r.attributes & bit) != 0;
  if (enable && !set) {
    r.attributes |= bit;
    VRA_LOG_INFO("Enabling %s for volume %s", name, volume);
  } else if (!enable && set) {
    r.attributes &= ~bit;
    VRA_LOG_INFO("Disabling %s for volume %s", name, volume);
  } else {
    VRA_LOG_WARN("Volume-%s is already %s %s.", volume, name, enable ? "enabled" : "disabled");
  }
}

// Changes in the volume's record only what the request named.
void apply_settings(const VolumeData* d, hrpt_volume_record& r) {
  const hrpt_volume_settings& s = d->settings;
  const char* volume = d->volumeName;
  const auto named = [&](uint32_t bit) { return (s.update_mask & bit) != 0; };
  if (named(HRPT_VOLUME_UPDATE_BACKUP)) {
    // Backup is stored inverted: the attribute is a "backup off" bit, so enabling backup clears
    // it.
    if (s.backup) r.attributes &= ~HRPT_VOLUME_BACKUP_OFF;
    else r.attributes |= HRPT_VOLUME_BACKUP_OFF;
  }
  if (named(HRPT_VOLUME_UPDATE_COMPRESSION))
    apply_enable(r, volume, s.compression, "compression", HRPT_VOLUME_COMPRESSION);
  // Data shred is applied before the shred count, so the count follows the volume's shred state
  // after this update. Example: with shredding on and shredCount 0, the stored count is kept; with
  // shredCount 3 it becomes 3; with shredding off it is set to 1 whatever was sent.
  if (named(HRPT_VOLUME_UPDATE_DATA_SHRED)) apply_enable(r, volume, s.data_shred, "data-shreding", HRPT_VOLUME_DATA_SHRED);
  // A volume that shreds keeps its count unless the request gives another;
  // one that does not shreds once.
  if (!(r.attributes & HRPT_VOLUME_DATA_SHRED)) r.shred_count = 1;
  else if (s.shred_count != 0) r.shred_count = s.shred_count;
  if (named(HRPT_VOLUME_UPDATE_DIR_QUOTA)) apply_enable(r, volume, s.dir_quota, "directory quota", HRPT_VOLUME_DIR_QUOTA);
  if (named(HRPT_VOLUME_UPDATE_MFL)) apply_enable(r, volume, s.mfl, "Modified File List (MFL)", HRPT_VOLUME_MFL);
  if (named(HRPT_VOLUME_UPDATE_SALVAGE)) apply_enable(r, volume, s.salvage, "salvage", HRPT_VOLUME_SALVAGE);
  if (named(HRPT_VOLUME_UPDATE_USERSPACE_RESTRICTION))
    apply_enable(r, volume, s.userspace_restriction, "userspace restriction", HRPT_VOLUME_USERSPACE_RESTRICTION);
  if (named(HRPT_VOLUME_UPDATE_MIGRATION)) apply_enable(r, volume, s.migration, "migration", HRPT_VOLUME_MIGRATION);
  // AD is checked on the volume's flags but turned on through its attributes. It can only be
  // enabled, since the reader refused false.
  if (named(HRPT_VOLUME_UPDATE_AD_ENABLE)) {
    if (r.flags & HRPT_VOLUME_AD_ENABLED) VRA_LOG_WARN("Volume-%s is already AD enabled.", volume);
    else r.attributes |= HRPT_VOLUME_AD_ENABLE;
  }
  if (named(HRPT_VOLUME_UPDATE_ALLOW_MOUNT_POINT_RENAME)) {
    // The record keeps the inverse "no rename" flag, so allowing a rename clears it.
    if (s.allow_mount_point_rename) r.flags &= ~HRPT_VOLUME_NO_MOUNT_POINT_RENAME;
    else r.flags |= HRPT_VOLUME_NO_MOUNT_POINT_RENAME;
  }
  if (named(HRPT_VOLUME_UPDATE_NAME_SPACE)) r.name_space = s.name_space;
  // The mount point has no mask bit, so an empty one is treated as not sent.
  if (s.mount_point[0] != '\0') {
    memset(r.mount_point, 0, sizeof r.mount_point);
    memcpy(r.mount_point, s.mount_point, strnlen(s.mount_point, sizeof r.mount_point - 1));
  }
  // The request counts blocks, at most kReadAheadMaxBlocks; the volume bytes.
  if (named(HRPT_VOLUME_UPDATE_READ_AHEAD)) {
    // Example: readAhead 2048 with a block size of 4096 is cut to 1024 blocks, giving 4194304
    // bytes. The 64-bit product is then capped at UINT32_MAX so it fits the record's field.
    const uint64_t bytes = uint64_t{std::min(s.read_ahead, kReadAheadMaxBlocks)} * r.block_size;
    r.read_ahead = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
  }
  // 0 maps to the library's unlimited value, which volume_text answers as "unlimited".
  if (s.quota == 0) r.quota = HRPT_VOLUME_QUOTA_UNLIMITED;
  else if (s.quota > 0) r.quota = static_cast<uint64_t>(s.quota);
}

// Read, changed, written back and read again, under one lock.
void update_volume(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    // The current record is fetched first, so settings the request left out are written back as
    // they were.
    if (!storage_call(d, Locking::held, kFetchBeforeUpdate, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeInfo),
                      [&] { return get_volume_info(&d->info); }))
      return;
    // This changes only the fetched copy. Nothing reaches the volume until HRPT_ChangeVolumeInfo
    // is called.
    apply_settings(d, d->info);
    if (!storage_call(d, Locking::held, kUpdateFailure, d->volumeName, STORAGE_ENTRY(HRPT_ChangeVolumeInfo),
                      [&] { return HRPT_ChangeVolumeInfo(&d->info, 0); }))
      return;
    // The re-read fills info with what the volume manager stored, so the answer shows the
    // effective settings, such as the clamped read-ahead. A failure here is reported even though
    // the change was already written.
    storage_call(d, Locking::held, kFetchAfterUpdate, d->volumeName, STORAGE_ENTRY(HRPT_GetVolumeInfo),
                 [&] { return get_volume_info(&d->info); });
  });
  // The text is written only when all three calls succeeded.
  if (d->error_code == 0) write_volume_text(d);
}

void rename_volume(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  storage_work(d, Authorise::by_guid, kRenameFailure, d->volumeName, STORAGE_ENTRY(HRPT_RenameVolume),
               [&] { return HRPT_RenameVolume(d->volumeName, d->newVolumeName, nullptr); });
}

void change_volume_state(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  storage_work(d, Authorise::by_guid, kStateFailure, d->volumeName, STORAGE_ENTRY(HRPT_ChangeVolumeState),
               [&] { return HRPT_ChangeVolumeState(d->volumeName, d->state, or_null(d->password)); });
}

void delete_volume(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  storage_work(d, Authorise::by_guid, kDeleteFailure, d->volumeName, STORAGE_ENTRY(HRPT_DeleteVolume),
               [&] { return HRPT_DeleteVolume(d->volumeName); });
}

// A volume's directory object: its failures name the volume.
constexpr DirectoryObject kVolumeDirectoryObject = {
    &HRPT_GetVolumeYQRName,
    "HRPT_GetVolumeYQRName",
    &HRPT_UpdateVolumeYQR,
    "HRPT_UpdateVolumeYQR",
    {.index = cat::unable_to_fetch_yqr_object_of_volume,
     .description = "Unable to fetch YQR object",
     .names_object = true},
    {.index = cat::failed_to_update_yqr_object_for_volume, .description = "", .names_object = true},
    [](StorageData* d, const char* volume, const char* object) {
      // Reports a volume that already holds an object: the case is logged, then recorded with
      // ZERR_YQR_OBJECT_EXISTS naming the volume.
      VRA_LOG_INFO("Volume %s already has the YQR object %s", volume, object);
      record_failure(d, ZERR_YQR_OBJECT_EXISTS, cat::yqr_already_contains_an_object_name_for_volume, volume,
                     "YQR already contains an object name.");
    },
};

// Under the lock: the volume's state is read, and is active (else 20811).
bool volume_is_active(VolumeData* d) {
  const char* volume = d->volumeName;
  uint32_t state = 0;
  // Runs under the lock that update_volume_yqr holds, so the state check and the object update
  // share one locked section.
  if (!storage_call(d, Locking::held, kYqrStateFailure, volume, STORAGE_ENTRY(HRPT_GetVolumeState),
                    [&] { return HRPT_GetVolumeState(volume, &state); }))
    return false;
  // Any other state is refused with ZERR_VOLUME_NOT_ACTIVE, naming the volume.
  if (state == HRPT_VOLUME_STATE_ACTIVE) return true;
  record_failure(d, ZERR_VOLUME_NOT_ACTIVE, cat::volume_not_in_active_state, volume, "Volume not in active state.");
  return false;
}

// An active volume gets a directory object, or with `force` has its object
// replaced; the library's message tells why an update failed.
void update_volume_yqr(napi_env, void* raw) {
  VolumeData* d = volume_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    // The directory object is touched only for an active volume. Otherwise the failure recorded by
    // volume_is_active is the answer.
    if (volume_is_active(d)) update_directory_object(d, kVolumeDirectoryObject, d->volumeName, d->force);
  });
}

// ---- answers -------------------------------------------------------------------

// A volume's name space, as answered; the last row names every other value.
constexpr NamedValue kNameSpaces[] = {{0, "DOS"}, {1, "MAC"}, {2, "UNIX"}, {4, "LONG"}, {0, ""}};

const char* name_space(uint32_t value) {
  // Only the first four rows are searched, so the fifth row is reached only as the fallback.
  // Example: 2 answers "UNIX", while 3 matches no row and answers the fifth row's word.
  const char* name = name_of_value(std::span(kNameSpaces).first(4), value);
  return name != nullptr ? name : kNameSpaces[4].name;
}

// The answers' yes-or-no words, by the truth of what they tell.
constexpr NamedValue kYesNo[] = {{0, "No"}, {1, "Yes"}};

// Indexes the table, so the words match those that kVolumeRecord accepts for the same keys.
const char* yes_no(bool value) { return kYesNo[value ? 1 : 0].name; }

// The word of a volume whose backup is not turned off.
constexpr NamedValue kBackupWord[] = {{HRPT_VOLUME_BACKUP_OFF, "Backup"}};

// Every word `attributes` can hold, for its description: the tables
// add_attributes takes its words from, in its order, joined once at load.
struct AttributeWords {
  // Sized to hold all three tables end to end, so the copy below fills it exactly.
  NamedValue rows[std::size(attr_table) + std::size(kBackupWord) + std::size(attr_encrypted_table)];
};
// Built once at static initialisation, in add_attributes' order, for the `attributes` field of
// kVolumeRecord.
const AttributeWords kAttributeWords = [] {
  AttributeWords all = {};
  NamedValue* out = all.rows;
  using Table = std::span<const NamedValue>;
  for (Table table : {Table(attr_table), Table(kBackupWord), Table(attr_encrypted_table)})
    out = std::copy(table.begin(), table.end(), out);
  return all;
}();

// The attribute names, then "Backup" unless backup is off, then the
// encryption of an encrypted volume; no key for an attribute word of 0.
void add_attributes(JsonText& o, const hrpt_volume_record& r) {
  // A record with no attribute bits writes no `attributes` key, which is why kVolumeRecord marks
  // that key optional.
  if (r.attributes == 0) return;
  o.begin_array(volume_keys[volume_key::attributes]);
  add_flag_names_to_array(o, attr_table, r.attributes);
  if (!(r.attributes & HRPT_VOLUME_BACKUP_OFF)) add_string_to_array(o, kBackupWord[0].name);
  // The encryption word is looked up by encryption_type and left out when that type has no row.
  if (r.attributes & HRPT_VOLUME_ENCRYPTED)
    if (const char* name = name_of_value(attr_encrypted_table, r.encryption_type)) add_string_to_array(o, name);
  o.end_array();
}

void add_namespaces(JsonText& o, uint32_t name_spaces) {
  // No key is written for a volume with no name-space bits, which matches Need::optional in
  // kVolumeRecord.
  if (name_spaces != 0)
    add_flag_names_to_json(o, volume_keys[volume_key::supportedNameSpace], namespace_table, name_spaces);
}

// A volume's keys, written by the work (the volume's ID is converted through
// the identity library, which must not run on the JS thread).
void volume_text(JsonText& o, const hrpt_volume_record& r) {
  create_field_utf8(o, comn_keys[comn_key::volumeName], r.name);
  create_field_utf8(o, volume_keys[volume_key::poolName], r.pool_name);
  create_string_utf8(o, volume_keys[volume_key::state], storage_state_name(r.state));
  // yes_no takes a bool, so any set bit answers "Yes".
  create_string_utf8(o, device_keys[device_key::shared], yes_no(r.flags & HRPT_VOLUME_SHARED));
  create_string_utf8(o, volume_keys[volume_key::mounted], yes_no(r.flags & HRPT_VOLUME_MOUNTED));
  create_field_utf8(o, volume_keys[volume_key::mountPoint], r.mount_point);
  // freeSize is written as signed, while the other sizes are unsigned.
  create_int64_to_string_utf8(o, pool_keys[pool_key::freeSize], r.free_size);
  create_uint64_to_string_utf8(o, raid_keys[raid_key::usedSize], r.used_size);
  create_uint64_to_string_utf8(o, volume_keys[volume_key::purgeSize], r.purgeable_size);
  create_uint64_to_string_utf8(o, volume_keys[volume_key::nonPurgeableSize], r.non_purgeable_size);
  create_uint64_to_string_utf8(o, volume_keys[volume_key::totalSize], r.total_size);
  create_uint64_to_string_utf8(o, volume_keys[volume_key::objects], r.objects);
  create_uint64_to_string_utf8(o, comn_keys[comn_key::files], r.files);
  create_uint64_to_string_utf8(o, volume_keys[volume_key::compressedFiles], r.compressed_files);
  create_uint64_to_string_utf8(o, volume_keys[volume_key::uncompressFiles], r.uncompressed_files);
  create_uint32_to_string_utf8(o, volume_keys[volume_key::blockSize], r.block_size);
  create_uint64_to_string_utf8(o, volume_keys[volume_key::compressedSize], r.compressed_size);
  create_string_utf8(o, volume_keys[volume_key::allowMountPointRename],
                     yes_no(!(r.flags & HRPT_VOLUME_NO_MOUNT_POINT_RENAME)));
  create_string_utf8(o, pool_keys[pool_key::ADEnabled], yes_no(r.flags & HRPT_VOLUME_AD_ENABLED));
  // The unlimited marker is answered as a word, and any other quota as a number in text.
  if (r.quota == HRPT_VOLUME_QUOTA_UNLIMITED) create_string_utf8(o, volume_keys[volume_key::quota], "unlimited");
  else create_uint64_to_string_utf8(o, volume_keys[volume_key::quota], r.quota);
  add_namespaces(o, r.name_spaces);
  create_string_utf8(o, comn_keys[comn_key::nameSpace], name_space(r.name_space));
  add_attributes(o, r);
  create_uint32_to_string_utf8(o, volume_keys[volume_key::shredCount], r.shred_count);
  create_uint32_to_string_utf8(o, volume_keys[volume_key::readAhead], r.read_ahead);
  create_uint32_to_string_utf8(o, volume_keys[volume_key::authModelID], r.auth_model_id);
  create_int64_to_string_utf8(o, volume_keys[volume_key::createTime], r.create_time);
  create_int64_to_string_utf8(o, volume_keys[volume_key::modTime], r.modify_time);
  create_int64_to_string_utf8(o, volume_keys[volume_key::archiveTime], r.archive_time);
  create_int64_to_string_utf8(o, volume_keys[volume_key::accessTime], r.access_time);
  char id[VRU_GUID_STRING_SIZE] = {};
  // A failed conversion answers an empty ID rather than partial text.
  if (vrulib_guid_to_string(r.volume_id, id) != 0) memset(id, 0, sizeof id);
  // The last byte is forced to 0 in case the conversion filled the whole buffer.
  id[sizeof id - 1] = '\0';
  create_field_utf8(o, volume_keys[volume_key::volumeID], id);
  // Only shared volumes carry serverIP, so a local volume has no such key, as kVolumeRecord's
  // optional field allows.
  if (is_shared(r)) create_field_utf8(o, volume_keys[volume_key::serverIP], r.server_address);
}

// The listing, or one volume under `volume`, as the answer's text.
void write_volumes_text(VolumeData* d) {
  write_answer_text(d, d->answer, [&](JsonText& out) {
    // The filter keeps every record, because the server filter was already applied by compacting
    // the array.
    add_records_to_json(out, pool_keys[pool_key::volumes], d->volumes.get(), d->count, volume_text,
                        [](const hrpt_volume_record&) { return true; });
  });
}

void write_volume_text(VolumeData* d) {
  write_answer_text(d, d->answer, [&](JsonText& out) {
    // The single volume is nested under `volume`, as kVolumeAnswer describes, for both the details
    // and the update.
    out.begin_object(volume_keys[volume_key::volume]);
    volume_text(out, d->info);
    out.end_object();
  });
}

void add_object(napi_env env, napi_value result, const char* key, const hrpt_volume_record& r,
                void (*write)(napi_env, napi_value, const hrpt_volume_record&)) {
  napi_value o;
  // A failed object is logged and its key left out, while the rest of the answer is still written.
  if (napi_create_object(env, &o) != napi_ok) {
    VRA_LOG_ERROR("Failed to create object to store %s", key);
    return;
  }
  write(env, o, r);
  if (napi_set_named_property(env, result, key, o) != napi_ok) VRA_LOG_ERROR("Failed to set %s", key);
}

// Listing, details and update: the keys their work wrote.
void text_answer(napi_env env, InstanceData* base, napi_value result) {
  // The work already wrote the text on the worker; here its keys are only set on the JS result.
  set_keys_from_json_text(env, result, static_cast<VolumeData*>(base)->answer);
}

// The space compression saved; none when the compressed files take more
// room than before (the difference would wrap around).
uint64_t space_saved(const hrpt_volume_record& r) {
  // Example: precompressed 1000 and compressed 400 answer 600, while compressed 1200 answers 0.
  return r.compressed_size < r.precompressed_size ? r.precompressed_size - r.compressed_size : 0;
}

void volume_compression_json(napi_env env, napi_value o, const hrpt_volume_record& r) {
  create_field_utf8(env, o, comn_keys[comn_key::volumeName], r.name);
  create_string_utf8(env, o, volume_keys[volume_key::compressionEnabled],
                     yes_no(r.attributes & HRPT_VOLUME_COMPRESSION));
  create_uint64_to_string_utf8(env, o, comn_keys[comn_key::files], r.files);
  create_uint64_to_string_utf8(env, o, volume_keys[volume_key::compressedFiles], r.compressed_files);
  create_uint64_to_string_utf8(env, o, volume_keys[volume_key::compressDeletedFiles], r.compress_deleted_files);
  create_uint64_to_string_utf8(env, o, volume_keys[volume_key::uncompressFiles], r.uncompressed_files);
  create_uint64_to_string_utf8(env, o, volume_keys[volume_key::spaceSaved], space_saved(r));
}

void compression_stat_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<VolumeData*>(base);
  const hrpt_compression_stats& s = d->stats;
  // Ratios and activity counts are answered as strings, which is why kStatsAnswer describes them
  // as text.
  create_uint32_to_string_utf8(env, result, volume_keys[volume_key::lastCompressionRatio], s.last_ratio);
  create_uint32_to_string_utf8(env, result, volume_keys[volume_key::averageCompressionRatio], s.average_ratio);
  create_uint32_to_string_utf8(env, result, volume_keys[volume_key::usedCompressionActivities], s.used_compressions);
  create_uint32_to_string_utf8(env, result, volume_keys[volume_key::usedDecompressionActivities],
                               s.used_decompressions);
  create_uint32_to_string_utf8(env, result, volume_keys[volume_key::queuedCompressionActivities],
                               s.queued_compressions);
  create_uint32_to_string_utf8(env, result, volume_keys[volume_key::queuedBackgroundCompressionActivities],
                               s.queued_background_compressions);
  // The volume object appears only when a volume was named and its fetch succeeded.
  if (d->infoRead) add_object(env, result, volume_keys[volume_key::volume], d->info, volume_compression_json);
}

void mrq_volumes_info_json(napi_env env, napi_value o, const hrpt_mrq_pair& p) {
  create_field_utf8(env, o, volume_keys[volume_key::primaryVolName], p.primary_volume);
  create_field_utf8(env, o, volume_keys[volume_key::primaryPool], p.primary_pool);
  create_field_utf8(env, o, volume_keys[volume_key::shadowVolName], p.shadow_volume);
  create_field_utf8(env, o, volume_keys[volume_key::shadowPool], p.shadow_pool);
}

void mrq_volumes_list_json(napi_env env, InstanceData* base, napi_value result) {
  const hrpt_mrq_pair_list* list = static_cast<VolumeData*>(base)->pairs.get();
  // A missing list or array answers a count of 0 and no pairs.
  const uint32_t count = list != nullptr && list->pairs != nullptr ? list->count : 0;
  create_uint32(env, result, volume_keys[volume_key::mrqPairCount], count);
  // The count is capped at INT32_MAX to fit add_records_to_json's signed count.
  add_records_to_json(env, result, volume_keys[volume_key::mrqVolumePairs], list != nullptr ? list->pairs : nullptr,
                      static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)), mrq_volumes_info_json);
}

void volume_name_answer(napi_env env, InstanceData* base, napi_value result) {
  // Used as the answer of create, state change, delete and the YQR update, all of which answer
  // only the name.
  create_field_utf8(env, result, comn_keys[comn_key::volumeName], static_cast<VolumeData*>(base)->volumeName);
}

void rename_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<VolumeData*>(base);
  create_field_utf8(env, result, comn_keys[comn_key::volumeName], d->volumeName);
  // Both names are taken from the request.
  create_field_utf8(env, result, volume_keys[volume_key::newVolumeName], d->newVolumeName);
}

// A failed answer names the volume it was about.
void volume_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<VolumeData*>(base);
  // An empty name writes no key, as kVolumeFailureKeys marks it optional.
  if (d->volumeName[0] != '\0') create_field_utf8(env, result, comn_keys[comn_key::volumeName], d->volumeName);
}

// ---- descriptions ----------------------------------------------------------------

// A volume as volume_text writes it.
constexpr Field kVolumeRecord[] = {
    field::text(comn_keys[comn_key::volumeName]),
    field::text(volume_keys[volume_key::poolName]),
    field::word(volume_keys[volume_key::state], storage_states),
    field::word(device_keys[device_key::shared], kYesNo),
    field::word(volume_keys[volume_key::mounted], kYesNo),
    field::text(volume_keys[volume_key::mountPoint]),
    field::text(pool_keys[pool_key::freeSize]),
    field::text(raid_keys[raid_key::usedSize]),
    field::text(volume_keys[volume_key::purgeSize]),
    field::text(volume_keys[volume_key::nonPurgeableSize]),
    field::text(volume_keys[volume_key::totalSize]),
    field::text(volume_keys[volume_key::objects]),
    field::text(comn_keys[comn_key::files]),
    field::text(volume_keys[volume_key::compressedFiles]),
    field::text(volume_keys[volume_key::uncompressFiles]),
    field::text(volume_keys[volume_key::blockSize]),
    field::text(volume_keys[volume_key::compressedSize]),
    field::word(volume_keys[volume_key::allowMountPointRename], kYesNo),
    field::word(pool_keys[pool_key::ADEnabled], kYesNo),
    field::text(volume_keys[volume_key::quota]),  // bytes, or "unlimited"
    field::flags(volume_keys[volume_key::supportedNameSpace], namespace_table, Need::optional),
    field::word(comn_keys[comn_key::nameSpace], kNameSpaces),
    field::flags(volume_keys[volume_key::attributes], kAttributeWords.rows, Need::optional),
    field::text(volume_keys[volume_key::shredCount]),
    field::text(volume_keys[volume_key::readAhead]),
    field::text(volume_keys[volume_key::authModelID]),
    field::text(volume_keys[volume_key::createTime]),
    field::text(volume_keys[volume_key::modTime]),
    field::text(volume_keys[volume_key::archiveTime]),
    field::text(volume_keys[volume_key::accessTime]),
    field::text(volume_keys[volume_key::volumeID]),
    field::text(volume_keys[volume_key::serverIP], Need::optional),  // shared volumes
};
// A volume as volume_compression_json writes it.
constexpr Field kCompressionRecord[] = {
    field::text(comn_keys[comn_key::volumeName]),
    field::word(volume_keys[volume_key::compressionEnabled], kYesNo),
    field::text(comn_keys[comn_key::files]),
    field::text(volume_keys[volume_key::compressedFiles]),
    field::text(volume_keys[volume_key::compressDeletedFiles]),
    field::text(volume_keys[volume_key::uncompressFiles]),
    field::text(volume_keys[volume_key::spaceSaved]),
};
// A shadow pair as mrq_volumes_info_json writes it.
constexpr Field kPairRecord[] = {
    field::text(volume_keys[volume_key::primaryVolName]),
    field::text(volume_keys[volume_key::primaryPool]),
    field::text(volume_keys[volume_key::shadowVolName]),
    field::text(volume_keys[volume_key::shadowPool]),
};

// Required wherever it is used, except in kStatsRequest, which wraps it in field::optional.
constexpr Field kVolumeName = object_name(comn_keys[comn_key::volumeName]);
constexpr Field kPoolFilter = field::optional(object_name(volume_keys[volume_key::poolName]));
// The limit is the password buffer size minus its terminator, the same bound that read_password
// enforces.
constexpr Field kPassword = field::text(comn_keys[comn_key::password], sizeof VolumeData::password - 1, Need::optional);
constexpr Field optional_flag(const char* key) { return field::boolean(key, Need::optional); }
// Covers the full range of an unsigned 32-bit setting; used for shredCount, nameSpace and
// readAhead.
constexpr Field optional_uint32(const char* key) { return field::number(key, Need::optional, 0, UINT32_MAX); }

// serverIP's limit leaves room for the terminator in VolumeData::serverIP.
constexpr Field kListRequest[] = {
    kStorageDn,
    kPoolFilter,
    field::text(volume_keys[volume_key::serverIP], sizeof VolumeData::serverIP - 1, Need::optional),
};
constexpr Field kVolumeNameRequest[] = {kVolumeName};
// Unlike the update, creation requires the pool name.
constexpr Field kCreateRequest[] = {
    kVolumeName,
    object_name(volume_keys[volume_key::poolName]),
    kPassword,
    field::text(volume_keys[volume_key::keytype], kKeytypeSize - 1, Need::optional),  // with a password only
    optional_flag(volume_keys[volume_key::ADEnable]),
};
// In the order get_volume_update_data reads them; each one left out keeps
// the volume's setting.
constexpr Field kUpdateRequest[] = {
    kVolumeName,
    optional_flag(volume_keys[volume_key::ADEnable]),
    optional_flag(volume_keys[volume_key::compression]),
    optional_flag(volume_keys[volume_key::backup]),
    optional_flag(volume_keys[volume_key::dataShred]),
    optional_uint32(volume_keys[volume_key::shredCount]),
    optional_flag(comn_keys[comn_key::dirQuota]),
    optional_flag(volume_keys[volume_key::MFL]),
    optional_flag(volume_keys[volume_key::salvage]),
    optional_flag(volume_keys[volume_key::userspaceRestriction]),
    optional_flag(volume_keys[volume_key::migration]),
    optional_flag(volume_keys[volume_key::allowMountPointRename]),
    optional_uint32(comn_keys[comn_key::nameSpace]),
    field::text(volume_keys[volume_key::mountPoint], sizeof hrpt_volume_record::mount_point - 1, Need::optional),
    optional_uint32(volume_keys[volume_key::readAhead]),  // blocks
    field::number(volume_keys[volume_key::quota], Need::optional),  // bytes; 0: unlimited
};
constexpr Field kRenameRequest[] = {kVolumeName, object_name(volume_keys[volume_key::newVolumeName]), kPassword};
// The state word must be one of kStates, as get_change_volume_state_data requires.
constexpr Field kStateRequest[] = {kVolumeName, field::word(volume_keys[volume_key::state], kStates), kPassword};
constexpr Field kYqrRequest[] = {kVolumeName, optional_flag(volume_keys[volume_key::force])};
// The volume name is optional here, matching the reader's optional_logged presence.
constexpr Field kStatsRequest[] = {field::optional(kVolumeName)};
constexpr Field kPairsRequest[] = {kPoolFilter};

constexpr Field kVolumeNameAnswer[] = {field::text(comn_keys[comn_key::volumeName])};
// Each listed volume has the same fields as the single volume in kVolumeAnswer.
constexpr Field kListAnswer[] = {field::objects(pool_keys[pool_key::volumes], kVolumeRecord)};
constexpr Field kVolumeAnswer[] = {field::object(volume_keys[volume_key::volume], kVolumeRecord)};
constexpr Field kRenameAnswer[] = {
    field::text(comn_keys[comn_key::volumeName]),
    field::text(volume_keys[volume_key::newVolumeName]),
};
constexpr Field kStatsAnswer[] = {
    field::text(volume_keys[volume_key::lastCompressionRatio]),
    field::text(volume_keys[volume_key::averageCompressionRatio]),
    field::text(volume_keys[volume_key::usedCompressionActivities]),
    field::text(volume_keys[volume_key::usedDecompressionActivities]),
    field::text(volume_keys[volume_key::queuedCompressionActivities]),
    field::text(volume_keys[volume_key::queuedBackgroundCompressionActivities]),
    field::object(volume_keys[volume_key::volume], kCompressionRecord, Need::optional),  // a volume named
};
// mrqPairCount is a number, unlike the other counts, which are answered as text.
constexpr Field kPairsAnswer[] = {
    field::number(volume_keys[volume_key::mrqPairCount]),
    field::objects(volume_keys[volume_key::mrqVolumePairs], kPairRecord),
};
constexpr Field kVolumeFailureKeys[] = {field::text(comn_keys[comn_key::volumeName], Need::optional)};

// A text answer that could not be written.
constexpr Failure kNoMemory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure};
// A password of another length than 2 to 16 bytes.
constexpr Failure kPasswordLength = {HRPT_ERR_INVALID_VOLUME_PASSWORD, cat::invalid_password_length};

// The failures each operation can answer, listed for its description. The list and details also
// include kNoMemory, for an answer text that could not be written.
constexpr Failure kListFailures[] = {failure_of(kListFailure[0]), kNoMemory};
constexpr Failure kInfoFailures[] = {failure_of(kInfoFailure[0]), kNoMemory};
constexpr Failure kCreateFailures[] = {
    kPasswordLength,
    {VRA_ERR_MISSING, cat::keytype_is_found_but_the_password_is_not_found},
    failure_of(kCreateFailure[0]),
};
// In the order they can occur: the AD refusal while reading, then the fetch, the change and the
// re-read.
constexpr Failure kUpdateFailures[] = {
    {VRA_ERR_AD_DISABLE, cat::ad_disable_is_not_supported},
    failure_of(kFetchBeforeUpdate[0]),
    failure_of(kUpdateFailure[0]),
    failure_of(kFetchAfterUpdate[0]),
    kNoMemory,
};
// Rename can also fail on password length, because its reader calls read_password.
constexpr Failure kRenameFailures[] = {kPasswordLength, failure_of(kRenameFailure[0]), failure_of(kRenameFailure[1])};
// In the order of the checks: the state word, the password length, then the library's password row
// and general row.
constexpr Failure kStateFailures[] = {
    {ZERR_INVALID_VOLUME_STATE, cat::invalid_volume_state_received},
    kPasswordLength,
    failure_of(kStateFailure[0]),
    failure_of(kStateFailure[1]),
};
constexpr Failure kDeleteFailures[] = {failure_of(kDeleteFailure[0])};
// Ordered as update_volume_yqr can fail: the state read, an inactive volume, then the directory
// object's fetch, an existing object and the update.
constexpr Failure kYqrFailures[] = {
    failure_of(kYqrStateFailure[0]),
    {ZERR_VOLUME_NOT_ACTIVE, cat::volume_not_in_active_state},
    failure_of(kVolumeDirectoryObject.fetch_failure),
    {ZERR_YQR_OBJECT_EXISTS, cat::yqr_already_contains_an_object_name_for_volume},
    failure_of(kVolumeDirectoryObject.update_failure),
};
// The info row applies only when a volume was named.
constexpr Failure kStatsFailures[] = {failure_of(kStatsFailure[0]), failure_of(kInfoFailure[0])};
// No pair at all answers the volume manager's code, on the pool named or on
// the server.
constexpr Failure kPairsFailures[] = {
    failure_of(kPairsFailure[0]),
    {HRPT_ERR_NO_MRQ_PAIRS, cat::no_mrq_volume_pairs_found_on_pool},
    {HRPT_ERR_NO_MRQ_PAIRS, cat::no_mrq_volume_pairs_found},
};

constexpr auto kSupervisor = Access::supervisor;

// Each row gives the operation number, its name, the reader, the work, the answer writer and the
// description. The six rows marked Effect::changes_state are those that change a volume. 201 has
// an empty name because its reader may choose one from kListNames.
constexpr Operation kVolumeOperations[] = {
    {201, "", nullptr, get_volume_list_data, fetch_volume_list, text_answer,
     {kListRequest, kListAnswer, kSupervisor, kListFailures, {}, kListNames}},
    {202, "FetchVolumeDetails", nullptr, get_volume_name_data, fetch_volume_info, text_answer,
     {kVolumeNameRequest, kVolumeAnswer, kSupervisor, kInfoFailures}},
    {203, "CreateVolume", nullptr, get_volume_create_data, create_volume, volume_name_answer,
     {kCreateRequest, kVolumeNameAnswer, kSupervisor, kCreateFailures}, Effect::changes_state},
    {204, "UpdateVolume", nullptr, get_volume_update_data, update_volume, text_answer,
     {kUpdateRequest, kVolumeAnswer, kSupervisor, kUpdateFailures}, Effect::changes_state},
    {205, "RenameVolume", nullptr, get_volume_rename_data, rename_volume, rename_answer,
     {kRenameRequest, kRenameAnswer, kSupervisor, kRenameFailures}, Effect::changes_state},
    {206, "ChangeVolumeState", nullptr, get_change_volume_state_data, change_volume_state, volume_name_answer,
     {kStateRequest, kVolumeNameAnswer, kSupervisor, kStateFailures}, Effect::changes_state},
    {207, "DeleteVolume", nullptr, get_volume_name_data, delete_volume, volume_name_answer,
     {kVolumeNameRequest, kVolumeNameAnswer, kSupervisor, kDeleteFailures}, Effect::changes_state},
    {208, "UpdateVolumeYQR", nullptr, get_volume_yqr_update_data, update_volume_yqr, volume_name_answer,
     {kYqrRequest, kVolumeNameAnswer, kSupervisor, kYqrFailures}, Effect::changes_state},
    {209, "CompressionStats", nullptr, get_compression_stat_data, fetch_compression_stat, compression_stat_json,
     {kStatsRequest, kStatsAnswer, kSupervisor, kStatsFailures}},
    {210, "FetchMrqVolumesList", nullptr, get_mrq_list_data, fetch_mrq_volume_list, mrq_volumes_list_json,
     {kPairsRequest, kPairsAnswer, kSupervisor, kPairsFailures, {}, kPairListNames}},
};

void volume_work_complete_ext(napi_env env, napi_status status, void* raw) {
  // Forwards to the shared completion; the sphere registers this wrapper as its complete step.
  sphere_work_complete_ext(env, status, raw);
}


}  // namespace

// Registers the ten operations with the shared request machinery. allocate and release manage
// VolumeData, and failure_keys adds the volume name to failed answers.
constinit const Sphere pvf_volume_sphere = {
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
    .identity = kStorageIdentity,
    .failures = kStorageFailures,
    .failure_fields = kVolumeFailureKeys,
};
