// Stand-in of the JRH management library, found by the add-on at
// /opt/tarvik/lib64/libjrhapi.so (testbed/run puts it there). This file
// serves the management context and the junctions; vldb.cpp the volume
// location database, jobs.cpp the volume move and split jobs and their
// skipped files (their keys sit in the same state); the entry points no
// caller uses answer -1 (stubs.cpp). State, state/jrhapi.json:
//   {"managementContext": "o=tarvik",
//    "perCall": 100,
//    "now": "01/31/2025 12:30:00 AM",
//    "repeatContinuation": false,
//    "volumes": [{"name": "VOL1", "scan": 0, "afterScan": 24885,
//                 "junctions": [{"source": "/docs", "name": "j1",
//                                "managementContext": "o=tarvik",
//                                "modified": "01/31/2025 12:30:00 AM",
//                                "broken": false, "targetPath": "/data",
//                                "targetVolume": "DATA",
//                                "targetServer": "server2.example.com"}],
//                 "generate": {"count": 100000, "seed": 1}}]}
//   "managementContext"  the name JRH_GetMCInfo writes; absent or null: -1000.
//   "perCall"            records a listing call hands out at most (default
//                        100, at least 1).
//   "now"                the modified time of the junctions the calls
//                        create or change (default: the local time).
//   "repeatContinuation" a listing call hands the caller's continuation text
//                        back unchanged, never "DONE" (a caller must guard
//                        its loop).
//   volume "name"        matched exactly; "scan": the status of
//                        JRH_GetJunctionScanInfo (default 0, scanned);
//                        "afterScan": what a started scan leaves there
//                        (default 24885, in progress).
//   junction             the nine texts of a record: the volume's name, then
//                        "source" (the directory in the volume, "/" for its
//                        root), "name", "managementContext", "modified",
//                        the status, "targetPath", "targetVolume",
//                        "targetServer". A text field absent or null is a
//                        NULL pointer in the record. The status is four
//                        malloc'd bytes, 01 00 00 00 for "broken": true,
//                        00 00 00 00 (an empty text) for false, and NULL
//                        when "broken" is absent or null. Created junctions
//                        also keep "targetType" and "lookupMode".
//   "generate"           count junctions after the listed ones, each
//                        computed from its index and the seed alone (names
//                        "gen-<index>", sources "/area<n>", target servers
//                        absent, "*NA*", ".local" and "server2.example.com"
//                        in turn, one in five broken, some target paths with
//                        backslashes), so that a store of any size costs
//                        nothing until it is listed. The calls that change
//                        junctions see the listed ones only.
// Paths: a junction's source path is "<VOLUME>:<directory>/<name>", the
// directory starting with '/' ("VOL1:/docs/j1"; "VOL1:/j1" in the root); a
// target is "<VOLUME>:<path>" or "<server>/<VOLUME>:<path>"
// ("server2.example.com/DATA:\\data"), its path kept as written. Directory
// and name are compared exactly (no separator is folded).
// Served (journal args in brackets; a text that is null journals null, one
// that is no UTF-8 journals null and is refused with 20008):
//   JRH_GetMCInfo {}: writes the name into the record (cut to 1023 bytes).
//   JRH_CreateJunction, JRH_ChangeJunctionTarget {"source", "target",
//     "targetType", "mode"}; JRH_DeleteJunction {"source"};
//     JRH_RenameJunction {"source", "newName"}: 20008 a null or non-UTF-8
//     text or a mode outside 1 to 3; 20441 a path not of the form above (a
//     new name that is empty or holds '/'); 20405 creating on an unknown
//     volume; 20412 creating or renaming to a name the directory holds;
//     20424 changing, renaming or deleting a junction that does not exist
//     (on an unknown volume too).
//   JRH_GetJunctionScanInfo {"volume"}: the volume's "scan"; an unknown
//     volume 24884.
//   JRH_ListOrScanJunction {"volume", "mode", "continuation", and once
//     answered "count" and "next"}: mode 1 starts a scan (the volume's
//     "scan" becomes its "afterScan"; unknown volume 20405). Mode 0 hands
//     out the next part of the volume's junctions: the continuation text is
//     "" for the first part, then "next:<index>" as this library wrote it,
//     and "DONE" with the last part (at once for a volume without
//     junctions); any other text (a "DONE" not emptied among them), no NUL
//     within JRH_CONTINUATION_SIZE bytes or a null pointer: 20008. A volume
//     not scanned answers its "scan" (an unknown one 24884). The array
//     (NULL when the part is empty) and each text are malloc'd; the caller
//     frees them. Other modes: 20008.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/jrhapi.h"
#include "standin.h"

