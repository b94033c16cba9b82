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

// Records of the VLDB and of the volume jobs, laid out with their
// operations.
struct jrh_vldb_details_record;
struct jrh_volmn_job_record;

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
  X(int32_t, JRH_VolMNChangeJobState, (const char* job, int32_t state, const char* start_time,                  \
                                       const char* comment))                                                    \
  X(int32_t, JRH_VolMNGetJobStatus, (jrh_volmn_job_record** jobs, int32_t* count))                              \
  X(int32_t, JRH_VolMNListSkippedFiles, (const char* job, int32_t* cursor, char*** files, int32_t* count))      \
  X(int32_t, JRH_VolMNUpdateJobToken, (int32_t action, const char* job, const char* user, const char* token))
