/*
 * Tests the text and number helpers: UTF-8 to little-endian UTF-16 and back, bytes to 512-byte
 * sectors, decimal byte counts, IPv4 text checks and host-name lookup. The helpers run each
 * conversion into guarded, pre-filled buffers, so an overrun or a missing terminator shows up.
 */
#include "convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf8_cases.h"

namespace {

// Decodes into a buffer of `size` bytes; returns the result and the units
// up to the terminator.
std::pair<int, std::vector<uint16_t>> to_utf16(const char* text, size_t size) {
  // Eight spare bytes filled with 0xEE sit past the size handed over, so a write beyond it changes
  // buffer[size] and fails the check below.
  std::vector<uint8_t> buffer(size + 8, 0xEE);
  int n = convert_utf8_to_unicode(text, buffer.data(), size);
  std::vector<uint16_t> units;
  // Reads whole little-endian units only; with size 5 it reads two units and ignores the odd last
  // byte.
  for (size_t i = 0; i + 1 < size; i += 2) {
    uint16_t u = static_cast<uint16_t>(buffer[i] | buffer[i + 1] << 8);
    if (u == 0) break;
    units.push_back(u);
  }
  EXPECT_EQ(buffer[size], 0xEE) << "wrote past the buffer";
  return {n, units};
}

std::string to_utf8(std::vector<uint16_t> units) {
  units.push_back(0);
  // Three bytes per unit plus one covers the widest output, and 0x7F filler makes a missing
  // terminator visible at out[n].
  std::string out(units.size() * 3 + 1, '\x7f');
  int n = convert_unicode_to_utf8(units.data(), out.data());
  EXPECT_EQ(out[n], '\0');
  return out.substr(0, n);
}

}  // namespace

TEST(Utf8ToUtf16, Cases) {
  for (const Utf8Case& c : kUtf8Cases) {
    auto [n, units] = to_utf16(c.text, c.size);
    EXPECT_EQ(n, c.result) << c.text;
    EXPECT_EQ(units, c.units) << c.text;
  }
  uint16_t buf[4];
  // A null input or a null output buffer is rejected with -1 before anything is written.
  EXPECT_EQ(convert_utf8_to_unicode(nullptr, buf, sizeof buf), -1);
  EXPECT_EQ(convert_utf8_to_unicode("a", nullptr, 8), -1);
}

TEST(Utf16ToUtf8, Cases) {
  EXPECT_EQ(to_utf8({'a', 0xE9, 0x20AC}), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(to_utf8({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");         // a valid pair: one 4-byte sequence
  EXPECT_EQ(to_utf8({0xD83D, 'x'}), "\xED\xA0\xBD" "x");            // lone high surrogate: unit by unit
  EXPECT_EQ(to_utf8({0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD");  // reversed pair: unit by unit
  EXPECT_EQ(to_utf8({0xD83D}), "\xED\xA0\xBD");                     // high surrogate before the terminator
  EXPECT_EQ(to_utf8({}), "");
  char out[4];
  EXPECT_EQ(convert_unicodechar_to_utf8char(0x7F, out), 1);
  EXPECT_EQ(convert_unicodechar_to_utf8char(0x80, out), 2);
  EXPECT_EQ(convert_unicodechar_to_utf8char(0x7FF, out), 2);
  EXPECT_EQ(convert_unicodechar_to_utf8char(0x800, out), 3);
  EXPECT_EQ(convert_unicodechar_to_utf8char(0xFFFF, out), 3);
}

TEST(Utf8RoundTrip, OutsideTheBasicPlane) {
  const char* text = "dir-\xF0\x9D\x84\x9E-\xE6\x97\xA5.txt";  // U+1D11E and U+65E5
  uint16_t units[32];
  ASSERT_GT(convert_utf8_to_unicode(text, units, sizeof units), 0);
  char back[100];
  convert_unicode_to_utf8(units, back);
  EXPECT_STREQ(back, text);
}

TEST(Sizes, WholeSectors) {
  struct Case {
    uint64_t bytes, sectors;
  } cases[] = {{0, 0}, {511, 0}, {512, 1}, {1023, 1}, {1024, 2}, {10485760, 20480}, {~0ull, ~0ull >> 9}};
  for (const Case& c : cases) {
    // Starts at 7 so that a zero result proves the output was written.
    uint64_t sectors = 7;
    EXPECT_EQ(get_size_from_bytes(c.bytes, &sectors), 0);
    EXPECT_EQ(sectors, c.sectors) << c.bytes;
  }
}

TEST(Sizes, ByteCountTexts) {
  struct Case {
    const char* text;
    ByteCount outcome;
    int64_t bytes;
  } cases[] = {
      {"0", ByteCount::ok, 0},
      {"1073741824", ByteCount::ok, 1073741824},
      {"9223372036854775807", ByteCount::ok, INT64_MAX},
      {"00001024", ByteCount::ok, 1024},
      {"", ByteCount::not_a_number, -1},
      {"10GB", ByteCount::not_a_number, -1},
      {"1024 ", ByteCount::not_a_number, -1},
      {"0x400", ByteCount::not_a_number, -1},
      {"-", ByteCount::not_a_number, -1},
      {"9223372036854775808", ByteCount::out_of_range, -1},
      {"-9223372036854775809", ByteCount::out_of_range, -1},
      {"-1", ByteCount::negative, -1},
  };
  for (const Case& c : cases) {
    // On every failure the expected count stays -1, so the parser must leave the output untouched.
    int64_t bytes = -1;
    EXPECT_EQ(parse_byte_count(c.text, &bytes), c.outcome) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(Ipv4, Validation) {
  for (const char* good : {"0.0.0.0", "10.1.2.3", "255.255.255.255"}) EXPECT_EQ(validate_ipv4(good), 1) << good;
  for (const char* bad : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "", "::1", " 1.2.3.4"})
    EXPECT_EQ(validate_ipv4(bad), 0) << bad;
  EXPECT_EQ(validate_ipv4(nullptr), 0);
}

TEST(HostnameToIp, NumericAndLocalNames) {
  char out[VRA_IPV4_TEXT_SIZE];
  ASSERT_EQ(hostname_to_ip("127.0.0.1", out), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  // The second lookup depends on the machine's hosts file mapping localhost to 127.0.0.1.
  ASSERT_EQ(hostname_to_ip("localhost", out), 0);  // from /etc/hosts
  EXPECT_STREQ(out, "127.0.0.1");
}
