/*
 * Checks parse_release_line, which copies the value of a line starting with the exact key VERSION
 * or PATCHLEVEL into the matching buffer. The last test shows that later lines overwrite earlier
 * ones.
 */
#include "parsers/release_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Parsed {
  std::string version, patch;
};

// Feeds the lines in order into the same two zeroed buffers, so a key that never matches reads
// back as an empty string.
Parsed parse(std::initializer_list<const char*> lines) {
  char version[kReleaseValueSize] = {}, patch[kReleaseValueSize] = {};
  for (const char* line : lines) parse_release_line(line, version, patch);
  return {version, patch};
}

}  // namespace

TEST(ReleaseFile, Lines) {
  struct Case {
    const char* line;
    const char* version;
    const char* patch;
  } cases[] = {
      {"VERSION = 2023\n", "2023", ""},
      {"VERSION=2023\n", "2023", ""},
      {"VERSION   =   24.4 extra\n", "24.4", ""},
      {"PATCHLEVEL = 1\n", "", "1"},
      {"PATCHLEVEL=7\n", "", "7"},
      {"VERSION_ID=\"15\"\n", "", ""},      // another key starting with VERSION
      {"version = 1\n", "", ""},            // case matters
      {"  VERSION = 1\n", "", ""},          // must begin the line
      {"VERSION = \n", "", ""},             // no value
      {"NAME=\"Tarvik\"\n", "", ""},
      {"VERSION = 0123456789012345678901234567890123456789\n", "0123456789012345678901234567890", ""},
  };
  // The last case shows that an overlong value is cut to its first 31 characters rather than
  // rejected.
  for (const Case& c : cases) {
    Parsed p = parse({c.line});
    EXPECT_EQ(p.version, c.version) << c.line;
    EXPECT_EQ(p.patch, c.patch) << c.line;
  }
}

TEST(ReleaseFile, LastParsedLineWins) {
  // The valueless VERSION line leaves 3 in place, so only a line that has a value overwrites the
  // buffer.
  Parsed p = parse({"VERSION = 1\n", "PATCHLEVEL = 2\n", "VERSION = 3\n", "VERSION =\n", "PATCHLEVEL = 4\n"});
  EXPECT_EQ(p.version, "3");
  EXPECT_EQ(p.patch, "4");
}
