#ifndef LOGTALLY_BASE_CIVIL_DATE_H_
#define LOGTALLY_BASE_CIVIL_DATE_H_

namespace logtally {

// A local calendar date, as the host's clock gives today.
struct CivilDate {
  int year = 1993;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_CIVIL_DATE_H_
