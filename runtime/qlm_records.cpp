/*
 * Decodes records the cluster SDK returns and builds the event filter record handed to it. The
 * report decoder copies the fixed head, then follows its offsets into the variable area for
 * e-mails, nodes and resources, each resource pulling in its preferred nodes and scripts; every
 * read goes through Bytes, which refuses a range outside the buffer. The event log is read as a
 * head, then one entry per call, each giving the next entry's offset, with texts as views into the
 * caller's buffer. QlmEventFilter owns a zeroed calloc block from allocate until release or reset.
 */
#include "qlm_records.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// ---- bounded reads ------------------------------------------------------------------

// The bytes of a record the SDK returned, and reads that stay inside them.
struct Bytes {
  const uint8_t* data;
  size_t size;

  // No bytes fit anywhere: the offset of an empty list is not followed.
  bool fits(size_t at, size_t count) const { return count == 0 || (at <= size && count <= size - at); }

  // Copies a value (or a whole entry) out of an unaligned place.
  template <class T>
  bool copy(size_t at, T& value) const {
    if (!fits(at, sizeof value)) return false;
    memcpy(&value, data + at, sizeof value);
    return true;
  }
};

// A fixed field's text: up to its NUL or its width.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Steps a list of entries that are a 32-bit length (text + 5) then the text
// and its NUL, `count` of them from `at`.
bool read_text_entries(const Bytes& bytes, size_t at, size_t count, std::vector<std::string>& out) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t length;
    if (!bytes.copy(at, length)) return false;
    // The length counts head, text and NUL. An entry shorter than head plus one byte, reaching
    // past the buffer, or lacking a NUL inside it fails. Entries are appended to out without
    // clearing it.
    if (length < QLM_REPORT_TEXT_ENTRY_HEAD + 1 || !bytes.fits(at, length)) return false;
    const char* text = reinterpret_cast<const char*>(bytes.data + at + QLM_REPORT_TEXT_ENTRY_HEAD);
    const void* nul = memchr(text, '\0', length - QLM_REPORT_TEXT_ENTRY_HEAD);
    if (nul == nullptr) return false;
    out.emplace_back(text, static_cast<const char*>(nul));
    at += length;
  }
  return true;
}

// ---- the report ---------------------------------------------------------------------

// A script of a resource entry: "" unless its bit is set, else its text up
// to its NUL, which must lie within the report.
bool read_script(const Bytes& bytes, uint64_t flags, uint64_t bit, uint32_t offset, std::string& out) {
  if ((flags & bit) == 0) return true;
  // The add is done in size_t; scripts carry no length, so their NUL is searched up to the end of
  // the report.
  const size_t at = QLM_REPORT_VARIABLE_AREA + size_t{offset};
  if (!bytes.fits(at, 1)) return false;
  const char* text = reinterpret_cast<const char*>(bytes.data + at);
  const void* nul = memchr(text, '\0', bytes.size - at);
  if (nul == nullptr) return false;
  out.assign(text, static_cast<const char*>(nul));
  return true;
}

bool read_node(const Bytes& bytes, size_t at, QlmReportNode& out) {
  qlm_report_node_entry entry;
  if (!bytes.copy(at, entry)) return false;
  out.number = entry.number;
  out.name = text_of(entry.name);
  out.fqdn = text_of(entry.fqdn);
  out.address = text_of(entry.address);
  out.status = text_of(entry.status);
  return true;
}

bool read_resource(const Bytes& bytes, size_t at, QlmReportResource& out) {
  qlm_report_resource_entry entry;
  if (!bytes.copy(at, entry)) return false;
  const qlm_resource_config_record& config = entry.config;
  out.name = text_of(config.name);
  out.type = text_of(config.type);
  out.status = text_of(entry.status);
  out.virtual_server_name = text_of(config.virtual_server_name);
  out.cifs_server_name = text_of(config.cifs_server_name);
  out.node_name = text_of(entry.node_name);
  out.flags = config.flags;
  out.load_script_timeout = config.load_script_timeout;
  out.unload_script_timeout = config.unload_script_timeout;
  out.monitor_script_timeout = config.monitor_script_timeout;
  out.polling_interval = config.polling_interval;
  out.max_failures = config.max_failures;
  out.failures_period = config.failures_period;
  out.rme_groups = entry.rme_groups;
  out.lives = entry.lives;
  out.up_since = entry.up_since;
  // The && chain stops at the first failure; qlm_report_decode then clears the whole report, so
  // partly read values never reach the caller.
  return read_text_entries(bytes, QLM_REPORT_VARIABLE_AREA + size_t{config.preferred_offset},
                           config.preferred_count, out.preferred_nodes) &&
         read_script(bytes, config.flags, QLM_RESOURCE_LOAD_SCRIPT, config.load_script_offset, out.load_script) &&
         read_script(bytes, config.flags, QLM_RESOURCE_UNLOAD_SCRIPT, config.unload_script_offset,
                     out.unload_script) &&
         read_script(bytes, config.flags, QLM_RESOURCE_MONITOR_SCRIPT, config.monitor_script_offset,
                     out.monitor_script);
}

