// The cluster SDK stand-in's cluster configuration. State (state/qlmsdk.json,
// beside "node", "resources" and "pools"):
//   "cluster": {
//     "name": "VRA-CLUSTER", "address": "192.0.2.100", "port": 7023,
//     "masterNode": {"name": "vra-node1", "address": "192.0.2.11"},
//     "memberNodes": 3, "nodesJoined": 3, "maxSlots": 32, "epoch": 12, "running": true,
//     "quorum": {"timeout": 300, "members": 2},
//     "notifications": {"emails": ["admin@example.com"], "messagesType": "critical" | "verbose",
//                       "xmlMessages": false},
//     "priorities": ["POOL1_SERVER"],
//     "protocol": {"heartbeat": 1, "tolerance": 8, "masterWatchdog": 1, "slaveWatchdog": 8,
//                  "maxRetransmits": 30},
//     "rmeGroups": {"POOL1_SERVER": ["Group-A", "Group-C"]}}
// Served:
//   QLM_GetBasicClusterConfiguration: a malloc'd basic record; the resources
//     count is the length of the state's "resources", the state 1 (running)
//     or 2.
//   QLM_GetClusterConfigurationByType: a malloc'd page of one system page,
//     zero-filled, holding the fields and the list of one type: policies
//     (name, address, port, e-mails, messages type 1 critical or 2, XML
//     messages 1 enabled or 2, quorum, member nodes, max slots; the joined
//     nodes stay 0), priorities, protocol (the five timers) or RME groups.
//   QLM_NumNodesJoined: "nodesJoined".
//   QLM_SetClusterConfigurationByType: the caller's page is one system page.
//     It is decoded without reading past the page or its bytes in use, then
//     exactly the fields whose mask bits are set are applied: an e-mail or
//     priority list replaces the state's, an RME group entry sets its
//     resource's groups ([] for an entry without bits). Mask 0 changes
//     nothing. Journal args: {"pid", "mask", "fields"}, "fields" holding the
//     masked fields as decoded, under "address" (dotted), "port",
//     "quorumTimeout", "quorumMembers", "emails", "messagesType" ("critical",
//     "verbose"), "xmlMessages" ("enabled", "disabled"), "priorities",
//     "heartbeat", "tolerance", "masterWatchdog", "slaveWatchdog",
//     "maxRetransmits", "rmeGroups" ({name: [groups A to D]}); a refused page
//     journals what could be read.
// Results (codes.h): kNotFound (5) a state without "cluster"; kNoMemory (12);
// kInvalidType (21) a type other than the four; kInvalidArgument (22) a null
// out-pointer or page; kNoRoom (28) a list of the state that does not fit
// the page or holds over 255 entries; kInvalidPage (23) a page refused, state
// unchanged: mask bits outside the known ones, both messages bits, both XML
// bits, bytes in use that pass the page (whatever the mask), or a masked list
// that cannot be walked within the bytes in use (an entry shorter than its
// head and a NUL, an entry that passes the bytes in use, a text without its
// NUL inside its entry).
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "codes.h"
#include "state.h"
#include "platform/qlmsdk.h"
#include "testbed.h"

using namespace qlmsdk_standin;

namespace {

using testbed::json;
using Page = qlm_cluster_config_page;

constexpr uint8_t kMessagesVerbose = 2;
constexpr uint8_t kXmlMessagesDisabled = 2;
constexpr uint32_t kMaintenance = 2;

size_t page_size() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<size_t>(size) : 4096;
}

// ---- Reading the state ----------------------------------------------------

// Runs fill on the state's "cluster" (kNotFound when there is none).
template <class Fill>
int32_t view_cluster(Fill fill) {
  int32_t result = kNotFound;
  testbed::view_state(kLibrary, [&](const json& state) {
    if (const json& cluster = at(state, "cluster"); cluster.is_object()) result = fill(state, cluster);
  });
  return result;
}

// ---- Writing a page -------------------------------------------------------

