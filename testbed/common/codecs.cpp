#include "codecs.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testbed {

// The UTF-16 units the stand-ins exchange are little-endian in memory.
static_assert(std::endian::native == std::endian::little);

// ---- GUIDs ------------------------------------------------------------------------

bool parse_guid(std::string_view text, uint8_t* out) {
  std::string hex;
  for (char c : text) {
    // The unsigned char cast keeps isxdigit defined for bytes above 0x7F; separators are dropped
    // wherever they stand.
    if (isxdigit(static_cast<unsigned char>(c))) hex += c;
    else if (c != '-' && c != '{' && c != '}') return false;
  }
  // The digit count is checked before anything is written to out, so a refused text leaves out
  // untouched.
  if (hex.size() != 2 * kGuidSize) return false;
  // Each pair of digits becomes one byte: "5c" gives 0x5c.
  for (size_t i = 0; i < kGuidSize; ++i) out[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return true;
}

std::string guid_hex(const uint8_t* g) {
  char hex[2 * kGuidSize + 1];
  // Each call writes two digits plus a NUL; the last NUL lands on hex[32], which terminates the
  // string.
  for (size_t i = 0; i < kGuidSize; ++i) snprintf(hex + 2 * i, 3, "%02x", g[i]);
  return hex;
}

std::string guid_text(const uint8_t* g) {
  const std::string hex = guid_hex(g);
  // Splits the 32 digits 8-4-4-4-12 with hyphens.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

// ---- SIDs -------------------------------------------------------------------------

size_t pack_sid(std::string_view text, uint8_t* out) {
  std::vector<uint64_t> parts;
  // Starting at position 2 skips "S-"; a trailing '-' ends the loop without adding an empty part,
  // so "S-1-" gives only [1].
  for (size_t pos = 2; pos < text.size();) {  // after "S-"
    const size_t next = text.find('-', pos);
    parts.push_back(strtoull(std::string(text.substr(pos, next - pos)).c_str(), nullptr, 10));
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  // parts[0] is the revision and parts[1] the authority; without both, nothing is written.
  if (parts.size() < 2) return 0;
  const size_t subs = std::min(parts.size() - 2, kSidSubAuthorities);
  out[0] = static_cast<uint8_t>(parts[0]);
  out[1] = static_cast<uint8_t>(subs);
  // The authority goes out most significant byte first: 5 gives 00 00 00 00 00 05.
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(parts[1] >> (8 * (5 - i)));
  for (size_t s = 0; s < subs; ++s)
    for (int b = 0; b < 4; ++b) out[8 + 4 * s + b] = static_cast<uint8_t>(parts[2 + s] >> (8 * b));
  return 8 + 4 * subs;
}

std::string sid_text(const uint8_t* sid) {
  if (sid[0] == 0) return {};
  uint64_t authority = 0;
  for (int i = 0; i < 6; ++i) authority = authority << 8 | sid[2 + i];
  std::string text = "S-";
  text.append(std::to_string(sid[0])).append("-").append(std::to_string(authority));
  // Capping the count byte at 14 keeps reads within the 64 packed bytes.
  for (size_t s = 0; s < std::min<size_t>(sid[1], kSidSubAuthorities); ++s) {
    uint32_t v = 0;
    // Reads from the last byte down, undoing the little-endian packing.
    for (int b = 3; b >= 0; --b) v = v << 8 | sid[8 + 4 * s + b];
    text.append("-").append(std::to_string(v));
  }
  return text;
}

// ---- UTF-16 <-> UTF-8 -------------------------------------------------------------

namespace {

// size bytes of one encoding into another, whole: nullopt when the input
// holds an invalid sequence or ends inside one. room bounds the output.
std::optional<std::string> recode(const char* to, const char* from, const void* data, size_t size, size_t room) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(room, '\0');
  char* in = const_cast<char*>(static_cast<const char*>(data));
  char* at = out.data();
  size_t in_left = size, out_left = room;
  // iconv answers (size_t)-1 on a bad or cut sequence or when room runs out; in_left == 0 also
  // requires all input consumed.
  const bool whole = iconv(cd, &in, &in_left, &at, &out_left) != static_cast<size_t>(-1) && in_left == 0;
  iconv_close(cd);
  if (!whole) return std::nullopt;
  // out_left is the unused room, so room - out_left is the number of bytes written.
  out.resize(room - out_left);
  return out;
}

}  // namespace

std::optional<std::vector<uint16_t>> utf8_to_utf16(std::string_view text) {
  // Each UTF-8 byte gives at most one unit.
  auto bytes = recode("UTF-16LE", "UTF-8", text.data(), text.size(), 2 * text.size());
  if (!bytes) return std::nullopt;
  // The output comes in whole two-byte units, so halving the byte count gives the unit count.
  std::vector<uint16_t> units(bytes->size() / 2);
  if (!units.empty()) memcpy(units.data(), bytes->data(), 2 * units.size());  // an empty vector may hold no buffer
  return units;
}

std::optional<std::string> utf16_to_utf8(const uint16_t* units, size_t count) {
  // A unit gives at most three bytes, a pair four.
  return recode("UTF-8", "UTF-16LE", units, 2 * count, 3 * count);
}

std::optional<std::string> utf16_to_utf8(const uint16_t* terminated) {
  size_t count = 0;
  while (terminated[count] != 0) ++count;
  // Units after the first zero unit are not converted.
  return utf16_to_utf8(terminated, count);
}

}  // namespace testbed
