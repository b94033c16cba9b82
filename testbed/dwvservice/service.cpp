// The pairing service of the testbed: dwvd, a process of its own, as on a
// server. testbed/lib/enter.sh starts it when the fixture holds
// state/dwv.json; it listens on $VRA_SANDBOX/run/dwv.sock (the socket
// appears once it accepts) and dies with the sandbox's namespace. One
// message at a time, one per connection, in the format of
// testbed/dwvipc_client/codec.h.
//
// State (state/dwv.json); states are numbers (connections: 0 okay ..
// 5 unknown; resources: 1 secondary, other values primary):
//   {"cluster": {"name", "dn", "pairing": bool, "autoFailover": bool, "revision",
//                "peers": [{"name", "address"}],
//                "xforms": [{"search", "replacement", "description"?, "useRegex": bool,
//                            "key": "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"}]},
//    "connections": [{"cluster", "user", "address", "state"}],
//    "status": {"name", "peers": [{"name", "state"}], "resources": [{"name", "location", "state"}]},
//    "monitors": [{"name", "clusters": [up to 4 names], "maxIndication", "looksAlive", "isAlive",
//                  "enabled": bool, "linux": bool, "quillan": bool, "optionalParameter"?}],
//    "rules": [{"type": 0 connection | 1 indication, "cluster", "monitor"?, "operation": 0 lt .. 4 eq,
//               "value": signed}],
//    "resources": [{"name", "pairing": bool,
//                   "preferredClusters": [{"name", "position"}],
//                   "replacementScripts": [{"search", "replacement", "description"?, "useRegex": bool}],
//                   "loadScripts", "unloadScripts": [{"name", "description", "key": GUID text,
//                        "cim": bool, "synchronous": bool, "verboseLogging": bool, "secure": bool or the
//                        word as a number, "cimomAddress"?, "cimomPort", "cimomNamespace"?, "cimomUser"?,
//                        "cimomPassword"?, "script", "parameters"?: [{"name", "value"}]}]}]}
// Numbers and flag bits go into the records as they are, whatever they mean
// (an operation 9, a monitor on both platforms); an absent text is a null
// pointer, an absent name an empty one.
// Messages:
//   0 EMSG_GET_CLUSTER_INFO  fills the cluster record from "cluster"
//   1 EMSG_SET_CLUSTER_INFO  sets "pairing" and "autoFailover" from the record's
//                            flags, replaces "xforms" with its transforms,
//                            revision + 1
//   2 EMSG_MIGRATE_RESOURCE  the resource of "status.resources" named by the
//                            record moves: location = the target cluster;
//                            an unknown resource answers kUnknownResource (2)
//   5 EMSG_GET_CONNECTIONS   fills the connections from "connections"
//   6 EMSG_GET_STATUS        fills the status record from "status"
//   3 EMSG_GET_MONITOR_RULES fills the monitors and rules, in state order
//   4 EMSG_SET_MONITOR_RULES replaces "monitors" and "rules" with the record's
//   7 EMSG_GET_RESOURCE      fills the resource record from the resource of
//                            "resources" it names (exact name), its scripts
//                            without their parameters (message 10 tells
//                            them); unknown: kUnknownResource (2)
//  12 EMSG_SET_RESOURCE      the resource it names (unknown: 2) takes its
//                            "pairing", "preferredClusters",
//                            "replacementScripts" and load and unload scripts
//                            (texts, keys, flags); a script keeps the
//                            parameters the state held for its name, the
//                            record's parameters are not applied
//  10 EMSG_GET_SCRIPT_PARAMS fills the parameter list of the script named by
//                            resource and script name (its load scripts
//                            first, then its unload scripts; unknown: 2; a
//                            script without "parameters": an empty list)
//  11 EMSG_SET_SCRIPT_PARAMS replaces that script's "parameters" with the
//                            record's (unknown: 2)
// Journal (journal/dwv.jsonl): one line per message, {"call": its EMSG_ name
// ("EMSG_<n>" for a type this system does not send), "args": the decoded
// record as JSON (the names above, lists with their texts, keys as GUID
// texts), "result": the reply's result}. A message the codec refuses is
// journaled with {"refused": the codec's status} and its connection closed
// without a reply. Faults per message, under its EMSG_ name in "faults":
// "result" (reply that result, the record untouched), "delayMs", "call" (the
// Nth message of that type) and "drop": true (close the connection without a
// reply; its journal line's args say "dropped": true).
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec.h"
#include "codecs.h"
#include "platform/dwv.h"
#include "testbed.h"

