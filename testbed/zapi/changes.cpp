// The /dev/zapi stand-in's metadata changes (see module.cpp).
#include <cstring>
#include <unordered_map>

#include "model.h"

namespace zapi_model {

namespace {

// Returned by delete_trustee when the object has no trustee with the given identity.
constexpr int64_t kNoSuchTrustee = 20409;
// Bits of `mask`, each selecting one section of the record to apply; unset sections leave the
// stored metadata as it was.
constexpr uint64_t kModifyAttributes = 0x1;
constexpr uint64_t kModifyOwner = 0x40;
constexpr uint64_t kModifyQuota = 0x2000000;
constexpr uint64_t kModifyIrm = 0x8000000;
constexpr uint64_t kModifyTrustees = 0x10000000;

template <class T>
T get(const uint8_t* record, size_t offset) {
  // Copying into a local lets `offset` be unaligned; the value is read in native byte order.
  T v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

}  // namespace

// Applies the changes `mask` selects from an information record.
int64_t modify_info(const Object& o, uint64_t mask, const uint8_t* record, uint64_t size, json& args) {
  // Every later read assumes at least ZINFO_SIZE bytes, so a short record is rejected before
  // anything is read.
  if (record == nullptr || size < ZINFO_SIZE) return zERR_BAD_PARAMETER;
  json meta = metadata(o.full());
  if (mask & kModifyAttributes) {
    const uint32_t changed = get<uint32_t>(record, ZINFO_ATTRIBUTE_MASK_AT);
    const uint32_t old = meta.value("attributes", 0u);
    // Only bits set in the attribute mask change, e.g. old 0x21, mask 0x01 and record 0x00 give
    // 0x20.
    meta["attributes"] = (old & ~changed) | (get<uint32_t>(record, ZINFO_ATTRIBUTES_AT) & changed);
    args["changeMask"] = changed;
  }
  if (mask & kModifyOwner)
    meta["owner"] = record[ZINFO_IDENTITY_FORMS_AT] & 0x1 ? identity_json(record + ZINFO_OWNER_SID_AT, true)
                                                          : identity_json(record + ZINFO_OWNER_AT, false);
  if (mask & kModifyQuota) {
    const int64_t quota = get<int64_t>(record, ZINFO_QUOTA_AT);
    // The no-quota sentinel removes the key instead of storing the sentinel.
    if (quota == ZINFO_NO_QUOTA) meta.erase("quota");
    else meta["quota"] = quota;
  }
  if (mask & kModifyIrm) meta["inheritedRightsMask"] = get<uint32_t>(record, ZINFO_INHERITED_RIGHTS_AT);
  if (mask & kModifyTrustees) {
    const uint32_t count = get<uint32_t>(record, ZINFO_TRUSTEE_COUNT_AT);
    const uint32_t at = get<uint32_t>(record, ZINFO_TRUSTEES_OFFSET_AT);
    // Widening `count` keeps the array-end sum from wrapping; returning here skips write_metadata,
    // so no change from this call is kept.
    if (at < ZINFO_TRUSTEES_AT || at + uint64_t{count} * ZINFO_TRUSTEE_SIZE > size) return zERR_BAD_PARAMETER;
    json& trustees = meta["trustees"];
    if (!trustees.is_array()) trustees = json::array();
    std::unordered_map<std::string, size_t> index;
    // Maps each stored identity to its position, so incoming entries update existing trustees
    // instead of duplicating them.
    for (size_t i = 0; i < trustees.size(); ++i) index.emplace(identity_of(trustees[i]), i);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = record + at + ZINFO_TRUSTEE_SIZE * i;
      // Byte 68 equal to 1 marks the entry as a SID form; its rights are at byte 72.
      json entry = identity_json(e, get<uint32_t>(e, 68) == 1);
      entry["rights"] = get<uint32_t>(e, 72);
      // A repeated identity only overwrites rights, so the last one in the record wins.
      auto [it, added] = index.emplace(identity_of(entry), trustees.size());
      if (added) trustees.push_back(std::move(entry));
      else trustees[it->second]["rights"] = entry["rights"];
    }
    args["trustees"] = count;
  }
  write_metadata(o.full(), meta);
  return 0;
}

int64_t delete_trustee(const Object& o, const uint8_t* identity, bool sid) {
  json meta = metadata(o.full());
  const std::string id = identity_of(identity_json(identity, sid));
  json& trustees = meta["trustees"];
  // A missing or non-array list writes nothing back.
  if (!trustees.is_array()) return kNoSuchTrustee;
  for (auto it = trustees.begin(); it != trustees.end(); ++it)
    if (identity_of(*it) == id) {
      // Only the first match is removed; returning at once avoids using the invalidated iterator.
      trustees.erase(it);
      write_metadata(o.full(), meta);
      return 0;
    }
  return kNoSuchTrustee;
}

}  // namespace zapi_model
