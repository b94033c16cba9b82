// vtx_setting_sphere: the file-protocol server's settings, read by section
// (401) and changed one setting at a time (402), through the file-protocol
// client library. A process-wide read-write lock keeps a change apart from
// reads and from other changes.
#include "vtx_setting_sphere.h"

#include <pthread.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <new>

#include "catalogue.h"
#include "identity.h"
#include "json_text.h"
#include "keys.h"
#include "log.h"
#include "parsers/vtx_settings.h"
#include "platform/vtxclient.h"
#include "reader.h"
#include "sphere.h"
#include "text.h"
#include "work_frame.h"

namespace {

// ---- the settings lock -----------------------------------------------------------------

pthread_rwlock_t vtx_server_setting_rwlock;

// Taken already by this thread: counts as taken.
int taken(int rc) { return rc == EDEADLK ? 0 : rc; }

// Takes the settings lock for reading, so several fetches can hold it at once while a change
// waits. It returns 0 on success, and taken() also turns EDEADLK into 0. Any other pthread error
// code is passed back to with_settings_lock, which then fails the request. The log line is written
// only when the lock was obtained.
int get_vtx_server_setting_rdlock() {
  const int rc = taken(pthread_rwlock_rdlock(&vtx_server_setting_rwlock));
  if (rc == 0) VRA_LOG_INFO("VTX server setting read lock acquired");
  return rc;
}
// Write-mode counterpart used by the 402 change path. It keeps out both readers and other writers
// while settings are applied. The return rule is the same as the read lock's: 0, with EDEADLK
// folded into 0, or the pthread error code.
int get_vtx_server_setting_wrlock() {
  const int rc = taken(pthread_rwlock_wrlock(&vtx_server_setting_rwlock));
  if (rc == 0) VRA_LOG_INFO("VTX server setting write lock acquired");
  return rc;
}
// Releases the lock in whichever mode it was taken. with_settings_lock calls it only after take()
// returned 0, so each release pairs with one successful take.
void put_vtx_server_setting_lock() {
  pthread_rwlock_unlock(&vtx_server_setting_rwlock);
  VRA_LOG_INFO("VTX server setting read-write lock released");
}

// Runs body() holding the lock that take() takes; a lock that cannot be
// taken fails the request (its result, row 261).
template <class Body>
void with_settings_lock(InstanceData* data, int (*take)(), Body&& body) {
  // When the lock cannot be taken, record_failure stores rc with the unable_to_acquire_vtx_lock
  // tag and body never runs. The callers' fetched and applied flags therefore stay false, and no
  // answer text is written.
  if (const int rc = take(); rc != 0) {
    record_failure(data, rc, cat::unable_to_acquire_vtx_lock, "", "Unable to acquire the VTX lock");
    return;
  }
  // body is a lambda, so an early return inside it, such as after a failed allocation or library
  // call, leaves only the lambda. Control still reaches the release below, so no path inside body
  // can leave the lock held.
  body();
  put_vtx_server_setting_lock();
}

// ---- the record ------------------------------------------------------------------------

constexpr size_t kChoiceSize = 12;  // encryption, MFA and cipher strength: at most 9 characters

// Per-request record. The sphere's allocate_instance creates it, and the readers fill it:
// read_vtx_dn, then 401's or 402's request reader. The work function then uses it, and
// vtx_text_answer turns the answer text into the result. Each request uses only its own
// operation's group of fields.
struct VtxSettingData : InstanceData {
  // Distinguished name read by read_vtx_dn, bounded by VRA_DN_SIZE. It is handed to
  // work_for_supervisor, which decides whether the caller may run the operation.
  char dn[VRA_DN_SIZE];
  // Mask of kSectionWords bits chosen by the request. When the request names no sections it is
  // kAllSections (0x1FF), so every group is answered.
  uint32_t sections;
  // 401: the block the library fills, the security details copied out of
  // the library's record while the lock is held, the answer.
  std::unique_ptr<vtx_server_config> block;
  // Filled only when the Security bit is set, because only then does get_vtx_server_settings ask
  // the library for security details.
  VtxSecurity security;
  JsonText answer;
  // 402: the settings to apply, in request order.
  std::unique_ptr<vtx_setting_item[]> items;
  // Count of filled entries in items. add_item keeps it at most VTX_SETTING_ITEMS, and every loop
  // over items stops at this count rather than at the array size.
  int32_t item_count;
  // These choice texts are applied from here, not from the items. The item for each choice carries
  // an empty value, and apply_setting passes these fields and their grace times to the library
  // calls.
  char encryption[kChoiceSize];
  // Read only when the encryption choice is exactly "enforce"; otherwise it keeps the value it was
  // allocated with.
  uint32_t encryption_grace_time;
  char mfa[kChoiceSize];
  uint32_t mfa_grace_time;
  char cipher_strength[kChoiceSize];
};

// Turns the opaque pointer the work callbacks receive back into the typed record.
VtxSettingData* vtx_of(void* raw) { return instance_of<VtxSettingData>(raw); }

// S and V index the server key table and the file-protocol key table. kSettingKeys stores V keys
// as negative numbers so that one int field can hold either kind.
constexpr const char* S(int key) { return servers_keys[key]; }
constexpr const char* V(int key) { return vtx_keys[key]; }


// How a caller without the rights is logged ("%s": the operation's name).
constexpr const char* kAuthoriseLog = "Failed to validate credentials or authorize user for %s";

// ---- 401: the sections --------------------------------------------------------------------

enum : uint32_t {
  // One bit per answer group. kAllSections is the OR of all nine bits, 0x1 through 0x100, which
  // gives 0x1FF.
  kServerEnvironment = 0x1,
  kSecurity = 0x2,
  kCaching = 0x4,
  kLocks = 0x8,
  kCommunications = 0x10,
  kVolumes = 0x20,
  kLogging = 0x40,
  kPerfTuning = 0x80,
  kUidUpdates = 0x100,
  kAllSections = 0x1FF,
};
// Maps section words to their bits. For example, a request naming Locks and Volumes yields 0x8 and
// 0x20, so write_settings emits only the lock and volume keys.
inline constexpr NamedValue kSectionWords[] = {
    {kServerEnvironment, "ServerEnvironment"}, {kSecurity, "Security"},     {kCaching, "Caching"},
    {kLocks, "Locks"},                         {kCommunications, "Communications"}, {kVolumes, "Volumes"},
    {kLogging, "Logging"},                     {kPerfTuning, "PerfTuning"}, {kUidUpdates, "UidUpdates"},
};
// Section words are compared exactly, case included; a request without
// them asks for every section.
inline constexpr NameList kSectionList = {
    .texts = {kReaderTexts,
              {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert %s, napi status: %d"},
              {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames,
               "Failed to get array length of %s, napi status: %d"},
              {VRA_ERR_ELEMENT, cat::failed_to_get_an_element_from_list,
               "Failed to get an element from %s list, napi status: %d"}},
    .unknown = {VRA_ERR_INVALID_DATA, cat::invalid_section_name, "Received invalid/unsupported section name", false},
    .table = kSectionWords,
    .empty = {VRA_ERR_INVALID_DATA, cat::array_is_empty, "%s array is empty"},
    .exact_case = true,
    .unreadable_word = {VRA_ERR_STRING, cat::failed_to_get_an_element_from_list, "%s value could not be converted %d."},
    .absent = kAllSections,
};

// Request reader for 401. It stores the selected bits in d->sections, or returns -1 when
// read_name_list reports a failure, which makes reading the request fail.
int read_section_names_from_array(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VtxSettingData*>(base);
  uint64_t bits = 0;
  if (read_name_list(env, request, d, S(servers_key::sectionNames), kSectionList, &bits) != 0) return -1;
  d->sections = static_cast<uint32_t>(bits);
  return 0;
}

// The states' words; a state outside its table is answered "".
inline constexpr NamedValue kEncryptionStates[] = {
    {0, "DISABLED"}, {1, "ENABLED"}, {2, "ENFORCED"}, {3, "ENFORCEMENT_INPROGRESS"}};
// name_of_value maps library state numbers to these words for the answer. The answer descriptions
// in kSettingsFields reuse the same tables, so a word added here appears in both places.
inline constexpr NamedValue kMfaStates[] = {{0, "No"}, {1, "Yes"}, {2, "ENFORCEMENT_INPROGRESS"}};
inline constexpr NamedValue kCipherStrengths[] = {{0, "LOW"}, {1, "MEDIUM"}, {2, "HIGH"}};
// The oplock levels: answered by word, and taken by word (exactly) as their number.
inline constexpr NamedValue kOplockLevels[] = {{0, "disable"}, {1, "exclusive"}, {2, "shared"}};

// Writes the vtxServerSettings object one group at a time, each only when its bit is set in
// sections. The text fields come from decode_vtx_texts over the library block. The security words
// come from the copy taken under the lock, so this runs after the lock is released and touches
// only data owned by the request.
void write_settings(JsonText& out, uint32_t sections, const vtx_server_config& b, const VtxSecurity& security) {
  VtxTexts texts;
  decode_vtx_texts(b, &texts);
  out.begin_object(S(servers_key::vtxServerSettings));
  auto number = [&](int key, int64_t value) { create_int64(out, S(key), value); };
  if (sections & kServerEnvironment) {
    create_field_utf8(out, S(servers_key::vtxFileServerName), texts.server_name);
    create_field_utf8(out, S(servers_key::localCodePage), texts.code_page);
  }
  if (sections & kSecurity) {
    create_string_utf8(out, V(vtx_key::encryption), name_of_value(kEncryptionStates, security.encryption_state));
    // An empty grace time leaves its key out of the answer altogether, rather than sending an
    // empty string.
    if (security.encryption_grace_time[0] != '\0')
      create_field_utf8(out, V(vtx_key::encGraceTime), security.encryption_grace_time);
    create_string_utf8(out, V(vtx_key::enforceMFA), name_of_value(kMfaStates, security.mfa_state));
    if (security.mfa_grace_time[0] != '\0') create_field_utf8(out, V(vtx_key::MFAGraceTime), security.mfa_grace_time);
    create_string_utf8(out, V(vtx_key::cipherStrength), name_of_value(kCipherStrengths, security.cipher_strength));
    // Auditing support lives in the server block but is answered as part of the Security section.
    number(servers_key::auditingSupport, b.auditing_support);
  }
  if (sections & kCaching) {
    number(servers_key::maximumCachedFilesPerSubdirectory, b.max_cached_files_per_subdirectory);
    number(servers_key::maximumCachedFilesPerVolume, b.max_cached_files_per_volume);
    number(servers_key::maximumCachedSubdirectoriesPerVolume, b.max_cached_subdirectories_per_volume);
    number(servers_key::maximumLazyCloseFiles, b.max_lazy_close_files);
  }
  if (sections & kLocks) {
    number(servers_key::crossProtocolLocks, b.cross_protocol_locks);
    // The oplock level is answered only when it is nonnegative and name_of_value finds a word for
    // it. For example, 2 gives "shared", while a negative level is omitted, because its cast to
    // uint64_t could otherwise land on a table row.
    if (const char* level = name_of_value(kOplockLevels, static_cast<uint64_t>(b.oplock_support_level));
        level != nullptr && b.oplock_support_level >= 0)
      create_string_utf8(out, S(servers_key::oplockSupportLevel), level);
    number(servers_key::lockRangeMask, b.lock_range_mask);
    number(servers_key::byteRangeLockSpinTime, b.byte_range_lock_spin_time);
    number(servers_key::logLockStatistics, b.log_lock_statistics);
  }
  if (sections & kCommunications) {
    // An interval of 0 means the watchdog is off. For example, interval 0 answers
    // firstWatchdogPacket 0 with no interval key, while interval 30 answers 1 and
    // firstWatchdogPacketInterval 30. The change path writes "0" to turn it off, which keeps the
    // two paths consistent.
    number(servers_key::firstWatchdogPacket, b.first_watchdog_packet_interval != 0 ? 1 : 0);
    if (b.first_watchdog_packet_interval != 0)
      number(servers_key::firstWatchdogPacketInterval, b.first_watchdog_packet_interval);
    // The library switch is inverted: stored 0 is answered as broadcastMessage 1. The broadcast
    // case in read_setting inverts the request the same way, so a value read here can be sent back
    // unchanged.
    number(servers_key::broadcastMessage, b.broadcast_switch == 0 ? 1 : 0);
    number(servers_key::vtxTcpKeepAliveInterval, b.tcp_keep_alive_interval);
    // A keep-alive interval of -1 means keep-alive is off. The change path writes "-1" when the
    // request turns it off.
    number(servers_key::vtxKeepAlive, b.keep_alive_interval != -1 ? 1 : 0);
    if (b.keep_alive_interval != -1) number(servers_key::vtxKeepAliveInterval, b.keep_alive_interval);
  }
  if (sections & kVolumes) {
    number(servers_key::commitFile, b.commit_file);
    number(servers_key::executeAttributeSupport, b.execute_attribute_support);
    number(servers_key::keepPvfFileDeletorIds, b.keep_deletor_ids);
    number(servers_key::sendfileSupport, b.sendfile_support);
    number(servers_key::syncTrusteesToPvfAtVolumeMount, b.sync_trustees_at_volume_mount);
    number(servers_key::warnUsersVolumeFull, b.warn_users_volume_full);
    number(servers_key::warnUsersVolumeUnavailable, b.warn_users_volume_unavailable);
    number(servers_key::warnUsersVolumeLow, b.warn_users_volume_low);
    number(servers_key::lowVolumeWarningThreshold, b.low_volume_warning_threshold);
    number(servers_key::lowVolumeWarningResetThreshold, b.low_volume_warning_reset_threshold);
    number(servers_key::trusteeBuildWaitTime, b.trustee_build_wait_time);
  }
  if (sections & kLogging) {
    create_field_utf8(out, S(servers_key::logLevelVtxServ), texts.log_level_server);
    create_field_utf8(out, S(servers_key::logLevelVtxPvf), texts.log_level_pvf);
    create_field_utf8(out, S(servers_key::logLevelVtxCon), texts.log_level_connection);
    number(servers_key::logCacheStatistics, b.log_cache_statistics);
    number(servers_key::logIdBrokerErrors, b.log_id_broker_errors);
    number(servers_key::logMemoryStatistics, b.log_memory_statistics);
    number(servers_key::logQbelObjectHistory, b.log_object_history);
  }
  if (sections & kPerfTuning) {
    number(servers_key::connLbufPoolSize, b.conn_buffer_pool_size);
    number(servers_key::concurrentAsyncRequests, b.concurrent_async_requests);
    number(servers_key::additionalSsgThreads, b.additional_ssg_threads);
    number(servers_key::vtxCpuAffinity, b.cpu_affinity);
  }
  if (sections & kUidUpdates) {
    number(servers_key::uidUpdateEnabled, b.uid_update_enabled);
    // The only setting answered as a real number; kSettingsFields allows number or null for this
    // key.
    out.real_number(S(servers_key::uidUpdatePeriod), b.uid_update_period);
  }
  out.end_object();
}

// Work function for 401. Inside work_for_supervisor, which checks the caller's rights for d->dn,
// it takes the read lock and fills a fresh block. When the Security bit is set it also copies the
// security details. The answer is then built outside the lock from data owned by the request.
void get_vtx_server_settings(napi_env, void* raw) {
  VtxSettingData* d = vtx_of(raw);
  work_for_supervisor(d, d->dn, [&] {
    // Stays false on a lock failure or on any failure inside the locked body, so no answer is
    // built from a partly filled block.
    bool fetched = false;
    with_settings_lock(d, get_vtx_server_setting_rdlock, [&] {
      // A new zeroed block for each request; nothrow turns an allocation failure into the null
      // check below rather than an exception.
      d->block.reset(new (std::nothrow) vtx_server_config{});
      if (!d->block) {
        record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "Memory allocation failure");
        return;
      }
      if (const int32_t rc = VtxlibGetServerConfig(d->block.get()); rc != 0) {
        VRA_LOG_ERROR("Unable to get vtx server settings due to error code %d", rc);
        set_failure(d, rc, cat::unable_to_get_vtx_server_settings, "", "Unable to get vtx server settings");
        return;
      }
      if (d->sections & kSecurity) {
        vtx_security_details* record = nullptr;
        // A null record is treated as a failure even when rc is 0. In that case -1 is reported as
        // the code, so the recorded failure never carries 0.
        if (const int32_t rc = VtxlibGetSecurityDetails(&record, VTX_SECURITY_DETAILS); rc != 0 || record == nullptr) {
          VRA_LOG_ERROR("Failed to execute VtxlibGetSecurityDetails due to error code %d", rc);
          set_failure(d, rc != 0 ? rc : -1, cat::unable_to_fetch_security_details_of_the_vtx_server, "",
                      "Failed to get the vtx security details");
          return;
        }
        // The record is the library's: copied while the lock keeps changes out.
        copy_vtx_security(*record, &d->security);
      }
      fetched = true;
    });
    // Returns without an answer: the failure was already recorded inside the lambda.
    if (!fetched) return;
    VRA_LOG_INFO("Fetched VTX server settings");
    write_answer_text(d, d->answer, [&](JsonText& out) { write_settings(out, d->sections, *d->block, d->security); });
  }, kAuthoriseLog);
}

// ---- 402: the settings changed ----------------------------------------------------------

// The settings' numbers on the server, by key; 0 for a key that has none
// (applied by a call of its own). Numbers 14 to 16 and 26 to 28 are the
// server's own: no request or answer carries them.
struct SettingNumber {
  int32_t number;
  const char* key;
};
// Two keys share number 17, the watchdog switch and its interval, and two share number 34,
// keep-alive and its interval. The two log-level keys with number 0 make apply_setting route those
// items to their own library calls by name.
inline constexpr SettingNumber vtx_server_conf_name_map[] = {
    {1, S(servers_key::maximumCachedFilesPerSubdirectory)}, {2, S(servers_key::maximumCachedFilesPerVolume)},
    {3, S(servers_key::maximumCachedSubdirectoriesPerVolume)}, {4, S(servers_key::maximumLazyCloseFiles)},
    {5, S(servers_key::logCacheStatistics)}, {6, S(servers_key::logMemoryStatistics)},
    {7, S(servers_key::logLockStatistics)}, {8, S(servers_key::logIdBrokerErrors)},
    {9, S(servers_key::oplockSupportLevel)}, {10, S(servers_key::keepPvfFileDeletorIds)},
    {11, S(servers_key::crossProtocolLocks)}, {12, S(servers_key::executeAttributeSupport)},
    {13, S(servers_key::sendfileSupport)}, {14, S(servers_key::shiftModifiedShadowFiles)},
    {15, S(servers_key::shiftAccessedShadowFiles)}, {16, S(servers_key::shiftDaysSinceLastAccess)},
    {17, S(servers_key::firstWatchdogPacket)}, {17, S(servers_key::firstWatchdogPacketInterval)},
    {18, S(servers_key::broadcastMessage)}, {19, S(servers_key::syncTrusteesToPvfAtVolumeMount)},
    {20, S(servers_key::warnUsersVolumeFull)}, {21, S(servers_key::warnUsersVolumeLow)},
    {22, S(servers_key::lowVolumeWarningThreshold)}, {23, S(servers_key::lowVolumeWarningResetThreshold)},
    {24, S(servers_key::warnUsersVolumeUnavailable)}, {25, S(servers_key::commitFile)},
    {26, S(servers_key::duplicateShadowFileAction)}, {27, S(servers_key::duplicateShadowFileBroadcast)},
    {28, S(servers_key::replicatePrimaryTreeToShadow)}, {29, S(servers_key::auditingSupport)},
    {30, S(servers_key::concurrentAsyncRequests)}, {31, S(servers_key::additionalSsgThreads)},
    {32, S(servers_key::lockRangeMask)}, {33, S(servers_key::vtxTcpKeepAliveInterval)},
    {34, S(servers_key::vtxKeepAliveInterval)}, {34, S(servers_key::vtxKeepAlive)},
    {35, S(servers_key::uidUpdateEnabled)}, {36, S(servers_key::uidUpdatePeriod)},
    {37, S(servers_key::logQbelObjectHistory)}, {38, S(servers_key::connLbufPoolSize)},
    {39, S(servers_key::trusteeBuildWaitTime)}, {40, S(servers_key::vtxCpuAffinity)},
    {41, S(servers_key::byteRangeLockSpinTime)}, {42, S(servers_key::localCodePage)},
    {44, S(servers_key::logLevelVtxServ)}, {0, S(servers_key::logLevelVtxCon)},
    {0, S(servers_key::logLevelVtxPvf)},
};

// Scans the table linearly with strcmp, and the first match wins. A key not in the table, such as
// the encryption, MFA and cipher keys, gets 0, which sends its item to apply_setting's name-based
// branches.
int32_t get_vtx_server_setting_conf_number(const char* key) {
  for (const SettingNumber& row : vtx_server_conf_name_map)
    if (strcmp(row.key, key) == 0) return row.number;
  return 0;
}

// Adds an item (the list holds VTX_SETTING_ITEMS; a full list takes no more).
void add_item(VtxSettingData* d, const char* name, int32_t number, const char* value) {
  // A full list drops the item silently; get_vtx_server_setting_data also stops reading keys at
  // that point.
  if (d->item_count >= VTX_SETTING_ITEMS) return;
  vtx_setting_item& item = d->items[d->item_count++];
  copy_text(item.name, sizeof item.name, name);
  copy_text(item.value, sizeof item.value, value);
  item.number = number;
}

// How one key of the request becomes items.
enum class SettingKind { text, number, broadcast, oplock, watchdog, keep_alive, encryption, mfa, cipher };
// Pairs a key index with the rule that turns it into items. The key index is negative for
// file-protocol keys, as key_of decodes.
struct SettingKey {
  int key;
  SettingKind kind;
};
// The keys in the order they are read and applied.
inline constexpr SettingKey kSettingKeys[] = {
    {servers_key::localCodePage, SettingKind::text},
    {servers_key::maximumCachedFilesPerSubdirectory, SettingKind::number},
    {servers_key::maximumCachedFilesPerVolume, SettingKind::number},
    {servers_key::maximumCachedSubdirectoriesPerVolume, SettingKind::number},
    {servers_key::maximumLazyCloseFiles, SettingKind::number},
    {servers_key::crossProtocolLocks, SettingKind::number},
    {servers_key::lockRangeMask, SettingKind::number},
    {servers_key::byteRangeLockSpinTime, SettingKind::number},
    {servers_key::logLockStatistics, SettingKind::number},
    {servers_key::oplockSupportLevel, SettingKind::oplock},
    {servers_key::firstWatchdogPacket, SettingKind::watchdog},
    {servers_key::vtxTcpKeepAliveInterval, SettingKind::number},
    {servers_key::broadcastMessage, SettingKind::broadcast},
    {servers_key::vtxKeepAlive, SettingKind::keep_alive},
    {servers_key::commitFile, SettingKind::number},
    {servers_key::executeAttributeSupport, SettingKind::number},
    {servers_key::keepPvfFileDeletorIds, SettingKind::number},
    {servers_key::sendfileSupport, SettingKind::number},
    {servers_key::syncTrusteesToPvfAtVolumeMount, SettingKind::number},
    {servers_key::warnUsersVolumeFull, SettingKind::number},
    {servers_key::warnUsersVolumeUnavailable, SettingKind::number},
    {servers_key::warnUsersVolumeLow, SettingKind::number},
    {servers_key::lowVolumeWarningThreshold, SettingKind::number},
    {servers_key::lowVolumeWarningResetThreshold, SettingKind::number},
    {servers_key::trusteeBuildWaitTime, SettingKind::number},
    {servers_key::logLevelVtxServ, SettingKind::text},
    {servers_key::logLevelVtxPvf, SettingKind::text},
    {servers_key::logLevelVtxCon, SettingKind::text},
    {servers_key::logCacheStatistics, SettingKind::number},
    {servers_key::logMemoryStatistics, SettingKind::number},
    {servers_key::logIdBrokerErrors, SettingKind::number},
    {servers_key::logQbelObjectHistory, SettingKind::number},
    {servers_key::connLbufPoolSize, SettingKind::number},
    {servers_key::concurrentAsyncRequests, SettingKind::number},
    {servers_key::additionalSsgThreads, SettingKind::number},
    {servers_key::vtxCpuAffinity, SettingKind::number},
    {servers_key::uidUpdateEnabled, SettingKind::number},
    {servers_key::uidUpdatePeriod, SettingKind::text},
    {servers_key::auditingSupport, SettingKind::number},
    {-vtx_key::encryption - 1, SettingKind::encryption},
    {-vtx_key::enforceMFA - 1, SettingKind::mfa},
    {-vtx_key::cipherStrength - 1, SettingKind::cipher},
};
// Keys of the file-protocol key table are written as -(position + 1).
constexpr const char* key_of(const SettingKey& k) { return k.key >= 0 ? S(k.key) : V(-k.key - 1); }

// The present key read as a number: 1, 0 when absent, -1 after the refusal.
int read_number(napi_env env, napi_value request, VtxSettingData* d, const char* key, Presence presence,
                int64_t* value) {
  return read_typed_key(env, request, d, key, presence, value);
}
// A present number key as a plain setting.
int plain_number(napi_env env, napi_value request, VtxSettingData* d, const char* key, Presence presence) {
  // Reads the key and formats it in decimal; for example, 5000 becomes "5000". Twenty-four bytes
  // hold any int64_t, sign and terminator included. Absent or failed reads return 0 or -1 without
  // adding an item.
  int64_t value = 0;
  const int rc = read_number(env, request, d, key, presence, &value);
  if (rc <= 0) return rc;
  char text[24];
  format_text(text, sizeof text, "%" PRId64, value);
  add_item(d, key, get_vtx_server_setting_conf_number(key), text);
  return 1;
}

// Returns 1 after adding at least one item, 0 when the key is absent, and -1 after a failure has
// been recorded. get_vtx_server_setting_data abandons the whole request on -1.
int read_setting(napi_env env, napi_value request, VtxSettingData* d, const SettingKey& k) {
  const char* key = key_of(k);
  switch (k.kind) {
    case SettingKind::number:
      return plain_number(env, request, d, key, Presence::optional);
    case SettingKind::text: {
      // The text buffer is one byte smaller than the item's value field, so copy_text into
      // item.value always has room.
      char value[VTX_SETTING_VALUE_SIZE - 1];  // at most 127 characters
      const int rc = read_name_key(env, request, d, key, Presence::optional, value, sizeof value);
      if (rc > 0) add_item(d, key, get_vtx_server_setting_conf_number(key), value);
      return rc;
    }
    case SettingKind::broadcast: {
      int64_t value = 0;
      const int rc = read_number(env, request, d, key, Presence::optional, &value);
      // Inverts the request for the library: broadcastMessage 0 is sent as "1", and any other
      // number is sent as "0".
      if (rc > 0) add_item(d, key, get_vtx_server_setting_conf_number(key), value == 0 ? "1" : "0");
      return rc;
    }
    case SettingKind::oplock: {
      char word[VRA_LIST_WORD_SIZE];
      const int rc = read_name_key(env, request, d, key, Presence::optional, word, sizeof word);
      if (rc <= 0) return rc;
      // Exact match only. For example, "shared" gives value 2 and an item "2" under number 9,
      // while "Shared" fails the request with failed_to_extract_convert naming the key.
      const NamedValue* level = find_named_value_exact(kOplockLevels, word);
      if (level == nullptr)
        return record_failure(d, VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert, key, "Failed to extract/convert %s",
                              key);
      // Four bytes are enough because every oplock value is a single digit.
      char value[4];
      format_text(value, sizeof value, "%d", static_cast<int>(level->value));
      add_item(d, key, get_vtx_server_setting_conf_number(key), value);
      return 1;
    }
    case SettingKind::watchdog:
    case SettingKind::keep_alive: {
      // The switch: off is the setting's own value; on needs its interval.
      const bool watchdog = k.kind == SettingKind::watchdog;
      const char* interval = watchdog ? S(servers_key::firstWatchdogPacketInterval) : S(servers_key::vtxKeepAliveInterval);
      int64_t value = 0;
      const int rc = read_number(env, request, d, key, Presence::optional, &value);
      if (rc < 0) return rc;
      // With no switch in the request, an interval given on its own is still applied as a plain
      // setting under its shared number, 17 or 34.
      if (rc == 0) return plain_number(env, request, d, interval, Presence::optional);
      // Turning the switch off writes the library's "off" value under the shared number: "0" for
      // the watchdog and "-1" for keep-alive.
      if (value == 0) {
        add_item(d, key, get_vtx_server_setting_conf_number(key), watchdog ? "0" : "-1");
        return 1;
      }
      char text[24];
      // Turning the switch on adds a marker item with number 0. Its text is the request's value
      // for the watchdog, or "1" for keep-alive. For example, firstWatchdogPacket 1 with interval
      // 60 gives items ("firstWatchdogPacket", 0, "1") and ("firstWatchdogPacketInterval", 17,
      // "60"). apply_setting reports success for the marker only when its text is "1".
      format_text(text, sizeof text, "%" PRId64, watchdog ? value : int64_t{1});
      add_item(d, key, 0, text);
      // The interval becomes required here, so turning a switch on without its interval fails the
      // request.
      return plain_number(env, request, d, interval, Presence::required);
    }
    case SettingKind::encryption:
    case SettingKind::mfa:
    case SettingKind::cipher: {
      // Reads straight into the record's choice field, because apply_setting passes that field to
      // the library call, not the item's value.
      char* field = k.kind == SettingKind::encryption ? d->encryption : k.kind == SettingKind::mfa ? d->mfa : d->cipher_strength;
      // at most 9 characters
      const int rc = read_name_key(env, request, d, key, Presence::optional, field, 10);
      if (rc <= 0) return rc;
      // Only the exact words "enforce" for encryption and "Yes" for MFA pull in a grace time, and
      // in those cases the grace time is required. Its absence or a bad value fails the whole
      // request.
      if (k.kind == SettingKind::encryption && strcmp(field, "enforce") == 0 &&
          read_typed_key(env, request, d, V(vtx_key::encGraceTime), Presence::required, &d->encryption_grace_time) < 0)
        return -1;
      if (k.kind == SettingKind::mfa && strcmp(field, "Yes") == 0 &&
          read_typed_key(env, request, d, V(vtx_key::MFAGraceTime), Presence::required, &d->mfa_grace_time) < 0)
        return -1;
      // The empty, unnumbered item only marks the key for apply_setting and names it in the status
      // report.
      add_item(d, key, 0, "");
      return 1;
    }
  }
  return 0;
}

int get_vtx_server_setting_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VtxSettingData*>(base);
  // Value-initialised, so every item starts with status 0 and empty text. Only the first
  // item_count entries are ever read.
  d->items.reset(new (std::nothrow) vtx_setting_item[VTX_SETTING_ITEMS]{});
  if (!d->items)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                          "Failed to allocate memory to store list of vtx server setting data");
  // Keys are read in kSettingKeys order, and that order is also the apply order and the order of
  // the success and failure lists. Reading stops when the list is full, and the first failure
  // abandons the request.
  for (const SettingKey& k : kSettingKeys) {
    if (d->item_count >= VTX_SETTING_ITEMS) break;
    if (read_setting(env, request, d, k) < 0) return -1;
  }
  return 0;
}

