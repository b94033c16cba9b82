/*
 * Reads failover monitors and rules from a set request into one monitor rule record, sends that
 * record, and writes a fetched record back as JSON. get_set_monitor_health_af_input_data allocates
 * data->monitor_rule_rec, then reads the monitors array and then the rules array, linking each
 * element at the head of its list. dwv_set_monitor_health_af sends the record as it was read.
 * dwv_get_monitor_health_af gives dwv_read a writer that puts out both lists through write_monitor
 * and write_rule. A request's words (platform, rule type, operation) are looked up in the tables
 * of monitors.h, and the answer names values back through the same tables.
 */
#include "monitors.h"

#include <cstring>

#include "keys.h"
#include "log.h"

using namespace dwv_monitors;

namespace {

const char* key(int k) { return dwv_keys[k]; }

// A word of table read from element: its value, or -1 after recording the
// refusal (a word none of the table's: 40018).
int64_t read_word(napi_env env, napi_value element, DwvData* data, const char* name, std::span<const NamedValue> table,
                  size_t size, const char* invalid_log) {
  // The buffer holds kWordSize bytes, and callers pass a size no larger (kWordSize or
  // kOperationSize). Since "none" maps to 0, a valid word can give 0, and only -1 means a refusal.
  char word[kWordSize] = {};
  if (dwv_read_element_name(env, element, data, name, word, size) != 0) return -1;
  const NamedValue* found = find_named_value_exact(table, word);
  if (found != nullptr) return static_cast<int64_t>(found->value);
  VRA_LOG_ERROR(invalid_log, word);
  return refuse(data, kBadWord, name);
}

// One monitor: at the head of the record's list, so that the list ends up
// in reverse request order.
int read_monitor(napi_env env, napi_value element, DwvData* data) {
  // The record must already be allocated by get_set_monitor_health_af_input_data.
  dwv_monitor_rule_record& record = *data->monitor_rule_rec;
  dwv_monitor* monitor = DWVLIB_AllocMonitor();
  if (!dwv_allocated(data, monitor, "Memory allocation for a DWV monitor failed.")) return -1;
  // The monitor is linked in before any of its fields is read, so the record holds it even when a
  // read below fails.
  monitor->next = record.monitors;
  record.monitors = monitor;
  // Only the first cluster slot is filled from a request.
  if (dwv_read_element_name(env, element, data, key(dwv_key::monitorName), monitor->name, DWV_NAME_SIZE) != 0 ||
      dwv_read_element_name(env, element, data, key(dwv_key::clusterName), monitor->clusters[0], DWV_NAME_SIZE) != 0)
    return -1;
  // The three counts are optional; an absent one keeps the monitor's current value.
  for (auto [k, field] : {std::pair{dwv_key::maxIndication, &monitor->max_indication},
                          std::pair{dwv_key::looksAlive, &monitor->looks_alive},
                          std::pair{dwv_key::isAlive, &monitor->is_alive}})
    if (read_typed_key(env, element, data, key(k), Presence::optional, field, kValueTexts) < 0) return -1;
  const int64_t platform =
      read_word(env, element, data, key(dwv_key::platform), kPlatforms, kWordSize, "'%s' Invalid platform value.");
  if (platform < 0) return -1;
  // The platform bits are stored together with the enabled bit, which a false monitorEnabled
  // clears below. Example: "all" gives LINUX | QUILLAN | ENABLED.
  monitor->flags = DWV_MONITOR_ENABLED | static_cast<uint32_t>(platform);
  const char* parameter = key(dwv_key::optionalParameter);
  // The parameter buffer is allocated only when the key is present; otherwise optional_parameter
  // keeps its value, and write_monitor skips it when it is null.
  if (validate_key(env, element, parameter, false)) {
    monitor->optional_parameter = static_cast<char*>(DWVLIB_Alloc(DWV_OPTIONAL_PARAMETER_SIZE));
    if (!dwv_allocated(data, monitor->optional_parameter, "Memory allocation for optional parameter failed.") ||
        dwv_read_element_name(env, element, data, parameter, monitor->optional_parameter,
                              DWV_OPTIONAL_PARAMETER_SIZE) != 0)
      return -1;
  }
  // Absent means enabled; only an explicit false clears the bit.
  bool enabled = true;
  if (read_typed_key(env, element, data, key(dwv_key::monitorEnabled), Presence::optional, &enabled, kValueTexts) < 0)
    return -1;
  if (!enabled) monitor->flags &= ~DWV_MONITOR_ENABLED;
  return 0;
}

// One rule: at the head of the record's list.
int read_rule(napi_env env, napi_value element, DwvData* data) {
  dwv_monitor_rule_record& record = *data->monitor_rule_rec;
  dwv_rule* rule = DWVLIB_AllocRuleForIPC();
  if (!dwv_allocated(data, rule, "Memory allocation for a DWV rule failed.")) return -1;
  rule->next = record.rules;
  record.rules = rule;
  const int64_t type =
      read_word(env, element, data, key(dwv_key::ruleType), kRuleTypes, kWordSize, "Invalid rule type %s");
  if (type < 0) return -1;
  rule->type = static_cast<uint32_t>(type);
  // The type is read first because it decides what follows: only an indication rule names a
  // monitor.
  if (rule->type == DWV_RULE_INDICATION &&
      dwv_read_element_name(env, element, data, key(dwv_key::monitorName), rule->monitor, DWV_NAME_SIZE) != 0)
    return -1;
  if (dwv_read_element_name(env, element, data, key(dwv_key::clusterName), rule->cluster, DWV_NAME_SIZE) != 0)
    return -1;
  // Example: "gteq" gives operation 3.
  const int64_t operation = read_word(env, element, data, key(dwv_key::ruleOperation), kRuleOperations,
                                      kOperationSize, "'%s' Invalid rule op");
  if (operation < 0) return -1;
  rule->operation = static_cast<uint32_t>(operation);
  return read_typed_key(env, element, data, key(dwv_key::monitorValue), Presence::optional, &rule->monitor_value,
                        kValueTexts) < 0
             ? -1
             : 0;
}

// The elements of the array under list_key of the request, each read by read.
template <class Read>
int read_list(napi_env env, napi_value request, DwvData* data, const char* list_key, Read read) {
  napi_value array;
  uint32_t length = 0;
  // Only a result above zero goes on to the elements; any other result is returned as is.
  const int rc = read_request_array(env, request, data, list_key, Presence::required, kArray, &array, &length);
  if (rc <= 0) return rc;
  return read_array_elements(env, data, list_key, array, length, kArray,
                             [&](uint32_t, napi_value element) { return read(env, element, data); });
}

// ---- answers ---------------------------------------------------------------------

void write_monitor(JsonText& out, const dwv_monitor& m) {
  create_field_utf8(out, key(dwv_key::monitorName), m.name);
  // Each name slot in order, up to the first empty one: the last one named.
  const char* cluster = nullptr;
  // Example: slots "a", "b", "" write "b"; an empty first slot writes no clusterName.
  for (const auto& slot : m.clusters) {
    if (slot[0] == '\0') break;
    cluster = slot;
  }
  if (cluster != nullptr) out.string(key(dwv_key::clusterName), cluster, strnlen(cluster, DWV_NAME_SIZE));
  create_uint32(out, key(dwv_key::maxIndication), m.max_indication);
  create_uint32(out, key(dwv_key::looksAlive), m.looks_alive);
  create_uint32(out, key(dwv_key::isAlive), m.is_alive);
  // Only the two platform bits are looked up. With neither set ("none") nothing matches, and no
  // platform key is written.
  if (const char* platform =
          name_of_value(kAnsweredPlatforms, m.flags & (DWV_MONITOR_LINUX | DWV_MONITOR_QUILLAN)))
    create_string_utf8(out, key(dwv_key::platform), platform);
  if (m.optional_parameter != nullptr)
    out.string(key(dwv_key::optionalParameter), m.optional_parameter,
               strnlen(m.optional_parameter, DWV_OPTIONAL_PARAMETER_SIZE));
  // A disabled monitor gets no monitorEnabled key rather than false.
  if (m.flags & DWV_MONITOR_ENABLED) create_string_utf8(out, key(dwv_key::monitorEnabled), "true");
}

void write_rule(JsonText& out, const dwv_rule& r) {
  // An unknown type or operation is left out rather than written.
  if (const char* type = name_of_value(kRuleTypes, r.type)) create_string_utf8(out, key(dwv_key::ruleType), type);
  if (r.type == DWV_RULE_INDICATION) create_field_utf8(out, key(dwv_key::monitorName), r.monitor);
  create_field_utf8(out, key(dwv_key::clusterName), r.cluster);
  if (const char* operation = name_of_value(kRuleOperations, r.operation))
    create_string_utf8(out, key(dwv_key::ruleOperation), operation);
  create_uint32(out, key(dwv_key::monitorValue), static_cast<uint32_t>(r.monitor_value));
}

}  // namespace

