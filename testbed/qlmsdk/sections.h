// A resource's configuration sections between the cluster SDK stand-in's
// state and the SDK's records: the names of states, types and modes, the
// scripts and node lists of a configuration record, and the filling of a
// record's sections with its variable area. resources.cpp (the
// configuration calls) and events.cpp (the report's resource entries) share
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/qlmsdk.h"
#include "state.h"

namespace qlmsdk_standin {

using Record = qlm_resource_config_record;

// {value, name} rows: the states, the type texts of a creation's flags, and
// each family of policy and monitoring flags (the first row set wins).
struct Named {
  uint64_t value;
  const char* name;
};
inline constexpr Named kStates[] = {
    {QLM_STATE_OFFLINE, "offline"}, {QLM_STATE_COMATOSE, "comatose"},     {QLM_STATE_LOADING, "loading"},
    {QLM_STATE_UNLOADING, "unloading"}, {QLM_STATE_ONLINE, "online"},     {QLM_STATE_ALERT, "alert"},
    {QLM_STATE_UNASSIGNED, "unassigned"}, {QLM_STATE_QUORUM_WAIT, "quorumWait"}, {QLM_STATE_YQR_SYNC, "yqrSync"}};
inline constexpr Named kTypes[] = {{QLM_RESOURCE_POOL, "pool"}, {QLM_RESOURCE_RESOURCE, "resource"}, {QLM_RESOURCE_TEMPLATE, "template"}};
inline constexpr Named kStartModes[] = {{QLM_RESOURCE_START_AUTO, "auto"}, {QLM_RESOURCE_START_MANUAL, "manual"}};
inline constexpr Named kFailoverModes[] = {{QLM_RESOURCE_FAILOVER_AUTO, "auto"}, {QLM_RESOURCE_FAILOVER_MANUAL, "manual"}};
inline constexpr Named kFailbackModes[] = {
    {QLM_RESOURCE_FAILBACK_AUTO, "auto"}, {QLM_RESOURCE_FAILBACK_MANUAL, "manual"}, {QLM_RESOURCE_FAILBACK_DISABLE, "disable"}};
inline constexpr Named kFailureActions[] = {
    {QLM_RESOURCE_FAILURE_COMATOSE, "comatose"}, {QLM_RESOURCE_FAILURE_MIGRATE, "migrate"}, {QLM_RESOURCE_FAILURE_REBOOT, "reboot"}};

template <size_t N>
uint64_t value_of(const Named (&table)[N], std::string_view name) {
  for (const Named& row : table)
    if (name == row.name) return row.value;
  return 0;
}

template <size_t N>
const char* name_of(const Named (&table)[N], uint64_t value) {
  for (const Named& row : table)
    if (row.value == value) return row.name;
  return "";
}

// The first row whose bit is set in flags, as a name into o[key].
template <size_t N>
void put_mode(json& o, const char* key, const Named (&table)[N], uint64_t flags) {
  for (const Named& row : table)
    if (flags & row.value) {
      o[key] = row.name;
      return;
    }
}

inline std::string_view resource_name(const json& r) { return r.is_string() ? text(r) : text(r, "name"); }
inline std::string_view resource_type(const json& r) {
  return r.is_object() && at(r, "type").is_string() ? text(r, "type") : "pool";
}
inline uint32_t resource_state(const json& r) {
  return at(r, "state").is_string() ? static_cast<uint32_t>(value_of(kStates, text(r, "state"))) : QLM_STATE_OFFLINE;
}

// The three scripts: their key under "scripts", their keys in the journal,
// their flags and their fields.
struct Script {
  const char* key;
  const char* journal;
  const char* journal_timeout;
  uint64_t script_bit;
  uint64_t timeout_bit;
  uint32_t Record::*offset;
  uint16_t Record::*timeout;
};
inline constexpr Script kScripts[] = {
    {"load", "loadScript", "loadScriptTimeout", QLM_RESOURCE_LOAD_SCRIPT, QLM_RESOURCE_LOAD_TIMEOUT, &Record::load_script_offset,
     &Record::load_script_timeout},
    {"unload", "unloadScript", "unloadScriptTimeout", QLM_RESOURCE_UNLOAD_SCRIPT, QLM_RESOURCE_UNLOAD_TIMEOUT,
     &Record::unload_script_offset, &Record::unload_script_timeout},
    {"monitor", "monitorScript", "monitorScriptTimeout", QLM_RESOURCE_MONITOR_SCRIPT, QLM_RESOURCE_MONITOR_TIMEOUT,
     &Record::monitor_script_offset, &Record::monitor_script_timeout},
};

// The two node lists: their key (in the state and the journal) and fields.
struct NodeList {
  const char* key;
  uint8_t Record::*count;
  uint32_t Record::*offset;
};
inline constexpr NodeList kNodeLists[] = {
    {"preferredNodes", &Record::preferred_count, &Record::preferred_offset},
    {"unassignedNodes", &Record::unassigned_count, &Record::unassigned_offset},
};

// The variable area of a record being filled, built before the record is
// allocated so that the record can be sized to hold it. Its offsets count
// from base: 0 for a configuration record, where the area starts its
// variable area; the area's place in the report's variable area for the
// report's resource entries, which share one area after all the entries.
class Area {
 public:
  explicit Area(size_t base = 0) : base_(base) {}
  // Node entries (a 32-bit length, text length + 5, then the name and its
  // NUL); false when the list holds over 255 names.
  bool nodes(const json& list, uint8_t& count, uint32_t& offset);
  // A text with its NUL; its offset.
  uint32_t script(std::string_view value);
  const std::string& bytes() const { return bytes_; }

 private:
  size_t base_;
  std::string bytes_;
};

// Fills the name, the type text and the sections that type names
// (QLM_SECTION_*) from the state's resource r: 0, or kNoRoom.
int32_t fill(const json& r, uint32_t type, Record& rec, Area& area);

// Walks count node entries from offset within the in_use bytes of area into
// names (a json array); false at the first entry that cannot be read whole
// (shorter than its head and a NUL, passing the bytes in use, a name without
// its NUL).
bool read_nodes(const uint8_t* area, size_t in_use, size_t count, size_t offset, json& names);

}  // namespace qlmsdk_standin