// Appends the entries of the variable area as the SDK lays them out, and
// records the bytes in use when it goes.
class PageWriter {
 public:
  PageWriter(Page* page, size_t size)
      : page_(page), area_(reinterpret_cast<uint8_t*>(page) + QLM_PAGE_VARIABLE_AREA), room_(size - QLM_PAGE_VARIABLE_AREA) {}
  ~PageWriter() { page_->variable_in_use = static_cast<uint32_t>(used_); }

  // A list of e-mail or priority entries, one per text of list.
  bool texts(const json& list, uint8_t& count, uint16_t& offset) {
    const size_t n = list.is_array() ? list.size() : 0;
    if (!start(n, count, offset)) return false;
    for (const json& item : list)
      if (!append(QLM_TEXT_ENTRY_HEAD, 0, text(item))) return false;
    return true;
  }

  // The RME group entries of {name: [group names]}.
  bool groups(const json& groups, uint8_t& count, uint16_t& offset) {
    const size_t n = groups.is_object() ? groups.size() : 0;
    if (!start(n, count, offset)) return false;
    for (const auto& [name, list] : groups.items()) {
      if (!append(QLM_RME_GROUP_ENTRY_HEAD, rme_group_bits(list), name)) return false;
    }
    return true;
  }

 private:
  bool start(size_t n, uint8_t& count, uint16_t& offset) {
    if (n > UINT8_MAX) return false;
    count = static_cast<uint8_t>(n);
    if (n > 0) offset = static_cast<uint16_t>(used_);
    return true;
  }

  bool append(size_t head, uint8_t bits, std::string_view value) {
    const size_t length = head + value.size() + 1;
    if (length > UINT16_MAX || length > room_ - used_) return false;
    uint8_t* entry = area_ + used_;
    const uint16_t length16 = static_cast<uint16_t>(length);
    memcpy(entry, &length16, sizeof length16);
    if (head == QLM_RME_GROUP_ENTRY_HEAD) entry[2] = bits;
    memcpy(entry + head, value.data(), value.size());  // the NUL: the page is zero-filled
    used_ += length;
    return true;
  }

  Page* page_;
  uint8_t* area_;
  size_t room_;
  size_t used_ = 0;
};

int32_t fill_policies(const json& c, Page& p, PageWriter& w) {
  put(p.name, text(c, "name"));
  p.address = ipv4(text(c, "address"));
  p.port = static_cast<uint16_t>(number(c, "port"));
  const json& quorum = at(c, "quorum");
  p.quorum_timeout = static_cast<uint16_t>(number(quorum, "timeout"));
  p.quorum_members = static_cast<uint8_t>(number(quorum, "members"));
  const json& notifications = at(c, "notifications");
  p.messages_type = text(notifications, "messagesType") == "critical" ? QLM_MESSAGES_CRITICAL : kMessagesVerbose;
  p.xml_messages = at(notifications, "xmlMessages") == true ? QLM_XML_MESSAGES_ENABLED : kXmlMessagesDisabled;
  p.member_nodes = static_cast<uint8_t>(number(c, "memberNodes"));
  p.max_slots = static_cast<uint8_t>(number(c, "maxSlots"));
  return w.texts(at(notifications, "emails"), p.email_count, p.email_offset) ? 0 : kNoRoom;
}

int32_t fill_priorities(const json& c, Page& p, PageWriter& w) {
  return w.texts(at(c, "priorities"), p.priority_count, p.priority_offset) ? 0 : kNoRoom;
}

int32_t fill_protocol(const json& c, Page& p, PageWriter&) {
  const json& protocol = at(c, "protocol");
  p.heartbeat = static_cast<uint16_t>(number(protocol, "heartbeat"));
  p.tolerance = static_cast<uint16_t>(number(protocol, "tolerance"));
  p.master_watchdog = static_cast<uint16_t>(number(protocol, "masterWatchdog"));
  p.slave_watchdog = static_cast<uint16_t>(number(protocol, "slaveWatchdog"));
  p.max_retransmits = static_cast<uint16_t>(number(protocol, "maxRetransmits"));
  return 0;
}

