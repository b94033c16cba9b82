// The cluster SDK stand-in's event log. State (state/qlmsdk.json, beside
// the rest):
//   "events": [{"time": 1765000000, "severity": "error" | "warning" | "normal",
//               "type": "failed" | "comatose" | "quorum-wait" | "running",
//               "node": "vra-node2", "resource": "POOL1_SERVER",
//               "description": "Comatose on vra-node2 ..."}, ...]
//       events as listed; "node", "resource" and "description" may be left
//       out, and a severity or type outside the lists carries no bit.
//   "eventStore": {"count": 100000, "seed": 7, "start": 1760000000, "step": 60}
//       count generated events after the listed ones. Event i is computed
//       from i and the seed alone ("start", default 1760000000, plus i times
//       "step", default 60 seconds; severity, type, node and resource picked
//       by a hash of seed and i), so that a store of any size costs nothing
//       until it is read. The nodes are those of "nodes" (vra-node1 to
//       vra-node3 without any), the resources those of "resources"
//       (POOL1_SERVER without any). The wordings (kWordings) name a node in
//       the description only, in the node field as well, or nowhere.
// Served:
//   QLM_GetEventLogs: the caller's filter (QLM_EVENT_FILTER_SIZE bytes) is
//     decoded without reading past it: the node, resource and word lists
//     walked by their counts within variable_in_use, the start and end
//     fields as "%Y%m%d%H%M%S" texts (an empty one: no bound), the cookie.
//     An event matches when its severity bit is among the filter's
//     severities (no severity bit: any), its type likewise, its node (the
//     node field, or when it has none the node its description names after
//     "Running on ", "Loading on ", "Unloading on ", "Offline on ",
//     "Unassigned on ", "Comatose on ", "YQR Sync on " or inside "Node '...'")
//     is one of the node names, its resource one of the resource names,
//     every word occurs in its description, and its time, as local time
//     (localtime_r) in the same form, lies within start and end, both
//     included. Lists left empty filter nothing. The store is walked in
//     order from the cookie's place (the start without a cookie): the first
//     ignore_count matching events are skipped, then at most return_count
//     (0: all) are returned. The answer's cookie ("next:" and a store index)
//     names the place after the last event examined, so that sending it back
//     continues there. The answer is malloc'd, exactly its size: the head,
//     then each entry's 40-byte head and its texts (node, resource,
//     description, those present, each with its NUL), unaligned.
//     Journal args: {"pid", "filter"}, "filter" holding the filter as
//     decoded on every call, under "bits", "ignoreCount", "returnCount",
//     "cookie", "nodes", "resources", "words", "start", "end" (what could
//     be read of a refused one; null without a filter).
// Results (codes.h), nothing returned on a refusal: kInvalidArgument (22) a
// null filter or out-pointer, a cookie that is not one of ours; kInvalidPage
// (23) a filter whose variable_in_use passes its variable area, whose list
// cannot be walked within it (an entry shorter than its head and a NUL, an
// entry that passes the bytes in use, a text without its NUL), or whose
// start or end is neither empty nor 14 digits; kNoMemory (12).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "platform/qlmsdk.h"
#include "sections.h"
#include "state.h"
#include "testbed.h"

using namespace qlmsdk_standin;

