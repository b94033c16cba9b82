// pvf_pool_sphere's settings (rows.h): the watermark, trim, media format and
// automatic discard, the action on a deleted volume, the pool's directory
// (YQR) object, and the AD domain: a login test, the domain details and
// joining a pool.
#include <glob.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "convert.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "names.h"
#include "parsers/pvfad.h"
#include "rows.h"
#include "text.h"

namespace {

constexpr int32_t ZERR_HRPT_OBJECT_EXISTS = 23337;
constexpr int32_t ZERR_HRPT_POOL_NOT_ACTIVE = 23357;
enum : int {
  VRA_ERR_DC_ADDRESS = 40028,  // the domain controller's address could not be found
  VRA_ERR_DELETED_VOLUME_ACTION = 40201,
  VRA_ERR_MEDIA_TYPE = 40202,
  VRA_ERR_AD_CONTEXT = 40203,      // the server's AD container could not be read
  VRA_ERR_AD_CREDENTIALS = 40907,  // AD_Util: Invalid Credentials
};
// SetPoolWatermark's keys; the pool's name is missed in its own lower case.
constexpr ReaderTexts kWatermarkTexts = {"JS input does not contain %s", "Failed to extract/convert '%s'", false};
constexpr ReaderTexts kWatermarkPoolTexts = {"JS input does not contain poolname", "Failed to extract/convert '%s'",
                                             false};

// ---- readers ---------------------------------------------------------------

// A boolean key setting an option when true. A present value of another
// type is refused (40008), never taken as false: "true" must not turn a
// setting off.
int read_option(napi_env env, napi_value request, PoolData* d, const char* key, Presence presence, uint64_t option,
                const ReaderTexts& texts = kReaderTexts) {
  bool value = false;
  const int rc = read_request_key(env, request, d, key, presence, [&] {
    return get_named_property_to_bool(env, request, key, &value, Strictness::strict);
  }, texts);
  if (rc > 0 && value) d->options |= option;
  return rc < 0 ? -1 : 0;
}

// A word compared with a fixed set (a longer text is no word of the set).
int read_word(napi_env env, napi_value request, PoolData* d, const char* key, char (&word)[32],
              const ReaderTexts& texts) {
  return read_request_key(env, request, d, key, Presence::unchecked,
                          [&] { return get_named_property_to_string(env, request, key, word, sizeof word); },
                          texts) < 0;
}

// The media types, by the words a request names them with (in any letter
// case), and as answered.
constexpr NamedValue kMediaTypeWords[] = {
    {HRPT_MEDIA_HL, "hl"}, {HRPT_MEDIA_AD, "ad"}, {HRPT_MEDIA_TRUSTEE_INDEX, "trusteeindex"}, {HRPT_MEDIA_AES, "aes"}};
constexpr NamedValue kMediaTypeNames[] = {
    {HRPT_MEDIA_HL, "hl"}, {HRPT_MEDIA_AD, "ad"}, {HRPT_MEDIA_TRUSTEE_INDEX, "trustee index"}, {HRPT_MEDIA_AES, "aes"}};

// The deleted-volume actions, by the words a request names them with (in
// any letter case).
constexpr NamedValue kActions[] = {{HRPT_DELETED_VOLUME_SALVAGE, "salvage"},
                                   {HRPT_DELETED_VOLUME_PAUSE, "pause"},
                                   {HRPT_DELETED_VOLUME_CONTINUE, "continue"},
                                   {HRPT_DELETED_VOLUME_PURGE, "purge"}};
// The automatic discard as ModifyPoolAutoDiscard answers it.
constexpr NamedValue kAutoDiscardWords[] = {{0, "Disabled"}, {1, "Enabled"}};

const char* media_type_name(int32_t type) {
  const char* name = name_of_value(kMediaTypeNames, type);
  return name != nullptr ? name : "unknown";
}

}  // namespace

// `poolName`, `highWaterMarkFlag` and `watermarkValue` (at most 24 bytes).
int get_pool_watermark_set_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* value_key = pool_keys[pool_key::watermarkValue];
  return read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                       kWatermarkPoolTexts) < 0 ||
                 read_option(env, request, d, pool_keys[pool_key::highWaterMarkFlag], Presence::required,
                             kOptionHighWaterMark, kWatermarkTexts) ||
                 read_name_key(env, request, d, value_key, Presence::required, d->watermarkValue,
                               sizeof d->watermarkValue, kWatermarkTexts) < 0
             ? -1
             : 0;
}

