// The cluster's resources: the listing with each resource's state, the
// actions it allows and the node it runs on (7); an action (9); a
// resource's configuration read (17 to 22), changed (23 to 28) and given to a
// new resource (29). A change's record is built by its reader (qlm_rescfg.h:
// it grows by whole pages, up to its bound) and handed to the SDK by the work.
#include "resources.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cluster.h"
#include "json_text.h"
#include "log.h"
#include "text.h"

namespace {

using namespace qlm_resources;

// ---- readers -------------------------------------------------------------------

int refuse_text(QlmData* d, const Refusal& refusal, const char* key, const char* text, const char* log_format) {
  // key_as_args chooses whether the failure's args carry the key or an empty text. The format
  // always receives the offending text.
  set_failure(d, refusal.code, refusal.index, refusal.key_as_args ? key : "", refusal.format, text);
  VRA_LOG_ERROR(log_format, d->description, d->error_code);
  // Always -1, so callers can return the result directly.
  return -1;
}

// An optional boolean whose truth sets bits of the record's flags.
int read_flag(napi_env env, napi_value object, QlmData* d, const char* key, uint64_t bits) {
  bool value = false;
  // An absent key leaves value false, and a false value clears nothing: this function only ever
  // adds bits.
  if (read_typed_key(env, object, d, key, Presence::optional, &value, kQlmTexts) < 0) return -1;
  if (value) d->rescfg.get()->flags |= bits;
  return 0;
}

// A required word of at most size - 1 bytes, one of words exactly: its bits
// into the record's flags (a missing or mistyped one fails as unreadable).
int read_mode(napi_env env, napi_value object, QlmData* d, const char* key, std::span<const NamedValue> words,
              const Refusal& refusal) {
  char word[kModeSize] = {};
  // The buffer starts zeroed and is bounded by kModeSize, so the word is terminated.
  if (read_name_key(env, object, d, key, Presence::unchecked, word, sizeof word, kQlmTexts) < 0) return -1;
  // The lookup is exact: the word must match a table name as it stands.
  const NamedValue* found = find_named_value_exact(words, word);
  // The word that was read becomes the failure's text; the key enters the args only when the
  // refusal asks for it.
  if (found == nullptr) return refuse_text(d, refusal, key, word, "%s, error: %d");
  d->rescfg.get()->flags |= found->value;
  return 0;
}

// The record could not take an item: past its bound (or a list past 255
// names), or memory ran out.
int refuse_item(QlmData* d, QlmRescfgStatus status, const char* key) {
  if (status == QlmRescfgStatus::no_memory) {
    // errno is saved first, since set_failure may change it before strerror reads it.
    const int error = errno;
    set_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                "Failed to allocate memory to store: '%s', operation: '%s'", key, d->operation_name);
    VRA_LOG_ERROR("%s, error: %s", d->description, strerror(error));
    return -1;
  }
  return refuse(d, kRecordTooLarge, key);
}

int read_protocol(napi_env env, napi_value object, QlmData* d) {
  napi_value section;
  // The section must be found before any of its fields are read; on failure nothing else is read.
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::protocolConfiguration], &section)) return -1;
  qlm_resource_config_record* r = d->rescfg.get();
  const struct {
    const char* key;
    char* field;
    size_t size;
  } texts[] = {
      {qlm_keys[qlm_key::poolDistinguishedName], r->pool_dn, sizeof r->pool_dn},
      {comn_keys[comn_key::ipAddress], r->ip_address, VRA_IPV4_TEXT_SIZE},
      {comn_keys[comn_key::virtualServerName], r->virtual_server_name, sizeof r->virtual_server_name},
      {qlm_keys[qlm_key::cifsServerName], r->cifs_server_name, kCifsServerNameSize},
  };
  // Each text is optional; a present one is written into its record field, bounded by the size in
  // its row.
  for (const auto& text : texts)
    if (read_name_key(env, section, d, text.key, Presence::optional, text.field, text.size, kQlmTexts) < 0) return -1;
  const char* key = qlm_keys[qlm_key::advertisedProtocols];
  napi_value protocols;
  uint32_t count = 0;
  // An rc of 0 ends the read with success and no protocol bits; a negative rc ends it with that
  // failure.
  const int rc = read_request_array(env, section, d, key, Presence::optional, kProtocolsTexts, &protocols, &count);
  if (rc <= 0) return rc;
  return read_array_elements(env, d, key, protocols, count, kProtocolsTexts, [&](uint32_t, napi_value element) {
    char word[kProtocolSize] = {};
    size_t size = 0;
    if (int code = get_named_value_to_string_ext(env, element, kProtocolArgs, word, sizeof word, &size)) {
      // Clearing the pending JavaScript exception keeps this request's later N-API calls usable,
      // since most of them fail while one is pending.
      clear_pending_exception(env);
      return refuse(d, kProtocolUnreadable, kProtocolArgs, code);
    }
    // Bits are ORed in, so a repeated protocol word changes nothing.
    const NamedValue* found = find_named_value_exact(kAdvertisedProtocols, word);
    if (found == nullptr) {
      // An unknown protocol fails the whole request. The word itself goes only to the log, not
      // into the failure text.
      set_failure(d, kInvalidProtocol.code, kInvalidProtocol.index, "", "%s", kInvalidProtocol.format);
      VRA_LOG_ERROR("%s: %s", d->description, word);
      return -1;
    }
    r->flags |= found->value;
    return 0;
  });
}

