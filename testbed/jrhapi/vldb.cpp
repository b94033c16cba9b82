// The JRH library stand-in's volume location database (VLDB). State
// (state/jrhapi.json, beside the rest):
//   "vldb": {"dbPath": "/var/opt/tarvik/vldb",
//            "replicas": ["vra-node1", "vra-node2"],
//            "state": "stopped" | "running" | "active",
//            "configThreads": 8, "runningThreads": 8, "autoLoad": true,
//            "objectName": "VLDB-VRA-CLUSTER", "treeName": "TARVIK-TREE",
//            "backendName": "bdb", "buildDate": "...", "loadTime": "...",
//            "counters": {"create", "delete", "modify", "lookup", "total",
//                         "errors", "authErrors"},
//            "repair": {"state": "running", "pct": 40, "level": "full",
//                       "start": "...", "end": "", "status": "...",
//                       "code": 0},
//            "libraryError": {"code": 2, "text": "..."}}
//   absent or null: there is no VLDB. "replicas" holds one or two server
//   names; a field left out is an empty text or 0 in the details record.
//   "libraryError" (optional) goes into the record's error code and text.
//   "thisServer" (top level, default "vra-node1"): the server a created
//   VLDB lives on.
// Served (journal args in brackets; a text that is null journals null, one
// that is no UTF-8 journals null and is refused with 20008). Without a VLDB
// every call but JRH_CreateVLDB answers -1006.
//   JRH_CreateVLDB {"dbPath", "newMc", "replica"}: a VLDB exists already:
//     20008. Creates it "running" on "thisServer" and the replica (when
//     given, not empty and another server), at "dbPath" (null:
//     "/var/opt/tarvik/vldb"; not starting with '/': -3000), 4 threads,
//     autoLoad false. "newMc" is journaled only.
//   JRH_DeleteVLDB {"servers", "count"}: removes the named replicas (a null
//     array, a count below 1, a null or unknown name: 20008, nothing
//     removed); with none left the VLDB is gone.
//   JRH_VldbRepair {"level"}: a null level 20008; a stopped VLDB -1006;
//     starts a repair: "repair" {"state": "running", "pct": 0, "level",
//     "start": the state's "now" or the local time, "end": "", "status":
//     "in progress", "code": 0}.
//   JRH_VldbStopRepair {}: no repair running: 20008; else the repair's
//     "state" and "status" become "stopped" and "end" the time.
//   JRH_VldbStart {"dbPath"}: a dbPath not starting with '/' -3000 (before
//     the VLDB is looked at); a stopped VLDB becomes "running"; a dbPath
//     given replaces "dbPath".
//   JRH_VldbStop {}, JRH_DeactivateVLDBService {}: "stopped".
//   JRH_ActivateVLDBService {}: "active".
//   JRH_VldbConfiguration {"threads", "dbPath", "autoLoad"}: threads below
//     1 20008; a dbPath not starting with '/' -3000; sets "configThreads",
//     "autoLoad" and, when given, "dbPath".
//   JRH_VldbDetails {"infoType"}: a null record 20008; fills every field
//     of the record whatever the info type (a null one too), texts cut to
//     their fields (one that fills its field has no NUL), the replica count
//     from "replicas" (at most 2 named). The record is filled before a
//     fault's result is returned, so that a fault and "libraryError" make a
//     failed call that carries the library's own error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/jrhapi.h"
#include "standin.h"

