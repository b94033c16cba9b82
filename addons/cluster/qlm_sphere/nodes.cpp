// The cluster's member nodes with their status, its resource templates, the
// repair of its directory objects, and the cluster report.
#include "nodes.h"

#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cluster.h"
#include "qlm_records.h"

#include "json_text.h"
#include "log.h"

namespace {

// The descriptions set when the matching SDK call fails inside qlm_call.
constexpr CallFailure kNodesFailure = {0, cat::failed_to_list_nodes_info,
                                       "Failed to get the list of member nodes of the cluster"};
constexpr CallFailure kTemplatesFailure = {0, cat::failed_to_list_templates_info,
                                           "Failed to get the list of templates of the cluster"};
constexpr CallFailure kRepairFailure = {0, cat::failed_to_auto_repair_cluster,
                                        "Failed to auto repair cluster's Quorbel objects"};

}  // namespace

void qlm_list_nodes(napi_env, void* raw) {
  // The node area is a member of the shared data, so the SDK writes into it in place and the
  // writer below reads it without a copy.
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    qlm_node_list_area& area = d->node_list;
    // When qlm_call returns false, the work returns at once and no answer is written.
    if (!qlm_call(d, kNodesFailure, QLM_ENTRY(QLM_ListNodesAndGetStatusFromSBD),
                  [&] { return QLM_ListNodesAndGetStatusFromSBD(pid, &area); }))
      return;
    // The area holds 32 entries, whatever its count byte says.
    const size_t count = std::min<size_t>(area.count, QLM_NODE_SLOTS);
    write_answer_text(d, d->answer, [&](JsonText& out) {
      out.begin_array(qlm_keys[qlm_key::nodes]);
      // With a count byte of 40, the loop still stops after 32 entries; with 3, it writes three
      // objects.
      for (size_t i = 0; i < count; ++i) {
        const qlm_node_status_entry& n = area.nodes[i];
        out.begin_object();
        // The node number is answered as an unsigned id, within the 0 to 255 that kNode in nodes.h
        // allows.
        create_uint32(out, qlm_keys[qlm_key::id], n.number);
        create_field_utf8(out, comn_keys[comn_key::name], n.name);
        create_field_utf8(out, comn_keys[comn_key::ipAddress], n.address);
        create_field_utf8(out, comn_keys[comn_key::status], n.status);
        out.end_object();
      }
      out.end_array();
    });
  });
}

void qlm_list_templates(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    if (!qlm_call(d, kTemplatesFailure, QLM_ENTRY(QLM_ListTemplates), [&] {
          // The SDK allocates the records, and reset hands them to d->templates before rc is
          // judged. They are therefore released on failure as well as on success.
          qlm_template_record* records = nullptr;
          const int32_t rc = QLM_ListTemplates(pid, &d->template_count, &records);
          d->templates.reset(records);
          // With a null list, the count is zeroed so the loop below never indexes through null.
          if (records == nullptr) d->template_count = 0;
          return rc;
        }))
      return;
    write_answer_text(d, d->answer, [&](JsonText& out) {
      out.begin_array(qlm_keys[qlm_key::templates]);
      for (uint32_t i = 0; i < d->template_count; ++i) {
        // Each record is read through the owner, so the array stays alive until the reset after
        // the work.
        const qlm_template_record& t = d->templates.get()[i];
        out.begin_object();
        create_field_utf8(out, comn_keys[comn_key::name], t.name);
        create_field_utf8(out, comn_keys[comn_key::type], t.type);
        // Times are written signed, matching the INT32 range that kTemplate gives them.
        create_int32(out, qlm_keys[qlm_key::createdTime], t.created);
        create_int32(out, qlm_keys[qlm_key::modifiedTime], t.modified);
        out.end_object();
      }
      out.end_array();
    });
  });
  // Released after the work whichever way it ended, once the answer no longer needs the records.
  d->templates.reset();
}

void qlm_auto_repair_cluster(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    // No answer is written: a success is only the absence of a failure, and a failure is logged
    // with the "%s: %d" format.
    qlm_call(d, kRepairFailure, QLM_ENTRY(QLM_AutoRepairCluster), [&] { return QLM_AutoRepairCluster(pid); },
             QlmLog{"%s: %d"});
  });
}

