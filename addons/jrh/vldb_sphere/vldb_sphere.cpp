// jrh_vldb_sphere: the volume location database (VLDB) of the distributed
// file service (operations 201 to 211), one JRH library call each: created
// and deleted on replica servers, repaired, started, stopped, activated,
// deactivated, configured, its details read, and the management context.
#include "vldb_sphere.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "binding.h"
#include "catalogue.h"
#include "identity.h"
#include "jrh_frame.h"
#include "jrh_records.h"
#include "json.h"
#include "json_text.h"
#include "keys.h"
#include "log.h"
#include "reader.h"
#include "text.h"
#include "work_frame.h"

namespace {

// Key text for a jrh_key index, as in the junction listing.
const char* jrh(int k) { return jrh_keys[k]; }

// Both sizes count the terminator, so a field holds at most size - 1 bytes.
constexpr size_t kPathSize = 256;     // dbPath, a server name
constexpr size_t kShortSize = 64;     // replicaServerName, repairLevel, infoType

// Per-request state: the readers fill the request fields, the work functions call the library with
// them, and the answer writers read the results back.
struct VldbData : InstanceData {
  char dn[VRA_DN_SIZE];
  char dbPath[kPathSize];
  // Required by create and passed straight to JRH_CreateVLDB.
  bool newMc;
  char replicaServerName[kShortSize];
  // Each server name has its own fixed buffer, and delete passes pointers into these buffers.
  std::vector<std::array<char, kPathSize>> serverNames;
  char repairLevel[kShortSize];
  char infoType[kShortSize];
  // Held in 64 bits so that a value outside the int32 range can be refused before it is narrowed
  // for the library.
  int64_t configThreads;
  bool autoLoad;
  // Filled by JRH_VldbDetails; on a failed call of row 206 its error_code and error_text are read
  // as well.
  jrh_vldb_details_record details;
  // Filled by JRH_GetMCInfo and answered by mc_answer.
  jrh_mc_record mc;
  JsonText answer;
};
VldbData* vldb_of(void* raw) { return instance_of<VldbData>(raw); }

// The readers' wordings: most keys answer an unreadable value with an empty
// description; infoType, configThreads and autoLoad name the key.
constexpr ReaderTexts kQuiet = {"The data received doesn't contain '%s'", ""};
// Used for infoType, configThreads and autoLoad, whose unreadable values name the key.
constexpr ReaderTexts kNamed = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'"};

// `serverName`, worded as the junction listing's volumes are.
constexpr ArrayTexts kServersTexts = {
    kReaderTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert %s, napi status: %d"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames,
     "Failed to get array length of %s, napi status: %d", false},
    {VRA_ERR_ELEMENT, cat::failed_to_get_an_element_from_list, "Failed to get an element from %s list, napi status: %d",
     false},
};
// Refusals worded like the junction listing's, for the serverName array.
constexpr Refusal kServersEmpty = {VRA_ERR_INVALID_DATA, cat::array_is_empty, "%s array is empty", false};
constexpr Refusal kServerUnreadable = {VRA_ERR_STRING, cat::failed_to_get_an_element_from_list,
                                       "%s value could not be converted %d.", false};
constexpr Refusal kServersNoMemory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure,
                                      "Failed to allocate memory for server list", false};
// Refuses a configThreads value outside the int32 range.
constexpr Refusal kThreadsRange = {VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert,
                                   "Failed to extract/convert '%s'"};

// Logs the line and returns -1, so a reader can end with return logged(...).
int logged(const char* line) {
  VRA_LOG_ERROR("%s", line);
  return -1;
}

// Turns a negative result into -1 and anything else into 0, so readers can chain calls with || and
// treat nonzero as failure.
int read_text(napi_env env, napi_value request, VldbData* d, const char* key, Presence presence, char* field,
              size_t size, const ReaderTexts& texts) {
  return read_name_key(env, request, d, key, presence, field, size, texts) < 0 ? -1 : 0;
}