// Applies one item: 0, the library's code, or -1 for an item no call applies.
int32_t apply_setting(const VtxSettingData* d, const vtx_setting_item& item) {
  // Any item with a number goes through VtxlibSetServerConfig with its text. Only unnumbered items
  // fall through to the name checks below.
  if (item.number != 0) return VtxlibSetServerConfig(item.number, item.value);
  const auto is = [&](const char* key) { return strcmp(item.name, key) == 0; };
  if (is(S(servers_key::logLevelVtxPvf))) return VtxlibSetVtx2PvfLogLevel(item.value);
  if (is(S(servers_key::logLevelVtxCon))) return VtxlibSetVtxconLoglevel(item.value);
  if (is(V(vtx_key::enforceMFA))) return VtxlibChangeVtxServerMFASetting(d->mfa, d->mfa_grace_time);
  if (is(V(vtx_key::encryption))) return VtxlibChangeVtxServerEncryptSetting(d->encryption, d->encryption_grace_time);
  if (is(V(vtx_key::cipherStrength))) return VtxlibChangeVtxServerCipherStrength(d->cipher_strength);
  // a switch turned on: its interval's item applies it
  if (is(S(servers_key::vtxKeepAlive)) || is(S(servers_key::firstWatchdogPacket)))
    return strcmp(item.value, "1") == 0 ? 0 : -1;
  // An unnumbered item that none of the branches above matches is reported as a failure with
  // status -1.
  return -1;
}