int32_t fill_rme_groups(const json& c, Page& p, PageWriter& w) {
  return w.groups(at(c, "rmeGroups"), p.rme_group_count, p.rme_group_offset) ? 0 : kNoRoom;
}

struct Section {
  uint32_t type;
  int32_t (*fill)(const json& cluster, Page& page, PageWriter& writer);
};
constexpr Section kSections[] = {
    {QLM_CONFIG_POLICIES, fill_policies},
    {QLM_CONFIG_PRIORITIES, fill_priorities},
    {QLM_CONFIG_PROTOCOL, fill_protocol},
    {QLM_CONFIG_RME_GROUPS, fill_rme_groups},
};

// ---- Reading the caller's page --------------------------------------------

std::string dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// A field of the fixed part: its mask bit, its key in the journal's "fields",
// where it lives under the state's "cluster", its value as journaled, and
// its value as stored when that differs.
struct Field {
  uint32_t bit;
  const char* key;
  const char* path;
  json (*read)(const Page&);
  json (*stored)(const json&);
};
const Field kFields[] = {
    {QLM_SET_ADDRESS, "address", "/address", [](const Page& p) -> json { return dotted(p.address); }, nullptr},
    {QLM_SET_PORT, "port", "/port", [](const Page& p) -> json { return p.port; }, nullptr},
    {QLM_SET_QUORUM_TIMEOUT, "quorumTimeout", "/quorum/timeout", [](const Page& p) -> json { return p.quorum_timeout; }, nullptr},
    {QLM_SET_QUORUM_MEMBERS, "quorumMembers", "/quorum/members", [](const Page& p) -> json { return p.quorum_members; }, nullptr},
    {QLM_SET_MESSAGES_CRITICAL, "messagesType", "/notifications/messagesType", [](const Page&) -> json { return "critical"; }, nullptr},
    {QLM_SET_MESSAGES_VERBOSE, "messagesType", "/notifications/messagesType", [](const Page&) -> json { return "verbose"; }, nullptr},
    {QLM_SET_XML_MESSAGES_ENABLE, "xmlMessages", "/notifications/xmlMessages", [](const Page&) -> json { return "enabled"; },
     [](const json&) -> json { return true; }},
    {QLM_SET_XML_MESSAGES_DISABLE, "xmlMessages", "/notifications/xmlMessages", [](const Page&) -> json { return "disabled"; },
     [](const json&) -> json { return false; }},
    {QLM_SET_HEARTBEAT, "heartbeat", "/protocol/heartbeat", [](const Page& p) -> json { return p.heartbeat; }, nullptr},
    {QLM_SET_TOLERANCE, "tolerance", "/protocol/tolerance", [](const Page& p) -> json { return p.tolerance; }, nullptr},
    {QLM_SET_MASTER_WATCHDOG, "masterWatchdog", "/protocol/masterWatchdog", [](const Page& p) -> json { return p.master_watchdog; }, nullptr},
    {QLM_SET_SLAVE_WATCHDOG, "slaveWatchdog", "/protocol/slaveWatchdog", [](const Page& p) -> json { return p.slave_watchdog; }, nullptr},
    {QLM_SET_MAX_RETRANSMITS, "maxRetransmits", "/protocol/maxRetransmits", [](const Page& p) -> json { return p.max_retransmits; }, nullptr},
};

// A list of the variable area: its mask bit, its key in "fields", where it
// lives under "cluster", its entries' head, and its count and offset fields.
// An RME group list sets the groups of the resources it names; the others
// replace the state's list.
struct List {
  uint32_t bit;
  const char* key;
  const char* path;
  size_t head;
  uint8_t Page::*count;
  uint16_t Page::*offset;
};
constexpr List kLists[] = {
    {QLM_SET_EMAILS, "emails", "/notifications/emails", QLM_TEXT_ENTRY_HEAD, &Page::email_count, &Page::email_offset},
    {QLM_SET_PRIORITIES, "priorities", "/priorities", QLM_TEXT_ENTRY_HEAD, &Page::priority_count, &Page::priority_offset},
    {QLM_SET_RME_GROUPS, "rmeGroups", "/rmeGroups", QLM_RME_GROUP_ENTRY_HEAD, &Page::rme_group_count, &Page::rme_group_offset},
};