// dbPath and replicaServerName are optional and newMc is required; the chain stops at the first
// failure.
int get_create_vldb_data(napi_env env, napi_value request, InstanceData* base) {
  VldbData* d = vldb_of(base);
  if (read_text(env, request, d, jrh(jrh_key::dbPath), Presence::optional, d->dbPath, sizeof d->dbPath, kQuiet) ||
      read_typed_key(env, request, d, jrh(jrh_key::newMc), Presence::required, &d->newMc, kQuiet) < 0 ||
      read_text(env, request, d, jrh(jrh_key::replicaServerName), Presence::optional, d->replicaServerName,
                sizeof d->replicaServerName, kQuiet))
    return logged("NAPI Error: Failed to create instance data for vldb creation.");
  return 0;
}

// Reads serverName the way the junction listing reads volumeNames: a missing array, an empty one,
// a failed resize and an unreadable element are each refused.
int read_server_names_from_array(napi_env env, napi_value request, VldbData* d) {
  const char* key = jrh(jrh_key::serverName);
  napi_value array;
  uint32_t length = 0;
  if (read_request_array(env, request, d, key, Presence::required, kServersTexts, &array, &length) < 0) return -1;
  if (length == 0) return refuse(d, kServersEmpty, key);
  try {
    d->serverNames.resize(length);
  } catch (const std::bad_alloc&) {
    return refuse(d, kServersNoMemory, key);
  }
  // A nonzero result from read_array_elements means some element was refused.
  return read_array_elements(env, d, key, array, length, kServersTexts, [&](uint32_t i, napi_value element) {
    size_t copied = 0;
    const int rc = get_named_value_to_string_ext(env, element, key, d->serverNames[i].data(), kPathSize, &copied);
    return rc == 0 ? 0 : refuse(d, kServerUnreadable, key, rc);
  });
}

// Delete needs nothing but the server names.
int get_delete_vldb_data(napi_env env, napi_value request, InstanceData* base) {
  if (read_server_names_from_array(env, request, vldb_of(base)) != 0)
    return logged("NAPI Error: Failed to create instance data for vldb deletion.");
  return 0;
}

// repairLevel is required, and its text goes unchanged to JRH_VldbRepair.
int get_repair_vldb_data(napi_env env, napi_value request, InstanceData* base) {
  VldbData* d = vldb_of(base);
  if (read_text(env, request, d, jrh(jrh_key::repairLevel), Presence::required, d->repairLevel, sizeof d->repairLevel,
                kQuiet))
    return logged("NAPI Error: Failed to create instance data for vldb creation.");
  return 0;
}

// dbPath is optional; left empty, it reaches JRH_VldbStart as null through or_null.
int get_start_vldb_data(napi_env env, napi_value request, InstanceData* base) {
  VldbData* d = vldb_of(base);
  if (read_text(env, request, d, jrh(jrh_key::dbPath), Presence::optional, d->dbPath, sizeof d->dbPath, kQuiet))
    return logged("NAPI Error: Failed to create instance data for vldb start.");
  return 0;
}

// The infoType text decides which parts details_answer writes.
int get_vldb_details_data(napi_env env, napi_value request, InstanceData* base) {
  VldbData* d = vldb_of(base);
  if (read_text(env, request, d, jrh(jrh_key::infoType), Presence::required, d->infoType, sizeof d->infoType, kNamed))
    return logged("NAPI Error: Failed to create instance data for vldb details.");
  return 0;
}

