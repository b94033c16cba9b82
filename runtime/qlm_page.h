// The lists of the cluster configuration page (platform/qlmsdk.h): the
// notification e-mails, the resource priorities and the RME groups, written
// into a page of a known size by the change readers and read back from the
// SDK's pages. Nothing here reads or writes outside the page: a list that
// does not fit is refused whole before a byte is written, and a walk stops
// with an error at the first entry that is too short or runs past the bytes
// in use or the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/qlmsdk.h"

enum class QlmPageList { emails, priorities, rme_groups };

enum class QlmPageStatus {
  ok,
  no_room,    // the list would pass the end of the page
  too_many,   // more than 255 entries
  invalid,    // a text holding a NUL, a list already on the page, or the wrong kind of list
  malformed,  // a page whose list cannot be walked within its bytes
};

// An RME group entry: a resource and its QLM_RME_GROUP_* bits.
struct QlmRmeGroup {
  std::string name;
  uint8_t groups = 0;
  bool operator==(const QlmRmeGroup&) const = default;
};

// The most entries a list can hold (its count is 8-bit).
constexpr size_t QLM_PAGE_LIST_LIMIT = 255;

// Append a whole list (e-mails or priorities; RME groups) at the end of the
// variable area in use, record its offset and count and add its bytes to
// the bytes in use. An empty list writes nothing. `page_size` is the size of
// the whole page, the fixed part included. On any status but ok the page is
// left as it was.
QlmPageStatus qlm_page_append_texts(qlm_cluster_config_page* page, size_t page_size, QlmPageList list,
                                    std::span<const std::string> texts);
QlmPageStatus qlm_page_append_rme_groups(qlm_cluster_config_page* page, size_t page_size,
                                         std::span<const QlmRmeGroup> groups);

// Read a list back, within the bytes in use and the page. A text ends at its
// NUL or at the end of its entry, whichever comes first. On any status but
// ok `out` holds nothing.
QlmPageStatus qlm_page_read_texts(const qlm_cluster_config_page* page, size_t page_size, QlmPageList list,
                                  std::vector<std::string>& out);
QlmPageStatus qlm_page_read_rme_groups(const qlm_cluster_config_page* page, size_t page_size,
                                       std::vector<QlmRmeGroup>& out);