bool read_report(const Bytes& bytes, QlmReport& out) {
  qlm_report_record head;
  if (!bytes.copy(0, head)) return false;
  out.name = text_of(head.name);
  out.address = text_of(head.address);
  out.epoch = head.epoch;
  out.port = head.port;
  out.quorum_timeout = head.quorum_timeout;
  out.quorum_members = head.quorum_members;
  out.messages_type = head.messages_type;
  out.xml_messages = head.xml_messages;
  out.heartbeat = head.heartbeat;
  out.tolerance = head.tolerance;
  out.master_watchdog = head.master_watchdog;
  out.slave_watchdog = head.slave_watchdog;
  out.max_retransmits = head.max_retransmits;
  if (!read_text_entries(bytes, QLM_REPORT_VARIABLE_AREA + size_t{head.email_offset}, head.email_count, out.emails))
    return false;

  // Counts are 8-bit: no product of a count and an entry size overflows.
  const size_t nodes_at = QLM_REPORT_VARIABLE_AREA + size_t{head.nodes_offset};
  // The whole array is checked before resize, so a bad count fails before any allocation; with
  // count 0 the offset is not followed at all.
  if (!bytes.fits(nodes_at, head.member_nodes * sizeof(qlm_report_node_entry))) return false;
  out.nodes.resize(head.member_nodes);
  for (size_t i = 0; i < out.nodes.size(); ++i) {
    if (!read_node(bytes, nodes_at + i * sizeof(qlm_report_node_entry), out.nodes[i])) return false;
  }
  const size_t resources_at = QLM_REPORT_VARIABLE_AREA + size_t{head.resources_offset};
  if (!bytes.fits(resources_at, head.resources_count * sizeof(qlm_report_resource_entry))) return false;
  out.resources.resize(head.resources_count);
  for (size_t i = 0; i < out.resources.size(); ++i) {
    if (!read_resource(bytes, resources_at + i * sizeof(qlm_report_resource_entry), out.resources[i]))
      return false;
  }
  return true;
}

// ---- the event log ------------------------------------------------------------------

// A present text of an entry: from its offset inside the texts up to its
// NUL or the end of the texts; an offset past the texts fails.
bool text_at(const char* texts, size_t length, uint16_t present, uint32_t offset,
             std::optional<std::string_view>& out) {
  // An absent text resets the optional and succeeds. An offset equal to length gives an empty
  // view; a text without a NUL ends at the end of the texts.
  out.reset();
  if (present == 0) return true;
  if (offset > length) return false;
  const char* text = texts + offset;
  out.emplace(text, strnlen(text, length - offset));
  return true;
}

// ---- the node-name scan -------------------------------------------------------------

constexpr std::string_view NODE_QUOTE = "Node '";
// Patterns are tried in this order: the first one found anywhere decides, not the earliest in the
// text.
constexpr std::array<std::string_view, 8> NODE_PATTERNS{
    "Running on ", "Loading on ", "Unloading on ", "Offline on ",
    "Unassigned on ", "Comatose on ", "YQR Sync on ", NODE_QUOTE,
};

// Blanks end a word: white space as the C locale has it.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ASCII folding against the lowercase constant, so "Unknown" and "UNKNOWN" match whatever the
// locale.
bool is_unknown(std::string_view name) {
  constexpr std::string_view UNKNOWN = "unknown";
  return name.size() == UNKNOWN.size() &&
         std::equal(name.begin(), name.end(), UNKNOWN.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b; });
}

// ---- the event filter ---------------------------------------------------------------

constexpr size_t FILTER_ROOM = QLM_EVENT_FILTER_SIZE - QLM_EVENT_FILTER_VARIABLE_AREA;
constexpr size_t FILTER_ENTRY_HEAD = 4;  // the 32-bit length before the text

}  // namespace