namespace {

using testbed::json;
using dwv_codec::Entry;
using dwv_codec::Field;
using dwv_codec::FieldKind;
using dwv_codec::List;
using dwv_codec::Schema;

constexpr const char* kService = "dwv";
constexpr int32_t kUnknownResource = 2;

// ---- records <-> JSON, by the schema ----------------------------------------------

// A text as JSON: bytes that are not UTF-8 become U+FFFD.
json text_json(const char* text, size_t length) {
  return json::parse(json(std::string(text, length)).dump(-1, ' ', false, json::error_handler_t::replace));
}

uint32_t load_u32(const uint8_t* base, uint32_t offset) {
  uint32_t value;
  memcpy(&value, base + offset, 4);
  return value;
}
void store_u32(uint8_t* base, uint32_t offset, uint32_t value) { memcpy(base + offset, &value, 4); }

json to_json(const void* record, const Field* fields, size_t field_count, const List* lists, size_t list_count,
             const dwv_codec::TextField* texts = nullptr, size_t text_count = 0) {
  const auto* base = static_cast<const uint8_t*>(record);
  json out = json::object();
  for (size_t i = 0; i < field_count; ++i) {
    const Field& f = fields[i];
    switch (f.kind) {
      case FieldKind::text:
        out[f.name] = text_json(reinterpret_cast<const char*>(base + f.offset), strnlen(reinterpret_cast<const char*>(base + f.offset), f.size));
        break;
      case FieldKind::slots: {
        json& slots = out[f.name] = json::array();
        for (uint32_t n = 0, size = f.size / f.mask; n < f.mask; ++n) {
          const char* slot = reinterpret_cast<const char*>(base + f.offset + n * size);
          slots.push_back(text_json(slot, strnlen(slot, size)));
        }
        break;
      }
      case FieldKind::u32: out[f.name] = load_u32(base, f.offset); break;
      case FieldKind::i32: out[f.name] = int32_t(load_u32(base, f.offset)); break;
      case FieldKind::u16: {
        uint16_t value;
        memcpy(&value, base + f.offset, 2);
        out[f.name] = value;
        break;
      }
      case FieldKind::flag: out[f.name] = (load_u32(base, f.offset) & f.mask) != 0; break;
      case FieldKind::boolean: out[f.name] = load_u32(base, f.offset) != 0; break;
      case FieldKind::key: out[f.name] = testbed::guid_text(base + f.offset); break;
    }
  }
  for (size_t i = 0; i < text_count; ++i)
    if (auto* text = static_cast<const char*>(dwv_codec::load_pointer(record, texts[i].offset)))
      out[texts[i].name] = text_json(text, strlen(text));
  for (size_t i = 0; i < list_count; ++i) {
    const Entry& e = *lists[i].entry;
    json& items = out[lists[i].name] = json::array();
    for (const void* entry = dwv_codec::load_pointer(record, lists[i].offset); entry != nullptr;
         entry = dwv_codec::load_pointer(entry, e.next_offset))
      items.push_back(to_json(entry, e.fields, e.field_count, e.lists, e.list_count, e.texts, e.text_count));
  }
  return out;
}

json record_json(const Schema& schema, const void* record) {
  return to_json(record, schema.fields, schema.field_count, schema.lists, schema.list_count);
}

void fill_fields(void* record, const json& from, const Field* fields, size_t count) {
  auto* base = static_cast<uint8_t*>(record);
  for (size_t i = 0; i < count; ++i) {
    const Field& f = fields[i];
    const auto v = from.find(f.name);
    const bool has = v != from.end();
    switch (f.kind) {
      case FieldKind::text: {
        const std::string text = has && v->is_string() ? v->get<std::string>() : "";
        const size_t length = std::min(text.size(), size_t(f.size) - 1);
        memset(base + f.offset, 0, f.size);
        memcpy(base + f.offset, text.data(), length);
        break;
      }
      case FieldKind::slots: {
        memset(base + f.offset, 0, f.size);
        if (!has || !v->is_array()) break;
        for (uint32_t n = 0, size = f.size / f.mask; n < f.mask && n < v->size(); ++n) {
          const std::string text = (*v)[n].is_string() ? (*v)[n].get<std::string>() : "";
          memcpy(base + f.offset + n * size, text.data(), std::min(text.size(), size_t(size) - 1));
        }
        break;
      }
      case FieldKind::u32: store_u32(base, f.offset, has && v->is_number() ? v->get<uint32_t>() : 0); break;
      case FieldKind::i32:
        store_u32(base, f.offset, has && v->is_number() ? uint32_t(v->get<int64_t>()) : 0);
        break;
      case FieldKind::u16: {
        const uint16_t value = has && v->is_number() ? uint16_t(v->get<uint32_t>()) : 0;
        memcpy(base + f.offset, &value, 2);
        break;
      }
      case FieldKind::flag: {
        const uint32_t flags = load_u32(base, f.offset) & ~f.mask;
        store_u32(base, f.offset, has && v->is_boolean() && v->get<bool>() ? flags | f.mask : flags);
        break;
      }
      case FieldKind::boolean:
        store_u32(base, f.offset, !has ? 0 : v->is_number() ? v->get<uint32_t>() : v->is_boolean() && v->get<bool>());
        break;
      case FieldKind::key:
        memset(base + f.offset, 0, f.size);
        if (has && v->is_string()) testbed::parse_guid(v->get<std::string>(), base + f.offset);
        break;
    }
  }
}

void fill_lists(void* record, const json& from, const List* lists, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = *lists[i].entry;
    const auto items = from.find(lists[i].name);
    if (items == from.end() || !items->is_array()) continue;
    void* tail = nullptr;
    for (const json& item : *items) {
      void* entry = calloc(1, e.size);
      if (tail == nullptr) dwv_codec::store_pointer(record, lists[i].offset, entry);
      else dwv_codec::store_pointer(tail, e.next_offset, entry);
      tail = entry;
      fill_fields(entry, item, e.fields, e.field_count);
      for (size_t t = 0; t < e.text_count; ++t)
        if (auto v = item.find(e.texts[t].name); v != item.end() && v->is_string())
          dwv_codec::store_pointer(entry, e.texts[t].offset, strdup(v->get<std::string>().c_str()));
      fill_lists(entry, item, e.lists, e.list_count);
    }
  }
}