constexpr uint32_t kMessagesBits = QLM_SET_MESSAGES_CRITICAL | QLM_SET_MESSAGES_VERBOSE;
constexpr uint32_t kXmlBits = QLM_SET_XML_MESSAGES_ENABLE | QLM_SET_XML_MESSAGES_DISABLE;

constexpr uint32_t known_bits() {
  uint32_t bits = 0;
  for (const List& list : kLists) bits |= list.bit;
  return bits | QLM_SET_ADDRESS | QLM_SET_PORT | QLM_SET_QUORUM_TIMEOUT | QLM_SET_QUORUM_MEMBERS | kMessagesBits | kXmlBits |
         QLM_SET_HEARTBEAT | QLM_SET_TOLERANCE | QLM_SET_MASTER_WATCHDOG | QLM_SET_SLAVE_WATCHDOG | QLM_SET_MAX_RETRANSMITS;
}

// Walks count entries from offset within the bytes in use; false at the
// first entry that cannot be read whole. each(bits, text) sees every entry
// read.
template <class Each>
bool walk(const uint8_t* area, size_t in_use, size_t head, size_t count, size_t offset, Each each) {
  size_t at = offset;
  for (size_t i = 0; i < count; ++i) {
    if (at > in_use || in_use - at < sizeof(uint16_t)) return false;
    uint16_t length;
    memcpy(&length, area + at, sizeof length);
    if (length < head + 1 || length > in_use - at) return false;
    const char* value = reinterpret_cast<const char*>(area + at + head);
    const void* nul = memchr(value, '\0', length - head);
    if (nul == nullptr) return false;
    each(head == QLM_RME_GROUP_ENTRY_HEAD ? area[at + 2] : uint8_t{0},
         std::string_view(value, static_cast<const char*>(nul) - value));
    at += length;
  }
  return true;
}

json group_names(uint8_t bits) {
  json names = json::array();
  for (const GroupName& g : kGroups)
    if (bits & g.bit) names.push_back(g.name);
  return names;
}

// Decodes the masked fields of page into fields: 0, or kInvalidPage with
// what could be read.
int32_t decode(uint32_t mask, const Page& page, json& fields) {
  int32_t result = 0;
  uint32_t usable = mask & known_bits();
  if ((mask & kMessagesBits) == kMessagesBits) usable &= ~kMessagesBits;
  if ((mask & kXmlBits) == kXmlBits) usable &= ~kXmlBits;
  if (usable != mask) result = kInvalidPage;
  for (const Field& f : kFields)
    if (usable & f.bit) fields[f.key] = f.read(page);

  const size_t in_use = page.variable_in_use;
  if (in_use > page_size() - QLM_PAGE_VARIABLE_AREA) return kInvalidPage;
  const uint8_t* area = reinterpret_cast<const uint8_t*>(&page) + QLM_PAGE_VARIABLE_AREA;
  for (const List& list : kLists) {
    if (!(usable & list.bit)) continue;
    const bool groups = list.head == QLM_RME_GROUP_ENTRY_HEAD;
    json& value = fields[list.key] = groups ? json::object() : json::array();
    const bool whole = walk(area, in_use, list.head, page.*list.count, page.*list.offset, [&](uint8_t bits, std::string_view text) {
      if (groups)
        value[std::string(text)] = group_names(bits);
      else
        value.push_back(text);
    });
    if (!whole) result = kInvalidPage;
  }
  return result;
}

