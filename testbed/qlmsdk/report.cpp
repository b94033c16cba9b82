// The cluster SDK stand-in's member nodes with their status, the resource
// templates, the repair and the cluster report. State (state/qlmsdk.json,
// beside "node", "resources", "pools" and "cluster"):
//   "nodes": [{"slot": 0, "number": 1, "name": "vra-node1", "address": "192.0.2.11",
//              "fqdn": "vra-node1.example.com", "status": "running" | "down" | ...}, ...]
//       the node slots of resources.cpp, with the status text and the fully
//       qualified name that the node list and the report show.
//   "nodeListCount": 255      optional: the count that the node list writes
//                             instead of the nodes' number (its entries stay)
//   "templates": [{"name": "AV_TEMPLATE", "type": "template", "created": 1764000000,
//                  "modified": 1764500000}, ...]
//   "repairs": 2              the repairs made so far (QLM_AutoRepairCluster)
// Served:
//   QLM_ListNodesAndGetStatusFromSBD: the caller's area zeroed, then one
//     entry per node of the slots (slot 0 to 31), in the order of "nodes":
//     number, name, address text and status text, each cut to its field;
//     the count is their number, or "nodeListCount" when the state has one.
//   QLM_ListTemplates: the count and a malloc'd array of the templates
//     (texts cut to their fields; room for one record when there are none).
//   QLM_AutoRepairCluster: adds 1 to "repairs".
//   QLM_RunReport: a malloc'd record of exactly the bytes it needs: the
//     fixed part from "cluster" (name, address text, port, quorum, e-mail
//     count, messages type 1 critical or 2, XML messages 1 enabled or 2, the
//     five timers, epoch), the node count and the resource count; then, from
//     QLM_REPORT_VARIABLE_AREA, the e-mail entries (a 32-bit length, text
//     length + 5, then the text and its NUL), the node entries (number,
//     name, "fqdn", address text, "status"), the resource entries (every
//     section of the resource's configuration as
//     QLM_GetResourceConfigurationByType fills it, its offsets counting from
//     the variable area; the state's name as status text, the node it runs
//     on, its bits of the cluster's "rmeGroups", "lives", "upSince"), and
//     after the last resource entry the resources' preferred and unassigned
//     node entries and scripts. Entries are unaligned.
//   Journal args: {"pid"}.
// Results (codes.h): kInvalidArgument (22) a null pointer; kNotFound (5) a
// report of a state without "cluster"; kNoRoom (28) a report with over 255
// e-mails or resources, or a resource with over 255 nodes in a node list;
// kNoMemory (12).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codes.h"
#include "platform/qlmsdk.h"
#include "sections.h"
#include "state.h"
#include "testbed.h"

using namespace qlmsdk_standin;

