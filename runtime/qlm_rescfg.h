// A cluster resource's configuration record (platform/qlmsdk.h): built for a
// change by the input readers, and read back from what the SDK returned.
//
// A change's record starts as one system page, zero-filled, and grows by the
// whole pages an item needs, up to QLM_RESCFG_LIMIT. An item (a node list,
// whole, or a script) goes in whole or not at all: every check is made
// before the record grows or a byte is written. Reads never pass the bytes
// the record's fields claim (the fixed part and the variable area in use),
// nor the size the caller knows the record to have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qlmsdk.h"

// The most a change's record grows to, whole pages included.
constexpr size_t QLM_RESCFG_LIMIT = size_t{1} << 20;
// The most names a node list holds (its count is 8-bit).
constexpr size_t QLM_RESCFG_NODE_LIMIT = 255;

enum class QlmRescfgStatus {
  ok,
  no_room,    // the record would grow past QLM_RESCFG_LIMIT
  too_many,   // more than QLM_RESCFG_NODE_LIMIT names
  invalid,    // a text holding a NUL, an item already appended, or no record
  no_memory,  // the record could not grow (it is still valid and owned)
  malformed,  // a record whose item cannot be read within its bytes in use
};

enum class QlmNodeList { preferred, unassigned };
enum class QlmScript { load, unload, monitor };

// A change's record. Owns its memory with malloc/realloc/free, the SDK's
// convention for records.
class QlmRescfg {
 public:
  // page: the system page size (a multiple of 8, at least 4096).
  explicit QlmRescfg(size_t page) : page_(page) {}
  ~QlmRescfg() { reset(); }
  QlmRescfg(const QlmRescfg&) = delete;
  QlmRescfg& operator=(const QlmRescfg&) = delete;

  // The first page, zero-filled; false when memory ran out. A record
  // already allocated is released first.
  bool allocate();
  // Null before allocate() and after reset().
  qlm_resource_config_record* get() const { return record_; }
  // Bytes allocated.
  size_t size() const { return size_; }
  // Free bytes of the variable area.
  size_t room() const;

  // Append a whole node list at the end of the bytes in use: its count and
  // offset are set (an empty list writes nothing, and leaves both 0). Each
  // list and each script goes in once.
  QlmRescfgStatus append_nodes(QlmNodeList list, std::span<const std::string> names);
  // Append one script, text and NUL, and set its offset; the caller sets
  // the flags.
  QlmRescfgStatus append_script(QlmScript script, std::string_view text);
  // On any status but ok the bytes in use, the counts and the offsets are as
  // before; a record grown in place may keep its larger size (its new bytes
  // zero).

  // Release the record.
  void reset();

 private:
  // Makes room for `bytes` more in the variable area, by whole pages.
  QlmRescfgStatus make_room(size_t bytes);

  size_t page_;
  qlm_resource_config_record* record_ = nullptr;
  size_t size_ = 0;
  unsigned appended_ = 0;  // one bit per node list and script already in
};

// The bytes of a record the SDK returned that its fields claim: the fixed
// part and the variable area in use; 0 when that passes QLM_RESCFG_LIMIT.
size_t qlm_rescfg_claimed_size(const qlm_resource_config_record* record);

// Read an item back from a record of `size` bytes, whose fixed part and
// bytes in use must lie inside `size`. A node list is stepped through entry
// by entry, as many as its count; each name ends at its NUL, which must lie
// inside its entry. A script is its text from its offset up to its NUL; an
// offset equal to the bytes in use is an empty script. Whether a script was
// set at all is told by the record's flags, which are the caller's to read.
// On any status but ok `out` holds nothing.
QlmRescfgStatus qlm_rescfg_read_nodes(const qlm_resource_config_record* record, size_t size, QlmNodeList list,
                                      std::vector<std::string>& out);
QlmRescfgStatus qlm_rescfg_read_script(const qlm_resource_config_record* record, size_t size, QlmScript script,
                                       std::string& out);