// The record from a part of the state; its old lists released.
void fill(const Schema& schema, void* record, const json& from) {
  dwv_codec::release_lists(schema, record, dwv_codec::kHeap);
  const json& source = from.is_object() ? from : json::object();
  fill_fields(record, source, schema.fields, schema.field_count);
  fill_lists(record, source, schema.lists, schema.list_count);
}

// ---- the messages -----------------------------------------------------------------

struct Answer {
  int32_t result;
  bool filled;  // the reply carries the record
};

json state_part(const char* key) {
  json part;
  testbed::view_state(kService, [&](const json& state) {
    if (auto v = state.find(key); v != state.end()) part = *v;
  });
  return part;
}

Answer get_cluster(const Schema& schema, void* record, const json&) {
  fill(schema, record, state_part("cluster"));
  return {0, true};
}

Answer set_cluster(const Schema&, void*, const json& decoded) {
  testbed::with_state(kService, [&](json& state) {
    json& cluster = state["cluster"];
    if (!cluster.is_object()) cluster = json::object();
    cluster["pairing"] = decoded["pairing"];
    cluster["autoFailover"] = decoded["autoFailover"];
    cluster["xforms"] = decoded["xforms"];
    cluster["revision"] = cluster.value("revision", 0u) + 1;
  });
  return {0, false};
}

Answer migrate(const Schema&, void*, const json& decoded) {
  int32_t result = kUnknownResource;
  testbed::with_state(kService, [&](json& state) {
    auto status = state.find("status");
    if (status == state.end() || !status->is_object()) return;
    auto resources = status->find("resources");
    if (resources == status->end() || !resources->is_array()) return;
    for (json& resource : *resources)
      if (resource.is_object() && resource.value("name", "") == decoded["resource"]) {
        resource["location"] = decoded["targetCluster"];
        result = 0;
        return;
      }
  });
  return {result, false};
}

Answer get_connections(const Schema& schema, void* record, const json&) {
  fill(schema, record, json{{"connections", state_part("connections")}});
  return {0, true};
}

Answer get_status(const Schema& schema, void* record, const json&) {
  fill(schema, record, state_part("status"));
  return {0, true};
}

