// The section filling that sections.h declares.
#include "sections.h"

#include <cstring>

#include "codes.h"

namespace qlmsdk_standin {

// Appends one entry per name, whose 32-bit length counts the head, the text and its NUL; for
// "vra-node1" (9 bytes) that is 9 + QLM_NODE_ENTRY_HEAD + 1, so the next entry starts right after
// the NUL.
bool Area::nodes(const json& list, uint8_t& count, uint32_t& offset) {
  const size_t n = list.is_array() ? list.size() : 0;
  if (n > UINT8_MAX) return false;
  count = static_cast<uint8_t>(n);
  // An empty list leaves offset as the caller had it; offsets count from base_, so report entries
  // sharing one area get their place in it.
  if (n > 0) offset = static_cast<uint32_t>(base_ + bytes_.size());
  for (const json& name : list) {
    const uint32_t length = static_cast<uint32_t>(text(name).size() + QLM_NODE_ENTRY_HEAD + 1);
    bytes_.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes_.append(text(name)).push_back('\0');
  }
  return true;
}

uint32_t Area::script(std::string_view value) {
  const uint32_t offset = static_cast<uint32_t>(base_ + bytes_.size());
  bytes_.append(value).push_back('\0');
  return offset;
}

// Only ORs bits into rec.flags, so the caller must pass zeroed flags; an unknown mode text adds no
// bit, since value_of gives 0.
int32_t fill(const json& r, uint32_t type, Record& rec, Area& area) {
  put(rec.name, resource_name(r));
  put(rec.type, resource_type(r));
  if (type & QLM_SECTION_PROTOCOL) {
    const json& p = at(r, "protocol");
    put(rec.pool_dn, text(p, "poolDN"));
    put(rec.ip_address, text(r, "address"));
    put(rec.virtual_server_name, text(p, "virtualServerName"));
    put(rec.cifs_server_name, text(p, "cifsServerName"));
    if (flag(p, "vtx")) rec.flags |= QLM_RESOURCE_VTX;
    if (flag(p, "cifs")) rec.flags |= QLM_RESOURCE_CIFS;
  }
  if (type & QLM_SECTION_POLICY) {
    const json& p = at(r, "policy");
    if (flag(p, "followsMaster")) rec.flags |= QLM_RESOURCE_FOLLOWS_MASTER;
    if (flag(p, "ignoreQuorum")) rec.flags |= QLM_RESOURCE_IGNORE_QUORUM;
    rec.flags |= value_of(kStartModes, text(p, "startMode")) | value_of(kFailoverModes, text(p, "failoverMode")) |
                 value_of(kFailbackModes, text(p, "failbackMode"));
  }
  if (type & QLM_SECTION_MONITORING) {
    const json& m = at(r, "monitoring");
    if (flag(m, "enabled")) rec.flags |= QLM_RESOURCE_MONITORING;
    rec.flags |= value_of(kFailureActions, text(m, "failureAction"));
    rec.polling_interval = static_cast<uint32_t>(number(m, "pollingInterval"));
    rec.max_failures = static_cast<uint32_t>(number(m, "maxFailures"));
    rec.failures_period = static_cast<uint32_t>(number(m, "failuresPeriod"));
  }
  // kNoRoom can come after earlier sections were already written into rec and area; the caller
  // drops both on a nonzero result.
  if (type & QLM_SECTION_PREFERRED_NODES)
    for (const NodeList& list : kNodeLists)
      if (!area.nodes(at(r, list.key), rec.*list.count, rec.*list.offset)) return kNoRoom;
  if (type & QLM_SECTION_SCRIPTS)
    for (const Script& s : kScripts) {
      const json& script = at(at(r, "scripts"), s.key);
      if (at(script, "text").is_string()) {
        rec.flags |= s.script_bit;
        rec.*s.offset = area.script(text(script, "text"));
      }
      // A timeout needs an unsigned JSON integer and is cut to 16 bits: 70000 becomes 4464.
      if (at(script, "timeout").is_number_unsigned()) {
        rec.flags |= s.timeout_bit;
        rec.*s.timeout = static_cast<uint16_t>(number(script, "timeout"));
      }
    }
  return 0;
}

bool read_nodes(const uint8_t* area, size_t in_use, size_t count, size_t offset, json& names) {
  size_t at = offset;
  for (size_t i = 0; i < count; ++i) {
    // Testing at > in_use first keeps in_use - at from wrapping before the head is read.
    if (at > in_use || in_use - at < QLM_NODE_ENTRY_HEAD) return false;
    uint32_t length;
    memcpy(&length, area + at, sizeof length);
    // Since a length is at least head + 1, every step moves forward, and no entry can pass in_use.
    if (length < QLM_NODE_ENTRY_HEAD + 1 || length > in_use - at) return false;
    const char* name = reinterpret_cast<const char*>(area + at + QLM_NODE_ENTRY_HEAD);
    // The NUL is sought only inside the entry, and any bytes after it are skipped by at += length.
    const void* nul = memchr(name, '\0', length - QLM_NODE_ENTRY_HEAD);
    if (nul == nullptr) return false;
    names.push_back(std::string_view(name, static_cast<const char*>(nul) - name));
    at += length;
  }
  return true;
}

}  // namespace qlmsdk_standin
