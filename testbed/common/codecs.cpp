#include "codecs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testbed {

// ---- GUIDs ------------------------------------------------------------------------

bool parse_guid(std::string_view text, uint8_t* out) {
  std::string hex;
  for (char c : text) {
    if (isxdigit(static_cast<unsigned char>(c))) hex += c;
    else if (c != '-' && c != '{' && c != '}') return false;
  }
  if (hex.size() != 2 * kGuidSize) return false;
  for (size_t i = 0; i < kGuidSize; ++i) out[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return true;
}

std::string guid_hex(const uint8_t* g) {
  char hex[2 * kGuidSize + 1];
  for (size_t i = 0; i < kGuidSize; ++i) snprintf(hex + 2 * i, 3, "%02x", g[i]);
  return hex;
}

std::string guid_text(const uint8_t* g) {
  const std::string hex = guid_hex(g);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

// ---- SIDs -------------------------------------------------------------------------

size_t pack_sid(std::string_view text, uint8_t* out) {
  std::vector<uint64_t> parts;
  for (size_t pos = 2; pos < text.size();) {  // after "S-"
    const size_t next = text.find('-', pos);
    parts.push_back(strtoull(std::string(text.substr(pos, next - pos)).c_str(), nullptr, 10));
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  if (parts.size() < 2) return 0;
  const size_t subs = std::min(parts.size() - 2, kSidSubAuthorities);
  out[0] = static_cast<uint8_t>(parts[0]);
  out[1] = static_cast<uint8_t>(subs);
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
  for (size_t s = 0; s < std::min<size_t>(sid[1], kSidSubAuthorities); ++s) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v << 8 | sid[8 + 4 * s + b];
    text.append("-").append(std::to_string(v));
  }
  return text;
}

}  // namespace testbed
