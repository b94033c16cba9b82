/*
 * Writes and reads the length-prefixed lists in a cluster configuration page's variable area. Both
 * directions find a list's count and offset through fields_of, and share one entry layout: a
 * 16-bit length counting the whole entry, a head (holding a group byte for RME groups), the text
 * and a NUL. append_list checks every entry before writing any and sets offset, count and bytes in
 * use last. walk_list checks each entry against the smaller of the bytes in use and the page
 * before the readers turn it into a string.
 */
#include "qlm_page.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// A list's count and offset fields in the fixed part of the page.
struct ListFields {
  uint8_t& count;
  uint16_t& offset;
};

// The rme_groups case breaks out so that the final return also answers any value outside the three
// named ones.
ListFields fields_of(qlm_cluster_config_page* page, QlmPageList list) {
  switch (list) {
    case QlmPageList::emails: return {page->email_count, page->email_offset};
    case QlmPageList::priorities: return {page->priority_count, page->priority_offset};
    case QlmPageList::rme_groups: break;
  }
  return {page->rme_group_count, page->rme_group_offset};
}

// Bytes before an entry's text: the length, and for an RME group entry the
// group bits.
size_t head_of(QlmPageList list) {
  return list == QlmPageList::rme_groups ? QLM_RME_GROUP_ENTRY_HEAD : QLM_TEXT_ENTRY_HEAD;
}

uint8_t* variable_area(qlm_cluster_config_page* page) {
  return reinterpret_cast<uint8_t*>(page) + QLM_PAGE_VARIABLE_AREA;
}

// Entry i of a list being appended: its text and (for RME groups) its bits.
template <class TextAt, class GroupsAt>
QlmPageStatus append_list(qlm_cluster_config_page* page, size_t page_size, QlmPageList list, size_t entries,
                          TextAt text_at, GroupsAt groups_at) {
  // Every check runs before the first write, which is what leaves the page as it was on failure.
  if (page_size < QLM_PAGE_VARIABLE_AREA) return QlmPageStatus::malformed;
  const ListFields fields = fields_of(page, list);
  // A list is written once only: a nonzero count is refused even when the new list is empty,
  // because this test comes before the empty case.
  if (fields.count != 0) return QlmPageStatus::invalid;
  if (entries > QLM_PAGE_LIST_LIMIT) return QlmPageStatus::too_many;
  if (entries == 0) return QlmPageStatus::ok;
  const size_t area = page_size - QLM_PAGE_VARIABLE_AREA;
  const size_t used = page->variable_in_use;
  // Besides catching a damaged page, this keeps area - used below from wrapping.
  if (used > area) return QlmPageStatus::malformed;
  // The offset field is 16-bit: a list starting further on cannot be named.
  if (used > UINT16_MAX) return QlmPageStatus::no_room;
  const size_t head = head_of(list);
  size_t total = 0;
  // First pass, sizes only; total never exceeds area - used, so the test cannot wrap. Example:
  // with 10 bytes left, "abc" needs QLM_TEXT_ENTRY_HEAD + 4 bytes.
  for (size_t i = 0; i < entries; ++i) {
    const std::string_view text = text_at(i);
    if (text.find('\0') != std::string_view::npos) return QlmPageStatus::invalid;
    const size_t length = head + text.size() + 1;
    if (length > UINT16_MAX || length > area - used - total) return QlmPageStatus::no_room;
    total += length;
  }
  // Second pass writes; the length goes in with memcpy since an entry may start at an odd offset.
  uint8_t* at = variable_area(page) + used;
  for (size_t i = 0; i < entries; ++i) {
    const std::string_view text = text_at(i);
    const uint16_t length = static_cast<uint16_t>(head + text.size() + 1);
    memcpy(at, &length, sizeof length);
    if (list == QlmPageList::rme_groups) at[QLM_TEXT_ENTRY_HEAD] = groups_at(i);
    memcpy(at + head, text.data(), text.size());
    at[head + text.size()] = '\0';
    at += length;
  }
  // The offset counts from the variable area and fits 16 bits by the earlier check; the count fits
  // 8 bits since entries is at most 255.
  fields.offset = static_cast<uint16_t>(used);
  fields.count = static_cast<uint8_t>(entries);
  page->variable_in_use = static_cast<uint32_t>(used + total);
  return QlmPageStatus::ok;
}