int read_policy(napi_env env, napi_value object, QlmData* d) {
  napi_value section;
  // Each step returns nonzero on failure, and the || chain stops at the first one, so later keys
  // stay unread after a failure.
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::policyConfiguration], &section) ||
      read_flag(env, section, d, qlm_keys[qlm_key::followsMaster], QLM_RESOURCE_FOLLOWS_MASTER) ||
      read_flag(env, section, d, qlm_keys[qlm_key::ignoreQuorum], QLM_RESOURCE_IGNORE_QUORUM) ||
      read_mode(env, section, d, qlm_keys[qlm_key::failoverMode], kFailoverModes, kInvalidFailoverMode) ||
      read_mode(env, section, d, qlm_keys[qlm_key::startMode], kStartModes, kInvalidStartMode) ||
      read_mode(env, section, d, qlm_keys[qlm_key::failbackMode], kFailbackModes, kInvalidFailbackMode))
    return -1;
  return 0;
}

int read_node_list(napi_env env, napi_value section, QlmData* d, const char* key, QlmNodeList list) {
  napi_value array;
  uint32_t count = 0;
  const int rc = read_request_array(env, section, d, key, Presence::optional, kNodesTexts, &array, &count);
  // An absent or empty list adds nothing to the record and counts as success.
  if (rc <= 0 || count == 0) return rc < 0 ? -1 : 0;
  // The count is checked before any element is read, so an oversized list is refused without
  // copying a single name.
  if (count > QLM_RESCFG_NODE_LIMIT) return refuse(d, kRecordTooLarge, key);
  std::vector<std::string> names;
  // One buffer serves every element. emplace_back copies exactly size bytes, so no tail left over
  // from a longer earlier name is kept.
  char name[QLM_NODE_NAME_SIZE];
  if (read_array_elements(env, d, key, array, count, kNodesTexts, [&](uint32_t, napi_value element) {
        size_t size = 0;
        if (int code = get_named_value_to_string_ext(env, element, key, name, sizeof name, &size)) {
          clear_pending_exception(env);
          // The failure carries the reader's own code, with the key as args and in the text.
          set_failure(d, code, cat::failed_to_extract_convert, key, kQlmTexts.unreadable, key);
          VRA_LOG_ERROR("%s", d->description);
          return -1;
        }
        names.emplace_back(name, size);
        return 0;
      }))
    return -1;
  // The names are appended in one call after all of them are read, so a bad element leaves none of
  // this list's names in the record.
  const QlmRescfgStatus status = d->rescfg.append_nodes(list, names);
  return status == QlmRescfgStatus::ok ? 0 : refuse_item(d, status, key);
}

int read_preferred_nodes(napi_env env, napi_value object, QlmData* d) {
  napi_value section;
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::preferredNodesConfiguration], &section) ||
      read_node_list(env, section, d, qlm_keys[qlm_key::preferredNodes], QlmNodeList::preferred) ||
      read_node_list(env, section, d, qlm_keys[qlm_key::unassignedNodes], QlmNodeList::unassigned))
    return -1;
  return 0;
}

// A script's text, whole: a text the record could not take even grown to its
// bound is refused before it is copied.
int read_script(napi_env env, napi_value section, QlmData* d, const char* key, QlmScript script, uint64_t flag) {
  // An absent script leaves its flag clear, and scripts_text later answers it as an empty text.
  if (!validate_key(env, section, key, false)) return 0;
  napi_value value;
  size_t length = 0;
  napi_status status = napi_get_named_property(env, section, key, &value);
  if (status != napi_ok) {
    clear_pending_exception(env);
    return record_failure(d, VRA_ERR_MISSING, cat::data_received_does_not_contain, key, kQlmTexts.missing, key);
  }
  // A null buffer makes N-API report the length in bytes, not counting the terminating NUL.
  if ((status = napi_get_value_string_utf8(env, value, nullptr, 0, &length)) != napi_ok) {
    clear_pending_exception(env);
    return record_failure(d, VRA_ERR_STRING, cat::failed_to_extract_convert, key, kQlmTexts.unreadable, key);
  }
  // The check uses the probed length, so nothing is allocated for an oversized text.
  if (length >= QLM_RESCFG_LIMIT) return refuse(d, kRecordTooLarge, key);
  // length + 1 leaves room for the NUL that N-API writes; the resize then drops it and any unused
  // tail.
  std::string text(length + 1, '\0');
  size_t size = 0;
  if (int code = get_named_value_to_string_ext(env, value, key, text.data(), text.size(), &size)) {
    clear_pending_exception(env);
    return record_failure(d, code, cat::failed_to_extract_convert, key, kQlmTexts.unreadable, key);
  }
  text.resize(size);
  const QlmRescfgStatus appended = d->rescfg.append_script(script, text);
  if (appended != QlmRescfgStatus::ok) return refuse_item(d, appended, key);
  // The flag is set only after the text is in the record, so every flagged script has its text
  // appended.
  d->rescfg.get()->flags |= flag;
  return 0;
}

