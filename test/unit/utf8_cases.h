// UTF-8 texts and what the add-ons' converter makes of them in a buffer of
// `size` bytes: its result and the units written before the terminator.
// Shared by the converter's own test and the check of the testbed's codec
// against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Utf8Case {
  const char* text;
  size_t size;
  int result;
  std::vector<uint16_t> units;
};

inline const Utf8Case kUtf8Cases[] = {
    {"abc", 8, 3, {'a', 'b', 'c'}},
    {"", 2, 0, {}},
    {"\xC3\xA9", 4, 1, {0xE9}},                            // é
    {"\xE2\x82\xAC", 4, 1, {0x20AC}},                      // €
    {"\xF0\x9F\x98\x80", 6, 2, {0xD83D, 0xDE00}},          // U+1F600 as a surrogate pair
    {"a\xF0\x9F\x98\x80", 6, -1, {'a'}},                   // the pair does not fit: terminated after 'a'
    {"\xF4\x90\x80\x80", 8, -1, {}},                       // beyond U+10FFFF
    {"\xF0\x8F\xBF\xBF", 8, -1, {}},                       // overlong 4-byte form
    {"\xF8\x88\x80\x80\x80", 8, -1, {}},                   // 5-byte lead
    {"ab\x80", 8, -1, {'a', 'b'}},                         // stray continuation byte
    {"\xC3", 8, -1, {}},                                   // truncated at the terminator
    {"\xE2\x28\xA1", 8, -1, {}},                           // bad continuation
    {"a\xC0\x80" "b", 8, -1, {'a'}},                     // overlong NUL: the name is not cut at it
    {"\xC0\xAF", 8, -1, {}},                               // overlong '/'
    {"\xC1\xBF", 8, -1, {}},                               // overlong 2-byte form of U+007F
    {"\xE0\x80\xAE", 8, -1, {}},                           // overlong 3-byte '.'
    {"\xE0\x9F\xBF", 8, -1, {}},                           // overlong 3-byte form of U+07FF
    {"\xE0\xA0\x80", 8, 1, {0x0800}},                      // the first 3-byte character
    {"\xED\xA0\x80", 8, -1, {}},                           // an encoded high surrogate
    {"\xED\xBF\xBF", 8, -1, {}},                           // an encoded low surrogate
    {"\xEF\xBF\xBF", 8, 1, {0xFFFF}},                      // the last 3-byte character
    {"abcd", 8, -1, {'a', 'b', 'c'}},                      // 8 bytes hold 3 units and the terminator
    {"abc", 1, -1, {}},                                    // size below 2
};