// `poolName`, `mediaType` (one of four words) and `force`, all looked for
// before any is read.
int get_upgrade_pool_media_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* type_key = pool_keys[pool_key::mediaType];
  const char* force_key = pool_keys[pool_key::force];
  char word[32] = {};
  if (require_keys(env, request, d, {pool_name_key(), type_key, force_key}, kPoolNameTexts) ||
      read_name_key(env, request, d, pool_name_key(), Presence::unchecked, d->poolName, sizeof d->poolName,
                    kPoolNameTexts) < 0 ||
      read_word(env, request, d, type_key, word, kPoolNameTexts) ||
      read_option(env, request, d, force_key, Presence::unchecked, kOptionForce, kPoolNameTexts))
    return -1;
  if (const NamedValue* row = find_named_value(kMediaTypeWords, word)) {
    d->upgradeMediaType = static_cast<int32_t>(row->value);
    return 0;
  }
  set_failure(d, VRA_ERR_MEDIA_TYPE, cat::received_invalid_pool_media_type_in_the_request, "",
              "Received invalid pool media type in the request");
  VRA_LOG_ERROR("%s: %s", d->description, word);
  return -1;
}

// `volumeName` and `action` (one of four words), looked for before either is
// read; a salvaged volume's `newVolumeName`.
int get_deleted_volume_action_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* volume_key = comn_keys[comn_key::volumeName];
  const char* action_key = comn_keys[comn_key::action];
  char word[32] = {};
  if (require_keys(env, request, d, {volume_key, action_key}, kPoolNameTexts) ||
      read_name_key(env, request, d, volume_key, Presence::unchecked, d->volumeName, sizeof d->volumeName,
                    kPoolNameTexts) < 0 ||
      read_word(env, request, d, action_key, word, kPoolNameTexts))
    return -1;
  const NamedValue* found = find_named_value(kActions, word);
  if (found == nullptr) {
    return record_failure(d, VRA_ERR_DELETED_VOLUME_ACTION, cat::received_invalid_deleted_volume_action_in_the_request,
                          "", "Received invalid action %s for deleted volume in the request", word);
  }
  d->action = static_cast<int32_t>(found->value);
  if (d->action != HRPT_DELETED_VOLUME_SALVAGE) return 0;
  return read_name_key(env, request, d, pool_keys[pool_key::newVolumeName], Presence::required, d->newVolumeName,
                       sizeof d->newVolumeName, kQuotedTexts) < 0;
}

// UpdatePoolYQR: `poolName` and `force`.
int get_update_pool_yqr_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) ||
         read_option(env, request, d, pool_keys[pool_key::force], Presence::required, kOptionForce);
}

// `userName` (at most 255 bytes) and `password` (at most 127), never cut.
int get_test_ad_connection_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return read_name_key(env, request, d, comn_keys[comn_key::userName], Presence::required, d->userName,
                       sizeof d->userName) < 0 ||
                 read_name_key(env, request, d, comn_keys[comn_key::password], Presence::required, d->password.text,
                               sizeof d->password.text) < 0
             ? -1
             : 0;
}

int get_ad_domain_details_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) ||
         read_option(env, request, d, pool_keys[pool_key::fetchContainer], Presence::required, kOptionFetchContainer);
}

// The five required keys are looked for first; then the AD domain record is
// made and filled: the pool's name, the domain, the container, the NetBIOS
// name and the optional description, none of them cut.
int get_pool_join_ad_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* domain_key = pool_keys[pool_key::domain];
  const char* netbios_key = pool_keys[pool_key::netBIOS];
  const char* container_key = pool_keys[pool_key::container];
  const char* precreated_key = pool_keys[pool_key::usePrecreatedObject];
  if (require_keys(env, request, d, {pool_name_key(), domain_key, netbios_key, container_key, precreated_key},
                   kReaderTexts))
    return -1;
  auto* record = static_cast<hrpt_ad_domain_record*>(calloc(1, sizeof(hrpt_ad_domain_record)));
  if (record == nullptr) {
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                          "Failed to allocate memory to store pool info for joining to ad domain");
  }
  d->adRecord.reset(record);
  return read_name_key(env, request, d, pool_name_key(), Presence::unchecked, d->poolName, sizeof d->poolName) < 0 ||
                 read_name_key(env, request, d, domain_key, Presence::unchecked, record->domain,
                               sizeof record->domain) < 0 ||
                 read_name_key(env, request, d, container_key, Presence::unchecked, record->container,
                               sizeof record->container) < 0 ||
                 read_name_key(env, request, d, netbios_key, Presence::unchecked, record->netbios_name,
                               sizeof record->netbios_name) < 0 ||
                 read_name_key(env, request, d, comn_keys[comn_key::description], Presence::optional,
                               record->description, sizeof record->description) < 0 ||
                 read_option(env, request, d, precreated_key, Presence::unchecked, kOptionPrecreated)
             ? -1
             : 0;
}

