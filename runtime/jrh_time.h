// The modification time of a junction as the JRH library writes it:
// "MM/DD/YYYY hh:mm:ss AM" (or PM), in local time.
#pragma once

#include <cstdint>

// The text as seconds since the epoch: -1 when it does not read as
// "%02d/%02d/%04d %02d:%02d:%02d %2s", when a field is out of its range
// (month 1-12, day 1-31, year from 1900, hour 0-23, minute and second
// 0-59), when the last field is not "AM" or "PM" in any case, or when
// mktime cannot place it; each refusal is logged with the text.
//   - The hour is taken modulo 12, plus 12 for PM: "12:30:00 AM" is half
//     past midnight, and an hour of 13 to 23 with AM reads as 1 to 11.
//   - The time is read as standard time (tm_isdst 0): in a zone with
//     summer time, a summer text is placed one hour later than the wall
//     clock said.
//   - A day that the month does not have is carried over as mktime does:
//     "02/30/2025" is the 2nd of March.
//   - Bytes after the AM/PM field are ignored, as sscanf ignores them:
//     "01/31/2025 12:30:00 AMX" reads as "... AM". Each numeric field may
//     be preceded by blanks and take a sign within its width, as %d does.
int64_t convertToEpoch(const char* text);
