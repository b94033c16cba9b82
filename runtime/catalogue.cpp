// The error catalogue: every kind of failure has a row {index, tag, message}
// (listed in catalogue_rows.h). The tag is answered as `errorID` (clients pick
// a localised text by it); the message's "%s" is filled by the answer's
// `args`. Indices run 0 to 467 with no row 466; a terminating row {468}
// closes the table.
#include "catalogue.h"

#include <iterator>
#include <string_view>

#include "log.h"

#define VRA_CATALOGUE_ROW(index, name, tag, message) {index, tag, message},
const ErrorTagRow errorTagMap[] = {
    VRA_CATALOGUE_ROWS(VRA_CATALOGUE_ROW)
    {468, nullptr, nullptr},
};
#undef VRA_CATALOGUE_ROW
static_assert(std::size(errorTagMap) == 468);

namespace {

// Whether a row's name is its tag without "@@", with '_' for '-'.
constexpr bool name_follows_tag(std::string_view name, std::string_view tag) {
  if (tag.starts_with("@@")) tag.remove_prefix(2);
  if (name.size() != tag.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] != (tag[i] == '-' ? '_' : tag[i])) return false;
  return true;
}

// The rows whose tag another row carries too, named by what they are about.
constexpr bool shares_its_tag(int32_t index) { return index == 193 || index == 198 || index == 199 || index == 401; }

#define VRA_CATALOGUE_CHECK(index, name, tag, message) \
  static_assert(name_follows_tag(#name, tag) || shares_its_tag(index), "row " #index " is named apart from its tag");
VRA_CATALOGUE_ROWS(VRA_CATALOGUE_CHECK)
#undef VRA_CATALOGUE_CHECK

}  // namespace

const ErrorTagRow* find_error_row(int32_t id) {
  if (id < 1 || id > 467) return nullptr;
  const ErrorTagRow& row = errorTagMap[id <= 465 ? id : id - 1];
  return row.index == id ? &row : nullptr;
}

const char* get_err_tag_from_index(int32_t id) {
  VRA_LOG_ERROR("get_err_tag_from_index: error id: %d", id);
  const ErrorTagRow* row = find_error_row(id);
  return row ? row->tag : nullptr;
}