namespace {

using namespace jrhapi_standin;

constexpr const char* kDefaultDbPath = "/var/opt/tarvik/vldb";
constexpr const char* kDefaultServer = "vra-node1";
constexpr int32_t kCreatedThreads = 4;

// The VLDB of the state, or null when there is none.
json* vldb_of(json& state) {
  auto it = state.find("vldb");
  return it != state.end() && it->is_object() ? &*it : nullptr;
}

bool absolute_or_null(const char* path) { return path == nullptr || path[0] == '/'; }

int32_t int_field(const json& o, const char* key) {
  if (!o.is_object()) return 0;
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? static_cast<int32_t>(it->get<int64_t>()) : 0;
}

// Runs change on the VLDB (absent: -1006) and journals the call.
int32_t on_vldb(testbed::Call& call, const std::function<int32_t(json& vldb, json& state)>& change) {
  if (auto injected = call.injected()) return call.finish(*injected);
  int32_t result = kServiceNotRunning;
  testbed::with_state(kLibrary, [&](json& state) {
    if (json* vldb = vldb_of(state)) result = change(*vldb, state);
  });
  return call.finish(result);
}

int32_t set_state(const char* entry, const char* to) {
  testbed::Call call(kLibrary, entry, json::object());
  return on_vldb(call, [&](json& vldb, json&) {
    vldb["state"] = to;
    return 0;
  });
}

bool is_running(const json& vldb) {
  const std::string state = vldb.value("state", "");
  return state == "running" || state == "active";
}

void fill_details(const json& v, jrh_vldb_details_record& r) {
  memset(&r, 0, sizeof r);
  auto text = [&](char(&field)[JRH_VLDB_TEXT_SIZE], const json& o, const char* key) {
    put_text(field, text_field(o, key).value_or(""));
  };
  text(r.object_name, v, "objectName");
  text(r.tree_name, v, "treeName");
  text(r.backend_name, v, "backendName");
  const json replicas = v.value("replicas", json::array());
  if (replicas.is_array()) {
    r.replica_count = static_cast<int32_t>(std::min<size_t>(replicas.size(), 2));
    if (replicas.size() > 0 && replicas[0].is_string()) put_text(r.first_replica, replicas[0].get<std::string>());
    if (replicas.size() > 1 && replicas[1].is_string()) put_text(r.second_replica, replicas[1].get<std::string>());
  }
  text(r.state, v, "state");
  text(r.build_date, v, "buildDate");
  text(r.load_time, v, "loadTime");
  r.config_threads = int_field(v, "configThreads");
  r.running_threads = int_field(v, "runningThreads");
  put_text(r.db_location, text_field(v, "dbPath").value_or(""));
  r.auto_load = v.value("autoLoad", false) ? 1 : 0;
  const json counters = v.value("counters", json::object());
  r.create_count = int_field(counters, "create");
  r.delete_count = int_field(counters, "delete");
  r.modify_count = int_field(counters, "modify");
  r.lookup_count = int_field(counters, "lookup");
  r.total_requests = int_field(counters, "total");
  r.error_count = int_field(counters, "errors");
  r.auth_errors = int_field(counters, "authErrors");
  const json repair = v.value("repair", json::object());
  text(r.repair_state, repair, "state");
  r.pct_complete = int_field(repair, "pct");
  text(r.repair_level, repair, "level");
  text(r.repair_start_time, repair, "start");
  text(r.repair_end_time, repair, "end");
  text(r.repair_status, repair, "status");
  r.repair_completion_code = int_field(repair, "code");
  const json error = v.value("libraryError", json::object());
  r.error_code = int_field(error, "code");
  put_text(r.error_text, text_field(error, "text").value_or(""));
}

}  // namespace

