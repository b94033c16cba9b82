// Stand-in of the file-protocol client library libvtxclient.so.0, which the
// add-ons link (they record its SONAME; the testbed's loader path finds this
// build). State (state/vtxclient.json; absent: an empty state):
//   {"connectionsCount": 4,     the clients connected to the file-protocol
//                               server (0 when absent)
//    "settings": {...},         the server's settings, one key per setting
//                               (kSettings below: the key, the setting's
//                               number, its field of vtx_server_config);
//                               a key that is absent reads as 0 or ""
//    "security": {"encryption": 1, "mfa": 0, "cipherStrength": 2,
//                 "encGraceTime": "", "mfaGraceTime": ""}}
//                               the states as the security details record
//                               carries them (encryption 0 DISABLED,
//                               1 ENABLED, 2 ENFORCED, 3 in progress; mfa 0
//                               No, 1 Yes, 2 in progress; cipherStrength 0
//                               LOW, 1 MEDIUM, 2 HIGH; any other unsigned
//                               32-bit number is handed out as it is) and
//                               the grace times' texts; absent: 0 and ""
// The settings' keys and kinds: signed 64-bit integers, but "uidUpdatePeriod"
// (any number, the block's double) and the texts "localCodePage",
// "vtxFileServerName" (at most 63 bytes each), "logLevelVtxServ",
// "logLevelVtxPvf", "logLevelVtxCon" (at most 31). "oplockSupportLevel" is
// 0 disable, 1 exclusive, 2 shared; "firstWatchdogPacketInterval" 0 is none;
// "broadcast" is the switch (0: messages are broadcast); "vtxKeepAliveInterval"
// -1 is none. The server's settings 14 to 16 and 26 to 28
// ("shiftModifiedShadowFiles", "shiftAccessedShadowFiles",
// "shiftDaysSinceLastAccess", "duplicateShadowFileAction",
// "duplicateShadowFileBroadcast", "replicatePrimaryTreeToShadow") are kept
// like the others and handed out in the block's reserved words that lie
// between their neighbours' fields (104 to 120, 200 to 216).
//
// Served:
//   VtxlibGetConnectionsCount: "connectionsCount" (a number that is not a
//     non-negative integer reads as 0; one over 2^32 - 1 is cut to it).
//   VtxlibGetServerConfig(block): the 552-byte block, zero-filled, then each
//     setting of the state in its field; texts end with a NUL.
//   VtxlibGetSecurityDetails(&details, 1): *details = the library's own
//     record (one for the process, refilled from the state at each call,
//     never freed; a call that finds the state unchanged writes nothing).
//   VtxlibSetServerConfig(number, value): the setting of that number, from
//     its value text, written back to "settings". Integers: a decimal text
//     ("-"? digits) within 64 bits, the oplock level 0 to 2 only; 34's "-1"
//     turns keep-alive off. uidUpdatePeriod (36): a decimal number text
//     ("1.5", "2", "-3e1"), finite. Texts (42): UTF-8 that fits its field.
//     logLevelVtxServ (44): a log-level word.
//   VtxlibSetVtx2PvfLogLevel(level), VtxlibSetVtxconLoglevel(level): a
//     log-level word into "logLevelVtxPvf", "logLevelVtxCon". The words, in
//     any letter case and kept as given: everything, all, debug, info,
//     warning, error, none.
//   VtxlibChangeVtxServerEncryptSetting(text, grace): "disable" 0, "enable"
//     1, "enforce" 2 into "encryption"; "encGraceTime" becomes "<grace> days"
//     ("1 day") for "enforce" with a grace time over 0, else "".
//   VtxlibChangeVtxServerMFASetting(text, grace): "No" 0, "Yes" 1 into
//     "mfa"; "mfaGraceTime" likewise, for "Yes".
//   VtxlibChangeVtxServerCipherStrength(text): "LOW" 0, "MEDIUM" 1, "HIGH" 2
//     into "cipherStrength".
//   The security words are compared exactly, letter case included.
// Results: 0; kInvalidArgument (22) for a null pointer, a value or word
// refused, or a `what` other than 1; kUnknownSetting (2) for a setting
// number the server does not have (0, 43, over 44, below 1); kBadState (75)
// when the state holds what the record cannot carry (a setting of another
// kind, a text longer than its field, an integer beyond 64 bits, a security
// state that is no unsigned 32-bit number, "settings" or "security" not an
// object); nothing is handed out then. Every call is journaled
// (journal/vtxclient.jsonl) with its arguments: {} for the count and the
// block, {"what"}, {"number", "value"}, {"level"}, {"encryption",
// "graceTime"}, {"mfa", "graceTime"}, {"strength"} (a null pointer as null),
// and with its start and end times (testbed.h); it takes the state's faults
// and delays. Entry points of the binding list that are not served answer
// kUnimplemented (stubs.cpp).
#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "codecs.h"
#include "platform/vtxclient.h"
#include "testbed.h"

