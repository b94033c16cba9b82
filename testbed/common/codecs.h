// The texts the stand-ins read from their state and write into records:
// GUIDs, SIDs and UTF-16 names. Written here once for every stand-in, and on
// nothing of the add-ons' own: the UTF-16 pair runs on the C library's iconv,
// so that a fault in the add-ons' converter cannot be mirrored by the
// stand-in that reads what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testbed {

// ---- GUIDs: 16 bytes, as text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" ------------

constexpr size_t kGuidSize = 16;

// 32 hexadecimal digits, in either case, with any '-', '{' and '}' between
// them, into 16 bytes in text order. Any other character or another number of
// digits is refused: false, and out is left as it was.
bool parse_guid(std::string_view text, uint8_t* out);
// The 36-character form, in lower case.
std::string guid_text(const uint8_t* guid);
// The 32 hexadecimal digits alone, in lower case (the journals' form).
std::string guid_hex(const uint8_t* guid);

// ---- SIDs: "S-1-5-21-a-b-c-rid" packed -----------------------------------------
//
// Packed form: revision (1 byte), sub-authority count (1 byte), the 48-bit
// authority big-endian, then the sub-authorities 32-bit little-endian. The
// identity library's user record holds 64 bytes of it, room for 14
// sub-authorities: a longer SID keeps its first 14.

constexpr size_t kSidSubAuthorities = 14;
constexpr size_t kSidPackedSize = 8 + 4 * kSidSubAuthorities;

// Packs the text (its first two characters, "S-", are passed over; the
// numbers that follow are separated by '-') into out, which holds
// kSidPackedSize bytes, and answers the packed length in bytes. A text
// without revision and authority packs nothing and answers 0. Bytes past the
// packed length are left as they were.
size_t pack_sid(std::string_view text, uint8_t* out);
// The text of a packed SID; "" when it holds no revision (a zero first byte).
std::string sid_text(const uint8_t* sid);

// ---- UTF-16 little-endian units <-> UTF-8 ----------------------------------------

// UTF-8 text into UTF-16 units (a surrogate pair for a character outside the
// basic plane), no terminator added. Refused (nullopt): anything that is not
// UTF-8, overlong forms, encoded surrogates, characters past U+10FFFF and a
// sequence cut short included.
std::optional<std::vector<uint16_t>> utf8_to_utf16(std::string_view text);
// count UTF-16 units into UTF-8 text. Refused (nullopt): a surrogate that is
// not part of a pair.
std::optional<std::string> utf16_to_utf8(const uint16_t* units, size_t count);
// The same for units up to a 0x0000 unit.
std::optional<std::string> utf16_to_utf8(const uint16_t* terminated);

}  // namespace testbed