namespace {

using testbed::json;

constexpr size_t kFilterArea = QLM_EVENT_FILTER_SIZE - QLM_EVENT_FILTER_VARIABLE_AREA;
constexpr const char kCookiePrefix[] = "next:";
constexpr int64_t kDefaultStart = 1760000000;
constexpr int64_t kDefaultStep = 60;

constexpr Named kSeverities[] = {{QLM_EVENT_ERROR, "error"}, {QLM_EVENT_WARNING, "warning"}, {QLM_EVENT_NORMAL, "normal"}};
constexpr Named kEventTypes[] = {
    {QLM_EVENT_FAILED, "failed"}, {QLM_EVENT_COMATOSE, "comatose"}, {QLM_EVENT_QUORUM_WAIT, "quorum-wait"}, {QLM_EVENT_RUNNING, "running"}};

// What names a node in a description, in the order they are looked for;
// the name runs to the next blank, or to the quote after "Node '".
constexpr const char* kNodePatterns[] = {"Running on ",    "Loading on ",  "Unloading on ", "Offline on ",
                                         "Unassigned on ", "Comatose on ", "YQR Sync on ",  "Node '"};

// The generated events' wordings: %N stands for the node, %R for the
// resource. with_node / with_resource: the event names them in its fields.
struct Wording {
  uint32_t severity;
  uint32_t type;
  bool with_node;
  bool with_resource;
  const char* text;
};
constexpr Wording kWordings[] = {
    {QLM_EVENT_NORMAL, QLM_EVENT_RUNNING, true, true, "Running on %N since the load script of %R completed"},
    {QLM_EVENT_NORMAL, QLM_EVENT_RUNNING, false, true, "Running on %N after the failover of %R"},
    {QLM_EVENT_WARNING, QLM_EVENT_QUORUM_WAIT, false, false, "Node '%N' left the cluster"},
    {QLM_EVENT_NORMAL, QLM_EVENT_RUNNING, false, false, "Node '%N' joined the cluster"},
    {QLM_EVENT_ERROR, QLM_EVENT_COMATOSE, true, true, "Comatose on %N after the monitor script of %R failed 3 times"},
    {QLM_EVENT_ERROR, QLM_EVENT_FAILED, false, true, "The load script of %R failed with exit code 1"},
    {QLM_EVENT_WARNING, QLM_EVENT_QUORUM_WAIT, false, false, "The cluster waits for quorum: 1 of 2 members joined"},
    {QLM_EVENT_ERROR, QLM_EVENT_FAILED, true, false, "Offline on %N: the node was fenced"},
};

struct Event {
  int64_t time = 0;
  uint32_t severity = 0;
  uint32_t type = 0;
  bool has_node = false, has_resource = false, has_description = false;
  std::string node, resource, description;
};

// ---- The store ------------------------------------------------------------

uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The listed events and what the generated ones are computed from, copied
// out of the state so that the walk runs without its lock.
class Store {
 public:
  Store() = default;
  explicit Store(const json& state) {
    if (const json& list = at(state, "events"); list.is_array())
      for (const json& e : list) listed_.push_back(listed(e));
    const json& generated = at(state, "eventStore");
    count_ = number(generated, "count");
    seed_ = number(generated, "seed");
    start_ = at(generated, "start").is_number_integer() ? at(generated, "start").get<int64_t>() : kDefaultStart;
    step_ = at(generated, "step").is_number_integer() ? at(generated, "step").get<int64_t>() : kDefaultStep;
    if (count_ == 0) return;
    if (const json& nodes = at(state, "nodes"); nodes.is_array())
      for (const json& n : nodes)
        if (!text(n, "name").empty()) nodes_.emplace_back(text(n, "name"));
    if (nodes_.empty()) nodes_ = {"vra-node1", "vra-node2", "vra-node3"};
    if (const json& resources = at(state, "resources"); resources.is_array())
      for (const json& r : resources)
        if (!resource_name(r).empty()) resources_.emplace_back(resource_name(r));
    if (resources_.empty()) resources_ = {"POOL1_SERVER"};
  }

  uint64_t size() const { return listed_.size() + count_; }

  // Event i without its description when it is generated (describe()
  // writes that): the walk needs the description only for some filters.
  void get(uint64_t i, Event& e, const Wording*& wording) const {
    wording = nullptr;
    if (i < listed_.size()) {
      e = listed_[i];
      return;
    }
    const uint64_t g = i - listed_.size();
    const uint64_t h = mix(seed_ * 0x2545F4914F6CDD1Dull + g);
    wording = &kWordings[h % std::size(kWordings)];
    e.time = start_ + static_cast<int64_t>(g) * step_;
    e.severity = wording->severity;
    e.type = wording->type;
    e.node = nodes_[(h >> 16) % nodes_.size()];
    e.resource = resources_[(h >> 32) % resources_.size()];
    e.has_node = wording->with_node;
    e.has_resource = wording->with_resource;
    e.has_description = true;
    e.description.clear();
  }

  static void describe(Event& e, const Wording* wording) {
    if (wording == nullptr || !e.description.empty()) return;
    for (const char* p = wording->text; *p != '\0'; ++p) {
      if (p[0] == '%' && (p[1] == 'N' || p[1] == 'R')) {
        e.description += p[1] == 'N' ? e.node : e.resource;
        ++p;
      } else {
        e.description += *p;
      }
    }
  }

 private:
  static Event listed(const json& o) {
    Event e;
    const json& t = at(o, "time");
    e.time = t.is_number_integer() ? t.get<int64_t>() : 0;
    e.severity = static_cast<uint32_t>(value_of(kSeverities, text(o, "severity")));
    e.type = static_cast<uint32_t>(value_of(kEventTypes, text(o, "type")));
    e.has_node = at(o, "node").is_string();
    e.has_resource = at(o, "resource").is_string();
    e.has_description = at(o, "description").is_string();
    e.node = text(o, "node");
    e.resource = text(o, "resource");
    e.description = text(o, "description");
    return e;
  }