namespace jrhapi_standin {

std::string now_text(const json& state) {
  auto now = state.find("now");
  if (now != state.end() && now->is_string()) return *now;
  const time_t t = time(nullptr);
  struct tm local{};
  localtime_r(&t, &local);
  char text[32];
  strftime(text, sizeof text, "%m/%d/%Y %I:%M:%S %p", &local);
  return text;
}

}  // namespace jrhapi_standin

namespace {

using namespace jrhapi_standin;

constexpr int32_t kDefaultPerCall = 100;
constexpr const char kCursorPrefix[] = "next:";

struct SourcePath {
  std::string volume, directory, name;
};

// "<VOLUME>:<directory>/<name>".
std::optional<SourcePath> parse_source(std::string_view path) {
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view rest = path.substr(colon + 1);
  const size_t slash = rest.rfind('/');
  if (rest.empty() || rest[0] != '/' || slash + 1 == rest.size()) return std::nullopt;
  SourcePath out{std::string(path.substr(0, colon)), std::string(rest.substr(0, slash)),
                 std::string(rest.substr(slash + 1))};
  if (out.directory.empty()) out.directory = "/";
  return out;
}

struct Target {
  std::optional<std::string> server;
  std::string volume, path;
};

// "[<server>/]<VOLUME>:<path>".
std::optional<Target> parse_target(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  Target out;
  std::string_view head = text.substr(0, colon);
  const size_t slash = head.find('/');
  if (slash != std::string_view::npos) {
    if (slash == 0) return std::nullopt;
    out.server = std::string(head.substr(0, slash));
    head = head.substr(slash + 1);
  }
  if (head.empty()) return std::nullopt;
  out.volume = head;
  out.path = text.substr(colon + 1);
  return out;
}

json* find_volume(json& state, const std::string& name) {
  auto volumes = state.find("volumes");
  if (volumes == state.end() || !volumes->is_array()) return nullptr;
  for (json& v : *volumes)
    if (v.is_object() && v.value("name", "") == name) return &v;
  return nullptr;
}

const json* find_volume(const json& state, const std::string& name) {
  return find_volume(const_cast<json&>(state), name);
}

// The listed junctions of a volume, made an array when it is not one.
json& junctions_of(json& volume) {
  json& list = volume["junctions"];
  if (!list.is_array()) list = json::array();
  return list;
}

// Index of the junction in directory/name among the listed ones, or -1.
long find_junction(const json& list, const std::string& directory, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].is_object() && list[i].value("source", "") == directory && list[i].value("name", "") == name)
      return static_cast<long>(i);
  return -1;
}

int64_t volume_scan(const json& volume) {
  auto scan = volume.find("scan");
  return scan != volume.end() && scan->is_number_integer() ? scan->get<int64_t>() : 0;
}

// ---- records ---------------------------------------------------------------------

char* dup_text(const std::optional<std::string>& text, bool& failed) {
  if (!text) return nullptr;
  char* out = strdup(text->c_str());
  if (out == nullptr) failed = true;
  return out;
}

char* status_text(std::optional<bool> broken, bool& failed) {
  if (!broken) return nullptr;
  auto* out = static_cast<char*>(calloc(4, 1));
  if (out == nullptr) failed = true;
  else if (*broken) out[0] = 1;
  return out;
}

void free_record(jrh_junction_record& r) {
  for (char* text : {r.volume, r.source, r.name, r.management_context, r.modified, r.status, r.target_path,
                     r.target_volume, r.target_server})
    free(text);
}

struct Fields {
  std::optional<std::string> source, name, management_context, modified, target_path, target_volume, target_server;
  std::optional<bool> broken;
};

