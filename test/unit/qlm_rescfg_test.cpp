// The resource configuration record: its layout against the documented
// offsets (literals here), a change's record built item by item and grown by
// whole pages, and records as the SDK might return them read back within
// their bytes in use.
#include "qlm_rescfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#define AT(field, offset) EXPECT_EQ(offsetof(qlm_resource_config_record, field), size_t{offset}) << #field

namespace {

constexpr size_t PAGE = 4096;
constexpr size_t FIRST_ROOM = PAGE - 1016;  // the first page's variable area

TEST(QlmRescfgRecord, Layout) {
  EXPECT_EQ(sizeof(qlm_resource_config_record), 1016u);
  AT(flags, 0);
  AT(name, 8);
  AT(type, 396);
  AT(pool_dn, 409);
  AT(virtual_server_name, 667);
  AT(cifs_server_name, 925);
  AT(ip_address, 941);
  AT(polling_interval, 960);
  AT(max_failures, 964);
  AT(failures_period, 968);
  AT(preferred_count, 972);
  AT(preferred_offset, 976);
  AT(unassigned_count, 980);
  AT(unassigned_offset, 984);
  AT(load_script_offset, 988);
  AT(load_script_timeout, 992);
  AT(unload_script_offset, 996);
  AT(unload_script_timeout, 1000);
  AT(monitor_script_offset, 1004);
  AT(monitor_script_timeout, 1008);
  AT(variable_in_use, 1012);
}

const uint8_t* bytes_of(const QlmRescfg& record) { return reinterpret_cast<const uint8_t*>(record.get()); }

uint32_t u32_at(const QlmRescfg& record, size_t offset) {
  uint32_t value;
  memcpy(&value, bytes_of(record) + offset, sizeof value);
  return value;
}

std::vector<uint8_t> bytes_at(const QlmRescfg& record, size_t offset, size_t count) {
  return std::vector<uint8_t>(bytes_of(record) + offset, bytes_of(record) + offset + count);
}

bool zero_from(const QlmRescfg& record, size_t offset) {
  return std::all_of(bytes_of(record) + offset, bytes_of(record) + record.size(), [](uint8_t b) { return b == 0; });
}

std::vector<std::string> nodes(const qlm_resource_config_record* record, size_t size, QlmNodeList list) {
  std::vector<std::string> out;
  EXPECT_EQ(qlm_rescfg_read_nodes(record, size, list, out), QlmRescfgStatus::ok);
  return out;
}

std::string script(const qlm_resource_config_record* record, size_t size, QlmScript which) {
  std::string out;
  EXPECT_EQ(qlm_rescfg_read_script(record, size, which, out), QlmRescfgStatus::ok);
  return out;
}

TEST(QlmRescfg, ItemsFollowEachOtherAtTheDocumentedOffsets) {
  QlmRescfg record(PAGE);
  ASSERT_TRUE(record.allocate());
  EXPECT_EQ(record.size(), PAGE);
  EXPECT_EQ(record.room(), FIRST_ROOM);
  EXPECT_EQ(bytes_at(record, 0, PAGE), std::vector<uint8_t>(PAGE, 0));
  const std::vector<std::string> preferred{"N1", "NODE_B"};
  const std::vector<std::string> unassigned{"N3"};
  ASSERT_EQ(record.append_nodes(QlmNodeList::preferred, preferred), QlmRescfgStatus::ok);
  ASSERT_EQ(record.append_script(QlmScript::load, "go"), QlmRescfgStatus::ok);
  ASSERT_EQ(record.append_nodes(QlmNodeList::unassigned, unassigned), QlmRescfgStatus::ok);
  ASSERT_EQ(record.append_script(QlmScript::monitor, ""), QlmRescfgStatus::ok);

  // The variable area from 1016: entries {32-bit length = name + 5, name, NUL}, scripts {text, NUL}.
  const std::vector<uint8_t> area{7, 0, 0, 0, 'N', '1', 0,                     // preferred, at 0
                                  11, 0, 0, 0, 'N', 'O', 'D', 'E', '_', 'B', 0,  // at 7
                                  'g', 'o', 0,                                 // load script, at 18
                                  7, 0, 0, 0, 'N', '3', 0,                     // unassigned, at 21
                                  0};                                          // monitor script, at 28
  EXPECT_EQ(bytes_at(record, 1016, area.size()), area);
  EXPECT_TRUE(zero_from(record, 1016 + area.size()));  // nothing written past the bytes in use
  EXPECT_EQ(record.get()->preferred_count, 2);
  EXPECT_EQ(bytes_of(record)[972], 2);
  EXPECT_EQ(u32_at(record, 976), 0u);
  EXPECT_EQ(bytes_of(record)[980], 1);
  EXPECT_EQ(u32_at(record, 984), 21u);
  EXPECT_EQ(u32_at(record, 988), 18u);
  EXPECT_EQ(u32_at(record, 996), 0u);  // no unload script
  EXPECT_EQ(u32_at(record, 1004), 28u);
  EXPECT_EQ(u32_at(record, 1012), 29u);
  EXPECT_EQ(record.room(), FIRST_ROOM - 29);
  EXPECT_EQ(u32_at(record, 0), 0u);  // the flags are the caller's

  // Read back within the claimed bytes, and within the whole allocation.
  const size_t claimed = qlm_rescfg_claimed_size(record.get());
  EXPECT_EQ(claimed, 1016u + 29);
  for (size_t size : {claimed, record.size()}) {
    EXPECT_EQ(nodes(record.get(), size, QlmNodeList::preferred), preferred);
    EXPECT_EQ(nodes(record.get(), size, QlmNodeList::unassigned), unassigned);
    EXPECT_EQ(script(record.get(), size, QlmScript::load), "go");
    EXPECT_EQ(script(record.get(), size, QlmScript::monitor), "");
  }
}

// One item appended to a record whose first page already holds `before`
// bytes (an unload script of before - 1 characters): whether it goes in, and
// the size the record has afterwards. Sizes are counted from the first
// page's room: a script takes its length + 1, a node entry its name + 5.
TEST(QlmRescfg, GrowsByWholePagesUpToTheBound) {
  constexpr size_t LIMIT = size_t{1} << 20;
  const auto names = [](size_t count, size_t length) { return std::vector<std::string>(count, std::string(length, 'n')); };
  struct Case {
    const char* what;
    size_t before;
    bool list;                       // a preferred node list, else a load script
    std::vector<std::string> items;  // the list's names, or the script's text alone
    QlmRescfgStatus expected;
    size_t size;  // afterwards
  };
  const std::vector<Case> cases{
      {"script filling the first page", 0, false, names(1, FIRST_ROOM - 1), QlmRescfgStatus::ok, PAGE},
      {"script one byte more", 0, false, names(1, FIRST_ROOM), QlmRescfgStatus::ok, 2 * PAGE},
      {"script filling the rest of the first page", 101, false, names(1, FIRST_ROOM - 102), QlmRescfgStatus::ok, PAGE},
      {"script one byte past the rest", 101, false, names(1, FIRST_ROOM - 101), QlmRescfgStatus::ok, 2 * PAGE},
      {"list filling the first page", 0, true, {"a", std::string(FIRST_ROOM - 11, 'n')}, QlmRescfgStatus::ok, PAGE},
      {"list one byte more", 0, true, {"a", std::string(FIRST_ROOM - 10, 'n')}, QlmRescfgStatus::ok, 2 * PAGE},
      {"script needing three more pages", 0, false, names(1, FIRST_ROOM + 2 * PAGE), QlmRescfgStatus::ok, 4 * PAGE},
      {"list needing many more pages", 0, true, names(255, 400), QlmRescfgStatus::ok, 26 * PAGE},
      {"script ending at the bound", 0, false, names(1, LIMIT - 1017), QlmRescfgStatus::ok, LIMIT},
      {"script one byte past the bound", 0, false, names(1, LIMIT - 1016), QlmRescfgStatus::no_room, PAGE},
      {"script past the bound after others", 101, false, names(1, LIMIT - 1117), QlmRescfgStatus::no_room, PAGE},
      {"list past the bound", 0, true, names(255, 4200), QlmRescfgStatus::no_room, PAGE},
      {"255 names", 0, true, names(255, 20), QlmRescfgStatus::ok, 2 * PAGE},
      {"256 names", 0, true, names(256, 1), QlmRescfgStatus::too_many, PAGE},
      {"an empty list", 101, true, {}, QlmRescfgStatus::ok, PAGE},
      {"a name holding a NUL", 0, true, {"a", std::string("b\0c", 3)}, QlmRescfgStatus::invalid, PAGE},
      {"a script holding a NUL", 0, false, {std::string("b\0c", 3)}, QlmRescfgStatus::invalid, PAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QlmRescfg record(PAGE);
    ASSERT_TRUE(record.allocate());
    if (c.before > 0) {
      ASSERT_EQ(record.append_script(QlmScript::unload, std::string(c.before - 1, 'u')), QlmRescfgStatus::ok);
    }
    const std::vector<uint8_t> before = bytes_at(record, 0, record.size());
    const QlmRescfgStatus status = c.list ? record.append_nodes(QlmNodeList::preferred, c.items)
                                          : record.append_script(QlmScript::load, c.items[0]);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(record.size(), c.size);
    const size_t size = record.size();
    if (status != QlmRescfgStatus::ok) {
      EXPECT_EQ(bytes_at(record, 0, before.size()), before);
      continue;
    }
    EXPECT_TRUE(zero_from(record, 1016 + record.get()->variable_in_use));  // grown pages are zero-filled
    EXPECT_EQ(record.room(), size - 1016 - record.get()->variable_in_use);
    EXPECT_EQ(qlm_rescfg_claimed_size(record.get()), 1016 + record.get()->variable_in_use);
    if (c.list) {
      EXPECT_EQ(nodes(record.get(), size, QlmNodeList::preferred), c.items);
    } else {
      EXPECT_EQ(script(record.get(), size, QlmScript::load), c.items[0]);
    }
    if (c.before > 0) {
      EXPECT_EQ(script(record.get(), size, QlmScript::unload), std::string(c.before - 1, 'u'));
    }
  }
}

// Each list and each script goes in once; a record goes in nowhere before it
// is allocated or after it is released.
TEST(QlmRescfg, AnItemGoesInOnce) {
  QlmRescfg record(PAGE);
  const std::vector<std::string> names{"N1"};
  EXPECT_EQ(record.append_nodes(QlmNodeList::preferred, names), QlmRescfgStatus::invalid);
  EXPECT_EQ(record.append_script(QlmScript::load, "x"), QlmRescfgStatus::invalid);
  EXPECT_EQ(record.get(), nullptr);
  EXPECT_EQ(record.room(), 0u);

  ASSERT_TRUE(record.allocate());
  ASSERT_EQ(record.append_nodes(QlmNodeList::preferred, names), QlmRescfgStatus::ok);
  ASSERT_EQ(record.append_nodes(QlmNodeList::unassigned, {}), QlmRescfgStatus::ok);
  ASSERT_EQ(record.append_script(QlmScript::unload, "x"), QlmRescfgStatus::ok);
  // The empty list wrote nothing, not even its offset.
  EXPECT_EQ(record.get()->unassigned_count, 0);
  EXPECT_EQ(record.get()->unassigned_offset, 0u);
  EXPECT_EQ(record.get()->unload_script_offset, 7u);
  const std::vector<uint8_t> before = bytes_at(record, 0, record.size());
  EXPECT_EQ(record.append_nodes(QlmNodeList::unassigned, names), QlmRescfgStatus::invalid);
  EXPECT_EQ(record.append_nodes(QlmNodeList::preferred, names), QlmRescfgStatus::invalid);
  EXPECT_EQ(record.append_script(QlmScript::unload, "y"), QlmRescfgStatus::invalid);
  EXPECT_EQ(bytes_at(record, 0, record.size()), before);
  EXPECT_EQ(record.append_script(QlmScript::load, "y"), QlmRescfgStatus::ok);

  // A fresh record takes every item again.
  ASSERT_TRUE(record.allocate());
  EXPECT_EQ(record.get()->variable_in_use, 0u);
  EXPECT_EQ(record.append_nodes(QlmNodeList::preferred, names), QlmRescfgStatus::ok);
  record.reset();
  EXPECT_EQ(record.get(), nullptr);
  EXPECT_EQ(record.size(), 0u);
  EXPECT_EQ(record.append_script(QlmScript::load, "x"), QlmRescfgStatus::invalid);
}

TEST(QlmRescfg, ClaimedSize) {
  struct Case {
    uint32_t in_use;
    size_t expected;
  };
  const std::vector<Case> cases{
      {0, 1016}, {29, 1045}, {(1u << 20) - 1016, 1u << 20}, {(1u << 20) - 1015, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    qlm_resource_config_record record{};
    record.variable_in_use = c.in_use;
    EXPECT_EQ(qlm_rescfg_claimed_size(&record), c.expected) << c.in_use;
  }
}

// Records as the SDK might return them: one item at `offset` (a preferred
// node list of `count` entries, or the load script), `in_use` bytes in use,
// the variable area's bytes as given, and the record ending with them unless
// `size` says otherwise.
TEST(QlmRescfg, ReadsStayWithinTheBytesInUse) {
  struct Case {
    const char* what;
    bool list;
    uint8_t count;
    uint32_t offset;
    uint32_t in_use;
    std::vector<uint8_t> area;
    QlmRescfgStatus expected;
    std::vector<std::string> read;  // the names, or the script alone
    size_t size = 0;                // the record's size, when not 1016 + the area
  };
  const QlmRescfgStatus ok = QlmRescfgStatus::ok, malformed = QlmRescfgStatus::malformed;
  const std::vector<Case> cases{
      {"two names", true, 2, 0, 13, {7, 0, 0, 0, 'a', 'b', 0, 6, 0, 0, 0, 'c', 0}, ok, {"ab", "c"}},
      {"an empty name", true, 1, 0, 5, {5, 0, 0, 0, 0}, ok, {""}},
      {"a name ends at its NUL", true, 1, 0, 8, {8, 0, 0, 0, 'a', 0, 'b', 0}, ok, {"a"}},
      {"a list at an offset", true, 1, 2, 8, {'x', 0, 6, 0, 0, 0, 'c', 0}, ok, {"c"}},
      {"no entries, whatever the offset", true, 0, 9000, 0, {}, ok, {}},
      {"length 0", true, 1, 0, 5, {0, 0, 0, 0, 0}, malformed, {}},
      {"length shorter than head and NUL", true, 1, 0, 5, {4, 0, 0, 0, 0}, malformed, {}},
      {"entry past the bytes in use", true, 1, 0, 6, {7, 0, 0, 0, 'a', 'b', 0}, malformed, {}},
      {"a name without its NUL", true, 1, 0, 6, {6, 0, 0, 0, 'a', 'b'}, malformed, {}},
      {"a name whose NUL follows its entry", true, 1, 0, 7, {6, 0, 0, 0, 'a', 'b', 0}, malformed, {}},
      {"count beyond the entries", true, 2, 0, 6, {6, 0, 0, 0, 'c', 0}, malformed, {}},
      {"second entry past the bytes in use", true, 2, 0, 8, {6, 0, 0, 0, 'c', 0, 9, 0}, malformed, {}},
      {"offset past the bytes in use", true, 1, 10, 6, {6, 0, 0, 0, 'c', 0}, malformed, {}},
      {"length half inside", true, 1, 4, 6, {6, 0, 0, 0, 'c', 0}, malformed, {}},
      {"huge length", true, 1, 0, 6, {0xFF, 0xFF, 0xFF, 0xFF, 'c', 0}, malformed, {}},
      {"a script up to its NUL", false, 0, 3, 6, {'a', 'b', 0, 'c', 'd', 0}, ok, {"cd"}},
      {"a script at the bytes in use is empty", false, 0, 3, 3, {'a', 'b', 0}, ok, {""}},
      {"a script past the bytes in use", false, 0, 4, 3, {'a', 'b', 0, 0}, malformed, {""}},
      {"a script without its NUL", false, 0, 0, 3, {'a', 'b', 'c'}, malformed, {""}},
      {"a script whose NUL passes the bytes in use", false, 0, 0, 3, {'a', 'b', 'c', 0}, malformed, {""}},
      {"bytes in use past the record", true, 1, 0, 7, {6, 0, 0, 0, 'c', 0}, malformed, {}},
      {"script, bytes in use past the record", false, 0, 0, 3, {'a', 0}, malformed, {""}},
      {"a record shorter than its fixed part", true, 0, 0, 0, {}, malformed, {}, 1000},
      {"script, a record shorter than its fixed part", false, 0, 0, 0, {}, malformed, {""}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exactly the record's bytes, so that the sanitizers see a read past them.
    std::vector<uint8_t> bytes(std::max(1016 + c.area.size(), c.size));
    std::copy(c.area.begin(), c.area.end(), bytes.begin() + 1016);
    auto* record = reinterpret_cast<qlm_resource_config_record*>(bytes.data());
    record->variable_in_use = c.in_use;
    record->preferred_count = c.count;
    record->preferred_offset = c.offset;
    record->load_script_offset = c.offset;
    const size_t size = c.size != 0 ? c.size : bytes.size();
    if (c.list) {
      std::vector<std::string> out{"stale"};
      EXPECT_EQ(qlm_rescfg_read_nodes(record, size, QlmNodeList::preferred, out), c.expected);
      EXPECT_EQ(out, c.read);
    } else {
      std::string out = "stale";
      EXPECT_EQ(qlm_rescfg_read_script(record, size, QlmScript::load, out), c.expected);
      EXPECT_EQ(out, c.read[0]);
    }
  }
}

}  // namespace