namespace {

using testbed::json;

constexpr uint8_t kMessagesVerbose = 2;
constexpr uint8_t kXmlMessagesDisabled = 2;

// The nodes of the slots, in the order of the state's "nodes".
std::vector<const json*> slot_nodes(const json& state) {
  std::vector<const json*> out;
  const json& nodes = at(state, "nodes");
  if (nodes.is_array())
    for (const json& n : nodes)
      if (n.is_object() && number(n, "slot") < QLM_NODE_SLOTS) out.push_back(&n);
  return out;
}

template <class T>
void append(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A text entry of the report: its 32-bit length, then the text and its NUL.
void append_text(std::string& bytes, std::string_view value) {
  append(bytes, static_cast<uint32_t>(value.size() + QLM_REPORT_TEXT_ENTRY_HEAD + 1));
  bytes.append(value).push_back('\0');
}

// The report's fixed fields from the cluster's configuration c (the counts
// and offsets are left to build_report).
qlm_report_record report_head(const json& c) {
  qlm_report_record head{};
  head.epoch = static_cast<uint32_t>(number(c, "epoch"));
  put(head.name, text(c, "name"));
  put(head.address, text(c, "address"));
  head.port = static_cast<uint16_t>(number(c, "port"));
  const json& quorum = at(c, "quorum");
  head.quorum_timeout = static_cast<uint16_t>(number(quorum, "timeout"));
  head.quorum_members = static_cast<uint8_t>(number(quorum, "members"));
  const json& notifications = at(c, "notifications");
  head.messages_type = text(notifications, "messagesType") == "critical" ? QLM_MESSAGES_CRITICAL : kMessagesVerbose;
  head.xml_messages = at(notifications, "xmlMessages") == true ? QLM_XML_MESSAGES_ENABLED : kXmlMessagesDisabled;
  const json& protocol = at(c, "protocol");
  head.heartbeat = static_cast<uint16_t>(number(protocol, "heartbeat"));
  head.tolerance = static_cast<uint16_t>(number(protocol, "tolerance"));
  head.master_watchdog = static_cast<uint16_t>(number(protocol, "masterWatchdog"));
  head.slave_watchdog = static_cast<uint16_t>(number(protocol, "slaveWatchdog"));
  head.max_retransmits = static_cast<uint16_t>(number(protocol, "maxRetransmits"));
  return head;
}

// The whole report into bytes: 0, or kNotFound or kNoRoom.
int32_t build_report(const json& state, std::string& bytes) {
  const json& c = at(state, "cluster");
  if (!c.is_object()) return kNotFound;
  const json& emails = at(at(c, "notifications"), "emails");
  const json& resources = at(state, "resources");
  const std::vector<const json*> nodes = slot_nodes(state);
  const size_t email_count = emails.is_array() ? emails.size() : 0;
  const size_t resource_count = resources.is_array() ? resources.size() : 0;
  if (email_count > UINT8_MAX || resource_count > UINT8_MAX) return kNoRoom;
  qlm_report_record head = report_head(c);

  std::string area;
  head.email_count = static_cast<uint8_t>(email_count);
  head.email_offset = 0;
  for (size_t i = 0; i < email_count; ++i) append_text(area, text(emails[i]));

  head.member_nodes = static_cast<uint8_t>(nodes.size());
  head.nodes_offset = static_cast<uint32_t>(area.size());
  for (const json* n : nodes) {
    qlm_report_node_entry entry{};
    entry.number = static_cast<uint8_t>(number(*n, "number"));
    put(entry.name, text(*n, "name"));
    put(entry.fqdn, text(*n, "fqdn"));
    put(entry.address, text(*n, "address"));
    put(entry.status, text(*n, "status"));
    append(area, entry);
  }

  head.resources_count = static_cast<uint8_t>(resource_count);
  head.resources_offset = static_cast<uint32_t>(area.size());
  // The node lists and scripts follow the last resource entry.
  Area tail(area.size() + resource_count * sizeof(qlm_report_resource_entry));
  const json& groups = at(c, "rmeGroups");
  for (size_t i = 0; i < resource_count; ++i) {
    const json& r = resources[i];
    qlm_report_resource_entry entry{};
    if (int32_t result = fill(r, QLM_SECTION_ALL, entry.config, tail); result != 0) return result;
    put(entry.status, name_of(kStates, resource_state(r)));
    put(entry.node_name, text(r, "node"));
    entry.rme_groups = rme_group_bits(at(groups, std::string(resource_name(r)).c_str()));
    entry.lives = static_cast<int32_t>(number(r, "lives"));
    const json& up = at(r, "upSince");
    entry.up_since = up.is_number_integer() ? up.get<int64_t>() : 0;
    append(area, entry);
  }
  area += tail.bytes();

  bytes.clear();
  append(bytes, head);
  bytes += area;
  return 0;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t QLM_ListNodesAndGetStatusFromSBD(int32_t* pid, qlm_node_list_area* list) {
  testbed::Call call(kLibrary, "QLM_ListNodesAndGetStatusFromSBD", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (list == nullptr) return call.finish(kInvalidArgument);
  memset(list, 0, sizeof *list);
  testbed::view_state(kLibrary, [&](const json& state) {
    const std::vector<const json*> nodes = slot_nodes(state);
    for (size_t i = 0; i < nodes.size(); ++i) {
      qlm_node_status_entry& entry = list->nodes[i];
      entry.number = static_cast<uint8_t>(number(*nodes[i], "number"));
      put(entry.name, text(*nodes[i], "name"));
      put(entry.address, text(*nodes[i], "address"));
      put(entry.status, text(*nodes[i], "status"));
    }
    const json& count = at(state, "nodeListCount");
    list->count = static_cast<uint8_t>(count.is_number_unsigned() ? count.get<uint64_t>() : nodes.size());
  });
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_ListTemplates(int32_t* pid, uint32_t* count, qlm_template_record** templates) {
  testbed::Call call(kLibrary, "QLM_ListTemplates", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (count == nullptr || templates == nullptr) return call.finish(kInvalidArgument);
  std::vector<qlm_template_record> records;
  testbed::view_state(kLibrary, [&](const json& state) {
    const json& list = at(state, "templates");
    if (!list.is_array()) return;
    records.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      qlm_template_record& t = records[i];
      t = {};
      put(t.name, text(list[i], "name"));
      put(t.type, text(list[i], "type"));
      const json& created = at(list[i], "created");
      const json& modified = at(list[i], "modified");
      t.created = created.is_number_integer() ? created.get<int32_t>() : 0;
      t.modified = modified.is_number_integer() ? modified.get<int32_t>() : 0;
    }
  });
  const size_t n = records.size();
  auto* out = static_cast<qlm_template_record*>(malloc((n > 0 ? n : 1) * sizeof(qlm_template_record)));
  if (out == nullptr) return call.finish(kNoMemory);
  if (n > 0) memcpy(out, records.data(), n * sizeof(qlm_template_record));
  *count = static_cast<uint32_t>(n);
  *templates = out;
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_AutoRepairCluster(int32_t* pid) {
  testbed::Call call(kLibrary, "QLM_AutoRepairCluster", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  testbed::with_state(kLibrary, [](json& state) { state["repairs"] = number(state, "repairs") + 1; });
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t QLM_RunReport(int32_t* pid, qlm_report_record** report) {
  testbed::Call call(kLibrary, "QLM_RunReport", {{"pid", pid ? *pid : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (report == nullptr) return call.finish(kInvalidArgument);
  std::string bytes;
  int32_t result = kNotFound;
  testbed::view_state(kLibrary, [&](const json& state) { result = build_report(state, bytes); });
  if (result != 0) return call.finish(result);
  void* out = malloc(bytes.size());
  if (out == nullptr) return call.finish(kNoMemory);
  memcpy(out, bytes.data(), bytes.size());
  *report = static_cast<qlm_report_record*>(out);
  return call.finish(0);
}