Answer get_monitor_rules(const Schema& schema, void* record, const json&) {
  fill(schema, record, json{{"monitors", state_part("monitors")}, {"rules", state_part("rules")}});
  return {0, true};
}

Answer set_monitor_rules(const Schema&, void*, const json& decoded) {
  testbed::with_state(kService, [&](json& state) {
    state["monitors"] = decoded["monitors"];
    state["rules"] = decoded["rules"];
  });
  return {0, false};
}

// The entry of state[list] whose "name" is name, or null.
template <class Json>
Json* named(Json& state, const char* list, const json& name) {
  auto items = state.find(list);
  if (items == state.end() || !items->is_array()) return nullptr;
  for (Json& item : *items)
    if (item.is_object() && item.contains("name") && item["name"] == name) return &item;
  return nullptr;
}

// The load script, else the unload script, of the resource named so.
template <class Json>
Json* script_of(Json& state, const json& resource_name, const json& script_name) {
  Json* resource = named(state, "resources", resource_name);
  if (resource == nullptr) return nullptr;
  Json* script = named(*resource, "loadScripts", script_name);
  return script != nullptr ? script : named(*resource, "unloadScripts", script_name);
}

Answer get_resource(const Schema& schema, void* record, const json& decoded) {
  json resource;
  testbed::view_state(kService, [&](const json& state) {
    if (const json* found = named(state, "resources", decoded["name"])) resource = *found;
  });
  if (resource.is_null()) return {kUnknownResource, false};
  for (const char* list : {"loadScripts", "unloadScripts"})  // parameters come with message 10
    if (auto scripts = resource.find(list); scripts != resource.end() && scripts->is_array())
      for (json& script : *scripts)
        if (script.is_object()) script.erase("parameters");
  fill(schema, record, resource);
  return {0, true};
}

Answer set_resource(const Schema&, void*, const json& decoded) {
  int32_t result = kUnknownResource;
  testbed::with_state(kService, [&](json& state) {
    json* resource = named(state, "resources", decoded["name"]);
    if (resource == nullptr) return;
    json& target = *resource;
    target["pairing"] = decoded["pairing"];
    target["preferredClusters"] = decoded["preferredClusters"];
    target["replacementScripts"] = decoded["replacementScripts"];
    for (const char* list : {"loadScripts", "unloadScripts"}) {
      json scripts = decoded[list];
      for (json& script : scripts) {  // parameters stay the service's own
        script.erase("parameters");
        if (json* old = named(target, list, script["name"]); old != nullptr && old->contains("parameters"))
          script["parameters"] = (*old)["parameters"];
      }
      target[list] = scripts;
    }
    result = 0;
  });
  return {result, false};
}

Answer get_script_params(const Schema& schema, void* record, const json& decoded) {
  json parameters;
  bool found = false;
  testbed::view_state(kService, [&](const json& state) {
    if (const json* script = script_of(state, decoded["resource"], decoded["script"])) {
      found = true;
      parameters = script->value("parameters", json::array());
    }
  });
  if (!found) return {kUnknownResource, false};
  fill(schema, record,
       json{{"resource", decoded["resource"]}, {"script", decoded["script"]}, {"parameters", parameters}});
  return {0, true};
}

Answer set_script_params(const Schema&, void*, const json& decoded) {
  int32_t result = kUnknownResource;
  testbed::with_state(kService, [&](json& state) {
    if (json* script = script_of(state, decoded["resource"], decoded["script"])) {
      (*script)["parameters"] = decoded["parameters"];
      result = 0;
    }
  });
  return {result, false};
}

struct Handler {
  uint32_t type;
  Answer (*serve)(const Schema& schema, void* record, const json& decoded);
};
const Handler kHandlers[] = {
    {EMSG_GET_CLUSTER_INFO, get_cluster}, {EMSG_SET_CLUSTER_INFO, set_cluster}, {EMSG_MIGRATE_RESOURCE, migrate},
    {EMSG_GET_CONNECTIONS, get_connections}, {EMSG_GET_STATUS, get_status},
    {EMSG_GET_MONITOR_RULES, get_monitor_rules}, {EMSG_SET_MONITOR_RULES, set_monitor_rules},
    {EMSG_GET_RESOURCE, get_resource}, {EMSG_SET_RESOURCE, set_resource},
    {EMSG_GET_SCRIPT_PARAMS, get_script_params}, {EMSG_SET_SCRIPT_PARAMS, set_script_params},
};

