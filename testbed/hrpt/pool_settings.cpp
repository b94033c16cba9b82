// The volume-manager stand-in's pool settings, directory objects and AD
// domain, on the pool model of pools.cpp (state/hrpt.json):
//   - a watermark is stored as the pool's "highWaterMark" or "lowWaterMark"
//     (a decimal text from 0 to 100; kInvalidArgument otherwise); automatic
//     discard is the pool's flag ADISCARD_ENABLED; a trim records its
//     "fstrim" (the pool's free space as the bytes trimmed); a media upgrade
//     records "mediaUpgrade": {"mode", "type"}. Trims and upgrades need an
//     active pool (kPoolNotActive).
//   - the deleted volumes (a pool's "deletedVolumes", found by name or
//     reference name; kVolumeNotFound otherwise): salvage makes a volume of
//     the new name on the pool again (kObjectExists for a name in use),
//     pause turns purging (3) into purging paused (4) and any other state
//     into auto purging paused (2), continue the reverse, purge sets purging.
//   - a pool's directory object is its "yqrName" (kNoYqrObject when it has
//     none; given unterminated when it fills the library's 256 bytes);
//     updating it names the object "cn=<POOL>_POOL,o=tarvik", unless the
//     pool's "yqrFailure": {"result", "message"} says what it answers.
//   - the AD domain, under "ad":
//       {"ad": {"defaultDC": "dc1.example.com",
//               "credentials": [{"userName", "password"}],
//               "poolJoinResult": 7}}
//     HRPT_PerformKinit accepts the credentials listed (kInvalidCredentials
//     otherwise); HRPT_GetDefaultDC answers the default domain controller's
//     host name (kNoDomainController when there is none). A pool joined to a
//     domain holds its "ad": {"domain", "netBIOS", "container",
//     "description", "precreatedObject"}; HRPT_GetADDomainDetails answers
//     its domain and NetBIOS name (kNotJoined for a pool that has not
//     joined), HRPT_PoolADJoin joins a pool (kAlreadyJoined when it has),
//     unless "poolJoinResult" scripts what every join answers.
// Every call is journaled with its arguments (the login test's password
// included: the journal is the test's view of what the library was given);
// an unknown pool answers kNoSuchObject.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "model.h"
#include "platform/hrpt.h"
#include "testbed.h"

using namespace hrpt_model;

