/*
 * Reads the AD container from a settings file line by line. The first line that starts with the
 * key supplies the value; any lines after it are never read. The line end and one pair of
 * surrounding quotes are removed from the value. The value is copied only if it fits and holds no
 * NUL byte.
 */
#include "pvfad.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "log.h"

namespace {
constexpr char kPvfadContextKey[] = "CONFIG_PVFAD_CONTEXT=";
}  // namespace

int read_pvfad_context(FILE* file, const char* path, char* container, size_t size) {
  constexpr size_t kKeyLength = sizeof kPvfadContextKey - 1;
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  int result = -1;
  bool keyed = false;
  // getline grows line as needed. A CRLF ending loses both bytes, so a value of "ou" followed by
  // \r\n shrinks from 6 bytes to 4, then to the 2 bytes ou once its quotes are removed.
  while ((length = getline(&line, &capacity, file)) >= 0) {
    if (static_cast<size_t>(length) < kKeyLength || memcmp(line, kPvfadContextKey, kKeyLength) != 0) continue;
    keyed = true;
    const char* value = line + kKeyLength;
    size_t n = static_cast<size_t>(length) - kKeyLength;
    if (n > 0 && value[n - 1] == '\n') {
      --n;
      if (n > 0 && value[n - 1] == '\r') --n;
    }
    if (n >= 2 && value[0] == '"' && value[n - 1] == '"') {
      ++value;
      n -= 2;
    }
    if (memchr(value, '\0', n) != nullptr) {
      VRA_LOG_ERROR("The server container in %s holds a NUL byte", path);
    } else if (n >= size) {
      VRA_LOG_ERROR("The server container in %s is longer than %zu bytes: %zu", path, size - 1, n);
    } else {
      memcpy(container, value, n);
      container[n] = '\0';
      result = 0;
    }
    break;
  }
  free(line);
  if (!keyed) VRA_LOG_ERROR("No %s line in %s", kPvfadContextKey, path);
  return result;
}
