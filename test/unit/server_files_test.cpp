/*
 * Exercises the line parsers that describe a server: read_line over a stream, os-release NAME and
 * VERSION, a product VERSION rewritten with a service-pack suffix, cpuinfo flags, lscpu figures
 * and cpu time samples. A rejected line leaves the output as it was, as the preset values in
 * several cases show.
 */
#include "parsers/server_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(ServerFiles, ReadLineHandsOverWholeLinesAndPassesOverLongOnes) {
  const std::string text = "short\n" + std::string(40, 'x') + "NAME=\"tail\"\nlast";
  // fmemopen gives a read-only FILE over the string, so read_line runs on a real stream without a
  // file on disk.
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  // Sixteen bytes hold "short" and "last" but not the 40-x line, which is the one reported as too
  // long.
  char line[16];
  bool too_long = false;
  ASSERT_EQ(read_line(file, line, sizeof line, &too_long), 1);
  EXPECT_STREQ(line, "short");
  EXPECT_FALSE(too_long);
  // The long line is one line, too long: its tail is never a line of its own.
  ASSERT_EQ(read_line(file, line, sizeof line, &too_long), 1);
  EXPECT_TRUE(too_long);
  // The final line has no newline and is still handed over whole; the call after it returns 0 at
  // the end.
  ASSERT_EQ(read_line(file, line, sizeof line, &too_long), 1);
  EXPECT_STREQ(line, "last");
  EXPECT_FALSE(too_long);
  EXPECT_EQ(read_line(file, line, sizeof line, &too_long), 0);
  fclose(file);
}

TEST(ServerFiles, OsReleaseTakesNameAndVersionWholeInEitherOrder) {
  const std::string long_value(SERVER_TEXT_SIZE, 'n');
  struct Case {
    std::vector<std::string> lines;
    bool complete;
    const char* name;
    const char* version;
  } cases[] = {
      {{"NAME=\"Tarvik Server\"", "VERSION=\"24-SP4\""}, true, "Tarvik Server", "24-SP4"},
      {{"VERSION=\"24\"", "PRETTY_NAME=\"x\"", "NAME=\"T\""}, true, "T", "24"},
      {{"NAME=Tarvik", "VERSION_ID=\"24\"", "VERSION=\"24\""}, false, "", "24"},  // unquoted, other keys
      {{"NAME=\"\"", "VERSION=\"1\""}, false, "", "1"},                           // an empty value
      {{"NAME=\"" + long_value + "\"", "VERSION=\"1\""}, false, "", "1"},         // too long: passed over
      {{"NAME=\"" + long_value.substr(1) + "\"", "VERSION=\"1\""}, true, nullptr, "1"},  // 255 characters fit
  };
  for (const Case& c : cases) {
    OsRelease release = {};
    bool complete = false;
    // complete keeps only the last line's result, which is true once both a quoted, non-empty NAME
    // and VERSION are held.
    for (const std::string& line : c.lines) complete = os_release_line(line.c_str(), &release);
    EXPECT_EQ(complete, c.complete) << c.lines[0];
    EXPECT_STREQ(release.name, c.name != nullptr ? c.name : long_value.substr(1).c_str());
    EXPECT_STREQ(release.version, c.version);
  }
}

TEST(ServerFiles, ProductVersionWritesItsPointAsServicePack) {
  const std::string v255(255, '9'), v253(253, '9');
  struct Case {
    std::string line;
    std::string version;  // "": the line gives none
  } cases[] = {
      {"VERSION = 24.4", "24-SP4"},
      {"VERSION=24.4.1", "24-SP4.1"},
      {"VERSION = 2023", "2023"},
      {"VERSION   =   24 extra", "24"},
      {"VERSION = .5", "-SP5"},
      {"VERSION_ID = 24", ""},
      {"  VERSION = 24", ""},
      {"VERSION =", ""},
      {"VERSION = " + v255, v255},                  // 255 characters fit
      {"VERSION = " + v255 + "9", ""},              // 256 do not: passed over
      {"VERSION = " + v253.substr(1) + ".", v253.substr(1) + "-SP"},  // 255 once written
      {"VERSION = " + v253 + ".", ""},              // 256 once written: passed over
  };
  for (const Case& c : cases) {
    char version[SERVER_TEXT_SIZE] = "unset";
    // Traced: "24.4.1" turns its first point into "-SP" and keeps the rest, giving "24-SP4.1". 252
    // nines and a point become 255 characters with "-SP" and fit, while 253 nines make 256 and are
    // passed over.
    EXPECT_EQ(product_version_line(c.line.c_str(), version), !c.version.empty()) << c.line;
    EXPECT_EQ(std::string(version), c.version.empty() ? "unset" : c.version) << c.line;
  }
}