namespace {

constexpr uint32_t kActive = 6;
constexpr uint32_t kAutoDiscard = 0x2000;  // ADISCARD_ENABLED
constexpr int32_t kNoYqrObject = HRPT_ERR_YQR_OBJECT_NOT_FOUND;
constexpr uint64_t kTrimTime = 1717500000;
// AD utility results.
constexpr int32_t kAlreadyJoined = 7;
constexpr int32_t kInvalidCredentials = 8;
constexpr int32_t kNoDomainController = 18;
constexpr int32_t kNotJoined = 24;
// Deleted volume states.
enum : uint32_t {
  kSalvageable = 1,
  kAutoPurgingPaused = 2,
  kPurging = 3,
  kPurgingPaused = 4,
};

json& list_of(json& state, const char* key) {
  json& list = state[key];
  if (!list.is_array()) list = json::array();
  return list;
}

// A request about one named pool that may change it (written back when changed).
int32_t change_pool(const char* entry, const char* name, json args, const std::function<int32_t(json&, json&)>& fn) {
  return serve(entry, std::move(args), [&] {
    int32_t result = kNoSuchObject;
    testbed::with_state(kLibrary, [&](json& state) {
      if (json* pool = find_named(list_of(state, "pools"), name)) result = fn(state, *pool);
    });
    return result;
  });
}

// A watermark text: a whole decimal number from 0 to 100.
bool parse_watermark(const char* text, int64_t* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long long n = strtoll(text, &end, 10);
  if (*end != '\0' || n < 0 || n > 100) return false;
  *value = n;
  return true;
}

const json& ad_state(const json& state) {
  static const json none = json::object();
  auto ad = state.find("ad");
  return ad != state.end() && ad->is_object() ? *ad : none;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t HRPT_ModifyPoolWaterMark(const char* pool, uint32_t high, const char* value) {
  json args = {{"name", arg(pool)}, {"high", high}, {"value", arg(value)}};
  return change_pool("HRPT_ModifyPoolWaterMark", pool, std::move(args), [&](json&, json& p) {
    int64_t mark = 0;
    if (!parse_watermark(value, &mark)) return kInvalidArgument;
    p[high ? "highWaterMark" : "lowWaterMark"] = mark;
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_FstrimPool(const char* pool, uint32_t start, uint32_t length,
                                                  uint64_t* bytes_trimmed, uint32_t wait, uint32_t options) {
  json args = {{"name", arg(pool)}, {"start", start}, {"length", length}, {"wait", wait}, {"options", options}};
  return change_pool("HRPT_FstrimPool", pool, std::move(args), [&](json&, json& p) {
    if (number<uint32_t>(p, "state") != kActive) return kPoolNotActive;
    const uint64_t bytes = number<uint64_t>(p, "freeSpace");
    p["fstrim"] = {{"running", 0}, {"finishedTime", kTrimTime}, {"bytesTrimmed", bytes}};
    if (bytes_trimmed != nullptr) *bytes_trimmed = bytes;
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_UpgradePoolMediaFormatV2(const char* pool, int32_t mode, int32_t media_type) {
  json args = {{"name", arg(pool)}, {"mode", mode}, {"type", media_type}};
  return change_pool("HRPT_UpgradePoolMediaFormatV2", pool, std::move(args), [&](json&, json& p) {
    if (media_type < HRPT_MEDIA_HL || media_type > HRPT_MEDIA_AES || mode < 0 || mode > 2) return kInvalidArgument;
    if (number<uint32_t>(p, "state") != kActive) return kPoolNotActive;
    p["mediaUpgrade"] = {{"mode", mode}, {"type", media_type}};
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_ModifyPoolAutoDiscard(const char* pool, uint32_t value) {
  return change_pool("HRPT_ModifyPoolAutoDiscard", pool, {{"name", arg(pool)}, {"value", value}}, [&](json&, json& p) {
    const uint32_t flags = number<uint32_t>(p, "flags");
    p["flags"] = (value & HRPT_POOL_AUTO_DISCARD_ON) ? (flags | kAutoDiscard) : (flags & ~kAutoDiscard);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_DeletedVolumeActionV2(const char* volume, const char* new_name, int32_t action) {
  json args = {{"name", arg(volume)}, {"newName", arg(new_name)}, {"action", action}};
  return serve("HRPT_DeletedVolumeActionV2", std::move(args), [&] {
    int32_t result = kVolumeNotFound;
    if (action < HRPT_DELETED_VOLUME_SALVAGE || action > HRPT_DELETED_VOLUME_PURGE) return kInvalidArgument;
    testbed::with_state(kLibrary, [&](json& state) {
      for (json& p : list_of(state, "pools")) {
        json& deleted = list_of(p, "deletedVolumes");
        for (size_t i = 0; volume != nullptr && i < deleted.size(); ++i) {
          json& v = deleted[i];
          if (text(v, "name") != volume && text(v, "referenceName") != volume) continue;
          const uint32_t now = number<uint32_t>(v, "state");
          switch (action) {
            case HRPT_DELETED_VOLUME_SALVAGE:
              if (new_name == nullptr || *new_name == '\0') {
                result = kInvalidArgument;
                return;
              }
              if (find_named(list_of(state, "volumes"), new_name) != nullptr) {
                result = kObjectExists;
                return;
              }
              list_of(state, "volumes").push_back({{"name", new_name}, {"pool", text(p, "name")},
                                                   {"mountPoint", std::string("/media/pvf/") + new_name},
                                                   {"state", kActive}, {"flags", 0}, {"blockSize", 4096}});
              deleted.erase(i);
              break;
            case HRPT_DELETED_VOLUME_PAUSE: v["state"] = now == kPurging ? kPurgingPaused : kAutoPurgingPaused; break;
            case HRPT_DELETED_VOLUME_CONTINUE: v["state"] = now == kPurgingPaused ? kPurging : kSalvageable; break;
            case HRPT_DELETED_VOLUME_PURGE: v["state"] = kPurging; break;
          }
          result = 0;
          return;
        }
      }
    });
    return result;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetPoolYQRName(const char* pool, char* object_name) {
  return change_pool("HRPT_GetPoolYQRName", pool, {{"name", arg(pool)}}, [&](json&, json& p) {
    const std::string object = text(p, "yqrName");
    if (object.empty()) return kNoYqrObject;
    put_whole(object_name, HRPT_YQR_NAME_SIZE, object);
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_UpdatePoolYQR(const char* pool, const char* object_name, uint32_t update,
                                                     char* message) {
  json args = {{"name", arg(pool)}, {"object", arg(object_name)}, {"update", update}};
  testbed::Call call(kLibrary, "HRPT_UpdatePoolYQR", std::move(args));
  if (auto injected = call.injected()) {
    snprintf(message, HRPT_YQR_MESSAGE_SIZE, "YQR update failed with %d", *injected);
    return call.finish(*injected);
  }
  int32_t result = kNoSuchObject;
  testbed::with_state(kLibrary, [&](json& state) {
    json* p = find_named(list_of(state, "pools"), pool);
    if (p == nullptr) return;
    const json failure = p->value("yqrFailure", json::object());
    result = number<int32_t>(failure, "result");
    if (result != 0) {
      snprintf(message, HRPT_YQR_MESSAGE_SIZE, "%s", text(failure, "message").c_str());
      return;
    }
    (*p)["yqrName"] = "cn=" + text(*p, "name") + "_POOL,o=tarvik";
  });
  return call.finish(result);
}

extern "C" TESTBED_EXPORT int32_t HRPT_PerformKinit(const char* user, const char* password) {
  return serve("HRPT_PerformKinit", {{"userName", arg(user)}, {"password", arg(password)}}, [&] {
    int32_t result = kInvalidCredentials;
    testbed::view_state(kLibrary, [&](const json& state) {
      const json& ad = ad_state(state);
      auto credentials = ad.find("credentials");
      if (credentials == ad.end() || !credentials->is_array() || user == nullptr || password == nullptr) return;
      for (const json& c : *credentials)
        if (c.is_object() && text(c, "userName") == user && text(c, "password") == password) result = 0;
    });
    return result;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetDefaultDC(char* name) {
  return serve("HRPT_GetDefaultDC", json::object(), [&] {
    std::string controller;
    testbed::view_state(kLibrary, [&](const json& state) { controller = text(ad_state(state), "defaultDC"); });
    if (controller.empty()) return kNoDomainController;
    snprintf(name, HRPT_DC_NAME_SIZE, "%s", controller.c_str());
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_GetADDomainDetails(const char* pool, char* domain, char* netbios_name) {
  return change_pool("HRPT_GetADDomainDetails", pool, {{"name", arg(pool)}}, [&](json&, json& p) {
    auto ad = p.find("ad");
    if (ad == p.end() || !ad->is_object()) return kNotJoined;
    snprintf(domain, sizeof hrpt_ad_domain_record::domain, "%s", text(*ad, "domain").c_str());
    snprintf(netbios_name, sizeof hrpt_ad_domain_record::netbios_name, "%s", text(*ad, "netBIOS").c_str());
    return 0;
  });
}

extern "C" TESTBED_EXPORT int32_t HRPT_PoolADJoin(const char* pool, const char* domain, const char* netbios_name,
                                                  const char* container, const char* description, uint32_t options) {
  json args = {{"name", arg(pool)},           {"domain", arg(domain)},           {"netBIOS", arg(netbios_name)},
               {"container", arg(container)}, {"description", arg(description)}, {"options", options}};
  return change_pool("HRPT_PoolADJoin", pool, std::move(args), [&](json& state, json& p) {
    if (int32_t scripted = number<int32_t>(ad_state(state), "poolJoinResult")) return scripted;
    if (p.contains("ad")) return kAlreadyJoined;
    if (domain == nullptr || *domain == '\0') return int32_t{22};  // AD_Util: Domain name is not provided
    p["ad"] = {{"domain", domain},
               {"netBIOS", arg(netbios_name)},
               {"container", arg(container)},
               {"description", arg(description)},
               {"precreatedObject", (options & HRPT_AD_JOIN_PRECREATED_OBJECT) != 0}};
    return 0;
  });
}