int get_modify_pool_autodiscard_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) ||
         read_option(env, request, d, pool_keys[pool_key::autoDiscard], Presence::required, kOptionAutoDiscard);
}

// ---- work functions ----------------------------------------------------------

namespace {

// A pool's directory object: its failures name no object.
constexpr DirectoryObject kPoolDirectoryObject = {
    &HRPT_GetPoolYQRName,
    "HRPT_GetPoolYQRName",
    &HRPT_UpdatePoolYQR,
    "HRPT_UpdatePoolYQR",
    {0, cat::unable_to_fetch_yqr_object, "Unable to fetch YQR object"},
    {0, cat::failed_to_update_pool_yqr_object},
    [](StorageData* d, const char* pool, const char* object) {
      set_failure(d, ZERR_HRPT_OBJECT_EXISTS, cat::yqr_already_contains_an_object_name, "",
                  "YQR already contains an object name.");
      VRA_LOG_ERROR("%s %s: %s", d->description, pool, object);
    },
};

// Under the lock: the pool is read, and is active (else 23357).
bool pool_is_active(PoolData* d) {
  PlainPool pool(d->poolName);
  if (!read_plain_pool(d, pool, "Unable to get pool info.")) return false;
  if (pool.record.state == kStateActive) return true;
  set_failure(d, ZERR_HRPT_POOL_NOT_ACTIVE, cat::pool_not_in_active_state, "", "Pool not in active state.");
  VRA_LOG_ERROR("%s %s", d->description, d->poolName);
  return false;
}

// The AD utility's results (2 to 255) and the codes and descriptions they
// are answered with; any other result of that range is unknown.
struct ADUtilResult {
  int32_t result;
  int32_t code;
  const char* description;
};
constexpr ADUtilResult kADUtilResults[] = {
    {2, 40901, "AD_Util: Context input is empty"},
    {3, 40902, "AD_Util: ldap search failed"},
    {4, 40903, "AD_Util: Context does not exist"},
    {5, 40904, "AD_Util: Invalid Value"},
    {6, 40905, "AD_Util: Pre-created object does not exist"},
    {7, 40906, "AD_Util: Already Joined to Domain"},
    {8, 40907, "AD_Util: Invalid Credentials"},
    {9, 40908, "AD_Util: Multiple activity selected"},
    {10, 40909, "AD_Util: Cluster resource DN is not provided"},
    {11, 40910, "AD_Util: Cluster resource DN is invalid"},
    {12, 40911, "AD_Util: Cluster node is not joined to domain"},
    {13, 40912, "AD_Util: CIFS conf file is not available"},
    {14, 40913, "AD_Util: Duplicate computer name"},
    {15, 40914, "AD_Util: Container conflict"},
    {16, 40915, "AD_Util: CIFS is not enabled for resource"},
    {17, 40916, "AD_Util: No volumes in resource"},
    {18, 40917, "AD_Util: Failed to find Domain controller"},
    {19, 40918, "AD_Util: No sufficient rights"},
    {20, 40919, "AD_Util: Computer object does not exist"},
    {21, 40920, "AD_Util: Reverse lookup failed"},
    {22, 40921, "AD_Util: Domain name is not provided"},
    {23, 40922, "AD_Util: Pool DN resolve failed"},
    {24, 40923, "AD_Util: Cluster resource is not joined to domain"},
    {255, 40924, "AD_Util: Init is not performed"},
};
constexpr ADUtilResult kADUtilUnknown = {0, 40900, "AD_Util: Unknown error"};

// A failed AD utility call (the operation's row already recorded): a result
// from 2 to 255 is answered with its code and description; any other keeps
// the library's number and the operation's description.
void convert_ad_util_code_to_napi_code(PoolData* d) {
  const int32_t result = d->error_code;
  if (result < 2 || result > 255) return;
  const ADUtilResult* row = &kADUtilUnknown;
  for (const ADUtilResult& r : kADUtilResults)
    if (r.result == result) row = &r;
  set_failure(d, row->code, d->error_index, "", "%s", row->description);
}

// An AD utility call under the lock: on failure the operation's row, and the
// result converted when the call itself failed.
template <class Call>
bool ad_util_call(PoolData* d, Locking locking, int index, const char* description, bool entry_bound,
                  const char* entry, Call&& call) {
  const CallFailure failure[] = {{0, index, description}};
  if (storage_call(d, locking, failure, d->poolName, entry_bound, entry, call)) return true;
  if (d->error_index == index) convert_ad_util_code_to_napi_code(d);
  return false;
}

// The server's AD container: the value of the first line "CONFIG_PVFAD_CONTEXT="
// of the first file (in name order) matching /etc/sysconfig/tarvik/pvfad*, its
// line end and one pair of surrounding double quotes taken off. A value that
// would not fit (at most size - 1 bytes) is refused, never cut. 0 or -1.
constexpr const char* kPvfadPattern = "/etc/sysconfig/tarvik/pvfad*";

int get_server_ad_container(char* container, size_t size) {
  std::string path;
  glob_t found{};
  if (glob(kPvfadPattern, GLOB_NOSORT, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i)
      if (path.empty() || strcmp(found.gl_pathv[i], path.c_str()) < 0) path = found.gl_pathv[i];
  globfree(&found);
  if (path.empty()) {
    VRA_LOG_ERROR("No pvfad config file (%s) to get server container information", kPvfadPattern);
    return -1;
  }
  FILE* file = fopen(path.c_str(), "re");
  if (file == nullptr) {
    VRA_LOG_ERROR("Failed to open pvfad config file to get server container information due to error %d", errno);
    return -1;
  }
  const int result = read_pvfad_context(file, path.c_str(), container, size);
  fclose(file);
  return result;
}

// Under the lock: the default domain controller and its address, then the
// pool's domain and NetBIOS name.
void read_domain_details(PoolData* d, hrpt_ad_domain_record& record) {
  // The library writes up to HRPT_DC_NAME_SIZE bytes; the name stays terminated.
  char controller[HRPT_DC_NAME_SIZE + 1] = {};
  const CallFailure dc[] = {
      {0, cat::failed_to_get_domain_controller_information, "Failed to get domain controller information"}};
  if (!storage_call(d, Locking::held, dc, d->poolName, STORAGE_ENTRY(HRPT_GetDefaultDC),
                    [&] { return HRPT_GetDefaultDC(controller); }))
    return;
  if (hostname_to_ip(controller, d->dcAddress) != 0) {
    set_failure(d, VRA_ERR_DC_ADDRESS, cat::failed_to_get_domain_controller_ip_information, "",
                "Failed to get domain controller IP information");
    VRA_LOG_ERROR("%s: %s", d->description, controller);
    return;
  }
  ad_util_call(d, Locking::held, cat::failed_to_get_domain_details, "Failed to get domain details",
               STORAGE_ENTRY(HRPT_GetADDomainDetails),
               [&] { return HRPT_GetADDomainDetails(d->poolName, record.domain, record.netbios_name); });
}

}  // namespace

void set_pool_watermark(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const uint32_t high = (d->options & kOptionHighWaterMark) ? 1 : 0;
  storage_work(d, Authorise::by_guid, cat::failed_to_set_pool_watermark, d->poolName,
               STORAGE_ENTRY(HRPT_ModifyPoolWaterMark),
               [&] { return HRPT_ModifyPoolWaterMark(d->poolName, high, d->watermarkValue); });
}

void pool_fstrim(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_perform_pool_fstrim, d->poolName, STORAGE_ENTRY(HRPT_FstrimPool),
               [&] { return HRPT_FstrimPool(d->poolName, 0, 0, &d->bytesTrimmed, 1, 0); });
}