TEST(ServerFiles, CpuinfoFlagsTellAVirtualMachine) {
  struct Case {
    const char* line;
    bool flags;
    bool hypervisor;
  } cases[] = {
      {"flags\t\t: fpu vme hypervisor lahf_lm", true, true},
      {"flags : fpu vme", true, false},
      {"flags\t\t:", false, false},
      {"vmx flags\t: ept", false, false},
      {"processor\t: 0", false, false},
  };
  for (const Case& c : cases) {
    bool hypervisor = false;
    // Only a line whose key is exactly flags and that has values counts; hypervisor is set when
    // that word is among the values.
    EXPECT_EQ(cpuinfo_flags_line(c.line, &hypervisor), c.flags) << c.line;
    EXPECT_EQ(hypervisor, c.hypervisor) << c.line;
  }
}

TEST(ServerFiles, LscpuFiguresByExactKey) {
  CpuFigures f = {};
  // Keys must match whole: the On-line and NUMA lines also contain CPU(s) but leave processors
  // alone, and CPU MHz sets neither max nor min.
  for (const char* line : {"  CPU(s):                2   ", "On-line CPU(s) list:   0-1", "NUMA node0 CPU(s):  0-1",
                           "Thread(s) per core:    2", "Core(s) per socket:  4", "Socket(s):  1",
                           "CPU max MHz:  3400.0000", "CPU min MHz:  800.5000", "CPU MHz: 1200"})
    lscpu_line(line, &f);
  EXPECT_EQ(f.processors, 2);
  EXPECT_EQ(f.threads_per_core, 2);
  EXPECT_EQ(f.cores_per_socket, 4);
  EXPECT_EQ(f.sockets, 1);
  EXPECT_EQ(f.max_mhz, 3400.0f);
  EXPECT_EQ(f.min_mhz, 800.5f);
  // Values their fields cannot hold are passed over.
  for (const char* line : {"CPU(s): 65536", "CPU(s): -1", "CPU(s): many", "CPU max MHz: inf", "CPU min MHz: nan",
                           "CPU max MHz: 1e39", "Socket(s)"})
    lscpu_line(line, &f);
  // These values are out of range or not finite for their fields, and a key without a value is
  // ignored, so the figures stay.
  EXPECT_EQ(f.processors, 2);
  EXPECT_EQ(f.max_mhz, 3400.0f);
  EXPECT_EQ(f.min_mhz, 800.5f);
  EXPECT_EQ(f.sockets, 1);
}

TEST(ServerFiles, UtilisationFromTwoSamples) {
  CpuTimes a = {}, b = {};
  ASSERT_EQ(cpu_times_line("cpu  100 0 100 800 0 999 0 0 0 0", &a), 10);
  ASSERT_EQ(cpu_times_line("cpu  150 0 150 900 0 5 0 0 0 0", &b), 10);
  // Of the ten figures, the sixth (999) is not summed: 100+100+800 gives 1000, of which 800 is
  // idle.
  EXPECT_EQ(a.busy_and_idle, 1000u);  // irq left out
  EXPECT_EQ(a.idle, 800u);
  EXPECT_EQ(cpu_utilisation(a, b), 50.0f);  // 100 busy of 200
  EXPECT_EQ(cpu_utilisation(a, a), 0.0f);   // no time passed: 0, not 0/0
  CpuTimes c = {};
  // The return value counts the figures read, so a short line gives 7 and a line with another key
  // gives 0.
  EXPECT_EQ(cpu_times_line("cpu  1 2 3 4 5 6 7", &c), 7);
  EXPECT_EQ(cpu_times_line("intr 1 2 3", &c), 0);
}
