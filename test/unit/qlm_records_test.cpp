// The cluster report and event log read within their bytes, the node-name
// scan of event descriptions, and the event filter built for the SDK. The
// records are built here byte by byte at the documented offsets (literals),
// unaligned where the SDK leaves them so.
#include "qlm_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A record under construction: values and texts at literal offsets.
struct Bytes {
  explicit Bytes(size_t size) : data(size, 0) {}
  template <class T>
  void put(size_t at, T value) {
    memcpy(data.data() + at, &value, sizeof value);
  }
  void text(size_t at, const std::string& text) { memcpy(data.data() + at, text.data(), text.size()); }
  // A 32-bit length (text + 5), the text and its NUL; returns the entry's size.
  size_t entry(size_t at, const std::string& text) {
    put<uint32_t>(at, static_cast<uint32_t>(text.size() + 5));
    this->text(at + 4, text);
    data[at + 4 + text.size()] = 0;
    return text.size() + 5;
  }
  template <class T>
  T get(size_t at) const {
    T value;
    memcpy(&value, data.data() + at, sizeof value);
    return value;
  }
  std::vector<uint8_t> data;
};

TEST(QlmNodeArea, CountIsAtMostTheSlots) {
  const struct {
    uint8_t count;
    size_t expected;
  } cases[] = {{0, 0}, {3, 3}, {32, 32}, {33, 32}, {255, 32}};
  for (const auto& c : cases) {
    qlm_node_list_area area{};
    area.count = c.count;
    EXPECT_EQ(qlm_node_area_count(area), c.expected) << int{c.count};
  }
}

// ---- the report ---------------------------------------------------------------------

// A report of two e-mails, two nodes and two resources. Variable area (from
// 464): e-mails at 0 and 7, nodes at 27 (unaligned), resources at 865,
// preferred nodes at 3217, the load script at 3237, the monitor script at
// 3246; 3250 bytes in all.
constexpr size_t VAR = 464;
constexpr size_t NODES = 27, RESOURCES = 865, PREFERRED = 3217, LOAD = 3237, MONITOR = 3246;
constexpr size_t REPORT_SIZE = VAR + 3250;

Bytes sample_report() {
  Bytes r(REPORT_SIZE);
  r.put<uint32_t>(260, 42);  // epoch
  r.put<uint8_t>(264, 2);    // member nodes
  r.put<uint32_t>(268, NODES);
  r.put<uint8_t>(272, 2);  // resources
  r.put<uint32_t>(276, RESOURCES);
  r.text(280, "CLUSTER1");
  r.text(408, "10.0.0.9");
  r.put<uint16_t>(424, 7023);
  r.put<uint16_t>(426, 300);
  r.put<uint8_t>(428, 2);
  r.put<uint8_t>(430, 2);  // e-mails
  r.put<uint16_t>(432, 0);
  r.put<uint8_t>(434, 1);
  r.put<uint8_t>(435, 0);
  for (size_t i = 0; i < 5; ++i) r.put<uint16_t>(440 + 2 * i, static_cast<uint16_t>(10 + i));
  r.entry(VAR + 0, "ab");
  r.entry(VAR + 7, "ops@example.com");

  const size_t n1 = VAR + NODES, n2 = n1 + 419;
  r.put<uint8_t>(n1, 1);
  r.text(n1 + 1, "NODE1");
  r.text(n1 + 129, "node1.example.com");
  r.text(n1 + 387, "10.0.0.1");
  r.text(n1 + 403, "running");
  r.put<uint8_t>(n2, 2);
  r.text(n2 + 1, "NODE2");
  r.text(n2 + 403, "ABCDEFGHIJKLMNOP");  // fills its width: no NUL before the next entry

  const size_t a = VAR + RESOURCES, b = a + 1176;
  r.put<uint64_t>(a, QLM_RESOURCE_LOAD_SCRIPT | QLM_RESOURCE_MONITOR_SCRIPT | QLM_RESOURCE_CIFS);
  r.text(a + 8, "POOL_A");
  r.text(a + 396, "Pool");
  r.text(a + 667, "CLUSTER1_POOL_A_SERVER");
  r.text(a + 925, "CIFS_A");
  r.put<uint32_t>(a + 960, 15);
  r.put<uint32_t>(a + 964, 3);
  r.put<uint32_t>(a + 968, 600);
  r.put<uint8_t>(a + 972, 2);  // preferred nodes
  r.put<uint32_t>(a + 976, PREFERRED);
  r.put<uint32_t>(a + 988, LOAD);
  r.put<uint16_t>(a + 992, 60);
  r.put<uint32_t>(a + 996, 0);  // unflagged: the first e-mail entry
  r.put<uint16_t>(a + 1000, 61);
  r.put<uint32_t>(a + 1004, MONITOR);
  r.put<uint16_t>(a + 1008, 62);
  r.text(a + 1016, "Running");
  r.text(a + 1032, "NODE1");
  r.put<uint8_t>(a + 1161, QLM_RME_GROUP_A | QLM_RME_GROUP_D);
  r.put<int32_t>(a + 1164, -1);
  r.put<int64_t>(a + 1168, 1700000000);
  r.text(b + 8, "WEB");
  r.put<uint32_t>(b + 976, 7);   // a preferred offset without a count
  r.put<uint32_t>(b + 988, 7);   // unflagged scripts pointing at an e-mail entry
  r.put<uint32_t>(b + 1004, 9);
  r.text(b + 1016, "Offline");

  r.entry(VAR + PREFERRED, "NODE2");
  r.entry(VAR + PREFERRED + 10, "NODE1");
  r.text(VAR + LOAD, "start.sh");
  r.text(VAR + MONITOR, "mon");
  return r;
}

