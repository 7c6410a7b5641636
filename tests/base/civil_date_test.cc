/*
 * Checks calendar arithmetic by hand-picked steps and by a round trip between dates and day
 * numbers, counted from 1970-01-01 as 0.
 */
#include "base/civil_date.h"

#include <gtest/gtest.h>

namespace logtally {
namespace {

TEST(CivilDateTest, CalendarDaysAcrossMonthsYearsAndLeapDays) {
  struct Step {
    CivilDate from;
    long days;
    CivilDate to;
  };
  // 2000 has a 29 February but 2100 has none; 366 days back from 1980-01-01 passes the 365 of 1979
  // and one more.
  const Step steps[] = {
      {{2026, 12, 31}, 1, {2027, 1, 1}},  {{2027, 1, 3}, -6, {2026, 12, 28}},
      {{2024, 2, 28}, 1, {2024, 2, 29}},  {{2023, 2, 28}, 1, {2023, 3, 1}},
      {{2000, 3, 1}, -1, {2000, 2, 29}},  {{2100, 3, 1}, -1, {2100, 2, 28}},
      {{1970, 1, 1}, 0, {1970, 1, 1}},    {{1980, 1, 1}, -366, {1978, 12, 31}},
      {{2026, 3, 29}, 1, {2026, 3, 30}},  {{2026, 10, 25}, -30, {2026, 9, 25}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(IsoDate(AddDays(s.from, s.days)), IsoDate(s.to)) << IsoDate(s.from) << " + " << s.days;
  }
  EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
  EXPECT_EQ(DayNumber({2000, 1, 1}), 10957);
  // ASSERT stops at the first wrong day, where EXPECT could report tens of thousands.
  for (long n = DayNumber({1979, 1, 1}); n < DayNumber({2101, 1, 1}); ++n)
    ASSERT_EQ(DayNumber(DateOfDayNumber(n)), n);
  EXPECT_EQ(CompactDate({2027, 1, 3}), "20270103");
}

}  // namespace
}  // namespace logtally