  std::vector<Event> listed_;
  uint64_t count_ = 0, seed_ = 0;
  int64_t start_ = kDefaultStart, step_ = kDefaultStep;
  std::vector<std::string> nodes_, resources_;
};

// ---- The filter -----------------------------------------------------------

struct Filter {
  uint32_t bits = 0;
  uint64_t ignore = 0, limit = 0, from = 0;
  std::vector<std::string> nodes, resources, words;
  std::string start, end;
};

bool is_time_text(const std::string& t) {
  if (t.empty()) return true;
  if (t.size() != 14) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

std::vector<std::string> strings(const json& list) {
  std::vector<std::string> out;
  for (const json& s : list) out.emplace_back(text(s));
  return out;
}

// Decodes the caller's filter into f and the journal's keys: 0, or
// kInvalidPage / kInvalidArgument with what could be read.
int32_t decode(const qlm_event_filter_record& rec, Filter& f, json& out) {
  const std::string cookie = field(rec.cookie);
  f.bits = rec.bits;
  f.ignore = rec.ignore_count;
  f.limit = rec.return_count;
  f.start = field(rec.start);
  f.end = field(rec.end);
  out = {{"bits", rec.bits},        {"ignoreCount", rec.ignore_count}, {"returnCount", rec.return_count},
         {"cookie", cookie},        {"nodes", json::array()},          {"resources", json::array()},
         {"words", json::array()},  {"start", f.start},                {"end", f.end}};
  int32_t result = 0;
  const size_t in_use = rec.variable_in_use;
  if (in_use > kFilterArea) {
    result = kInvalidPage;
  } else {
    const uint8_t* area = reinterpret_cast<const uint8_t*>(&rec) + QLM_EVENT_FILTER_VARIABLE_AREA;
    if (!read_nodes(area, in_use, rec.node_count, rec.node_offset, out["nodes"])) result = kInvalidPage;
    if (!read_nodes(area, in_use, rec.resource_count, rec.resource_offset, out["resources"])) result = kInvalidPage;
    if (!read_nodes(area, in_use, rec.word_count, rec.word_offset, out["words"])) result = kInvalidPage;
  }
  f.nodes = strings(out["nodes"]);
  f.resources = strings(out["resources"]);
  f.words = strings(out["words"]);
  if (!is_time_text(f.start) || !is_time_text(f.end)) result = kInvalidPage;
  if (result != 0) return result;
  if (!cookie.empty()) {
    const size_t prefix = sizeof kCookiePrefix - 1;
    if (cookie.compare(0, prefix, kCookiePrefix) != 0 || cookie.size() == prefix || cookie.size() > prefix + 19)
      return kInvalidArgument;
    for (size_t i = prefix; i < cookie.size(); ++i) {
      if (cookie[i] < '0' || cookie[i] > '9') return kInvalidArgument;
      f.from = f.from * 10 + static_cast<uint64_t>(cookie[i] - '0');
    }
  }
  return 0;
}

// The node a description names, or "".
std::string_view described_node(std::string_view d) {
  for (const char* pattern : kNodePatterns) {
    const size_t at = d.find(pattern);
    if (at == std::string_view::npos) continue;
    const std::string_view rest = d.substr(at + strlen(pattern));
    const bool quoted = pattern[strlen(pattern) - 1] == '\'';
    return rest.substr(0, rest.find(quoted ? '\'' : ' '));
  }
  return {};
}

bool among(const std::vector<std::string>& list, std::string_view value) {
  for (const std::string& s : list)
    if (s == value) return true;
  return false;
}

// The 14 digits of t's local time ("%Y%m%d%H%M%S"). localtime_r gives the
// offset from UTC; it is kept for the day that follows when the day's end
// has the same offset (zones change their offset at most twice a year), so
// that a walk through a long store converts most times by arithmetic.
class LocalTime {
 public:
  void text(int64_t t, char (&out)[15]) {
    if (!(t >= from_ && t < to_)) {
      const int64_t offset = offset_at(t);
      from_ = t;
      to_ = offset_at(t + kDay) == offset ? t + kDay : t + 1;
      offset_ = offset;
    }
    write(t + offset_, out);
  }

 private:
  static constexpr int64_t kDay = 86400;

  static int64_t offset_at(int64_t t) {
    const time_t seconds = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&seconds, &tm);
    return tm.tm_gmtoff;
  }

  // The civil date and time of seconds since the epoch (days to y/m/d as
  // in the proleptic Gregorian calendar).
  static void write(int64_t local, char (&out)[15]) {
    int64_t days = local >= 0 ? local / kDay : (local - kDay + 1) / kDay;
    const int64_t secs = local - days * kDay;
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2);
    if (year < 0 || year > 9999) {
      out[0] = '\0';
      return;
    }
    const int64_t fields[] = {year / 100, year % 100, month, day, secs / 3600, secs / 60 % 60, secs % 60};
    for (size_t i = 0; i < std::size(fields); ++i) {
      out[2 * i] = static_cast<char>('0' + fields[i] / 10);
      out[2 * i + 1] = static_cast<char>('0' + fields[i] % 10);
    }
    out[14] = '\0';
  }

