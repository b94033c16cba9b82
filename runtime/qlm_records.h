// The cluster SDK's records of the node listing, the cluster report and the
// event log (platform/qlmsdk.h), read into plain values; and the event
// filter record, built for QLM_GetEventLogs.
//
// The report and the event log carry no size of their own: they are read
// within the bytes their allocation holds, which the caller passes. Their
// entries follow each other without alignment, so every field is copied out
// with memcpy. Nothing is read outside `size`: a record whose counts or
// offsets lead past it is malformed, and nothing of it is kept.
//
// The filter record is exactly QLM_EVENT_FILTER_SIZE bytes; an item that
// would pass its end is refused whole, before a byte is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qlmsdk.h"

enum class QlmRecordStatus {
  ok,
  no_room,    // the item would pass the end of the filter record
  invalid,    // a value the record cannot hold (a text with a NUL, a long cookie, a time out of range)
  malformed,  // a record that cannot be read within its bytes
};

// ---- the node listing ---------------------------------------------------------------

// The nodes listed in the area: its count, at most QLM_NODE_SLOTS (a larger
// count, 255 for instance, lists every slot).
size_t qlm_node_area_count(const qlm_node_list_area& area);

// ---- the cluster report -------------------------------------------------------------

struct QlmReportNode {
  uint8_t number = 0;
  std::string name, fqdn, address, status;
  bool operator==(const QlmReportNode&) const = default;
};

struct QlmReportResource {
  std::string name, type, status, virtual_server_name, cifs_server_name, node_name;
  uint64_t flags = 0;  // QLM_RESOURCE_* bits
  std::vector<std::string> preferred_nodes;
  // A script is "" unless its QLM_RESOURCE_*_SCRIPT bit is set.
  std::string load_script, unload_script, monitor_script;
  uint16_t load_script_timeout = 0, unload_script_timeout = 0, monitor_script_timeout = 0;
  uint32_t polling_interval = 0, max_failures = 0, failures_period = 0;
  uint8_t rme_groups = 0;  // QLM_RME_GROUP_* bits
  int32_t lives = 0;
  int64_t up_since = 0;
  bool operator==(const QlmReportResource&) const = default;
};

struct QlmReport {
  std::string name, address;
  uint32_t epoch = 0;
  uint16_t port = 0, quorum_timeout = 0;
  uint8_t quorum_members = 0;
  std::vector<std::string> emails;
  uint8_t messages_type = 0, xml_messages = 0;
  uint16_t heartbeat = 0, tolerance = 0, master_watchdog = 0, slave_watchdog = 0, max_retransmits = 0;
  std::vector<QlmReportNode> nodes;          // as many as the member node count
  std::vector<QlmReportResource> resources;  // as many as the resource count
  bool operator==(const QlmReport&) const = default;
};

// Decode a report of `size` bytes (the allocation's size). Texts of fixed
// fields end at their NUL or their width. Every list is stepped from the
// variable area (QLM_REPORT_VARIABLE_AREA) + its offset, as many entries as
// its count: e-mails and preferred nodes by each entry's 32-bit length (at
// least the head, a NUL inside the entry), nodes by 419 bytes, resources by
// 1176. A script is read from the variable area + its offset up to its NUL,
// and only when its flag bit is set (an unflagged offset may point at other
// data). Anything that does not lie within `size`: malformed, `out` cleared.
QlmRecordStatus qlm_report_decode(const void* bytes, size_t size, QlmReport& out);

// ---- the event log ------------------------------------------------------------------

// The most characters of a node name taken from an entry or a description.
constexpr size_t QLM_EVENT_NODE_NAME_MAX = 256;

// One entry of the event log, its texts pointing into the record.
struct QlmEventLogView {
  int64_t time_stamp = 0;
  uint8_t severity = 0;  // QLM_EVENT_ERROR etc.; the first set bit wins
  // Present when the entry's flag is set: the text from its offset inside
  // the entry's texts up to its NUL or the end of the texts. The node name
  // is cut at QLM_EVENT_NODE_NAME_MAX characters.
  std::optional<std::string_view> node, resource, description;
};

// The head of an event log of `size` bytes: its count and its cookie (up to
// its NUL, within its 64 bytes). A record shorter than the head, or whose
// count cannot fit in its bytes (a 40-byte head per entry), is malformed.
QlmRecordStatus qlm_event_log_read_head(const void* bytes, size_t size, uint32_t* count, std::string_view* cookie);