size_t qlm_node_area_count(const qlm_node_list_area& area) {
  // Clamping keeps callers that index the slots inside the array when the count is larger.
  return std::min<size_t>(area.count, QLM_NODE_SLOTS);
}

QlmRecordStatus qlm_report_decode(const void* bytes, size_t size, QlmReport& out) {
  // out is reset before and again after a failed decode, so malformed leaves an empty report,
  // never a mix of old and partly read values.
  out = QlmReport{};
  if (bytes != nullptr && read_report({static_cast<const uint8_t*>(bytes), size}, out)) return QlmRecordStatus::ok;
  out = QlmReport{};
  return QlmRecordStatus::malformed;
}

QlmRecordStatus qlm_event_log_read_head(const void* bytes, size_t size, uint32_t* count, std::string_view* cookie) {
  if (bytes == nullptr || size < QLM_EVENT_LOG_ENTRIES) return QlmRecordStatus::malformed;
  qlm_event_log_record head;
  memcpy(&head, bytes, sizeof head);
  // Each entry takes at least its head: a count that cannot fit is refused
  // before any entry is visited.
  if (head.count > (size - QLM_EVENT_LOG_ENTRIES) / sizeof(qlm_event_log_entry)) return QlmRecordStatus::malformed;
  *count = head.count;
  // The cookie is bounded by the field's width and points into the caller's bytes, so it lives
  // only as long as that buffer.
  const char* text = static_cast<const char*>(bytes) + offsetof(qlm_event_log_record, cookie);
  *cookie = std::string_view(text, strnlen(text, sizeof head.cookie));
  return QlmRecordStatus::ok;
}

QlmRecordStatus qlm_event_log_read_entry(const void* bytes, size_t size, size_t at, QlmEventLogView& view,
                                         size_t& next) {
  const Bytes log{static_cast<const uint8_t*>(bytes), size};
  qlm_event_log_entry head;
  // bytes is tested first so no read goes through a null pointer; copy then needs the whole entry
  // head inside the buffer.
  if (bytes == nullptr || !log.copy(at, head)) return QlmRecordStatus::malformed;
  const size_t texts_at = at + sizeof head;
  // An entry's texts are the text_length bytes right after its head; each present text is found by
  // its offset within them.
  if (!log.fits(texts_at, head.text_length)) return QlmRecordStatus::malformed;
  const char* texts = reinterpret_cast<const char*>(log.data + texts_at);
  view.time_stamp = head.time_stamp;
  view.severity = head.severity;
  if (!text_at(texts, head.text_length, head.has_node, head.node_offset, view.node) ||
      !text_at(texts, head.text_length, head.has_resource, head.resource_offset, view.resource) ||
      !text_at(texts, head.text_length, head.has_description, head.description_offset, view.description))
    return QlmRecordStatus::malformed;
  // An overlong node name is shortened, not refused; only the view shrinks.
  if (view.node && view.node->size() > QLM_EVENT_NODE_NAME_MAX) {
    view.node = view.node->substr(0, QLM_EVENT_NODE_NAME_MAX);
  }
  // Callers step entries with next. On malformed, next is unchanged and view may hold fields
  // already set.
  next = texts_at + head.text_length;
  return QlmRecordStatus::ok;
}