QlmReport expected_report() {
  QlmReport e;
  e.name = "CLUSTER1";
  e.address = "10.0.0.9";
  e.epoch = 42;
  e.port = 7023;
  e.quorum_timeout = 300;
  e.quorum_members = 2;
  e.emails = {"ab", "ops@example.com"};
  e.messages_type = 1;
  e.heartbeat = 10, e.tolerance = 11, e.master_watchdog = 12, e.slave_watchdog = 13, e.max_retransmits = 14;
  e.nodes = {{1, "NODE1", "node1.example.com", "10.0.0.1", "running"}, {2, "NODE2", "", "", "ABCDEFGHIJKLMNOP"}};
  QlmReportResource a;
  a.name = "POOL_A", a.type = "Pool", a.status = "Running", a.virtual_server_name = "CLUSTER1_POOL_A_SERVER";
  a.cifs_server_name = "CIFS_A", a.node_name = "NODE1";
  a.flags = QLM_RESOURCE_LOAD_SCRIPT | QLM_RESOURCE_MONITOR_SCRIPT | QLM_RESOURCE_CIFS;
  a.preferred_nodes = {"NODE2", "NODE1"};
  a.load_script = "start.sh", a.monitor_script = "mon";
  a.load_script_timeout = 60, a.unload_script_timeout = 61, a.monitor_script_timeout = 62;
  a.polling_interval = 15, a.max_failures = 3, a.failures_period = 600;
  a.rme_groups = QLM_RME_GROUP_A | QLM_RME_GROUP_D;
  a.lives = -1;
  a.up_since = 1700000000;
  QlmReportResource b;
  b.name = "WEB", b.status = "Offline";
  e.resources = {a, b};
  return e;
}

TEST(QlmReport, ReadsEveryListAtItsOffset) {
  const Bytes r = sample_report();
  QlmReport out;
  ASSERT_EQ(qlm_report_decode(r.data.data(), r.data.size(), out), QlmRecordStatus::ok);
  EXPECT_EQ(out, expected_report());
}

TEST(QlmReport, EmptyListsNeedOnlyTheFixedPart) {
  Bytes r(464);
  r.text(280, "C");
  r.put<uint16_t>(432, 9999);  // offsets of empty lists are not followed
  r.put<uint32_t>(268, 9999);
  r.put<uint32_t>(276, 9999);
  QlmReport out;
  ASSERT_EQ(qlm_report_decode(r.data.data(), r.data.size(), out), QlmRecordStatus::ok);
  QlmReport expected;
  expected.name = "C";
  EXPECT_EQ(out, expected);
}