// Forced, the mode follows the media type: one for the odd types ("ad",
// "aes"), another for the even ones ("hl", "trusteeindex").
void upgrade_pool_media(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const int32_t type = d->upgradeMediaType;
  const int32_t mode = !(d->options & kOptionForce) ? HRPT_UPGRADE_PLAIN
                       : (type % 2) != 0            ? HRPT_UPGRADE_FORCE_ODD
                                                    : HRPT_UPGRADE_FORCE_EVEN;
  storage_work(d, Authorise::by_guid, cat::failed_to_upgrade_pool_media, d->poolName,
               STORAGE_ENTRY(HRPT_UpgradePoolMediaFormatV2),
               [&] { return HRPT_UpgradePoolMediaFormatV2(d->poolName, mode, type); });
}

void deleted_volume_action(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_perform_deleted_volume_action, d->volumeName,
               STORAGE_ENTRY(HRPT_DeletedVolumeActionV2),
               [&] { return HRPT_DeletedVolumeActionV2(d->volumeName, d->newVolumeName, d->action); });
}

// UpdatePoolYQR: an active pool gets a directory object, or with `force` has
// its object replaced; the library's message tells why an update failed.
void update_pool_yqr(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    if (pool_is_active(d)) update_directory_object(d, kPoolDirectoryObject, d->poolName, d->options & kOptionForce);
  });
}

