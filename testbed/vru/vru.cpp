// Stand-in of the identity translation library libvru.so.0. It answers from
// the users database of the sandbox (state/users.json), which other stand-ins
// share:
//   {"users": [{"dn": "cn=admin,o=tarvik", "guid": "8-4-4-4-12 hex",
//               "sid": "S-1-5-21-...", "uid": 0, "type": "directory" | "ad",
//               "objectClass": "User", "supervisor": true,
//               "securityEquivalence": ["<guid text>", ...]}]}
// Names are matched without regard to case. Unknown users answer
// kUserNotFound (the version-2 lookups VRU_ERR_NO_SUCH_USER), an unreadable
// GUID text kBadGuid. The version-2 lookups match a name against "dn" and
// "name", fill type (2 for AD users), GUID, SID block (the raw SID, then its
// length in bytes), object class and an allocated copy of the dn. A SID
// that no user holds answers VRU_ERR_SID_UNRESOLVED unless it is a domain
// SID ("S-1-5-21-..."), which answers VRU_ERR_NO_SUCH_USER: well-known SIDs
// such as "S-1-1-0" resolve to no user.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codecs.h"
#include "platform/vru.h"
#include "testbed.h"

namespace {

using testbed::guid_hex;
using testbed::json;
using testbed::parse_guid;

constexpr const char* kLibrary = "vru";
constexpr const char* kUsers = "users";
constexpr int32_t kUserNotFound = -9011;
constexpr int32_t kBadGuid = -9003;
constexpr int32_t kBadSid = -9004;

// "S-1-5-21-a-b-c-rid" in its raw form (packed, then zeros).
void encode_sid(const std::string& text, uint8_t* out) {
  static_assert(VRU_SID_SIZE >= testbed::kSidPackedSize);
  memset(out, 0, VRU_SID_SIZE);
  testbed::pack_sid(text, out);
}

// The first user of the database that match() accepts (a copy of that user
// only).
template <class Match>
std::optional<json> find_user(Match match) {
  std::optional<json> found;
  testbed::view_state(kUsers, [&](const json& state) {
    auto list = state.find("users");
    if (list == state.end() || !list->is_array()) return;
    for (const json& user : *list)
      if (user.is_object() && match(user)) {
        found = user;
        return;
      }
  });
  return found;
}

std::string text_of(const json& user, const char* key) {
  auto v = user.find(key);
  return v != user.end() && v->is_string() ? v->get<std::string>() : std::string();
}

// Whether the user's dn is `name`, without regard to case (no copy made).
bool dn_is(const json& user, const char* name) {
  auto v = user.find("dn");
  return name != nullptr && v != user.end() && v->is_string() &&
         strcasecmp(v->get_ref<const std::string&>().c_str(), name) == 0;
}

void describe(const json& user, int32_t* user_type, uint8_t* sid, uint32_t* uid, int32_t* reserved) {
  if (user_type) *user_type = text_of(user, "type") == "ad" ? 2 : VRU_USER_DIRECTORY;
  if (sid) encode_sid(text_of(user, "sid"), sid);
  if (uid) *uid = user.value("uid", 0u);
  if (reserved) *reserved = 0;
}

std::vector<std::string> equivalence(const json& user) {
  std::vector<std::string> out;
  if (auto list = user.find("securityEquivalence"); list != user.end() && list->is_array())
    for (const json& e : *list)
      if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

void fill_list(const std::vector<std::string>& guids, uint8_t* list) {
  for (size_t i = 0; i < guids.size(); ++i)
    if (!parse_guid(guids[i], list + i * VRU_SEV_ENTRY_SIZE)) memset(list + i * VRU_SEV_ENTRY_SIZE, 0, VRU_SEV_ENTRY_SIZE);
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t vrulib_string_to_guid(const char* text, uint8_t* guid) {
  testbed::Call call(kLibrary, "vrulib_string_to_guid", {{"text", text ? text : ""}});
  if (auto injected = call.injected()) return call.finish(*injected);
  return call.finish(text != nullptr && guid != nullptr && parse_guid(text, guid) ? 0 : kBadGuid);
}

// The 36-character form, in lower case.
extern "C" TESTBED_EXPORT int32_t vrulib_guid_to_string(const uint8_t* guid, char* text) {
  testbed::Call call(kLibrary, "vrulib_guid_to_string", {{"guid", guid ? guid_hex(guid) : ""}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (guid == nullptr || text == nullptr) return call.finish(kBadGuid);
  snprintf(text, VRU_GUID_STRING_SIZE, "%s", testbed::guid_text(guid).c_str());
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t vrulib_get_userinfo_from_guid(const uint8_t* guid, int32_t* user_type, uint8_t* sid,
                                                                uint32_t* uid, int32_t* reserved, char** name) {
  testbed::Call call(kLibrary, "vrulib_get_userinfo_from_guid", {{"guid", guid ? guid_hex(guid) : ""}});
  if (auto injected = call.injected()) return call.finish(*injected);
  auto user = find_user([&](const json& u) {
    uint8_t g[VRU_GUID_SIZE];
    return guid != nullptr && parse_guid(text_of(u, "guid"), g) && memcmp(g, guid, VRU_GUID_SIZE) == 0;
  });
  if (!user) return call.finish(kUserNotFound);
  describe(*user, user_type, sid, uid, reserved);
  if (name) *name = strdup(text_of(*user, "dn").c_str());
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t vrulib_get_userinfo_from_name(const char* dn, int32_t* user_type, uint8_t* guid,
                                                                uint8_t* sid, uint32_t* uid, int32_t* reserved) {
  testbed::Call call(kLibrary, "vrulib_get_userinfo_from_name", {{"dn", dn ? dn : ""}});
  if (auto injected = call.injected()) return call.finish(*injected);
  auto user = find_user([&](const json& u) { return dn_is(u, dn); });
  if (!user) return call.finish(kUserNotFound);
  describe(*user, user_type, sid, uid, reserved);
  if (guid && !parse_guid(text_of(*user, "guid"), guid)) memset(guid, 0, VRU_GUID_SIZE);
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t vrulib_get_sevlist_from_name(const uint16_t* name, uint32_t* count, uint8_t* list,
                                                               int32_t* supervisor) {
  // a name that is no UTF-16 text is journaled as null and names no user
  const auto utf8 = name != nullptr ? testbed::utf16_to_utf8(name) : std::string();
  testbed::Call call(kLibrary, "vrulib_get_sevlist_from_name",
                     {{"name", utf8 ? json(*utf8) : json()}, {"capacity", count ? *count : 0}});
  if (auto injected = call.injected()) return call.finish(*injected);
  auto user = find_user([&](const json& u) { return utf8 && dn_is(u, utf8->c_str()); });
  if (!user || count == nullptr || supervisor == nullptr) return call.finish(kUserNotFound);
  std::vector<std::string> guids = equivalence(*user);
  if (guids.size() > *count || list == nullptr) {
    *count = static_cast<uint32_t>(guids.size());
    return call.finish(VRU_ERR_BUFFER_TOO_SMALL);
  }
  fill_list(guids, list);
  *count = static_cast<uint32_t>(guids.size());
  *supervisor = user->value("supervisor", false) ? 1 : 0;
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t vrulib_get_sevlist_from_sid(const uint8_t* sid, uint32_t* count, uint8_t** list,
                                                              int32_t* supervisor) {
  testbed::Call call(kLibrary, "vrulib_get_sevlist_from_sid", testbed::json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  auto user = find_user([&](const json& u) {
    uint8_t raw[VRU_SID_SIZE];
    encode_sid(text_of(u, "sid"), raw);
    return sid != nullptr && memcmp(raw, sid, VRU_SID_SIZE) == 0;
  });
  if (!user || count == nullptr || list == nullptr || supervisor == nullptr) return call.finish(kUserNotFound);
  std::vector<std::string> guids = equivalence(*user);
  *list = static_cast<uint8_t*>(calloc(guids.size() + 1, VRU_SEV_ENTRY_SIZE));
  fill_list(guids, *list);
  *count = static_cast<uint32_t>(guids.size());
  *supervisor = user->value("supervisor", false) ? 1 : 0;
  return call.finish(0);
}

namespace {

// The SID block of the version-2 record: the raw SID in 64 bytes, then its
// length.
void encode_sid_block(const std::string& text, uint8_t* sid, uint32_t* value) {
  uint8_t raw[VRU_SID_SIZE];
  encode_sid(text, raw);
  memcpy(sid, raw, 64);
  *value = raw[1] != 0 || raw[0] != 0 ? 8u + 4u * raw[1] : 0u;
}

void describe_v2(const json& user, vru_user_record* out) {
  out->type = text_of(user, "type") == "ad" ? VRU_USER_AD : VRU_USER_DIRECTORY;
  if (!parse_guid(text_of(user, "guid"), out->guid)) memset(out->guid, 0, sizeof out->guid);
  encode_sid_block(text_of(user, "sid"), out->sid, &out->sid_value);
  const std::string object_class = text_of(user, "objectClass");
  memset(out->object_class, 0, sizeof out->object_class);
  memcpy(out->object_class, object_class.data(), std::min(object_class.size(), sizeof out->object_class - 1));
  out->name = strdup(text_of(user, "dn").c_str());
}

// A SID of no user: a domain SID is an unknown user, any other resolves to
// none.
int32_t unknown_sid(const std::string& text) {
  return strncasecmp(text.c_str(), "S-1-5-21-", 9) == 0 ? VRU_ERR_NO_SUCH_USER : VRU_ERR_SID_UNRESOLVED;
}

template <class Match>
int32_t lookup_v2(testbed::Call& call, vru_user_record* out, Match match, int32_t not_found = VRU_ERR_NO_SUCH_USER) {
  if (auto injected = call.injected()) return call.finish(*injected);
  auto user = find_user(match);
  if (!user || out == nullptr) return call.finish(not_found);
  describe_v2(*user, out);
  return call.finish(0);
}

}  // namespace

// A user may script its name lookups: "lookupResult" is what every one
// answers, "knownFromLookup": n makes the first n - 1 answer
// VRU_ERR_NO_SUCH_USER (counted per process), as for a user the directory
// has not yet replicated.
extern "C" TESTBED_EXPORT int32_t vrulib_get_userinfo_from_name_v2(const char* name, int32_t flags,
                                                                   vru_user_record* user) {
  testbed::Call call(kLibrary, "vrulib_get_userinfo_from_name_v2", {{"name", name ? name : ""}, {"flags", flags}});
  auto named = [&](const json& u) {
    auto alias = u.find("name");
    return dn_is(u, name) || (name != nullptr && alias != u.end() && alias->is_string() &&
                              strcasecmp(alias->get_ref<const std::string&>().c_str(), name) == 0);
  };
  if (!call.injected()) {
    if (auto scripted = find_user(named)) {
      if (auto result = scripted->find("lookupResult"); result != scripted->end() && result->is_number_integer())
        return call.finish(result->get<int32_t>());
      if (auto known = scripted->find("knownFromLookup"); known != scripted->end() && known->is_number_integer()) {
        static std::mutex mutex;
        static std::map<std::string, int> lookups;
        std::lock_guard<std::mutex> guard(mutex);
        if (++lookups[text_of(*scripted, "dn")] < known->get<int>()) return call.finish(VRU_ERR_NO_SUCH_USER);
      }
    }
  }
  return lookup_v2(call, user, named);
}

extern "C" TESTBED_EXPORT int32_t vrulib_get_userinfo_from_guid_v2(const uint8_t* guid, int32_t flags,
                                                                   vru_user_record* user) {
  testbed::Call call(kLibrary, "vrulib_get_userinfo_from_guid_v2",
                     {{"guid", guid ? guid_hex(guid) : ""}, {"flags", flags}});
  return lookup_v2(call, user, [&](const json& u) {
    uint8_t g[VRU_GUID_SIZE];
    return guid != nullptr && parse_guid(text_of(u, "guid"), g) && memcmp(g, guid, VRU_GUID_SIZE) == 0;
  });
}

extern "C" TESTBED_EXPORT int32_t vrulib_get_userinfo_from_sid_v2(const uint8_t* sid_block, vru_user_record* user) {
  const std::string text = sid_block != nullptr ? testbed::sid_text(sid_block) : std::string();
  testbed::Call call(kLibrary, "vrulib_get_userinfo_from_sid_v2", {{"sid", text}});
  const int32_t rc = lookup_v2(call, user, [&](const json& u) {
    uint8_t sid[64];
    uint32_t value;
    encode_sid_block(text_of(u, "sid"), sid, &value);
    return sid_block != nullptr && !text_of(u, "sid").empty() && memcmp(sid, sid_block, sizeof sid) == 0;
  }, unknown_sid(text));
  return rc;
}

extern "C" TESTBED_EXPORT int32_t vrulib_sid_to_string(const uint8_t* sid, char* text) {
  const std::string decoded = sid != nullptr ? testbed::sid_text(sid) : std::string();
  testbed::Call call(kLibrary, "vrulib_sid_to_string", {{"sid", decoded}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (decoded.empty() || text == nullptr) return call.finish(kBadSid);
  snprintf(text, VRU_SID_STRING_SIZE, "%s", decoded.c_str());
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t vrulib_string_to_sid(const char* text, uint8_t* sid) {
  testbed::Call call(kLibrary, "vrulib_string_to_sid", {{"text", text ? text : ""}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (text == nullptr || sid == nullptr || strncasecmp(text, "S-", 2) != 0) return call.finish(kBadSid);
  uint32_t value = 0;
  encode_sid_block(text, sid, &value);
  memcpy(sid + 64, &value, sizeof value);
  return call.finish(0);
}