// The range check runs only after all three reads have succeeded.
int get_configure_vldb_data(napi_env env, napi_value request, InstanceData* base) {
  VldbData* d = vldb_of(base);
  const char* threads = jrh(jrh_key::configThreads);
  if (read_text(env, request, d, jrh(jrh_key::dbPath), Presence::optional, d->dbPath, sizeof d->dbPath, kQuiet) ||
      read_typed_key(env, request, d, threads, Presence::required, &d->configThreads, kNamed) < 0 ||
      read_typed_key(env, request, d, jrh(jrh_key::autoLoad), Presence::required, &d->autoLoad, kNamed) < 0)
    return logged("NAPI Error: Failed to create instance data for vldb configure.");
  // The library takes 32 bits: a count it cannot hold is refused, not wrapped.
  if (d->configThreads < INT32_MIN || d->configThreads > INT32_MAX) {
    refuse(d, kThreadsRange, threads);
    return logged("NAPI Error: Failed to create instance data for vldb configure.");
  }
  return 0;
}

// ---- the work ------------------------------------------------------------------------

const char* or_null(const char* text) { return text[0] != '\0' ? text : nullptr; }

// A failed call's description: a text of its own, or the status's for the
// operation.
void describe(VldbData* d, int32_t status, const char* fixed) {
  // A fixed text always replaces the status's wording.
  if (fixed != nullptr) {
    copy_text(d->description, fixed);
    return;
  }
  // The fallback for any status not listed below.
  const char* format = "Unable to perform the operation: %s";
  switch (status) {
    // Four statuses get their own wording. For example, status -1006 on "StartVldb" gives "VLDB
    // Service is not Running, Failed to StartVldb".
    case 20008: format = "You have entered invalid parameter for %s"; break;
    case -3000: format = "The path is invalid, Failed to %s"; break;
    case -1006: format = "VLDB Service is not Running, Failed to %s"; break;
    case JRH_NO_MANAGEMENT_CONTEXT: format = "There is no Management Context, Failed to %s"; break;
  }
  // Formatted into a buffer the size of description, so snprintf truncates a long operation name
  // instead of overrunning.
  char text[sizeof d->description];
  snprintf(text, sizeof text, format, d->operation_name);
  copy_text(d->description, text);
}

// index is the failure category stored in error_index.
struct VldbCall {
  int index;
  const char* fixed;  // the description of a failure, or null: by status
};

// Authorises the caller, then makes the call: its status becomes the code.
template <class Call>
void vldb_work(void* raw, const VldbCall& how, Call call) {
  VldbData* d = vldb_of(raw);
  FsUidScope fsuid;
  // When the caller is refused, the library is never called.
  if (!authorise_caller(d, Authorise::by_dn, d->dn, fsuid)) return;
  // A status of 0 is success: it is logged and leaves error_code untouched.
  const int32_t status = call(d);
  if (status == 0) {
    VRA_LOG_INFO("%s succeeded", d->operation_name);
    return;
  }
  // The code and the category are set before the description, whatever the description turns out
  // to be.
  d->error_code = status;
  d->error_index = how.index;
  // A details record that carries the library's own error says it.
  if (d->operation == 206 && d->details.error_code != 0) {
    // The buffer is one byte longer and zero-filled, so the copied error text is terminated even
    // when it fills all JRH_VLDB_ERROR_TEXT_SIZE bytes.
    char text[JRH_VLDB_ERROR_TEXT_SIZE + 1] = {};
    memcpy(text, d->details.error_text, JRH_VLDB_ERROR_TEXT_SIZE);
    copy_text(d->description, text);
  } else {
    describe(d, status, how.fixed);
  }
  VRA_LOG_ERROR("%s failed with error code: %d", d->operation_name, status);
}

void create_vldb(napi_env, void* raw) {
  // An empty dbPath is passed as null, while replicaServerName is passed as it stands, even when
  // empty.
  vldb_work(raw, {cat::failed_to_create_vldb, "Failed to Create Vldb"}, [](VldbData* d) {
    return JRH_CreateVLDB(or_null(d->dbPath), d->newMc, d->replicaServerName);
  });
}

void delete_vldb(napi_env, void* raw) {
  vldb_work(raw, {cat::failed_to_delete_vldb, "Failed to Delete Vldb"}, [](VldbData* d) {
    // The pointers refer to d->serverNames' buffers, which outlive the call.
    std::vector<char*> names;
    for (auto& name : d->serverNames) names.push_back(name.data());
    return JRH_DeleteVLDB(names.data(), static_cast<int32_t>(names.size()));
  });
}

