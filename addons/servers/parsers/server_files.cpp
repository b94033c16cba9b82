/*
 * Turns single lines of text from system sources into fixed-size structures: OS release name and
 * version, a product version, processor flags, lscpu figures and cpu time counters, and then turns
 * two time samples into a utilisation percentage. A caller reads each line with read_line and
 * hands it to the parser for that source. Lines that don't match leave the output untouched, so
 * every line of a file can be fed in turn. Only os_release_line gathers state across calls, in its
 * OsRelease.
 */
#include "server_files.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// On a match, rest points just past the prefix inside text; on a mismatch it is left as it was.
bool starts_with(const char* text, const char* prefix, const char** rest) {
  const size_t n = strlen(prefix);
  if (strncmp(text, prefix, n) != 0) return false;
  *rest = text + n;
  return true;
}

const char* skip_space(const char* p) {
  while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The quoted value of a KEY="value" line: up to the closing quote (or the
// end of the line), at least one character; false when it does not fit.
bool quoted_value(const char* line, const char* prefix, char* field) {
  const char* value;
  if (!starts_with(line, prefix, &value)) return false;
  const char* end = strchr(value, '"');
  const size_t length = end != nullptr ? static_cast<size_t>(end - value) : strlen(value);
  // A value that would fill the whole buffer, leaving no room for the terminator, is refused, and
  // field keeps its earlier contents.
  if (length == 0 || length >= SERVER_TEXT_SIZE) return false;
  memcpy(field, value, length);
  field[length] = '\0';
  return true;
}

// A count of lscpu's output: a decimal number that fits 16 bits.
void take_count(const char* value, uint16_t* out) {
  char* end = nullptr;
  errno = 0;
  const long n = strtol(value, &end, 10);
  // A bad value leaves *out as it was, so a missing or malformed field keeps whatever the caller
  // set before parsing.
  if (end == value || errno == ERANGE || n < 0 || n > UINT16_MAX) return;
  *out = static_cast<uint16_t>(n);
}

// A frequency of lscpu's output: a finite number.
void take_frequency(const char* value, float* out) {
  char* end = nullptr;
  errno = 0;
  const float f = strtof(value, &end);
  if (end == value || errno == ERANGE || !std::isfinite(f)) return;
  *out = f;
}

}  // namespace

// Returns 1 for a line with its newline stripped, 0 at the end of the file and -1 on a read error.
// too_long marks a line cut to size-1 characters whose tail was discarded.
int read_line(FILE* file, char* line, size_t size, bool* too_long) {
  *too_long = false;
  if (fgets(line, static_cast<int>(size), file) == nullptr) return ferror(file) ? -1 : 0;
  size_t length = strlen(line);
  if (length > 0 && line[length - 1] == '\n') {
    line[length - 1] = '\0';
    return 1;
  }
  // No newline: the end of the file, or a line longer than the buffer,
  // whose rest is read and dropped.
  int c = getc(file);
  // A last line with no newline still counts as a line.
  if (c == EOF) return ferror(file) ? -1 : 1;
  if (c == '\n') return 1;
  *too_long = true;
  while ((c = getc(file)) != EOF && c != '\n') {
  }
  return ferror(file) ? -1 : 1;
}

// Each line fills at most one field. The result is true only once both fields have been seen
// across the calls made with the same OsRelease, so has_name and has_version must start false.
bool os_release_line(const char* line, OsRelease* release) {
  if (quoted_value(line, "NAME=\"", release->name)) release->has_name = true;
  else if (quoted_value(line, "VERSION=\"", release->version)) release->has_version = true;
  return release->has_name && release->has_version;
}

bool product_version_line(const char* line, char* version) {
  const char* p;
  if (!starts_with(line, "VERSION", &p)) return false;
  p = skip_space(p);
  // Spaces are allowed around the equals sign, as in "VERSION = 15.4".
  if (*p != '=') return false;
  const char* value = skip_space(p + 1);
  size_t length = 0;
  while (value[length] != '\0' && !isspace(static_cast<unsigned char>(value[length]))) ++length;
  if (length == 0 || length >= SERVER_TEXT_SIZE) return false;
  const char* dot = static_cast<const char*>(memchr(value, '.', length));
  if (dot == nullptr) {
    memcpy(version, value, length);
    version[length] = '\0';
    return true;
  }
  // "<major>-SP<rest>": three more bytes than the value less its dot.
  const size_t major = static_cast<size_t>(dot - value);
  const size_t rest = length - major - 1;
  if (major + 3 + rest >= SERVER_TEXT_SIZE) return false;
  memcpy(version, value, major);
  memcpy(version + major, "-SP", 3);
  memcpy(version + major + 3, dot + 1, rest);
  version[major + 3 + rest] = '\0';
  return true;
}

bool cpuinfo_flags_line(const char* line, bool* hypervisor) {
  const char* p;
  if (!starts_with(line, "flags", &p)) return false;
  p = skip_space(p);
  if (*p != ':') return false;
  const char* flags = skip_space(p + 1);
  if (*flags == '\0') return false;
  *hypervisor = strstr(flags, "hypervisor") != nullptr;
  return true;
}

void lscpu_line(const char* line, CpuFigures* figures) {
  const char* start = skip_space(line);
  const char* colon = strchr(start, ':');
  if (colon == nullptr) return;
  const size_t key_length = static_cast<size_t>(colon - start);
  // A key too long for the buffer is ignored, like a line with no colon.
  if (key_length >= LSCPU_KEY_SIZE) return;
  char key[LSCPU_KEY_SIZE];
  memcpy(key, start, key_length);
  key[key_length] = '\0';
  const char* value = skip_space(colon + 1);
  if (strcmp(key, "CPU(s)") == 0) take_count(value, &figures->processors);
  else if (strcmp(key, "Thread(s) per core") == 0) take_count(value, &figures->threads_per_core);
  else if (strcmp(key, "Core(s) per socket") == 0) take_count(value, &figures->cores_per_socket);
  else if (strcmp(key, "Socket(s)") == 0) take_count(value, &figures->sockets);
  else if (strcmp(key, "CPU min MHz") == 0) take_frequency(value, &figures->min_mhz);
  else if (strcmp(key, "CPU max MHz") == 0) take_frequency(value, &figures->max_mhz);
}

int cpu_times_line(const char* line, CpuTimes* times) {
  const char* p;
  if (!starts_with(line, "cpu", &p)) return 0;
  // Ten counters are needed. With fewer, the function returns how many it read and leaves times
  // unchanged.
  uint64_t counters[10];
  int count = 0;
  while (count < 10) {
    p = skip_space(p);
    if (!isdigit(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-') break;
    char* end = nullptr;
    const unsigned long long n = strtoull(p, &end, 10);
    if (end == p) break;
    counters[count++] = n;
    p = end;
  }
  if (count < 10) return count;
  uint64_t sum = 0;
  for (int i = 0; i < 10; ++i)
    if (i != 5) sum += counters[i];  // every counter but irq
  times->busy_and_idle = sum;
  // The fourth counter is the idle time.
  times->idle = counters[3];
  return count;
}

// Gives the percentage of non-idle time between two samples. With busy_and_idle going from 1000 to
// 1200 and idle from 800 to 950, (200-150)/200*100 gives 25. A total that did not grow gives 0.
float cpu_utilisation(const CpuTimes& first, const CpuTimes& second) {
  if (second.busy_and_idle <= first.busy_and_idle) return 0.0f;
  const float total = static_cast<float>(second.busy_and_idle - first.busy_and_idle);
  const float idle = second.idle >= first.idle ? static_cast<float>(second.idle - first.idle) : 0.0f;
  return (total - idle) / total * 100.0f;
}
