// Any bytes as a line of lscpu's output and as the processor counters'
// line: the figures are numbers that fit their fields (a frequency is
// finite), a counters line gives at most ten counters, and the utilisation
// of any two samples is a finite number (0 when no time passed).
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "parsers/server_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  if (text.size() >= SERVER_LINE_SIZE) text.resize(SERVER_LINE_SIZE - 1);
  CpuFigures figures = {};
  lscpu_line(text.c_str(), &figures);
  FUZZ_CHECK(std::isfinite(figures.min_mhz) && std::isfinite(figures.max_mhz));
  // The same line twice: the counters of two samples.
  CpuTimes first = {}, second = {};
  const int count = cpu_times_line(text.c_str(), &first);
  FUZZ_CHECK(count >= 0 && count <= 10);
  const size_t half = text.size() / 2;
  cpu_times_line(text.c_str() + half, &second);
  const float a = cpu_utilisation(first, second);
  const float b = cpu_utilisation(second, first);
  FUZZ_CHECK(std::isfinite(a) && std::isfinite(b));
  FUZZ_CHECK(cpu_utilisation(first, first) == 0.0f);
  return 0;
}
