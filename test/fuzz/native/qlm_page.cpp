// The lists of a cluster configuration page, read from any page: nothing
// outside the page is read (the page is exactly the input, so ASan sees a
// read past it), every text read back fits its page, and writing what was
// read into a fresh page reads back the same lists.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "qlm_page.h"

namespace {

std::vector<uint8_t> page_of(const uint8_t* data, size_t size) {
  std::vector<uint8_t> page(std::max(size, QLM_PAGE_VARIABLE_AREA));
  if (size > 0) memcpy(page.data(), data, size);
  return page;
}

qlm_cluster_config_page* as_page(std::vector<uint8_t>& bytes) {
  return reinterpret_cast<qlm_cluster_config_page*>(bytes.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = page_of(data, size);
  const qlm_cluster_config_page* page = as_page(bytes);
  std::vector<std::string> emails, priorities;
  std::vector<QlmRmeGroup> groups;
  const bool emails_ok = qlm_page_read_texts(page, bytes.size(), QlmPageList::emails, emails) == QlmPageStatus::ok;
  const bool priorities_ok =
      qlm_page_read_texts(page, bytes.size(), QlmPageList::priorities, priorities) == QlmPageStatus::ok;
  const bool groups_ok = qlm_page_read_rme_groups(page, bytes.size(), groups) == QlmPageStatus::ok;
  FUZZ_CHECK(emails_ok || emails.empty());
  FUZZ_CHECK(priorities_ok || priorities.empty());
  FUZZ_CHECK(groups_ok || groups.empty());

  // A fresh page with exactly the room the lists read back take.
  size_t room = 0;
  for (const std::string& text : emails) room += text.size() + 3;
  for (const std::string& text : priorities) room += text.size() + 3;
  for (const QlmRmeGroup& group : groups) room += group.name.size() + 4;
  if (room > UINT16_MAX) return 0;  // three lists overlapping one large page
  for (const std::string& text : emails) FUZZ_CHECK(text.size() < bytes.size());
  for (const std::string& text : priorities) FUZZ_CHECK(text.size() < bytes.size());
  for (const QlmRmeGroup& group : groups) FUZZ_CHECK(group.name.size() < bytes.size());

  std::vector<uint8_t> fresh(QLM_PAGE_VARIABLE_AREA + room);
  qlm_cluster_config_page* out = as_page(fresh);
  FUZZ_CHECK(qlm_page_append_texts(out, fresh.size(), QlmPageList::emails, emails) == QlmPageStatus::ok);
  FUZZ_CHECK(qlm_page_append_rme_groups(out, fresh.size(), groups) == QlmPageStatus::ok);
  FUZZ_CHECK(qlm_page_append_texts(out, fresh.size(), QlmPageList::priorities, priorities) == QlmPageStatus::ok);
  FUZZ_CHECK(out->variable_in_use == room);

  std::vector<std::string> emails_again, priorities_again;
  std::vector<QlmRmeGroup> groups_again;
  FUZZ_CHECK(qlm_page_read_texts(out, fresh.size(), QlmPageList::emails, emails_again) == QlmPageStatus::ok);
  FUZZ_CHECK(qlm_page_read_texts(out, fresh.size(), QlmPageList::priorities, priorities_again) == QlmPageStatus::ok);
  FUZZ_CHECK(qlm_page_read_rme_groups(out, fresh.size(), groups_again) == QlmPageStatus::ok);
  FUZZ_CHECK(emails_again == emails && priorities_again == priorities && groups_again == groups);
  return 0;
}