// Each case spoils the sample report; nothing of it is kept.
TEST(QlmReport, WhatDoesNotFitIsMalformed) {
  const struct Case {
    const char* what;
    size_t cut;  // bytes taken off the end
    void (*spoil)(Bytes&);
  } cases[] = {
      {"shorter than the fixed part", REPORT_SIZE - 463, [](Bytes&) {}},
      {"the last script's NUL cut off", 1, [](Bytes&) {}},
      {"an e-mail entry shorter than its head and NUL", 0, [](Bytes& r) { r.put<uint32_t>(VAR + 7, 4); }},
      {"an e-mail entry without its NUL", 0, [](Bytes& r) { r.put<uint32_t>(VAR + 0, 6); }},
      {"an e-mail entry passing the end", 0, [](Bytes& r) { r.put<uint32_t>(VAR + 7, 3251); }},
      {"e-mails starting past the end", 0, [](Bytes& r) { r.put<uint16_t>(432, 3250); }},
      {"node entries passing the end", 0, [](Bytes& r) { r.put<uint32_t>(268, 3250 - 837); }},
      {"resource entries passing the end", 0, [](Bytes& r) { r.put<uint8_t>(272, 3); }},
      {"resources at an offset past 32 bits of the end", 0, [](Bytes& r) { r.put<uint32_t>(276, 0xFFFFFFFF); }},
      {"preferred nodes counted past the end", 0,
       [](Bytes& r) { r.put<uint8_t>(VAR + RESOURCES + 972, 3); }},
      {"preferred nodes starting past the end", 0,
       [](Bytes& r) { r.put<uint32_t>(VAR + RESOURCES + 976, 3250); }},
      {"a flagged script at the end", 0,
       [](Bytes& r) {
         r.put<uint64_t>(VAR + RESOURCES + 1176, QLM_RESOURCE_UNLOAD_SCRIPT);
         r.put<uint32_t>(VAR + RESOURCES + 1176 + 996, 3250);
       }},
  };
  for (const Case& c : cases) {
    Bytes r = sample_report();
    c.spoil(r);
    QlmReport out = expected_report();
    EXPECT_EQ(qlm_report_decode(r.data.data(), r.data.size() - c.cut, out), QlmRecordStatus::malformed) << c.what;
    EXPECT_EQ(out, QlmReport{}) << c.what;
  }
}

// ---- the event log ------------------------------------------------------------------

struct Entry {
  uint8_t severity;
  int64_t time_stamp;
  uint16_t has[3];     // node, resource, description
  uint32_t offset[3];
  std::string texts;   // written as is, NULs included
};

// A log of `entries` from 72, each its 40-byte head then its texts.
Bytes log_of(uint32_t count, const std::string& cookie, const std::vector<Entry>& entries) {
  size_t size = 72;
  for (const Entry& e : entries) size += 40 + e.texts.size();
  Bytes r(size);
  r.put<uint32_t>(0, count);
  r.text(8, cookie);
  size_t at = 72;
  for (const Entry& e : entries) {
    r.put<uint8_t>(at, e.severity);
    r.put<int64_t>(at + 8, e.time_stamp);
    for (size_t i = 0; i < 3; ++i) {
      r.put<uint16_t>(at + 16 + 2 * i, e.has[i]);
      r.put<uint32_t>(at + 24 + 4 * i, e.offset[i]);
    }
    r.put<uint32_t>(at + 36, static_cast<uint32_t>(e.texts.size()));
    r.text(at + 40, e.texts);
    at += 40 + e.texts.size();
  }
  return r;
}

// A view as one line of text: "time severity node|resource|description", "-" for absent.
std::string line_of(const QlmEventLogView& v) {
  const auto show = [](const std::optional<std::string_view>& t) { return t ? "'" + std::string(*t) + "'" : "-"; };
  return std::to_string(v.time_stamp) + " " + std::to_string(v.severity) + " " + show(v.node) + "|" +
         show(v.resource) + "|" + show(v.description);
}

QlmRecordStatus walk(const Bytes& r, size_t size, uint32_t& count, std::string& cookie,
                     std::vector<std::string>& lines) {
  std::string_view cookie_view;
  const QlmRecordStatus status = qlm_event_log_walk(r.data.data(), size, &count, &cookie_view,
                                                    [&](const QlmEventLogView& v) { lines.push_back(line_of(v)); });
  cookie = cookie_view;
  return status;
}

const std::string LONG_NODE(300, 'n');

std::vector<Entry> sample_entries() {
  using namespace std::string_literals;
  return {
      {1, -5, {1, 1, 1}, {0, 6, 11}, "NODE1\0POOL\0Running on X\0"s},
      {4, 7, {0, 0, 0}, {99, 99, 99}, ""},                                  // no texts: offsets not followed
      {6, 8, {0, 2, 1}, {0, 3, 0}, "abc"},                                  // ends at the texts' end; "" at the end
      {0, 9, {1, 0, 0}, {0, 0, 0}, LONG_NODE + "\0"s},                      // a node name cut at 256
  };
}