// Applies the decoded fields to the state's cluster.
int32_t apply_fields(uint32_t mask, const json& fields) {
  if (mask == 0) return view_cluster([](const json&, const json&) { return 0; });
  int32_t result = kNotFound;
  testbed::with_state(kLibrary, [&](json& state) {
    auto cluster = state.find("cluster");
    if (cluster == state.end() || !cluster->is_object()) return;
    for (const Field& f : kFields)
      if (mask & f.bit) (*cluster)[json::json_pointer(f.path)] = f.stored ? f.stored(fields[f.key]) : fields[f.key];
    for (const List& list : kLists) {
      if (!(mask & list.bit)) continue;
      json& target = (*cluster)[json::json_pointer(list.path)];
      if (list.head == QLM_RME_GROUP_ENTRY_HEAD) {
        if (!target.is_object()) target = json::object();
        target.update(fields[list.key]);
      } else {
        target = fields[list.key];
      }
    }
    result = 0;
  });
  return result;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t QLM_GetBasicClusterConfiguration(int32_t* pid, qlm_basic_config_record** record) {
  testbed::Call call(kLibrary, "QLM_GetBasicClusterConfiguration", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (record == nullptr) return call.finish(kInvalidArgument);
  auto* r = static_cast<qlm_basic_config_record*>(calloc(1, sizeof(qlm_basic_config_record)));
  if (r == nullptr) return call.finish(kNoMemory);
  const int32_t result = view_cluster([&](const json& state, const json& c) {
    put(r->name, text(c, "name"));
    const json& master = at(c, "masterNode");
    put(r->master_node_name, text(master, "name"));
    r->master_address = ipv4(text(master, "address"));
    r->member_nodes = static_cast<uint8_t>(number(c, "memberNodes"));
    r->nodes_joined = static_cast<uint8_t>(number(c, "nodesJoined"));
    const json& resources = at(state, "resources");
    const size_t count = resources.is_array() ? resources.size() : 0;
    r->resources_count = static_cast<uint8_t>(count < UINT8_MAX ? count : UINT8_MAX);
    r->epoch = static_cast<uint32_t>(number(c, "epoch"));
    r->state = at(c, "running") == true ? QLM_CLUSTER_RUNNING : kMaintenance;
    return 0;
  });
  if (result != 0) {
    free(r);
    return call.finish(result);
  }
  *record = r;
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_GetClusterConfigurationByType(int32_t* pid, uint32_t type, qlm_cluster_config_page** page) {
  testbed::Call call(kLibrary, "QLM_GetClusterConfigurationByType", {{"pid", pid ? *pid : 0}, {"type", type}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (page == nullptr) return call.finish(kInvalidArgument);
  const Section* section = nullptr;
  for (const Section& s : kSections)
    if (s.type == type) section = &s;
  if (section == nullptr) return call.finish(kInvalidType);
  const size_t size = page_size();
  auto* p = static_cast<Page*>(calloc(1, size));
  if (p == nullptr) return call.finish(kNoMemory);
  const int32_t result = view_cluster([&](const json&, const json& c) {
    PageWriter writer(p, size);
    return section->fill(c, *p, writer);
  });
  if (result != 0) {
    free(p);
    return call.finish(result);
  }
  *page = p;
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_NumNodesJoined(int32_t* pid, uint8_t* joined) {
  testbed::Call call(kLibrary, "QLM_NumNodesJoined", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (joined == nullptr) return call.finish(kInvalidArgument);
  return call.finish(view_cluster([&](const json&, const json& c) {
    *joined = static_cast<uint8_t>(number(c, "nodesJoined"));
    return 0;
  }));
}

// The page is decoded before an injected fault applies, so that the journal
// shows what the caller asked for either way.
extern "C" TESTBED_EXPORT int32_t QLM_SetClusterConfigurationByType(int32_t* pid, uint32_t mask, qlm_cluster_config_page* page) {
  const int32_t caller = pid ? *pid : 0;
  testbed::Call call(kLibrary, "QLM_SetClusterConfigurationByType", {{"pid", caller}, {"mask", mask}});
  json fields = json::object();
  const int32_t decoded = page ? decode(mask, *page, fields) : kInvalidArgument;
  call.set_args({{"pid", caller}, {"mask", mask}, {"fields", fields}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (decoded != 0) return call.finish(decoded);
  return call.finish(apply_fields(mask, fields));
}
