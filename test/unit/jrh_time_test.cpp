#include "jrh_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "log.h"

namespace {

// Pins the local time zone for one test and puts the previous one back;
// refusals are not logged (they would reach the machine's syslog).
class JrhTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_tz_ = tz, had_tz_ = true;
    saved_level_ = vra_rest_log_level.load();
    vra_rest_log_level.store(0);
  }
  void TearDown() override {
    if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    vra_rest_log_level.store(saved_level_);
  }
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  // New York's zone from the database when it is installed, else the
  // same rules written out.
  static void new_york() {
    zone(access("/usr/share/zoneinfo/America/New_York", R_OK) == 0 ? "America/New_York" : "EST5EDT,M3.2.0,M11.1.0");
  }

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
  int32_t saved_level_ = 0;
};

struct Case {
  const char* text;
  int64_t epoch;
};

TEST_F(JrhTime, ReadsTheTwelveHourClockInUtc) {
  zone("UTC");
  const Case cases[] = {
      {"01/31/2025 12:30:00 AM", 1738283400},  // 12 AM is midnight: 2025-01-31 00:30:00
      {"01/31/2025 12:30:00 PM", 1738326600},  // 12 PM is noon
      {"01/31/2025 01:05:09 pm", 1738328709},  // any case: 13:05:09
      {"01/31/2025 13:00:00 AM", 1738285200},  // the hour is taken modulo 12: 01:00
      {"01/31/2025 23:00:00 PM", 1738364400},  // 23 % 12 + 12
      {"1/31/2025 1:05:09 Pm", 1738328709},    // single digits fill their fields too
      {"01/31/2025 12:30:00 AMX", 1738283400}, // bytes after AM/PM are ignored
      {"02/30/2025 12:00:00 AM", 1740873600},  // no 30th of February: carried over to 2 March
      {"01/01/1900 12:00:00 AM", -2208988800}, // the first year taken
  };
  for (const Case& c : cases) EXPECT_EQ(convertToEpoch(c.text), c.epoch) << c.text;
}

TEST_F(JrhTime, RefusesWithMinusOne) {
  zone("UTC");
  const char* texts[] = {
      // format
      "", "01/31/2025", "01/31/2025 12:30:00", "01-31-2025 12:30:00 AM", "Jan/31/2025 12:30:00 AM",
      // values
      "13/31/2025 12:30:00 AM", "00/31/2025 12:30:00 AM", "01/32/2025 12:30:00 AM", "01/00/2025 12:30:00 AM",
      "01/31/1899 12:30:00 PM", "01/31/2025 24:00:00 AM", "01/31/2025 -1:00:00 AM", "01/31/2025 12:60:00 AM",
      "01/31/2025 12:30:60 AM",
      // AM/PM
      "01/31/2025 12:30:00 XM", "01/31/2025 12:30:00 A", "01/31/2025 12:30:00 P.M."};
  for (const char* text : texts) EXPECT_EQ(convertToEpoch(text), -1) << text;
  EXPECT_EQ(convertToEpoch(nullptr), -1);
}

// The text is read as standard time, whatever the season: a winter text is
// the wall clock, a summer one lands an hour after it.
TEST_F(JrhTime, ReadsStandardTimeInAZoneWithSummerTime) {
  new_york();
  EXPECT_EQ(convertToEpoch("01/31/2025 12:30:00 AM"), 1738301400);  // 05:30 UTC
  EXPECT_EQ(convertToEpoch("07/01/2025 12:00:00 PM"), 1751389200);  // 17:00 UTC, i.e. 13:00 summer time
}

}  // namespace
