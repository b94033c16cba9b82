/*
 * Builds and reads a cluster resource's configuration record, a fixed part followed by a variable
 * area whose used length is variable_in_use. QlmRescfg starts from one calloc'd page; each append
 * first sizes its whole item, then grows the record by whole pages through make_room, writes at
 * the end of the bytes in use, and only then sets the item's offset (and count) and advances
 * variable_in_use. appended_ holds one bit per node list and script, so each goes in once until
 * reset(). The free readers check that the fixed part and the bytes in use lie inside the caller's
 * size before stepping through any entry.
 */
#include "qlm_rescfg.h"

#include <cstdlib>
#include <cstring>

namespace {

// A node list's count and offset fields in the fixed part.
struct NodeFields {
  // References into the record, so assigning through them writes the record's own fields.
  uint8_t& count;
  uint32_t& offset;
};

NodeFields fields_of(qlm_resource_config_record* record, QlmNodeList list) {
  if (list == QlmNodeList::preferred) return {record->preferred_count, record->preferred_offset};
  return {record->unassigned_count, record->unassigned_offset};
}

uint32_t& offset_of(qlm_resource_config_record* record, QlmScript script) {
  switch (script) {
    case QlmScript::load: return record->load_script_offset;
    case QlmScript::unload: return record->unload_script_offset;
    case QlmScript::monitor: break;
  }
  // monitor leaves the switch and lands here, so every path returns a field.
  return record->monitor_script_offset;
}

// The bit of an item in QlmRescfg::appended_: node lists first, then scripts.
unsigned bit_of(QlmNodeList list) { return 1u << static_cast<unsigned>(list); }
// Bits: preferred 1, unassigned 2, load 4, unload 8, monitor 16.
unsigned bit_of(QlmScript script) { return 1u << (2 + static_cast<unsigned>(script)); }

uint8_t* variable_area(qlm_resource_config_record* record) {
  return reinterpret_cast<uint8_t*>(record) + QLM_RESCFG_VARIABLE_AREA;
}

const uint8_t* variable_area(const qlm_resource_config_record* record) {
  return reinterpret_cast<const uint8_t*>(record) + QLM_RESCFG_VARIABLE_AREA;
}

// The bytes in use of a record of `size` bytes, when they lie inside it.
bool bytes_in_use(const qlm_resource_config_record* record, size_t size, size_t& in_use) {
  if (record == nullptr || size < QLM_RESCFG_VARIABLE_AREA) return false;
  in_use = record->variable_in_use;
  // Compared against the room after the fixed part rather than added to it, so a huge
  // variable_in_use cannot wrap the sum.
  return in_use <= size - QLM_RESCFG_VARIABLE_AREA;
}

}  // namespace

bool QlmRescfg::allocate() {
  reset();
  // A page smaller than the fixed part, or larger than the limit, could never hold a record.
  if (page_ < QLM_RESCFG_VARIABLE_AREA || page_ > QLM_RESCFG_LIMIT) return false;
  void* bytes = calloc(1, page_);
  if (bytes == nullptr) return false;
  record_ = static_cast<qlm_resource_config_record*>(bytes);
  size_ = page_;
  return true;
}

size_t QlmRescfg::room() const {
  if (record_ == nullptr) return 0;
  // Appends advance variable_in_use only within room that make_room has provided, so this
  // subtraction stays non-negative.
  return size_ - QLM_RESCFG_VARIABLE_AREA - record_->variable_in_use;
}

void QlmRescfg::reset() {
  free(record_);
  record_ = nullptr;
  size_ = 0;
  appended_ = 0;
}

// `bytes` is at most QLM_RESCFG_LIMIT, so nothing here overflows.
QlmRescfgStatus QlmRescfg::make_room(size_t bytes) {
  const size_t free_bytes = room();
  if (bytes <= free_bytes) return QlmRescfgStatus::ok;
  // Rounds the shortfall up to whole pages: with page 4096, room 100 and bytes 5000, the shortfall
  // is 4900, giving 2 pages and size_ + 8192.
  const size_t pages = (bytes - free_bytes + page_ - 1) / page_;
  const size_t grown = size_ + pages * page_;
  if (grown > QLM_RESCFG_LIMIT) return QlmRescfgStatus::no_room;
  void* bytes_grown = realloc(record_, grown);
  // A failed realloc leaves the old block in place, so record_ stays valid and owned.
  if (bytes_grown == nullptr) return QlmRescfgStatus::no_memory;
  // The new tail is zeroed so the record looks as calloc would have left it.
  memset(static_cast<uint8_t*>(bytes_grown) + size_, 0, grown - size_);
  record_ = static_cast<qlm_resource_config_record*>(bytes_grown);
  size_ = grown;
  return QlmRescfgStatus::ok;
}

