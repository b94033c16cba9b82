// A resource configuration record's items, read from any record: nothing
// outside the record is read (the record is exactly the input, so ASan sees
// a read past it), reading within the claimed bytes gives what reading within
// the whole record gives, and appending what was read to a fresh change's
// record grows it by whole pages to just the size needed and reads back the
// same items. The flags' low bits choose the fresh record's page size.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "qlm_rescfg.h"

namespace {

constexpr QlmNodeList LISTS[] = {QlmNodeList::preferred, QlmNodeList::unassigned};
constexpr QlmScript SCRIPTS[] = {QlmScript::load, QlmScript::unload, QlmScript::monitor};

struct Items {
  std::vector<std::string> lists[2];
  std::string scripts[3];
  bool ok[5] = {};
  bool operator==(const Items& other) const {
    return std::equal(std::begin(lists), std::end(lists), std::begin(other.lists)) &&
           std::equal(std::begin(scripts), std::end(scripts), std::begin(other.scripts)) &&
           std::equal(std::begin(ok), std::end(ok), std::begin(other.ok));
  }
};

Items read_items(const qlm_resource_config_record* record, size_t size) {
  Items items;
  for (int i = 0; i < 2; ++i) {
    items.ok[i] = qlm_rescfg_read_nodes(record, size, LISTS[i], items.lists[i]) == QlmRescfgStatus::ok;
    FUZZ_CHECK(items.ok[i] || items.lists[i].empty());
  }
  for (int i = 0; i < 3; ++i) {
    items.ok[2 + i] = qlm_rescfg_read_script(record, size, SCRIPTS[i], items.scripts[i]) == QlmRescfgStatus::ok;
    FUZZ_CHECK(items.ok[2 + i] || items.scripts[i].empty());
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(std::max(size, QLM_RESCFG_VARIABLE_AREA));
  if (size > 0) memcpy(bytes.data(), data, size);
  const auto* record = reinterpret_cast<const qlm_resource_config_record*>(bytes.data());

  const Items items = read_items(record, bytes.size());
  const size_t in_use_end = QLM_RESCFG_VARIABLE_AREA + size_t{record->variable_in_use};
  const size_t claimed = qlm_rescfg_claimed_size(record);
  if (in_use_end > bytes.size()) {
    for (bool ok : items.ok) FUZZ_CHECK(!ok);  // bytes in use past the record
  } else if (claimed != 0) {
    FUZZ_CHECK(claimed == in_use_end);
    FUZZ_CHECK(read_items(record, claimed) == items);
  }

  // The bytes the items take in a fresh record: a name + 5, a script + 1.
  size_t needed = 0;
  for (const auto& list : items.lists) {
    for (const std::string& name : list) needed += QLM_NODE_ENTRY_HEAD + name.size() + 1;
  }
  for (const std::string& text : items.scripts) needed += text.size() + 1;
  if (QLM_RESCFG_VARIABLE_AREA + needed > QLM_RESCFG_LIMIT) return 0;  // five items from one huge input

  const size_t page = size_t{4096} << (bytes[0] & 3);
  QlmRescfg fresh(page);
  FUZZ_CHECK(fresh.allocate());
  for (int i = 0; i < 2; ++i) FUZZ_CHECK(fresh.append_nodes(LISTS[i], items.lists[i]) == QlmRescfgStatus::ok);
  for (int i = 0; i < 3; ++i) FUZZ_CHECK(fresh.append_script(SCRIPTS[i], items.scripts[i]) == QlmRescfgStatus::ok);
  FUZZ_CHECK(fresh.get()->variable_in_use == needed);
  const size_t pages = std::max<size_t>(1, (QLM_RESCFG_VARIABLE_AREA + needed + page - 1) / page);
  FUZZ_CHECK(fresh.size() == pages * page);
  FUZZ_CHECK(fresh.room() == fresh.size() - QLM_RESCFG_VARIABLE_AREA - needed);
  FUZZ_CHECK(qlm_rescfg_claimed_size(fresh.get()) == QLM_RESCFG_VARIABLE_AREA + needed);

  Items again = read_items(fresh.get(), qlm_rescfg_claimed_size(fresh.get()));
  for (bool& ok : again.ok) FUZZ_CHECK(ok);
  std::copy(std::begin(items.ok), std::end(items.ok), std::begin(again.ok));
  FUZZ_CHECK(again == items);
  return 0;
}
