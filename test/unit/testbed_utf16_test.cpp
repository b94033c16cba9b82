// The stand-ins' UTF-16 codec (on the C library's iconv) against the
// add-ons' own converter, on the converter's case table: the stand-ins read
// what the add-ons write with a converter of their own, so a fault of the
// add-ons' converter shows as a disagreement here and in the end-to-end tests.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codecs.h"
#include "convert.h"
#include "utf8_cases.h"

namespace {

// The add-ons' converter with room for any text: the units, or nullopt when
// it refuses the text itself.
std::optional<std::vector<uint16_t>> converter_utf16(const char* text) {
  std::vector<uint16_t> buffer(strlen(text) + 1);
  const int n = convert_utf8_to_unicode(text, buffer.data(), 2 * buffer.size());
  if (n < 0) return std::nullopt;
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::string converter_utf8(std::vector<uint16_t> units) {
  std::string out(3 * units.size() + 1, '\0');
  units.push_back(0);
  out.resize(static_cast<size_t>(convert_unicode_to_utf8(units.data(), out.data())));
  return out;
}

}  // namespace

// Every text of the table, given room: both accept it with the same units
// and read them back into the same text, or both refuse it (overlong forms,
// encoded surrogates, characters past U+10FFFF, cut and stray sequences).
TEST(TestbedUtf16, AgreesWithTheAddOnsConverterOnItsCaseTable) {
  int accepted = 0, refused = 0;
  for (const Utf8Case& c : kUtf8Cases) {
    const auto theirs = converter_utf16(c.text);
    const auto ours = testbed::utf8_to_utf16(c.text);
    ASSERT_EQ(ours.has_value(), theirs.has_value()) << c.text;
    if (!ours) {
      ++refused;
      continue;
    }
    ++accepted;
    EXPECT_EQ(*ours, *theirs) << c.text;
    if (c.result >= 0) {
      EXPECT_EQ(*ours, c.units) << c.text;
    }
    EXPECT_EQ(testbed::utf16_to_utf8(ours->data(), ours->size()), std::optional<std::string>(c.text)) << c.text;
    EXPECT_EQ(converter_utf8(*ours), c.text);
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

// Units that are no text: the add-ons' converter writes a lone surrogate
// unit by unit, the stand-ins refuse it (and so do not pass it on as a name).
TEST(TestbedUtf16, LoneSurrogatesAreRefused) {
  const std::vector<uint16_t> cases[] = {
      {0xD83D, 'x'},     // a high surrogate without its low one
      {0xDE00, 0xD83D},  // a reversed pair
      {0xD83D},          // a high surrogate at the end
      {'a', 0xDC00},     // a low surrogate alone
  };
  for (const auto& units : cases) EXPECT_EQ(testbed::utf16_to_utf8(units.data(), units.size()), std::nullopt);
  const uint16_t terminated[] = {'v', 0xE9, 0xD83D, 0xDE00, 0, 'x'};
  EXPECT_EQ(testbed::utf16_to_utf8(terminated), std::optional<std::string>("v\xC3\xA9\xF0\x9F\x98\x80"));
}
