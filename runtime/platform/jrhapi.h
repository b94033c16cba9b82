// The JRH management library /opt/tarvik/lib64/libjrhapi.so: junctions, the
// volume location database and volume move and split jobs of the
// distributed file service. Shared by the add-on, which binds it by path,
// and the testbed's stand-in. Every entry point returns a 32-bit status, 0
// for success; texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* JRHAPI_LIBRARY_PATH = "/opt/tarvik/lib64/libjrhapi.so";

// A junction as JRH_ListOrScanJunction hands it out (72 bytes): nine texts
// the library allocates, each released by the caller with free(), as is
// the array.
struct jrh_junction_record {
  char* volume;            // the volume that holds the junction
  char* source;            // its directory path in the volume
  char* name;              // the junction's name
  char* management_context;
  char* modified;          // "MM/DD/YYYY hh:mm:ss AM" (or PM)
  char* status;            // its first 32-bit unit is nonzero for a broken junction
  char* target_path;
  char* target_volume;
  char* target_server;
};
static_assert(sizeof(jrh_junction_record) == 72);
static_assert(offsetof(jrh_junction_record, modified) == 32);
static_assert(offsetof(jrh_junction_record, target_server) == 64);

// JRH_ListOrScanJunction's continuation text: a buffer of the caller,
// emptied before a volume's first call; "DONE" once nothing more follows.
constexpr size_t JRH_CONTINUATION_SIZE = 256;
constexpr const char* JRH_LIST_DONE = "DONE";
// Its modes.
constexpr int32_t JRH_LIST = 0;
constexpr int32_t JRH_SCAN = 1;

// The management-context record JRH_GetMCInfo fills: it begins with the
// management context's name as text.
constexpr size_t JRH_MC_RECORD_SIZE = 1024;
struct jrh_mc_record {
  char name[JRH_MC_RECORD_SIZE];
};
static_assert(sizeof(jrh_mc_record) == JRH_MC_RECORD_SIZE);

// Statuses the add-on tells apart.
constexpr int32_t JRH_NO_MANAGEMENT_CONTEXT = -1000;
constexpr int32_t JRH_NOT_SCANNED = 24884;
constexpr int32_t JRH_SCAN_IN_PROGRESS = 24885;
// The binding's own answer when the library file cannot be opened.
constexpr int32_t JRH_LIBRARY_NOT_OPENED = 23227;

// How a junction's target is looked up (JRH_CreateJunction,
// JRH_ChangeJunctionTarget).
constexpr int32_t JRH_LOOKUP_IGNORE_NON_VRA = 1;
constexpr int32_t JRH_LOOKUP_ANONYMOUS = 2;
constexpr int32_t JRH_LOOKUP_AUTHENTICATED = 3;

// The VLDB's details (JRH_VldbDetails): texts NUL-terminated within their
// fields (a field filled to its end has none: read within it).
constexpr size_t JRH_VLDB_TEXT_SIZE = 256;
constexpr size_t JRH_VLDB_LOCATION_SIZE = 1024;
constexpr size_t JRH_VLDB_ERROR_TEXT_SIZE = 256;  // our size for the library's error text
struct jrh_vldb_details_record {
  char object_name[JRH_VLDB_TEXT_SIZE];
  char tree_name[JRH_VLDB_TEXT_SIZE];
  char backend_name[JRH_VLDB_TEXT_SIZE];
  char first_replica[JRH_VLDB_TEXT_SIZE];
  char second_replica[JRH_VLDB_TEXT_SIZE];
  char state[JRH_VLDB_TEXT_SIZE];
  char build_date[JRH_VLDB_TEXT_SIZE];
  char load_time[JRH_VLDB_TEXT_SIZE];
  int32_t config_threads;
  int32_t running_threads;
  char db_location[JRH_VLDB_LOCATION_SIZE];
  int32_t auto_load;
  uint8_t reserved0[4];
  int32_t replica_count;
  uint8_t reserved1[4];
  int32_t create_count;
  int32_t delete_count;
  int32_t modify_count;
  int32_t lookup_count;
  int32_t total_requests;
  int32_t error_count;
  int32_t auth_errors;
  char repair_state[JRH_VLDB_TEXT_SIZE];
  int32_t pct_complete;
  char repair_level[JRH_VLDB_TEXT_SIZE];
  char repair_start_time[JRH_VLDB_TEXT_SIZE];
  char repair_end_time[JRH_VLDB_TEXT_SIZE];
  char repair_status[JRH_VLDB_TEXT_SIZE];
  int32_t repair_completion_code;
  int32_t error_code;  // the library's own; its text follows
  char error_text[JRH_VLDB_ERROR_TEXT_SIZE];
};
static_assert(offsetof(jrh_vldb_details_record, tree_name) == 256);
static_assert(offsetof(jrh_vldb_details_record, second_replica) == 1024);
static_assert(offsetof(jrh_vldb_details_record, load_time) == 1792);
static_assert(offsetof(jrh_vldb_details_record, config_threads) == 2048);
static_assert(offsetof(jrh_vldb_details_record, running_threads) == 2052);
static_assert(offsetof(jrh_vldb_details_record, db_location) == 2056);
static_assert(offsetof(jrh_vldb_details_record, auto_load) == 3080);
static_assert(offsetof(jrh_vldb_details_record, replica_count) == 3088);
static_assert(offsetof(jrh_vldb_details_record, create_count) == 3096);
static_assert(offsetof(jrh_vldb_details_record, error_count) == 3116);
static_assert(offsetof(jrh_vldb_details_record, auth_errors) == 3120);
static_assert(offsetof(jrh_vldb_details_record, repair_state) == 3124);
static_assert(offsetof(jrh_vldb_details_record, pct_complete) == 3380);
static_assert(offsetof(jrh_vldb_details_record, repair_level) == 3384);
static_assert(offsetof(jrh_vldb_details_record, repair_start_time) == 3640);
static_assert(offsetof(jrh_vldb_details_record, repair_end_time) == 3896);
static_assert(offsetof(jrh_vldb_details_record, repair_status) == 4152);
static_assert(offsetof(jrh_vldb_details_record, repair_completion_code) == 4408);
static_assert(offsetof(jrh_vldb_details_record, error_code) == 4412);
static_assert(offsetof(jrh_vldb_details_record, error_text) == 4416);
static_assert(sizeof(jrh_vldb_details_record) == 4672);