// Builds two arrays: the names whose status is 0, in item order, and a failure object for each
// other item. Each failure object carries the item's status and the catalogue message and tag for
// its error_index. When find_error_row finds no row, the message and tag are empty strings.
void write_status_report(JsonText& out, const VtxSettingData* d) {
  out.begin_array(V(vtx_key::successList));
  for (int32_t i = 0; i < d->item_count; ++i)
    if (d->items[i].status == 0) add_field_to_array(out, d->items[i].name);
  out.end_array();
  out.begin_array(V(vtx_key::failureList));
  for (int32_t i = 0; i < d->item_count; ++i) {
    const vtx_setting_item& item = d->items[i];
    if (item.status == 0) continue;
    const ErrorTagRow* row = find_error_row(item.error_index);
    out.begin_object();
    create_field_utf8(out, S(servers_key::confName), item.name);
    out.begin_object(comn_keys[comn_key::error]);
    create_int32(out, comn_keys[comn_key::errorCode], item.status);
    create_string_utf8(out, comn_keys[comn_key::description], row != nullptr ? row->message : "");
    create_string_utf8(out, comn_keys[comn_key::errorID], row != nullptr ? row->tag : "");
    out.end_object();
    out.end_object();
  }
  out.end_array();
}

// Work function for 402. Under the write lock it applies every item and keeps going past failures,
// so one rejected setting does not stop the rest. Each outcome is kept on its own item for the
// status report.
void set_vtx_server_settings(napi_env, void* raw) {
  VtxSettingData* d = vtx_of(raw);
  work_for_supervisor(d, d->dn, [&] {
    bool applied = false;
    with_settings_lock(d, get_vtx_server_setting_wrlock, [&] {
      for (int32_t i = 0; i < d->item_count; ++i) {
        vtx_setting_item& item = d->items[i];
        item.status = apply_setting(d, item);
        // A failed item gets the unable_to_set_vtx_server_settings tag, which write_status_report
        // turns into a description and an errorID.
        if (item.status != 0) item.error_index = cat::unable_to_set_vtx_server_settings;
      }
      VRA_LOG_INFO("VtxlibSetServerConfig executed to set the VTX server settings");
      applied = true;
    });
    // An answer is written whenever the lock was obtained. Per-item failures appear only in
    // failureList and do not fail the request itself.
    if (applied) write_answer_text(d, d->answer, [&](JsonText& out) { write_status_report(out, d); });
  }, kAuthoriseLog);
}