namespace {

using testbed::json;

constexpr const char* kLibrary = "vtxclient";
constexpr int32_t kUnknownSetting = 2;
constexpr int32_t kInvalidArgument = 22;
constexpr int32_t kBadState = 75;

json text_arg(const char* text) { return text == nullptr ? json(nullptr) : json(text); }

// ---- The settings and their fields ------------------------------------------

enum class Kind { Integer, Double, Text, LogLevel };

struct Setting {
  const char* key;     // under "settings"
  int32_t number;      // VtxlibSetServerConfig's; 0: changed by a call of its own
  size_t offset;       // in vtx_server_config
  Kind kind;
  size_t size;         // of a text field, its NUL included
  int64_t least = std::numeric_limits<int64_t>::min();  // of an integer
  int64_t most = std::numeric_limits<int64_t>::max();
};

#define VTX_FIELD(field) offsetof(vtx_server_config, field)
#define VTX_INTEGER(key, number, field) {key, number, VTX_FIELD(field), Kind::Integer, 0}
#define VTX_TEXT(key, number, field, kind) {key, number, VTX_FIELD(field), kind, sizeof(vtx_server_config::field)}

constexpr Setting kSettings[] = {
    VTX_INTEGER("maximumCachedFilesPerSubdirectory", 1, max_cached_files_per_subdirectory),
    VTX_INTEGER("maximumCachedFilesPerVolume", 2, max_cached_files_per_volume),
    VTX_INTEGER("maximumCachedSubdirectoriesPerVolume", 3, max_cached_subdirectories_per_volume),
    VTX_INTEGER("maximumLazyCloseFiles", 4, max_lazy_close_files),
    VTX_INTEGER("logCacheStatistics", 5, log_cache_statistics),
    VTX_INTEGER("logMemoryStatistics", 6, log_memory_statistics),
    VTX_INTEGER("logLockStatistics", 7, log_lock_statistics),
    VTX_INTEGER("logIdBrokerErrors", 8, log_id_broker_errors),
    {"oplockSupportLevel", 9, VTX_FIELD(oplock_support_level), Kind::Integer, 0, 0, 2},
    VTX_INTEGER("keepPvfFileDeletorIds", 10, keep_deletor_ids),
    VTX_INTEGER("crossProtocolLocks", 11, cross_protocol_locks),
    VTX_INTEGER("executeAttributeSupport", 12, execute_attribute_support),
    VTX_INTEGER("sendfileSupport", 13, sendfile_support),
    VTX_INTEGER("shiftModifiedShadowFiles", 14, reserved0[0]),
    VTX_INTEGER("shiftAccessedShadowFiles", 15, reserved0[1]),
    VTX_INTEGER("shiftDaysSinceLastAccess", 16, reserved0[2]),
    VTX_INTEGER("firstWatchdogPacketInterval", 17, first_watchdog_packet_interval),
    VTX_INTEGER("broadcast", 18, broadcast_switch),
    VTX_INTEGER("syncTrusteesToPvfAtVolumeMount", 19, sync_trustees_at_volume_mount),
    VTX_INTEGER("warnUsersVolumeFull", 20, warn_users_volume_full),
    VTX_INTEGER("warnUsersVolumeLow", 21, warn_users_volume_low),
    VTX_INTEGER("lowVolumeWarningThreshold", 22, low_volume_warning_threshold),
    VTX_INTEGER("lowVolumeWarningResetThreshold", 23, low_volume_warning_reset_threshold),
    VTX_INTEGER("warnUsersVolumeUnavailable", 24, warn_users_volume_unavailable),
    VTX_INTEGER("commitFile", 25, commit_file),
    VTX_INTEGER("duplicateShadowFileAction", 26, reserved1[0]),
    VTX_INTEGER("duplicateShadowFileBroadcast", 27, reserved1[1]),
    VTX_INTEGER("replicatePrimaryTreeToShadow", 28, reserved1[2]),
    VTX_INTEGER("auditingSupport", 29, auditing_support),
    VTX_INTEGER("concurrentAsyncRequests", 30, concurrent_async_requests),
    VTX_INTEGER("additionalSsgThreads", 31, additional_ssg_threads),
    VTX_INTEGER("lockRangeMask", 32, lock_range_mask),
    VTX_INTEGER("vtxTcpKeepAliveInterval", 33, tcp_keep_alive_interval),
    VTX_INTEGER("vtxKeepAliveInterval", 34, keep_alive_interval),
    VTX_INTEGER("uidUpdateEnabled", 35, uid_update_enabled),
    {"uidUpdatePeriod", 36, VTX_FIELD(uid_update_period), Kind::Double, 0},
    VTX_INTEGER("logQbelObjectHistory", 37, log_object_history),
    VTX_INTEGER("connLbufPoolSize", 38, conn_buffer_pool_size),
    VTX_INTEGER("trusteeBuildWaitTime", 39, trustee_build_wait_time),
    VTX_INTEGER("vtxCpuAffinity", 40, cpu_affinity),
    VTX_INTEGER("byteRangeLockSpinTime", 41, byte_range_lock_spin_time),
    VTX_TEXT("localCodePage", 42, local_code_page, Kind::Text),
    VTX_TEXT("vtxFileServerName", 0, server_name, Kind::Text),
    VTX_TEXT("logLevelVtxServ", 44, log_level_server, Kind::LogLevel),
    VTX_TEXT("logLevelVtxPvf", 0, log_level_pvf, Kind::LogLevel),
    VTX_TEXT("logLevelVtxCon", 0, log_level_connection, Kind::LogLevel),
};

#undef VTX_TEXT
#undef VTX_INTEGER
#undef VTX_FIELD

const Setting* setting_numbered(int32_t number) {
  for (const Setting& s : kSettings)
    if (number != 0 && s.number == number) return &s;
  return nullptr;
}

const Setting& setting_named(const char* key) {
  for (const Setting& s : kSettings)
    if (strcmp(s.key, key) == 0) return s;
  abort();  // a key of this file's own calls: always in the table
}

// The log levels the server knows, in any letter case.
constexpr const char* kLogLevels[] = {"everything", "all", "debug", "info", "warning", "error", "none"};

bool is_log_level(const char* text) {
  for (const char* word : kLogLevels)
    if (strcasecmp(text, word) == 0) return true;
  return false;
}

// A decimal integer text ("-"? digits) within 64 bits.
std::optional<int64_t> decimal_integer(const char* text) {
  const char* digits = text[0] == '-' ? text + 1 : text;
  if (digits[0] == '\0' || strspn(digits, "0123456789") != strlen(digits)) return std::nullopt;
  errno = 0;
  const long long n = strtoll(text, nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return n;
}

// A decimal number text (no hexadecimal, infinity or NaN), finite.
std::optional<double> decimal_number(const char* text) {
  if (text[0] == '\0' || strspn(text, "0123456789+-.eE") != strlen(text)) return std::nullopt;
  char* end = nullptr;
  const double d = strtod(text, &end);
  if (*end != '\0' || !std::isfinite(d)) return std::nullopt;
  return d;
}

// The state's value of a setting made from a value text; nullopt when the
// server would refuse it.
std::optional<json> setting_value(const Setting& s, const char* text) {
  switch (s.kind) {
    case Kind::Integer: {
      auto n = decimal_integer(text);
      if (!n || *n < s.least || *n > s.most) return std::nullopt;
      return json(*n);
    }
    case Kind::Double:
      if (auto d = decimal_number(text)) return json(*d);
      return std::nullopt;
    case Kind::LogLevel:
      if (!is_log_level(text)) return std::nullopt;
      [[fallthrough]];
    case Kind::Text:
      if (strlen(text) >= s.size || !testbed::utf8_to_utf16(text)) return std::nullopt;
      return json(text);
  }
  return std::nullopt;
}

// Writes a setting of the state into its field; false when the field cannot
// carry the value.
bool put_field(vtx_server_config& block, const Setting& s, const json& value) {
  char* field = reinterpret_cast<char*>(&block) + s.offset;
  switch (s.kind) {
    case Kind::Integer: {
      if (!value.is_number_integer()) return false;
      if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()})
        return false;
      const int64_t n = value.get<int64_t>();
      memcpy(field, &n, sizeof n);
      return true;
    }
    case Kind::Double: {
      if (!value.is_number()) return false;
      const double d = value.get<double>();
      memcpy(field, &d, sizeof d);
      return true;
    }
    case Kind::Text:
    case Kind::LogLevel: {
      if (!value.is_string()) return false;
      const std::string& text = value.get_ref<const std::string&>();
      if (text.size() >= s.size) return false;
      memcpy(field, text.data(), text.size());  // the rest of the field stays 0
      return true;
    }
  }
  return false;
}