// A volume move or split job (1360 bytes), an element of the array
// JRH_VolMNGetJobStatus hands out (released by the caller with free()).
struct jrh_volmn_job_record {
  uint32_t job_id;
  uint32_t pct_complete;
  char job_type[8];
  char status[32];
  uint64_t start_time;
  uint64_t skipped_count;
  uint64_t file_count;
  uint32_t efl_attempt;
  char source[1024];
  char comment[260];
};
static_assert(offsetof(jrh_volmn_job_record, pct_complete) == 4);
static_assert(offsetof(jrh_volmn_job_record, job_type) == 8);
static_assert(offsetof(jrh_volmn_job_record, status) == 16);
static_assert(offsetof(jrh_volmn_job_record, start_time) == 48);
static_assert(offsetof(jrh_volmn_job_record, skipped_count) == 56);
static_assert(offsetof(jrh_volmn_job_record, file_count) == 64);
static_assert(offsetof(jrh_volmn_job_record, efl_attempt) == 72);
static_assert(offsetof(jrh_volmn_job_record, source) == 76);
static_assert(offsetof(jrh_volmn_job_record, comment) == 1100);
static_assert(sizeof(jrh_volmn_job_record) == 1360);

// JRH_VolMNListSkippedFiles hands out one page of the skipped files' names
// per call: an array of *count texts, the array and each text released by
// the caller with free(). The cursor starts at 0 and comes back -1 after the
// last page.
constexpr int32_t JRH_SKIPPED_DONE = -1;

// The entry points in the order the add-on binds them: X(result, name,
// parameters).
#define JRHAPI_ENTRY_POINTS(X)                                                                                  \
  X(int32_t, JRH_CreateJunction, (const char* source, const char* target, const char* target_type, int32_t mode)) \
  X(int32_t, JRH_DeleteJunction, (const char* source))                                                          \
  X(int32_t, JRH_RenameJunction, (const char* source, const char* new_name))                                    \
  X(int32_t, JRH_ChangeJunctionTarget,                                                                          \
    (const char* source, const char* target, const char* target_type, int32_t mode))                            \
  X(int32_t, JRH_ListOrScanJunction,                                                                            \
    (const char* volume, int32_t mode, jrh_junction_record** records, int32_t* count, char* continuation))       \
  X(int32_t, JRH_GetJunctionScanInfo, (const char* volume))                                                     \
  X(int32_t, JRH_GetMCInfo, (jrh_mc_record * record))                                                           \
  X(int32_t, JRH_CreateMC, (...))                                                                               \
  X(int32_t, JRH_CreateVLDB, (const char* db_path, bool new_mc, const char* replica_server))                    \
  X(int32_t, JRH_DeleteMC, (...))                                                                               \
  X(int32_t, JRH_DeleteVLDB, (char** servers, int32_t count))                                                   \
  X(int32_t, JRH_VldbRepair, (const char* level))                                                               \
  X(int32_t, JRH_VldbStart, (const char* db_path))                                                              \
  X(int32_t, JRH_VldbStop, (void))                                                                              \
  X(int32_t, JRH_ActivateVLDBService, (void))                                                                   \
  X(int32_t, JRH_DeactivateVLDBService, (void))                                                                 \
  X(int32_t, JRH_VldbDetails, (const char* info_type, jrh_vldb_details_record* details))                        \
  X(int32_t, JRH_VldbConfiguration, (int32_t threads, const char* db_path, bool auto_load))                     \
  X(int32_t, JRH_VldbStopRepair, (void))                                                                        \
  X(int32_t, JRH_ValidateStartTime, (...))                                                                      \
  X(int32_t, JRH_VolMNCreateJob, (const char* source, const char* target, const char* user, int32_t reserved,  \
                                  const char* token, int32_t kind, const char* start_time))                     \
  X(int32_t, JRH_VolMNChangeJobState, (uint32_t job, int32_t state, const char* start_time,                     \
                                       const char* comment))                                                    \
  X(int32_t, JRH_VolMNGetJobStatus, (jrh_volmn_job_record** jobs, int32_t* count))                              \
  X(int32_t, JRH_VolMNListSkippedFiles, (uint32_t job, int32_t* cursor, char*** files, int32_t* count))         \
  X(int32_t, JRH_VolMNUpdateJobToken, (int32_t action, uint32_t job, const char* user, const char* token))