// Any failed login reads as invalid credentials, whatever the library says.
// The password goes to the library and nowhere else.
void test_ad_connection(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const CallFailure failure[] = {
      {0, cat::failed_to_test_ad_connection, "Failed to test AD connection", VRA_ERR_AD_CREDENTIALS}};
  storage_work(d, Authorise::by_guid, failure, d->userName, STORAGE_ENTRY(HRPT_PerformKinit),
               [&] { return HRPT_PerformKinit(d->userName, d->password.text); });
}

// The domain details and, asked for, the server's AD container, read from
// its file before the lock is taken.
void get_ad_domain_details(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    auto* record = static_cast<hrpt_ad_domain_record*>(calloc(1, sizeof(hrpt_ad_domain_record)));
    if (record == nullptr) {
      record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                     "Failed to allocate memory for storing domain details");
      return;
    }
    d->adRecord.reset(record);
    if ((d->options & kOptionFetchContainer) && get_server_ad_container(record->container, sizeof record->container)) {
      record_failure(d, VRA_ERR_AD_CONTEXT, cat::failed_to_get_server_ad_context, "",
                     "Failed to get server AD context");
      return;
    }
    storage_locked(d, [&] { read_domain_details(d, *record); });
  });
}

void pool_ad_join(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const hrpt_ad_domain_record& r = *d->adRecord;
  const uint32_t options = (d->options & kOptionPrecreated) ? HRPT_AD_JOIN_PRECREATED_OBJECT : 0;
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    ad_util_call(d, Locking::locked, cat::failed_to_join_pool_to_ad, "Failed to join pool to AD",
                 STORAGE_ENTRY(HRPT_PoolADJoin), [&] {
                   return HRPT_PoolADJoin(d->poolName, r.domain, r.netbios_name, r.container,
                                          r.description[0] != '\0' ? r.description : nullptr, options);
                 });
  });
}

void modify_pool_autodiscard(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const uint32_t value = (d->options & kOptionAutoDiscard) ? HRPT_POOL_AUTO_DISCARD_ON : 0;
  storage_work(d, Authorise::by_guid, cat::failed_to_modify_pool_auto_discard_setting, d->poolName,
               STORAGE_ENTRY(HRPT_ModifyPoolAutoDiscard),
               [&] { return HRPT_ModifyPoolAutoDiscard(d->poolName, value); });
}

// ---- answers -------------------------------------------------------------------

void trimmed_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_uint64_to_string_utf8(env, result, pool_keys[pool_key::bytesTrimmed], d->bytesTrimmed);
}

void media_type_answer(napi_env env, InstanceData* base, napi_value result) {
  create_string_utf8(env, result, pool_keys[pool_key::mediaType],
                     media_type_name(static_cast<PoolData*>(base)->upgradeMediaType));
}

void upgraded_answer(napi_env env, InstanceData* base, napi_value result) {
  pool_name_answer(env, base, result);
  media_type_answer(env, base, result);
}

void deleted_volume_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, comn_keys[comn_key::volumeName], static_cast<PoolData*>(base)->volumeName);
}

void ad_domain_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_field_utf8(env, result, pool_keys[pool_key::ADServerIP], d->dcAddress);
  if (d->adRecord == nullptr) return;
  const hrpt_ad_domain_record& r = *d->adRecord;
  create_field_utf8(env, result, pool_keys[pool_key::domain], r.domain);
  create_field_utf8(env, result, pool_keys[pool_key::netBIOS], r.netbios_name);
  if (d->options & kOptionFetchContainer) create_field_utf8(env, result, pool_keys[pool_key::container], r.container);
}

void autodiscard_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_string_utf8(env, result, pool_keys[pool_key::autoDiscard],
                     kAutoDiscardWords[(d->options & kOptionAutoDiscard) ? 1 : 0].name);
}

// ---- descriptions ----------------------------------------------------------------