// A timeout in seconds: at most 65535 (its field's width), not cut to it.
int read_timeout(napi_env env, napi_value section, QlmData* d, const char* key, uint16_t qlm_resource_config_record::*field,
                 uint64_t flag) {
  uint32_t value = 0;
  const int rc = read_typed_key(env, section, d, key, Presence::optional, &value, kQlmTexts);
  // An rc of 0 leaves the timeout field and its flag untouched; a positive rc means a value was
  // read.
  if (rc <= 0) return rc;
  // For example, 70000 is refused here rather than being stored by the cast as 70000 - 65536 =
  // 4464.
  if (value > kScriptTimeoutMax) {
    refuse(d, kTimeoutTooLong, key);
    VRA_LOG_ERROR("%s: %u", d->description, value);
    return -1;
  }
  // Because of the range check above, the cast keeps the value whole.
  d->rescfg.get()->*field = static_cast<uint16_t>(value);
  d->rescfg.get()->flags |= flag;
  return 0;
}

int read_scripts(napi_env env, napi_value object, QlmData* d) {
  napi_value s;
  using R = qlm_resource_config_record;
  // read_script fails on any nonzero value, while read_timeout is compared with < 0 because it
  // returns a positive value when its key was present.
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::scriptsConfiguration], &s) ||
      read_script(env, s, d, qlm_keys[qlm_key::loadScript], QlmScript::load, QLM_RESOURCE_LOAD_SCRIPT) ||
      read_timeout(env, s, d, qlm_keys[qlm_key::loadScriptTimeoutInSeconds], &R::load_script_timeout,
                   QLM_RESOURCE_LOAD_TIMEOUT) < 0 ||
      read_script(env, s, d, qlm_keys[qlm_key::unloadScript], QlmScript::unload, QLM_RESOURCE_UNLOAD_SCRIPT) ||
      read_timeout(env, s, d, qlm_keys[qlm_key::unloadScriptTimeoutInSeconds], &R::unload_script_timeout,
                   QLM_RESOURCE_UNLOAD_TIMEOUT) < 0 ||
      read_script(env, s, d, qlm_keys[qlm_key::monitorScript], QlmScript::monitor, QLM_RESOURCE_MONITOR_SCRIPT) ||
      read_timeout(env, s, d, qlm_keys[qlm_key::monitorScriptTimeoutInSeconds], &R::monitor_script_timeout,
                   QLM_RESOURCE_MONITOR_TIMEOUT) < 0)
    return -1;
  return 0;
}

int read_monitoring(napi_env env, napi_value object, QlmData* d) {
  napi_value s;
  qlm_resource_config_record* r = d->rescfg.get();
  // The three numbers are read straight into their record fields and set no flag, unlike the
  // script timeouts. failureAction goes through read_mode, which adds the action's bits.
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::monitoringConfiguration], &s) ||
      read_flag(env, s, d, qlm_keys[qlm_key::enableMonitoring], QLM_RESOURCE_MONITORING) ||
      read_typed_key(env, s, d, qlm_keys[qlm_key::pollingIntervalInSeconds], Presence::optional, &r->polling_interval,
                     kQlmTexts) < 0 ||
      read_typed_key(env, s, d, qlm_keys[qlm_key::maxFailuresCount], Presence::optional, &r->max_failures,
                     kQlmTexts) < 0 ||
      read_typed_key(env, s, d, qlm_keys[qlm_key::failuresPeriodInSeconds], Presence::optional, &r->failures_period,
                     kQlmTexts) < 0 ||
      read_mode(env, s, d, qlm_keys[qlm_key::failureAction], kFailureActions, kInvalidFailureAction))
    return -1;
  return 0;
}