int get_set_monitor_health_af_input_data(napi_env env, napi_value request, InstanceData* base) {
  DwvData* data = dwv_of(base);
  // Any record held before is replaced.
  data->monitor_rule_rec.reset(DWVLIB_AllocMonitorRule());
  if (!dwv_allocated(data, data->monitor_rule_rec.get(), "Memory allocation for Monitor Rule in instance data failed."))
    return dwv_read_failed(data);
  // Monitors are read before rules; a failure in the monitors stops before the rules are read.
  if (read_list(env, request, data, key(dwv_key::monitors), read_monitor) != 0) {
    VRA_LOG_ERROR("Failed to get the data from monitor jason rc = %d", data->error_code);
    return dwv_read_failed(data);
  }
  if (read_list(env, request, data, key(dwv_key::rules), read_rule) != 0) return dwv_read_failed(data);
  return 0;
}

void dwv_get_monitor_health_af(napi_env, void* raw) {
  DwvData* data = dwv_of(raw);
  // dwv_read gets the record, its allocator and memory text, the get message and the writer. The
  // writer puts out the monitors and then the rules, following each list through its next links.
  dwv_read(data, data->monitor_rule_rec, DWVLIB_AllocMonitorRule,
           "Memory allocation for monitor rule in instance data failed.", kGetMonitors,
           [](JsonText& out, const dwv_monitor_rule_record& record) {
             dwv_write_list(out, key(dwv_key::monitors), record.monitors,
                            [](const dwv_monitor& m) { return m.next; }, write_monitor,
                            "Cluster monitor info in monitor rule under instance data is NULL");
             dwv_write_list(out, key(dwv_key::rules), record.rules, [](const dwv_rule& r) { return r.next; },
                            write_rule, "Cluster rule info in monitor rule under instance data is NULL");
           });
}

void dwv_set_monitor_health_af(napi_env, void* raw) {
  DwvData* data = dwv_of(raw);
  dwv_work(data, [&] {
    // With no record nothing is sent and no failure is recorded.
    if (!data->monitor_rule_rec) {
      VRA_LOG_INFO("No data to set in Monitor rule info.");
      return;
    }
    if (dwv_send(data, kSetMonitors, data->monitor_rule_rec.get())) VRA_LOG_INFO("EMSG_SET_CLUSTER_INFO success \n");
  });
}
