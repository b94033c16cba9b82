// The cluster configuration page: its layout against the documented offsets
// (literals here), and its lists written and read back within the page.
#include "qlm_page.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Compares a field's offsetof with the literal, both as size_t, and names the type and field in
// the failure message.
#define AT(type, field, offset) EXPECT_EQ(offsetof(type, field), size_t{offset}) << #type "." #field

namespace {

TEST(QlmRecords, BasicConfiguration) {
  // Any change of padding or field width moves these offsets or the size, and the record would no
  // longer match the documented layout.
  EXPECT_EQ(sizeof(qlm_basic_config_record), 532u);
  AT(qlm_basic_config_record, name, 0);
  AT(qlm_basic_config_record, master_node_name, 258);
  AT(qlm_basic_config_record, master_address, 516);
  AT(qlm_basic_config_record, member_nodes, 520);
  AT(qlm_basic_config_record, nodes_joined, 521);
  AT(qlm_basic_config_record, resources_count, 522);
  AT(qlm_basic_config_record, epoch, 524);
  AT(qlm_basic_config_record, state, 528);
}

// One-byte fields sit back to back at 274 to 277, so no padding may come between them; the fixed
// part ends at 304, where the variable area starts.
TEST(QlmRecords, ConfigurationPage) {
  EXPECT_EQ(sizeof(qlm_cluster_config_page), 304u);
  AT(qlm_cluster_config_page, name, 0);
  AT(qlm_cluster_config_page, address, 260);
  AT(qlm_cluster_config_page, port, 264);
  AT(qlm_cluster_config_page, email_count, 266);
  AT(qlm_cluster_config_page, email_offset, 268);
  AT(qlm_cluster_config_page, messages_type, 270);
  AT(qlm_cluster_config_page, xml_messages, 271);
  AT(qlm_cluster_config_page, quorum_timeout, 272);
  AT(qlm_cluster_config_page, quorum_members, 274);
  AT(qlm_cluster_config_page, member_nodes, 275);
  AT(qlm_cluster_config_page, nodes_joined, 276);
  AT(qlm_cluster_config_page, max_slots, 277);
  AT(qlm_cluster_config_page, priority_count, 280);
  AT(qlm_cluster_config_page, priority_offset, 282);
  AT(qlm_cluster_config_page, heartbeat, 284);
  AT(qlm_cluster_config_page, tolerance, 286);
  AT(qlm_cluster_config_page, master_watchdog, 288);
  AT(qlm_cluster_config_page, slave_watchdog, 290);
  AT(qlm_cluster_config_page, max_retransmits, 292);
  AT(qlm_cluster_config_page, rme_group_count, 294);
  AT(qlm_cluster_config_page, rme_group_offset, 296);
  AT(qlm_cluster_config_page, variable_in_use, 300);
}

// A zero-filled page of `size` bytes (the fixed part included).
struct Page {
  // Zero bytes give zero counts, offsets and variable_in_use, the state of a page with no lists.
  explicit Page(size_t size) : bytes(size, 0) {}
  qlm_cluster_config_page* get() { return reinterpret_cast<qlm_cluster_config_page*>(bytes.data()); }
  size_t size() const { return bytes.size(); }
  std::vector<uint8_t> bytes;
};

// EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning void;
// on a failed read the caller still gets whatever out holds.
std::vector<std::string> texts(const Page& page, QlmPageList list) {
  std::vector<std::string> out;
  EXPECT_EQ(qlm_page_read_texts(reinterpret_cast<const qlm_cluster_config_page*>(page.bytes.data()), page.size(),
                                list, out),
            QlmPageStatus::ok);
  return out;
}

TEST(QlmPage, ListsFollowEachOtherAndReadBack) {
  Page page(4096);
  const std::vector<std::string> emails{"ab", "ops@example.com"};
  const std::vector<std::string> priorities{"POOL_A", "POOL_B", "WEB"};
  // A | C is stored as the single bits byte 0x5 checked below.
  const std::vector<QlmRmeGroup> groups{{"R", QLM_RME_GROUP_A | QLM_RME_GROUP_C}, {"POOL_B", 0xF}};
  // The lists go in as e-mails, RME groups, priorities, so each takes the next free bytes: e-mails
  // 0 to 23, groups 23 to 38, priorities 38 to 62.
  ASSERT_EQ(qlm_page_append_texts(page.get(), page.size(), QlmPageList::emails, emails), QlmPageStatus::ok);
  ASSERT_EQ(qlm_page_append_rme_groups(page.get(), page.size(), groups), QlmPageStatus::ok);
  ASSERT_EQ(qlm_page_append_texts(page.get(), page.size(), QlmPageList::priorities, priorities), QlmPageStatus::ok);

  // Entries as bytes: length (text + 3, or name + 4), [group bits,] text, NUL.
  const std::vector<uint8_t> first_email{5, 0, 'a', 'b', 0};
  // Byte 304 is offset 0 of the variable area: length 5 stored low byte first (2 length bytes, 2
  // text bytes and the NUL), then "ab" and its NUL.
  EXPECT_EQ(std::vector<uint8_t>(page.bytes.begin() + 304, page.bytes.begin() + 309), first_email);
  const std::vector<uint8_t> first_group{5, 0, 0x5, 'R', 0};
  // The first group sits after the 23 bytes of e-mails: length 5 (2 length bytes, the bits byte,
  // "R" and the NUL), bits 0x5, then the name.
  EXPECT_EQ(std::vector<uint8_t>(page.bytes.begin() + 304 + 23, page.bytes.begin() + 304 + 28), first_group);

  // Each list's offset is the bytes in use when its first entry went in.
  EXPECT_EQ(page.get()->email_count, 2);
  EXPECT_EQ(page.get()->email_offset, 0);
  EXPECT_EQ(page.get()->rme_group_count, 2);
  EXPECT_EQ(page.get()->rme_group_offset, 5 + 18);
  EXPECT_EQ(page.get()->priority_count, 3);
  // The 23 bytes of e-mails plus the groups "R" (1 + 4) and "POOL_B" (6 + 4).
  EXPECT_EQ(page.get()->priority_offset, 23 + 5 + 10);
  // The priorities add 6 + 3, 6 + 3 and 3 + 3 to the 38 bytes before them, 62 in all.
  EXPECT_EQ(page.get()->variable_in_use, 38u + 9 + 9 + 6);

  EXPECT_EQ(texts(page, QlmPageList::emails), emails);
  EXPECT_EQ(texts(page, QlmPageList::priorities), priorities);
  std::vector<QlmRmeGroup> read;
  EXPECT_EQ(qlm_page_read_rme_groups(page.get(), page.size(), read), QlmPageStatus::ok);
  EXPECT_EQ(read, groups);
}

// A list refused leaves every byte of the page as it was.
TEST(QlmPage, RefusedListsWriteNothing) {
  const std::string twelve(12, 'n');  // an RME entry of 16 bytes, a text entry of 15
  struct Case {
    const char* what;
    size_t page_size;
    size_t in_use;  // bytes already in use before the list
    QlmPageList list;
    std::vector<std::string> entries;
    QlmPageStatus expected;
  };
  // twelve plus "x" is 13 characters, 16 bytes with length and NUL, exactly the area after the
  // fixed part, and "xy" makes 17; with 5 bytes in use, twelve takes bytes 5 to 20; in the
  // second-entry case the 4-byte "a" entry alone would fit, yet the whole list is refused; 256
  // one-letter entries need only 1024 bytes, so too_many comes from the count alone.
  const std::vector<Case> cases{
      {"text entry ending at the page end", 304 + 16, 0, QlmPageList::emails, {twelve + "x"}, QlmPageStatus::ok},
      {"text entry one byte past it", 304 + 16, 0, QlmPageList::emails, {twelve + "xy"}, QlmPageStatus::no_room},
      {"after bytes in use, exactly fitting", 304 + 20, 5, QlmPageList::priorities, {twelve}, QlmPageStatus::ok},
      {"after bytes in use, one past", 304 + 20, 5, QlmPageList::priorities, {twelve + "x"}, QlmPageStatus::no_room},
      {"RME entry ending at the page end", 304 + 16, 0, QlmPageList::rme_groups, {twelve}, QlmPageStatus::ok},
      {"RME entry one byte past it", 304 + 16, 0, QlmPageList::rme_groups, {twelve + "x"}, QlmPageStatus::no_room},
      {"second entry passing the end", 304 + 16, 0, QlmPageList::emails, {"a", twelve}, QlmPageStatus::no_room},
      {"255 entries", 4096, 0, QlmPageList::priorities, std::vector<std::string>(255, "x"), QlmPageStatus::ok},
      {"256 entries", 4096, 0, QlmPageList::priorities, std::vector<std::string>(256, "x"), QlmPageStatus::too_many},
      {"text holding a NUL", 4096, 0, QlmPageList::emails, {std::string("a\0b", 3)}, QlmPageStatus::invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page(c.page_size);
    // Only the counter is set and the in-use bytes stay zero; the fit cases show appended entries
    // start after this many bytes.
    page.get()->variable_in_use = static_cast<uint32_t>(c.in_use);
    // The whole page is kept, fixed part included, so a refusal that changed a count or offset
    // would show as well.
    const std::vector<uint8_t> before = page.bytes;
    QlmPageStatus status;
    if (c.list == QlmPageList::rme_groups) {
      std::vector<QlmRmeGroup> groups;
      for (const std::string& name : c.entries) groups.push_back({name, QLM_RME_GROUP_B});
      status = qlm_page_append_rme_groups(page.get(), page.size(), groups);
    } else {
      status = qlm_page_append_texts(page.get(), page.size(), c.list, c.entries);
    }
    EXPECT_EQ(status, c.expected);
    // Appended RME groups are not read back here; only text lists are.
    if (status != QlmPageStatus::ok) {
      EXPECT_EQ(page.bytes, before);
    } else if (c.list != QlmPageList::rme_groups) {
      EXPECT_EQ(texts(page, c.list), c.entries);
    }
  }
}

TEST(QlmPage, AListGoesInOnce) {
  Page page(4096);
  const std::vector<std::string> emails{"a@b"};
  ASSERT_EQ(qlm_page_append_texts(page.get(), page.size(), QlmPageList::emails, emails), QlmPageStatus::ok);
  const std::vector<uint8_t> before = page.bytes;
  // The e-mail list already has an entry, so a second append to it is refused as invalid and
  // leaves the page unchanged.
  EXPECT_EQ(qlm_page_append_texts(page.get(), page.size(), QlmPageList::emails, emails), QlmPageStatus::invalid);
  EXPECT_EQ(page.bytes, before);
}

// Pages as the SDK might hand them over: one list of `count` entries at
// `offset`, `in_use` bytes in use, the variable area's bytes as given.
TEST(QlmPage, ReadsStayWithinTheBytesInUse) {
  struct Case {
    const char* what;
    QlmPageList list;
    uint8_t count;
    uint16_t offset;
    uint32_t in_use;
    std::vector<uint8_t> area;  // the variable area, which is also the page's end
    QlmPageStatus expected;
    std::vector<std::string> texts;  // read back, when ok
  };
  // A length counts its 2 bytes, the text and the NUL; a text stops at its first NUL or at its
  // entry's end. A text entry needs at least 3 bytes and an RME entry 4, so smaller lengths, 0
  // included, are malformed. Every entry must end within both variable_in_use and the page. A
  // count of 0 leaves even offset 9000 unread; with offset 3 and 4 bytes in use, only one byte of
  // the 2-byte length lies inside.
  const std::vector<Case> cases{
      {"an empty text", QlmPageList::emails, 1, 0, 3, {3, 0, 0}, QlmPageStatus::ok, {""}},
      {"a text without its NUL ends with its entry", QlmPageList::emails, 1, 0, 5, {5, 0, 'a', 'b', 'c'},
       QlmPageStatus::ok, {"abc"}},
      {"a text ends at its NUL", QlmPageList::priorities, 1, 0, 6, {6, 0, 'a', 0, 'c', 0}, QlmPageStatus::ok, {"a"}},
      {"no entries, whatever the offset", QlmPageList::emails, 0, 9000, 0, {}, QlmPageStatus::ok, {}},
      {"length 0", QlmPageList::emails, 1, 0, 4, {0, 0, 'a', 0}, QlmPageStatus::malformed, {}},
      {"length shorter than a text entry", QlmPageList::emails, 1, 0, 4, {2, 0, 'a', 0}, QlmPageStatus::malformed, {}},
      {"length shorter than an RME entry", QlmPageList::rme_groups, 1, 0, 4, {3, 0, 1, 0}, QlmPageStatus::malformed,
       {}},
      {"entry past the bytes in use", QlmPageList::emails, 1, 0, 4, {5, 0, 'a', 'b', 0}, QlmPageStatus::malformed,
       {}},
      {"entry past the page end", QlmPageList::emails, 1, 0, 100, {6, 0, 'a', 'b', 0}, QlmPageStatus::malformed, {}},
      {"second entry past the bytes in use", QlmPageList::priorities, 2, 0, 6, {4, 0, 'a', 0, 9, 0},
       QlmPageStatus::malformed, {}},
      {"count beyond the entries", QlmPageList::emails, 2, 0, 4, {4, 0, 'a', 0}, QlmPageStatus::malformed, {}},
      {"offset past the bytes in use", QlmPageList::emails, 1, 10, 4, {4, 0, 'a', 0}, QlmPageStatus::malformed, {}},
      {"length half inside", QlmPageList::emails, 1, 3, 4, {4, 0, 'a', 0}, QlmPageStatus::malformed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The page is exactly the fixed part plus the area, so the area's last byte is the page's last
    // byte and an entry can really pass the page end.
    Page page(QLM_PAGE_VARIABLE_AREA + c.area.size());
    std::copy(c.area.begin(), c.area.end(), page.bytes.begin() + QLM_PAGE_VARIABLE_AREA);
    qlm_cluster_config_page* p = page.get();
    p->variable_in_use = c.in_use;
    if (c.list == QlmPageList::emails) p->email_count = c.count, p->email_offset = c.offset;
    if (c.list == QlmPageList::priorities) p->priority_count = c.count, p->priority_offset = c.offset;
    if (c.list == QlmPageList::rme_groups) p->rme_group_count = c.count, p->rme_group_offset = c.offset;
    if (c.list == QlmPageList::rme_groups) {
      // out starts with a stale entry, so the check shows a failed read empties it.
      std::vector<QlmRmeGroup> out{{"stale", 1}};
      EXPECT_EQ(qlm_page_read_rme_groups(p, page.size(), out), c.expected);
      if (c.expected != QlmPageStatus::ok) {
        EXPECT_TRUE(out.empty());
      }
    } else {
      // c.texts is empty for every malformed case, so this check covers both outcomes: a
      // successful read replaces the stale entry and a failed one leaves out empty.
      std::vector<std::string> out{"stale"};
      EXPECT_EQ(qlm_page_read_texts(p, page.size(), c.list, out), c.expected);
      EXPECT_EQ(out, c.texts);
    }
  }
}

}  // namespace