// The five sections: their key, their code, their reader and how a reader's
// failure, the read of a section and its change are logged. Codes 17 to 21
// read one each, 23 to 27 change one, in this order.
struct ResourceSection {
  // The section's key inside a single-section request or inside a whole configuration.
  const char* key;
  // The SDK's section code: it is passed to the get call and ORed into the mask of a whole change
  // or creation.
  uint32_t code;
  int (*read)(napi_env env, napi_value object, QlmData* d);
  // Logged by run_section, with the error code, when the section's reader fails.
  const char* read_failure_log;
  // The description of a failed single-section get (codes 17 to 21).
  const char* get_failure;
  // The log format of that failed get.
  const char* get_log;
  QlmLog set_log(const QlmData& d) const;
};
// The order matters: code - 17 and code - 23 index this array, and kSectionWriters must follow the
// same order.
constexpr ResourceSection kSections[] = {
    {qlm_keys[qlm_key::protocolConfiguration], QLM_SECTION_PROTOCOL, read_protocol,
     "Failed to get data for setting protocol configuration of the resource, error: %d",
     "Failed to get the protocol configuration of the resource", "%s: %d"},
    {qlm_keys[qlm_key::policyConfiguration], QLM_SECTION_POLICY, read_policy,
     "Failed to get data for setting policy configuration of the resource, error: %d",
     "Failed to get the policy configuration of the resource", "%s: %d"},
    {qlm_keys[qlm_key::preferredNodesConfiguration], QLM_SECTION_PREFERRED_NODES, read_preferred_nodes,
     "Failed to get data for setting preferred nodes configuration of the resource, error: %d",
     "Failed to get preferred and unassigned nodes configuration of the resource", "%s, error: %d"},
    {qlm_keys[qlm_key::scriptsConfiguration], QLM_SECTION_SCRIPTS, read_scripts,
     "Failed to get data for setting scripts configuration of the resource, error: %d",
     "Failed to get scripts configuration of the resource", "%s: %d"},
    {qlm_keys[qlm_key::monitoringConfiguration], QLM_SECTION_MONITORING, read_monitoring,
     "Failed to get data for setting monitoring configuration of the resource, error: %d",
     "Failed to get monitoring configuration of the resource", "%s: %d"},
};
// Codes 17 to 21 and 23 to 27 each cover one section; 22 and 28 cover all five.
constexpr int32_t kFirstGetCode = 17, kWholeGetCode = 22, kFirstSetCode = 23, kWholeSetCode = 28;

// A failed change names its resource, but for the protocol and the policy.
QlmLog named_log(const QlmData& d) { return {"%s: %s, error: %d", d.rescfg.get()->name}; }
// The same choice serves both single changes and, through named_log, whole changes and creations.
QlmLog ResourceSection::set_log(const QlmData& d) const {
  return code == QLM_SECTION_PROTOCOL || code == QLM_SECTION_POLICY ? QlmLog{"%s: %d"} : named_log(d);
}

int run_section(napi_env env, napi_value object, QlmData* d, const ResourceSection& section) {
  // The reader has already set the failure; this adds only the section's own log line.
  if (section.read(env, object, d) == 0) return 0;
  VRA_LOG_ERROR(section.read_failure_log, d->error_code);
  return -1;
}

// A whole configuration: each section the object holds, in order, its code
// added to the mask; none is a change of nothing (mask 0).
int read_whole_configuration(napi_env env, napi_value request, QlmData* d) {
  napi_value config;
  if (qlm_read_section(env, request, d, qlm_keys[qlm_key::resourceConfiguration], &config)) return -1;
  for (const ResourceSection& section : kSections) {
    // A section absent from the object is skipped, and its code stays out of the mask.
    if (!validate_key(env, config, section.key, false)) continue;
    // The code joins the mask before the section's reader runs.
    d->request_flags |= section.code;
    if (run_section(env, config, d, section)) return -1;
  }
  return 0;
}

constexpr const char* kRecordMemoryFailure = "Failed to allocate memory to store resource configuration";

// The first page of a change's record, and the resource's name in it.
int start_record(napi_env env, napi_value request, QlmData* d) {
  // The record must exist before the name is read, since the name is written straight into it.
  if (!d->rescfg.allocate()) {
    const int error = errno;
    set_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", kRecordMemoryFailure);
    VRA_LOG_ERROR("%s, error: %s", d->description, strerror(error));
    return -1;
  }
  qlm_resource_config_record* r = d->rescfg.get();
  // Returns 1 when the name cannot be read and 0 otherwise, the bool of the comparison.
  return read_name_key(env, request, d, comn_keys[comn_key::resourceName], Presence::unchecked, r->name,
                       sizeof r->name, kQlmTexts) < 0;
}

int read_change(napi_env env, napi_value request, QlmData* d) {
  if (start_record(env, request, d)) return -1;
  const int32_t code = d->operation;
  // Code 28 reads every present section from resourceConfiguration. Codes 23 to 27 read one
  // section from the request itself; for example, 25 gives kSections[2], the preferred nodes.
  if (code == kWholeSetCode) return read_whole_configuration(env, request, d);
  // Any other code is refused with a log line.
  if (code < kFirstSetCode || code > kWholeSetCode) {
    VRA_LOG_ERROR("Tried to set invalid type of resource configuration: %d", code);
    return -1;
  }
  return run_section(env, request, d, kSections[code - kFirstSetCode]);
}

int read_creation(napi_env env, napi_value request, QlmData* d) {
  if (start_record(env, request, d)) return -1;
  qlm_resource_config_record* r = d->rescfg.get();
  const char* type_key = qlm_keys[qlm_key::resourceType];
  char type[kResourceTypeSize] = {};
  // The type must be one kResourceTypes word, matched exactly; its value goes into the record's
  // flags.
  if (read_name_key(env, request, d, type_key, Presence::unchecked, type, sizeof type, kQlmTexts) < 0) return -1;
  const NamedValue* found = find_named_value_exact(kResourceTypes, type);
  if (found == nullptr) {
    // Here the type text fills both the failure's args and its format.
    set_failure(d, kInvalidResourceType.code, kInvalidResourceType.index, type, kInvalidResourceType.format, type);
    VRA_LOG_ERROR("%s, error: %d", d->description, d->error_code);
    return -1;
  }
  r->flags |= found->value;
  bool online = false;
  if (read_typed_key(env, request, d, qlm_keys[qlm_key::onlineAfterCreation], Presence::optional, &online,
                     kQlmTexts) < 0)
    return -1;
  if (online) r->flags |= QLM_RESOURCE_ONLINE_AFTER_CREATION;
  // The sections are read from the request's resourceConfiguration; their codes form the mask that
  // QLM_CreateResource receives.
  return read_whole_configuration(env, request, d);
}

