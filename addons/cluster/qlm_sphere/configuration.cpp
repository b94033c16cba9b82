// The cluster-wide configuration: read (operations 1 to 5) from the SDK's
// basic record and configuration pages, changed (10 to 15) by a page the
// reader writes and a mask of the fields the SDK is to apply.
#include "configuration.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cluster.h"
#include "json_text.h"
#include "log.h"
#include "qlm_page.h"
#include "text.h"

namespace {

using namespace qlm_config;

// ---- readers -------------------------------------------------------------------

int refuse_number(QlmData* d, const Refusal& refusal, const char* key, uint32_t value) {
  // Records the refusal, passing the key as args only when refusal.key_as_args is set, and logs
  // the offending number. Returns -1 so callers can return it directly.
  set_failure(d, refusal.code, refusal.index, refusal.key_as_args ? key : "", "%s", refusal.format);
  VRA_LOG_ERROR("%s: %u", d->description, value);
  return -1;
}

// The text counterpart of refuse_number: same recording, but the rejected text is logged.
int refuse_text(QlmData* d, const Refusal& refusal, const char* key, const char* text) {
  set_failure(d, refusal.code, refusal.index, refusal.key_as_args ? key : "", "%s", refusal.format);
  VRA_LOG_ERROR("%s: %s", d->description, text);
  return -1;
}

// An optional whole number of at most max (a mistyped value is refused, not
// read as 0): 1 when read, 0 when absent, -1 after recording the refusal.
int read_bounded(napi_env env, napi_value object, QlmData* d, const char* key, uint32_t max, const Refusal& refusal,
                 uint32_t* value) {
  // rc comes from read_typed_key: above 0 when read, 0 when absent, below 0 after a recorded
  // failure. Example: with max 100, a value of 100 returns 1, while 101 is refused through
  // refuse_number and returns -1.
  const int rc = read_typed_key(env, object, d, key, Presence::optional, value, kQlmTexts);
  if (rc > 0 && *value > max) return refuse_number(d, refusal, key, *value);
  return rc;
}

// An optional word of at most kWordSize - 1 bytes that must be one of words
// exactly: its bit into the mask. 0 when absent or taken, -1 after recording
// the refusal.
int read_word(napi_env env, napi_value object, QlmData* d, const char* key, std::span<const NamedValue> words,
              const Refusal& refusal) {
  // Zeroed, so a shorter word is NUL-terminated for the exact comparison.
  char word[kWordSize] = {};
  // Absence (0) and a recorded failure (-1) both pass straight through; only a read word goes on
  // to be matched.
  const int rc = read_name_key(env, object, d, key, Presence::optional, word, sizeof word, kQlmTexts);
  if (rc <= 0) return rc;
  const NamedValue* found = find_named_value_exact(words, word);
  if (found == nullptr) return refuse_text(d, refusal, key, word);
  // The matched entry's value is OR'd into the mask, so each accepted word turns on its bit.
  // Unlike read_bounded, a taken word still returns 0.
  d->request_flags |= static_cast<uint32_t>(found->value);
  return 0;
}

// The room a list's texts have: the page's variable area. A text that does
// not fit it is refused as the reader refuses any text too long for its
// field (40004); texts that fit but together do not, as a list too long.
size_t variable_area(const QlmData* d) { return d->page_size - QLM_PAGE_VARIABLE_AREA; }

// Each element of array as a whole text (row 2 and key on failure).
int read_texts(napi_env env, QlmData* d, const char* key, napi_value array, uint32_t length, const ArrayTexts& texts,
               std::vector<std::string>& out) {
  // One buffer the size of the variable area is reused for every element, and each text is copied
  // out by its reported size.
  std::string buffer(variable_area(d), '\0');
  return read_array_elements(env, d, key, array, length, texts, [&](uint32_t, napi_value element) {
    size_t size = 0;
    if (int rc = get_named_value_to_string_ext(env, element, key, buffer.data(), buffer.size(), &size)) {
      clear_pending_exception(env);
      // The conversion failure is recorded against the list's key with the reader's unreadable
      // text. Returning -1 from the callback reports the failure to read_array_elements.
      set_failure(d, rc, cat::failed_to_extract_convert, key, texts.reader.unreadable, key);
      VRA_LOG_ERROR("%s", d->description);
      return -1;
    }
    out.emplace_back(buffer.data(), size);
    return 0;
  });
}

// A list goes onto the page whole, or not at all: one that would pass the
// page's end or hold more than 255 entries is refused (key as args). The
// readers refuse texts holding a NUL and each list is written once, so no
// other refusal of the page can occur.
int append_status(QlmData* d, QlmPageStatus status, const char* key) {
  // ok gives 0; any other status is refused as kListTooLong with the key.
  return status == QlmPageStatus::ok ? 0 : refuse(d, kListTooLong, key);
}

// The address and the port are both optional. Each sets its mask bit only when present, so the
// mask names just the fields the request gave.
int read_basic(napi_env env, napi_value object, QlmData* d) {
  napi_value section;
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::basicConfiguration], &section)) return -1;
  qlm_cluster_config_page* page = d->page.get();
  // The address text is read whole: a longer text is refused, not cut into
  // another address.
  const char* address_key = comn_keys[comn_key::ipAddress];
  char address[VRA_IPV4_TEXT_SIZE] = {};
  int rc = read_name_key(env, section, d, address_key, Presence::optional, address, sizeof address, kQlmTexts);
  if (rc < 0) return -1;
  if (rc > 0) {
    const int parsed = inet_pton(AF_INET, address, &page->address);
    if (parsed == 0) return refuse_text(d, kInvalidAddress, address_key, address);
    if (parsed < 0) {
      // errno is captured before set_failure and logging can change it.
      const int error = errno;
      set_failure(d, error, kUnconvertedAddress.index, "", "%s", kUnconvertedAddress.format);
      VRA_LOG_ERROR("%s: %s, error: %s", d->description, address, strerror(error));
      return -1;
    }
    d->request_flags |= QLM_SET_ADDRESS;
  }
  uint32_t port = 0;
  if ((rc = read_bounded(env, section, d, comn_keys[comn_key::port], kPortMax, kInvalidPort, &port)) < 0) return -1;
  if (rc > 0) {
    // Narrowed to the page's 16-bit field only after the kPortMax check.
    page->port = static_cast<uint16_t>(port);
    d->request_flags |= QLM_SET_PORT;
  }
  return 0;
}