// Stores a setting's value text after the checks of setting_value.
int32_t change_setting(const Setting& s, const char* text) {
  auto value = setting_value(s, text);
  if (!value) return kInvalidArgument;
  testbed::with_state(kLibrary, [&](json& state) {
    json& settings = state["settings"];
    if (!settings.is_object()) settings = json::object();
    settings[s.key] = std::move(*value);
  });
  return 0;
}

}  // namespace

// ---- Connections ----------------------------------------------------------

extern "C" TESTBED_EXPORT int32_t VtxlibGetConnectionsCount(uint32_t* count) {
  testbed::Call call(kLibrary, "VtxlibGetConnectionsCount", json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  if (count == nullptr) return call.finish(kInvalidArgument);
  *count = testbed::state_count(kLibrary, "connectionsCount");
  return call.finish(0);
}

// ---- Settings read ----------------------------------------------------------

extern "C" TESTBED_EXPORT int32_t VtxlibGetServerConfig(vtx_server_config* block) {
  testbed::Call call(kLibrary, "VtxlibGetServerConfig", json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  if (block == nullptr) return call.finish(kInvalidArgument);
  vtx_server_config filled;
  memset(&filled, 0, sizeof filled);
  int32_t result = 0;
  testbed::view_state(kLibrary, [&](const json& state) {
    auto settings = state.find("settings");
    if (settings == state.end()) return;
    if (!settings->is_object()) {
      result = kBadState;
      return;
    }
    for (const Setting& s : kSettings) {
      auto value = settings->find(s.key);
      if (value != settings->end() && !put_field(filled, s, *value)) result = kBadState;
    }
  });
  if (result == 0) memcpy(block, &filled, sizeof filled);
  return call.finish(result);
}

// ---- Settings changed -------------------------------------------------------

extern "C" TESTBED_EXPORT int32_t VtxlibSetServerConfig(int32_t number, const char* value) {
  testbed::Call call(kLibrary, "VtxlibSetServerConfig", {{"number", number}, {"value", text_arg(value)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  const Setting* s = setting_numbered(number);
  if (s == nullptr) return call.finish(kUnknownSetting);
  if (value == nullptr) return call.finish(kInvalidArgument);
  return call.finish(change_setting(*s, value));
}

// The log levels that have a call of their own.
namespace {
int32_t set_log_level(const char* entry, const char* key, const char* level) {
  testbed::Call call(kLibrary, entry, {{"level", text_arg(level)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (level == nullptr) return call.finish(kInvalidArgument);
  return call.finish(change_setting(setting_named(key), level));
}
}  // namespace

extern "C" TESTBED_EXPORT int32_t VtxlibSetVtx2PvfLogLevel(const char* level) {
  return set_log_level("VtxlibSetVtx2PvfLogLevel", "logLevelVtxPvf", level);
}

extern "C" TESTBED_EXPORT int32_t VtxlibSetVtxconLoglevel(const char* level) {
  return set_log_level("VtxlibSetVtxconLoglevel", "logLevelVtxCon", level);
}

// ---- Security ---------------------------------------------------------------

namespace {

struct Word {
  const char* text;
  uint32_t state;
};
constexpr Word kEncryptionWords[] = {{"disable", 0}, {"enable", 1}, {"enforce", 2}};
constexpr Word kMfaWords[] = {{"No", 0}, {"Yes", 1}};
constexpr Word kCipherWords[] = {{"LOW", 0}, {"MEDIUM", 1}, {"HIGH", 2}};
constexpr uint32_t kEnforced = 2;  // "enforce", the encryption state that takes a grace time
constexpr uint32_t kMfaOn = 1;     // "Yes", the MFA state that takes a grace time

std::optional<uint32_t> state_of(std::span<const Word> words, const char* text) {
  for (const Word& w : words)
    if (strcmp(w.text, text) == 0) return w.state;
  return std::nullopt;
}

std::string grace_text(bool applies, uint32_t days) {
  if (!applies || days == 0) return "";
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

// Sets a state under "security" (and its grace time's text, when grace_key
// is given) from its word.
int32_t change_security(testbed::Call& call, std::span<const Word> words, const char* text, const char* state_key,
                        const char* grace_key = nullptr, uint32_t taking_grace = 0, uint32_t grace = 0) {
  if (auto injected = call.injected()) return call.finish(*injected);
  if (text == nullptr) return call.finish(kInvalidArgument);
  auto state = state_of(words, text);
  if (!state) return call.finish(kInvalidArgument);
  testbed::with_state(kLibrary, [&](json& whole) {
    json& security = whole["security"];
    if (!security.is_object()) security = json::object();
    security[state_key] = *state;
    if (grace_key != nullptr) security[grace_key] = grace_text(*state == taking_grace, grace);
  });
  return call.finish(0);
}

// The record VtxlibGetSecurityDetails hands out: the library's own.
vtx_security_details security_record;
std::mutex security_record_mutex;

// The security details of the state; kBadState when it cannot be carried.
int32_t read_security(vtx_security_details& out) {
  memset(&out, 0, sizeof out);
  int32_t result = 0;
  testbed::view_state(kLibrary, [&](const json& state) {
    auto security = state.find("security");
    if (security == state.end()) return;
    if (!security->is_object()) {
      result = kBadState;
      return;
    }
    for (auto [key, field] : {std::pair{"encryption", &out.encryption_state}, std::pair{"mfa", &out.mfa_state},
                              std::pair{"cipherStrength", &out.cipher_strength}}) {
      auto v = security->find(key);
      if (v == security->end()) continue;
      if (!v->is_number_unsigned() || v->get<uint64_t>() > UINT32_MAX) result = kBadState;
      else *field = v->get<uint32_t>();
    }
    for (auto [key, field] : {std::pair{"encGraceTime", out.encryption_grace_time},
                              std::pair{"mfaGraceTime", out.mfa_grace_time}}) {
      auto v = security->find(key);
      if (v == security->end()) continue;
      if (!v->is_string() || v->get_ref<const std::string&>().size() >= VTX_GRACE_TIME_SIZE) result = kBadState;
      else memcpy(field, v->get_ref<const std::string&>().data(), v->get_ref<const std::string&>().size());
    }
  });
  return result;
}

}  // namespace

extern "C" TESTBED_EXPORT int32_t VtxlibGetSecurityDetails(vtx_security_details** details, int32_t what) {
  testbed::Call call(kLibrary, "VtxlibGetSecurityDetails", {{"what", what}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (details == nullptr || what != VTX_SECURITY_DETAILS) return call.finish(kInvalidArgument);
  vtx_security_details fresh;
  if (int32_t result = read_security(fresh); result != 0) return call.finish(result);
  {
    // Callers read the record while other calls refill it: only a change
    // of the state writes to it.
    std::lock_guard<std::mutex> lock(security_record_mutex);
    if (memcmp(&fresh, &security_record, sizeof fresh) != 0) memcpy(&security_record, &fresh, sizeof fresh);
  }
  *details = &security_record;
  return call.finish(0);
}

extern "C" TESTBED_EXPORT int32_t VtxlibChangeVtxServerEncryptSetting(const char* encryption, uint32_t grace_time) {
  testbed::Call call(kLibrary, "VtxlibChangeVtxServerEncryptSetting",
                     {{"encryption", text_arg(encryption)}, {"graceTime", grace_time}});
  return change_security(call, kEncryptionWords, encryption, "encryption", "encGraceTime", kEnforced, grace_time);
}

extern "C" TESTBED_EXPORT int32_t VtxlibChangeVtxServerMFASetting(const char* mfa, uint32_t grace_time) {
  testbed::Call call(kLibrary, "VtxlibChangeVtxServerMFASetting", {{"mfa", text_arg(mfa)}, {"graceTime", grace_time}});
  return change_security(call, kMfaWords, mfa, "mfa", "mfaGraceTime", kMfaOn, grace_time);
}

extern "C" TESTBED_EXPORT int32_t VtxlibChangeVtxServerCipherStrength(const char* strength) {
  testbed::Call call(kLibrary, "VtxlibChangeVtxServerCipherStrength", {{"strength", text_arg(strength)}});
  return change_security(call, kCipherWords, strength, "cipherStrength");
}