Fields listed_fields(const json& j) {
  Fields f;
  if (!j.is_object()) return f;
  f.source = text_field(j, "source");
  f.name = text_field(j, "name");
  f.management_context = text_field(j, "managementContext");
  f.modified = text_field(j, "modified");
  f.target_path = text_field(j, "targetPath");
  f.target_volume = text_field(j, "targetVolume");
  f.target_server = text_field(j, "targetServer");
  auto broken = j.find("broken");
  if (broken != j.end() && broken->is_boolean()) f.broken = broken->get<bool>();
  return f;
}

// Generated junction i of a store.
Fields generated_fields(uint64_t seed, uint64_t i, const std::optional<std::string>& context) {
  const uint64_t h = mix(mix(seed) ^ i);
  Fields f;
  f.source = "/area" + std::to_string(h % 50);
  f.name = "gen-" + std::to_string(i);
  f.management_context = context;
  char modified[32];
  snprintf(modified, sizeof modified, "%02u/%02u/%04u %02u:%02u:%02u %s", unsigned(1 + (h >> 8) % 12),
           unsigned(1 + (h >> 12) % 28), unsigned(2015 + (h >> 17) % 11), unsigned(1 + (h >> 21) % 12),
           unsigned((h >> 25) % 60), unsigned((h >> 31) % 60), (h >> 37) & 1 ? "PM" : "AM");
  f.modified = modified;
  f.broken = (h >> 38) % 5 == 0;
  switch (i % 4) {
    case 0: break;
    case 1: f.target_server = "*NA*"; break;
    case 2: f.target_server = ".local"; break;
    default: f.target_server = "server2.example.com"; break;
  }
  f.target_volume = (h >> 41) % 2 ? "DATA" : "VOL1";
  f.target_path = (h >> 42) % 7 == 0 ? "\\target\\" + std::to_string(i) : "/target/" + std::to_string(i);
  return f;
}

bool fill(jrh_junction_record& r, const std::string& volume, const Fields& f) {
  bool failed = false;
  r.volume = dup_text(volume, failed);
  r.source = dup_text(f.source, failed);
  r.name = dup_text(f.name, failed);
  r.management_context = dup_text(f.management_context, failed);
  r.modified = dup_text(f.modified, failed);
  r.status = status_text(f.broken, failed);
  r.target_path = dup_text(f.target_path, failed);
  r.target_volume = dup_text(f.target_volume, failed);
  r.target_server = dup_text(f.target_server, failed);
  return !failed;
}

// ---- junction changes ------------------------------------------------------------

// Sets the target fields of a junction from the call's arguments.
void set_target(json& junction, const Target& target, const char* target_type, int32_t mode, const json& state) {
  if (target.server) junction["targetServer"] = *target.server;
  else junction.erase("targetServer");
  junction["targetVolume"] = target.volume;
  junction["targetPath"] = target.path;
  if (target_type != nullptr) junction["targetType"] = target_type;
  else junction.erase("targetType");
  junction["lookupMode"] = mode;
  junction["modified"] = now_text(state);
}

int32_t create_or_change(const char* entry, bool create, const char* source, const char* target,
                         const char* target_type, int32_t mode) {
  testbed::Call call(kLibrary, entry,
                     {{"source", arg(source)}, {"target", arg(target)}, {"targetType", arg(target_type)}, {"mode", mode}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!readable(source) || !readable(target) || (target_type != nullptr && !is_utf8(target_type)) || mode < 1 ||
      mode > 3)
    return call.finish(kInvalidParameter);
  auto path = parse_source(source);
  auto to = parse_target(target);
  if (!path || !to) return call.finish(kInvalidPathFormat);
  int32_t result = 0;
  testbed::with_state(kLibrary, [&](json& state) {
    json* volume = find_volume(state, path->volume);
    if (volume == nullptr) {
      result = create ? kInvalidPath : kNoJunction;
      return;
    }
    json& list = junctions_of(*volume);
    const long at = find_junction(list, path->directory, path->name);
    if (create) {
      if (at >= 0) {
        result = kExists;
        return;
      }
      json junction = {{"source", path->directory}, {"name", path->name}};
      auto context = state.find("managementContext");
      if (context != state.end() && context->is_string()) junction["managementContext"] = *context;
      junction["broken"] = false;
      set_target(junction, *to, target_type, mode, state);
      list.push_back(std::move(junction));
    } else if (at < 0) {
      result = kNoJunction;
    } else {
      set_target(list[at], *to, target_type, mode, state);
    }
  });
  return call.finish(result);
}

// ---- listing ---------------------------------------------------------------------

// The position a continuation text names: 0 for "", the index of a cursor.
std::optional<uint64_t> cursor_of(const char* continuation) {
  const size_t length = strnlen(continuation, JRH_CONTINUATION_SIZE);
  if (length == JRH_CONTINUATION_SIZE) return std::nullopt;
  std::string_view text(continuation, length);
  if (text.empty()) return 0;
  if (text.substr(0, sizeof kCursorPrefix - 1) != kCursorPrefix) return std::nullopt;
  text.remove_prefix(sizeof kCursorPrefix - 1);
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t index = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + static_cast<uint64_t>(c - '0');
  }
  return index;
}

