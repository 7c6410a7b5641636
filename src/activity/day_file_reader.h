#ifndef LOGTALLY_ACTIVITY_DAY_FILE_READER_H_
#define LOGTALLY_ACTIVITY_DAY_FILE_READER_H_

// The day file as LOGTALLY writes it, read in one pass over its bytes: the
// members in the order the writer puts them, every number a plain integer,
// every text a valid JSON string. A run with the history reads 29 of them,
// and the general JSON reader (ParseDaySummary's) spent most of that time
// on a text that is always laid out the same way.

#include <string_view>

#include "activity/day_summary.h"

namespace logtally {

// Reads `text` into *day when it is a day file of this version laid out
// exactly as the writer lays it out (blanks between the tokens aside), and
// then gives the same summary as the general reader would. Anything else
// (another order of the members, a member more or less, a number with a
// fraction or an exponent, a value out of its range, a fault of any kind)
// it declines: false, *day untouched. Whatever the bytes, it reads none
// past the text's end and nests no deeper than the schema.
bool ReadDayFileAsWritten(std::string_view text, DaySummary* day);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_DAY_FILE_READER_H_