void repair_vldb(napi_env, void* raw) {
  // A null fixed text makes describe word the failure from the status.
  vldb_work(raw, {cat::failed_to_repair_vldb, nullptr}, [](VldbData* d) { return JRH_VldbRepair(d->repairLevel); });
}

void start_vldb(napi_env, void* raw) {
  vldb_work(raw, {cat::failed_to_start_vldb, "Failed to Start VLDB"},
            [](VldbData* d) { return JRH_VldbStart(or_null(d->dbPath)); });
}

void stop_vldb(napi_env, void* raw) {
  // Stop reads no request data and passes nothing to the library.
  vldb_work(raw, {cat::failed_to_stop_vldb, "Failed to Stop VLDB"}, [](VldbData*) { return JRH_VldbStop(); });
}

void fetch_vldb_details(napi_env, void* raw) {
  // On failure, vldb_work prefers the record's own error text, because the operation number is
  // 206.
  vldb_work(raw, {cat::failed_to_list_vldb_details, nullptr},
            [](VldbData* d) { return JRH_VldbDetails(d->infoType, &d->details); });
}

void activate_vldb(napi_env, void* raw) {
  vldb_work(raw, {cat::failed_to_activate_vldb, nullptr}, [](VldbData*) { return JRH_ActivateVLDBService(); });
}

void deactivate_vldb(napi_env, void* raw) {
  vldb_work(raw, {cat::failed_to_deactivate_vldb, nullptr}, [](VldbData*) { return JRH_DeactivateVLDBService(); });
}

void configure_vldb(napi_env, void* raw) {
  vldb_work(raw, {cat::failed_to_configure_vldb, nullptr}, [](VldbData* d) {
    // The reader refused values outside the int32 range, so this cast keeps the value as it was
    // read.
    return JRH_VldbConfiguration(static_cast<int32_t>(d->configThreads), or_null(d->dbPath), d->autoLoad);
  });
}

void cancel_vldb_repair(napi_env, void* raw) {
  vldb_work(raw, {cat::failed_to_cancel_vldb_repair, nullptr}, [](VldbData*) { return JRH_VldbStopRepair(); });
}

void get_mc_info(napi_env, void* raw) {
  // On success the management context's name is answered by mc_answer.
  vldb_work(raw, {cat::failed_to_get_mc_info, nullptr}, [](VldbData* d) { return JRH_GetMCInfo(&d->mc); });
}

// ---- answers -------------------------------------------------------------------------

void replica_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, jrh(jrh_key::serverName), vldb_of(base)->replicaServerName);
}
void last_server_answer(napi_env env, InstanceData* base, napi_value result) {
  VldbData* d = vldb_of(base);
  // Only the last server of the list is answered, and nothing is written when the list is empty.
  if (!d->serverNames.empty()) create_string_utf8(env, result, jrh(jrh_key::serverName), d->serverNames.back().data());
}
void repair_level_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, jrh(jrh_key::repairLevel), vldb_of(base)->repairLevel);
}
// Writes a fixed word that matches the single entry of kRunning, and stopped_answer does the same
// for kStopped.
void running_answer(napi_env env, InstanceData*, napi_value result) {
  create_string_utf8(env, result, jrh(jrh_key::state), "Running");
}
void stopped_answer(napi_env env, InstanceData*, napi_value result) {
  create_string_utf8(env, result, jrh(jrh_key::state), "Stopped");
}
void mc_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, jrh(jrh_key::managementContext), vldb_of(base)->mc.name);
}

// The details an infoType names (exactly): basic, statistics, repair, or
// all of them; any other: the infoType alone.
enum Parts : unsigned { kBasic = 1, kStatistics = 2, kRepair = 4 };
// Each infoType stands for a set of Parts bits, and "complete" holds all three bits, that is 7.
constexpr NamedValue kInfoTypes[] = {{kBasic, "basicinfo"}, {kStatistics, "statistics"}, {kRepair, "repair"},
                                     {kBasic | kStatistics | kRepair, "complete"}};

