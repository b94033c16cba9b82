// The /dev/zapi stand-in's identities and effective rights (see module.cpp).
#include <sstream>

#include "codecs.h"
#include "model.h"

namespace zapi_model {

using testbed::guid_text;
using testbed::parse_guid;
using testbed::sid_text;

namespace {

constexpr uint32_t kAllRights = 0x1FB;
constexpr uint32_t kDefaultIrm = 0x1FF;
const char* const kPublicGuid = "02000000-0000-0000-0000-000000000000";

std::string lower(std::string t) {
  for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return t;
}

// The identity, its security equivalences and the public trustee; *all when
// the identity is a supervisor.
std::vector<std::string> identity_set(const std::string& identity, bool* all) {
  std::vector<std::string> set{identity, identity_of(json{{"guid", kPublicGuid}})};
  *all = false;
  testbed::view_state("users", [&](const json& state) {
    auto list = state.find("users");
    if (list == state.end() || !list->is_array()) return;
    for (const json& u : *list) {
      if (!u.is_object()) continue;
      if (identity_of(json{{"guid", u.value("guid", "")}}) != identity &&
          (!u.contains("sid") || identity_of(json{{"sid", u.value("sid", "")}}) != identity))
        continue;
      *all = u.value("supervisor", false);
      if (auto e = u.find("securityEquivalence"); e != u.end() && e->is_array())
        for (const json& g : *e)
          if (g.is_string()) set.push_back(identity_of(json{{"guid", g}}));
      return;
    }
  });
  return set;
}

}  // namespace

// Identities compared and stored as text: "g:<32 hex digits>" or "s:S-...".
// The comparable form of a metadata identity; "" when it names none.
std::string identity_of(const json& who) {
  if (!who.is_object()) return {};
  if (auto v = who.find("sid"); v != who.end() && v->is_string()) return "s:" + lower(v->get<std::string>());
  uint8_t g[16];
  if (auto v = who.find("guid"); v != who.end() && v->is_string() && parse_guid(v->get<std::string>(), g))
    return "g:" + guid_text(g);
  return {};
}

// An identity of a record: 68-byte SID when `sid`, else a 16-byte GUID.
json identity_json(const uint8_t* at, bool sid) {
  return sid ? json{{"sid", sid_text(at)}} : json{{"guid", guid_text(at)}};
}

// The identity of the user a root key belongs to ("" for an unknown user id).
std::string identity_of_uid(uint32_t uid) {
  std::string identity;
  testbed::view_state("users", [&](const json& state) {
    auto list = state.find("users");
    if (list == state.end() || !list->is_array()) return;
    for (const json& u : *list)
      if (u.is_object() && u.value("uid", UINT64_MAX) == uid) {
        identity = identity_of(json{{"guid", u.value("guid", "")}});
        return;
      }
  });
  return identity;
}

std::vector<Level> levels_of(const Object& o) {
  std::vector<std::string> relatives{""};
  std::stringstream parts(o.relative);
  std::string part, at;
  while (std::getline(parts, part, '/')) relatives.push_back(at = at.empty() ? part : at + "/" + part);
  if (o.relative.empty()) relatives.resize(1);
  std::vector<Level> levels;
  for (const std::string& rel : relatives) {
    Object l = o;
    l.relative = rel;
    const json meta = metadata(l.full());
    Level level{{}, {}, meta.value("inheritedRightsMask", kDefaultIrm)};
    if (auto t = meta.find("trustees"); t != meta.end() && t->is_array())
      for (const json& entry : *t) {
        const std::string id = identity_of(entry);
        if (id.empty()) continue;
        auto [it, added] = level.rights.emplace(id, 0u);
        if (added) level.order.push_back(id);
        it->second |= entry.value("rights", 0u);
      }
    levels.push_back(std::move(level));
  }
  return levels;
}

uint32_t effective_rights(const std::vector<Level>& levels, const std::string& identity) {
  bool all = false;
  const std::vector<std::string> set = identity_set(identity, &all);
  if (all) return kAllRights;
  uint32_t rights = 0;
  for (const Level& level : levels) {
    bool listed = false;
    uint32_t own = 0;
    for (const std::string& id : set)
      if (auto it = level.rights.find(id); it != level.rights.end()) {
        listed = true;
        own |= it->second;
      }
    rights = listed ? own : rights & level.irm;
  }
  return rights;
}

// Whether the user of a root key holds any right on the object; a deleted
// entry is judged by the live folder it was deleted from.
bool caller_may(uint32_t uid, const Object& o) {
  const std::string store = std::string(kDeletedFolder) + "/";
  if (o.relative.compare(0, store.size(), store) == 0) {
    const std::optional<Object> holder = rights_holder(o);
    return holder && caller_may(uid, *holder);
  }
  return effective_rights(levels_of(o), identity_of_uid(uid)) != 0;
}

}  // namespace zapi_model
