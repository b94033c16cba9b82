/*
 * Parses the JRH library's 12-hour local timestamp text into epoch seconds through sscanf, range
 * checks, an AM/PM test and mktime, logging the text and returning -1 at each refusal.
 */
#include "jrh_time.h"

#include <cstdio>
#include <ctime>
#include <strings.h>

#include "log.h"

int64_t convertToEpoch(const char* text) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Three bytes hold the at most two characters of %2s plus its NUL; a longer last field is cut to
  // its first two.
  char half[3] = {};
  if (text == nullptr ||
      sscanf(text, "%02d/%02d/%04d %02d:%02d:%02d %2s", &month, &day, &year, &hour, &minute, &second, half) != 7) {
    VRA_LOG_ERROR("Error: Invalid timestamp format: %s", text != nullptr ? text : "(null)");
    return -1;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    VRA_LOG_ERROR("Error: Invalid timestamp values for timestamp: %s", text);
    return -1;
  }
  const bool pm = strcasecmp(half, "PM") == 0;
  if (!pm && strcasecmp(half, "AM") != 0) {
    VRA_LOG_ERROR("Error: Invalid AM/PM value for timestamp: %s", text);
    return -1;
  }
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // Taking the hour modulo 12 first maps 12 to 0: 12 PM gives 12 and 11 PM gives 23.
  local.tm_hour = hour % 12 + (pm ? 12 : 0);
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = 0;
  // mktime also normalizes the struct in place, which is how an overlong day carries into the next
  // month.
  const time_t epoch = mktime(&local);
  if (epoch == static_cast<time_t>(-1)) {
    VRA_LOG_ERROR("Error: Invalid epoch time for timestamp: %s", text);
    return -1;
  }
  return static_cast<int64_t>(epoch);
}