void details_answer(napi_env env, InstanceData* base, napi_value result) {
  VldbData* d = vldb_of(base);
  // Converts the library's record into the strings and numbers written below.
  const JrhVldbDetails v = read_vldb_details(d->details);
  // The match is exact. An unknown infoType gives want 0, so only infoType itself is written;
  // "statistics" gives 2, which writes the seven counters only.
  const NamedValue* parts = find_named_value_exact(kInfoTypes, d->infoType);
  const unsigned want = parts != nullptr ? static_cast<unsigned>(parts->value) : 0;
  JsonText out;
  write_json_text(out, [&](JsonText& o) {
    create_field_utf8(o, jrh(jrh_key::infoType), d->infoType);
    auto text = [&](int k, const std::string& s) { o.string(jrh(k), s.data(), s.size()); };
    if (want & kBasic) {
      text(jrh_key::objectName, v.object_name);
      text(jrh_key::treeName, v.tree_name);
      text(jrh_key::backendName, v.backend_name);
      text(jrh_key::firstReplicaServerName, v.first_replica);
      // The second replica is written only when the record reports two replicas.
      if (v.replica_count == 2) text(jrh_key::secondReplicaServerName, v.second_replica);
      text(jrh_key::vldbState, v.state);
      text(jrh_key::vldbBuildDate, v.build_date);
      text(jrh_key::vldbLoadTime, v.load_time);
      create_int32(o, jrh(jrh_key::configThreads), v.config_threads);
      create_int32(o, jrh(jrh_key::runningThreads), v.running_threads);
      text(jrh_key::dbLocation, v.db_location);
      // Any nonzero auto_load is answered as "TRUE", one of the two words of kTruth.
      create_string_utf8(o, jrh(jrh_key::autoLoad), v.auto_load != 0 ? "TRUE" : "FALSE");
    }
    if (want & kStatistics) {
      create_int32(o, jrh(jrh_key::createCount), v.create_count);
      create_int32(o, jrh(jrh_key::deleteCount), v.delete_count);
      create_int32(o, jrh(jrh_key::modifyCount), v.modify_count);
      create_int32(o, jrh(jrh_key::lookupCount), v.lookup_count);
      create_int32(o, jrh(jrh_key::totalRequests), v.total_requests);
      create_int32(o, jrh(jrh_key::errorCount), v.error_count);
      create_int32(o, jrh(jrh_key::authErrors), v.auth_errors);
    }
    if (want & kRepair) {
      text(jrh_key::repairState, v.repair_state);
      create_int32(o, jrh(jrh_key::pctComplete), v.pct_complete);
      text(jrh_key::repairLevel, v.repair_level);
      text(jrh_key::repairStartTime, v.repair_start_time);
      text(jrh_key::repairEndTime, v.repair_end_time);
      text(jrh_key::repairStatus, v.repair_status);
      create_int32(o, jrh(jrh_key::repairCompletionCode), v.repair_completion_code);
    }
  });
  // Copies the keys of the built text onto the result object.
  set_keys_from_json_text(env, result, out);
}

void vldb_work_complete(napi_env env, napi_status status, void* raw) {
  // Tags the instance before the shared completion, as the junction sphere does.
  if (raw != nullptr) set_error_tag(static_cast<InstanceData*>(raw));
  sphere_work_complete(env, status, raw);
}

// ---- the table -----------------------------------------------------------------------

constexpr auto kSupervisor = Access::supervisor;
// Marks the rows that change state; rows 206 and 211 only read.
constexpr auto kChanges = Effect::changes_state;

