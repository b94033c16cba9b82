// The server's own files and commands as the server add-on reads them: the
// operating system's and the product's release files, the processor flags,
// `lscpu`'s output and the processor counters. Pure logic on lines of
// text, shared by the add-on, its C++ units and its fuzz targets.
//
// Every value goes into a field of its own size: a value that does not fit
// is passed over as if its line did not hold it, never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t SERVER_TEXT_SIZE = 256;        // host, domain, OS and product names
constexpr size_t SERVER_LINE_SIZE = 2048;       // a line of the release files and of lscpu
constexpr size_t SERVER_CPUINFO_LINE_SIZE = 8192;  // a processor's flags line runs to ~2 KB
constexpr size_t LSCPU_KEY_SIZE = 128;          // an lscpu key: at most 127 characters

// Reads the next line of file into line (size bytes, the newline removed):
// 1 for a line, 0 at end of file, -1 on a read error (errno set). A line
// longer than the buffer is read to its end and handed over as too long
// (*too_long), so that its tail is never taken for a line of its own.
int read_line(FILE* file, char* line, size_t size, bool* too_long);

// /etc/os-release: the NAME="..." and VERSION="..." lines, in either order.
struct OsRelease {
  char name[SERVER_TEXT_SIZE];
  char version[SERVER_TEXT_SIZE];
  bool has_name;
  bool has_version;
};
// Takes one line; true once both values are known.
bool os_release_line(const char* line, OsRelease* release);

// The product's release file: a line "VERSION = <value>". A value with a
// "." is written as the part before it, "-SP" and the rest ("24.4" is
// "24-SP4"); one without is taken as it is. True when the line gave the
// version (into SERVER_TEXT_SIZE bytes).
bool product_version_line(const char* line, char* version);

// /proc/cpuinfo: true when the line is a processor's flags line, with
// *hypervisor telling whether the flags name a hypervisor.
bool cpuinfo_flags_line(const char* line, bool* hypervisor);

// lscpu's figures, as it prints them (the frequencies in MHz).
struct CpuFigures {
  uint16_t processors;
  uint16_t threads_per_core;
  uint16_t cores_per_socket;
  uint16_t sockets;
  float min_mhz;
  float max_mhz;
};
// Takes one line of lscpu's output: "<key>: <value>", white space around
// the line and before the value ignored; keys compared exactly. A count
// that is no number or does not fit 16 bits, or a frequency that is no
// finite number, is passed over.
void lscpu_line(const char* line, CpuFigures* figures);

// The first line of /proc/stat: "cpu" and ten counters (user, nice,
// system, idle, iowait, irq, softirq, steal, guest, guest_nice).
struct CpuTimes {
  uint64_t busy_and_idle;  // every counter but irq
  uint64_t idle;
};
// The number of counters the line gave (10 when *times is filled).
int cpu_times_line(const char* line, CpuTimes* times);
// The share of the time between two samples the processors were not idle,
// in percent; 0 when no time passed between them.
float cpu_utilisation(const CpuTimes& first, const CpuTimes& second);
