#ifndef LOGTALLY_BASE_CIVIL_DATE_H_
#define LOGTALLY_BASE_CIVIL_DATE_H_

#include <cstdio>
#include <string>

namespace logtally {

// A local calendar date, as the host's clock gives today.
struct CivilDate {
  int year = 1993;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
};

// The days from 1970-01-01 to the date (negative before it), in the
// proleptic Gregorian calendar: whole calendar days, whatever the clock's
// hours did in between (a day of 23 or 25 hours is one day all the same).
inline long DayNumber(const CivilDate& date) {
  long y = date.year - (date.month <= 2 ? 1 : 0);
  long era = (y >= 0 ? y : y - 399) / 400;
  long year_of_era = y - era * 400;
  long day_of_year = (153L * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The date of a day number (DayNumber's inverse).
inline CivilDate DateOfDayNumber(long number) {
  number += 719468;
  long era = (number >= 0 ? number : number - 146096) / 146097;
  long day_of_era = number - era * 146097;
  long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  long month_piece = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = int(day_of_year - (153 * month_piece + 2) / 5 + 1);
  date.month = int(month_piece < 10 ? month_piece + 3 : month_piece - 9);
  date.year = int(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// The date `days` calendar days after `date` (before it when negative).
inline CivilDate AddDays(const CivilDate& date, long days) { return DateOfDayNumber(DayNumber(date) + days); }

inline bool operator==(const CivilDate& a, const CivilDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The date as "YYYY-MM-DD".
inline std::string IsoDate(const CivilDate& date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// A local date and time of day to the minute, as the host's clock gives
// now: when a file was made.
struct LocalTime {
  CivilDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
};

// The time as "HH:MM".
inline std::string HourMinute(const LocalTime& time) {
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
  return text;
}

// The date as "YYYYMMDD", the base of its day file's 8.3 name.
inline std::string CompactDate(const CivilDate& date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace logtally

#endif  // LOGTALLY_BASE_CIVIL_DATE_H_