// Example: "r1 Running on node2 now" answers "node2"; "Node 'n 3' left" answers "n 3", since a
// quoted name ends only at the next quote or the text's end.
std::optional<std::string_view> qlm_event_node_from_description(std::string_view text) {
  for (const std::string_view pattern : NODE_PATTERNS) {
    const size_t found = text.find(pattern);
    if (found == std::string_view::npos) continue;
    const std::string_view rest = text.substr(found + pattern.size());
    size_t end = 0;
    if (pattern == NODE_QUOTE) {
      end = std::min(rest.find('\''), rest.size());
    } else {
      while (end < rest.size() && !is_blank(rest[end])) ++end;
    }
    const std::string_view name = rest.substr(0, std::min(end, QLM_EVENT_NODE_NAME_MAX));
    // An empty or unknown name ends the search; later patterns are not tried.
    if (name.empty() || is_unknown(name)) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

bool QlmEventFilter::allocate() {
  reset();
  // reset frees any earlier block; calloc zeroes bits, counts, bytes in use and cookie.
  record_ = static_cast<qlm_event_filter_record*>(calloc(1, QLM_EVENT_FILTER_SIZE));
  return record_ != nullptr;
}

qlm_event_filter_record* QlmEventFilter::release() {
  // The caller takes the block, which came from calloc; reset will no longer free it.
  qlm_event_filter_record* record = record_;
  record_ = nullptr;
  return record;
}

void QlmEventFilter::reset() {
  free(record_);
  record_ = nullptr;
}

// These setters write through record_ unchecked, so allocate must have succeeded first.
void QlmEventFilter::add_bits(uint32_t bits) { record_->bits |= bits; }
void QlmEventFilter::set_ignore_count(uint32_t count) { record_->ignore_count = count; }
void QlmEventFilter::set_return_count(uint32_t count) { record_->return_count = count; }

QlmRecordStatus QlmEventFilter::set_cookie(std::string_view cookie) {
  // The field is zeroed first so a shorter cookie leaves no tail of an earlier one.
  if (cookie.size() > QLM_EVENT_COOKIE_MAX || cookie.find('\0') != std::string_view::npos)
    return QlmRecordStatus::invalid;
  memset(record_->cookie, 0, sizeof record_->cookie);
  memcpy(record_->cookie, cookie.data(), cookie.size());
  return QlmRecordStatus::ok;
}

QlmRecordStatus QlmEventFilter::append_entries(std::span<const std::string_view> texts, uint32_t& count,
                                               uint32_t& offset) {
  const size_t used = record_->variable_in_use;
  if (used > FILTER_ROOM) return QlmRecordStatus::malformed;
  // The list's bytes, counted up to one past the room left.
  size_t total = 0;
  for (const std::string_view text : texts) {
    if (text.find('\0') != std::string_view::npos) return QlmRecordStatus::invalid;
    // Refusing any text longer than the room keeps total from wrapping before the next test stops
    // it. Example: with 20 bytes left, "ab" and "cdef" need 7 and 9, 16 in all, and fit.
    if (text.size() > FILTER_ROOM) return QlmRecordStatus::no_room;
    total += FILTER_ENTRY_HEAD + text.size() + 1;
    if (total > FILTER_ROOM - used) return QlmRecordStatus::no_room;
  }
  uint8_t* at = reinterpret_cast<uint8_t*>(record_) + QLM_EVENT_FILTER_VARIABLE_AREA + used;
  for (const std::string_view text : texts) {
    const uint32_t length = static_cast<uint32_t>(FILTER_ENTRY_HEAD + text.size() + 1);
    memcpy(at, &length, sizeof length);
    memcpy(at + FILTER_ENTRY_HEAD, text.data(), text.size());
    at[FILTER_ENTRY_HEAD + text.size()] = '\0';
    at += length;
  }
  // count and offset are this list's record fields; an empty list records count 0 at the current
  // end.
  count = static_cast<uint32_t>(texts.size());
  offset = static_cast<uint32_t>(used);
  record_->variable_in_use = static_cast<uint32_t>(used + total);
  return QlmRecordStatus::ok;
}

QlmRecordStatus QlmEventFilter::append_names(QlmFilterList list, std::span<const std::string> names) {
  const std::vector<std::string_view> texts(names.begin(), names.end());
  if (list == QlmFilterList::nodes) return append_entries(texts, record_->node_count, record_->node_offset);
  return append_entries(texts, record_->resource_count, record_->resource_offset);
}

QlmRecordStatus QlmEventFilter::append_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  // Runs of blanks are skipped: "  a \tbc " gives "a" and "bc", and a blank text gives no words.
  while (at < text.size()) {
    if (is_blank(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return append_entries(words, record_->word_count, record_->word_offset);
}

QlmRecordStatus QlmEventFilter::set_time(QlmFilterTime which, int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  // A value that does not survive the round trip through time_t is refused rather than wrapped.
  if (static_cast<int64_t>(when) != seconds) return QlmRecordStatus::invalid;
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) return QlmRecordStatus::invalid;
  char text[32];
  const size_t length = strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  constexpr size_t DIGITS = sizeof record_->start - 1;
  // Exactly the field's width less its NUL, all digits: a year of other than four digits, or a
  // negative year's sign, is refused. Example: 0 seconds in a UTC zone gives 19700101000000.
  if (length != DIGITS || !std::all_of(text, text + DIGITS, [](char c) { return c >= '0' && c <= '9'; }))
    return QlmRecordStatus::invalid;
  memcpy(which == QlmFilterTime::start ? record_->start : record_->end, text, DIGITS + 1);
  return QlmRecordStatus::ok;
}
