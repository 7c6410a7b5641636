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

// The date as "YYYY-MM-DD".
inline std::string IsoDate(const CivilDate& date) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace logtally

#endif  // LOGTALLY_BASE_CIVIL_DATE_H_