// A reader of a change or a creation; a failure releases the record.
template <class Read>
int read_record(napi_env env, napi_value request, QlmData* d, Read read) {
  // The cleanup resets the record, so a refused request does not keep it.
  return qlm_read_change(env, request, d, kRecordMemoryFailure, read, [d] { d->rescfg.reset(); });
}

int read_resource_name(napi_env env, napi_value request, QlmData* d) {
  // Required here, unlike the name start_record reads; returns 1 on failure.
  return read_name_key(env, request, d, comn_keys[comn_key::resourceName], Presence::required, d->resource_name,
                       sizeof d->resource_name, kQlmTexts) < 0;
}

// ---- answers ---------------------------------------------------------------------

// The state's name and, when asked, the actions it allows; nothing for a
// state the table does not know.
void add_resource_state_info_to_object(JsonText& out, uint32_t state, bool with_actions) {
  // The first row with the state's code wins; a state the table does not know writes neither key.
  for (const QlmResourceState& row : resource_states_supported) {
    if (row.code != state) continue;
    create_string_utf8(out, qlm_keys[qlm_key::state], row.name);
    if (!with_actions) return;
    out.begin_array(qlm_keys[qlm_key::actionsAllowed]);
    for (const char* action : row.actions)
      if (action != nullptr) add_string_to_array(out, action);
    out.end_array();
    return;
  }
}

void resource_text(JsonText& out, const qlm_resource_info_record& r, const QlmData& d) {
  create_field_utf8(out, comn_keys[comn_key::name], r.name);
  create_field_utf8(out, comn_keys[comn_key::type], r.type);
  create_field_utf8(out, comn_keys[comn_key::ipAddress], r.address);
  add_resource_state_info_to_object(out, r.state, true);
  // The node it runs on: the first slot of that name, free slots (named "")
  // included.
  const size_t node_length = strnlen(r.node, sizeof r.node);
  // A resource whose node matches no slot is answered without nodeName, nodeID or nodeIPAddress.
  for (size_t slot = 0; slot < QLM_NODE_SLOTS; ++slot) {
    const char* name = d.node_names[slot];
    // The lengths must be equal and the bytes the same, so a name that is only a prefix of another
    // does not match. r.node need not be terminated, hence strnlen.
    if (strnlen(name, QLM_NODE_NAME_SIZE) != node_length || memcmp(name, r.node, node_length) != 0) continue;
    create_field_utf8(out, qlm_keys[qlm_key::nodeName], d.node_names[slot]);
    // The node number is answered signed.
    create_int32(out, qlm_keys[qlm_key::nodeID], static_cast<int32_t>(d.node_numbers[slot]));
    qlm_address_text(out, qlm_keys[qlm_key::nodeIPAddress], d.node_addresses[slot]);
    break;
  }
  create_uint32(out, qlm_keys[qlm_key::lives], r.lives);
  create_int64(out, qlm_keys[qlm_key::upSince], r.up_since);
  // Every listed resource answers the first status word of kResourceStatus.
  create_string_utf8(out, comn_keys[comn_key::status], kResourceStatus[0].name);
}

// A section of the SDK's record as answered; false when a list or a script
// of the record cannot be read within its bytes.
using SectionWriter = bool (*)(JsonText& out, const qlm_resource_config_record& r, size_t size);

bool protocol_text(JsonText& out, const qlm_resource_config_record& r, size_t) {
  out.begin_object(qlm_keys[qlm_key::protocolConfiguration]);
  create_field_utf8(out, comn_keys[comn_key::ipAddress], r.ip_address);
  create_field_utf8(out, comn_keys[comn_key::type], r.type);
  create_field_utf8(out, comn_keys[comn_key::virtualServerName], r.virtual_server_name);
  // The cifs name is answered only when its first byte is not NUL.
  if (r.cifs_server_name[0] != '\0') create_field_utf8(out, qlm_keys[qlm_key::cifsServerName], r.cifs_server_name);
  add_flag_names_to_json(out, qlm_keys[qlm_key::advertisedProtocols], kAdvertisedProtocols, r.flags);
  out.end_object();
  return true;
}