TEST(QlmEventLog, VisitsEachEntryWithItsTexts) {
  const Bytes r = log_of(4, "NEXT-PAGE", sample_entries());
  uint32_t count = 0;
  std::string cookie;
  std::vector<std::string> lines;
  ASSERT_EQ(walk(r, r.data.size(), count, cookie, lines), QlmRecordStatus::ok);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(cookie, "NEXT-PAGE");
  const std::vector<std::string> expected{
      "-5 1 'NODE1'|'POOL'|'Running on X'",
      "7 4 -|-|-",
      "8 6 -|''|'abc'",
      "9 0 '" + std::string(256, 'n') + "'|-|-",
  };
  EXPECT_EQ(lines, expected);

  // Fewer entries than the record holds: only those are read; a cookie
  // filling its 64 bytes ends there.
  Bytes head = log_of(1, std::string(64, 'c'), sample_entries());
  lines.clear();
  ASSERT_EQ(walk(head, head.data.size(), count, cookie, lines), QlmRecordStatus::ok);
  EXPECT_EQ(cookie, std::string(64, 'c'));
  EXPECT_EQ(lines.size(), 1u);
}

TEST(QlmEventLog, WhatDoesNotFitIsMalformed) {
  const size_t full = log_of(4, "", sample_entries()).data.size();
  const struct Case {
    const char* what;
    uint32_t count;
    size_t size;
    size_t entry;      // an entry to spoil, or 9
    size_t field;      // its offset field (24, 28, 32) set one past its texts
  } cases[] = {
      {"shorter than the head", 0, 71, 9, 0},
      {"a count beyond the entries", 5, full, 9, 0},
      {"a count that no bytes could hold", 0xFFFFFFFF, full, 9, 0},
      {"the last entry's texts cut", 4, full - 1, 9, 0},
      {"the last entry's head cut", 4, full - 301 - 1, 9, 0},
      {"a node offset past its texts", 4, full, 0, 24},
      {"a resource offset past its texts", 4, full, 2, 28},
      {"a description offset past its texts", 4, full, 2, 32},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries = sample_entries();
    if (c.entry < entries.size()) entries[c.entry].offset[(c.field - 24) / 4] =
        static_cast<uint32_t>(entries[c.entry].texts.size() + 1);
    const Bytes r = log_of(c.count, "", entries);
    uint32_t count;
    std::string cookie;
    std::vector<std::string> lines;
    EXPECT_EQ(walk(r, c.size, count, cookie, lines), QlmRecordStatus::malformed) << c.what;
  }
}