int read_policies(napi_env env, napi_value object, QlmData* d) {
  napi_value section;
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::policiesConfiguration], &section)) return -1;
  qlm_cluster_config_page* page = d->page.get();
  uint32_t value = 0;
  // The quorum timeout is bounded by kTimeMax and stored in 16 bits; the member count that follows
  // is stored in 8 bits.
  int rc = read_bounded(env, section, d, qlm_keys[qlm_key::quorumTimeout], kTimeMax, kInvalidQuorumTimeout, &value);
  if (rc < 0) return -1;
  if (rc > 0) {
    page->quorum_timeout = static_cast<uint16_t>(value);
    d->request_flags |= QLM_SET_QUORUM_TIMEOUT;
  }
  rc = read_bounded(env, section, d, qlm_keys[qlm_key::quorumMembers], kQuorumMembersMax, kInvalidQuorumMembers,
                    &value);
  if (rc < 0) return -1;
  if (rc > 0) {
    page->quorum_members = static_cast<uint8_t>(value);
    d->request_flags |= QLM_SET_QUORUM_MEMBERS;
  }
  // The messages type goes with a list of e-mails, and is read only with one.
  const char* emails_key = qlm_keys[qlm_key::notificationsEmailIDs];
  napi_value emails;
  uint32_t count = 0;
  // An absent or empty e-mail list sets no bit and writes nothing. The messages type is then not
  // read either.
  if ((rc = read_request_array(env, section, d, emails_key, Presence::optional, kEmailsTexts, &emails, &count)) < 0)
    return -1;
  if (rc > 0 && count > 0) {
    // The count is checked before any element is read, so a list of QLM_PAGE_LIST_LIMIT + 1
    // entries is refused without converting any of them.
    if (count > QLM_PAGE_LIST_LIMIT) return refuse(d, kListTooLong, emails_key);
    d->request_flags |= QLM_SET_EMAILS;
    if (read_word(env, section, d, qlm_keys[qlm_key::notificationsMsgsType], kMessagesTypes, kInvalidMessagesType))
      return -1;
    std::vector<std::string> texts;
    // All texts are collected first, then appended in one call, so the page gets the whole list or
    // nothing.
    if (read_texts(env, d, emails_key, emails, count, kEmailsTexts, texts) ||
        append_status(d, qlm_page_append_texts(page, d->page_size, QlmPageList::emails, texts), emails_key))
      return -1;
  }
  // The XML-messages word is read whether or not an e-mail list was given.
  return read_word(env, section, d, qlm_keys[qlm_key::notificationsXMLMsgs], kXmlMessagesSet, kInvalidXmlMessages);
}