bool policy_text(JsonText& out, const qlm_resource_config_record& r, size_t) {
  out.begin_object(qlm_keys[qlm_key::policyConfiguration]);
  create_boolean(out, qlm_keys[qlm_key::followsMaster], (r.flags & QLM_RESOURCE_FOLLOWS_MASTER) != 0);
  create_boolean(out, qlm_keys[qlm_key::ignoreQuorum], (r.flags & QLM_RESOURCE_IGNORE_QUORUM) != 0);
  qlm_mode_text(out, qlm_keys[qlm_key::startMode], kStartModes, r.flags);
  qlm_mode_text(out, qlm_keys[qlm_key::failoverMode], kFailoverModes, r.flags);
  qlm_mode_text(out, qlm_keys[qlm_key::failbackMode], kFailbackModes, r.flags);
  out.end_object();
  return true;
}

bool preferred_nodes_text(JsonText& out, const qlm_resource_config_record& r, size_t size) {
  std::vector<std::string> preferred, unassigned;
  // Both lists are read before any output, so an unreadable one leaves no half-written object.
  if (qlm_rescfg_read_nodes(&r, size, QlmNodeList::preferred, preferred) != QlmRescfgStatus::ok ||
      qlm_rescfg_read_nodes(&r, size, QlmNodeList::unassigned, unassigned) != QlmRescfgStatus::ok)
    return false;
  out.begin_object(qlm_keys[qlm_key::preferredNodesConfiguration]);
  // Each pair holds a pointer to its vector, so the loop copies no names.
  for (const auto& [key, names] : {std::pair{qlm_keys[qlm_key::preferredNodes], &preferred},
                                   std::pair{qlm_keys[qlm_key::unassignedNodes], &unassigned}}) {
    out.begin_array(key);
    for (const std::string& name : *names) out.string(nullptr, name.data(), name.size());
    out.end_array();
  }
  out.end_object();
  return true;
}

// A script the record does not flag is answered empty: its offset then
// points at whatever else the variable area holds.
bool scripts_text(JsonText& out, const qlm_resource_config_record& r, size_t size) {
  const struct {
    const char* key;
    const char* timeout_key;
    QlmScript script;
    uint64_t flag;
    uint16_t timeout;
  } scripts[] = {
      {qlm_keys[qlm_key::loadScript], qlm_keys[qlm_key::loadScriptTimeoutInSeconds], QlmScript::load,
       QLM_RESOURCE_LOAD_SCRIPT, r.load_script_timeout},
      {qlm_keys[qlm_key::unloadScript], qlm_keys[qlm_key::unloadScriptTimeoutInSeconds], QlmScript::unload,
       QLM_RESOURCE_UNLOAD_SCRIPT, r.unload_script_timeout},
      {qlm_keys[qlm_key::monitorScript], qlm_keys[qlm_key::monitorScriptTimeoutInSeconds], QlmScript::monitor,
       QLM_RESOURCE_MONITOR_SCRIPT, r.monitor_script_timeout},
  };
  std::string texts[std::size(scripts)];
  // A script is read only when its flag is set. An unread one stays empty in texts, but its
  // timeout is still answered.
  for (size_t i = 0; i < std::size(scripts); ++i)
    if ((r.flags & scripts[i].flag) && qlm_rescfg_read_script(&r, size, scripts[i].script, texts[i]) != QlmRescfgStatus::ok)
      return false;
  out.begin_object(qlm_keys[qlm_key::scriptsConfiguration]);
  // Output starts only after every flagged script was read, so a failure leaves the object
  // unwritten.
  for (size_t i = 0; i < std::size(scripts); ++i) {
    out.string(scripts[i].key, texts[i].data(), texts[i].size());
    create_uint32(out, scripts[i].timeout_key, scripts[i].timeout);
  }
  out.end_object();
  return true;
}

bool monitoring_text(JsonText& out, const qlm_resource_config_record& r, size_t) {
  out.begin_object(qlm_keys[qlm_key::monitoringConfiguration]);
  create_boolean(out, qlm_keys[qlm_key::enableMonitoring], (r.flags & QLM_RESOURCE_MONITORING) != 0);
  create_uint32(out, qlm_keys[qlm_key::pollingIntervalInSeconds], r.polling_interval);
  create_uint32(out, qlm_keys[qlm_key::maxFailuresCount], r.max_failures);
  create_uint32(out, qlm_keys[qlm_key::failuresPeriodInSeconds], r.failures_period);
  qlm_failure_action_text(out, r.flags);
  out.end_object();
  return true;
}

// By section, in the order of kSections.
constexpr SectionWriter kSectionWriters[] = {protocol_text, policy_text, preferred_nodes_text, scripts_text,
                                             monitoring_text};
static_assert(std::size(kSectionWriters) == std::size(kSections));

// ---- work ------------------------------------------------------------------------

// About what one listed resource takes as JSON text.
constexpr size_t kListedResourceBytes = 256;

// The failures of the SDK calls made by the listing, the set and the creation.
constexpr CallFailure kCountFailure = {0, cat::failed_to_get_total_resources,
                                       "Failed to get total number of resources available"};
constexpr CallFailure kListFailure = {0, cat::failed_to_list_resources_info,
                                      "Failed to get the list of resources of the cluster"};
constexpr CallFailure kNodesFailure = {0, cat::failed_to_list_nodes_info,
                                       "Failed to get the list of member nodes of the cluster for internal usage"};