namespace {

constexpr CallFailure kReportFailure = {0, cat::failed_to_run_report, "Failed to generate cluster report"};

// Writes each text as an unnamed array element under key; an empty vector still gives an empty
// array.
void texts_text(JsonText& out, const char* key, const std::vector<std::string>& texts) {
  out.begin_array(key);
  for (const std::string& text : texts) out.string(nullptr, text.data(), text.size());
  out.end_array();
}

void report_configuration_text(JsonText& out, const QlmReport& r) {
  out.begin_object(qlm_keys[qlm_key::configurationInformation]);
  create_string_utf8(out, comn_keys[comn_key::name], r.name.c_str());
  create_string_utf8(out, comn_keys[comn_key::ipAddress], r.address.c_str());
  create_uint32(out, comn_keys[comn_key::port], r.port);
  create_uint32(out, qlm_keys[qlm_key::epoch], r.epoch);
  create_uint32(out, qlm_keys[qlm_key::quorumMembers], r.quorum_members);
  create_uint32(out, qlm_keys[qlm_key::quorumTimeout], r.quorum_timeout);
  // The two counts come from the decoded lists, so they always match the arrays written further
  // on.
  create_uint32(out, qlm_keys[qlm_key::memberNodes], static_cast<uint32_t>(r.nodes.size()));
  create_uint32(out, qlm_keys[qlm_key::resourcesCount], static_cast<uint32_t>(r.resources.size()));
  texts_text(out, qlm_keys[qlm_key::notificationsEmailIDs], r.emails);
  // The message type and XML setting are answered only when at least one address exists. Any
  // message type other than critical answers as the table's second word, and any XML state other
  // than enabled likewise.
  if (!r.emails.empty()) {
    create_string_utf8(out, qlm_keys[qlm_key::notificationsMsgsType],
                       kMessagesTypes[r.messages_type == QLM_MESSAGES_CRITICAL ? 0 : 1].name);
    create_string_utf8(out, qlm_keys[qlm_key::notificationsXMLMsgs],
                       kXmlMessagesStates[r.xml_messages == QLM_XML_MESSAGES_ENABLED ? 0 : 1].name);
  }
  // Each kTimers row supplies a key and a bit, and the bit picks the report field. A bit that is
  // none of the four listed gets max_retransmits.
  for (const QlmTimer& timer : kTimers) {
    const uint16_t value = timer.bit == QLM_SET_HEARTBEAT        ? r.heartbeat
                           : timer.bit == QLM_SET_TOLERANCE      ? r.tolerance
                           : timer.bit == QLM_SET_MASTER_WATCHDOG ? r.master_watchdog
                           : timer.bit == QLM_SET_SLAVE_WATCHDOG ? r.slave_watchdog
                                                                  : r.max_retransmits;
    create_uint32(out, timer.key, value);
  }
  out.end_object();
}

// Writes the fields in the order of kReportResource in nodes.h: state, policy, scripts,
// monitoring, then groups. The cifs server name and preferred nodes are left out when empty.
void report_resource_text(JsonText& out, const QlmReportResource& r) {
  auto text = [&](const char* key, const std::string& value) { out.string(key, value.data(), value.size()); };
  text(comn_keys[comn_key::name], r.name);
  text(comn_keys[comn_key::type], r.type);
  text(comn_keys[comn_key::status], r.status);
  text(comn_keys[comn_key::virtualServerName], r.virtual_server_name);
  if (!r.cifs_server_name.empty()) text(qlm_keys[qlm_key::cifsServerName], r.cifs_server_name);
  // Protocols here and groups at the end are answered as the names of the bits set in their masks.
  add_flag_names_to_json(out, qlm_keys[qlm_key::advertisedProtocols], kAdvertisedProtocols, r.flags);
  text(qlm_keys[qlm_key::nodeName], r.node_name);
  create_int32(out, qlm_keys[qlm_key::lives], r.lives);
  create_int64(out, qlm_keys[qlm_key::upSince], r.up_since);
  if (!r.preferred_nodes.empty()) texts_text(out, qlm_keys[qlm_key::preferredNodes], r.preferred_nodes);
  // The policy, monitoring and mode values are all taken from the one flags word, as the
  // configuration rows in resources.cpp read them.
  create_boolean(out, qlm_keys[qlm_key::followsMaster], (r.flags & QLM_RESOURCE_FOLLOWS_MASTER) != 0);
  create_boolean(out, qlm_keys[qlm_key::ignoreQuorum], (r.flags & QLM_RESOURCE_IGNORE_QUORUM) != 0);
  qlm_mode_text(out, qlm_keys[qlm_key::startMode], kStartModes, r.flags);
  qlm_mode_text(out, qlm_keys[qlm_key::failoverMode], kFailoverModes, r.flags);
  qlm_mode_text(out, qlm_keys[qlm_key::failbackMode], kFailbackModes, r.flags);
  text(qlm_keys[qlm_key::loadScript], r.load_script);
  create_uint32(out, qlm_keys[qlm_key::loadScriptTimeoutInSeconds], r.load_script_timeout);
  text(qlm_keys[qlm_key::unloadScript], r.unload_script);
  create_uint32(out, qlm_keys[qlm_key::unloadScriptTimeoutInSeconds], r.unload_script_timeout);
  text(qlm_keys[qlm_key::monitorScript], r.monitor_script);
  create_uint32(out, qlm_keys[qlm_key::monitorScriptTimeoutInSeconds], r.monitor_script_timeout);
  create_boolean(out, qlm_keys[qlm_key::enableMonitoring], (r.flags & QLM_RESOURCE_MONITORING) != 0);
  create_uint32(out, qlm_keys[qlm_key::pollingIntervalInSeconds], r.polling_interval);
  create_uint32(out, qlm_keys[qlm_key::maxFailuresCount], r.max_failures);
  create_uint32(out, qlm_keys[qlm_key::failuresPeriodInSeconds], r.failures_period);
  qlm_failure_action_text(out, r.flags);
  add_flag_names_to_json(out, qlm_keys[qlm_key::rmeGroups], kRmeGroups, r.rme_groups);
}

}  // namespace