int read_priorities(napi_env env, napi_value object, QlmData* d) {
  const char* key = qlm_keys[qlm_key::priorityConfiguration];
  napi_value array;
  uint32_t count = 0;
  // The priorities array is required when this reader runs. An empty array returns 0, sets no
  // QLM_SET_PRIORITIES bit and writes nothing.
  if (read_request_array(env, object, d, key, Presence::required, kPrioritiesTexts, &array, &count) < 0) return -1;
  if (count == 0) return 0;
  if (count > QLM_PAGE_LIST_LIMIT) return refuse(d, kListTooLong, key);
  d->request_flags |= QLM_SET_PRIORITIES;
  std::vector<std::string> texts;
  if (read_texts(env, d, key, array, count, kPrioritiesTexts, texts)) return -1;
  return append_status(d, qlm_page_append_texts(d->page.get(), d->page_size, QlmPageList::priorities, texts), key);
}

int read_protocol(napi_env env, napi_value object, QlmData* d) {
  napi_value section;
  if (qlm_read_section(env, object, d, qlm_keys[qlm_key::protocolConfiguration], &section)) return -1;
  // kTimers supplies each timer's key, refusal, page field (as a pointer to member) and mask bit.
  // The protocol answer walks the same table, so keys and fields match in both directions.
  for (const QlmTimer& timer : kTimers) {
    uint32_t value = 0;
    const int rc = read_bounded(env, section, d, timer.key, kTimeMax, timer.refusal, &value);
    if (rc < 0) return -1;
    if (rc == 0) continue;
    d->page.get()->*timer.field = static_cast<uint16_t>(value);
    d->request_flags |= timer.bit;
  }
  return 0;
}

// One resource's groups: each a word of kRmeGroups, exactly.
int read_rme_group_bits(napi_env env, napi_value section, QlmData* d, napi_value name, uint8_t* bits) {
  napi_value list;
  uint32_t count = 0;
  napi_status status = napi_get_property(env, section, name, &list);
  if (status != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, kRmeGroupsUnreadable, kRmeGroupsArgs, status);
  }
  if ((status = napi_get_array_length(env, list, &count)) != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, kRmeGroupsLength, kRmeGroupsArgs, status);
  }
  for (uint32_t i = 0; i < count; ++i) {
    napi_value element;
    if ((status = napi_get_element(env, list, i, &element)) != napi_ok) {
      clear_pending_exception(env);
      return refuse(d, kRmeGroupElement, kRmeGroupsArgs, status);
    }
    char word[kWordSize] = {};
    size_t size = 0;
    if (int rc = get_named_value_to_string_ext(env, element, kRmeGroupArgs, word, sizeof word, &size)) {
      clear_pending_exception(env);
      return refuse(d, kRmeGroupUnreadable, kRmeGroupArgs, rc);
    }
    const NamedValue* group = find_named_value_exact(kRmeGroups, word);
    // An unknown word is refused; each known one ORs its bit into the resource's byte.
    if (group == nullptr) return refuse_text(d, kInvalidRmeGroup, kRmeGroupArgs, word);
    *bits |= static_cast<uint8_t>(group->value);
  }
  return 0;
}

