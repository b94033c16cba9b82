// The texts the stand-ins read from their state and write into records:
// GUIDs and SIDs, written here once for every stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace testbed