int32_t list_part(const char* volume_name, jrh_junction_record** records, int32_t* count, char* continuation,
                  json& args) {
  if (records == nullptr || count == nullptr || continuation == nullptr) return kInvalidParameter;
  *records = nullptr;
  *count = 0;
  auto from = cursor_of(continuation);
  if (!from) return kInvalidParameter;
  int32_t result = 0;
  std::string next;
  testbed::view_state(kLibrary, [&](const json& state) {
    const json* volume = find_volume(state, volume_name);
    if (volume == nullptr) {
      result = JRH_NOT_SCANNED;
      return;
    }
    if (const int64_t scan = volume_scan(*volume); scan != 0) {
      result = static_cast<int32_t>(scan);
      return;
    }
    int64_t per_call = kDefaultPerCall;
    if (auto p = state.find("perCall"); p != state.end() && p->is_number_integer()) per_call = p->get<int64_t>();
    if (per_call < 1) per_call = 1;
    static const json kNone = json::array();
    auto listed_it = volume->find("junctions");
    const json& listed = listed_it != volume->end() && listed_it->is_array() ? *listed_it : kNone;
    uint64_t generated = 0, seed = 0;
    if (auto g = volume->find("generate"); g != volume->end() && g->is_object()) {
      generated = g->value("count", uint64_t{0});
      seed = g->value("seed", uint64_t{0});
    }
    const std::optional<std::string> context = text_field(state, "managementContext");
    const uint64_t total = listed.size() + generated;
    const uint64_t begin = std::min(*from, total);
    const uint64_t end = std::min<uint64_t>(total, begin + static_cast<uint64_t>(per_call));
    const bool repeat = state.value("repeatContinuation", false);
    next = repeat ? std::string(continuation) : end == total ? JRH_LIST_DONE : kCursorPrefix + std::to_string(end);
    if (end == begin) return;
    auto* array = static_cast<jrh_junction_record*>(calloc(end - begin, sizeof(jrh_junction_record)));
    if (array == nullptr) {
      result = kNoMemory;
      return;
    }
    for (uint64_t i = begin; i < end; ++i) {
      const Fields f = i < listed.size() ? listed_fields(listed[i]) : generated_fields(seed, i - listed.size(), context);
      if (!fill(array[i - begin], volume_name, f)) {
        for (uint64_t k = begin; k <= i; ++k) free_record(array[k - begin]);
        free(array);
        result = kNoMemory;
        return;
      }
    }
    *records = array;
    *count = static_cast<int32_t>(end - begin);
  });
  if (result != 0) return result;
  memcpy(continuation, next.c_str(), next.size() + 1);
  args["count"] = *count;
  args["next"] = next;
  return 0;
}

int32_t start_scan(const char* volume_name, jrh_junction_record** records, int32_t* count) {
  if (records != nullptr) *records = nullptr;
  if (count != nullptr) *count = 0;
  int32_t result = 0;
  testbed::with_state(kLibrary, [&](json& state) {
    json* volume = find_volume(state, volume_name);
    if (volume == nullptr) {
      result = kInvalidPath;
      return;
    }
    auto after = volume->find("afterScan");
    (*volume)["scan"] = after != volume->end() && after->is_number_integer() ? after->get<int64_t>()
                                                                             : int64_t{JRH_SCAN_IN_PROGRESS};
  });
  return result;
}

}  // namespace