constexpr CallFailure kNodeNameFailure = {0, cat::failed_to_fetch_name_from_node_id,
                                          "Failed to fetch node name based on node ID for internal usage"};
constexpr CallFailure kSetFailure = {0, cat::failed_to_set_resource_configuration,
                                     "Failed to set configuration of the resource"};
constexpr CallFailure kCreateFailure = {0, cat::failed_to_create_resource, "Failed to create resource"};

}  // namespace

// ---- row functions ------------------------------------------------------------------

void qlm_mode_text(JsonText& out, const char* key, std::span<const NamedValue> words, uint64_t flags) {
  // The first word of the table whose bits the flags hold is answered; when none matches, the key
  // is left out.
  for (const NamedValue& word : words) {
    if (!(flags & word.value)) continue;
    create_string_utf8(out, key, word.name);
    return;
  }
}

void qlm_failure_action_text(JsonText& out, uint64_t flags) {
  for (const NamedValue& action : kFailureActions) {
    if (!(flags & action.value)) continue;
    // The reboot action is answered under failureMode, and every other action under failureAction.
    const bool reboot = action.value == QLM_RESOURCE_FAILURE_REBOOT;
    create_string_utf8(out, qlm_keys[reboot ? qlm_key::failureMode : qlm_key::failureAction], action.name);
    return;
  }
}

int convert_resourceaction_string_to_number(const char* action, uint32_t* flags) {
  // An unknown action leaves the flags untouched and returns VRA_ERR_RESOURCE_ACTION.
  const NamedValue* found = find_named_value(kResourceActions, action);
  if (found == nullptr) return VRA_ERR_RESOURCE_ACTION;
  *flags |= static_cast<uint32_t>(found->value);
  return 0;
}

int get_resourceconfig_input_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<QlmData*>(base);
  // read_resource_name returns 0 on success, so any other value falls through to the log.
  if (read_resource_name(env, request, d) == 0) return 0;
  qlm_log_read_failure(d);
  return -1;
}

int get_resourceaction_input_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<QlmData*>(base);
  char action[kActionSize] = {};
  if (read_resource_name(env, request, d) ||
      read_name_key(env, request, d, comn_keys[comn_key::action], Presence::required, action, sizeof action,
                    kQlmTexts) < 0)
    return -1;
  // The action's bits join d->request_flags. A failure keeps the returned code, with
  // kUnknownAction's entry and text.
  if (int rc = convert_resourceaction_string_to_number(action, &d->request_flags)) {
    set_failure(d, rc, kUnknownAction.index, "", "%s", kUnknownAction.format);
    VRA_LOG_ERROR("%s for: %s, error: %d", d->description, d->resource_name, d->error_code);
    return -1;
  }
  // Only online and migrate read a target node name; for other actions target_node_name is not
  // touched here.
  if (!(d->request_flags & (QLM_ACTION_ONLINE | QLM_ACTION_MIGRATE))) return 0;
  return read_name_key(env, request, d, qlm_keys[qlm_key::targetNodeName], Presence::unchecked, d->target_node_name,
                       sizeof d->target_node_name, kQlmTexts) < 0;
}

int get_set_resourceconfig_input_data(napi_env env, napi_value request, InstanceData* base) {
  return read_record(env, request, static_cast<QlmData*>(base), read_change);
}

int get_create_resource_input_data(napi_env env, napi_value request, InstanceData* base) {
  return read_record(env, request, static_cast<QlmData*>(base), read_creation);
}

void qlm_list_resources(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    uint32_t expected = 0;
    // The count and the list come from two separate calls, and the count serves only as a check on
    // the list.
    if (!qlm_call(d, kCountFailure, QLM_ENTRY(QLM_NumberResources), [&] { return QLM_NumberResources(pid, &expected); }) ||
        !qlm_call(d, kListFailure, QLM_ENTRY(QLM_GetResourcesInformation), [&] {
          qlm_resource_info_record* records = nullptr;
          const int32_t rc = QLM_GetResourcesInformation(pid, &d->resource_count, &records);
          d->resources.reset(records);
          // A null list zeroes the count, so the writer never indexes through null.
          if (records == nullptr) d->resource_count = 0;
          return rc;
        }))
      return;
    // A mismatch is only logged; the list's own count decides how many resources are answered.
    if (d->resource_count != expected)
      VRA_LOG_ERROR("Mismatch in number of resources fetched: <%hu - %hu>", static_cast<unsigned short>(d->resource_count),
                    static_cast<unsigned short>(expected));
    // The nodes are fetched into the shared arrays that resource_text reads.
    if (!qlm_call(d, kNodesFailure, QLM_ENTRY(QLM_ListNodes),
                  [&] { return QLM_ListNodes(pid, d->node_numbers, d->node_addresses); }))
      return;
    for (size_t slot = 0; slot < QLM_NODE_SLOTS; ++slot) {
      // Free slots are skipped, so no name is fetched for them.
      if (d->node_numbers[slot] == QLM_FREE_SLOT) continue;
      if (!qlm_call(d, kNodeNameFailure, QLM_ENTRY(QLM_NodeNumToName),
                    [&] { return QLM_NodeNumToName(pid, d->node_numbers[slot], d->node_names[slot]); }))
        return;
      // The slot's last byte is forced to NUL, so strnlen and the writer stop within the slot even
      // when the SDK filled it.
      d->node_names[slot][QLM_NODE_NAME_SIZE - 1] = '\0';
    }
    write_answer_text(d, d->answer, [&](JsonText& out) {
      // With 10 resources, for example, 2560 bytes are reserved up front.
      out.reserve(size_t{d->resource_count} * kListedResourceBytes);
      out.begin_array(comn_keys[comn_key::resources]);
      for (uint32_t i = 0; i < d->resource_count; ++i) {
        out.begin_object();
        resource_text(out, d->resources.get()[i], *d);
        out.end_object();
      }
      out.end_array();
    });
  });
  // Released after the work on every path.
  d->resources.reset();
}