// Shared by create, start and configure.
constexpr Field kDbPath = field::text(jrh_keys[jrh_key::dbPath], kPathSize - 1, Need::optional);
constexpr Field kCreateRequest[] = {kDbPath, field::boolean(jrh_keys[jrh_key::newMc]),
                                    field::text(jrh_keys[jrh_key::replicaServerName], kShortSize - 1, Need::optional)};
// Each server name is limited to kPathSize - 1 bytes, leaving room for the terminator in its
// buffer.
constexpr Field kDeleteRequest[] = {{.key = jrh_keys[jrh_key::serverName], .type = type::array,
                                     .max_bytes = kPathSize - 1, .element = type::string}};
constexpr Field kRepairRequest[] = {field::text(jrh_keys[jrh_key::repairLevel], kShortSize - 1)};
constexpr Field kStartRequest[] = {kDbPath};
constexpr Field kDetailsRequest[] = {field::text(jrh_keys[jrh_key::infoType], kShortSize - 1)};
// The declared range matches the kThreadsRange check in get_configure_vldb_data.
constexpr Field kConfigureRequest[] = {kDbPath,
                                       field::number(jrh_keys[jrh_key::configThreads], Need::required, INT32_MIN,
                                                     INT32_MAX),
                                       field::boolean(jrh_keys[jrh_key::autoLoad])};
constexpr Field kServerAnswer[] = {field::text(jrh_keys[jrh_key::serverName])};
constexpr Field kRepairAnswer[] = {field::text(jrh_keys[jrh_key::repairLevel])};
// Each of these single-word answers has exactly one possible value.
constexpr NamedValue kRunning[] = {{0, "Running"}};
constexpr NamedValue kStopped[] = {{0, "Stopped"}};
constexpr Field kRunningAnswer[] = {field::word(jrh_keys[jrh_key::state], kRunning)};
constexpr Field kStoppedAnswer[] = {field::word(jrh_keys[jrh_key::state], kStopped)};
constexpr Field kMcAnswer[] = {field::text(jrh_keys[jrh_key::managementContext])};
// The two words that details_answer writes for autoLoad.
constexpr NamedValue kTruth[] = {{1, "TRUE"}, {0, "FALSE"}};
// Every detail is optional, because the infoType decides which ones are written.
constexpr auto opt_text = [](int k) { return field::text(jrh_keys[k], Need::optional); };
constexpr auto opt_number = [](int k) {
  return field::number(jrh_keys[k], Need::optional, INT32_MIN, INT32_MAX);
};
constexpr Field kDetailsAnswer[] = {
    field::text(jrh_keys[jrh_key::infoType]),
    opt_text(jrh_key::objectName), opt_text(jrh_key::treeName), opt_text(jrh_key::backendName),
    opt_text(jrh_key::firstReplicaServerName), opt_text(jrh_key::secondReplicaServerName),
    opt_text(jrh_key::vldbState), opt_text(jrh_key::vldbBuildDate), opt_text(jrh_key::vldbLoadTime),
    opt_number(jrh_key::configThreads), opt_number(jrh_key::runningThreads), opt_text(jrh_key::dbLocation),
    field::word(jrh_keys[jrh_key::autoLoad], kTruth, Need::optional),
    opt_number(jrh_key::createCount), opt_number(jrh_key::deleteCount), opt_number(jrh_key::modifyCount),
    opt_number(jrh_key::lookupCount), opt_number(jrh_key::totalRequests), opt_number(jrh_key::errorCount),
    opt_number(jrh_key::authErrors), opt_text(jrh_key::repairState), opt_number(jrh_key::pctComplete),
    opt_text(jrh_key::repairLevel), opt_text(jrh_key::repairStartTime), opt_text(jrh_key::repairEndTime),
    opt_text(jrh_key::repairStatus), opt_number(jrh_key::repairCompletionCode),
};

// One failure entry that answers the library's status under the row's category.
template <int Index>
constexpr Failure kCall[] = {{0, Index}};
// Delete can also fail while reading its server array, so the array reader's refusals are listed
// here.
constexpr Failure kDeleteFailures[] = {failure_of(kServersTexts.unreadable), failure_of(kServersTexts.length),
                                       failure_of(kServersTexts.element), failure_of(kServersEmpty),
                                       failure_of(kServerUnreadable), failure_of(kServersNoMemory),
                                       {0, cat::failed_to_delete_vldb}};