extern "C" {

TESTBED_EXPORT int32_t JRH_GetMCInfo(jrh_mc_record* record) {
  testbed::Call call(kLibrary, "JRH_GetMCInfo", json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  if (record == nullptr) return call.finish(kInvalidParameter);
  std::optional<std::string> name;
  testbed::view_state(kLibrary, [&](const json& state) { name = text_field(state, "managementContext"); });
  if (!name) return call.finish(JRH_NO_MANAGEMENT_CONTEXT);
  memset(record, 0, sizeof *record);
  memcpy(record->name, name->data(), std::min(name->size(), sizeof record->name - 1));
  return call.finish(0);
}

TESTBED_EXPORT int32_t JRH_CreateJunction(const char* source, const char* target, const char* target_type,
                                          int32_t mode) {
  return create_or_change("JRH_CreateJunction", true, source, target, target_type, mode);
}

TESTBED_EXPORT int32_t JRH_ChangeJunctionTarget(const char* source, const char* target, const char* target_type,
                                                int32_t mode) {
  return create_or_change("JRH_ChangeJunctionTarget", false, source, target, target_type, mode);
}

TESTBED_EXPORT int32_t JRH_DeleteJunction(const char* source) {
  testbed::Call call(kLibrary, "JRH_DeleteJunction", {{"source", arg(source)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!readable(source)) return call.finish(kInvalidParameter);
  auto path = parse_source(source);
  if (!path) return call.finish(kInvalidPathFormat);
  int32_t result = kNoJunction;
  testbed::with_state(kLibrary, [&](json& state) {
    json* volume = find_volume(state, path->volume);
    if (volume == nullptr) return;
    json& list = junctions_of(*volume);
    const long at = find_junction(list, path->directory, path->name);
    if (at < 0) return;
    list.erase(list.begin() + at);
    result = 0;
  });
  return call.finish(result);
}

TESTBED_EXPORT int32_t JRH_RenameJunction(const char* source, const char* new_name) {
  testbed::Call call(kLibrary, "JRH_RenameJunction", {{"source", arg(source)}, {"newName", arg(new_name)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!readable(source) || !readable(new_name)) return call.finish(kInvalidParameter);
  auto path = parse_source(source);
  if (!path || *new_name == '\0' || strchr(new_name, '/') != nullptr) return call.finish(kInvalidPathFormat);
  int32_t result = kNoJunction;
  testbed::with_state(kLibrary, [&](json& state) {
    json* volume = find_volume(state, path->volume);
    if (volume == nullptr) return;
    json& list = junctions_of(*volume);
    const long at = find_junction(list, path->directory, path->name);
    if (at < 0) return;
    if (find_junction(list, path->directory, new_name) >= 0) {
      result = kExists;
      return;
    }
    list[at]["name"] = new_name;
    list[at]["modified"] = now_text(state);
    result = 0;
  });
  return call.finish(result);
}

TESTBED_EXPORT int32_t JRH_GetJunctionScanInfo(const char* volume_name) {
  testbed::Call call(kLibrary, "JRH_GetJunctionScanInfo", {{"volume", arg(volume_name)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!readable(volume_name)) return call.finish(kInvalidParameter);
  int32_t result = JRH_NOT_SCANNED;
  testbed::view_state(kLibrary, [&](const json& state) {
    if (const json* volume = find_volume(state, volume_name)) result = static_cast<int32_t>(volume_scan(*volume));
  });
  return call.finish(result);
}

TESTBED_EXPORT int32_t JRH_ListOrScanJunction(const char* volume_name, int32_t mode, jrh_junction_record** records,
                                              int32_t* count, char* continuation) {
  json args = {{"volume", arg(volume_name)}, {"mode", mode}, {"continuation", nullptr}};
  if (continuation != nullptr && strnlen(continuation, JRH_CONTINUATION_SIZE) < JRH_CONTINUATION_SIZE)
    args["continuation"] = arg(continuation);
  testbed::Call call(kLibrary, "JRH_ListOrScanJunction", args);
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!readable(volume_name)) return call.finish(kInvalidParameter);
  if (mode == JRH_SCAN) return call.finish(start_scan(volume_name, records, count));
  if (mode != JRH_LIST) return call.finish(kInvalidParameter);
  const int32_t result = list_part(volume_name, records, count, continuation, args);
  call.set_args(std::move(args));
  return call.finish(result);
}

}  // extern "C"