void qlm_execute_resource_action(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    // A missing entry point fails the work before any call is made.
    if (QLM_ExecuteResourceAction == nullptr) {
      qlm_entry_missing(d, "QLM_ExecuteResourceAction");
      return;
    }
    // The flags are cut to their low 8 bits for the SDK's action argument.
    const int32_t rc = QLM_ExecuteResourceAction(pid, static_cast<uint8_t>(d->request_flags), d->resource_name,
                                                 d->target_node_name);
    if (rc == 0) return;
    // The SDK's own code: the caller tells its reasons apart.
    set_failure(d, rc, cat::failed_to_execute_resource_action, "", "Failed to execute action on the resource");
    VRA_LOG_ERROR("%s: %d", d->description, rc);
  });
}

void qlm_get_resource_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  const int32_t code = d->operation;
  // Code 22 writes every section inside resourceConfiguration, while 17 to 21 write one section on
  // its own. For example, 19 gives first = 2 and asks for the preferred nodes section.
  const bool whole = code == kWholeGetCode;
  const size_t first = whole ? 0 : static_cast<size_t>(code - kFirstGetCode);
  const CallFailure failure = {0, cat::failed_to_get_resource_configuration,
                               whole ? "Failed to get configuration of the resource" : kSections[first].get_failure};
  qlm_work(d, [&](int32_t* pid) {
    if (!qlm_call(d, failure, QLM_ENTRY(QLM_GetResourceConfigurationByType), [&] {
          qlm_resource_config_record* record = nullptr;
          const int32_t rc = QLM_GetResourceConfigurationByType(pid, d->resource_name,
                                                                whole ? QLM_SECTION_ALL : kSections[first].code, &record);
          d->sdk_rescfg.reset(record);
          // A success without a record becomes -1, so the dereference below never sees null.
          return rc == 0 && record == nullptr ? -1 : rc;
        }, QlmLog{whole ? "%s: %d" : kSections[first].get_log}))
      return;
    const qlm_resource_config_record& r = *d->sdk_rescfg;
    // The record's claimed size bounds every list and script read, and a claimed size of 0 makes
    // the record unreadable from the start.
    const size_t size = qlm_rescfg_claimed_size(&r);
    bool readable = size != 0;
    write_answer_text(d, d->answer, [&](JsonText& out) {
      if (whole) out.begin_object(qlm_keys[qlm_key::resourceConfiguration]);
      // The loop stops at the first section that cannot be read; for a single section it runs
      // once.
      for (size_t i = first; readable && i < (whole ? std::size(kSections) : first + 1); ++i)
        readable = kSectionWriters[i](out, r, size);
      if (whole) out.end_object();
    });
    if (readable) return;
    // Whatever was written is dropped, and the failure takes VRA_ERR_CLUSTER with this row's index
    // and description.
    d->answer.clear();
    set_failure(d, VRA_ERR_CLUSTER, failure.index, "", "%s", failure.description);
    VRA_LOG_ERROR("%s: %d (the record cannot be read within its bytes)", d->description, d->error_code);
  });
  // The SDK's record is released after the work on every path.
  d->sdk_rescfg.reset();
}

void qlm_set_resource_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  const int32_t code = d->operation;
  // A whole change passes the mask of the present sections as its type, and a single change passes
  // its section's code; for example, 26 gives QLM_SECTION_SCRIPTS.
  const uint32_t type = code == kWholeSetCode ? d->request_flags : kSections[code - kFirstSetCode].code;
  // A whole change always logs with the resource's name.
  const QlmLog log = code == kWholeSetCode ? named_log(*d) : kSections[code - kFirstSetCode].set_log(*d);
  qlm_work(d, [&](int32_t* pid) {
    qlm_call(d, kSetFailure, QLM_ENTRY(QLM_SetResourceConfigurationByType),
             [&] { return QLM_SetResourceConfigurationByType(pid, type, d->rescfg.get()); }, log);
  });
}

void qlm_create_resource(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    qlm_call(d, kCreateFailure, QLM_ENTRY(QLM_CreateResource),
             [&] { return QLM_CreateResource(pid, d->request_flags, d->rescfg.get()); }, named_log(*d));
  });
}
