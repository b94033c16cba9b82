// Any bytes as one of the server's files, read a line at a time as the
// server add-on reads them: every line handed over fits its buffer and
// holds no newline, and every value taken stays within its field, whole
// (no value longer than its field is ever cut to fit).
#include <cstring>
#include <string>

#include "fuzz.h"
#include "parsers/server_files.h"

namespace {

bool terminated(const char* field, size_t size) { return memchr(field, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A small line buffer, so that long lines are common.
  constexpr size_t kLine = 300;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (file == nullptr) return 0;
  OsRelease release = {};
  char version[SERVER_TEXT_SIZE] = "";
  bool hypervisor = false;
  char line[kLine];
  for (;;) {
    bool too_long = false;
    const int rc = read_line(file, line, sizeof line, &too_long);
    if (rc <= 0) break;
    FUZZ_CHECK(terminated(line, sizeof line));
    FUZZ_CHECK(strchr(line, '\n') == nullptr);
    if (too_long) continue;
    os_release_line(line, &release);
    if (release.has_name) {
      const size_t n = strlen(release.name);
      FUZZ_CHECK(n > 0 && n < SERVER_TEXT_SIZE && strchr(release.name, '"') == nullptr);
    }
    if (product_version_line(line, version)) {
      FUZZ_CHECK(terminated(version, sizeof version) && version[0] != '\0');
      // The value whole: the line's token, its first "." written as "-SP".
      const char* token = strchr(line, '=') + 1;
      while (*token == ' ' || (*token >= '\t' && *token <= '\r')) ++token;
      const char* dot = strchr(token, '.');
      const size_t length = strcspn(token, " \t\n\v\f\r");
      if (dot == nullptr || dot >= token + length) FUZZ_CHECK(strlen(version) == length);
      else FUZZ_CHECK(strlen(version) == length + 2 && strncmp(version + (dot - token), "-SP", 3) == 0);
    }
    bool h = false;
    if (cpuinfo_flags_line(line, &h)) {
      FUZZ_CHECK(h == (strstr(line, "hypervisor") != nullptr));
      hypervisor = h;
    }
  }
  fclose(file);
  (void)hypervisor;
  return 0;
}
