// Reading the cluster SDK stand-in's state and filling the SDK's records
// from it: what cluster.cpp, resources.cpp and report.cpp share.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/qlmsdk.h"
#include "testbed.h"

namespace qlmsdk_standin {

using testbed::json;

// The value under key of o; null when o is no object or has no such key.
inline const json& at(const json& o, const char* key) {
  static const json kNull;
  if (!o.is_object()) return kNull;
  auto v = o.find(key);
  return v != o.end() ? *v : kNull;
}

// An unsigned number under key (0 when it is none).
inline uint64_t number(const json& o, const char* key) {
  const json& v = at(o, key);
  return v.is_number_unsigned() ? v.get<uint64_t>() : 0;
}

inline bool flag(const json& o, const char* key) { return at(o, key) == true; }

inline std::string_view text(const json& v) {
  return v.is_string() ? std::string_view(v.get_ref<const std::string&>()) : "";
}
inline std::string_view text(const json& o, const char* key) { return text(at(o, key)); }

// A dotted IPv4 text in network byte order (0 when it is not one).
inline uint32_t ipv4(std::string_view dotted) {
  in_addr address{};
  return inet_pton(AF_INET, std::string(dotted).c_str(), &address) == 1 ? address.s_addr : 0;
}

// The RME groups and their bits.
struct GroupName {
  uint8_t bit;
  const char* name;
};
inline constexpr GroupName kGroups[] = {
    {QLM_RME_GROUP_A, "Group-A"}, {QLM_RME_GROUP_B, "Group-B"}, {QLM_RME_GROUP_C, "Group-C"}, {QLM_RME_GROUP_D, "Group-D"}};

// The bits of a list of group names (["Group-A", "Group-C"]); other texts
// add none.
inline uint8_t rme_group_bits(const json& list) {
  uint8_t bits = 0;
  if (list.is_array())
    for (const json& group : list)
      for (const GroupName& g : kGroups)
        if (text(group) == g.name) bits |= g.bit;
  return bits;
}

// A text into a record's field, cut to the field and terminated.
template <size_t N>
void put(char (&field)[N], std::string_view value) {
  const size_t n = value.size() < N ? value.size() : N - 1;
  memcpy(field, value.data(), n);
  field[n] = '\0';
}

// A text field of the caller's record, which need not hold its NUL.
template <size_t N>
std::string field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

}  // namespace qlmsdk_standin
