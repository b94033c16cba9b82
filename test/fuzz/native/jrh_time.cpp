// A junction's time text, any bytes, read in UTC: either refused (-1) or a
// time that reads back, field by field, as the text wrote it (when the
// text's date is one the calendar has; others are carried over by mktime).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "fuzz.h"
#include "jrh_time.h"

namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool utc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
  }();
  (void)utc;
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  const int64_t epoch = convertToEpoch(text.c_str());
  if (epoch == -1) return 0;

  int month, day, year, hour, minute, second;
  char half[3] = {};
  FUZZ_CHECK(sscanf(text.c_str(), "%02d/%02d/%04d %02d:%02d:%02d %2s", &month, &day, &year, &hour, &minute, &second,
                    half) == 7);
  FUZZ_CHECK(month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1900);
  FUZZ_CHECK(hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59);
  const bool pm = strcasecmp(half, "PM") == 0;
  FUZZ_CHECK(pm || strcasecmp(half, "AM") == 0);
  if (day > days_in(month, year)) return 0;

  const time_t t = static_cast<time_t>(epoch);
  struct tm back = {};
  FUZZ_CHECK(localtime_r(&t, &back) != nullptr);
  FUZZ_CHECK(back.tm_year + 1900 == year && back.tm_mon + 1 == month && back.tm_mday == day);
  FUZZ_CHECK(back.tm_hour == hour % 12 + (pm ? 12 : 0) && back.tm_min == minute && back.tm_sec == second);
  return 0;
}