  int64_t from_ = 0, to_ = 0, offset_ = 0;
};

bool matches(const Filter& f, Event& e, const Wording* wording, LocalTime& local) {
  const uint32_t severities = f.bits & (QLM_EVENT_ERROR | QLM_EVENT_WARNING | QLM_EVENT_NORMAL);
  const uint32_t types = f.bits & (QLM_EVENT_FAILED | QLM_EVENT_COMATOSE | QLM_EVENT_QUORUM_WAIT | QLM_EVENT_RUNNING);
  if (severities != 0 && (e.severity & severities) == 0) return false;
  if (types != 0 && (e.type & types) == 0) return false;
  if (!f.start.empty() || !f.end.empty()) {
    char t[15];
    local.text(e.time, t);
    if (!f.start.empty() && f.start.compare(t) > 0) return false;
    if (!f.end.empty() && f.end.compare(t) < 0) return false;
  }
  if (!f.resources.empty() && (!e.has_resource || !among(f.resources, e.resource))) return false;
  if (!f.nodes.empty() || !f.words.empty()) Store::describe(e, wording);
  if (!f.nodes.empty() && !among(f.nodes, e.has_node ? std::string_view(e.node) : described_node(e.description))) return false;
  for (const std::string& word : f.words)
    if (e.description.find(word) == std::string::npos) return false;
  return true;
}

// ---- The answer -----------------------------------------------------------

void append_entry(std::string& bytes, const Event& e) {
  qlm_event_log_entry head{};
  std::string texts;
  head.severity = static_cast<uint8_t>(e.severity);
  head.time_stamp = e.time;
  if (e.has_node) {
    head.has_node = 1;
    head.node_offset = static_cast<uint32_t>(texts.size());
    texts.append(e.node).push_back('\0');
  }
  if (e.has_resource) {
    head.has_resource = 1;
    head.resource_offset = static_cast<uint32_t>(texts.size());
    texts.append(e.resource).push_back('\0');
  }
  if (e.has_description) {
    head.has_description = 1;
    head.description_offset = static_cast<uint32_t>(texts.size());
    texts.append(e.description).push_back('\0');
  }
  head.text_length = static_cast<uint32_t>(texts.size());
  bytes.append(reinterpret_cast<const char*>(&head), sizeof head);
  bytes += texts;
}

// Walks the store from f.from and writes the answer into bytes.
void walk(const Store& store, const Filter& f, std::string& bytes) {
  qlm_event_log_record head{};
  bytes.assign(sizeof head, '\0');
  uint64_t skipped = 0, returned = 0, i = f.from;
  Event e;
  const Wording* wording = nullptr;
  LocalTime local;
  for (; i < store.size(); ++i) {
    if (f.limit != 0 && returned == f.limit) break;
    store.get(i, e, wording);
    if (!matches(f, e, wording, local)) continue;
    if (skipped < f.ignore) {
      ++skipped;
      continue;
    }
    Store::describe(e, wording);
    append_entry(bytes, e);
    ++returned;
  }
  head.count = static_cast<uint32_t>(returned);
  snprintf(head.cookie, sizeof head.cookie, "%s%llu", kCookiePrefix, static_cast<unsigned long long>(i));
  memcpy(bytes.data(), &head, sizeof head);
}

}  // namespace

// The filter is decoded before an injected fault applies, so that the
// journal shows what the caller asked for either way.
extern "C" TESTBED_EXPORT int32_t QLM_GetEventLogs(int32_t* pid, qlm_event_filter_record* filter, qlm_event_log_record** logs) {
  const int32_t caller = pid ? *pid : 0;
  testbed::Call call(kLibrary, "QLM_GetEventLogs", {{"pid", caller}, {"filter", nullptr}});
  Filter f;
  json decoded;
  const int32_t readable = filter ? decode(*filter, f, decoded) : kInvalidArgument;
  call.set_args({{"pid", caller}, {"filter", decoded}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (filter == nullptr || logs == nullptr) return call.finish(kInvalidArgument);
  if (readable != 0) return call.finish(readable);
  Store store;
  testbed::view_state(kLibrary, [&](const json& state) { store = Store(state); });
  std::string bytes;
  walk(store, f, bytes);
  void* out = malloc(bytes.size());
  if (out == nullptr) return call.finish(kNoMemory);
  memcpy(out, bytes.data(), bytes.size());
  *logs = static_cast<qlm_event_log_record*>(out);
  return call.finish(0);
}