TEST(QlmEventLog, NodeNameFromDescription) {
  const struct {
    std::string text;
    std::optional<std::string> node;
  } cases[] = {
      {"Running on NODE1 since boot", "NODE1"},
      {"Loading on NODE2 ", "NODE2"},
      {"Unloading on NODE3", "NODE3"},  // a word ending the text
      {"Offline on NODE4 x", "NODE4"},
      {"Unassigned on NODE5 x", "NODE5"},
      {"Comatose on NODE6\tx", "NODE6"},  // a tab is a blank
      {"YQR Sync on NODE7 x", "NODE7"},
      {"Node 'NODE8' joined", "NODE8"},
      {"Resource POOL_A Loading on NODE2 now", "NODE2"},  // found mid-text
      {"Node 'my node' left the cluster", "my node"},     // a quoted name holds blanks
      {"Node 'unterminated", "unterminated"},
      {"Node 'A' then Offline on B now", "B"},  // patterns are tried in their order
      {"Running on UNKNOWN state", std::nullopt},
      {"Node 'Unknown' left", std::nullopt},
      {"Running on " + std::string(300, 'w') + " x", std::string(256, 'w')},
      {"Running on  NODE1", std::nullopt},  // an empty word
      {"Node '' left", std::nullopt},
      {"running on NODE1", std::nullopt},  // case matters for the patterns
      {"Cluster quorum reached", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> node = qlm_event_node_from_description(c.text);
    EXPECT_EQ(node ? std::optional<std::string>(*node) : std::nullopt, c.node) << c.text;
  }
}

// ---- the event filter ---------------------------------------------------------------

constexpr size_t FILTER = 38152;
constexpr size_t ROOM = FILTER - 136;

struct Filter {
  Filter() { EXPECT_TRUE(filter.allocate()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(filter.get()); }
  std::vector<uint8_t> copy() const { return std::vector<uint8_t>(bytes(), bytes() + FILTER); }
  uint32_t u32(size_t at) const {
    uint32_t v;
    memcpy(&v, bytes() + at, sizeof v);
    return v;
  }
  // `count` entries from the variable area's `offset`: their texts.
  std::vector<std::string> list(size_t count_at) const {
    std::vector<std::string> out;
    size_t at = 136 + u32(count_at + 4);
    for (uint32_t i = 0; i < u32(count_at); ++i) {
      const uint32_t length = u32(at);
      out.emplace_back(reinterpret_cast<const char*>(bytes() + at + 4), length - 5);
      EXPECT_EQ(bytes()[at + length - 1], 0);
      at += length;
    }
    return out;
  }
  std::string text(size_t at, size_t width) const {
    return std::string(reinterpret_cast<const char*>(bytes() + at), width);
  }
  QlmEventFilter filter;
};

TEST(QlmEventFilter, FieldsAndListsAtTheDocumentedOffsets) {
  Filter f;
  EXPECT_EQ(f.copy(), std::vector<uint8_t>(FILTER, 0));
  f.filter.add_bits(QLM_EVENT_ERROR);
  f.filter.add_bits(QLM_EVENT_NORMAL | QLM_EVENT_RUNNING);
  f.filter.set_ignore_count(5);
  f.filter.set_return_count(20);
  ASSERT_EQ(f.filter.set_cookie("PAGE-2"), QlmRecordStatus::ok);
  const std::vector<std::string> nodes{"N1", "NODE2"}, resources{"P"}, more_nodes{"N3"};
  ASSERT_EQ(f.filter.append_names(QlmFilterList::nodes, nodes), QlmRecordStatus::ok);
  ASSERT_EQ(f.filter.append_names(QlmFilterList::resources, resources), QlmRecordStatus::ok);
  ASSERT_EQ(f.filter.append_words("  a  bb \t c "), QlmRecordStatus::ok);  // runs of blanks: no empty words

  EXPECT_EQ(f.u32(0), 0x85u);
  EXPECT_EQ(f.u32(4), 5u);
  EXPECT_EQ(f.u32(128), 20u);
  EXPECT_EQ(f.text(62, 7), std::string("PAGE-2\0", 7));
  const std::vector<uint8_t> first_node{7, 0, 0, 0, 'N', '1', 0};
  EXPECT_EQ(std::vector<uint8_t>(f.bytes() + 136, f.bytes() + 143), first_node);
  EXPECT_EQ(f.u32(8), 2u);   // node count and offset
  EXPECT_EQ(f.u32(12), 0u);
  EXPECT_EQ(f.u32(16), 1u);  // resources after the 17 bytes of nodes
  EXPECT_EQ(f.u32(20), 17u);
  EXPECT_EQ(f.u32(24), 3u);  // words after the 6 bytes of the resource
  EXPECT_EQ(f.u32(28), 23u);
  EXPECT_EQ(f.u32(132), 23u + 6 + 7 + 6);
  EXPECT_EQ(f.list(8), nodes);
  EXPECT_EQ(f.list(16), resources);
  EXPECT_EQ(f.list(24), (std::vector<std::string>{"a", "bb", "c"}));

  // A second node list starts after the words and replaces the count and
  // offset; the first list's bytes stay.
  ASSERT_EQ(f.filter.append_names(QlmFilterList::nodes, more_nodes), QlmRecordStatus::ok);
  EXPECT_EQ(f.u32(8), 1u);
  EXPECT_EQ(f.u32(12), 42u);
  EXPECT_EQ(f.list(8), more_nodes);
  EXPECT_EQ(std::vector<uint8_t>(f.bytes() + 136, f.bytes() + 143), first_node);
  EXPECT_EQ(f.u32(132), 49u);
}

// An item refused leaves every byte of the record as it was.
TEST(QlmEventFilter, ItemsUpToTheRecordsEnd) {
  const struct Case {
    const char* what;
    size_t filled;  // bytes in use before the item (one name of filled - 5 characters)
    std::vector<std::string> names;
    const char* words;  // or, when set, a description instead of names
    QlmRecordStatus expected;
  } cases[] = {
      {"one name filling the area", 0, {std::string(ROOM - 5, 'x')}, nullptr, QlmRecordStatus::ok},
      {"one name a byte over", 0, {std::string(ROOM - 4, 'x')}, nullptr, QlmRecordStatus::no_room},
      {"a name ending at the end", 1000, {std::string(ROOM - 1005, 'x')}, nullptr, QlmRecordStatus::ok},
      {"a second name passing the end", 1000, {"a", std::string(ROOM - 1010, 'x')}, nullptr,
       QlmRecordStatus::no_room},
      {"an empty name into a full area", ROOM, {""}, nullptr, QlmRecordStatus::no_room},
      {"a name holding a NUL", 0, {std::string("a\0b", 3)}, nullptr, QlmRecordStatus::invalid},
      {"words ending at the end", ROOM - 13, {}, " ab  c ", QlmRecordStatus::ok},  // entries of 7 and 6
      {"words a byte over", ROOM - 12, {}, " ab  c ", QlmRecordStatus::no_room},
  };
  for (const Case& c : cases) {
    Filter f;
    if (c.filled > 0) {
      const std::vector<std::string> fill{std::string(c.filled - 5, 'f')};
      ASSERT_EQ(f.filter.append_names(QlmFilterList::resources, fill), QlmRecordStatus::ok) << c.what;
    }
    const std::vector<uint8_t> before = f.copy();
    const QlmRecordStatus status = c.words ? f.filter.append_words(c.words)
                                           : f.filter.append_names(QlmFilterList::nodes, c.names);
    EXPECT_EQ(status, c.expected) << c.what;
    if (status != QlmRecordStatus::ok) {
      EXPECT_EQ(f.copy(), before) << c.what;
    } else {
      EXPECT_EQ(f.u32(132), ROOM) << c.what;
      EXPECT_EQ(f.u32(c.words ? 28 : 12), c.filled) << c.what;
    }
  }
}

TEST(QlmEventFilter, CookieOfAtMost63Bytes) {
  Filter f;
  ASSERT_EQ(f.filter.set_cookie(std::string(63, 'c')), QlmRecordStatus::ok);
  EXPECT_EQ(f.text(62, 64), std::string(63, 'c') + '\0');
  EXPECT_EQ(f.filter.set_cookie(std::string(64, 'd')), QlmRecordStatus::invalid);
  EXPECT_EQ(f.filter.set_cookie(std::string("a\0b", 3)), QlmRecordStatus::invalid);
  EXPECT_EQ(f.text(62, 64), std::string(63, 'c') + '\0');
  ASSERT_EQ(f.filter.set_cookie("short"), QlmRecordStatus::ok);  // a shorter cookie leaves no tail
  EXPECT_EQ(f.text(62, 64), "short" + std::string(59, '\0'));
}

// Local time as 14 digits and a NUL, with the zone pinned to UTC.
TEST(QlmEventFilter, TimesInLocalTime) {
  const char* zone = getenv("TZ");
  const std::string saved = zone ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const struct {
    QlmFilterTime which;
    int64_t seconds;
    const char* expected;  // nullptr: refused, the field untouched
  } cases[] = {
      {QlmFilterTime::start, 0, "19700101000000"},
      {QlmFilterTime::end, 1700000000, "20231114221320"},
      {QlmFilterTime::end, 253402300799, "99991231235959"},
      {QlmFilterTime::start, -30610224000, "10000101000000"},
      {QlmFilterTime::end, 253402300800, nullptr},      // year 10000
      {QlmFilterTime::start, -30610224001, nullptr},    // year 999
      {QlmFilterTime::end, INT64_MAX, nullptr},         // no local time at all
  };
  for (const auto& c : cases) {
    Filter f;
    const size_t at = c.which == QlmFilterTime::start ? 32 : 47;
    EXPECT_EQ(f.filter.set_time(c.which, c.seconds), c.expected ? QlmRecordStatus::ok : QlmRecordStatus::invalid)
        << c.seconds;
    EXPECT_EQ(f.text(at, 15), c.expected ? std::string(c.expected) + '\0' : std::string(15, '\0')) << c.seconds;
    EXPECT_EQ(f.text(at == 32 ? 47 : 32, 15), std::string(15, '\0')) << c.seconds;
  }
  if (zone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