// The entry starting at byte `at` of the log: `view` and where the next
// entry starts. Malformed when its head or its texts pass `size`, or when a
// present text's offset passes its texts.
QlmRecordStatus qlm_event_log_read_entry(const void* bytes, size_t size, size_t at, QlmEventLogView& view,
                                         size_t& next);

// Walk the log: its head, then visit(const QlmEventLogView&) for each of its
// `count` entries in order, from QLM_EVENT_LOG_ENTRIES. Entries are visited
// as they are read: on malformed the caller discards what it built from
// those already visited.
template <class Visit>
QlmRecordStatus qlm_event_log_walk(const void* bytes, size_t size, uint32_t* count, std::string_view* cookie,
                                   Visit visit) {
  QlmRecordStatus status = qlm_event_log_read_head(bytes, size, count, cookie);
  size_t at = QLM_EVENT_LOG_ENTRIES;
  QlmEventLogView view;
  for (uint32_t i = 0; status == QlmRecordStatus::ok && i < *count; ++i) {
    status = qlm_event_log_read_entry(bytes, size, at, view, at);
    if (status == QlmRecordStatus::ok) visit(static_cast<const QlmEventLogView&>(view));
  }
  return status;
}

// The node an entry without a node names in its description: the first of
// "Running on ", "Loading on ", "Unloading on ", "Offline on ",
// "Unassigned on ", "Comatose on ", "YQR Sync on ", "Node '" (in this
// order) found anywhere in the text, then the word after it up to the next
// blank or the end of the text; after "Node '" the name runs up to the
// closing quote (or the end of the text) and may hold blanks. The name is
// cut at QLM_EVENT_NODE_NAME_MAX characters. No pattern, an empty name, or
// "unknown" in any case: none.
std::optional<std::string_view> qlm_event_node_from_description(std::string_view text);

// ---- the event filter ---------------------------------------------------------------

enum class QlmFilterList { nodes, resources };
enum class QlmFilterTime { start, end };

// The longest paging cookie the filter holds (its field keeps a NUL).
constexpr size_t QLM_EVENT_COOKIE_MAX = 63;

// The filter record of QLM_GetEventLogs, zero-filled, QLM_EVENT_FILTER_SIZE
// bytes. Owns its memory with malloc/free, the SDK's convention for records.
class QlmEventFilter {
 public:
  QlmEventFilter() = default;
  ~QlmEventFilter() { reset(); }
  QlmEventFilter(const QlmEventFilter&) = delete;
  QlmEventFilter& operator=(const QlmEventFilter&) = delete;

  // The record, zero-filled; false when memory ran out. A record already
  // allocated is released first.
  bool allocate();
  // Null before allocate(), after reset() and after release().
  qlm_event_filter_record* get() const { return record_; }
  // Hands the record over; the caller frees it with free().
  qlm_event_filter_record* release();
  void reset();

  // Severities and event types (QLM_EVENT_*), added to those already set.
  void add_bits(uint32_t bits);
  void set_ignore_count(uint32_t count);
  void set_return_count(uint32_t count);
  // At most QLM_EVENT_COOKIE_MAX bytes, no NUL: else invalid.
  QlmRecordStatus set_cookie(std::string_view cookie);

  // Append a name list at the end of the variable area in use (an entry:
  // 32-bit length, text length + 5, then the text and its NUL) and set the
  // list's count and offset; a second list of the same kind goes after the
  // first and replaces its count and offset.
  QlmRecordStatus append_names(QlmFilterList list, std::span<const std::string> names);
  // Append the words of `text`, split at blanks (runs of blanks make no
  // empty words), as entries like the names', and set the word count and
  // offset.
  QlmRecordStatus append_words(std::string_view text);
  // An append passing the record's end is no_room, one holding a NUL is
  // invalid; either way nothing is written.

  // `seconds` as local time, "%Y%m%d%H%M%S" and a NUL, into the start or
  // end field. Invalid, the field untouched, unless the conversion succeeds
  // and gives exactly 14 digits (years 1000 to 9999).
  QlmRecordStatus set_time(QlmFilterTime which, int64_t seconds);

 private:
  // Writes the entries, sets the count and offset fields, all checks passed
  // or refused before a byte is written.
  QlmRecordStatus append_entries(std::span<const std::string_view> texts, uint32_t& count, uint32_t& offset);

  qlm_event_filter_record* record_ = nullptr;
};
