// The pairing messages on the wire between the IPC client stand-in and the
// pairing service (testbed/dwvservice/service.cpp), and the walk over the
// records' lists that the support library's releases share.
//
// One schema row per record type: its size, its fixed fields (fixed-size
// texts, 32-bit numbers, flag bits, keys, each with its JSON name) and its
// lists. A list field names where its head pointer sits, whether that spot
// is 8-aligned (loaded and stored with memcpy either way), and its entry
// schema: size, fixed fields, text-pointer fields, the next pointer's offset
// and nested lists. A new record type is a new row.
//
// A message: a header of four 32-bit little-endian words (magic "DWV1",
// type, result, body length) and a body, empty or the record:
//   the record's bytes, its list heads zeroed;
//   each list in schema order: a 32-bit count, then per entry its bytes
//   (pointers zeroed), its texts in schema order (a 32-bit length, or
//   0xFFFFFFFF for a null text, then the bytes) and its nested lists.
// Decoding is bounded by the message: a count that the remaining bytes
// cannot hold is refused before anything is allocated, texts lie inside the
// message, hold no NUL and come back terminated, bodies are capped at
// kDwvMaxBody. What a decoding allocates goes through an allocator table;
// a refused decoding releases what it built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dwv.h"

namespace dwv_codec {

constexpr uint32_t kMagic = 0x31565744;  // "DWV1"
constexpr size_t kHeaderSize = 16;
constexpr size_t kMaxBody = 16u << 20;
constexpr uint32_t kNullText = 0xFFFFFFFF;

// Why a message was refused (0: it was not).
enum Status : int32_t {
  kOk = 0,
  kShortHeader = 1,    // fewer than kHeaderSize bytes
  kBadMagic = 2,
  kUnknownType = 3,
  kTooLarge = 4,       // a body over kMaxBody
  kBadLength = 5,      // the header's length is not what follows it
  kShortRecord = 6,    // a body shorter than its record
  kBadCount = 7,       // a list count the rest of the body cannot hold
  kBadText = 8,        // a text past the body's end or holding a NUL
  kTrailing = 9,       // bytes after the last list
  kNoMemory = 10,      // the allocator answered null
};

enum class FieldKind : uint8_t {
  text,     // fixed-size text, `size` bytes with its terminator
  slots,    // `mask` fixed-size texts of size / mask bytes each, as an array
  u32,      // 32-bit number
  i32,      // signed 32-bit number
  u16,      // 16-bit number
  flag,     // the bit `mask` of a 32-bit flags word, as a boolean
  boolean,  // a 32-bit word, nonzero true (a number in JSON is stored as it is)
  key,      // 16-byte key, as GUID text
};

struct Field {
  const char* name;  // JSON name
  FieldKind kind;
  uint32_t offset;
  uint32_t size;  // text, slots: bytes; others: 2, 4 or 16
  uint32_t mask;  // flag: the bit; slots: the number of texts
};

struct TextField {  // a pointer to a text of its own (allocated per entry)
  const char* name;
  uint32_t offset;
};

struct List;

struct Entry {
  uint32_t size;
  const Field* fields;
  size_t field_count;
  const TextField* texts;
  size_t text_count;
  uint32_t next_offset;
  const List* lists;  // nested lists
  size_t list_count;
};

struct List {
  const char* name;
  uint32_t offset;  // of the head pointer in the record or entry
  bool aligned;     // the head sits at a multiple of 8
  const Entry* entry;
};

struct Schema {
  uint32_t type;
  const char* message;  // EMSG_ name
  uint32_t size;
  const Field* fields;
  size_t field_count;
  const List* lists;
  size_t list_count;
};

// The schema of a message type; null for a type this system does not send.
const Schema* schema_of(uint32_t type);

// Where decoded lists and texts are allocated (zero-filled) and released.
struct Allocator {
  void* (*alloc)(void* context, size_t size);
  void (*release)(void* context, void* block);
  void* context;
};
// calloc and free.
extern const Allocator kHeap;

struct Header {
  uint32_t magic, type;
  int32_t result;
  uint32_t length;
};

// The header of a message (its first kHeaderSize bytes).
Status read_header(const uint8_t* data, size_t size, Header& header);

// Decodes a body of a known type into record (schema.size bytes, its list
// heads pointing at fresh lists). On a refusal record's list heads are null
// and nothing stays allocated.
Status decode_body(const Schema& schema, const uint8_t* body, size_t length, void* record, const Allocator& allocator);

// The whole message: header then body. A message of an unknown type is
// refused; an empty body leaves has_record false.
Status decode(const uint8_t* data, size_t size, Header& header, void* record, bool& has_record,
              const Allocator& allocator);

// Encodes a message; record null: an empty body. False when the body would
// pass kMaxBody (a list that loops back on itself does).
bool encode(uint32_t type, int32_t result, const void* record, std::vector<uint8_t>& out);

// Releases every list of the record (entries, their texts, nested lists) and
// nulls the heads; the record itself stays.
void release_lists(const Schema& schema, void* record, const Allocator& allocator);
// Releases an entry, its texts and nested lists; the rest of its chain too
// when chain is true.
void release_entries(const Entry& entry, void* first, bool chain, const Allocator& allocator);

// A list head or next pointer, wherever it sits.
void* load_pointer(const void* base, uint32_t offset);
void store_pointer(void* base, uint32_t offset, void* value);

}  // namespace dwv_codec
