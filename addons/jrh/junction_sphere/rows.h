// jrh_junction_sphere: the junctions of the distributed file service
// (operations 101 to 106). A junction links a directory of one volume to a
// target volume or directory, possibly on another server. Rows 101 to 105
// (junctions.cpp) create, delete, rename, retarget a junction and scan a
// volume; row 106 (listing.cpp) lists the junctions of volumes, filtered
// and windowed. Every work function authorises its caller (supervisors
// only) and calls the JRH library; a failed call answers the library's
// status with its description and the operation's row.
#pragma once

#include <node_api.h>

#include <array>
#include <cstdint>
#include <vector>

#include "describe.h"
#include "junction_filters.h"
#include "identity.h"
#include "binding.h"
#include "jrh_frame.h"
#include "json_text.h"
#include "keys.h"
#include "reader.h"
#include "sphere.h"

constexpr size_t JRH_PATH_SIZE = 4096;   // a source or target path, with its terminator
constexpr size_t JRH_NAME_SIZE = 256;    // a junction or volume name
constexpr size_t JRH_TYPE_SIZE = 64;     // a target type or lookup type
constexpr size_t JRH_VOLUME_SIZE = 64;   // a volume of a listing

struct JunctionData : InstanceData {
  char dn[VRA_DN_SIZE];
  char source[JRH_PATH_SIZE];
  char target[JRH_PATH_SIZE];
  char name[JRH_NAME_SIZE];
  bool name_read;  // a failed answer names the junction once it was read
  char newJuncName[JRH_NAME_SIZE];
  char targetType[JRH_TYPE_SIZE];
  char targetLookupType[JRH_TYPE_SIZE];
  char volumeName[JRH_NAME_SIZE];
  // The listing: its volumes, window and filters.
  std::vector<std::array<char, JRH_VOLUME_SIZE>> volumes;
  uint32_t pageNumber;
  int32_t pageSize;
  int32_t numberOfPages;
  JunctionFilters filters;
  JsonText answer;
};

inline JunctionData* junction_of(void* raw) { return instance_of<JunctionData>(raw); }

int get_create_junction_data(napi_env env, napi_value request, InstanceData* data);
int get_delete_junction_data(napi_env env, napi_value request, InstanceData* data);
int get_rename_junction_data(napi_env env, napi_value request, InstanceData* data);
int get_change_target_data(napi_env env, napi_value request, InstanceData* data);
int get_scan_volume_data(napi_env env, napi_value request, InstanceData* data);
int get_junctions_data(napi_env env, napi_value request, InstanceData* data);

void create_jrh_junction(napi_env env, void* data);
void delete_jrh_junction(napi_env env, void* data);
void rename_jrh_junction(napi_env env, void* data);
void change_target_jrh_junction(napi_env env, void* data);
void scan_volume(napi_env env, void* data);
void list_jrh_junctions(napi_env env, void* data);

// Releases what JRH_ListOrScanJunction handed out: each record's texts, then
// the array.
void release_junction_records(jrh_junction_record* records, int32_t count);

// Answer writers: `name`, `volumeName`, and the listing's text.
void junction_name_answer(napi_env env, InstanceData* data, napi_value result);
void volume_name_answer(napi_env env, InstanceData* data, napi_value result);
void junction_text_answer(napi_env env, InstanceData* data, napi_value result);

// The wordings of the readers of 101 to 105, and of 106.
inline constexpr ReaderTexts kJunctionTexts = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'"};
inline constexpr ReaderTexts kListTexts = kReaderTexts;