// Shared answer step for 401 and 402: it copies the JSON text built by the work function into the
// result object.
void vtx_text_answer(napi_env env, InstanceData* base, napi_value result) {
  set_keys_from_json_text(env, result, static_cast<VtxSettingData*>(base)->answer);
}

// ---- the table ------------------------------------------------------------------------------

void vtx_server_setting_work_complete(napi_env env, napi_status status, void* raw) {
  // Sets the error tag from the record before the shared completion step, which receives the same
  // pointer. A null record skips this step.
  if (raw != nullptr) set_error_tag(static_cast<InstanceData*>(raw));
  sphere_work_complete(env, status, raw);
}

// Identity reader for both operations: it reads the dn key into d->dn, which the work functions
// then use to check rights.
int read_vtx_dn(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<VtxSettingData*>(base);
  return read_identity_key(env, request, d, get_dn_data, comn_keys[comn_key::dn], d->dn);
}

constexpr auto kSupervisor = Access::supervisor;
constexpr auto kChanges = Effect::changes_state;

// ---- descriptions ---------------------------------------------------------------------------

// Every key a section may answer, in answer order.
constexpr Field kSettingsFields[] = {
    field::text(S(servers_key::vtxFileServerName), Need::optional),
    field::text(S(servers_key::localCodePage), Need::optional),
    field::word(V(vtx_key::encryption), kEncryptionStates, Need::optional),
    field::text(V(vtx_key::encGraceTime), Need::optional),
    field::word(V(vtx_key::enforceMFA), kMfaStates, Need::optional),
    field::text(V(vtx_key::MFAGraceTime), Need::optional),
    field::word(V(vtx_key::cipherStrength), kCipherStrengths, Need::optional),
    field::number(S(servers_key::auditingSupport), Need::optional),
    field::number(S(servers_key::maximumCachedFilesPerSubdirectory), Need::optional),
    field::number(S(servers_key::maximumCachedFilesPerVolume), Need::optional),
    field::number(S(servers_key::maximumCachedSubdirectoriesPerVolume), Need::optional),
    field::number(S(servers_key::maximumLazyCloseFiles), Need::optional),
    field::number(S(servers_key::crossProtocolLocks), Need::optional),
    field::word(S(servers_key::oplockSupportLevel), kOplockLevels, Need::optional),
    field::number(S(servers_key::lockRangeMask), Need::optional),
    field::number(S(servers_key::byteRangeLockSpinTime), Need::optional),
    field::number(S(servers_key::logLockStatistics), Need::optional),
    field::number(S(servers_key::firstWatchdogPacket), Need::optional),
    field::number(S(servers_key::firstWatchdogPacketInterval), Need::optional),
    field::number(S(servers_key::broadcastMessage), Need::optional),
    field::number(S(servers_key::vtxTcpKeepAliveInterval), Need::optional),
    field::number(S(servers_key::vtxKeepAlive), Need::optional),
    field::number(S(servers_key::vtxKeepAliveInterval), Need::optional),
    field::number(S(servers_key::commitFile), Need::optional),
    field::number(S(servers_key::executeAttributeSupport), Need::optional),
    field::number(S(servers_key::keepPvfFileDeletorIds), Need::optional),
    field::number(S(servers_key::sendfileSupport), Need::optional),
    field::number(S(servers_key::syncTrusteesToPvfAtVolumeMount), Need::optional),
    field::number(S(servers_key::warnUsersVolumeFull), Need::optional),
    field::number(S(servers_key::warnUsersVolumeUnavailable), Need::optional),
    field::number(S(servers_key::warnUsersVolumeLow), Need::optional),
    field::number(S(servers_key::lowVolumeWarningThreshold), Need::optional),
    field::number(S(servers_key::lowVolumeWarningResetThreshold), Need::optional),
    field::number(S(servers_key::trusteeBuildWaitTime), Need::optional),
    field::text(S(servers_key::logLevelVtxServ), Need::optional),
    field::text(S(servers_key::logLevelVtxPvf), Need::optional),
    field::text(S(servers_key::logLevelVtxCon), Need::optional),
    field::number(S(servers_key::logCacheStatistics), Need::optional),
    field::number(S(servers_key::logIdBrokerErrors), Need::optional),
    field::number(S(servers_key::logMemoryStatistics), Need::optional),
    field::number(S(servers_key::logQbelObjectHistory), Need::optional),
    field::number(S(servers_key::connLbufPoolSize), Need::optional),
    field::number(S(servers_key::concurrentAsyncRequests), Need::optional),
    field::number(S(servers_key::additionalSsgThreads), Need::optional),
    field::number(S(servers_key::vtxCpuAffinity), Need::optional),
    field::number(S(servers_key::uidUpdateEnabled), Need::optional),
    {.key = S(servers_key::uidUpdatePeriod), .type = type::number | type::null, .need = Need::optional},
};
constexpr Field kSectionsRequest[] = {field::flags(S(servers_key::sectionNames), kSectionWords, Need::optional)};
constexpr Field kSettingsAnswer[] = {field::object(S(servers_key::vtxServerSettings), kSettingsFields)};
// Failures 401 can report: those from reading the section list, an empty or unreadable list, a
// lock failure, an allocation failure, and errors from the two library calls.
constexpr auto kFetchFailures = failure_list(
    list_failures(kSectionList), std::array{failure_of(kSectionList.empty), failure_of(kSectionList.unreadable_word)},
    std::to_array<Failure>({
        {0, cat::unable_to_acquire_vtx_lock},
        {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
        {0, cat::unable_to_get_vtx_server_settings},
        {0, cat::unable_to_fetch_security_details_of_the_vtx_server},
    }));

// The keys a change request may carry: each setting as its kind reads it.
constexpr Field setting_field(const SettingKey& k) {
  // Describes each change key by how read_setting reads it. Plain texts allow up to 127 characters
  // and choices up to 9. Oplock takes its words, and the watchdog, keep-alive and broadcast
  // switches are described as numbers.
  switch (k.kind) {
    case SettingKind::text:
    case SettingKind::encryption:
    case SettingKind::mfa:
    case SettingKind::cipher: return field::text(key_of(k), k.kind == SettingKind::text ? 127 : 9, Need::optional);
    case SettingKind::oplock: return field::word(key_of(k), kOplockLevels, Need::optional);
    default: return field::number(key_of(k), Need::optional);
  }
}
// Four extra rows are needed because read_setting reads the two intervals and two grace times
// indirectly, and they are not entries of kSettingKeys. The array size is exactly the number of
// keys plus those four.
constexpr auto kChangeRequest = [] {
  std::array<Field, std::size(kSettingKeys) + 4> out{};
  size_t i = 0;
  for (const SettingKey& k : kSettingKeys) out[i++] = setting_field(k);
  out[i++] = field::number(S(servers_key::firstWatchdogPacketInterval), Need::optional);
  out[i++] = field::number(S(servers_key::vtxKeepAliveInterval), Need::optional);
  out[i++] = field::number(V(vtx_key::encGraceTime), Need::optional);
  out[i++] = field::number(V(vtx_key::MFAGraceTime), Need::optional);
  return out;
}();
constexpr Field kItemError[] = {field::number(comn_keys[comn_key::errorCode]), field::text(comn_keys[comn_key::description]),
                                field::text(comn_keys[comn_key::errorID])};
constexpr Field kFailedItem[] = {field::text(S(servers_key::confName)),
                                 field::object(comn_keys[comn_key::error], kItemError)};
constexpr Field kChangeAnswer[] = {field::texts(V(vtx_key::successList)), field::objects(V(vtx_key::failureList), kFailedItem)};
constexpr Failure kChangeFailures[] = {
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    {VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert},  // an oplock level of no word
    {0, cat::unable_to_acquire_vtx_lock},
};

// Binds operation ids to their steps: the request reader, the work function and the answer step,
// plus each operation's descriptions. Only 402 is marked as changing state.
constexpr Operation kVtxOperations[] = {
    {401, "FetchVtxServerSettings", nullptr, read_section_names_from_array, get_vtx_server_settings, vtx_text_answer,
     {kSectionsRequest, kSettingsAnswer, kSupervisor, kFetchFailures}},
    {402, "SetVtxServerSettings", nullptr, get_vtx_server_setting_data, set_vtx_server_settings, vtx_text_answer,
     {kChangeRequest, kChangeAnswer, kSupervisor, kChangeFailures}, kChanges},
};

constexpr Field kVtxIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
constexpr Failure kVtxFailures[] = {{0, cat::failed_to_validate_credentials_or_authorize_user}};

}  // namespace

// Must run once before any 401 or 402 request takes the lock, because the rwlock is initialised
// only here.
void create_vtx_server_setting_lock() {
  pthread_rwlock_init(&vtx_server_setting_rwlock, nullptr);
  VRA_LOG_INFO("VTX server setting read-write lock initialized");
}

// Registers both operations under one record, with a shared identity reader and completion step.
// It allocates one VtxSettingData per request and releases it with release_instance.
constinit const Sphere vtx_server_setting_sphere = {
    .name = "vtx_server_setting_sphere",
    .area = "vtx",
    .allocate = allocate_instance<VtxSettingData>,
    .release = release_instance<VtxSettingData>,
    .operations = kVtxOperations,
    .read_identity = read_vtx_dn,
    .complete = vtx_server_setting_work_complete,
    .unknown_operation = "Unknown operation.",
    .identity = kVtxIdentity,
    .failures = kVtxFailures,
};