QlmRescfgStatus QlmRescfg::append_nodes(QlmNodeList list, std::span<const std::string> names) {
  if (record_ == nullptr || (appended_ & bit_of(list)) != 0) return QlmRescfgStatus::invalid;
  if (names.size() > QLM_RESCFG_NODE_LIMIT) return QlmRescfgStatus::too_many;
  // The list's bytes, counted up to one past the bound.
  size_t total = 0;
  for (const std::string& name : names) {
    if (name.find('\0') != std::string::npos) return QlmRescfgStatus::invalid;
    const size_t entry = QLM_NODE_ENTRY_HEAD + name.size() + 1;
    // Saturates at one past the limit instead of wrapping, so a long list cannot overflow total
    // and slip past the check below.
    total = entry > QLM_RESCFG_LIMIT - total ? QLM_RESCFG_LIMIT + 1 : total + entry;
  }
  if (total > QLM_RESCFG_LIMIT) return QlmRescfgStatus::no_room;
  if (const QlmRescfgStatus status = make_room(total); status != QlmRescfgStatus::ok) return status;

  const size_t used = record_->variable_in_use;
  uint8_t* at = variable_area(record_) + used;
  for (const std::string& name : names) {
    // Cannot truncate: total, and so each entry, is at most QLM_RESCFG_LIMIT.
    const uint32_t length = static_cast<uint32_t>(QLM_NODE_ENTRY_HEAD + name.size() + 1);
    memcpy(at, &length, sizeof length);
    memcpy(at + QLM_NODE_ENTRY_HEAD, name.data(), name.size());
    at[QLM_NODE_ENTRY_HEAD + name.size()] = '\0';
    at += length;
  }
  if (!names.empty()) {
    // Taken only after make_room, since realloc may have moved the record.
    const NodeFields fields = fields_of(record_, list);
    fields.offset = static_cast<uint32_t>(used);
    fields.count = static_cast<uint8_t>(names.size());
    record_->variable_in_use = static_cast<uint32_t>(used + total);
  }
  // Marked even for an empty list, so a second append of it is refused.
  appended_ |= bit_of(list);
  return QlmRescfgStatus::ok;
}

QlmRescfgStatus QlmRescfg::append_script(QlmScript script, std::string_view text) {
  if (record_ == nullptr || (appended_ & bit_of(script)) != 0) return QlmRescfgStatus::invalid;
  if (text.find('\0') != std::string_view::npos) return QlmRescfgStatus::invalid;
  // Text plus its NUL would pass the limit; make_room still checks the record's total size.
  if (text.size() >= QLM_RESCFG_LIMIT) return QlmRescfgStatus::no_room;
  const size_t total = text.size() + 1;
  if (const QlmRescfgStatus status = make_room(total); status != QlmRescfgStatus::ok) return status;

  const size_t used = record_->variable_in_use;
  uint8_t* at = variable_area(record_) + used;
  memcpy(at, text.data(), text.size());
  at[text.size()] = '\0';
  offset_of(record_, script) = static_cast<uint32_t>(used);
  record_->variable_in_use = static_cast<uint32_t>(used + total);
  appended_ |= bit_of(script);
  return QlmRescfgStatus::ok;
}

size_t qlm_rescfg_claimed_size(const qlm_resource_config_record* record) {
  // Claims past the limit are refused, which also keeps the sum below from overflowing.
  if (record == nullptr || record->variable_in_use > QLM_RESCFG_LIMIT - QLM_RESCFG_VARIABLE_AREA) return 0;
  return QLM_RESCFG_VARIABLE_AREA + record->variable_in_use;
}

QlmRescfgStatus qlm_rescfg_read_nodes(const qlm_resource_config_record* record, size_t size, QlmNodeList list,
                                      std::vector<std::string>& out) {
  out.clear();
  size_t in_use;
  if (!bytes_in_use(record, size, in_use)) return QlmRescfgStatus::malformed;
  // The cast only reuses fields_of; the fields are read, never written.
  const NodeFields fields = fields_of(const_cast<qlm_resource_config_record*>(record), list);
  const uint8_t* area = variable_area(record);
  size_t at = fields.offset;
  for (size_t i = 0; i < fields.count; ++i) {
    uint32_t length;
    // Any break leaves out shorter than the count, which the check below turns into malformed.
    if (at > in_use || in_use - at < sizeof length) break;
    memcpy(&length, area + at, sizeof length);
    // An entry must hold its head and at least the NUL, and end within the bytes in use.
    if (length < QLM_NODE_ENTRY_HEAD + 1 || length > in_use - at) break;
    const char* name = reinterpret_cast<const char*>(area + at + QLM_NODE_ENTRY_HEAD);
    const void* nul = memchr(name, '\0', length - QLM_NODE_ENTRY_HEAD);
    if (nul == nullptr) break;
    out.emplace_back(name, static_cast<const char*>(nul));
    at += length;
  }
  // Only a walk that read every counted entry is kept; a partial list is cleared.
  if (out.size() == fields.count) return QlmRescfgStatus::ok;
  out.clear();
  return QlmRescfgStatus::malformed;
}

QlmRescfgStatus qlm_rescfg_read_script(const qlm_resource_config_record* record, size_t size, QlmScript script,
                                       std::string& out) {
  out.clear();
  size_t in_use;
  if (!bytes_in_use(record, size, in_use)) return QlmRescfgStatus::malformed;
  const size_t offset = offset_of(const_cast<qlm_resource_config_record*>(record), script);
  if (offset > in_use) return QlmRescfgStatus::malformed;
  const char* text = reinterpret_cast<const char*>(variable_area(record) + offset);
  // An offset at the very end of the bytes in use has no bytes to scan and reads as an empty
  // script.
  if (offset == in_use) return QlmRescfgStatus::ok;
  const void* nul = memchr(text, '\0', in_use - offset);
  if (nul == nullptr) return QlmRescfgStatus::malformed;
  out.assign(text, static_cast<const char*>(nul));
  return QlmRescfgStatus::ok;
}