// Walks a list within the bytes in use and the page, handing each entry's
// first byte and length (at least the head and a text byte) to `take`.
template <class Take>
QlmPageStatus walk_list(const qlm_cluster_config_page* page, size_t page_size, QlmPageList list, Take take) {
  if (page_size < QLM_PAGE_VARIABLE_AREA) return QlmPageStatus::malformed;
  const ListFields fields = fields_of(const_cast<qlm_cluster_config_page*>(page), list);
  // Taking the smaller bound means an oversized bytes-in-use field cannot lead the walk past the
  // page.
  const size_t limit = std::min<size_t>(page->variable_in_use, page_size - QLM_PAGE_VARIABLE_AREA);
  const uint8_t* area = variable_area(const_cast<qlm_cluster_config_page*>(page));
  const size_t head = head_of(list);
  size_t at = fields.offset;
  for (size_t i = 0; i < fields.count; ++i) {
    // at > limit is tested first so limit - at cannot wrap. An empty list's offset is never
    // checked, since the loop does not run.
    if (at > limit || limit - at < sizeof(uint16_t)) return QlmPageStatus::malformed;
    uint16_t length;
    memcpy(&length, area + at, sizeof length);
    // A length of 0 would loop in place; under head + 1 the entry holds no text byte.
    if (length < head + 1 || length > limit - at) return QlmPageStatus::malformed;
    take(area + at, length);
    at += length;
  }
  return QlmPageStatus::ok;
}

// An entry's text: up to its NUL, within the entry.
std::string text_of(const uint8_t* entry, size_t head, size_t length) {
  const char* text = reinterpret_cast<const char*>(entry + head);
  // A text without its NUL ends at its entry's end instead of running into the next entry.
  return std::string(text, strnlen(text, length - head));
}

}  // namespace

QlmPageStatus qlm_page_append_texts(qlm_cluster_config_page* page, size_t page_size, QlmPageList list,
                                    std::span<const std::string> texts) {
  // Only qlm_page_append_rme_groups supplies group bits, so the zero-returning groups_at here is
  // never called.
  if (list == QlmPageList::rme_groups) return QlmPageStatus::invalid;
  return append_list(
      page, page_size, list, texts.size(), [&](size_t i) { return std::string_view(texts[i]); },
      [](size_t) { return uint8_t{0}; });
}

QlmPageStatus qlm_page_append_rme_groups(qlm_cluster_config_page* page, size_t page_size,
                                         std::span<const QlmRmeGroup> groups) {
  return append_list(
      page, page_size, QlmPageList::rme_groups, groups.size(),
      [&](size_t i) { return std::string_view(groups[i].name); }, [&](size_t i) { return groups[i].groups; });
}

QlmPageStatus qlm_page_read_texts(const qlm_cluster_config_page* page, size_t page_size, QlmPageList list,
                                  std::vector<std::string>& out) {
  out.clear();
  if (list == QlmPageList::rme_groups) return QlmPageStatus::invalid;
  const QlmPageStatus status = walk_list(page, page_size, list, [&](const uint8_t* entry, size_t length) {
    out.push_back(text_of(entry, QLM_TEXT_ENTRY_HEAD, length));
  });
  // An error can come after some entries were pushed, so the partial list is dropped.
  if (status != QlmPageStatus::ok) out.clear();
  return status;
}

QlmPageStatus qlm_page_read_rme_groups(const qlm_cluster_config_page* page, size_t page_size,
                                       std::vector<QlmRmeGroup>& out) {
  out.clear();
  const QlmPageStatus status =
      walk_list(page, page_size, QlmPageList::rme_groups, [&](const uint8_t* entry, size_t length) {
        // The group byte is read from QLM_TEXT_ENTRY_HEAD, where append_list writes it.
        out.push_back({text_of(entry, QLM_RME_GROUP_ENTRY_HEAD, length), entry[QLM_TEXT_ENTRY_HEAD]});
      });
  if (status != QlmPageStatus::ok) out.clear();
  return status;
}