// The section is an object keyed by resource name. Only own, enumerable, non-symbol keys count,
// and numeric keys come back as strings. It needs between 1 and QLM_PAGE_LIST_LIMIT resources.
int read_rme_groups(napi_env env, napi_value object, QlmData* d) {
  const char* key = qlm_keys[qlm_key::rmeGroupsConfiguration];
  napi_value section, names;
  uint32_t count = 0;
  if (qlm_read_section(env, object, d, key, &section)) return -1;
  napi_status status = napi_get_all_property_names(env, section, napi_key_own_only,
                                                   static_cast<napi_key_filter>(napi_key_enumerable | napi_key_skip_symbols),
                                                   napi_key_numbers_to_strings, &names);
  if (status != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, kRmeNamesUnreadable, kRmeNamesArgs, status);
  }
  if ((status = napi_get_array_length(env, names, &count)) != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, kRmeNamesLength, key, status);
  }
  // Unlike the priorities list, an rmeGroups section with no resources is refused.
  if (count == 0) return refuse(d, kNoRmeResources, key);
  if (count > QLM_PAGE_LIST_LIMIT) return refuse(d, kListTooLong, key);
  d->request_flags |= QLM_SET_RME_GROUPS;
  std::vector<QlmRmeGroup> groups;
  std::string buffer(variable_area(d), '\0');
  for (uint32_t i = 0; i < count; ++i) {
    napi_value name;
    if ((status = napi_get_element(env, names, i, &name)) != napi_ok) {
      clear_pending_exception(env);
      return refuse(d, kRmeNameElement, key, status);
    }
    size_t size = 0;
    if (int rc = get_named_value_to_string_ext(env, name, kRmeNameArgs, buffer.data(), buffer.size(), &size)) {
      clear_pending_exception(env);
      return refuse(d, kRmeNameUnreadable, kRmeNameArgs, rc);
    }
    // The reference is used only within this iteration, before the next emplace_back can move the
    // vector's storage.
    QlmRmeGroup& group = groups.emplace_back();
    group.name.assign(buffer.data(), size);
    if (read_rme_group_bits(env, section, d, name, &group.groups)) return -1;
  }
  return append_status(d, qlm_page_append_rme_groups(d->page.get(), d->page_size, groups), key);
}

// The sections of a change, in the order a whole change (15) reads them;
// operations 10 to 14 read one each.
struct SectionReader {
  const char* key;
  int (*read)(napi_env env, napi_value object, QlmData* d);
  const char* failure_log;
};
// The position in this table is the operation code minus 10: basic 10, policies 11, priorities 12,
// protocol 13, rme groups 14. Each reader takes the object that holds its own key: the request for
// codes 10 to 14, the clusterConfiguration object for 15.
constexpr SectionReader kSectionReaders[] = {
    {qlm_keys[qlm_key::basicConfiguration], read_basic,
     "Failed to get data for setting basic configuration of the cluster, error: %d"},
    {qlm_keys[qlm_key::policiesConfiguration], read_policies,
     "Failed to get data for setting policies configuration of the cluster, error: %d"},
    {qlm_keys[qlm_key::priorityConfiguration], read_priorities,
     "Failed to get data for setting resources priority configuration of the cluster, error: %d"},
    {qlm_keys[qlm_key::protocolConfiguration], read_protocol,
     "Failed to get data for setting protocol configuration of the cluster, error: %d"},
    {qlm_keys[qlm_key::rmeGroupsConfiguration], read_rme_groups,
     "Failed to get data for setting rmegroups configuration of the cluster, error: %d"},
};
constexpr int32_t kFirstSetCode = 10;
constexpr int32_t kWholeSetCode = 15;