// Configure can also refuse an out-of-range configThreads.
constexpr Failure kConfigureFailures[] = {failure_of(kThreadsRange), {0, cat::failed_to_configure_vldb}};

// Rows with a null reader (205, 207, 208, 210, 211) take no request fields. Rows with a null
// answer writer (204, 205, 209, 210) answer no keys beyond the shared ones.
constexpr Operation kVldbOperations[] = {
    {201, "CreateVldb", nullptr, get_create_vldb_data, create_vldb, replica_answer,
     {kCreateRequest, kServerAnswer, kSupervisor, kCall<cat::failed_to_create_vldb>}, kChanges},
    {202, "DeleteVldb", nullptr, get_delete_vldb_data, delete_vldb, last_server_answer,
     {kDeleteRequest, kServerAnswer, kSupervisor, kDeleteFailures}, kChanges},
    {203, "RepairVLDB", nullptr, get_repair_vldb_data, repair_vldb, repair_level_answer,
     {kRepairRequest, kRepairAnswer, kSupervisor, kCall<cat::failed_to_repair_vldb>}, kChanges},
    {204, "StartVldb", nullptr, get_start_vldb_data, start_vldb, nullptr,
     {kStartRequest, {}, kSupervisor, kCall<cat::failed_to_start_vldb>}, kChanges},
    {205, "StopVldb", nullptr, nullptr, stop_vldb, nullptr, {{}, {}, kSupervisor, kCall<cat::failed_to_stop_vldb>},
     kChanges},
    {206, "FetchVldbDetails", nullptr, get_vldb_details_data, fetch_vldb_details, details_answer,
     {kDetailsRequest, kDetailsAnswer, kSupervisor, kCall<cat::failed_to_list_vldb_details>}},
    {207, "ActivateVldb", nullptr, nullptr, activate_vldb, running_answer,
     {{}, kRunningAnswer, kSupervisor, kCall<cat::failed_to_activate_vldb>}, kChanges},
    {208, "DeactivateVldb", nullptr, nullptr, deactivate_vldb, stopped_answer,
     {{}, kStoppedAnswer, kSupervisor, kCall<cat::failed_to_deactivate_vldb>}, kChanges},
    {209, "ConfigureVLDB", nullptr, get_configure_vldb_data, configure_vldb, nullptr,
     {kConfigureRequest, {}, kSupervisor, kConfigureFailures}, kChanges},
    {210, "CancelVLDBRepair", nullptr, nullptr, cancel_vldb_repair, nullptr,
     {{}, {}, kSupervisor, kCall<cat::failed_to_cancel_vldb_repair>}, kChanges},
    {211, "GetMCInfo", nullptr, nullptr, get_mc_info, mc_answer,
     {{}, kMcAnswer, kSupervisor, kCall<cat::failed_to_get_mc_info>}},
};

// The caller's dn, limited to VRA_DN_SIZE - 1 bytes, which read_jrh_dn fills.
constexpr Field kIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
// The failure answered when the caller cannot be validated or authorised.
constexpr Failure kFailures[] = {{0, cat::failed_to_validate_credentials_or_authorize_user}};

}  // namespace

// Unlike the junction sphere, this descriptor sets no failure keys and no failure fields.
constinit const Sphere jrh_vldb_sphere = {
    .name = "jrh_vldb_sphere",
    .area = "vldb",
    .allocate = allocate_instance<VldbData>,
    .release = release_instance<VldbData>,
    .operations = kVldbOperations,
    .read_identity = read_jrh_dn<VldbData>,
    .complete = vldb_work_complete,
    .unknown_operation = "unknown operation.",
    .identity = kIdentity,
    .failures = kFailures,
};