// ---- the connection ---------------------------------------------------------------

bool read_all(int fd, uint8_t* into, size_t size) {
  for (size_t got = 0; got < size;) {
    const ssize_t n = recv(fd, into + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

void write_all(int fd, const std::vector<uint8_t>& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += size_t(n);
  }
}

std::string message_name(uint32_t type) {
  const Schema* schema = dwv_codec::schema_of(type);
  return schema != nullptr ? schema->message : "EMSG_" + std::to_string(type);
}

void refuse(const std::string& name, int32_t status) {
  testbed::Call(kService, name.c_str(), {{"refused", status}}).finish(status);
}

// Whether the message's fault says to drop it (as Call matches "call").
bool dropped(const std::string& name) {
  bool drop = false;
  testbed::view_state(kService, [&](const json& state) {
    auto faults = state.find("faults");
    if (faults == state.end() || !faults->is_object()) return;
    auto fault = faults->find(name);
    if (fault == faults->end()) fault = faults->find("*");
    if (fault == faults->end() || !fault->is_object() || fault->value("drop", false) != true) return;
    auto call = fault->find("call");
    if (call == fault->end()) {
      drop = true;
      return;
    }
    auto calls = state.find("calls");
    drop = calls != state.end() && calls->is_object() && calls->value(name, int64_t(0)) == call->get<int64_t>();
  });
  return drop;
}

void serve(int fd) {
  uint8_t head[dwv_codec::kHeaderSize];
  dwv_codec::Header header{};
  if (!read_all(fd, head, sizeof head)) return refuse("message", dwv_codec::kShortHeader);
  if (auto s = dwv_codec::read_header(head, sizeof head, header); s != dwv_codec::kOk) return refuse("message", s);
  const std::string name = message_name(header.type);
  const Schema* schema = dwv_codec::schema_of(header.type);
  if (schema == nullptr) return refuse(name, dwv_codec::kUnknownType);
  std::vector<uint8_t> body(header.length);
  if (!read_all(fd, body.data(), body.size())) return refuse(name, dwv_codec::kBadLength);
  std::vector<uint8_t> record(schema->size);
  if (auto s = dwv_codec::decode_body(*schema, body.data(), body.size(), record.data(), dwv_codec::kHeap);
      s != dwv_codec::kOk)
    return refuse(name, s);

  json decoded = record_json(*schema, record.data());
  testbed::Call call(kService, name.c_str(), decoded);
  Answer answer{0, false};
  if (dropped(name)) {
    decoded["dropped"] = true;
    call.set_args(decoded);
    call.finish(call.injected().value_or(0));
  } else {
    if (auto injected = call.injected()) answer = {*injected, false};
    else
      for (const Handler& handler : kHandlers)
        if (handler.type == header.type) answer = handler.serve(*schema, record.data(), decoded);
    std::vector<uint8_t> reply;
    if (!dwv_codec::encode(header.type, answer.result, answer.filled ? record.data() : nullptr, reply))
      dwv_codec::encode(header.type, dwv_codec::kTooLarge, nullptr, reply);
    call.finish(answer.result);
    write_all(fd, reply);
  }
  dwv_codec::release_lists(*schema, record.data(), dwv_codec::kHeap);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  const char* sandbox = getenv("VRA_SANDBOX");
  if (sandbox == nullptr) {
    fprintf(stderr, "dwvd: VRA_SANDBOX is not set\n");
    return 2;
  }
  const std::string folder = std::string(sandbox) + "/run";
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/dwv.sock", bound = folder + "/.dwv.sock." + std::to_string(getpid());
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (listener < 0 || bound.size() >= sizeof address.sun_path) {
    fprintf(stderr, "dwvd: no socket at %s\n", bound.c_str());
    return 1;
  }
  memcpy(address.sun_path, bound.c_str(), bound.size() + 1);
  // Bound and listening under a private name first, so that the socket's
  // name appears only once it accepts.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0 ||
      rename(bound.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "dwvd: cannot listen on %s: %s\n", path.c_str(), strerror(errno));
    return 1;
  }
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval timeout{2, 0};  // a client that stops sending does not hold the service
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    serve(fd);
    close(fd);
  }
}