constexpr Field kWatermarkRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::boolean(pool_keys[pool_key::highWaterMarkFlag]),
    field::text(pool_keys[pool_key::watermarkValue], sizeof PoolData::watermarkValue - 1),
};
constexpr Field kUpgradeMediaRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::word(pool_keys[pool_key::mediaType], kMediaTypeWords),
    field::boolean(pool_keys[pool_key::force]),
};
// `newVolumeName` is read for a salvage alone, which requires it.
constexpr Field kDeletedVolumeActionRequest[] = {
    object_name(comn_keys[comn_key::volumeName]),
    field::word(comn_keys[comn_key::action], kActions),
    field::optional(object_name(pool_keys[pool_key::newVolumeName])),
};
constexpr Field kUpdateYQRRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::boolean(pool_keys[pool_key::force]),
};
constexpr Field kTestADRequest[] = {
    field::text(comn_keys[comn_key::userName], sizeof PoolData::userName - 1),
    field::text(comn_keys[comn_key::password], sizeof PoolData::password.text - 1),
};
constexpr Field kADDetailsRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::boolean(pool_keys[pool_key::fetchContainer]),
};
constexpr Field kADJoinRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::domain], sizeof hrpt_ad_domain_record::domain - 1),
    field::text(pool_keys[pool_key::netBIOS], sizeof hrpt_ad_domain_record::netbios_name - 1),
    field::text(pool_keys[pool_key::container], sizeof hrpt_ad_domain_record::container - 1),
    field::boolean(pool_keys[pool_key::usePrecreatedObject]),
    field::text(comn_keys[comn_key::description], sizeof hrpt_ad_domain_record::description - 1, Need::optional),
};
constexpr Field kAutoDiscardRequest[] = {
    object_name(pool_keys[pool_key::poolName]),
    field::boolean(pool_keys[pool_key::autoDiscard]),
};

constexpr Field kTrimmedAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::bytesTrimmed]),
};
// The media type asked for is the last key: a failed upgrade answers it
// alone (media_type_answer).
constexpr Field kUpgradedAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::word(pool_keys[pool_key::mediaType], kMediaTypeNames),
};
constexpr Field kDeletedVolumeAnswer[] = {field::text(comn_keys[comn_key::volumeName])};
constexpr Field kADDomainAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::ADServerIP]),
    field::text(pool_keys[pool_key::domain]),
    field::text(pool_keys[pool_key::netBIOS]),
    field::text(pool_keys[pool_key::container], Need::optional),
};
constexpr Field kAutoDiscardAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::word(pool_keys[pool_key::autoDiscard], kAutoDiscardWords),
};

constexpr Failure kWatermarkFailures[] = {{0, cat::failed_to_set_pool_watermark}};
constexpr Failure kFstrimFailures[] = {{0, cat::failed_to_perform_pool_fstrim}};
constexpr Failure kUpgradeMediaFailures[] = {
    {VRA_ERR_MEDIA_TYPE, cat::received_invalid_pool_media_type_in_the_request},
    {0, cat::failed_to_upgrade_pool_media},
};
constexpr Failure kDeletedVolumeActionFailures[] = {
    {VRA_ERR_DELETED_VOLUME_ACTION, cat::received_invalid_deleted_volume_action_in_the_request},
    {0, cat::failed_to_perform_deleted_volume_action},
};
// The pool read and found active, its directory object read, left alone
// (not forced) or updated.
constexpr Failure kUpdateYQRFailures[] = {
    {0, cat::failed_to_get_pool_info},
    {ZERR_HRPT_POOL_NOT_ACTIVE, cat::pool_not_in_active_state},
    {0, cat::unable_to_fetch_yqr_object},
    {ZERR_HRPT_OBJECT_EXISTS, cat::yqr_already_contains_an_object_name},
    {0, cat::failed_to_update_pool_yqr_object},
};
constexpr Failure kTestADFailures[] = {{VRA_ERR_AD_CREDENTIALS, cat::failed_to_test_ad_connection}};
// The AD utility's failures are answered with their own codes (40900 on).
constexpr Failure kADDetailsFailures[] = {
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    {VRA_ERR_AD_CONTEXT, cat::failed_to_get_server_ad_context},
    {0, cat::failed_to_get_domain_controller_information},
    {VRA_ERR_DC_ADDRESS, cat::failed_to_get_domain_controller_ip_information},
    {0, cat::failed_to_get_domain_details},
};
constexpr Failure kADJoinFailures[] = {
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    {0, cat::failed_to_join_pool_to_ad},
};
constexpr Failure kAutoDiscardFailures[] = {{0, cat::failed_to_modify_pool_auto_discard_setting}};