// A whole change: each section the object holds, in order; none is a change
// of nothing (mask 0).
int read_whole_change(napi_env env, napi_value request, QlmData* d) {
  napi_value config;
  if (qlm_read_section(env, request, d, qlm_keys[qlm_key::clusterConfiguration], &config)) return -1;
  for (const SectionReader& section : kSectionReaders) {
    if (!validate_key(env, config, section.key, false)) continue;
    if (section.read(env, config, d) != 0) {
      // Logs the error code that the failing reader recorded.
      VRA_LOG_ERROR(section.failure_log, d->error_code);
      return -1;
    }
  }
  return 0;
}

constexpr const char* kPageMemoryFailure = "Failed to allocate memory to store basic configuration";

// Allocates one zeroed page of the system page size, so fields the request leaves out stay 0 and
// their mask bits stay unset. It then dispatches: 15 reads every section present, and 10 to 14
// read one, so 12 selects entry 2, read_priorities.
int read_change(napi_env env, napi_value request, QlmData* d) {
  d->page_size = system_page_size();
  d->page.reset(static_cast<qlm_cluster_config_page*>(calloc(1, d->page_size)));
  if (!d->page) {
    const int error = errno;
    set_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", kPageMemoryFailure);
    VRA_LOG_ERROR("%s, error: %s", d->description, strerror(error));
    return -1;
  }
  const int32_t code = d->operation;
  if (code == kWholeSetCode) return read_whole_change(env, request, d);
  // Any other code is only logged, and -1 is returned without recording a failure.
  if (code < kFirstSetCode || code >= kWholeSetCode) {
    VRA_LOG_ERROR("Tried to set invalid type of cluster configuration: %d", code);
    return -1;
  }
  return kSectionReaders[code - kFirstSetCode].read(env, request, d);
}

// ---- answers ---------------------------------------------------------------------

// Writes a read's answer from the SDK's record; write(out) returns false
// when a list of the SDK's page cannot be read within its bytes, which fails
// the read as the SDK's failure would (failure the read's text).
template <class Write>
void write_configuration(QlmData* d, const char* failure, Write write) {
  // If write returns false, whatever it has already written is discarded and the read fails with
  // VRA_ERR_CLUSTER and the given text.
  bool readable = true;
  write_answer_text(d, d->answer, [&](JsonText& out) { readable = write(out); });
  if (readable) return;
  d->answer.clear();
  set_failure(d, VRA_ERR_CLUSTER, cat::failed_to_get_cluster_info, "", "%s", failure);
  VRA_LOG_ERROR("%s, error: %d (a list of the configuration cannot be read)", d->description, d->error_code);
}

// The SDK's configuration page of one type. A success without a page fails
// as an SDK result without a meaning of its own.
bool fetch_page(QlmData* d, int32_t* pid, uint32_t type, const CallFailure& failure) {
  // The page returned by the SDK is handed to d->page, and page_size is set so the list readers
  // know where the page ends. rc 0 with no page becomes -1, so qlm_call treats it as a failure;
  // any other rc passes through.
  return qlm_call(d, failure, QLM_ENTRY(QLM_GetClusterConfigurationByType), [&] {
    qlm_cluster_config_page* page = nullptr;
    const int32_t rc = QLM_GetClusterConfigurationByType(pid, type, &page);
    d->page.reset(page);
    d->page_size = system_page_size();
    return rc == 0 && page == nullptr ? -1 : rc;
  });
}

constexpr CallFailure kBasicFailure = {0, cat::failed_to_get_cluster_info, "Failed to get cluster basic configuration"};
constexpr CallFailure kPoliciesFailure = {0, cat::failed_to_get_cluster_info,
                                          "Failed to get cluster policies configuration"};
constexpr CallFailure kJoinedFailure = {0, cat::failed_to_get_cluster_info, "Failed to get nodes joined configuration"};
constexpr CallFailure kPrioritiesFailure = {0, cat::failed_to_get_cluster_info,
                                            "Failed to get cluster resources priorities configuration"};
constexpr CallFailure kProtocolFailure = {0, cat::failed_to_get_cluster_info,
                                          "Failed to get cluster protocol configuration"};