void qlm_run_report(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    if (!qlm_call(d, kReportFailure, QLM_ENTRY(QLM_RunReport), [&] {
          qlm_report_record* report = nullptr;
          const int32_t rc = QLM_RunReport(pid, &report);
          d->report.reset(report);
          // A success that returns no record becomes -1, so the work never decodes through null.
          return rc == 0 && report == nullptr ? -1 : rc;
        }))
      return;
    // The report carries no size: it is read within its allocation.
    QlmReport report;
    bool readable = true;
    write_answer_text(d, d->answer, [&](JsonText& out) {
      // Decoding inside the writer lets an unreadable report return before anything is written.
      // malloc_usable_size gives the allocation's usable bytes, which bound the decode.
      readable = qlm_report_decode(d->report.get(), malloc_usable_size(d->report.get()), report) == QlmRecordStatus::ok;
      if (!readable) return;
      out.begin_object(qlm_keys[qlm_key::clusterReport]);
      report_configuration_text(out, report);
      out.begin_array(qlm_keys[qlm_key::nodesInformation]);
      for (const QlmReportNode& n : report.nodes) {
        out.begin_object();
        create_uint32(out, qlm_keys[qlm_key::id], n.number);
        create_string_utf8(out, comn_keys[comn_key::name], n.name.c_str());
        create_string_utf8(out, qlm_keys[qlm_key::fqdn], n.fqdn.c_str());
        create_string_utf8(out, comn_keys[comn_key::ipAddress], n.address.c_str());
        create_string_utf8(out, comn_keys[comn_key::status], n.status.c_str());
        out.end_object();
      }
      out.end_array();
      out.begin_array(qlm_keys[qlm_key::resourcesInformation]);
      for (const QlmReportResource& r : report.resources) {
        out.begin_object();
        report_resource_text(out, r);
        out.end_object();
      }
      out.end_array();
      out.end_object();
    });
    // Released before the result is judged, so both paths free the report.
    d->report.reset();
    if (readable) return;
    // Whatever the writer produced is dropped, and the failure takes VRA_ERR_CLUSTER with the
    // report failure's own index and text.
    d->answer.clear();
    set_failure(d, VRA_ERR_CLUSTER, kReportFailure.index, "", "%s", kReportFailure.description);
    VRA_LOG_ERROR("%s, error: %d (the report cannot be read within its bytes)", d->description, d->error_code);
  });
}