extern "C" {

TESTBED_EXPORT int32_t JRH_CreateVLDB(const char* db_path, bool new_mc, const char* replica_server) {
  testbed::Call call(kLibrary, "JRH_CreateVLDB",
                     {{"dbPath", arg(db_path)}, {"newMc", new_mc}, {"replica", arg(replica_server)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!optional_readable(db_path) || !optional_readable(replica_server)) return call.finish(kInvalidParameter);
  if (!absolute_or_null(db_path)) return call.finish(kBadDatabasePath);
  int32_t result = 0;
  testbed::with_state(kLibrary, [&](json& state) {
    if (vldb_of(state) != nullptr) {
      result = kInvalidParameter;
      return;
    }
    const std::string here = text_field(state, "thisServer").value_or(kDefaultServer);
    json replicas = json::array({here});
    if (replica_server != nullptr && *replica_server != '\0' && here != replica_server)
      replicas.push_back(replica_server);
    state["vldb"] = {{"dbPath", db_path != nullptr ? db_path : kDefaultDbPath},
                     {"replicas", std::move(replicas)},
                     {"state", "running"},
                     {"configThreads", kCreatedThreads},
                     {"runningThreads", kCreatedThreads},
                     {"autoLoad", false}};
  });
  return call.finish(result);
}

TESTBED_EXPORT int32_t JRH_DeleteVLDB(char** servers, int32_t count) {
  json names = json::array();
  bool named = servers != nullptr && count > 0;
  for (int32_t i = 0; named && i < count; ++i) {
    names.push_back(arg(servers[i]));
    if (!readable(servers[i])) named = false;
  }
  testbed::Call call(kLibrary, "JRH_DeleteVLDB", {{"servers", servers != nullptr ? names : json()}, {"count", count}});
  return on_vldb(call, [&](json& vldb, json& state) {
    json& replicas = vldb["replicas"];
    if (!named || !replicas.is_array()) return kInvalidParameter;
    for (const json& name : names)
      if (std::find(replicas.begin(), replicas.end(), name) == replicas.end()) return kInvalidParameter;
    for (const json& name : names) replicas.erase(std::remove(replicas.begin(), replicas.end(), name), replicas.end());
    if (replicas.empty()) state["vldb"] = nullptr;
    return 0;
  });
}

TESTBED_EXPORT int32_t JRH_VldbRepair(const char* level) {
  testbed::Call call(kLibrary, "JRH_VldbRepair", {{"level", arg(level)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!readable(level)) return call.finish(kInvalidParameter);
  return on_vldb(call, [&](json& vldb, json& state) {
    if (!is_running(vldb)) return kServiceNotRunning;
    vldb["repair"] = {{"state", "running"}, {"pct", 0},       {"level", level}, {"start", now_text(state)},
                      {"end", ""},          {"status", "in progress"}, {"code", 0}};
    return 0;
  });
}

TESTBED_EXPORT int32_t JRH_VldbStopRepair(void) {
  testbed::Call call(kLibrary, "JRH_VldbStopRepair", json::object());
  return on_vldb(call, [&](json& vldb, json& state) {
    auto it = vldb.find("repair");
    if (it == vldb.end() || !it->is_object() || it->value("state", "") != "running") return kInvalidParameter;
    json& repair = *it;
    repair["state"] = "stopped";
    repair["status"] = "stopped";
    repair["end"] = now_text(state);
    return 0;
  });
}

TESTBED_EXPORT int32_t JRH_VldbStart(const char* db_path) {
  testbed::Call call(kLibrary, "JRH_VldbStart", {{"dbPath", arg(db_path)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!optional_readable(db_path)) return call.finish(kInvalidParameter);
  if (!absolute_or_null(db_path)) return call.finish(kBadDatabasePath);
  return on_vldb(call, [&](json& vldb, json&) {
    if (!is_running(vldb)) vldb["state"] = "running";
    if (db_path != nullptr) vldb["dbPath"] = db_path;
    return 0;
  });
}

TESTBED_EXPORT int32_t JRH_VldbStop(void) { return set_state("JRH_VldbStop", "stopped"); }
TESTBED_EXPORT int32_t JRH_ActivateVLDBService(void) { return set_state("JRH_ActivateVLDBService", "active"); }
TESTBED_EXPORT int32_t JRH_DeactivateVLDBService(void) { return set_state("JRH_DeactivateVLDBService", "stopped"); }

TESTBED_EXPORT int32_t JRH_VldbConfiguration(int32_t threads, const char* db_path, bool auto_load) {
  testbed::Call call(kLibrary, "JRH_VldbConfiguration",
                     {{"threads", threads}, {"dbPath", arg(db_path)}, {"autoLoad", auto_load}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (threads < 1 || !optional_readable(db_path)) return call.finish(kInvalidParameter);
  if (!absolute_or_null(db_path)) return call.finish(kBadDatabasePath);
  return on_vldb(call, [&](json& vldb, json&) {
    vldb["configThreads"] = threads;
    vldb["autoLoad"] = auto_load;
    if (db_path != nullptr) vldb["dbPath"] = db_path;
    return 0;
  });
}

TESTBED_EXPORT int32_t JRH_VldbDetails(const char* info_type, jrh_vldb_details_record* details) {
  testbed::Call call(kLibrary, "JRH_VldbDetails", {{"infoType", arg(info_type)}});
  if (details == nullptr) return call.finish(call.injected().value_or(kInvalidParameter));
  int32_t result = kServiceNotRunning;
  testbed::view_state(kLibrary, [&](const json& state) {
    auto it = state.find("vldb");
    if (it == state.end() || !it->is_object()) return;
    fill_details(*it, *details);
    result = 0;
  });
  return call.finish(call.injected().value_or(result));
}

}  // extern "C"