constexpr CallFailure kRmeGroupsFailure = {0, cat::failed_to_get_cluster_info,
                                           "Failed to get cluster rmegroups configuration"};
// By code, 10 to 15.
constexpr CallFailure kSetFailures[] = {
    {0, cat::failed_to_set_cluster_config, "Failed to set cluster basic configuration"},
    {0, cat::failed_to_set_cluster_config, "Failed to set cluster policies configuration"},
    {0, cat::failed_to_set_cluster_config, "Failed to set cluster priority configuration"},
    {0, cat::failed_to_set_cluster_config, "Failed to set cluster protocol configuration"},
    {0, cat::failed_to_set_cluster_config, "Failed to set cluster rmegroups configuration"},
    {0, cat::failed_to_set_cluster_config, "Failed to set cluster configuration"},
};
static_assert(std::size(kSetFailures) == kWholeSetCode - kFirstSetCode + 1);

}  // namespace

// The entry point for reading the set operations: read_change does the parsing, and the last
// argument drops the page.
int get_set_clusterconfig_input_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<QlmData*>(base);
  return qlm_read_change(env, request, d, kPageMemoryFailure, read_change, [d] { d->page.reset(); });
}

void qlm_get_cluster_basic_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    // The record is handed to d->basic. rc 0 with no record is turned into -1, as in fetch_page.
    if (!qlm_call(d, kBasicFailure, QLM_ENTRY(QLM_GetBasicClusterConfiguration), [&] {
          qlm_basic_config_record* record = nullptr;
          const int32_t rc = QLM_GetBasicClusterConfiguration(pid, &record);
          d->basic.reset(record);
          return rc == 0 && record == nullptr ? -1 : rc;
        }))
      return;
    const qlm_basic_config_record& r = *d->basic;
    write_configuration(d, kBasicFailure.description, [&](JsonText& out) {
      out.begin_object(qlm_keys[qlm_key::basicConfiguration]);
      create_field_utf8(out, comn_keys[comn_key::name], r.name);
      create_field_utf8(out, qlm_keys[qlm_key::masterNodeName], r.master_node_name);
      qlm_address_text(out, qlm_keys[qlm_key::masterNodeIPAddress], r.master_address);
      create_uint32(out, qlm_keys[qlm_key::memberNodes], r.member_nodes);
      create_uint32(out, qlm_keys[qlm_key::nodesJoined], r.nodes_joined);
      create_uint32(out, qlm_keys[qlm_key::resourcesCount], r.resources_count);
      create_uint32(out, qlm_keys[qlm_key::epoch], r.epoch);
      // QLM_CLUSTER_RUNNING maps to the first kClusterStates name, and any other state to the
      // second.
      create_string_utf8(out, comn_keys[comn_key::status],
                         kClusterStates[r.state == QLM_CLUSTER_RUNNING ? 0 : 1].name);
      out.end_object();
      return true;
    });
  });
}

void qlm_get_cluster_policies_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    // The joined-node count is fetched after the page and written into the page's own nodes_joined
    // field, which the answer then reports.
    if (!fetch_page(d, pid, QLM_CONFIG_POLICIES, kPoliciesFailure) ||
        !qlm_call(d, kJoinedFailure, QLM_ENTRY(QLM_NumNodesJoined),
                  [&] { return QLM_NumNodesJoined(pid, &d->page->nodes_joined); }))
      return;
    const qlm_cluster_config_page& p = *d->page;
    write_configuration(d, kPoliciesFailure.description, [&](JsonText& out) {
      std::vector<std::string> emails;
      // The e-mail list is decoded before anything is written, so an unreadable list fails the
      // read without partial output.
      if (qlm_page_read_texts(&p, d->page_size, QlmPageList::emails, emails) != QlmPageStatus::ok) return false;
      out.begin_object(qlm_keys[qlm_key::policiesConfiguration]);
      create_field_utf8(out, comn_keys[comn_key::name], p.name);
      qlm_address_text(out, comn_keys[comn_key::ipAddress], p.address);
      create_uint32(out, comn_keys[comn_key::port], p.port);
      create_uint32(out, qlm_keys[qlm_key::quorumTimeout], p.quorum_timeout);
      create_uint32(out, qlm_keys[qlm_key::quorumMembers], p.quorum_members);
      out.begin_array(qlm_keys[qlm_key::notificationsEmailIDs]);
      for (const std::string& email : emails) out.string(nullptr, email.data(), email.size());
      out.end_array();
      // The two message settings are reported only when there is at least one e-mail, as the
      // reader takes the messages type only together with a list.
      if (!emails.empty()) {
        create_string_utf8(out, qlm_keys[qlm_key::notificationsMsgsType],
                           kMessagesTypes[p.messages_type == QLM_MESSAGES_CRITICAL ? 0 : 1].name);
        create_string_utf8(out, qlm_keys[qlm_key::notificationsXMLMsgs],
                           kXmlMessagesStates[p.xml_messages == QLM_XML_MESSAGES_ENABLED ? 0 : 1].name);
      }
      create_uint32(out, qlm_keys[qlm_key::memberNodes], p.member_nodes);
      create_uint32(out, qlm_keys[qlm_key::nodesJoined], p.nodes_joined);
      create_uint32(out, qlm_keys[qlm_key::maxSlots], p.max_slots);
      out.end_object();
      return true;
    });
  });
}

void qlm_get_cluster_priorities_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    if (!fetch_page(d, pid, QLM_CONFIG_PRIORITIES, kPrioritiesFailure)) return;
    write_configuration(d, kPrioritiesFailure.description, [&](JsonText& out) {
      std::vector<std::string> resources;
      if (qlm_page_read_texts(d->page.get(), d->page_size, QlmPageList::priorities, resources) != QlmPageStatus::ok)
        return false;
      out.begin_array(qlm_keys[qlm_key::priorityConfiguration]);
      for (const std::string& resource : resources) out.string(nullptr, resource.data(), resource.size());
      out.end_array();
      return true;
    });
  });
}

void qlm_get_cluster_protocol_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    if (!fetch_page(d, pid, QLM_CONFIG_PROTOCOL, kProtocolFailure)) return;
    write_configuration(d, kProtocolFailure.description, [&](JsonText& out) {
      out.begin_object(qlm_keys[qlm_key::protocolConfiguration]);
      // Each timer is written under the key the change reader accepts for it.
      for (const QlmTimer& timer : kTimers) create_uint32(out, timer.key, d->page.get()->*timer.field);
      out.end_object();
      return true;
    });
  });
}

void qlm_get_cluster_rmegroups_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    if (!fetch_page(d, pid, QLM_CONFIG_RME_GROUPS, kRmeGroupsFailure)) return;
    write_configuration(d, kRmeGroupsFailure.description, [&](JsonText& out) {
      std::vector<QlmRmeGroup> groups;
      if (qlm_page_read_rme_groups(d->page.get(), d->page_size, groups) != QlmPageStatus::ok) return false;
      out.begin_object(qlm_keys[qlm_key::rmeGroupsConfiguration]);
      for (const QlmRmeGroup& group : groups) {
        // Each resource name becomes a key, written by its length, and its bits become an array of
        // kRmeGroups names.
        out.data_key(group.name.data(), group.name.size());
        add_flag_names_to_json(out, nullptr, kRmeGroups, group.groups);
      }
      out.end_object();
      return true;
    });
  });
}

void qlm_set_cluster_configuration(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  // The failure text is chosen by operation code before the work runs. The SDK receives the mask
  // together with the page the reader filled.
  const CallFailure& failure = kSetFailures[d->operation - kFirstSetCode];
  qlm_work(d, [&](int32_t* pid) {
    qlm_call(d, failure, QLM_ENTRY(QLM_SetClusterConfigurationByType),
             [&] { return QLM_SetClusterConfigurationByType(pid, d->request_flags, d->page.get()); });
  });
}
